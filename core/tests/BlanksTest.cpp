#include "core/Blanks.h"

#include <gtest/gtest.h>

#include <string>

TEST(TrimBlanks, LeavesOutSpacesAndTabsAtTheEndsOnly) {
    const struct {
        std::string_view text, want;
    } cases[] = {
        {"", ""},
        {" \t ", ""},
        {"  12.5\t", "12.5"},
        {"a b", "a b"},
        {"\t-3 ", "-3"},
        {"x\r", "x\r"},             // a line's CR is the caller's
        {" \x81\x40 ", "\x81\x40"}, // an ideographic space in CP932 is no blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::TrimBlanks(c.text), c.want) << '"' << std::string(c.text) << '"';
    // A view into the text, not a copy.
    const std::string s = "  v ";
    EXPECT_EQ(core::TrimBlanks(s).data(), s.data() + 2);
}
