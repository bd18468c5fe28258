#pragma once
// What the statistics window computes, without widgets: the values of one
// channel taken over a sample range and a value range, the basic-statistics
// table, the probability of occurrence of a value range with its mean run
// length, the wave analysis and the tables of its waves.
#include "analysis/numerics/PeakStat.h"
#include "analysis/numerics/WaveProcessing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace statwin {

enum TCalKind : int { calBasic = 0, calPeak = 1, calProb = 2 };

// The range of the analysis: 1-based first and last sample and the step.
struct TSampleRange {
    int NFirst = 1, NLast = 1, NStep = 1;
};

// The values kept by a load, in sample order, each rounded to a 32-bit
// float. A sample after the first kept one that was dropped leaves a gap
// the values close over; waves must not straddle it.
struct TStatData {
    std::vector<double> dat;
    bool MissingAfterFirst = false;    // a missing sample was dropped after the first kept one
    bool OutOfRangeAfterFirst = false; // a sample outside the value range likewise
};

// Keeps the samples NFirst, NFirst + NStep, ... <= NLast of values (the
// burst's physical values, index 0 = sample 1), rounded to 32-bit floats,
// that lie within [lower, upper] (both inclusive and rounded to 32-bit
// floats; an absent bound is ∓ core::MissingValueLimit, so missing values
// are dropped). The range must hold 1 <= NFirst, NLast <= values.size() and
// NStep >= 1 (CheckRange), else core::RangeError.
TStatData LoadStatData(std::span<const double> values, const TSampleRange& r, std::optional<double> lower,
                       std::optional<double> upper);

// Reads the range edits: a message naming the first field that is not a
// whole number in its range (first and last 1 .. sampleSize, step >= 1), or
// empty when they are fine.
std::string CheckRange(const std::string& first, const std::string& last, const std::string& step,
                       int sampleSize, TSampleRange& out);
// Reads an optional bound edit (empty: none); a message when it is not a number.
std::string ReadBound(const std::string& caption, const std::string& text, std::optional<double>& out);

// Messages of the window.
inline constexpr const char* kNoValidData = "有効なデータがありません。";
inline constexpr const char* kPretreatFailed = "前処理に失敗しました。";
std::string MissingGapMessage(const std::string& item); // item + "は欠測値があるため，計算出来ません。"
std::string OutOfRangeGapMessage(const std::string& item); // the same for values outside the value range

// Captions of the basic-statistics grid, top to bottom.
extern const std::array<const char*, 9> BasicStatCaptions;

// Values of the basic-statistics grid for the kept values sorted ascending.
std::array<std::string, 9> BasicStatTexts(std::span<const double> sorted);

// Probability of occurrence of values v with a <= v < b (absent bounds
// open), over the values in sample order; missing ones are skipped and do
// not end a run.
struct TOccurrence {
    int k = 0; // values counted
    int j = 0; // of them inside the bounds
    int runs = 0;
    long long runLength = 0;  // total length of the runs
    std::string ProbText;     // j/k, 7 digits; empty without values
    std::string FreqText;     // j
    std::string DurationText; // mean run length "0.000", or "不定" without a run
};
TOccurrence CalOccurrence(std::span<const double> values, std::optional<double> a, std::optional<double> b);

// Output item of the wave graph: 0 wave height, 1 crest amplitude, 2 rms, 3 period.
double WaveOutputValue(const numerics::TWaveProperty& w, int item);
// Bottom-axis title of the wave graph.
std::string WaveAxisTitle(int item, const std::string& name, const std::string& unit);

// A wave analysis of the kept values. The engine's Waves stay in place for
// the table until the caller ends the analysis (CeaseZeroCross).
struct TWaveResult {
    int32_t NW = 0;
    numerics::TWaveStat Stat{};
    double Hrms = 0, st_Hmax = 0;
    double ZeroLevel = 0;
    std::vector<double> Sorted;     // output item of every wave, ascending
    std::vector<int32_t> Ascending; // wave index of each sorted value
};
// DTsec: seconds between kept values; slopeSpacing: the series' sampling
// interval times the step. Sets method.ZeroLevel to the mean unless it is
// given (SetZeroLevel); the field keeps it.
TWaveResult AnalyseWaves(numerics::PeakStat& engine, std::span<const double> dat, double DTsec,
                         double slopeSpacing, numerics::TWaveProcessing& method, int outputItem);

// The wave table: 13 columns of every wave ("No.", "ts" … "Trp/T",
// "unimodal") or the 5 × 11 table of the classes. Cells are formed when
// asked for, so a million waves cost only their index.
class TWaveTable {
  public:
    void Clear();
    // Every wave, in descending order of the graph output item.
    void SetWaves(std::vector<numerics::TWaveProperty> waves, std::span<const int32_t> ascending);
    void SetClasses(const numerics::TWaveStat& stat);

    bool Individual() const { return individual_; }
    int ColCount() const;
    int RowCount() const; // the header row included
    std::string Cell(int col, int row) const;
    // The value behind an individual-wave cell (row >= 1, 1 <= col <= 11).
    double Value(int col, int row) const;

    // Header click on column col of the individual table: descending when
    // the column rises from the first to the last row, else ascending; the
    // "No." column keeps its numbers (so clicking it turns the rows
    // around). The last column and the class table do not sort.
    bool SortByColumn(int col);

  private:
    bool individual_ = false;
    std::vector<numerics::TWaveProperty> waves_;
    std::vector<int32_t> order_; // wave of each row
    numerics::TWaveStat stat_{};
    bool hasClasses_ = false; // the class table holds a result (else its cells are empty)
};

} // namespace statwin
