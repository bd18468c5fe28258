#pragma once
// The workbooks the programs write: a burst as a "memo" and a "data" sheet
// (file core export, the editor's SDF-to-workbook converter, the acquisition
// program), and a table written into a sheet of an existing workbook.
#include "core/workbook/Workbook.h"

#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/SourceReport.h"

#include <functional>

namespace core {
class SDFdata;
}

namespace workbook {

// One burst as a workbook of at least three sheets: sheet 1 "memo" with the
// comment in A1 (column and row fitted to it), sheet 2 "data" with "Time" in
// A1, item names in row 1 and unit names in row 2 from column 2, then one row
// per sample: the time in column 1 (number format timeFormat) and the values
// rounded to 5 significant digits (a missing value leaves its cell empty).
struct MemoDataBook {
    std::string comment;
    std::vector<std::string> items;
    std::vector<std::string> units;
    core::TDateTime startTime = 0;
    double stepDays = 0; // time between samples
    int32_t samples = 0;
    std::string timeFormat;
    // Physical value of sample s, channel c; core::MissingValue when missing.
    std::function<double(int32_t s, int c)> value;
    // Options of the editor's converter; the defaults give the layout above.
    int sheets = 3;           // sheets the workbook has at least
    bool unitsInName = false; // row 1 "item (unit)" (no unit: the item alone), data from row 2
    bool rounded = true;      // false: values as they are
    // Time of sample s; when empty, startTime + s * stepDays.
    std::function<core::TDateTime(int32_t s)> timeOf;
};

// What the memo-and-data workbook this thread's last save put in place at
// r.Output holds (core::TakeCommit), read back through the workbook reader
// into `r` (core::SourceReport::Placed): the "data" sheet's sample rows as
// written (a row with its time, from the row after the item rows),
// `burstSamples` rows a burst, and the rows at the end whose values are all
// empty where the writer padded the last burst from `paddedFrom` (-1:
// none). Nothing placed: r.NotPlaced.
void ReadBackMemoData(core::SourceReport& r, bool unitsInName, int64_t burstSamples, int64_t paddedFrom = -1);
// The same for a workbook whose save `c` is known.
void ReadBackMemoData(core::SourceReport& r, const core::Committed& c, bool unitsInName, int64_t burstSamples,
                      int64_t paddedFrom = -1);

// Fills the writer; with a progress sink the bar follows the samples and a
// cancel stops the work: the result is then false and nothing should be saved.
bool FillMemoDataBook(WorkbookWriter& book, const MemoDataBook& data, core::ProgressSink* progress);

// Number format of the time column by sampling unit (code of the time-unit
// table): seconds and finer show `secondDigits` decimals (the file core's
// export one, Quillon5's workbook conversion three).
std::string SDFTimeFormat(int sampInterUnit, int secondDigits = 1);

// The current burst of `sdf` saved as a memo-and-data workbook at path; the
// progress window shows "<name>の保存中....". False when cancelled (nothing
// written). Raises core::FileError when the file cannot be written.
bool SaveSDFBurstAsWorkbook(const core::SDFdata& sdf, const std::string& path, core::ProgressSink& progress);

// Writes a table (rows of cell texts) into the sheet named `sheet` of the
// existing workbook at path, from A1; the sheet is added when there is none
// of that name. Texts that read as numbers up to 3.0e38 become numbers.
// The other sheets keep their cell values (not their looks or formulas).
// Raises core::FileError when the workbook cannot be opened or written.
void SaveTableInWorkbook(const std::vector<std::vector<std::string>>& table, const std::string& path,
                         const std::string& sheet);

// 5 significant digits, as the workbooks store measured values.
double RoundTo5Digits(double v);

} // namespace workbook
