// The dialog's check lists and the names cut to the file's fields.
#include "analysis/methods/ContAna/ContAna.h"

#include "core/Cp932.h"

#include <gtest/gtest.h>

namespace {

TEST(ContAnaLists, MarksFollowTheRowsThatMayBeChecked) {
    contana::CheckList l;
    l.Reset({"a", "b", "c", "d"});
    EXPECT_EQ(l.Count(), 4);
    EXPECT_FALSE(l.Any());
    l.Check(1, true);
    l.Check(7, true);  // beyond the rows: nothing
    l.Check(-1, true); // likewise
    EXPECT_TRUE(l.IsChecked(1));
    EXPECT_FALSE(l.IsChecked(7));
    EXPECT_FALSE(l.IsChecked(-1));
    // A disabled row loses its mark and is left out of "all".
    l.Disable(1);
    EXPECT_FALSE(l.IsChecked(1));
    l.CheckAll();
    EXPECT_EQ(l.Checked, (std::vector<char>{1, 0, 1, 1}));
    l.Enable(1);
    EXPECT_FALSE(l.IsChecked(1)); // enabled, not checked
    l.CheckAll();
    EXPECT_TRUE(l.IsChecked(1));
    l.ClearAll();
    EXPECT_FALSE(l.Any());
    // A reset checks nothing and enables every row.
    l.Disable(2);
    l.Reset({"x", "y", "z"});
    EXPECT_EQ(l.Enabled, (std::vector<char>{1, 1, 1}));
    EXPECT_EQ(l.Checked, (std::vector<char>{0, 0, 0}));
}

TEST(ContAnaLists, AnyInARangeClippedToTheRows) {
    contana::CheckList l;
    l.Reset(std::vector<std::string>(5, " "));
    l.Check(3, true);
    struct Case {
        int first, last;
        bool any;
    };
    const Case cases[] = {{0, 2, false},  {3, 3, true},  {-5, 3, true},
                          {4, 99, false}, {2, 99, true}, {4, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(l.AnyIn(c.first, c.last), c.any) << c.first << ".." << c.last;
}

TEST(ContAnaLists, NamesAreCutToTheirBytesWithoutSplittingACharacter) {
    struct Case {
        const char* text;
        std::size_t bytes;
        const char* want;
    };
    const Case cases[] = {{"Amp_mean of Pressure", 16, "Amp_mean of Pres"},
                          {"m/s", 8, "m/s"},
                          {"有義波高", 5, "有義"}, // two bytes a character: the third does not fit
                          {"有義波高", 8, "有義波高"},
                          {"θ_p", 3, "θ_"}};
    for (const Case& c : cases) {
        const std::string cut = contana::CutBytes(c.text, c.bytes);
        EXPECT_EQ(cut, c.want) << c.text << " to " << c.bytes;
        EXPECT_LE(core::Utf8ToCp932(cut).size(), c.bytes) << c.text;
    }
}

} // namespace
