/*
 * Gathers the shown curves of the channel list and writes them as SDF data, CSV text or a
 * workbook, row by row on one shared time grid. ShownCurves picks the active curves and, for
 * sample-backed ones, the sample range inside the visible time window. ExtractShownWindow then
 * fixes each curve's visible point span, the grid origin x0, the interval SI and the row count.
 * BuildShownHeader fills the file header from these, and ShownRows turns each curve's points into
 * 16-bit values slice by slice for WriteShownBurst or FillShownData. RowCursor walks a curve's
 * points by row for the CSV and workbook writers.
 */
#include "analysis/main/SaveShownData/ShownData.h"

#include "analysis/main/Channels.h"
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/workbook/Workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace shown {

// Skips inactive channels and those whose LineNo has no series. Point curves keep pointers into
// the series, so the channel list must outlive the result.
std::vector<ShownCurve> ShownCurves(const velmora::ChannelList& channels, double lo, double hi) {
    std::vector<ShownCurve> out;
    for (int i = 0; i < channels.NumberOfChannel; ++i) {
        const velmora::TChannel& ch = channels.Channel[static_cast<std::size_t>(i)];
        if (!ch.Line.Active || ch.LineNo < 0 || ch.LineNo >= static_cast<int>(channels.LineSeries.size()))
            continue;
        const velmora::TLineSeries& s = channels.LineSeries[static_cast<std::size_t>(ch.LineNo)];
        ShownCurve c;
        if (s.FromSamples()) {
            // The samples with times in [lo, hi], from the first present one
            // to the last: read in place when saved.
            c.Samples = s.Samples;
            c.Decimals = std::max(WrittenDecimals(c.Samples.A), WrittenDecimals(c.Samples.B));
            // One NaN entry per int16 raw value caches each raw value's rounded conversion, filled
            // lazily by ValueOfRaw.
            c.Held = std::make_shared<std::vector<double>>(65536, std::numeric_limits<double>::quiet_NaN());
            c.Raw = c.Samples.Raw();
            const std::size_t n = c.Raw.size();
            const auto firstAtOrAfter = [&](auto&& before) {
                std::size_t a = 0, b = n;
                while (a < b) {
                    const std::size_t m = a + (b - a) / 2;
                    if (before(c.Samples.Time(m)))
                        a = m + 1;
                    else
                        b = m;
                }
                return a;
            };
            std::size_t first = 0, end = n;
            // With Dx positive the times rise with the index and binary search applies; otherwise
            // both ends are trimmed linearly. For times 0, 1, 2, 3 with lo 0.5 and hi 2.5, first
            // is 1 and end is 3.
            if (c.Samples.Dx > 0) {
                // !(t >= lo) treats a NaN time as before lo; the second search finds the first
                // time past hi, and std::max keeps end at or after first.
                first = firstAtOrAfter([lo](double t) { return !(t >= lo); });
                end = std::max(first, firstAtOrAfter([hi](double t) { return t <= hi; }));
            } else {
                while (first < end && !(c.Samples.Time(first) >= lo && c.Samples.Time(first) <= hi))
                    ++first;
                while (end > first && !(c.Samples.Time(end - 1) >= lo && c.Samples.Time(end - 1) <= hi))
                    --end;
            }
            while (first < end && c.Raw[first] == core::ErrCode)
                ++first;
            while (end > first && c.Raw[end - 1] == core::ErrCode)
                --end;
            c.First = first;
            c.End = end;
        } else {
            c.X = &s.X;
            c.Y = &s.Y;
        }
        c.Item = ch.Item;
        c.Scale = ch.Scale;
        c.Title = s.Title;
        c.A = static_cast<float>(ch.A);
        c.B = static_cast<float>(ch.B);
        out.push_back(std::move(c));
    }
    return out;
}

// Raw value r sits at index r + 32768, so -32768 maps to 0 and 32767 to 65535; NaN marks an entry
// not yet worked out. ErrCode gives MissingValue.
double ShownCurve::ValueOfRaw(int16_t raw) const {
    if (raw == core::ErrCode) return core::MissingValue;
    // A curve made without the table of held values works them out each time.
    if (!Held) return AtDecimals(Samples.Value(raw), Decimals);
    double& v = (*Held)[static_cast<std::size_t>(raw + 32768)];
    if (std::isnan(v)) v = AtDecimals(Samples.Value(raw), Decimals);
    return v;
}

// Rounds the offset from x0 in intervals, in long double so a large x0 loses less: x0 = 10, SI =
// 0.5 and x = 11.5 give row 3.
int ShownWindow::RowOf(double x) const {
    return core::RoundToInteger((static_cast<long double>(x) - x0) / SI);
}

// For each curve, binary searches over its point times take the points in [lo, hi], assuming times
// ascend, trimmed to present points; a curve with none keeps an empty CurveWindow. x0 and xmax are
// the earliest first and latest last time over all curves, and rows counts the grid steps between
// them inclusively: x0 = 0, xmax = 2 and SI = 0.5 give 5 rows. With no points at all the window
// has 0 rows.
ShownWindow ExtractShownWindow(const std::vector<ShownCurve>& curves, double lo, double hi, double SI) {
    if (!(SI > 0) || !std::isfinite(SI)) throw core::RangeError("The sampling interval is not positive");
    ShownWindow w;
    w.SI = SI;
    w.curves.resize(curves.size());
    bool any = false;
    double x0 = 0, xmax = 0;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const ShownCurve& c = curves[k];
        // The first point not before `at`, by the times' order.
        const auto bound = [&c](std::size_t a, std::size_t b, auto&& before) {
            while (a < b) {
                const std::size_t m = a + (b - a) / 2;
                if (before(c.XAt(m)))
                    a = m + 1;
                else
                    b = m;
            }
            return a;
        };
        std::size_t first = bound(0, c.Count(), [lo](double x) { return x < lo; });
        std::size_t past = bound(first, c.Count(), [hi](double x) { return !(hi < x); });
        // A file channel's window runs from a present sample to a present one.
        while (first < past && c.NoPoint(first))
            ++first;
        while (past > first && c.NoPoint(past - 1))
            --past;
        if (first == past) continue;
        CurveWindow& cw = w.curves[k];
        cw.first = static_cast<int>(first);
        cw.last = static_cast<int>(past) - 1;
        const double f = c.XAt(first), l = c.XAt(past - 1);
        if (!any || f < x0) x0 = f;
        if (!any || l > xmax) xmax = l;
        any = true;
    }
    if (!any) return w;
    w.x0 = x0;
    w.xmax = xmax;
    const long double rows = std::round((static_cast<long double>(xmax) - x0) / SI) + 1;
    // The negated comparison also throws when rows is NaN.
    if (!(rows <= std::numeric_limits<int32_t>::max()))
        throw core::RangeError("Too many samples in the shown time window");
    w.rows = static_cast<int>(rows);
    return w;
}

// Channel items, scales and coefficients go into slots 0..n-1. The header becomes one burst of n
// channels with NS rows, at least 1. A calendar axis takes x0 as the start time; otherwise the
// start moves forward by burstPosition burst intervals plus x0 in sample steps, both converted to
// days.
bool BuildShownHeader(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                      bool calendar, int burstPosition) {
    if (curves.empty()) return false;
    if (curves.size() > static_cast<std::size_t>(core::kMaxSampleChannels))
        throw core::RangeError("Too many curves for one file");
    const int n = static_cast<int>(curves.size());
    for (int i = 0; i < n; ++i) {
        const ShownCurve& c = curves[static_cast<std::size_t>(i)];
        d.ChItem[static_cast<std::size_t>(i)] = c.Item;
        d.ChScale[static_cast<std::size_t>(i)] = c.Scale;
        d.A[static_cast<std::size_t>(i)] = c.A;
        d.B[static_cast<std::size_t>(i)] = c.B;
    }
    d.Iteration = 1;
    d.Nch = static_cast<int16_t>(n);
    d.Nch2 = 0;
    d.NS = std::max(w.rows, 1);
    if (calendar) {
        d.StartTime = w.x0;
    } else {
        const long double days = static_cast<long double>(burstPosition) * d.BurstInterval *
                                     core::TimeUnitAt(d.BurstInterUnit).days +
                                 static_cast<long double>(core::RoundToInteger(w.x0 / w.SI)) * d.DT *
                                     core::TimeUnitAt(d.SampInterUnit).days;
        d.StartTime = static_cast<double>(d.StartTime + days);
    }
    return true;
}

namespace {

// What a point of value y is saved as under the curve's coefficients:
// ErrCode when missing, ShownRows' kBeyond beyond the 16-bit range.
int32_t SavedValue(double y, const ShownCurve& c, int32_t beyond) {
    // A missing value of a curve stays missing without a question.
    if (core::IsMissing(y)) return core::ErrCode;
    // Inverts y = A * g + B: A = 0.1, B = 0 and y = 2.5 give g = 25. Magnitudes up to 32767 are
    // rounded; larger ones, and a NaN g from A = 0 with y = B, return beyond.
    const double g = (y - static_cast<double>(c.B)) / static_cast<double>(c.A);
    if (std::fabs(g) <= 32767) return core::RoundToInteger(g);
    return beyond;
}

// Marks a table entry not yet worked out; it lies outside the int16 range, so it never matches a
// made value.
constexpr int32_t kUnmade = INT32_MIN;

} // namespace

// next_ starts at each curve's first visible point. Sample curves get a 65536-entry table of saved
// values, all unmade except ErrCode. A shift is set only when the sample interval equals SI and
// the error bound holds, so every sample's row is its index plus a constant. made_.tried also
// requires at least kWholeTable points, enabling the whole-range table path in FillShifted.
ShownRows::ShownRows(const std::vector<ShownCurve>& curves, const ShownWindow& w, core::Prompter& prompter)
    : curves_(curves), w_(w), prompter_(prompter), next_(curves.size()), asked_(curves.size(), false),
      perRow_(1 / w.SI), saved_(curves.size()), shift_(curves.size(), kNoShift), made_(curves.size()) {
    for (std::size_t i = 0; i < curves.size() && i < w.curves.size(); ++i) {
        next_[i] = w.curves[i].first;
        const ShownCurve& c = curves[i];
        if (!c.FromSamples() || !w.curves[i].Any()) continue;
        saved_[i].assign(65536, kUnmade);
        // A missing sample stays missing (no point, nothing to make).
        saved_[i][static_cast<std::size_t>(core::ErrCode + 32768)] = core::ErrCode;
        // Sampled at the rows' interval, sample s lies at s + beta rows
        // from x0 (beta = (X0 - x0) / SI); its time and w.RowOf's quotient
        // stray from that by at most err. Where beta is farther than
        // 2^-20 + err from a half, every sample's row is s + round(beta).
        const double dx = c.Samples.Dx;
        if (!(dx == w.SI && dx > 0 && std::isfinite(dx))) continue;
        const double beta = (c.Samples.X0 - w.x0) / w.SI;
        const double k = std::round(beta);
        // span bounds the largest sample index the window reaches, which scales the rounding error
        // estimate.
        const double span = static_cast<double>(c.First + static_cast<std::size_t>(w.curves[i].last));
        const double err =
            0x1p-50 * ((2 * span * dx + std::fabs(c.Samples.X0)) / w.SI + span + 2 * std::fabs(beta) + 2);
        if (std::fabs(beta) < 0x1p29 && span < 0x1p29 && err < 0x1p-22 &&
            std::fabs(beta - k) < 0.5 - 0x1p-20 - err)
            shift_[i] = static_cast<int64_t>(k);
        made_[i].tried = shift_[i] != kNoShift && w.curves[i].last - w.curves[i].first >= kWholeTable;
    }
}

int ShownRows::RowOf(double x) const {
    // Through the reciprocal in double, q is within 2^-21 of the quotient
    // w.RowOf rounds (four roundings of 2^-53 below 2^30 rows): a point
    // farther than 2^-16 from a half row rounds to the same row. Nearer
    // ones, and any doubt, go the long way.
    const double q = (x - w_.x0) * perRow_;
    // The fast path needs 1/SI to be a normal double and q within ±2^30.
    if (std::isnormal(perRow_) && q > -0x1p30 && q < 0x1p30) {
        const int64_t t = static_cast<int64_t>(q);   // toward zero
        const double f = q - static_cast<double>(t); // exact, in (-1, 1)
        // q = 3.7 gives t = 3, f = 0.7 and row 4; q = -2.6 gives t = -2, f = -0.6 and row -3.
        if (std::fabs(std::fabs(f) - 0.5) > 0x1p-16) return static_cast<int>(t + (f > 0.5) - (f < -0.5));
    }
    return w_.RowOf(x);
}

// Point curves convert each value afresh. Sample curves look up raw sample c.First + p, since p
// counts from the curve's first sample in range, and fill that entry on first use.
int32_t ShownRows::Saved(std::size_t curve, std::size_t p) {
    const ShownCurve& c = curves_[curve];
    if (!c.FromSamples()) return SavedValue(c.YAt(p), c, kBeyond);
    // A file channel's value is a function of its raw sample: a burst
    // repeats few raw values, each worked out once.
    int32_t& s = saved_[curve][static_cast<std::size_t>(c.Raw[c.First + p] + 32768)];
    if (s == kUnmade) s = SavedValue(c.YAt(p), c, kBeyond);
    return s;
}

// Asks the user once per curve and returns that answer; any later call returns true without
// asking.
bool ShownRows::Beyond(std::size_t i) {
    if (asked_[i]) return true;
    asked_[i] = true;
    const std::string q = "項目\"" + curves_[i].Item + "\"で整数変換したデータが変換範囲を超えました。\n" +
                          "エラーデータに変換してよろしいですか。";
    return prompter_.MessageDlg(q, core::MsgType::Warning, core::Buttons::YesNo) == core::mrYes;
}

// On a shifted curve, point p lies on row base + p, so the slice is ErrCode outside one run of
// points begin..end, written in one go. For base 5, from 0 and count 10 with points 0..3, rows
// 5..8 are filled and the rest stay ErrCode.
bool ShownRows::FillShifted(std::size_t i, std::size_t from, std::size_t count, int16_t* out) {
    const ShownCurve& c = curves_[i];
    const int64_t base = static_cast<int64_t>(c.First) + shift_[i]; // row of point 0
    const int64_t rows = std::max(w_.rows, 1);
    const int64_t fromRow = std::max<int64_t>(static_cast<int64_t>(from), 0);
    const int64_t endRow = std::min(static_cast<int64_t>(from + count), rows);
    int& next = next_[i];
    // begin and end are point indices, clipped to next and to the window's last point, whose rows
    // fall in the slice.
    const int64_t begin = std::max<int64_t>(next, fromRow - base);
    const int64_t end = std::min<int64_t>(w_.curves[i].last + 1, endRow - base);
    // Rows without a point stay missing; those with one are all written.
    if (begin >= end) {
        std::fill(out, out + count, core::ErrCode);
        return true;
    }
    int16_t* at = out + (begin + base - static_cast<int64_t>(from)); // point begin's row
    std::fill(out, at, core::ErrCode);
    std::fill(at + (end - begin), out + count, core::ErrCode);
    const int16_t* raw = c.Raw.data() + c.First;
    if (made_[i].tried) {
        Made& m = made_[i];
        const core::RawRange here = core::RangeOfRaw(raw + begin, static_cast<std::size_t>(end - begin));
        // An empty range, lo above hi, adds no values.
        if (here.lo <= here.hi) {
            // The values lo..hi not made yet: a range that only grows.
            const int32_t lo = std::min(here.lo, m.range.lo), hi = std::max(here.hi, m.range.hi);
            int32_t* saved = saved_[i].data() + 32768;
            if (m.values.empty()) m.values.assign(65536, core::ErrCode); // a missing sample stays missing
            for (int32_t r = lo; r <= hi; ++r) {
                // m.range holds the values already made; on reaching its low end the loop jumps
                // past its high end, so each raw value is converted once.
                if (r == m.range.lo) r = std::max<int32_t>(r, m.range.hi + 1); // made before
                if (r > hi) break;
                saved[r] = SavedValue(c.ValueOfRaw(static_cast<int16_t>(r)), c, kBeyond);
                // itself stays true while every value saves as its own raw number, which allows a
                // plain copy; within stays true while none lies beyond 16 bits, which allows a
                // table lookup.
                m.itself = m.itself && saved[r] == r;
                m.within = m.within && saved[r] != kBeyond;
                m.values[static_cast<std::size_t>(r + 32768)] = static_cast<int16_t>(saved[r]);
            }
            m.range = {static_cast<int16_t>(lo), static_cast<int16_t>(hi)};
        }
        // Otherwise the slice falls through to the per-value passes, which can ask about values
        // beyond 16 bits.
        if (m.itself || m.within) {
            if (m.itself) {
                std::copy(raw + begin, raw + end, at);
            } else {
                const int16_t* values = m.values.data() + 32768;
                for (int64_t p = begin; p < end; ++p)
                    at[p - begin] = values[raw[p]];
            }
            if (end > next) next = static_cast<int>(end);
            return true;
        }
    }
    int32_t* saved = saved_[i].data();
    // Through the table alone, without a branch; a value not yet made or
    // beyond 16 bits (outside -32768..32767) sends the slice through the
    // second pass, which makes each value once, or asks.
    uint32_t odd = 0;
    for (int64_t p = begin; p < end; ++p) {
        const int32_t v = saved[raw[p] + 32768];
        at[p - begin] = static_cast<int16_t>(v);
        // v + 32768 fits in 16 bits only for -32768..32767: v = -1 gives 32767 and shifts to 0,
        // while INT32_MIN gives 0x80008000 and shifts to nonzero.
        odd |= (static_cast<uint32_t>(v) + 32768u) >> 16;
    }
    // The second pass rewrites the slice from its start, making unmade values and turning beyond
    // values into ErrCode once the question is accepted.
    for (int64_t p = begin; odd != 0 && p < end; ++p, ++at) {
        const int16_t r = raw[p];
        int32_t v = saved[r + 32768];
        *at = core::ErrCode;
        if (v == kUnmade) v = saved[r + 32768] = SavedValue(c.YAt(static_cast<std::size_t>(p)), c, kBeyond);
        if (v != kBeyond)
            *at = static_cast<int16_t>(v);
        else if (!Beyond(i))
            return false;
    }
    if (end > next) next = static_cast<int>(end);
    return true;
}

// Shifted curves take FillShifted; others start at ErrCode and walk points from next_, placing
// each by its rounded row. Points before the slice are skipped, a point after it stops the walk
// and stays for the next slice, and the first point past the last row ends the curve. On a shared
// row the later point overwrites. Returns false when the user declines the out-of-range question.
bool ShownRows::Fill(std::size_t from, std::size_t count, int16_t* const* channels, std::size_t nch) {
    const std::size_t rows = static_cast<std::size_t>(std::max(w_.rows, 1));
    for (std::size_t i = 0; i < nch; ++i) {
        int16_t* out = channels[i];
        if (i < shift_.size() && shift_[i] != kNoShift) {
            if (!FillShifted(i, from, count, out)) return false;
            continue;
        }
        std::fill(out, out + count, core::ErrCode);
        if (i >= curves_.size() || i >= w_.curves.size() || !w_.curves[i].Any()) continue;
        const ShownCurve& c = curves_[i];
        const int last = w_.curves[i].last;
        int& p = next_[i];
        for (; p <= last; ++p) {
            if (c.NoPoint(static_cast<std::size_t>(p))) continue;
            const int row = RowOf(c.XAt(static_cast<std::size_t>(p)));
            if (row < 0) continue;
            if (static_cast<std::size_t>(row) >= rows) {
                p = last + 1; // the rows of the points after it are later still
                break;
            }
            if (static_cast<std::size_t>(row) >= from + count) break;
            if (static_cast<std::size_t>(row) < from) continue;
            int16_t& at = out[static_cast<std::size_t>(row) - from];
            const int32_t v = Saved(i, static_cast<std::size_t>(p));
            if (v != kBeyond) {
                at = static_cast<int16_t>(v);
                continue;
            }
            if (!Beyond(i)) return false;
            at = core::ErrCode;
        }
    }
    return true;
}

// Fills the whole burst in memory as one slice of NS rows, writing into each DataInt channel after
// ReserveMemArea.
bool FillShownData(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                   core::Prompter& prompter) {
    d.ReserveMemArea();
    const std::size_t nch = static_cast<std::size_t>(std::max<int16_t>(d.Nch, 0));
    std::vector<int16_t*> channels(nch);
    for (std::size_t c = 0; c < nch; ++c)
        channels[c] = d.DataInt[c].data();
    ShownRows rows(curves, w, prompter);
    return rows.Fill(0, static_cast<std::size_t>(std::max(d.NS, 0)), channels.data(), nch);
}

// The single ShownRows keeps next_ across the slices WriteBlockFrom supplies, and points already
// passed are not revisited, so the slices are expected in ascending row order.
bool WriteShownBurst(core::SDFdata& d, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                     core::Prompter& prompter) {
    ShownRows rows(curves, w, prompter);
    const std::size_t nch = static_cast<std::size_t>(std::max<int16_t>(d.Nch, 0));
    return d.WriteBlockFrom(0, [&](std::size_t from, std::size_t count, int16_t* const* channels) {
        return rows.Fill(from, count, channels, nch);
    });
}

// Counts the decimals of x written to 7 significant digits as the mantissa's decimals minus the
// exponent: text "0.125" would give 3 and "1.5E-5" would give 1 + 5 = 6, clamped to 0..17.
int WrittenDecimals(long double x) {
    const std::string t = core::FormatGeneral(x, 7);
    const std::size_t e = t.find('E');
    const std::string mantissa = t.substr(0, e);
    const std::size_t point = mantissa.find('.');
    int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (e != std::string::npos) decimals -= std::atoi(t.c_str() + e + 1);
    return std::clamp(decimals, 0, 17);
}

std::string ValueText(double v, int decimals) {
    // Negative decimals write 16 significant digits; otherwise the value is written in fixed
    // point.
    if (decimals < 0) return core::FormatGeneral(v, 16);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string t(buf);
    // A value that rounds to zero is written without a sign.
    if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
    return t;
}

// Rounds v to exactly what ValueText writes, by parsing that text back, so saved values and
// written text agree; infinities and NaN pass through unchanged.
double AtDecimals(double v, int decimals) {
    if (!std::isfinite(v)) return v;
    return std::strtod(ValueText(v, decimals).c_str(), nullptr);
}

// Calendar rows step by stepDays from x0; other rows step by SI, rounded to the decimals of x0 and
// SI.
double TimeColumn::TimeOfRow(const ShownWindow& w, int r) const {
    return calendar ? w.x0 + r * stepDays : AtDecimals(w.x0 + r * w.SI, TimeDecimals(w));
}

int TimeColumn::TimeDecimals(const ShownWindow& w) const {
    return std::max(WrittenDecimals(w.x0), WrittenDecimals(w.SI));
}

// A comma would split the CSV field, so each one becomes a full-width comma; other bytes are
// copied, and a UTF-8 multibyte sequence never contains a comma byte.
std::string CsvTitle(const std::string& title) {
    std::string out;
    for (char ch : title) {
        if (ch == ',')
            out += "，";
        else
            out += ch;
    }
    return out;
}

namespace {

// Walks one curve's visible points row by row: the value on row r, or
// nothing when the curve has no point there. Two points on one row: the
// first one counts (CSV), or the later one with laterWins (workbook).
class RowCursor {
  public:
    // A curve with no visible points gets last_ = -2, so ValueAt never enters its loop.
    RowCursor(const ShownCurve& c, const CurveWindow& cw, const ShownWindow& w, bool laterWins = false)
        : c_(c), w_(w), laterWins_(laterWins) {
        p_ = cw.first;
        last_ = cw.Any() ? cw.last : -2;
    }
    // r must ascend from call to call: points on earlier rows are consumed and dropped, a point on
    // a later row is left for that row, and a missing value on the row gives false.
    bool ValueAt(int r, double& v) {
        while (p_ >= 0 && p_ <= last_) {
            if (c_.NoPoint(static_cast<std::size_t>(p_))) {
                ++p_;
                continue;
            }
            const int t = w_.RowOf(c_.XAt(static_cast<std::size_t>(p_)));
            if (t > r) return false;
            int p = p_++;
            if (t == r) {
                for (; laterWins_ && p_ <= last_; ++p_) {
                    if (c_.NoPoint(static_cast<std::size_t>(p_))) continue;
                    if (w_.RowOf(c_.XAt(static_cast<std::size_t>(p_))) != r) break;
                    p = p_;
                }
                v = c_.YAt(static_cast<std::size_t>(p));
                return !core::IsMissing(v);
            }
        }
        return false;
    }

  private:
    const ShownCurve& c_;
    const ShownWindow& w_;
    bool laterWins_;
    int p_ = -1, last_ = -2;
};

} // namespace

// Writes a line of titles and a line of units, or a blank field for calendar time, then one line
// per row with the time and each curve's value, or "=" where it has none. Text is converted to
// CP932, lines end in CRLF, and output goes to the stream in chunks of about 1 MiB.
void WriteShownCsv(const std::string& path, const std::vector<ShownCurve>& curves, const ShownWindow& w,
                   const TimeColumn& time) {
    const char* stamp = core::StampFormat(core::StampKindForStep(time.stepDays));
    const int timeDecimals = time.TimeDecimals(w);
    std::vector<RowCursor> cursors;
    cursors.reserve(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i)
        cursors.emplace_back(curves[i], i < w.curves.size() ? w.curves[i] : CurveWindow{}, w);
    core::ReplaceFileContents(path, [&](std::ostream& os) {
        std::string out = "Time";
        for (const ShownCurve& c : curves)
            out += "," + core::Utf8ToCp932(CsvTitle(c.Title));
        out += "\r\n";
        out += time.calendar ? std::string("   ") : core::Utf8ToCp932(time.unitText);
        for (const ShownCurve& c : curves)
            out += "," + core::Utf8ToCp932(c.Scale);
        out += "\r\n";
        for (int r = 0; r < w.rows; ++r) {
            if (time.calendar)
                out += core::FormatDateTime(stamp, time.TimeOfRow(w, r));
            else
                out += ValueText(w.x0 + r * w.SI, timeDecimals);
            for (std::size_t c = 0; c < cursors.size(); ++c) {
                double v = 0;
                out += ',';
                out += cursors[c].ValueAt(r, v) ? ValueText(v, curves[c].Decimals) : std::string("=");
            }
            out += "\r\n";
            if (out.size() >= (1u << 20)) {
                os.write(out.data(), static_cast<std::streamsize>(out.size()));
                out.clear();
            }
        }
        os.write(out.data(), static_cast<std::streamsize>(out.size()));
    });
}

// Maps the step's stamp kind to a workbook number format; Seconds and any other kind get whole
// seconds.
std::string WorkbookTimeFormat(double stepDays) {
    switch (core::StampKindForStep(stepDays)) {
    case core::StampKind::Days:
        return "yyyy/m/d";
    case core::StampKind::SubSecond:
        return "yyyy/m/d hh:mm:ss.000";
    case core::StampKind::Seconds:
        break;
    }
    return "yyyy/m/d hh:mm:ss";
}

// Sheet 1, "memo", holds the comment; sheet 2, "data", holds a time column and one column per
// curve with visible points, so column c + 2 is the c-th such curve. With unitsInNames the units
// go in parentheses in the titles and row 2 is blanked so the data start there; otherwise row 2
// holds the units and the data start on row 3.
bool FillShownWorkbook(workbook::WorkbookWriter& book, const std::string& comment,
                       const std::vector<ShownCurve>& curves, const ShownWindow& w, const TimeColumn& time,
                       bool unitsInNames, core::ProgressSink* progress) {
    while (book.SheetCount() < 2)
        book.AddSheet();
    book.SetSheetName(1, "memo");
    book.SetCell(1, 1, 1, workbook::CellValue::Text(comment));
    book.SetColumnWidth(1, 1, 100);
    book.AutoFitColumn(1, 1);
    book.SetRowHeight(1, 1, 50);
    book.AutoFitRow(1, 1);
    book.SetSheetName(2, "data");

    auto named = [&](const std::string& name, const std::string& unit) {
        return unitsInNames && !unit.empty() ? name + " (" + unit + ")" : name;
    };
    const std::string timeUnit = time.calendar ? std::string() : time.unitText;
    book.SetCell(2, 1, 1, workbook::CellValue::Text(named("Time", timeUnit)));
    book.SetCell(2, 2, 1, workbook::CellValue::Text(timeUnit));
    std::vector<std::size_t> columns; // curves with visible points
    for (std::size_t i = 0; i < curves.size() && i < w.curves.size(); ++i) {
        if (!w.curves[i].Any()) continue;
        columns.push_back(i);
        const int col = static_cast<int>(columns.size()) + 1;
        book.SetCell(2, 1, col, workbook::CellValue::Text(named(curves[i].Title, curves[i].Scale)));
        book.SetCell(2, 2, col, workbook::CellValue::Text(curves[i].Scale));
    }
    const int headerRows = unitsInNames ? 1 : 2;
    if (unitsInNames) // the data start on row 2
        for (std::size_t c = 0; c <= columns.size(); ++c)
            book.SetCell(2, 2, static_cast<int>(c) + 1, workbook::CellValue{});

    std::vector<RowCursor> cursors;
    for (std::size_t i : columns)
        cursors.emplace_back(curves[i], w.curves[i], w, true);
    int shownPercent = -1;
    const int timeDecimals = time.TimeDecimals(w);
    for (int r = 0; r < w.rows; ++r) {
        const int row = headerRows + 1 + r;
        const double t = time.calendar ? time.TimeOfRow(w, r) : AtDecimals(w.x0 + r * w.SI, timeDecimals);
        book.SetCell(2, row, 1, time.calendar ? workbook::CellValue::Date(t) : workbook::CellValue::Float(t));
        for (std::size_t c = 0; c < cursors.size(); ++c) {
            double v = 0;
            if (cursors[c].ValueAt(r, v))
                book.SetCell(2, row, static_cast<int>(c) + 2, workbook::CellValue::Float(v));
        }
        if (progress) {
            // For 3 rows the bar shows 33, 67 and 100; a cancel returns false with the book partly
            // filled.
            const int percent = core::RoundToInteger((r + 1) * 100.0L / w.rows);
            if (percent != shownPercent) {
                shownPercent = percent;
                progress->BarPosition(percent);
                if (progress->IsCancelled()) return false;
            }
        }
    }
    // The date format covers only the time column's data rows.
    if (time.calendar && w.rows > 0)
        book.SetNumberFormat(2, 2, 1, headerRows + w.rows, 1, WorkbookTimeFormat(time.stepDays));
    return true;
}

// A .xls extension, compared in upper case, is kept as chosen; any other extension, or none,
// becomes .xlsx.
std::string WorkbookName(const std::string& chosen) {
    const std::string ext = core::UpperCase(core::ExtractFileExt(chosen));
    if (ext == ".XLS") return chosen;
    return core::ChangeFileExt(chosen, ".xlsx");
}

} // namespace shown
