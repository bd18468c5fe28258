/*
 * Backs a statistics window over one channel's samples. CheckRange and ReadBound turn the window's
 * texts into a 1-based sample range and optional bounds, which LoadStatData uses to collect the
 * kept samples as floats and to flag values dropped after the first kept one. BasicStatTexts and
 * CalOccurrence format the figures shown. AnalyseWaves runs a zero-crossing pass on a PeakStat
 * engine and returns the chosen wave quantity with its wave indices, ready for TWaveTable.
 * TWaveTable shows either those waves in a row order it keeps as indices into its wave list, or a
 * class statistic; each SetWaves or SetClasses replaces what the other set.
 */
#include "analysis/methods/Statistics/StatWindowLogic.h"

#include "analysis/numerics/Statistics.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace statwin {

// The nine captions follow the same order as the nine texts BasicStatTexts returns, index for
// index.
const std::array<const char*, 9> BasicStatCaptions{
    "有効サンプル数", "最小値", "最大値", "中央値", "平均値", "標準偏差", "歪度", "尖度", "２乗平均平方根"};

namespace {

// A 64-bit value as the nearest 32-bit float; beyond the float range an
// infinity (a plain cast would be undefined there).
float ToFloat(double v) {
    // NaN fails both tests and is cast as it is, so it stays NaN and later fails every bound
    // comparison.
    if (v > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

std::string G7(double v) {
    return core::FormatGeneral(v, 7);
}

std::string Fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// INT_MIN is the failure default, so a text that reads exactly as INT_MIN is refused as well.
bool ReadInt(const std::string& text, int& out) {
    constexpr int bad = INT_MIN;
    out = core::StrToIntDef(text, bad);
    return out != bad;
}

} // namespace

TStatData LoadStatData(std::span<const double> values, const TSampleRange& r, std::optional<double> lower,
                       std::optional<double> upper) {
    // NFirst and NLast are 1-based: sample k is values[k - 1]. NLast below NFirst passes this
    // check and yields no data.
    if (r.NStep < 1 || r.NFirst < 1 || static_cast<std::size_t>(std::max(r.NLast, 0)) > values.size())
        throw core::RangeError("Range check error: sample range");
    // Without a bound the window is plus or minus MissingValueLimit.
    const float lo = lower ? ToFloat(*lower) : -core::MissingValueLimit;
    const float hi = upper ? ToFloat(*upper) : core::MissingValueLimit;
    TStatData d;
    // Reserves the exact count. For example, range 1..10 with step 3 gives (10 - 1) / 3 + 1 = 4,
    // which keeps k = 1, 4, 7 and 10.
    if (r.NLast >= r.NFirst) d.dat.reserve(static_cast<std::size_t>((r.NLast - r.NFirst) / r.NStep + 1));
    bool kept = false;
    // k is a long long, so adding NStep after an NLast near INT_MAX cannot overflow before the
    // loop test.
    for (long long k = r.NFirst; k <= r.NLast; k += r.NStep) {
        const double v = values[static_cast<std::size_t>(k - 1)];
        const float f = ToFloat(v);
        if (lo <= f && f <= hi) {
            d.dat.push_back(f);
            kept = true;
        } else if (kept) {
            if (core::IsMissing(v))
                d.MissingAfterFirst = true;
            else
                d.OutOfRangeAfterFirst = true;
        }
    }
    return d;
}

std::string CheckRange(const std::string& first, const std::string& last, const std::string& step,
                       int sampleSize, TSampleRange& out) {
    // Each message quotes the field's caption and the text as typed, then names the rule the text
    // broke.
    const auto bad = [](const char* caption, const std::string& text, const std::string& rule) {
        return std::string(caption) + "'" + text + "' は" + rule + "を入力してください。";
    };
    const std::string inRange = "1から" + std::to_string(sampleSize) + "までの整数";
    TSampleRange r;
    // Fields are checked in the order first, last, step, and only the first failing one is
    // reported. out is written only when all three pass. last below first is not refused here.
    if (!ReadInt(first, r.NFirst) || r.NFirst < 1 || r.NFirst > sampleSize)
        return bad("最初：", first, inRange);
    if (!ReadInt(last, r.NLast) || r.NLast < 1 || r.NLast > sampleSize) return bad("最後：", last, inRange);
    if (!ReadInt(step, r.NStep) || r.NStep < 1) return bad("ステップ数：", step, "1以上の整数");
    out = r;
    return {};
}

std::string ReadBound(const std::string& caption, const std::string& text, std::optional<double>& out) {
    out.reset();
    // An empty or all-blank text (spaces and tabs only) means no bound and gives no message.
    if (text.find_first_not_of(" \t") == std::string::npos) return {};
    long double v = 0;
    // Text that does not parse, or parses to an infinity or NaN, is refused. out was reset above,
    // so a refused text leaves no bound.
    if (!core::TryStrToFloat(text, v) || !std::isfinite(static_cast<double>(v)))
        return caption + "'" + text + "' は数値を入力してください。";
    out = static_cast<double>(v);
    return {};
}

std::string MissingGapMessage(const std::string& item) {
    return item + "は欠測値があるため，計算出来ません。";
}

std::string OutOfRangeGapMessage(const std::string& item) {
    return item + "は値の範囲外のデータがあるため，計算出来ません。";
}

// sorted must be in ascending order, because the median is read from its middle.
std::array<std::string, 9> BasicStatTexts(std::span<const double> sorted) {
    const int n = static_cast<int>(sorted.size());
    std::array<std::string, 9> t;
    const numerics::BasicStat b = numerics::CalculateBasicStat(n, sorted);
    const auto orDash = [](double v) { return core::IsMissing(v) ? std::string("-") : G7(v); };
    t[0] = std::to_string(n);
    // With no samples, only the count, "0", is given; every other text is "-".
    if (n < 1) {
        for (std::size_t i = 1; i < t.size(); ++i)
            t[i] = "-";
        return t;
    }
    const std::size_t h = static_cast<std::size_t>(n / 2);
    // For n = 5, h = 2 and the median is sorted[2]; for n = 4 it is (sorted[1] + sorted[2]) / 2.
    const double median = n % 2 ? sorted[h] : (sorted[h - 1] + sorted[h]) / 2;
    t[1] = G7(b.Min);
    t[2] = G7(b.Max);
    t[3] = G7(median);
    t[4] = G7(b.M1);
    // The sixth text is the square root of M2, or "-" when M2 is missing.
    t[5] = core::IsMissing(b.M2) ? "-" : G7(std::sqrt(b.M2));
    t[6] = orDash(b.M3);
    t[7] = orDash(b.M4);
    t[8] = orDash(b.RMS);
    return t;
}

// Missing values are skipped and counted nowhere. k counts the present values and j those in [a,
// b), where either bound may be absent. A missing value leaves inRun as it was, so it does not
// split a run. For example, 1, 5, 5, missing, 5, 1 with a = 4, b = 6 gives k = 5, j = 3, one run
// and a duration of "3.000".
TOccurrence CalOccurrence(std::span<const double> values, std::optional<double> a, std::optional<double> b) {
    TOccurrence o;
    bool inRun = false;
    for (double v : values) {
        if (core::IsMissing(v)) continue;
        ++o.k;
        const bool inside = (!a || v >= *a) && (!b || v < *b);
        if (inside) {
            ++o.j;
            ++o.runLength;
            if (!inRun) ++o.runs;
        }
        inRun = inside;
    }
    // With no present values ProbText keeps its default. Without a run, the duration is a fixed
    // text, not a number.
    if (o.k > 0) o.ProbText = G7(static_cast<double>(o.j) / o.k);
    o.FreqText = std::to_string(o.j);
    o.DurationText = o.runs > 0 ? Fixed3(static_cast<double>(o.runLength) / o.runs) : "不定";
    return o;
}

// Items 1 to 3 pick zp, rms and T. Any other item, 0 included, picks pp; WaveAxisTitle uses the
// same mapping.
double WaveOutputValue(const numerics::TWaveProperty& w, int item) {
    switch (item) {
    case 1:
        return w.zp;
    case 2:
        return w.rms;
    case 3:
        return w.T;
    default:
        return w.pp;
    }
}

std::string WaveAxisTitle(int item, const std::string& name, const std::string& unit) {
    switch (item) {
    case 1:
        return "Zero-to-peak Amplitude of " + name + " (" + unit + ")";
    case 2:
        return "RMS of " + name + " (" + unit + ")";
    case 3:
        return "Period of " + name + " (s)";
    default:
        return "Peak-to-peak Amplitude of " + name + " (" + unit + ")";
    }
}

TWaveResult AnalyseWaves(numerics::PeakStat& engine, std::span<const double> dat, double DTsec,
                         double slopeSpacing, numerics::TWaveProcessing& method, int outputItem) {
    TWaveResult r;
    const int n = static_cast<int>(dat.size());
    if (n < 1) {
        r.NW = 0;
        return r;
    }
    // A level not set by the caller becomes the data's mean and is written back into method, so
    // the caller sees the level used.
    if (!method.SetZeroLevel) method.ZeroLevel = numerics::CalMean_SD(n, dat).Ave;
    r.ZeroLevel = method.ZeroLevel;
    engine.PrepZeroCross(n);
    engine.ZeroCross(dat, 0, n - 1, DTsec, slopeSpacing, method, r.NW, r.Stat, r.Hrms, r.st_Hmax);
    if (r.NW >= 1) {
        // NW is clamped to the number of waves the engine actually holds before both arrays are
        // sized from it.
        const std::size_t nw = std::min(static_cast<std::size_t>(r.NW), engine.Waves.size());
        r.NW = static_cast<int32_t>(nw);
        r.Sorted.resize(nw);
        r.Ascending.resize(nw);
        for (std::size_t i = 0; i < nw; ++i) {
            r.Sorted[i] = WaveOutputValue(engine.Waves[i], outputItem);
            r.Ascending[i] = static_cast<int32_t>(i);
        }
        // Sorts Sorted and Ascending together, so Ascending[i] stays the wave index whose value is
        // Sorted[i].
        numerics::HeapSortIndexed(true, r.NW, r.Sorted, r.Ascending);
    }
    return r;
}

// ---------------------------------------------------------------- wave table

namespace {

// The columns are the row number, ts, ten wave fields and the unimodal flag.
constexpr int kIndividualCols = 13;
const char* const kIndividualHeader[kIndividualCols] = {
    "No.", "ts", "App", "Azp", "RMS", "rp", "T", "Azp/App", "Tmax/T", "Tz/T", "Tmin/T", "Trp/T", "unimodal"};

double FieldOfColumn(const numerics::TWaveProperty& w, int col) {
    // Column 1 is st; columns 2 to 11 map to WaveField indices 0 to 9.
    return col == 1 ? w.st : numerics::WaveField(w, col - 2);
}

std::string G5OrEmpty(double v) {
    return core::IsMissing(v) || !std::isfinite(v) ? std::string() : core::FormatGeneral(v, 5);
}

} // namespace

void TWaveTable::Clear() {
    individual_ = false;
    waves_.clear();
    order_.clear();
    stat_ = {};
    hasClasses_ = false;
}

// Rows take the given index order reversed. Indices outside the new wave list are dropped, so
// every kept row can be dereferenced.
void TWaveTable::SetWaves(std::vector<numerics::TWaveProperty> waves, std::span<const int32_t> ascending) {
    individual_ = true;
    waves_ = std::move(waves);
    order_.assign(ascending.rbegin(), ascending.rend());
    order_.erase(
        std::remove_if(order_.begin(), order_.end(),
                       [this](int32_t i) { return i < 0 || static_cast<std::size_t>(i) >= waves_.size(); }),
        order_.end());
}

void TWaveTable::SetClasses(const numerics::TWaveStat& stat) {
    individual_ = false;
    waves_.clear();
    order_.clear();
    stat_ = stat;
    hasClasses_ = true;
}

// Class mode has a label column plus four statistic columns, stat_[0] to stat_[3].
int TWaveTable::ColCount() const {
    return individual_ ? kIndividualCols : 5;
}

int TWaveTable::RowCount() const {
    // Both modes add one header row: one row per wave, or one per wave field.
    return individual_ ? static_cast<int>(order_.size()) + 1 : numerics::NumWaveFields + 1;
}

double TWaveTable::Value(int col, int row) const {
    // Only columns 1 to 11 have numbers; the row number, the unimodal column and the header row
    // give MissingValue.
    if (!individual_ || row < 1 || row > static_cast<int>(order_.size()) || col < 1 || col > 11)
        return core::MissingValue;
    return FieldOfColumn(waves_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row - 1)])], col);
}

std::string TWaveTable::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
    if (individual_) {
        if (row == 0) return kIndividualHeader[col];
        if (col == 0) return std::to_string(row);
        const numerics::TWaveProperty& w =
            waves_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row - 1)])];
        if (col == kIndividualCols - 1) return w.unimodal ? "Yes" : "No";
        return G5OrEmpty(FieldOfColumn(w, col));
    }
    if (row == 0)
        return col == 0 ? std::string() : numerics::WaveLabelTable[static_cast<std::size_t>(col - 1)].caption;
    if (col == 0) return numerics::WaveLabelTable[static_cast<std::size_t>(4 + row)].symbol;
    if (!hasClasses_) return {};
    return G5OrEmpty(numerics::WaveField(stat_[static_cast<std::size_t>(col - 1)], row - 1));
}

bool TWaveTable::SortByColumn(int col) {
    // The unimodal column cannot be sorted, and fewer than two rows leave nothing to reorder.
    if (!individual_ || col < 0 || col >= kIndividualCols - 1 || order_.size() < 2) return false;
    if (col == 0) {
        // "No." rises always: sorting it descending turns the rows around.
        std::reverse(order_.begin(), order_.end());
        return true;
    }
    std::vector<double> key(waves_.size());
    for (std::size_t i = 0; i < waves_.size(); ++i)
        key[i] = FieldOfColumn(waves_[i], col);
    // Each call flips the direction. If the first row's key is below the last row's, rows are
    // sorted descending, otherwise ascending; for example, front 1.2 and back 3.4 give a
    // descending sort. stable_sort keeps tied rows in their current order.
    const bool rising =
        key[static_cast<std::size_t>(order_.front())] < key[static_cast<std::size_t>(order_.back())];
    if (rising)
        std::stable_sort(order_.begin(), order_.end(), [&key](int32_t a, int32_t b) {
            return key[static_cast<std::size_t>(a)] > key[static_cast<std::size_t>(b)];
        });
    else
        std::stable_sort(order_.begin(), order_.end(), [&key](int32_t a, int32_t b) {
            return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)];
        });
    return true;
}

} // namespace statwin
