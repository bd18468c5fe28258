/*
 * Pins how cell values become text in two styles, and how a sheet's used range becomes a grid of
 * strings. VariantToText gives short forms: seven significant digits, dates shown by their day and
 * time parts, and blanks for booleans, errors, empty values and integers past 32 bits. CellToText
 * keeps full precision and writes out every kind. SheetToGrid lays a sparse SheetData into a
 * GridTable addressed as Cell(column, row), can add a label row and column, and in compact mode
 * shortens only number texts.
 */
#include "core/workbook/CellText.h"

#include "core/DateTime.h"

#include <gtest/gtest.h>

using namespace workbook;

namespace {

TEST(VariantToText, EveryKind) {
    // day has no fraction, so it prints as a date only; adding 0.5 gives 12:00:00, and 0.5/86400
    // (half a second) adds .500. A serial of 0.75 with no day part shows only 18:00:00.
    const double day = core::EncodeDateTime(2024, 1, 15);
    struct Case {
        CellValue v;
        const char* text;
    } cases[] = {
        {CellValue::Int(-12), "-12"},
        {CellValue::Int(5000000000LL), ""}, // beyond 32 bits
        {CellValue::Float(3.14159265358979), "3.141593"},
        {CellValue::Float(12345), "12345"},
        {CellValue::Float(1.0e-7), "1E-07"},
        {CellValue::Date(day), "2024/01/15"},
        {CellValue::Date(day + 0.5), "2024/01/15 12:00:00"},
        {CellValue::Date(day + 0.25 + 0.5 / 86400), "2024/01/15 06:00:00.500"},
        {CellValue::Date(0.75), "18:00:00"},
        {CellValue::Text("abc 漢字"), "abc 漢字"},
        {CellValue::Bool(true), ""},
        {CellValue::Error("#N/A"), ""},
        {CellValue(), ""},
    };
    // The expected text goes into the failure message so that a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(VariantToText(c.v), c.text) << c.text;
}

TEST(CellToText, GridTexts) {
    // Unlike VariantToText's 3.141593, CellToText keeps the full value, writes false as "False"
    // and shows an error by its code.
    EXPECT_EQ(CellToText(CellValue::Float(3.14159265358979)), "3.14159265358979");
    EXPECT_EQ(CellToText(CellValue::Bool(false)), "False");
    EXPECT_EQ(CellToText(CellValue::Error("#DIV/0!")), "#DIV/0!");
    EXPECT_EQ(CellToText(CellValue::Int(5000000000LL)), "5000000000");
}

// Builds a SheetData whose range begins at (firstRow, firstCol) and fills it row-major: item i
// goes to relative row i / cols and column i % cols, so with cols 3 item 4 lands at (1, 1). Empty
// values are skipped, so only filled cells are stored.
SheetData Sheet(int rows, int cols, std::vector<CellValue> cells, int firstRow = 1, int firstCol = 1) {
    SheetData s;
    s.firstRow = firstRow;
    s.firstCol = firstCol;
    s.rowCount = rows;
    s.colCount = cols;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
        if (!cells[static_cast<std::size_t>(i)].IsEmpty())
            s.Set(i / cols, i % cols, cells[static_cast<std::size_t>(i)]);
    return s;
}

TEST(SheetToGrid, OneCellWithAndWithoutLabels) {
    SheetData one = Sheet(1, 1, {CellValue::Text("x")});
    // Asking for one fixed column and row on a 1x1 sheet gives 0 for both, as SheetToGrid(s, 5, 5)
    // below also shows for counts that reach the sheet's extent.
    GridTable g = SheetToGrid(one, 1, 1, false);
    EXPECT_EQ(g.colCount, 1);
    EXPECT_EQ(g.rowCount, 1);
    EXPECT_EQ(g.fixedCols, 0);
    EXPECT_EQ(g.fixedRows, 0);
    EXPECT_EQ(g.Cell(0, 0), "x");

    // Zero fixed counts add a label row and column instead, so the grid grows to 2x2; labels count
    // from 1 and the corner stays empty.
    GridTable l = SheetToGrid(one, 0, 0, false);
    EXPECT_EQ(l.colCount, 2);
    EXPECT_EQ(l.rowCount, 2);
    EXPECT_EQ(l.fixedCols, 1);
    EXPECT_EQ(l.fixedRows, 1);
    EXPECT_EQ(l.Cell(1, 0), "C1");
    EXPECT_EQ(l.Cell(0, 1), "R1");
    EXPECT_EQ(l.Cell(0, 0), "");
    EXPECT_EQ(l.Cell(1, 1), "x");
}

TEST(SheetToGrid, RangeFromC5AndMixedFixedCounts) {
    // A used range starting at C5: its first cell is the grid's first body cell.
    SheetData s = Sheet(2, 3,
                        {CellValue::Text("C5"), CellValue::Text("D5"), CellValue::Text("E5"),
                         CellValue::Text("C6"), CellValue::Text("D6"), CellValue::Text("E6")},
                        5, 3);
    // One fixed column and row are kept because the sheet is wider and taller than that, and no
    // labels are added, so grid (1, 1) is the sheet's D6.
    GridTable g = SheetToGrid(s, 1, 1, false);
    EXPECT_EQ(g.fixedCols, 1);
    EXPECT_EQ(g.fixedRows, 1);
    EXPECT_EQ(g.Cell(1, 1), "D6");
    EXPECT_EQ(g.Cell(0, 0), "C5");
    // Labels number the range's columns from 1, not the sheet's, so the third body column reads
    // "C3" although it is sheet column E.
    GridTable labelled = SheetToGrid(s, 0, 0, false);
    EXPECT_EQ(labelled.Cell(1, 1), "C5");
    EXPECT_EQ(labelled.Cell(3, 2), "E6");
    EXPECT_EQ(labelled.Cell(3, 0), "C3");
    // Two fixed columns with zero fixed rows adds only the label row: 3 data columns, and 2 body
    // rows plus that row.
    GridTable mixed = SheetToGrid(s, 2, 0, false);
    EXPECT_EQ(mixed.colCount, 3);
    EXPECT_EQ(mixed.rowCount, 3);
    EXPECT_EQ(mixed.fixedCols, 2);
    EXPECT_EQ(mixed.Cell(0, 1), "C5");
    EXPECT_EQ(mixed.Cell(0, 2), "C6"); // no row labels: column 0 holds the sheet's first column
    EXPECT_EQ(SheetToGrid(s, 5, 5, false).fixedCols, 0);
}

TEST(SheetToGrid, CompactShortensLongNumberTextsOnly) {
    SheetData s = Sheet(1, 4,
                        {CellValue::Float(3.14159265358979), CellValue::Float(12345),
                         CellValue::Text("12345678901234"), CellValue::Text("long text here")});
    // In compact mode, numbers and texts that parse as numbers get seven significant digits, so
    // 12345678901234 becomes 1.234568E13; 12345 already fits, and plain text is untouched.
    GridTable c = SheetToGrid(s, 1, 1, true);
    EXPECT_EQ(c.Cell(0, 0), "3.141593");
    EXPECT_EQ(c.Cell(1, 0), "12345");
    EXPECT_EQ(c.Cell(2, 0), "1.234568E13");
    EXPECT_EQ(c.Cell(3, 0), "long text here");
    // Without compact the same cell keeps its full precision.
    EXPECT_EQ(SheetToGrid(s, 1, 1, false).Cell(0, 0), "3.14159265358979");
}

} // namespace
