#pragma once
// What the main chart shows inside its visible time window, and the three
// ways of saving it: a one-burst SDF/TSD file, a CSV file with a time column
// and a memo/data workbook. Plain C++: the window gives the curves and the
// bottom axis's range, and asks the questions through core::Prompter.
#include "analysis/main/Channels.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SampleOrder.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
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

// One shown curve as the savers need it: points p = 0 .. Count() - 1 at
// ascending times XAt(p) in the display time unit (calendar days in
// calendar mode). An added result's own points X and Y (not owned), or a
// file channel's samples First .. End - 1, read where the shown burst holds
// them (no copy: a save adds no copy of the shown data); a missing sample
// of a file channel is no point (NoPoint).
struct ShownCurve {
    const std::vector<double>* X = nullptr;
    const std::vector<double>* Y = nullptr;
    velmora::TSampleSource Samples; // Samples.Sdf set: a file channel
    std::span<const int16_t> Raw;   // its raw samples
    std::size_t First = 0, End = 0;
    std::string Item, Scale, Title;
    float A = 1, B = 0; // coefficients the raw samples of a saved file get

    bool FromSamples() const { return Samples.Sdf != nullptr; }
    std::size_t Count() const { return FromSamples() ? End - First : std::min(X->size(), Y->size()); }
    double XAt(std::size_t p) const { return FromSamples() ? Samples.Time(First + p) : (*X)[p]; }
    // The value of point p; missing for a missing sample.
    double YAt(std::size_t p) const { return FromSamples() ? ValueOfRaw(Raw[First + p]) : (*Y)[p]; }
    // A file channel's value of a raw sample, as its points show it.
    double ValueOfRaw(int16_t raw) const;
    bool NoPoint(std::size_t p) const { return FromSamples() && Raw[First + p] == core::ErrCode; }

    // Digits after the decimal point of a file channel's values (those its
    // scale and offset need; the values are held at them), or -1 for an
    // added result, whose values are written with the digits a workbook
    // keeps of them.
    int Decimals = -1;
    // A file channel's values at Decimals, made once per raw value (a burst
    // repeats few values); NaN where not made yet.
    std::shared_ptr<std::vector<double>> Held;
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

// The rows of the one-burst file (header from BuildShownHeader) made from
// the visible points a slice at a time, as core::SDFdata::WriteBlockFrom
// asks for them: channel i from curve i, missing where it has no point. A
// value beyond the 16-bit range asks once per curve whether to save it as
// missing; No gives false.
class ShownRows {
  public:
    ShownRows(const std::vector<ShownCurve>& curves, const ShownWindow& w, core::Prompter& prompter);
    // Rows from .. from + count - 1 of the `channels` channels; slices come
    // in order.
    bool Fill(std::size_t from, std::size_t count, int16_t* const* channels, std::size_t nch);

  private:
    // The row of a point at time x, as w.RowOf gives it: worked out in
    // double where it cannot differ from that (far from a half row).
    int RowOf(double x) const;
    // The raw value point p of a curve is saved as (ErrCode when missing),
    // or kBeyond beyond the 16-bit range; of a file channel a function of
    // its raw sample alone, made once per raw value the curve holds.
    static constexpr int32_t kBeyond = INT32_MAX;
    int32_t Saved(std::size_t curve, std::size_t p);

    const std::vector<ShownCurve>& curves_;
    const ShownWindow& w_;
    core::Prompter& prompter_;
    std::vector<int> next_;                   // the next point of each curve
    std::vector<bool> asked_;                 // the range question asked for the curve
    double perRow_ = 1;                       // 1 / SI
    std::vector<std::vector<int32_t>> saved_; // of each file channel's curve, by raw value
    // Of a file channel's curve sampled at the rows' interval: the row of
    // sample s is s + shift for each of its points; kNoShift otherwise.
    static constexpr int64_t kNoShift = INT64_MIN;
    std::vector<int64_t> shift_;
    // Of such a curve of kWholeTable points and more, the raw values
    // lo..hi are made, all at once as slices reach them (a few
    // milliseconds for the whole range), and whether each is saved as
    // itself (under its own coefficients, say): then a slice is a copy of
    // its samples.
    // Where none is beyond 16 bits, a slice is the look-up of its samples
    // in a table of 16-bit values (half the reach of the table above).
    struct Made {
        bool tried = false;
        core::RawRange range;
        bool itself = true, within = true;
        std::vector<int16_t> values; // by raw value + 32768
    };
    std::vector<Made> made_;
    static constexpr int kWholeTable = 1 << 18;
    // The points of such a curve on rows from .. from + count - 1.
    bool FillShifted(std::size_t i, std::size_t from, std::size_t count, int16_t* out);
    bool Beyond(std::size_t i); // the range question; false when answered No
};

// The burst buffer of d (header from BuildShownHeader) filled as ShownRows
// fills the slices of a file, in one slice.
bool FillShownData(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                   core::Prompter& prompter);

// The one burst written to the file d's header was saved to (the kind
// SaveHeader wrote) as ShownRows makes it, a slice at a time: no buffer of
// the burst. False when a range question was answered No.
bool WriteShownBurst(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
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
