#pragma once
// Vertical profile of one time step: channels named by a prefix and a
// height in metres (U_2.5, V_2.5) drawn as circles (scalar, speed, component
// in a direction) or as sticks in an oblique three-dimensional view
// (two-dimensional vectors). The whole picture is computed here as a list of
// primitives in image pixels (rows growing downward); the window only paints
// it, so the geometry is tested without pixels.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace showprofile {

enum class Kind { Scalar = 0, Vector = 1, Speed = 2, Component = 3 };

inline bool IsTwoComponent(Kind k) {
    return k != Kind::Scalar;
}

// One height of the profile.
struct TVertdata {
    int iu = 0;   // display channel of the east (or only) component
    int iv = 0;   // display channel of the north component (two-component kinds)
    double z = 0; // metres: the number in the name plus the correction
    double x = 0; // east (or only) value at the shown time step
    double y = 0; // north value (vector), speed or component, by kind
};

// The heights of the channels named by the prefixes, in increasing z. A name
// counts when it holds uPrefix; its height is the number made by its
// characters after the prefix's length (0 when they are no number), and only
// a height above 0 is taken, then corrected by zCorrection. Two-component
// kinds keep the heights found exactly equal under both prefixes.
std::vector<TVertdata> FindHeights(const std::vector<std::string>& names, const std::string& uPrefix,
                                   const std::string& vPrefix, Kind kind, double zCorrection);

// Sample t of display channel ich; a missing sample is at or above
// core::MissingValueLimit.
using SampleAt = std::function<double(int ich, int t)>;

// Fills x and y of every height at time step t. thetaDeg: the direction of
// the component kind, clockwise from north.
void FillValues(std::vector<TVertdata>& profile, Kind kind, int t, double thetaDeg, const SampleAt& sample);

// Everything the drawing reads from the window's fields.
struct Settings {
    Kind kind = Kind::Vector;
    int wc = 400, hc = 400; // picture size in pixels
    double x0b = 0.5, y0h = 0.2;
    double alphaDeg = -5, betaDeg = 45, thetaDeg = 0;
    int margin = 15;
    double umin = -1, umax = 1;
    std::string incText = "0.5"; // value-axis increment as typed (its decimals set the labels)
    bool autoZ = true;           // z top and increment from the heights (no check of the increment)
    double zmax = 80, zinc = 20;
    int tickWidth = 1, tickLength = 5;
    bool showTime = true;
    std::string timeFormat = "yyyy/mm/dd hh:nn";
    double timeXb = 0.4, timeYh = 0.01;
    std::string xTitle, yTitle;
    bool titleAtEnd = true;
    int axisWidth = 2, stickWidth = 1;
    bool zScale = true;
    double zScaleXb = 0.1;
    int gapTickLabel = 2, gapTitle = 3;
    int radius = 4, symbolWidth = 1;
    uint32_t axisColor = 0x000000, vectorColor = 0x0000FF, symbolColor = 0x000000; // 0xRRGGBB
    int tickFontSize = 9;                                                          // points
};

// The fields a change of kind resets, by kind and by the unit of the
// profile's channels (a unit holding "cm/s" gets a range of ±100).
struct KindDefaults {
    std::string umin, umax, increment, alpha, x0, y0, margin;
    bool uminEditable = true, alphaEditable = false;
    bool showV = false, showBeta = false, showYTitle = false, showZScale = false;
    bool titleAtEnd = false; // the title position's choice 0
};
KindDefaults DefaultsForKind(Kind k, const std::string& unit);

enum class Field { None, RangeFrom, RangeTo, Increment, ZMax, ZIncrement, Alpha };

// A refusal of the settings before anything is drawn.
struct Refusal {
    Field field = Field::None;
    std::string message; // empty: the settings can be drawn
    explicit operator bool() const { return !message.empty(); }
};

// The automatic z axis: the top rounded up to a round tick interval over
// the largest height, and its increment (5 intervals or so).
void AutoZRange(const std::vector<TVertdata>& profile, double& zmax, double& zinc);

// Checks what the drawing divides by or loops over.
Refusal Check(const Settings& s);

enum class FontRole { Tick, Time, Title };

struct Line {
    int x1, y1, x2, y2;
    int width;
    uint32_t color;
};
struct Circle {
    int cx, cy, r;
    int width;
    uint32_t color;
};
// Anchor as the rotated-text service takes it: 0 top centre, 1 bottom
// centre, 3 top left; angle in degrees counter-clockwise.
struct Text {
    std::string text;
    int x, y;
    double angle;
    int align;
    FontRole font;
};
struct Picture {
    int width = 0, height = 0;
    std::vector<Line> lines;
    std::vector<Circle> circles;
    std::vector<Text> texts;
};

// No axis gets more ticks than this, whatever the increment.
constexpr int kMaxTicks = 1000;

// The picture of profile at time step t (its x, y already filled).
// timeOfStep: the clock time of step t (days since 1899-12-30).
Picture Draw(const Settings& s, const std::vector<TVertdata>& profile, double timeOfStep);

// The profile's numbers: "z (m)" TAB x title [TAB y title], then a line per
// height (all of them, also above the z axis), joined by CR LF; a missing
// value is empty. Kinds with one plotted value write that value.
std::string DataText(const Settings& s, const std::vector<TVertdata>& profile);

// Label format of the value axis: as many decimals as the increment's text.
std::string ValueLabel(double q, const std::string& incText);

} // namespace showprofile
