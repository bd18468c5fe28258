#include "analysis/numerics/PeakStat.h"

#include "analysis/numerics/Differential.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace numerics {

const std::array<TWaveLabel, 15> WaveLabelTable{{
    {"平均波", "mean"},
    {"最大波", "max"},
    {"有義波", "1/3"},
    {"1/10最大波", "1/10"},
    {"開始時間", "ts"},
    {"全振幅", "App"},
    {"片振幅", "Azp"},
    {"RMS値", "RMS"},
    {"最大変化率", "rp"},
    {"周期", "T"},
    {"歪み", "Azp/App"},
    {"Tmax/T比", "Tmax/T"},
    {"Tz/T比", "Tz/T"},
    {"Tmin/T比", "Tmin/T"},
    {"Trp/T比", "Trp/T"},
}};

namespace {

constexpr std::array<double TWaveProperty::*, NumWaveFields> kFields{
    &TWaveProperty::pp,    &TWaveProperty::zp,     &TWaveProperty::rms,   &TWaveProperty::dp,
    &TWaveProperty::T,     &TWaveProperty::rzp_pp, &TWaveProperty::rTmax, &TWaveProperty::rTz,
    &TWaveProperty::rTmin, &TWaveProperty::rTdmax};

constexpr double kFlat = 1E-9; // a sample this close to the level lies on it
constexpr int kSlopeM = 3;     // slope window: 7 samples

double Sq(double x) {
    return x * x;
}

double Key(const TWaveProperty& w, std::uint8_t item) {
    switch (item) {
    case 0:
        return w.pp;
    case 1:
        return w.zp;
    default:
        return w.rms;
    }
}

// Fields pp..rTdmax of `out` := their means over `waves`, each taken over
// the waves where it is present (a wave too near the ends of the record has
// no slope); missing when no wave has it. st and unimodal stay as they are.
void ClassMean(std::span<const TWaveProperty> waves, TWaveProperty& out) {
    for (int k = 0; k < NumWaveFields; ++k) {
        double sum = 0;
        std::size_t n = 0;
        for (const TWaveProperty& w : waves) {
            const double v = WaveField(w, k);
            if (core::IsMissing(v)) continue;
            sum += v;
            ++n;
        }
        WaveField(out, k) = n > 0 ? sum / static_cast<double>(n) : core::MissingValue;
    }
}

// What the scan knows of a wave when its closing crossing is found.
struct WaveSpan {
    double x0, x1; // opening and closing crossing
    int rs, re;    // samples strictly between them
    double I;      // inner crossing, -1 when none was seen
    double v;      // integral of the squared deviation so far
};

class Describer {
  public:
    Describer(std::span<const double> d, int lo, int hi, double DTsec, double slopeSpacing,
              const TWaveProcessing& m)
        : d_(d), lo_(lo), hi_(hi), DTsec_(DTsec), spacing_(slopeSpacing), m_(m), L_(m.ZeroLevel) {}

    TWaveProperty operator()(const WaveSpan& s) const {
        int H = s.rs, J = s.rs;
        if (m_.PeakKind == 1) {
            // Extremes reached from the inner crossing; the walk stays inside the
            // valid samples of the range.
            const int k = std::clamp(core::RoundToInteger(s.I), s.rs, s.re);
            H = J = k;
            if (m_.ZeroUp) {
                while (H > lo_ && d_[H - 1] > d_[H])
                    --H;
                while (J < hi_ && d_[J + 1] < d_[J])
                    ++J;
            } else {
                while (J > lo_ && d_[J - 1] < d_[J])
                    --J;
                while (H < hi_ && d_[H + 1] > d_[H])
                    ++H;
            }
        } else {
            for (int i = s.rs + 1; i <= s.re; ++i) {
                if (d_[i] > d_[H]) H = i;
                if (d_[i] < d_[J]) J = i;
            }
        }
        const double u = d_[H] - L_, t = d_[J] - L_;
        const double span = s.x1 - s.x0;

        TWaveProperty w;
        w.st = DTsec_ * s.x0;
        w.T = DTsec_ * span;
        w.pp = u - t;
        w.zp = u;
        // The partial steps at both crossings count a third of their squared
        // end value each, as if they were a whole step long.
        w.rms = std::sqrt((s.v + Sq(d_[s.re] - L_) / 3) / span);
        w.rzp_pp = w.pp >= 1E-38 ? u / (u - t) : 0;
        w.rTmax = (H - s.x0) / span;
        w.rTz = (s.I - s.x0) / span;
        w.rTmin = (J - s.x0) / span;

        int best = -1;
        for (int i = s.rs; i <= s.re; ++i) {
            const double r = Slope(i);
            if (!core::IsMissing(r) && (best < 0 || r > Slope(best))) best = i;
        }
        if (best >= 0) {
            w.dp = Slope(best);
            w.rTdmax = (best - s.x0) / span;
        } else {
            w.dp = w.rTdmax = core::MissingValue;
        }

        // Walk the slope from crest to trough (zero-up) or trough to crest
        // (zero-down) and count the turns.
        int from = m_.ZeroUp ? H : J;
        const int to = m_.ZeroUp ? J : H;
        bool rising = !m_.ZeroUp;
        int turns = 0;
        for (; from < to; ++from) {
            const bool r = Slope(from + 1) >= Slope(from);
            if (r != rising) {
                ++turns;
                rising = r;
            }
        }
        w.unimodal = turns <= 1;
        return w;
    }

  private:
    // The slope series of the range, taken where it is needed: the values
    // Differential2D (m = 3) gives over d[i1 .. i2]. Samples lo .. hi are all
    // present and those before lo missing, so a window is whole when it lies
    // in lo .. hi.
    double Slope(int i) const {
        if (i - kSlopeM < lo_ || i + kSlopeM > hi_ || !(spacing_ > 0)) return core::MissingValue;
        return WindowSlope(&d_[static_cast<std::size_t>(i)], kSlopeM, spacing_);
    }

    std::span<const double> d_;
    int lo_, hi_;
    double DTsec_, spacing_;
    const TWaveProcessing& m_;
    double L_;
};

} // namespace

double& WaveField(TWaveProperty& w, int k) {
    return w.*kFields.at(static_cast<std::size_t>(k));
}
double WaveField(const TWaveProperty& w, int k) {
    return w.*kFields.at(static_cast<std::size_t>(k));
}

void RankWaves(std::span<TWaveProperty> waves, std::uint8_t SortItem) {
    if (SortItem > 2 || waves.size() < 2) return;
    // Rank keys with their wave numbers, then move the waves in place. The
    // keys' array is kept per thread from call to call: a long record has a
    // million waves, and fresh pages for them cost more than the ranking.
    thread_local std::vector<std::pair<double, std::size_t>> order;
    order.resize(waves.size());
    for (std::size_t i = 0; i < waves.size(); ++i)
        order[i] = {Key(waves[i], SortItem), i};
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Position i takes wave order[i].second: gathered in rank order into a
    // spare array kept per thread, then copied back. Unlike following the
    // permutation's cycles, the reads do not wait on one another, so a
    // record of a million waves (far beyond the caches) is not held up by
    // one memory access after the other.
    thread_local std::vector<TWaveProperty> ranked;
    ranked.resize(waves.size());
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < waves.size(); ++i) {
        if (i + kAhead < waves.size()) __builtin_prefetch(&waves[order[i + kAhead].second]);
        ranked[i] = waves[order[i].second];
    }
    std::copy(ranked.begin(), ranked.end(), waves.begin());
}

PeakStat::PeakStat() {
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < NumWaveFields; ++k)
            Symbol_waves[static_cast<std::size_t>(10 * j + k)] =
                std::string(WaveLabelTable[static_cast<std::size_t>(5 + k)].symbol) + "_" +
                WaveLabelTable[static_cast<std::size_t>(j)].symbol;
}

void PeakStat::PrepZeroCross(int /*ND*/) {
    Waves.clear();
}

void PeakStat::CeaseZeroCross() {
    Waves.clear();
}

ZeroCrossing PeakStat::ZeroCrossOnce(std::span<const double> d, int n, double DTsec,
                                     const TWaveProcessing& Method) {
    ZeroCrossing r;
    PrepZeroCross(n);
    struct Cease {
        PeakStat& engine;
        ~Cease() { engine.CeaseZeroCross(); }
    } cease{*this};
    ZeroCross(d, 0, n - 1, DTsec, DTsec, Method, r.NW, r.Stat, r.Hrms, r.st_Hmax);
    return r;
}

void PeakStat::ZeroCross(std::span<const double> d, int i1, int i2, double DTsec, double slopeSpacing,
                         const TWaveProcessing& Method, std::int32_t& NW, TWaveStat& WaveStat, double& Hrms,
                         double& st_Hmax) {
    if (i1 < 0 || (i2 >= i1 && static_cast<std::size_t>(i2) >= d.size()))
        throw core::RangeError("Range check error (ZeroCross)");
    for (TWaveProperty& w : WaveStat)
        for (int k = 0; k < NumWaveFields; ++k)
            WaveField(w, k) = core::MissingValue;
    Hrms = core::MissingValue;

    // Leading missing samples are tolerated, later ones are not.
    int h0 = i1;
    while (h0 < i2 && core::IsMissing(d[h0]))
        ++h0;
    if (h0 >= i2) return;
    for (int i = h0 + 1; i <= i2; ++i)
        if (core::IsMissing(d[i])) return;

    const Describer describe(d, h0, i2, DTsec, slopeSpacing, Method);

    const double L = Method.ZeroLevel;
    const bool up = Method.ZeroUp;
    // Room for about as many waves as there are crossings of the chosen direction.
    std::size_t crossings = 0;
    for (int i = h0; i < i2; ++i)
        crossings += up ? (d[i] < L && d[i + 1] >= L) : (d[i] > L && d[i + 1] <= L);
    Waves.clear();
    Waves.reserve(crossings);
    int nw = -1;
    WaveSpan s{0, 0, 0, 0, -1, 0};
    int h = h0;
    while (h + 1 < i2) {
        int w = 1;
        if (std::abs(d[h + 1] - L) < kFlat) {
            // A run on the level: its end decides.
            do
                ++w;
            while (h + w != i2 && !(std::abs(d[h + w] - L) > kFlat));
            // A touch that returns to the side it came from is no crossing; the
            // scan goes on from the run's end, which may start a run of its own.
            if (up ? (d[h] < L && d[h + w] < L) : (d[h] > L && d[h + w] > L)) {
                h += w;
                continue;
            }
        }
        const int idx = h + w;
        const double a = d[h], b = d[idx];
        if (up ? (a < L && L < b) : (a > L && L > b)) {
            const double x = w >= 2 ? h + w / 2.0 : h + (L - a) / (b - a);
            if (nw >= 0) {
                s.x1 = x;
                s.re = h;
                Waves.push_back(describe(s));
            }
            ++nw;
            s.x0 = x;
            s.rs = h + 1;
            s.v = Sq(b - L) / 3;
            s.I = -1;
        } else {
            s.v += (a - L) * (b - L) + Sq(b - a) / 3;
            if (nw >= 0) {
                if (w >= 2)
                    s.I = h + w / 2.0;
                else if (up ? (a > L && L > b) : (a < L && L < b))
                    s.I = h + (L - a) / (b - a);
            }
        }
        h += w;
    }
    // A record without a crossing holds no wave, like one with a single crossing.
    NW = std::max(nw, 0);
    if (nw < 1) return;

    const std::span<TWaveProperty> waves(Waves.data(), static_cast<std::size_t>(nw));
    ClassMean(waves, WaveStat[wcMean]);
    double sum2 = 0;
    for (const TWaveProperty& w : waves)
        sum2 += Sq(w.pp);
    Hrms = std::sqrt(sum2 / nw);
    RankWaves(waves, Method.SortItem);

    std::size_t imax = 0;
    if (Method.HmaxOption) {
        // Without any unimodal wave the highest ranked one stands.
        const auto it = std::find_if(waves.begin(), waves.end(), [](const auto& w) { return w.unimodal; });
        if (it != waves.end()) imax = static_cast<std::size_t>(it - waves.begin());
    }
    WaveStat[wcMax] = waves[imax];
    st_Hmax = waves[imax].st;
    if (nw >= 15) ClassMean(waves.first(static_cast<std::size_t>(nw / 3)), WaveStat[wcThird]);
    if (nw >= 30) ClassMean(waves.first(static_cast<std::size_t>(nw / 10)), WaveStat[wcTenth]);
}

} // namespace numerics
