/*
 * Tests, without widgets, the string and list rules behind the channel assignment dialog: entry
 * texts of the form Ch.NNN:title, moving selected entries between lists, and the caption an axis
 * takes from its channels.
 */
#include "analysis/main/dialogs/ItemAssignLogic.h"

#include <gtest/gtest.h>

using namespace chartdlg;

TEST(ItemAssignEntries, TextNumberAndRename) {
    // Channel indices are zero-based and shown one-based in three digits, so 6 gives Ch.007.
    EXPECT_EQ(EntryText(6, "Temp"), "Ch.007:Temp");
    EXPECT_EQ(EntryText(11, "水温"), "Ch.012:水温");
    EXPECT_EQ(EntryText(998, ""), "Ch.999:");
    EXPECT_EQ(ChannelOfEntry("Ch.007:Temp"), 6);
    EXPECT_EQ(ChannelOfEntry("Ch.999:"), 998);
    // Text that does not parse as Ch. followed by a number gives -1.
    EXPECT_EQ(ChannelOfEntry("Ch.x1:"), -1);
    EXPECT_EQ(ChannelOfEntry("Ch"), -1);
    EXPECT_EQ(RenamedEntry("Ch.007:Temp", "Depth"), "Ch.007:Depth");
}

TEST(ItemAssignEntries, DropMovesSelectedEntriesSorted) {
    std::vector<std::string> left = {"Ch.001:a", "Ch.002:b", "Ch.005:e"};
    std::vector<std::string> hidden = {"Ch.003:c"};
    // Indices arrive out of order; entries 0 and 2 both leave and are merged into hidden in text
    // order.
    MoveEntries(left, hidden, {2, 0});
    EXPECT_EQ(left, (std::vector<std::string>{"Ch.002:b"}));
    EXPECT_EQ(hidden, (std::vector<std::string>{"Ch.001:a", "Ch.003:c", "Ch.005:e"}));
    // Same list: nothing changes.
    MoveEntries(hidden, hidden, {0, 1});
    EXPECT_EQ(hidden.size(), 3u);
    // Nothing selected or out-of-range indices.
    MoveEntries(left, hidden, {});
    MoveEntries(left, hidden, {7});
    EXPECT_EQ(left.size(), 1u);
}

TEST(ItemAssignAxisTitle, CaptionFromTheChannelsOnAnAxis) {
    // Vectors count only when the axis has no channels. One unit shared by every channel titles
    // the axis with that unit, a lone channel gets name and unit, and any mix of units leaves both
    // blank.
    const std::optional<AxisEntry> none;
    const struct {
        const char* name;
        std::vector<AxisEntry> entries;
        std::optional<AxisEntry> vectors;
        AxisCaption want;
    } cases[] = {
        {"two of one unit", {{"m", "Depth"}, {"m", "Tide"}}, none, {"m", "m"}},
        {"different units", {{"m", "Depth"}, {"cm/s", "U"}}, none, {"", ""}},
        {"differ, then equal to the first again", {{"m", "a"}, {"s", "b"}, {"m", "c"}}, none, {"", ""}},
        {"lone channel with unit", {{"m", "Depth"}}, none, {"Depth (m)", "m"}},
        {"lone channel without unit", {{"", "Count"}}, none, {"Count", ""}},
        {"empty, no vectors", {}, none, {"", ""}},
        {"empty, vectors on this axis", {}, AxisEntry{"cm/s", "Velocity"}, {"Velocity (cm/s)", "cm/s"}},
        {"vectors ignored when channels are there",
         {{"m", "Depth"}},
         AxisEntry{"cm/s", "Velocity"},
         {"Depth (m)", "m"}},
    };
    for (const auto& c : cases) {
        const AxisCaption got = AxisTitleRule(c.entries, c.vectors);
        EXPECT_EQ(got.caption, c.want.caption) << c.name;
        EXPECT_EQ(got.unit, c.want.unit) << c.name;
    }
}
