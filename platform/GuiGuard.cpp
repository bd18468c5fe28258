#include "GuiGuard.h"

#include <exception>

bool GuardedCall(core::Prompter& prompter, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    } catch (...) {
        prompter.MessageDlg("Unexpected error", core::MsgType::Error, core::Buttons::Ok);
    }
    return false;
}
