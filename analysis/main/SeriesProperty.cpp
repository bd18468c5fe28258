/*
 * Builds the default look of each channel slot: a colour cycled from a ten-colour palette, a line
 * style chosen by the slot's band of ten, no marker, and a new marker pen and brush in that
 * colour. SetDefaultSeriesProps fills the table by calling DefaultSeriesProperty once per slot.
 */
#include "analysis/main/SeriesProperty.h"

namespace velmora {

namespace {
constexpr std::array<TColor, 10> Palette = {clRed,  clBlue, clLime,  clFuchsia, clBlack,
                                            clTeal, clAqua, clOlive, clPurple,  clGreen};
} // namespace

const std::array<const char*, 6> MarkerChoiceTexts = {"     なし", "      ○", "      □",
                                                      "      △",   "      ◇", "      ＋"};

TColor DefaultSeriesColor(int i) {
    const int n = static_cast<int>(Palette.size());
    // The double modulo keeps negative slots in range: i = -1 gives (-1 + 10) % 10 = 9, clGreen,
    // and i = 13 gives 3, clFuchsia.
    return Palette[static_cast<std::size_t>(((i % n) + n) % n)];
}

TPenStyle DefaultSeriesStyle(int i) {
    if (i >= 10 && i < 20) return TPenStyle::Dash;
    if (i >= 20 && i < 30) return TPenStyle::Dot;
    return TPenStyle::Solid;
}

TSeriesProperty DefaultSeriesProperty(int i) {
    TSeriesProperty p;
    p.Active = true;
    p.VertAxis = TVertAxis::Left;
    p.Width = 1;
    p.PointerSize = DefaultMarkerSize;
    p.PointerStyle = TSeriesPointerStyle::Nothing;
    p.Color = DefaultSeriesColor(i);
    p.Style = DefaultSeriesStyle(i);
    p.Title.clear();
    p.PointerPen = std::make_shared<TPen>(TPen{p.Color, 1});
    p.PointerBrush = std::make_shared<TBrush>(TBrush{p.Color});
    return p;
}

void SetDefaultSeriesProps(TSeriesPropTable& table) {
    for (int i = 0; i < MaxChannels; ++i)
        table[static_cast<std::size_t>(i)] = DefaultSeriesProperty(i);
}

} // namespace velmora
