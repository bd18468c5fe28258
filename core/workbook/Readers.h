#pragma once
// The workbook readers behind OpenWorkbook, and what they share.
#include "core/workbook/Workbook.h"

#include <tuple>

namespace workbook {

std::unique_ptr<WorkbookReader> OpenXlsx(const std::string& path);
std::unique_ptr<WorkbookReader> OpenXls(const std::string& path);

// A sheet far larger than any table the programs read would only exhaust
// memory: its used range is refused above this many cells.
constexpr long long kMaxSheetCells = 50'000'000;

// One cell found while scanning a sheet: row, column (from 1), value.
using FoundCell = std::tuple<int, int, CellValue>;

// The used range around the cells found (A1 alone when there are none).
// Raises core::FormatError above kMaxSheetCells.
SheetData UsedRange(std::vector<FoundCell>&& found);

// Spreadsheet serial day number (1900 or 1904 system) to days since 1899-12-30.
double SerialToDateTime(double serial, bool date1904);

// True when a number format shows a date or a time: built-in ids 14-22,
// 27-36, 45-47, 50-58, or a format code with date or time fields outside
// quoted text, escapes and bracketed colours or locales.
bool IsDateFormat(int numFmtId, const std::string& formatCode);

} // namespace workbook
