#pragma once
// For tests of a failure that must be told in one message.
#include "core/Prompt.h"

#include <gtest/gtest.h>

#include <string>

namespace testfiles {

// The prompter showed exactly one message: it begins with headline, holds
// what was found and names path exactly once.
inline ::testing::AssertionResult ToldOnce(const core::ScriptedPrompter& prompter,
                                           const std::string& headline, const std::string& found,
                                           const std::string& path) {
    if (prompter.shown.size() != 1)
        return ::testing::AssertionFailure() << prompter.shown.size() << " messages shown";
    const std::string& text = prompter.shown[0].text;
    if (text.rfind(headline + "\n", 0) != 0) return ::testing::AssertionFailure() << "headline: " << text;
    if (text.find(found) == std::string::npos) return ::testing::AssertionFailure() << "finding: " << text;
    const auto at = text.find(path);
    if (at == std::string::npos || at != text.rfind(path))
        return ::testing::AssertionFailure() << "file not named once: " << text;
    return ::testing::AssertionSuccess();
}

} // namespace testfiles
