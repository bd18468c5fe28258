#pragma once
// Memo window: shows a report or a short text to edit, modally.
#include "analysis/main/dialogs/DialogServices.h"

#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmMemo : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmMemo(QWidget* parent = nullptr);

    // Shows Text under the window caption Caption with the explanation
    // LabelText above it (none when empty) and a help button for HelpTopic
    // (hidden when empty). On OK, Edited receives the edited text, lines
    // separated by CR LF; otherwise Edited is left as it was. Returns the
    // modal result (mrOk, mrCancel).
    int ShowMemo(const std::string& Caption, const std::string& LabelText, const std::string& Text,
                 const std::string& HelpTopic, std::string& Edited);

    chartdlg::HelpHandler OnHelp;

    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnHelp;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void PlaceControls();
    std::string HelpItem;
};
