#pragma once
// While a copy or rewrite reads its source burst by burst, the messages the
// block reader shows about that source (a line cut short, a value that is no
// number) are held back, so that a run stopped by one says in one message
// what was wrong and what became of the output. Questions still go to the
// user at once.
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <string>
#include <utility>

namespace core {

class HeldMessages : public Prompter {
  public:
    explicit HeldMessages(SDFdata& sdf) : sdf_(sdf), inner_(&sdf.Prompt()) { sdf_.SetPrompter(this); }
    ~HeldMessages() override { Release(); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    int MessageDlg(const std::string& text, MsgType type, Buttons buttons) override {
        if (buttons != Buttons::Ok) return inner_->MessageDlg(text, type, buttons);
        held_ += (held_.empty() ? "" : "\n") + text;
        return mrOk;
    }
    int MessageDlgDefault(const std::string& text, MsgType type, Buttons buttons,
                          int defaultButton) override {
        if (buttons != Buttons::Ok) return inner_->MessageDlgDefault(text, type, buttons, defaultButton);
        return MessageDlg(text, type, buttons);
    }
    int MessageDlgTitled(const std::string& title, const std::string& text, MsgType type,
                         Buttons buttons) override {
        if (buttons != Buttons::Ok) return inner_->MessageDlgTitled(title, text, type, buttons);
        return MessageDlg(text, type, buttons);
    }
    void Beep() override { inner_->Beep(); }

    // The user's prompter back in place; the messages held, to be shown.
    std::string Release() {
        if (inner_ && &sdf_.Prompt() == this) sdf_.SetPrompter(inner_);
        return std::exchange(held_, {});
    }

  private:
    SDFdata& sdf_;
    Prompter* inner_;
    std::string held_;
};

// Runs load() with the reader's messages held. On failure `wrong` gets what
// the reader found wrong (empty if it said nothing); a message of a read
// that went on, or of one that raised an error, is shown as it would have
// been.
template <class Load> bool ReadHoldingMessages(SDFdata& sdf, Load&& load, std::string& wrong) {
    HeldMessages held(sdf);
    bool ok = false;
    try {
        ok = load();
    } catch (...) {
        if (const std::string said = held.Release(); !said.empty())
            sdf.Prompt().MessageDlg(said, MsgType::Error, Buttons::Ok);
        throw;
    }
    wrong = held.Release();
    if (ok && !wrong.empty()) {
        sdf.Prompt().MessageDlg(wrong, MsgType::Error, Buttons::Ok);
        wrong.clear();
    }
    return ok;
}

// A failed read told in one message: the caller's headline, then what the
// reader found, naming the file once.
inline std::string ReadFailureText(const std::string& headline, const std::string& wrong,
                                   const std::string& path) {
    if (wrong.find(path) != std::string::npos) return headline + "\n" + wrong;
    return headline + "\n" + (wrong.empty() ? path : wrong + "\n" + path);
}

} // namespace core
