/*
 * Declares the Qt side of core::Prompter, whose message calls each show a modal QMessageBox over
 * the asking window. The parent given at construction or through SetParent is used only when no
 * modal or active window exists, and it may be null.
 */
#pragma once
// Message boxes of the programs behind the prompt interface.
#include "core/Prompt.h"

class QString;
class QWidget;

class QtPrompter : public core::Prompter {
  public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override;
    int MessageDlgDefault(const std::string& text, core::MsgType type, core::Buttons buttons,
                          int defaultButton) override;
    int MessageDlgTitled(const std::string& title, const std::string& text, core::MsgType type,
                         core::Buttons buttons) override;
    void ShowMessage(const std::string& text) override;
    void Beep() override;

  private:
    int Show(const QString& title, const std::string& text, core::MsgType type, core::Buttons buttons,
             int defaultButton);
    QWidget* parent_;
};
