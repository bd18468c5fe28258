/*
 * Turns an angle into tenths of a degree and gives the anchor's vertical shift for rotated text.
 */
#include "analysis/main/dialogs/RotatedText.h"

#include <cmath>

namespace chartdlg {

int EscapementOf(double angleDegrees) {
    return static_cast<int>(std::trunc(angleDegrees * 10.0));
}

int AnchorShift(int align, int pointSize) {
    return align == 2 ? (-pointSize) / 2 : 0;
}

} // namespace chartdlg
