#pragma once
// What the vector display draws with: the channels of the east and north
// components, the arrow heads, the turn between north and the chart's Y
// axis, the vector's name and axis, and the north mark. The settings dialog
// edits these fields; the main window and the item dialog read them.
#include "analysis/main/SeriesProperty.h"

#include <string>
#include <vector>

namespace vectordisp {

enum class VectorAxisChoice { Left = 0, Right = 1, Hidden = 2 };

struct VectorSettings {
    int ich_Vnorth = 0, ich_Veast = 0; // display-channel indexes of the components
    double ArrowLength = 6;            // arrow-head length, pixels
    double ArrowWidth = 2;             // arrow-head half-width, pixels
    double defang = 0;                 // degrees, clockwise from the chart's Y axis to north
    std::string NameOfVector = "Velocity";
    velmora::TVertAxis VectorAxis = velmora::TVertAxis::Left;
    VectorAxisChoice AxisChoice = VectorAxisChoice::Left;

    // North mark: place in percent of the plot (from the left, from the
    // bottom), length and letter height in pixels.
    bool DirectionMark = true;
    int MarkPosX = 95, MarkPosY = 85, MarkSize = 30, FontSize = 20;

    // The component lists: item names of the display channels.
    std::vector<std::string> NorthList, EastList;

    // Refreshes the lists for the channels' item names: a choice whose
    // channel keeps its name stays, else channels named "Vnorth"/"Veast"
    // are picked (the last match wins).
    void Initialize(const std::vector<std::string>& itemNames);
    // The axis choice: the arrow series' axis when it exists, else the
    // north channel's axis; other axis values leave it as it is.
    void DefaultVector(bool hasArrowSeries, velmora::TVertAxis arrowAxis, velmora::TVertAxis northAxis);
    // An empty text when the north-mark numbers can be drawn, else what is wrong.
    std::string CheckMark() const;
};

} // namespace vectordisp
