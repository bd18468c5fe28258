/*
 * Computes the legend's rows and columns from the chosen place or from a row count, and gives one
 * column when there are zero rows.
 */
#include "analysis/main/dialogs/LegendLayout.h"

#include <algorithm>

namespace chartdlg {

LegendGrid GridForPlace(LegendPlace place, int numShownSeries, int customMaxRows) {
    int maxRows = customMaxRows;
    switch (place) {
    case LegendPlace::Left:
    case LegendPlace::Right:
        maxRows = numShownSeries;
        break;
    case LegendPlace::Top:
    case LegendPlace::Bottom:
        maxRows = 1;
        break;
    case LegendPlace::Custom:
        break;
    }
    LegendGrid g;
    g.MaxRows = maxRows;
    g.Rows = maxRows;
    // Integer division rounds down: 5 series in 2 custom rows give 2 columns here, while
    // GridForRows gives 3.
    g.Columns = maxRows > 0 ? std::max(1, numShownSeries / maxRows) : 1;
    return g;
}

LegendGrid GridForRows(int numShownSeries, int rows) {
    LegendGrid g;
    g.MaxRows = rows;
    g.Rows = rows;
    g.Columns = rows > 0 ? std::max(1, (numShownSeries + rows - 1) / rows) : 1;
    return g;
}

} // namespace chartdlg
