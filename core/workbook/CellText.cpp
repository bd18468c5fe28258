/*
 * Turns workbook cell values into text in two ways. VariantToText gives the importers' form with 7
 * significant digits, and CellToText gives the grid form with 15 digits and Booleans. Both share
 * one date layout. SheetToGrid places a sheet's present cells into a GridTable, optionally adding
 * a fixed label column "C1"… and a fixed label row "R1"… in front of the data.
 */
#include "core/workbook/CellText.h"

#include "core/DateTime.h"
#include "core/NumberText.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace workbook {
namespace {

std::string DateText(double days) {
    double whole = std::floor(days);
    double frac = days - whole;
    bool hasDate = whole != 0;
    core::DateTimeParts p = core::DecodeDateTime(days);
    bool hasTime = frac != 0 && (p.hour || p.minute || p.second || p.msec);
    std::string fmt;
    if (hasDate || !hasTime) fmt = "yyyy/mm/dd";
    if (hasTime) fmt += std::string(fmt.empty() ? "" : " ") + (p.msec ? "hh:nn:ss.zzz" : "hh:nn:ss");
    return core::FormatDateTime(fmt, days);
}

} // namespace

// An integer outside the 32-bit range gives the empty text rather than its digits.
std::string VariantToText(const CellValue& v) {
    switch (v.kind) {
    case CellKind::Integer:
        if (v.integer < std::numeric_limits<int32_t>::min() ||
            v.integer > std::numeric_limits<int32_t>::max())
            return {};
        return std::to_string(v.integer);
    case CellKind::Float:
        return core::FormatGeneral(v.number, 7);
    case CellKind::Date:
        return DateText(v.number);
    case CellKind::Text:
        return v.text;
    default:
        return {};
    }
}

std::string CellToText(const CellValue& v) {
    switch (v.kind) {
    case CellKind::Integer:
        return std::to_string(v.integer);
    case CellKind::Float:
        return core::FormatGeneral(v.number, 15);
    case CellKind::Date:
        return DateText(v.number);
    case CellKind::Text:
    case CellKind::Error:
        return v.text;
    case CellKind::Bool:
        return v.integer ? "True" : "False";
    case CellKind::Empty:
        return {};
    }
    return {};
}

// For example, a sheet of 3 columns with fixedCols 0 gives 4 grid columns, one of them fixed, with
// sheet cell c = 0 landing in grid column 1 under "C1". With fixedCols 2, c = 0 lands in grid
// column 0 and 2 of the 3 columns are fixed. With fixedCols 3 or more, none are fixed.
GridTable SheetToGrid(const SheetData& sheet, uint16_t fixedCols, uint16_t fixedRows, bool compact) {
    GridTable g;
    const int rows = sheet.rowCount, cols = sheet.colCount;
    const int colShift = fixedCols != 0 ? -1 : 0; // sheet column j (from 1) to grid column j + shift
    const int rowShift = fixedRows != 0 ? -1 : 0;
    g.colCount = fixedCols != 0 ? cols : cols + 1;
    g.rowCount = fixedRows != 0 ? rows : rows + 1;
    g.fixedCols = fixedCols != 0 ? (fixedCols >= cols ? 0 : fixedCols) : 1;
    g.fixedRows = fixedRows != 0 ? (fixedRows >= rows ? 0 : fixedRows) : 1;
    if (fixedCols == 0)
        for (int j = 1; j <= cols; ++j)
            g.SetCell(j, 0, "C" + std::to_string(j));
    if (fixedRows == 0)
        for (int i = 1; i <= rows; ++i)
            g.SetCell(0, i, "R" + std::to_string(i));
    for (const auto& cell : sheet.present) {
        std::string text = CellToText(cell.value);
        long double v = 0;
        // With compact, a long number text such as "3.14159265358979" parses and is below DBL_MAX,
        // so it is rewritten as "3.141593".
        if (compact && text.size() >= 11 && core::TryStrToFloat(text, v) && v < DBL_MAX)
            text = core::FormatGeneral(v, 7);
        // Empty texts are not stored, since GridTable::SetCell erases them.
        g.SetCell(cell.c + 1 + colShift, cell.r + 1 + rowShift, std::move(text));
    }
    return g;
}

} // namespace workbook
