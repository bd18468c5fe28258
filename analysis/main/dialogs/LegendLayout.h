#pragma once
// Rows and columns of the chart legend, free of widgets.
namespace chartdlg {

// Items of the legend position choice, in order.
enum class LegendPlace { Left = 0, Right = 1, Top = 2, Bottom = 3, Custom = 4 };

// Legend alignment as stored in graph-format files: 0 left, 1 right, 2 top, 3 bottom.
enum class LegendAlign { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct LegendGrid {
    int MaxRows = 1;
    int Rows = 1;
    int Columns = 1;
    bool operator==(const LegendGrid&) const = default;
};

// Choosing a position: left and right stack all shown series in one column,
// top and bottom put them in one row, a custom position keeps customMaxRows.
// Columns = shown div rows, at least 1 (no series shown gives one column
// instead of a division by zero).
LegendGrid GridForPlace(LegendPlace place, int numShownSeries, int customMaxRows);

// Setting the row count: columns = ceiling(shown / rows), at least 1.
LegendGrid GridForRows(int numShownSeries, int rows);

} // namespace chartdlg
