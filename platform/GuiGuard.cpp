#include "GuiGuard.h"

#include "Errors.h"

#include <exception>

bool GuardedCall(core::Prompter& prompter, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    } catch (...) {
        prompter.MessageDlg("予期しないエラーが発生しました。", core::MsgType::Error, core::Buttons::Ok);
    }
    return false;
}

bool GuardedCallOn(core::Prompter& prompter, const std::string& path, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        prompter.MessageDlg(core::NamingFile(e.what(), path), core::MsgType::Error, core::Buttons::Ok);
    } catch (...) {
        prompter.MessageDlg(core::NamingFile("予期しないエラーが発生しました。", path), core::MsgType::Error,
                            core::Buttons::Ok);
    }
    return false;
}
