/*
 * Checks the default series table that SetDefaultSeriesProps fills, that a copied entry shares its
 * marker pen and brush, the fixed numbers behind the style enums and colour helpers, and the
 * marker choice texts. Each test builds its own table.
 */
#include "analysis/main/SeriesProperty.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct LookCase {
    int slot;
    TColor color;
    TPenStyle style;
};

class DefaultLooks : public ::testing::TestWithParam<LookCase> {};

// Every filled slot must also carry the same common defaults, and its marker pen and brush must
// exist in the slot's colour.
TEST_P(DefaultLooks, SlotHasPaletteColourAndStyle) {
    const LookCase c = GetParam();
    TSeriesPropTable table;
    SetDefaultSeriesProps(table);
    const TSeriesProperty& p = table[static_cast<std::size_t>(c.slot)];
    EXPECT_EQ(p.Color, c.color);
    EXPECT_EQ(p.Style, c.style);
    EXPECT_TRUE(p.Active);
    EXPECT_EQ(p.VertAxis, TVertAxis::Left);
    EXPECT_EQ(p.Width, 1);
    EXPECT_EQ(p.PointerStyle, TSeriesPointerStyle::Nothing);
    EXPECT_EQ(p.PointerSize, 2);
    EXPECT_TRUE(p.Title.empty());
    ASSERT_TRUE(p.PointerPen);
    ASSERT_TRUE(p.PointerBrush);
    EXPECT_EQ(p.PointerPen->Color, c.color);
    EXPECT_EQ(p.PointerBrush->Color, c.color);
}

// Colours repeat every ten slots, and each block of ten has one style: 10–19 dashed, 20–29 dotted,
// then solid. For example, slot 998 takes slot 8's colour (998 mod 10 = 8) and is solid.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultLooks,
    ::testing::Values(LookCase{0, 0x0000FF, TPenStyle::Solid}, LookCase{1, 0xFF0000, TPenStyle::Solid},
                      LookCase{2, 0x00FF00, TPenStyle::Solid}, LookCase{3, 0xFF00FF, TPenStyle::Solid},
                      LookCase{4, 0x000000, TPenStyle::Solid}, LookCase{5, 0x808000, TPenStyle::Solid},
                      LookCase{6, 0xFFFF00, TPenStyle::Solid}, LookCase{7, 0x008080, TPenStyle::Solid},
                      LookCase{8, 0x800080, TPenStyle::Solid}, LookCase{9, 0x008000, TPenStyle::Solid},
                      // slot 10 repeats slot 0's colour, dashed
                      LookCase{10, 0x0000FF, TPenStyle::Dash}, LookCase{19, 0x008000, TPenStyle::Dash},
                      LookCase{20, 0x0000FF, TPenStyle::Dot}, LookCase{29, 0x008000, TPenStyle::Dot},
                      // solid again from 30 on
                      LookCase{30, 0x0000FF, TPenStyle::Solid}, LookCase{998, 0x800080, TPenStyle::Solid}));

// Changes made through the table show up in an earlier copy, because the copy refers to the same
// pen and brush objects. Color is a plain field, so the copy keeps slot 3's default.
TEST(SeriesProperty, CopiesShareMarkerPenAndBrush) {
    TSeriesPropTable table;
    SetDefaultSeriesProps(table);
    TSeriesProperty line = table[3]; // a channel's copy
    table[3].PointerPen->Color = clGreen;
    table[3].PointerPen->Width = 3;
    table[3].PointerBrush->Color = clAqua;
    table[3].Color = clBlack; // other fields travel only by copying
    EXPECT_EQ(line.PointerPen->Color, clGreen);
    EXPECT_EQ(line.PointerPen->Width, 3);
    EXPECT_EQ(line.PointerBrush->Color, clAqua);
    EXPECT_EQ(line.Color, clFuchsia);
}

// Slots that share a colour still get separate pen and brush objects. Entry 999 gets no pen from
// SetDefaultSeriesProps.
TEST(SeriesProperty, EverySlotOwnsItsOwnPenAndBrush) {
    TSeriesPropTable table;
    SetDefaultSeriesProps(table);
    EXPECT_NE(table[0].PointerPen, table[10].PointerPen);
    EXPECT_NE(table[0].PointerBrush, table[10].PointerBrush);
    EXPECT_FALSE(table[999].PointerPen); // spare entry untouched
}

// The enum codes are pinned to fixed numbers. Colours hold red in the lowest byte and blue in the
// third byte.
TEST(SeriesProperty, EnumCodesMatchStoredNumbers) {
    EXPECT_EQ(static_cast<int>(TPenStyle::Clear), 5);
    EXPECT_EQ(static_cast<int>(TSeriesPointerStyle::Cross), 4);
    EXPECT_EQ(static_cast<int>(TSeriesPointerStyle::Diamond), 7);
    EXPECT_EQ(static_cast<int>(TSeriesPointerStyle::Nothing), 9);
    EXPECT_EQ(ColorRed(0x00332211), 0x11);
    EXPECT_EQ(ColorBlue(0x00332211), 0x33);
    EXPECT_EQ(MakeColor(0x11, 0x22, 0x33), 0x00332211u);
}

// The texts are compared whole, so their leading blanks count.
TEST(SeriesProperty, MarkerChoiceTextsKeepTheirBlanks) {
    EXPECT_STREQ(MarkerChoiceTexts[0], "     なし");
    EXPECT_STREQ(MarkerChoiceTexts[1], "      ○");
    EXPECT_STREQ(MarkerChoiceTexts[5], "      ＋");
}

} // namespace
