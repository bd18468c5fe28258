#pragma once
// The vector overlay as plain geometry in chart pixels: the rotated
// components, the range of the vector's axis, one stick per visible sample
// with its head, the base line at the value 0, and the north mark with its
// "N". The chart layer only strokes what this gives.
#include "analysis/main/Vector/VectorSettings.h"

#include <functional>
#include <vector>

namespace vectordisp {

// The rotated components of one burst, computed once per burst or settings
// change. A sample whose east or north value is missing is missing in both.
struct VectorSamples {
    std::vector<double> U, V; // core::MissingValue where missing
    double Vmin = 0, Vmax = 0;
    bool anyPresent = false;
};

// east(i), north(i): physical values, core::MissingValue (or above 3.0e38)
// when missing. Vmin is at most 0.
VectorSamples RotateComponents(int n, const std::function<double(int)>& east,
                               const std::function<double(int)>& north, double defangDeg);

struct AxisRange {
    double lo = 0, hi = 0;
};

// The vector axis's range: kept when set and holding [Vmin, Vmax]; else
// [Vmin, Vmax], widened when it has no span. Without any present sample the
// current range stays.
AxisRange VectorAxisRange(AxisRange current, const VectorSamples& s);

struct PlotRect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct Segment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Segment&) const = default;
};

struct VectorPicture {
    std::vector<Segment> arrows; // sticks and head strokes, pen width 1
    bool hasBaseLine = false;
    Segment baseLine;
    std::vector<Segment> mark; // north mark strokes, pen width 2
    bool hasLetter = false;
    int letterX = 0, letterY = 0; // top-left of the "N"
    int letterHeight = 0;         // pixels
    int letterAngleTenths = 0;    // counter-clockwise, tenths of a degree
};

// Where the samples lie: sample i at x0 + i × SI on the bottom axis.
struct VectorFrame {
    PlotRect plot;
    AxisRange bottom, axis; // bottom axis and the vector's axis
    double x0 = 0, SI = 1;
};

// Only the samples inside the bottom range are visited. Never raises: a
// scale that is not finite gives no arrows.
VectorPicture DrawVectors(const VectorSamples& s, const VectorFrame& f, const VectorSettings& set);

// The picture without its arrows: base line, north mark and "N".
VectorPicture DrawVectorFrame(const VectorFrame& f, const VectorSettings& set);

// The arrows alone, handed to `flush` in batches of at most `batch`
// strokes (at least 3; a stick and its head strokes stay in one batch), so
// that a burst of any length is drawn from a buffer of fixed size. An
// arrow identical to the one before it (many samples on one pixel column)
// is not repeated: it would cover the same pixels.
void DrawArrows(const VectorSamples& s, const VectorFrame& f, const VectorSettings& set, std::size_t batch,
                const std::function<void(const std::vector<Segment>&)>& flush);

// The north mark alone (centre from the settings' percentages).
void DrawNorthMark(VectorPicture& p, const PlotRect& plot, const VectorSettings& set);

} // namespace vectordisp
