#pragma once
// The look of one display channel of the main chart (colour, line, marker)
// and the default looks of the 999 channel slots. Plain C++: the chart layer
// maps these codes onto its own pens and markers.
#include "analysis/services/model/ShownChannel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// Colour as stored in settings and look records: 0x00BBGGRR.
using TColor = std::uint32_t;

constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clTeal = 0x808000;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clOlive = 0x008080;
constexpr TColor clPurple = 0x800080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr int ColorRed(TColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int ColorGreen(TColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int ColorBlue(TColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr TColor MakeColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Only left and right are used by the main chart; the other two codes exist
// because stored records may carry them.
enum class TVertAxis : std::uint8_t { Left = 0, Right = 1, Both = 2, Custom = 3 };

// Numeric codes are kept: they are what a look record stores.
enum class TPenStyle : std::uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5 };

enum class TSeriesPointerStyle : std::uint8_t {
    Rectangle = 0,
    Circle = 1,
    Triangle = 2,
    DownTriangle = 3,
    Cross = 4,
    DiagCross = 5,
    Star = 6,
    Diamond = 7,
    SmallDot = 8,
    Nothing = 9
};

// Marker outline. Shared between a slot of the look table and the channel
// that copied it, so an outline edit reaches the channel at once.
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

// Marker fill; shared like TPen.
struct TBrush {
    TColor Color = clWhite;
};

struct TSeriesProperty {
    bool Active = true;
    TVertAxis VertAxis = TVertAxis::Left;
    TPenStyle Style = TPenStyle::Solid;
    TColor Color = clRed;
    int Width = 1; // pixels
    std::string Title;
    TSeriesPointerStyle PointerStyle = TSeriesPointerStyle::Nothing;
    int PointerSize = 2; // half-size in pixels
    // Copying the record copies the pointers, not the objects: see TPen.
    std::shared_ptr<TPen> PointerPen;
    std::shared_ptr<TBrush> PointerBrush;
};

// One look per channel slot (MaxChannels); the look table has one spare entry.
constexpr int SeriesPropEntries = 1000;
using TSeriesPropTable = std::array<TSeriesProperty, SeriesPropEntries>;

// Colour of slot i: the ten-colour palette repeats.
TColor DefaultSeriesColor(int i);
// Line style of slot i: solid 0-9, dash 10-19, dot 20-29, solid from 30 on.
TPenStyle DefaultSeriesStyle(int i);
// The default look of slot i, with a new pen and brush of its colour.
TSeriesProperty DefaultSeriesProperty(int i);
// Sets entries 0..MaxChannels-1 of the table to their default looks (each
// with its own new pen and brush); the spare last entry is left as it is.
void SetDefaultSeriesProps(TSeriesPropTable& table);

// Texts of the marker choice of the item-assignment dialog, in list order;
// the leading blanks centre the symbol in the list.
extern const std::array<const char*, 6> MarkerChoiceTexts;
constexpr int DefaultMarkerSize = 2;

} // namespace velmora
