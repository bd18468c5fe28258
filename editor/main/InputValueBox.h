#pragma once
// Modal dialog asking for one value while a conversion runs (the water
// pressure of the salinity converters).
#include "editor/main/EditorHelp.h"

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmInputBox : public QDialog {
    Q_OBJECT
  public:
    TFrmInputBox(const quillon::TEditorHelp& help, QWidget* parent = nullptr);

    // Shows the dialog modally with caption, the edit's label and its
    // default text. OK sets value to the edit's text; closing the window
    // otherwise leaves value as the caller had it.
    void InputValue(const std::string& caption, const std::string& label, const std::string& def,
                    std::string& value);

    QLabel* LabelValue;
    QLineEdit* EditValue;
    QPushButton* ButtonOK;
    QPushButton* ButtonHelp;

  private:
    const quillon::TEditorHelp& help_;
};
