// Functions of a library loaded when first needed: found and called; a
// missing library or function is an error that names it.
#include "core/LateLibrary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

TEST(LateLibrary, FindsAFunctionThatWorks) {
    // libc is loaded already: loading it once more only counts it.
    const auto length = core::LateLibraryFunction<decltype(&std::strlen)>("libc.so.6", "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("late"), 4u);
    EXPECT_EQ(core::LateLibraryFunction<decltype(&std::strlen)>("libc.so.6", "strlen"), length);
}

TEST(LateLibrary, AMissingLibraryOrFunctionIsAnErrorNamingIt) {
    struct Case {
        const char* soname;
        const char* name;
        const char* named; // what the message names
    };
    for (const Case& c : {Case{"libnot-installed-anywhere.so.7", "strlen", "libnot-installed-anywhere.so.7"},
                          Case{"libc.so.6", "no_such_function_in_libc", "no_such_function_in_libc"}}) {
        SCOPED_TRACE(c.named);
        try {
            core::LateLibrarySymbol(c.soname, c.name);
            ADD_FAILURE() << "no error";
        } catch (const core::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.soname), std::string::npos) << e.what();
        }
    }
}

} // namespace
