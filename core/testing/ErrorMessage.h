#pragma once
// The message of the error a call raises, for tests of refused input.
#include "core/Errors.h"

#include <functional>
#include <string>

namespace testfiles {

// What f raises as a core::Error; "(no error)" when it returns.
inline std::string ErrorMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const core::Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace testfiles
