#pragma once
// Cell values as the programs show and import them, and a sheet's used range
// laid out as a string grid.
#include "core/workbook/Workbook.h"

#include <cstdint>
#include <map>
#include <utility>

namespace workbook {

// Text of a cell for the importers: integers in decimal, floats in general
// format with 7 significant digits, dates as "yyyy/mm/dd" (with
// " hh:nn:ss" and ".zzz" when the cell holds a time of day, "hh:nn:ss"
// for a time alone), texts as they are; Booleans, errors and empty cells give
// the empty text.
std::string VariantToText(const CellValue& v);

// Text of a cell as a grid shows it: floats with 15 significant digits,
// Booleans "True"/"False", error codes as they stand, dates as in
// VariantToText.
std::string CellToText(const CellValue& v);

// A string grid's contents: cells addressed (col, row) with the fixed rows
// and columns included. Only cells with text are stored.
struct GridTable {
    int colCount = 0;
    int rowCount = 0;
    int fixedCols = 0;
    int fixedRows = 0;
    std::map<std::pair<int, int>, std::string> texts; // (row, col) -> text

    const std::string& Cell(int col, int row) const {
        static const std::string none;
        auto it = texts.find({row, col});
        return it == texts.end() ? none : it->second;
    }
    void SetCell(int col, int row, std::string text) {
        if (text.empty())
            texts.erase({row, col});
        else
            texts[{row, col}] = std::move(text);
    }
};

// The used range as a grid. fixedCols ≠ 0: one grid column per sheet column,
// the first fixedCols fixed (none when that is all of them). fixedCols = 0: a
// fixed column in front and a head row labelled "C1", "C2", ... Rows alike
// with "R1", "R2", ... With compact, a number text of 11 or more characters
// is shortened to 7 significant digits.
GridTable SheetToGrid(const SheetData& sheet, uint16_t fixedCols, uint16_t fixedRows, bool compact);

} // namespace workbook
