#pragma once
// Placement and layout of a QCustomPlot legend as the chart dialogs and the
// graph-format file see it: an alignment or a custom position in percent of
// the plot, and rows and columns.
#include "analysis/main/dialogs/LegendLayout.h"

class QCustomPlot;

namespace chartdlg {

struct LegendState {
    bool CustomPosition = false;
    int LeftPercent = 0; // custom position: left edge, percent of the plot width
    int TopPercent = 0;  // custom position: top edge, percent of the plot height
    LegendAlign Alignment = LegendAlign::Top;
    int MaxNumRows = 1;
    int Rows = 1;
    int Columns = 0; // 0: as many as there are items
};

// The state last applied to the chart's legend (defaults when none was).
LegendState GetLegendState(QCustomPlot* chart);
// Stores the state with the legend and places and wraps the legend by it.
void SetLegendState(QCustomPlot* chart, const LegendState& s);

} // namespace chartdlg
