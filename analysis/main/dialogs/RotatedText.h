#pragma once
// Geometry of rotated text, free of widgets.
namespace chartdlg {

// Rotation in tenths of a degree, counter-clockwise: trunc(angle * 10).
int EscapementOf(double angleDegrees);

// Vertical shift of the anchor for an anchoring: right-aligned text (2)
// moves up by half the point size, (-size) div 2; other anchorings 0.
int AnchorShift(int align, int pointSize);

} // namespace chartdlg
