#include "GuiGuard.h"

#include "Errors.h"

#include <exception>
#include <new>

bool GuardedCall(core::Prompter& prompter, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const core::Error& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    } catch (const std::bad_alloc&) {
        // The library's own text ("std::bad_alloc") tells the user nothing.
        prompter.MessageDlg("メモリが足りないため、処理を中止しました。", core::MsgType::Error,
                            core::Buttons::Ok);
    } catch (const std::exception& e) {
        prompter.MessageDlg(std::string("予期しないエラーが発生したため、処理を中止しました。\n（") +
                                e.what() + "）",
                            core::MsgType::Error, core::Buttons::Ok);
    } catch (...) {
        prompter.MessageDlg("予期しないエラーが発生したため、処理を中止しました。", core::MsgType::Error,
                            core::Buttons::Ok);
    }
    return false;
}
