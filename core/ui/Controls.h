#pragma once
// Stand-ins for two controls the forms are built from: a radio group
// addressed by item index, and the up-down spin that steps the number in
// the edit beside it.
#include <QGroupBox>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QToolButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    // The items in `columns` columns, down each column first.
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);
    int ItemIndex() const;
    // -1 clears the choice; emits nothing.
    void SetItemIndex(int index);
    std::vector<QRadioButton*> Buttons;

  signals:
    // The user chose item index: a click, the keyboard or the accessibility
    // interface checked its button, or a click on the checked one.
    void Clicked(int index);

  private:
    QButtonGroup* group_;
    bool setting_ = false; // SetItemIndex at work
    int toggledId_ = -1;   // checked by the click in progress
};

class TUpDown : public QWidget {
    Q_OBJECT
  public:
    // Steps through min..max; each press writes Text(position) into edit.
    TUpDown(QLineEdit* edit, int min, int max, QWidget* parent = nullptr);
    int Position() const { return position_; }
    void SetPosition(int position);
    // What a press writes into the edit (default: the position itself).
    std::function<QString(int)> Text;
    // How the edit's text moves the position (default: the number itself);
    // none leaves the position alone when the text changes.
    std::function<int(int)> FromNumber;

    QToolButton* Up;
    QToolButton* Down;

  signals:
    void Pressed(int position);

  private:
    void Step(int delta);
    QLineEdit* edit_;
    int min_, max_, position_;
};
