/*
 * Holds the main chart's channel table and turns it into curves. Slots 0 to Nch - 1 are the file's
 * sampled channels, the next NumberOfCalItems() slots are the calculated items, and the slots
 * after them are added results. ChannelList gives each active slot a curve number LineNo into
 * LineSeries and hands the curves to the ChartSink. File-channel curves read the burst's raw
 * samples through TSampleSource, and ReduceSamples thins them to a few points per plot column.
 * ResetGraph rebuilds the curves after changes to the table.
 */
#include "analysis/main/Channels.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {
// Values from this limit on are missing. Compared as a double: the core's
// float constant lies a little above 3.0e38 and would let 3.0e38 through.
constexpr double kMissingLimit = 3.0e38;
} // namespace

std::span<const int16_t> TSampleSource::Raw() const {
    // An unset source, or a channel the loaded burst lacks, gives an empty span, which readers see
    // as a curve with no points.
    if (!Sdf || Channel < 0 || static_cast<std::size_t>(Channel) >= Sdf->DataInt.size()) return {};
    const auto& raw = Sdf->DataInt[static_cast<std::size_t>(Channel)];
    // Count may exceed the samples loaded, so the span is clipped to what is there.
    return {raw.data(), std::min(Count, raw.size())};
}

void TLineSeries::Points(std::vector<double>& x, std::vector<double>& y) const {
    // Only curves drawn from samples are built here, with samples equal to ErrCode left out; other
    // curves hand over their own points.
    if (!FromSamples()) {
        x = X;
        y = Y;
        return;
    }
    x.clear();
    y.clear();
    const auto raw = Samples.Raw();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == core::ErrCode) continue;
        x.push_back(Samples.Time(i));
        y.push_back(Samples.Value(raw[i]));
    }
}

TRawSpan SpanOfPresent(std::span<const int16_t> raw) {
    static_assert(core::ErrCode == INT16_MIN);
    // The missing code is the smallest raw value: it never raises the
    // maximum, and one less, wrapped, it is the largest, so the minimum of
    // raw - 1 skips it. Eight samples at a time where the processor has
    // 128-bit lanes: the compiler leaves this loop scalar at -O2.
    const int16_t* p = raw.data();
    const std::size_t n = raw.size();
    std::size_t i = 0;
    int16_t hi = INT16_MIN, lo = INT16_MAX; // lo: of raw - 1
#if defined(__SSE2__)
    if (n >= 16) {
        __m128i hi0 = _mm_set1_epi16(INT16_MIN), hi1 = hi0;
        __m128i lo0 = _mm_set1_epi16(INT16_MAX), lo1 = lo0;
        const __m128i one = _mm_set1_epi16(1);
        // Two accumulators of eight lanes each take 16 samples per pass; the remaining samples,
        // fewer than 16, go through the scalar loop below.
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
            hi0 = _mm_max_epi16(hi0, a);
            hi1 = _mm_max_epi16(hi1, b);
            lo0 = _mm_min_epi16(lo0, _mm_sub_epi16(a, one));
            lo1 = _mm_min_epi16(lo1, _mm_sub_epi16(b, one));
        }
        alignas(16) int16_t his[8], los[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(his), _mm_max_epi16(hi0, hi1));
        _mm_store_si128(reinterpret_cast<__m128i*>(los), _mm_min_epi16(lo0, lo1));
        for (int j = 0; j < 8; ++j) {
            hi = std::max(hi, his[j]);
            lo = std::min(lo, los[j]);
        }
    }
#endif
    for (; i < n; ++i) {
        hi = std::max(hi, p[i]);
        // The wrap goes through uint16_t: in int, ErrCode minus one would be -32769 and would win
        // the minimum.
        lo = std::min(lo, static_cast<int16_t>(static_cast<uint16_t>(p[i]) - 1u));
    }
    // The maximum stays at ErrCode only when every sample is ErrCode or the span is empty.
    // Example: {5, ErrCode, -3} gives maximum 5 and, from raw - 1 = {4, 32767, -4}, minimum -4 + 1
    // = -3.
    if (hi == core::ErrCode) return {};
    return {static_cast<int16_t>(lo + 1), hi, true};
}

TReduction ReduceSamples(const TSampleSource& src, double lo, double hi, int columns, std::vector<double>& x,
                         std::vector<double>& y) {
    x.clear();
    y.clear();
    const std::span<const int16_t> raw = src.Raw();
    const std::size_t n = raw.size();
    if (n == 0) return {};
    auto put = [&](std::size_t i) {
        x.push_back(src.Time(i));
        y.push_back(src.Value(raw[i]));
    };
    // Without a positive sample step, a finite visible width and a column count, samples cannot be
    // placed in columns, so every present sample is returned.
    const bool linear = src.Dx > 0 && hi > lo && std::isfinite(hi - lo) && columns > 0;
    if (!linear) {
        for (std::size_t i = 0; i < n; ++i)
            if (raw[i] != core::ErrCode) put(i);
        return {0, n, SpanOfPresent(raw)};
    }
    // Visible samples: i0 .. i1 - 1, found from the times, then corrected
    // by the times themselves against rounding.
    const auto indexAt = [&](double t) {
        // k is the first sample at or after t: with X0 0 and Dx 1, t 2.5 gives ceil(2.5) = 3. A
        // NaN or non-positive k gives 0, and k past the end gives n.
        const double k = std::ceil((t - src.X0) / src.Dx);
        return !(k > 0) ? std::size_t{0} : k >= static_cast<double>(n) ? n : static_cast<std::size_t>(k);
    };
    std::size_t i0 = indexAt(lo), i1 = indexAt(hi);
    while (i0 > 0 && src.Time(i0 - 1) >= lo)
        --i0;
    while (i0 < n && src.Time(i0) < lo)
        ++i0;
    while (i1 < n && src.Time(i1) <= hi)
        ++i1;
    while (i1 > i0 && src.Time(i1 - 1) > hi)
        --i1;
    // The nearest present samples outside the range carry the lines off the plot.
    std::size_t before = i0;
    while (before > 0 && raw[before - 1] == core::ErrCode)
        --before;
    std::size_t after = i1;
    while (after < n && raw[after] == core::ErrCode)
        ++after;
    // This point goes in before the visible ones and the one after them goes in last, so x stays
    // in time order.
    if (before > 0) put(before - 1);
    const std::size_t visible = i1 - i0;
    TReduction out{i0, i1, {}};
    // When there are few enough visible samples, each one is drawn; beyond that limit, each column
    // gets at most four points.
    if (visible <= std::max(kFullResolutionPoints, 4 * static_cast<std::size_t>(columns))) {
        for (std::size_t i = i0; i < i1; ++i)
            if (raw[i] != core::ErrCode) put(i);
        out.Span = SpanOfPresent(raw.subspan(i0, visible));
    } else {
        const double width = hi - lo;
        const auto columnOf = [&](std::size_t i) {
            // Example: time 7.5 with lo 0, hi 10 and 4 columns gives floor(3.0) = column 3. Times
            // at or past hi are held to the last column.
            const double c = std::floor((src.Time(i) - lo) / width * columns);
            return std::clamp(c, 0.0, static_cast<double>(columns - 1));
        };
        const bool rising = src.A >= 0;
        std::size_t c0 = i0;
        for (int j = 0; j < columns && c0 < i1; ++j) {
            // The column's samples: c0 .. c1 - 1.
            std::size_t c1 = indexAt(lo + width * (j + 1) / columns);
            c1 = std::clamp(c1, c0, i1);
            // The index taken from the edge's time is only an estimate. The column ends where
            // columnOf() places the next sample in a later column, so each sample belongs to
            // exactly one column.
            while (c1 < i1 && columnOf(c1) <= j)
                ++c1;
            while (c1 > c0 && columnOf(c1 - 1) > j)
                --c1;
            const TRawSpan span = SpanOfPresent(raw.subspan(c0, c1 - c0));
            if (span.Any) {
                const int16_t mn = span.Min, mx = span.Max;
                out.Span = !out.Span.Any
                               ? span
                               : TRawSpan{std::min(out.Span.Min, mn), std::max(out.Span.Max, mx), true};
                std::size_t f = c0, l = c1 - 1;
                // span.Any guarantees a present sample in c0 .. c1 - 1, so both scans stop inside
                // the column.
                while (raw[f] == core::ErrCode)
                    ++f;
                while (raw[l] == core::ErrCode)
                    --l;
                put(f);
                if (l > f) {
                    // The first and last samples keep the line joined to the neighbouring columns,
                    // and the vertical stroke at the middle time spans the column's extremes. With
                    // a negative A, the raw maximum is the physical minimum, so the stroke always
                    // runs from the lower physical value to the higher.
                    const double tm = src.Time(f + (l - f) / 2);
                    x.push_back(tm);
                    y.push_back(src.Value(rising ? mn : mx));
                    x.push_back(tm);
                    y.push_back(src.Value(rising ? mx : mn));
                    put(l);
                }
            }
            c0 = c1;
        }
    }
    if (after < n) put(after);
    return out;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    // A string of only spaces and tabs gives an empty string.
    return s.substr(b, e - b + 1);
}

namespace {
std::string CutBytes(const std::string& utf8, std::size_t maxBytes) {
    // The limit counts bytes of the CP932 form, not of the UTF-8 one. A string that fits is
    // returned as given; a longer one is cut by CutCp932 and converted back.
    const std::string cp = core::Utf8ToCp932(utf8);
    if (cp.size() <= maxBytes) return utf8;
    return core::Cp932ToUtf8(core::CutCp932(cp, maxBytes));
}
} // namespace

std::string CutTrimmed(const std::string& utf8, std::size_t maxBytes) {
    return Trim(CutBytes(utf8, maxBytes));
}

ChannelList::ChannelList(core::SDFdata& sdf, ChartSink& chart) : sdf_(sdf), chart_(chart) {
    // Every slot exists from the start, so later code indexes Channel up to MaxChannels - 1
    // without growing it; NumberOfChannel tells how many slots are in use.
    Channel.resize(MaxChannels);
}

void ChannelList::SeedLooks(const TSeriesPropTable& looks) {
    // looks must have an entry for each of the MaxChannels slots.
    for (int i = 0; i < MaxChannels; ++i)
        Channel[static_cast<std::size_t>(i)].Line = looks[static_cast<std::size_t>(i)];
}

int ChannelList::Nch() const {
    return sdf_.Nch;
}

double ChannelList::TimeOfSample(int s) const {
    const double x0 = isDateTime ? DisplayedStartTime : 0.0;
    // Example: interval 0.5 and s 4 give 2.0 on a plain axis, and DisplayedStartTime + 2.0 on a
    // calendar one.
    return s * sdf_.SamplingInterval + x0;
}

unsigned ChannelList::StoreData(int ich, int i1, int i2, double* dat, std::size_t datSize) const {
    // A reversed range writes nothing and returns 0. Each check that throws RangeError comes
    // before any write to dat, and for the file channels and calculated items this includes a
    // sample index outside SampleSize.
    if (i2 < i1) return 0;
    if (ich < 0 || ich >= NumberOfChannel) throw core::RangeError("Range check error: channel index");
    const std::size_t n = static_cast<std::size_t>(i2) - static_cast<std::size_t>(i1) + 1;
    if (datSize < n) throw core::RangeError("Range check error: data array too short");
    const int nch = Nch();
    const int ncal = NumberOfCalItems();
    unsigned count = 0;
    if (ich < nch + ncal) {
        if (i1 < 0 || i2 >= SampleSize) throw core::RangeError("Range check error: sample index");
        if (ich < nch) {
            const auto& raw = sdf_.DataInt.at(static_cast<std::size_t>(ich));
            if (static_cast<std::size_t>(i2) >= raw.size())
                throw core::RangeError("Range check error: sample index");
            const float a = sdf_.A[static_cast<std::size_t>(ich)];
            const float b = sdf_.B[static_cast<std::size_t>(ich)];
            for (int s = i1; s <= i2; ++s) {
                const int16_t r = raw[static_cast<std::size_t>(s)];
                dat[s - i1] = core::PhysicalValue(r, a, b);
                if (r != core::ErrCode) ++count;
            }
        } else {
            for (int s = i1; s <= i2; ++s) {
                // A calculated value counts as present below kMissingLimit, the same test that
                // decides whether it gets a curve point.
                const double v = cal_->CalItemValue(ich - nch, s);
                dat[s - i1] = v;
                if (v < kMissingLimit) ++count;
            }
        }
        return count;
    }
    // An added result: its curve points, placed by their time.
    for (std::size_t j = 0; j < n; ++j)
        dat[j] = core::MissingValue;
    const TChannel& ch = Channel[static_cast<std::size_t>(ich)];
    if (ch.Line.Active && ch.LineNo >= 0 && ch.LineNo < static_cast<int>(LineSeries.size())) {
        const TLineSeries& s = LineSeries[static_cast<std::size_t>(ch.LineNo)];
        const double si = sdf_.SamplingInterval;
        for (std::size_t p = 0; p < s.X.size(); ++p) {
            const double x = isDateTime ? s.X[p] - DisplayedStartTime : s.X[p];
            // Points a little early still belong to their sample.
            const double k = std::trunc(x / si + 0.1);
            if (!(k >= i1 && k <= i2)) continue;
            dat[static_cast<std::size_t>(k) - static_cast<std::size_t>(i1)] = s.Y[p];
        }
    }
    // Counted after placing, so a sample hit by several points counts once.
    for (std::size_t j = 0; j < n; ++j)
        if (dat[j] < kMissingLimit) ++count;
    return count;
}

void ChannelList::AddGraph(int n, const std::vector<double>& x, const std::vector<double>& y, float C0,
                           float C1, const std::string& Itm, const std::string& Scl) {
    OpenItemDialogOn(AddCurve(n, x, y, C0, C1, Itm, Scl));
}

void ChannelList::OpenItemDialogOn(int ich) {
    // 1 is the dialog's OK result; only then is the table read back into curves.
    if (OpenItemDialog && OpenItemDialog(ich) == 1 /* mrOk */) ResetGraph();
}

int ChannelList::AddCurve(int n, const std::vector<double>& x, const std::vector<double>& y, float C0,
                          float C1, const std::string& Itm, const std::string& Scl) {
    const int c = NumberOfChannel;
    // Both checks come before any slot is touched, so a throwing call leaves the table as it was.
    if (c >= MaxChannels) throw core::RangeError("Range check error: the channel list is full");
    if (n < 0 || x.size() < static_cast<std::size_t>(n) || y.size() < static_cast<std::size_t>(n))
        throw core::RangeError("Range check error: result arrays shorter than their point count");

    TChannel& ch = Channel[static_cast<std::size_t>(c)];
    // Item and unit are cut to 16 and 8 CP932 bytes for the table, while the curve title keeps the
    // whole trimmed name.
    ch.Item = CutTrimmed(Itm, 16);
    ch.Line.Title = Trim(Itm);
    ch.Scale = CutTrimmed(Scl, 8);
    ch.A = C1;
    ch.B = C0;
    ch.Line.Active = true;

    // The axis is chosen in this order: a unit equal to the right unit goes right, so a unit equal
    // to both units goes right; one equal to the left unit goes left; when the left axis has no
    // title, the unit takes the left axis; any other unit goes right.
    if (Scl == RightUnit) {
        ch.Line.VertAxis = TVertAxis::Right;
        RightTitle = Scl;
    } else if (Scl == LeftUnit) {
        ch.Line.VertAxis = TVertAxis::Left;
        LeftTitle = Scl;
    } else if (LeftTitle.empty()) {
        ch.Line.VertAxis = TVertAxis::Left;
        LeftTitle = Scl;
        LeftUnit = Scl;
    } else {
        ch.Line.VertAxis = TVertAxis::Right;
    }

    NumberOfChannel = c + 1;
    ch.LineNo = NSeries;
    ++NSeries;
    // On a calendar axis, points are stored shifted by the displayed start time; x0AddGraph_ keeps
    // that shift so that TimeAxisChanged can take it off again.
    x0AddGraph_ = isDateTime ? DisplayedStartTime : 0.0;

    TLineSeries s;
    s.Active = true;
    s.XDateTime = isDateTime;
    s.Title = ch.Line.Title;
    s.Look = ch.Line;
    const bool marker = ch.Line.PointerStyle != TSeriesPointerStyle::Nothing;
    s.SeriesColor = marker && ch.Line.PointerPen ? ch.Line.PointerPen->Color : ch.Line.Color;
    s.X.reserve(static_cast<std::size_t>(n));
    s.Y.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Points at or above the missing limit, and NaN ones, are left out of the curve.
        if (!(y[static_cast<std::size_t>(k)] < kMissingLimit)) continue;
        s.X.push_back(x0AddGraph_ + x[static_cast<std::size_t>(k)]);
        s.Y.push_back(y[static_cast<std::size_t>(k)]);
    }
    // The new curve is the last one, at the old NSeries.
    LineSeries.resize(static_cast<std::size_t>(NSeries));
    LineSeries[static_cast<std::size_t>(ch.LineNo)] = std::move(s);
    ++NumberOfAddedChannels;

    chart_.SetCurveCount(NSeries);
    chart_.UpdateCurve(ch.LineNo, LineSeries[static_cast<std::size_t>(ch.LineNo)]);
    chart_.SetVerticalAxisTitles(LeftTitle, RightTitle);
    chart_.Replot();
    if (ResultsChanged) ResultsChanged(true);
    return c;
}

void ChannelList::SetUpCurve(int k, TChannel& ch, int ich) {
    TLineSeries& s = LineSeries[static_cast<std::size_t>(k)];
    const int nch = Nch();
    const int ncal = NumberOfCalItems();
    const bool added = ich >= nch + ncal;
    s.Active = true;
    s.XDateTime = isDateTime;
    s.Title = ch.Line.Title;
    s.Look = ch.Line;
    if (s.Look.Color == 0) s.Look.Color = 1; // the pen never gets colour value 0
    const bool marker = ch.Line.PointerStyle != TSeriesPointerStyle::Nothing;
    s.SeriesColor = ch.Line.Color;
    // The pointer pen's colour names the curve only when the line itself is not drawn.
    if (ch.Line.Style == TPenStyle::Clear && marker && ch.Line.PointerPen)
        s.SeriesColor = ch.Line.PointerPen->Color;
    s.Samples = {};
    // Added results keep the X and Y that ResetGraph moved into this curve.
    if (added) return; // keeps its points
    if (ich < nch) {
        // The curve draws from the burst's samples, which the chart reads
        // when it draws: no copy of the burst is held here.
        std::vector<double>().swap(s.X);
        // Swapping with empty vectors frees their memory, which clear() would keep.
        std::vector<double>().swap(s.Y);
        const auto& raw = sdf_.DataInt.at(static_cast<std::size_t>(ich));
        const std::size_t n =
            static_cast<std::size_t>(std::max(0, std::min<int>(SampleSize, static_cast<int>(raw.size()))));
        // The source points into sdf_, so the burst's DataInt must stay in place until the next
        // ResetGraph rebuilds this curve.
        s.Samples = {&sdf_, ich, n, ch.A, ch.B, isDateTime ? DisplayedStartTime : 0.0, sdf_.SamplingInterval};
    } else {
        s.X.clear();
        s.Y.clear();
        for (int i = 0; i < SampleSize; ++i) {
            const double v = cal_->CalItemValue(ich - nch, i);
            if (!(v < kMissingLimit)) continue;
            s.X.push_back(TimeOfSample(i));
            s.Y.push_back(v);
        }
    }
}

void ChannelList::ResetGraph() {
    NumShownSeries = 0;
    chart_.ProcessMessages();

    const int nch = Nch();
    const int base = nch + NumberOfCalItems();
    const int oldCount = NumberOfChannel;

    // Kept added results close up in their old order; their points are
    // taken out of their old curves before any curve is reused.
    std::vector<TChannel> kept;
    std::vector<TLineSeries> keptCurves;
    // Slots from base up to the old count are added results. Inactive ones are not kept, which is
    // how RemoveAddedResults drops them.
    for (int i = base; i < oldCount; ++i) {
        TChannel& ch = Channel[static_cast<std::size_t>(i)];
        if (!ch.Line.Active) continue;
        TLineSeries pts;
        if (ch.LineNo >= 0 && ch.LineNo < static_cast<int>(LineSeries.size()))
            pts = std::move(LineSeries[static_cast<std::size_t>(ch.LineNo)]);
        kept.push_back(ch);
        keptCurves.push_back(std::move(pts));
    }
    NumberOfAddedChannels = static_cast<int>(kept.size());
    // Example: with base 3 and added slots 3, 4 and 5, where 4 is inactive, 3 and 5 move to slots
    // 3 and 4, giving 5 channels.
    const int newCount = std::min(oldCount, base) + NumberOfAddedChannels;

    int active = 0;
    for (int i = 0; i < std::min(oldCount, base); ++i)
        if (Channel[static_cast<std::size_t>(i)].Line.Active) ++active;
    active += NumberOfAddedChannels;
    NSeries = active;
    // The resize comes after the points were moved out, so curves it cuts off lose no points that
    // are kept.
    LineSeries.resize(static_cast<std::size_t>(NSeries));

    for (int j = 0; j < NumberOfAddedChannels; ++j)
        Channel[static_cast<std::size_t>(base + j)] = std::move(kept[static_cast<std::size_t>(j)]);

    bool leftUsed = false, rightUsed = false;
    int k = 0;
    int addedSeen = 0;
    for (int i = 0; i < newCount; ++i) {
        TChannel& ch = Channel[static_cast<std::size_t>(i)];
        // Inactive slots get LineNo -1, which StoreData and TimeAxisChanged skip; curve numbers
        // follow slot order over active slots only.
        ch.LineNo = -1;
        if (!ch.Line.Active) continue;
        ch.LineNo = k;
        ++NumShownSeries;
        if (i >= base) {
            TLineSeries& src = keptCurves[static_cast<std::size_t>(addedSeen++)];
            LineSeries[static_cast<std::size_t>(k)].X = std::move(src.X);
            LineSeries[static_cast<std::size_t>(k)].Y = std::move(src.Y);
        }
        SetUpCurve(k, ch, i);
        if (ch.Line.VertAxis == TVertAxis::Right)
            rightUsed = true;
        else
            leftUsed = true;
        ++k;
    }

    if (NumShownSeries == 0) {
        LeftTitle.clear();
        RightTitle.clear();
    }
    // A vector plot claims its axis: it sets that axis's title only when no curve uses the axis,
    // and it keeps the axis from being cleared below.
    if (const VectorAxisUse v = VectorAxis ? VectorAxis() : VectorAxisUse{}; v.on) {
        const bool right = v.axis == TVertAxis::Right;
        bool& used = right ? rightUsed : leftUsed;
        if (!used) (right ? RightTitle : LeftTitle) = v.title;
        used = true;
    }
    // An axis with no curve loses its title and unit, so the next channel or result with another
    // unit may take it.
    if (!leftUsed) {
        LeftTitle.clear();
        LeftUnit.clear();
    }
    if (!rightUsed) {
        RightTitle.clear();
        RightUnit.clear();
    }
    NumberOfChannel = newCount;

    chart_.SetCurveCount(NSeries);
    for (int c = 0; c < NSeries; ++c)
        chart_.UpdateCurve(c, LineSeries[static_cast<std::size_t>(c)]);
    chart_.SetVerticalAxisTitles(LeftTitle, RightTitle);
    chart_.Replot();
    if (Redrawn) Redrawn();
    // AddCurve signals a change to true; here only the drop to no added results is signalled.
    if (NumberOfAddedChannels == 0 && ResultsChanged) ResultsChanged(false);
}

void ChannelList::RemoveAddedResults() {
    if (ResultsChanged) ResultsChanged(false);
    const int base = Nch() + NumberOfCalItems();
    // ResetGraph does not keep deactivated added slots, so this removes every added result.
    for (int i = base; i < NumberOfChannel; ++i)
        Channel[static_cast<std::size_t>(i)].Line.Active = false;
    ResetGraph();
}

void ChannelList::DropAddedResults() {
    // Cutting the count to base hides the added slots from ResetGraph's keep loop, so they go
    // whatever their Active flag.
    NumberOfChannel = Nch() + NumberOfCalItems();
    NumberOfAddedChannels = 0;
    ResetGraph();
}

void ChannelList::TimeAxisChanged(double factor, bool calendar) {
    timeFactAddGraph_ = factor;
    const bool modeChanged = calendar != isDateTime;
    isDateTime = calendar;
    if ((modeChanged || timeFactAddGraph_ != 1.0) && NumberOfAddedChannels > 0) {
        const int base = Nch() + NumberOfCalItems();
        enum { Off, On, Scale, None } how = None;
        // Off, on leaving the calendar axis, takes off the stored shift and applies the factor:
        // shift 100 and factor 24 turn 100.5 into 12. On, on entering it with no shift, applies
        // the factor and adds the displayed start. Scale, on a plain axis, rescales by the factor.
        // In any other case, such as a calendar axis with a shift already set, the points stay as
        // they are.
        if (!calendar && x0AddGraph_ > 0)
            how = Off;
        else if (calendar && x0AddGraph_ == 0)
            how = On;
        else if (!calendar && timeFactAddGraph_ != 1.0)
            how = Scale;
        const double oldX0 = x0AddGraph_;
        if (how == Off) x0AddGraph_ = 0;
        if (how == On) x0AddGraph_ = DisplayedStartTime;
        for (int i = base; i < NumberOfChannel; ++i) {
            const int ln = Channel[static_cast<std::size_t>(i)].LineNo;
            if (ln < 0 || ln >= static_cast<int>(LineSeries.size())) continue;
            for (double& x : LineSeries[static_cast<std::size_t>(ln)].X) {
                if (how == Off)
                    x = (x - oldX0) * timeFactAddGraph_;
                else if (how == On)
                    x = x * timeFactAddGraph_ + x0AddGraph_;
                else if (how == Scale)
                    x = x * timeFactAddGraph_ + x0AddGraph_;
            }
        }
    }
    timeFactAddGraph_ = 1;
    ResetGraph();
}

void ChannelList::CalItemCountChanged(int oldCount) {
    const int nch = Nch();
    const int newCount = NumberOfCalItems();
    const int d = newCount - oldCount;
    // Growing first gives the shifted curves a place to move to; shrinking waits until they have
    // moved down.
    if (d > 0) LineSeries.resize(LineSeries.size() + static_cast<std::size_t>(d));
    if (d != 0 && NumberOfAddedChannels > 0) {
        const int oldBase = nch + oldCount;
        // The added slots are copied out before being written back d slots away, because the old
        // and new ranges overlap. Example: 2 file channels and 1 calculated item growing to 3 move
        // an added result from slot 3 to slot 5, and its curve number up by 2.
        std::vector<TChannel> moved(Channel.begin() + oldBase,
                                    Channel.begin() + oldBase + NumberOfAddedChannels);
        std::vector<std::pair<int, TLineSeries>> curves;
        for (TChannel& ch : moved) {
            if (ch.LineNo >= 0 && ch.LineNo < static_cast<int>(LineSeries.size())) {
                curves.emplace_back(ch.LineNo + d,
                                    std::move(LineSeries[static_cast<std::size_t>(ch.LineNo)]));
                ch.LineNo += d;
            }
        }
        for (int j = 0; j < NumberOfAddedChannels; ++j)
            Channel[static_cast<std::size_t>(oldBase + d + j)] =
                std::move(moved[static_cast<std::size_t>(j)]);
        for (auto& [to, s] : curves)
            if (to >= 0 && to < static_cast<int>(LineSeries.size()))
                LineSeries[static_cast<std::size_t>(to)] = std::move(s);
    }
    NSeries += d;
    if (NSeries < 0) NSeries = 0;
    if (d < 0) LineSeries.resize(static_cast<std::size_t>(NSeries));
    NumberOfChannel = nch + newCount + NumberOfAddedChannels;

    for (int k = 0; k < newCount; ++k) {
        const TCalItem it = cal_->Item(k);
        TChannel& ch = Channel[static_cast<std::size_t>(nch + k)];
        ch.Line.Active = true;
        const std::string tag = "(" + it.Scale + ")";
        // A calculated item goes to the axis whose title already contains "(unit)". Failing that,
        // it goes left when only the right axis has a title, and right when the right axis has
        // none. When both axes have titles and neither matches, it keeps its old axis.
        if (RightTitle.find(tag) != std::string::npos)
            ch.Line.VertAxis = TVertAxis::Right;
        else if (LeftTitle.find(tag) != std::string::npos)
            ch.Line.VertAxis = TVertAxis::Left;
        else if (!RightTitle.empty() && LeftTitle.empty())
            ch.Line.VertAxis = TVertAxis::Left;
        else if (RightTitle.empty())
            ch.Line.VertAxis = TVertAxis::Right;
        // Unlike AddCurve, names here are cut but not trimmed.
        ch.Item = CutBytes(it.Title, 16);
        ch.Line.Title = it.Title;
        ch.Scale = CutBytes(it.Scale, 8);
        ch.A = it.A;
        ch.B = it.B;
    }
    chart_.Replot();
    // The dialog opens on the first calculated item's slot, and only its OK rebuilds the curves.
    if (OpenItemDialog && OpenItemDialog(nch) == 1) ResetGraph();
}

bool ChannelList::TakeFileChannels(int varGridRows) {
    const int nch = sdf_.Nch;
    // True only when the variable grid has one row per sampled and per-burst channel plus one, and
    // no channel's name or unit differs from what its slot held before.
    bool same = nch + sdf_.Nch2 + 1 == varGridRows;
    for (int i = 0; i < nch; ++i) {
        TChannel& ch = Channel[static_cast<std::size_t>(i)];
        const std::string& item = sdf_.ChItem[static_cast<std::size_t>(i)];
        const std::string& unit = sdf_.ChScale[static_cast<std::size_t>(i)];
        // The comparison uses the values the slot held before they are overwritten below.
        if (ch.Item != item || ch.Line.Title != item || ch.Scale != unit) same = false;
        ch.Item = CutBytes(item, 16);
        ch.Line.Title = item;
        ch.Scale = CutBytes(unit, 8);
        ch.A = sdf_.A[static_cast<std::size_t>(i)];
        ch.B = sdf_.B[static_cast<std::size_t>(i)];
    }
    // Added results leave the count here, but the curves are not rebuilt until ResetGraph runs.
    NumberOfChannel = nch;
    NumberOfAddedChannels = 0;
    SampleSize = sdf_.NS;
    DisplayedStartTime = sdf_.StartTime;
    return same;
}

int ChannelList::AssignDefaultAxes() {
    const int nch = sdf_.Nch;
    if (LeftTitle.empty() && nch > 0) {
        LeftTitle = Trim(Channel[0].Scale);
        LeftUnit = LeftTitle;
    }
    int left = 0;
    // Example with no titles and units V, A, V, Pa: V goes left, A goes right, the second V goes
    // left, and Pa is hidden because both axes are taken; 2 is returned.
    for (int i = 0; i < nch; ++i) {
        TChannel& ch = Channel[static_cast<std::size_t>(i)];
        const std::string u = Trim(ch.Scale);
        ch.Line.Active = true;
        // Reached while the left title is still empty, as when the first units trim to empty; such
        // a channel goes left, and a later unit may take the title.
        if (LeftTitle.empty()) {
            LeftTitle = u;
            LeftUnit = u;
            ch.Line.VertAxis = TVertAxis::Left;
        } else if (LeftTitle == u) {
            ch.Line.VertAxis = TVertAxis::Left;
        } else if (RightTitle == u) {
            ch.Line.VertAxis = TVertAxis::Right;
        } else if (RightTitle.empty()) {
            RightTitle = u;
            RightUnit = u;
            ch.Line.VertAxis = TVertAxis::Right;
        } else {
            ch.Line.Active = false;
        }
        if (ch.Line.Active && ch.Line.VertAxis == TVertAxis::Left) ++left;
    }
    return left;
}

void ChannelList::Clear() {
    // Channel slots keep their looks and names; only the counts, curves, units and axis titles are
    // reset.
    NumberOfChannel = 0;
    NumberOfAddedChannels = 0;
    NSeries = 0;
    NumShownSeries = 0;
    SampleSize = 0;
    LineSeries.clear();
    LeftUnit.clear();
    RightUnit.clear();
    LeftTitle.clear();
    RightTitle.clear();
    chart_.SetCurveCount(0);
    chart_.SetVerticalAxisTitles({}, {});
    chart_.Replot();
}

} // namespace velmora
