#pragma once
// The workbook readers behind OpenWorkbook, and what they share.
#include "core/workbook/Workbook.h"

#include <cstddef>
#include <string>

namespace workbook {

std::unique_ptr<WorkbookReader> OpenXlsx(const std::string& path);
std::unique_ptr<WorkbookReader> OpenXls(const std::string& path);

// A sheet far larger than any table the programs read would only exhaust
// memory: its used range is refused above this many cells.
constexpr long long kMaxSheetCells = 50'000'000;

// What the writer put into one worksheet: its name, its cells with a
// value, and the last of them in row order (row, column from 1; 0 when none).
struct WrittenSheet {
    std::string name;
    long long cells = 0;
    int lastRow = 0, lastCol = 0;
};

// Reads a freshly written .xlsx back: every XML part whole, the worksheets
// named and holding the cells as written. Raises core::FormatError otherwise.
void CheckWrittenXlsx(const std::string& path, const std::vector<WrittenSheet>& written);

// One cell found while scanning a sheet: row, column (from 1), value.
using FoundCell = SheetData::Cell;

// The cells found in one sheet, with their texts, take at most this much
// memory (some four million cells): a small package that unpacks to more
// (many cells, or many cells naming one long shared string) is refused as
// soon as it reaches the bound, as its unpacked bytes are.
constexpr std::size_t kMaxFoundCellBytes = std::size_t{256} << 20;

// Memory of the cells of one sheet as they are found.
class FoundCellBytes {
  public:
    explicit FoundCellBytes(const std::string& path) : path_(path) {}
    // Counts one more cell; raises core::FormatError naming the file beyond the bound.
    void Add(const CellValue& v);

  private:
    const std::string& path_;
    std::size_t bytes_ = 0;
};

// The used range around the cells found (A1 alone when there are none),
// made in the cells' own memory. Raises core::FormatError above kMaxSheetCells.
SheetData UsedRange(std::vector<FoundCell>&& found);

// Spreadsheet serial day number (1900 or 1904 system) to days since 1899-12-30.
double SerialToDateTime(double serial, bool date1904);

// True when a number format shows a date or a time: built-in ids 14-22,
// 27-36, 45-47, 50-58, or a format code with date or time fields outside
// quoted text, escapes and bracketed colours or locales.
bool IsDateFormat(int numFmtId, const std::string& formatCode);

} // namespace workbook
