#pragma once
// Questions and messages to the user. Engines ask through this interface so
// that they run headless in tests and batch work with scripted answers; the
// programs plug in the message-box implementation.
#include <deque>
#include <string>
#include <vector>

namespace core {

enum class MsgType { Warning, Error, Information, Confirmation };

// Button sets of the message boxes.
// YesNoIgnore: stop, go on, or go on and stop asking.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesCancelRetry, YesIgnore, YesNoIgnore };

// Results as the programs report them (modal results).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    // Shows text (UTF-8) and returns the ModalResult of the button pressed.
    virtual int MessageDlg(const std::string& text, MsgType type, Buttons buttons) = 0;
    // As MessageDlg, with the button of defaultButton (a ModalResult, e.g.
    // mrNo) as the one Enter presses.
    virtual int MessageDlgDefault(const std::string& text, MsgType type, Buttons buttons, int defaultButton) {
        (void)defaultButton;
        return MessageDlg(text, type, buttons);
    }
    // As MessageDlg, under a title of its own instead of the program's name.
    virtual int MessageDlgTitled(const std::string& title, const std::string& text, MsgType type,
                                 Buttons buttons) {
        (void)title;
        return MessageDlg(text, type, buttons);
    }
    // Plain information box (no icon), OK only.
    virtual void ShowMessage(const std::string& text) { MessageDlg(text, MsgType::Information, Buttons::Ok); }
    virtual void Beep() {}
};

// Answers from a script; records every message. For tests and unattended runs.
class ScriptedPrompter : public Prompter {
  public:
    struct Shown {
        std::string text;
        MsgType type;
        Buttons buttons;
        int answer;
    };

    explicit ScriptedPrompter(int defaultAnswer = mrOk) : defaultAnswer_(defaultAnswer) {}
    void Answer(int result) { answers_.push_back(result); }
    int MessageDlg(const std::string& text, MsgType type, Buttons buttons) override {
        int a = defaultAnswer_;
        if (!answers_.empty()) {
            a = answers_.front();
            answers_.pop_front();
        } else if (buttons == Buttons::Ok) {
            a = mrOk;
        }
        shown.push_back({text, type, buttons, a});
        return a;
    }
    int MessageDlgDefault(const std::string& text, MsgType type, Buttons buttons,
                          int defaultButton) override {
        lastDefaultButton = defaultButton;
        return MessageDlg(text, type, buttons);
    }
    int MessageDlgTitled(const std::string& title, const std::string& text, MsgType type,
                         Buttons buttons) override {
        lastTitle = title;
        return MessageDlg(text, type, buttons);
    }
    void ShowMessage(const std::string& text) override {
        shown.push_back({text, MsgType::Information, Buttons::Ok, mrOk});
    }
    void Beep() override { ++beeps; }

    std::vector<Shown> shown;
    int beeps = 0;
    int lastDefaultButton = mrNone; // of the last MessageDlgDefault
    std::string lastTitle;          // of the last MessageDlgTitled

  private:
    int defaultAnswer_;
    std::deque<int> answers_;
};

} // namespace core
