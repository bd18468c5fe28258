/*
 * Tests how the legend's place and the number of shown series decide its grid of rows and columns.
 */
#include "analysis/main/dialogs/LegendLayout.h"

#include <gtest/gtest.h>

using namespace chartdlg;

TEST(LegendLayout, PositionsGiveRowsAndColumns) {
    const struct {
        const char* name;
        LegendPlace place;
        int shown, customRows;
        LegendGrid want;
    } cases[] = {
        {"top, 6 series: one row", LegendPlace::Top, 6, 3, {1, 1, 6}},
        {"bottom, 6 series: one row", LegendPlace::Bottom, 6, 3, {1, 1, 6}},
        {"left, 6 series: one column", LegendPlace::Left, 6, 3, {6, 6, 1}},
        {"right, 6 series: one column", LegendPlace::Right, 6, 3, {6, 6, 1}},
        {"custom keeps its rows", LegendPlace::Custom, 6, 2, {2, 2, 3}},
        {"custom, columns by whole division", LegendPlace::Custom, 5, 2, {2, 2, 2}},
        {"left, nothing shown: one column", LegendPlace::Left, 0, 3, {0, 0, 1}},
        {"top, nothing shown", LegendPlace::Top, 0, 3, {1, 1, 1}},
        {"custom with no rows", LegendPlace::Custom, 4, 0, {0, 0, 1}},
    };
    // Top and bottom put every series in one row, left and right in one column. A custom place
    // keeps its row count and divides the series by it, so 5 over 2 gives 2 columns.
    for (const auto& c : cases)
        EXPECT_EQ(GridForPlace(c.place, c.shown, c.customRows), c.want) << c.name;
}

// Here the division rounds up, so 5 series in 2 rows need 3 columns; zero series or zero rows
// still give one column.
TEST(LegendLayout, RowCountGivesCeilingOfColumns) {
    EXPECT_EQ(GridForRows(5, 2), (LegendGrid{2, 2, 3}));
    EXPECT_EQ(GridForRows(6, 2), (LegendGrid{2, 2, 3}));
    EXPECT_EQ(GridForRows(6, 1), (LegendGrid{1, 1, 6}));
    EXPECT_EQ(GridForRows(0, 3), (LegendGrid{3, 3, 1}));
    EXPECT_EQ(GridForRows(4, 0), (LegendGrid{0, 0, 1}));
}
