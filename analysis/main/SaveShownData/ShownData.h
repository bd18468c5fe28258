#pragma once
// What the main chart shows inside its visible time window, and the three
// ways of saving it: a one-burst SDF/TSD file, a CSV file with a time column
// and a memo/data workbook. Plain C++: the window gives the curves and the
// bottom axis's range, and asks the questions through core::Prompter.
#include "core/Progress.h"
#include "core/Prompt.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace core {
class SDFdata;
}
namespace velmora {
class ChannelList;
}
namespace workbook {
class WorkbookWriter;
}

namespace shown {

// One shown curve as the savers need it. X are ascending times in the
// display time unit (calendar days in calendar mode): an added result's own
// points (not owned), or a file channel's present samples, which the chart
// does not keep as points and which are computed into Own for the save.
struct ShownCurve {
    const std::vector<double>* X = nullptr;
    const std::vector<double>* Y = nullptr;
    std::shared_ptr<const std::pair<std::vector<double>, std::vector<double>>> Own;
    std::string Item, Scale, Title;
    float A = 1, B = 0; // coefficients the raw samples of a saved file get
    // Digits after the decimal point of a file channel's values (those its
    // scale and offset need; the values are held at them), or -1 for an
    // added result, whose values are written with the digits a workbook
    // keeps of them.
    int Decimals = -1;
};

// Digits after the decimal point of a number as the TSD writer gives it
// (7 significant digits, no exponent counted): "0.01" 2, "3.3E-05" 6,
// "1E03" 0.
int WrittenDecimals(long double x);
// The text of v with `decimals` digits after the point ("10493.84"), or
// with 16 significant digits (as a workbook keeps a number) when decimals
// is negative.
std::string ValueText(double v, int decimals);
// The number that text reads back as: what a CSV and a workbook of the
// same shown value both hold.
double AtDecimals(double v, int decimals);

// The shown curves in channel order (channels whose curve is active); of a
// file channel only the samples with lo <= time <= hi are taken, so a save
// of a zoomed window of a long burst holds only that window's points.
std::vector<ShownCurve> ShownCurves(const velmora::ChannelList& channels,
                                    double lo = -std::numeric_limits<double>::infinity(),
                                    double hi = std::numeric_limits<double>::infinity());

struct CurveWindow {
    int first = -1, last = -1; // indexes of the first and last visible point; -1 when none
    bool Any() const { return first >= 0 && last >= first; }
};

// The visible window: x0 the earliest first visible point, xmax the latest
// last one, rows between them at the sampling interval SI.
struct ShownWindow {
    double x0 = 0, xmax = 0, SI = 1;
    int rows = 0; // 0 when no curve has a visible point
    std::vector<CurveWindow> curves;
    // Row of a point at time x: nearest whole row, halves away from zero.
    int RowOf(double x) const;
};

// Visible points are those with lo <= x <= hi, found by binary search.
// Raises core::RangeError when SI is not positive or the rows overflow.
ShownWindow ExtractShownWindow(const std::vector<ShownCurve>& curves, double lo, double hi, double SI);

// The header of the one-burst file into d: one channel per shown curve,
// NS = rows, Iteration 1, start time at x0 (calendar: x0 itself; else the
// file's start + burstPosition bursts + the rows before x0). False (nothing
// changed) when no curve is shown.
bool BuildShownHeader(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                      bool calendar, int burstPosition);

// The burst buffer of d (header from BuildShownHeader) filled from the
// visible points; missing elsewhere. A value beyond the 16-bit range asks
// once per channel whether to save it as missing; No gives false.
bool FillShownData(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                   core::Prompter& prompter);

// Time column of the CSV and workbook exports.
struct TimeColumn {
    bool calendar = false;
    std::string unitText; // the axis dialog's time-unit text (elapsed time)
    double stepDays = 0;  // DT × days per sampling unit (calendar mode)
    // Elapsed time: held at the digits the first time and the step need
    // (WrittenDecimals of each), so rows a step apart never share a text.
    double TimeOfRow(const ShownWindow& w, int r) const;
    int TimeDecimals(const ShownWindow& w) const;
};

// Title of a curve as a CSV field: full length, "," written as "，".
std::string CsvTitle(const std::string& title);

// The CSV file (CP932, CR LF): "Time" and the titles, the time unit and the
// units, then one line per row; a field without a value is "=". Written
// through a temporary file; raises core::FileError.
void WriteShownCsv(const std::string& path, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                   const TimeColumn& time);

// Number format of the time column in calendar mode, by the step.
std::string WorkbookTimeFormat(double stepDays);

// Sheet 1 "memo" with the comment, sheet 2 "data": one or two header rows
// (unitsInNames: "title (unit)" in one row), then the table, only the
// curves with visible points as columns; a missing value leaves its cell
// empty. The progress bar follows the rows; false when cancelled.
bool FillShownWorkbook(workbook::WorkbookWriter& book, const std::string& comment,
                       const std::vector<ShownCurve>& curves, const ShownWindow& w, const TimeColumn& time,
                       bool unitsInNames, core::ProgressSink* progress);

// ".xls" (any case) stays, any other extension becomes ".xlsx".
std::string WorkbookName(const std::string& chosen);

} // namespace shown
