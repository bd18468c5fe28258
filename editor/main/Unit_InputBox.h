#pragma once
// Modal dialog showing a message with an editable text and the buttons
// "Yes", "No" and "Cancel" (the NOWPHAS converter lets the user correct a
// value it cannot read).
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* parent = nullptr);

    // Gives mrYes (6), mrNo (7) or mrCancel (2; also for the close box);
    // text is the edited text whatever the outcome.
    int ShowYesNoCancelInput(const std::string& caption, const std::string& message, std::string& text);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
};
