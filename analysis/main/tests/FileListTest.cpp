// Order of several chosen files, the sort answer and the recent-file list.
#include "analysis/main/FileList.h"
#include "analysis/main/Settings.h"
#include "core/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace velmora;

namespace {

// Surrounding spaces are dropped and a plus sign is allowed, but leading zeros are not: "0001" is
// refused although its value is 1, while "0" is accepted.
TEST(SortAnswer, OnlyWholeNumbersFrom0To255AreAccepted) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"1", 1},
                 {"2", 2},
                 {" 2 ", 2},
                 {"0", 0},
                 {"255", 255},
                 {"+7", 7},
                 {"256", std::nullopt},
                 {"-1", std::nullopt},
                 {"1.5", std::nullopt},
                 {"a", std::nullopt},
                 {"", std::nullopt},
                 {"0001", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseSortAnswer(c.text), c.value) << c.text;
}

// The reader looks a path up in `starts`. Any path missing from the map reads as unreadable
// (nullopt).
struct SortFixture : ::testing::Test {
    std::map<std::string, double> starts;
    core::NullProgress progress;
    // Capturing `this` lets each test fill `starts` after construction and still have the reader
    // see those values.
    StartTimeReader reader = [this](const std::string& p) -> std::optional<double> {
        auto it = starts.find(p);
        if (it == starts.end()) return std::nullopt;
        return it->second;
    };
};

// Starts are fractions of a day: A at 10 h, B and C both at 9 h. B and C tie, and C stays behind
// B.
TEST_F(SortFixture, ByStartTimeEqualStartsKeepTheOrderTheExchangesLeave) {
    starts = {{"A", 10.0 / 24}, {"B", 9.0 / 24}, {"C", 9.0 / 24}};
    const TSortedFiles r = SortLoadedFiles({"A", "B", "C"}, soStartTime, reader, progress);
    EXPECT_EQ(r.Files, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_TRUE(r.Unreadable.empty());
    EXPECT_EQ(progress.steps, 2); // one step per sorted position: 50 %, 100 %
    EXPECT_EQ(progress.last, 100);
}

// Every file gets a start time so that all of them are readable. Answers 7 and 0 are not sort
// orders and return the chosen order unchanged.
TEST_F(SortFixture, ByNameUpperCaseComesBeforeLowerCaseAndOtherAnswersKeepTheChosenOrder) {
    const std::vector<std::string> chosen = {"/d/b.sdf", "/d/A.sdf", "/d/a.sdf", "/d/B.sdf"};
    for (const auto& p : chosen)
        starts[p] = 1;
    EXPECT_EQ(SortLoadedFiles(chosen, soFileName, reader, progress).Files,
              (std::vector<std::string>{"/d/A.sdf", "/d/B.sdf", "/d/a.sdf", "/d/b.sdf"}));
    EXPECT_EQ(SortLoadedFiles(chosen, 7, reader, progress).Files, chosen);
    EXPECT_EQ(SortLoadedFiles(chosen, 0, reader, progress).Files, chosen);
}

TEST_F(SortFixture, NamesCompareAsUtf16CodeUnitsNotUtf8Bytes) {
    // U+FF21 is above the surrogates in UTF-16 but below U+1F600 in UTF-8.
    const std::string full = "/d/\xEF\xBC\xA1.sdf", emoji = "/d/\xF0\x9F\x98\x80.sdf";
    starts = {{full, 1}, {emoji, 1}};
    EXPECT_EQ(SortLoadedFiles({full, emoji}, soFileName, reader, progress).Files,
              (std::vector<std::string>{emoji, full}));
}

// X and Y have no start time. They follow the readable files in their chosen order and are also
// listed as unreadable. C at 1 comes before A at 3.
TEST_F(SortFixture, UnreadableHeadersGoLastInTheirChosenOrder) {
    starts = {{"A", 3}, {"C", 1}};
    const TSortedFiles r = SortLoadedFiles({"X", "A", "Y", "C"}, soStartTime, reader, progress);
    EXPECT_EQ(r.Files, (std::vector<std::string>{"C", "A", "X", "Y"}));
    EXPECT_EQ(r.Unreadable, (std::vector<std::string>{"X", "Y"}));
}

// A file already at the top returns false and leaves the list as it is. Any other file moves or is
// added to the front.
TEST(RecentFiles, TopEntryChangesNothingDuplicatesMoveUpAndTheTwentyFirstDropsTheOldest) {
    std::vector<std::string> L = {"a", "b", "c"};
    EXPECT_FALSE(AssignRecentFile(L, "a"));
    EXPECT_EQ(L, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(AssignRecentFile(L, "c"));
    EXPECT_EQ(L, (std::vector<std::string>{"c", "a", "b"})); // remaining two plus one

    L.clear();
    // Each new name goes to the front, so after 20 additions f0 is last.
    for (int i = 0; i < MaxListedFiles; ++i)
        AssignRecentFile(L, "f" + std::to_string(i));
    ASSERT_EQ(L.size(), 20u);
    EXPECT_EQ(L.back(), "f0");
    // The 21st name drops the oldest, f0, which leaves f1 last.
    EXPECT_TRUE(AssignRecentFile(L, "f20"));
    EXPECT_EQ(L.size(), 20u);
    EXPECT_EQ(L.front(), "f20");
    EXPECT_EQ(L.back(), "f1");
    // A duplicate from the middle of a full list: 19 remaining plus one.
    EXPECT_TRUE(AssignRecentFile(L, "f10"));
    EXPECT_EQ(L.size(), 20u);
    EXPECT_EQ(std::count(L.begin(), L.end(), "f10"), 1);
    // A duplicate moves up without dropping anything, so f1 is still last.
    EXPECT_EQ(L.back(), "f1");
}

// The caption is "&", the index, ":" and the file name without its directories. Index 0 gets an
// accelerator too.
TEST(RecentFiles, MenuCaptionCarriesTheIndexAsAccelerator) {
    EXPECT_EQ(RecentFileCaption(3, "/x/y/z.sdf"), "&3:z.sdf");
    EXPECT_EQ(RecentFileCaption(0, "plain.tsd"), "&0:plain.tsd");
}

} // namespace
