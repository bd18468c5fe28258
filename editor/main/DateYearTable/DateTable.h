#pragma once
// Day and ten-day tables (month by day for one year, ten-day parts by year,
// month-day by year) from CSV files and workbook sheets, and their
// conversion into one burst of daily samples, with an optional second
// channel of daily values predicted from the ten-day means.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/workbook/Workbook.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace quillon {

enum class TPeriod { OneDay, TenDay, YearDay };

// Fixed columns (day or month and part labels), data rows and dialog caption
// of each table kind.
int FixedColsOf(TPeriod p);
int DataRowsOf(TPeriod p);
const char* CaptionOf(TPeriod p);

// The table as read: Cells[row][col], row 0 the header row, then the data
// rows; every row holds ColCount cells (UTF-8).
struct TDateTable {
    TPeriod Period = TPeriod::OneDay;
    int ColCount = 2;
    std::vector<std::vector<std::string>> Cells;
    std::string Memo; // "Original file:" and the comment found above the header
    int Yr1 = 2000;   // smallest and largest year of the table
    int Yr2 = 2000;
    int DataRows = 0; // data rows the source held (below the header row)
    // The source's last line had no line end and was cut while written
    // (core::LastLineCut): its last value was left out (empty: none), on
    // line CutLine of the file.
    std::string CutValue;
    int64_t CutLine = 0;

    const std::string& Cell(int col, int row) const;
    int RowCount() const { return static_cast<int>(Cells.size()); }
};

// The four characters in front of the first "年" as an integer, else the
// whole text as one; 2000 when neither is a number.
int YearFromText(const std::string& text);

// CSV text (CP932 or ASCII) of the file FL. False when no header row was
// found; raises core::RangeError for a line of more than 999 fields and
// core::FileError when the file cannot be read.
bool ReadCSVTable(const std::string& FL, TPeriod p, TDateTable& table, core::ProgressSink& progress);
bool ReadCSVTable(std::istream& in, const std::string& FL, TPeriod p, TDateTable& table,
                  core::ProgressSink& progress);
// The used range of a sheet; false when it holds no header row.
bool ReadSheetTable(const workbook::SheetData& sheet, const std::string& FL, TPeriod p, TDateTable& table);

// Asks, before the table is used, about a table read from FL that was cut
// (its last line without its line end, told first: only its cut value is
// left out) or holds fewer rows
// than its period: false when the user declines.
bool ConfirmTableRead(const TDateTable& table, const std::string& FL, core::Prompter& prompter);

// What the dialog sets for the output.
struct TTableSeries {
    core::TDateTime StartTime = 0;
    core::TDateTime LastTime = 0;
    int DT = 1;
    int DTUnit = 5; // row of the time-unit table ("days")
    std::string Comment;
    std::string Item = "Item?";
    std::string Unit = "Unit?";
    double A = 1;
    double B = 0;
    bool Predict = false; // ten-day tables only: a second channel of daily predictions
};

extern const char* const kMsgScaleOver;
extern const char* const kMsgPrecision;
extern const char* const kMsgTableSaved;
extern const char* const kMsgNoHeader;

// Fills `out` (one burst, one or two channels) from the table. The scale
// warning (Yes / Ignore) and the precision question (Yes / No) go through
// `prompter`, `select` being told the cell (column, row) first; false when
// the user chose to set A and B again. Month and day texts that are not
// integers raise core::ConversionError.
bool BuildSeries(const TDateTable& table, const TTableSeries& settings, core::SDFdata& out,
                 core::Prompter& prompter, const std::function<void(int col, int row)>& select = {});

// Writes the series BuildSeries made of the table read from `source` as
// the SDF file of its name (the header dialog confirms it) and tells what
// was written, a last value left out included. False when nothing was
// written.
bool SaveTableSeries(const TDateTable& table, const std::string& source, core::SDFdata& sdf,
                     core::Prompter& prompter);

} // namespace quillon
