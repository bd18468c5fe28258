#include "platform/GuiGuard.h"

#include "core/Errors.h"

#include <exception>
#include <new>

namespace {

// The message for what a GUI entry point caught; `path` is named once
// (when the message does not already name it).
std::string FailureText(std::exception_ptr caught, const std::string& path) {
    std::string text;
    try {
        std::rethrow_exception(caught);
    } catch (const core::Error& e) {
        text = e.what();
    } catch (const std::bad_alloc&) {
        // The library's own text ("std::bad_alloc") tells the user nothing.
        text = "メモリが足りないため、処理を中止しました。";
    } catch (const std::exception& e) {
        text = std::string("予期しないエラーが発生したため、処理を中止しました。\n（") + e.what() + "）";
    } catch (...) {
        text = "予期しないエラーが発生したため、処理を中止しました。";
    }
    return path.empty() ? text : core::NamingFile(text, path);
}

} // namespace

bool GuardedCall(core::Prompter& prompter, const std::function<void()>& work) {
    return GuardedCallOn(prompter, std::string(), work);
}

bool GuardedCallOn(core::Prompter& prompter, const std::string& path, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (...) {
        prompter.MessageDlg(FailureText(std::current_exception(), path), core::MsgType::Error,
                            core::Buttons::Ok);
    }
    return false;
}
