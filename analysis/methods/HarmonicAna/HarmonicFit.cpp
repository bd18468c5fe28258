#include "analysis/methods/HarmonicAna/HarmonicFit.h"

#include "analysis/numerics/FftPlans.h"
#include "analysis/numerics/MatrixSolver.h"
#include "analysis/numerics/Statistics.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>

namespace harmonic {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

bool Valid(double v) {
    return v < core::MissingValueLimit;
}

// The range (max − min) and the largest magnitude of the valid samples.
struct TValidSpan {
    double range = 0, level = 0;
};
TValidSpan ValidSpan(std::span<const double> y, int n) {
    double lo = 0, hi = 0, level = 0;
    bool any = false;
    for (int t = 0; t < n; ++t) {
        const double v = y[static_cast<std::size_t>(t)];
        if (!Valid(v)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        level = std::max(level, std::fabs(v));
        any = true;
    }
    return {hi - lo, level};
}

// cos(ω_k t), sin(ω_k t) of several speeds for t = 0, 1, 2, ... by
// rotation, re-anchored on the exact values every few steps so that the
// error stays near the rounding. The passes over the samples spend most of
// their time here: the speeds lie side by side, kLanes of them turned at
// once (each by the same operations as alone), the count padded with
// speeds of 0.
class Oscillators {
  public:
    static constexpr std::size_t kLanes = 2;
    explicit Oscillators(std::span<const double> w)
        : c(Padded(w.size()), 1.0), s(c.size(), 0.0), w_(w.begin(), w.end()), cw_(c.size(), 1.0),
          sw_(c.size(), 0.0) {
        for (std::size_t k = 0; k < w.size(); ++k) {
            cw_[k] = std::cos(w[k]);
            sw_[k] = std::sin(w[k]);
        }
    }
    std::vector<double> c, s;
    void Next() {
        if (++t_ % 64 == 0) {
            const double t = static_cast<double>(t_);
            for (std::size_t k = 0; k < w_.size(); ++k) {
                const double x = w_[k] * t;
                c[k] = std::cos(x);
                s[k] = std::sin(x);
            }
            return;
        }
        using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
        const auto load = [](const std::vector<double>& v, std::size_t k) {
            Lanes x;
            std::memcpy(&x, v.data() + k, sizeof x);
            return x;
        };
        for (std::size_t k = 0; k < c.size(); k += kLanes) {
            const Lanes ck = load(c, k), sk = load(s, k), cw = load(cw_, k), sw = load(sw_, k);
            const Lanes c2 = ck * cw - sk * sw, s2 = sk * cw + ck * sw;
            std::memcpy(c.data() + k, &c2, sizeof c2);
            std::memcpy(s.data() + k, &s2, sizeof s2);
        }
    }

  private:
    static std::size_t Padded(std::size_t n) { return (n + kLanes - 1) / kLanes * kLanes; }
    std::vector<double> w_, cw_, sw_;
    long long t_ = 0;
};

// A complex number in long double, multiplied without the checks for
// infinities std::complex makes (every value here has magnitude one or is
// a finite sum).
struct Cx {
    long double re = 0, im = 0;
    Cx operator*(const Cx& o) const { return {re * o.re - im * o.im, re * o.im + im * o.re}; }
    Cx Conj() const { return {re, -im}; }
};

// Σ e^(ift) over the valid samples of a record, for f a speed or the sum or
// difference of two (radians per sample), in closed form: over a run of
// samples t < m, Σ e^(ift) = e^(if(m−1)/2)·sin(mf/2)/sin(f/2), each factor a
// product of the speeds' own exponentials at the runs' ends. Each speed
// costs one sine and cosine per end of a run; each sum, none. Summed
// directly where sin(f/2) nearly vanishes (f a whole multiple of 2π, which
// sparse sampling can bring about).
class ValidSums {
  public:
    // A speed's exponentials: e^(iw/2), and e^(iwm/2) at each end m.
    struct Speed {
        long double w = 0;
        Cx half{1, 0};
        std::vector<Cx> at;
    };

    // Every sample of t = 0..n−1 valid.
    explicit ValidSums(int n) : runs_{{0, n}}, ends_{{n, 1}}, count_(n) {}
    ValidSums(std::span<const double> y, int n) {
        for (int t = 0; t < n;) {
            if (!Valid(y[static_cast<std::size_t>(t)])) {
                ++t;
                continue;
            }
            const int begin = t;
            while (t < n && Valid(y[static_cast<std::size_t>(t)]))
                ++t;
            runs_.emplace_back(begin, t);
            count_ += t - begin;
            if (begin > 0) ends_.push_back({begin, -1});
            ends_.push_back({t, 1});
        }
    }
    int Count() const { return count_; }

    Speed Of(long double w) const {
        Speed e;
        e.w = w;
        e.half = {std::cos(w / 2), std::sin(w / 2)};
        for (const End& end : ends_) {
            const long double x = w * end.m / 2;
            e.at.push_back({std::cos(x), std::sin(x)});
        }
        return e;
    }

    // Σ e^(i(a + sign·b)t) over the valid samples; b null: Σ e^(iat).
    Cx Sum(const Speed& a, const Speed* b, int sign) const {
        const auto with = [&](const Cx& x, const Cx& y) { return sign > 0 ? x * y : x * y.Conj(); };
        const Cx h = b ? with(a.half, b->half) : a.half;
        if (std::fabs(h.im) < 1e-7L) return Directly(b ? a.w + sign * b->w : a.w);
        Cx sum;
        for (std::size_t k = 0; k < ends_.size(); ++k) {
            const Cx A = b ? with(a.at[k], b->at[k]) : a.at[k];
            const Cx B = A * h.Conj();
            const long double r = ends_[k].sign * A.im / h.im;
            sum.re += B.re * r;
            sum.im += B.im * r;
        }
        return sum;
    }

  private:
    Cx Directly(long double f) const {
        if (f == 0) return {static_cast<long double>(count_), 0};
        Cx sum;
        for (const auto& [begin, end] : runs_)
            for (int t = begin; t < end; ++t) {
                sum.re += std::cos(f * t);
                sum.im += std::sin(f * t);
            }
        return sum;
    }

    struct End {
        int m, sign; // a run's end (+1) or beginning (−1)
    };
    std::vector<std::pair<int, int>> runs_;
    std::vector<End> ends_;
    int count_ = 0;
};

// The basis functions at one sample: 1, the cosine-like terms (solitary,
// then pairs' C_p), the sine-like terms (solitary, then pairs' S_p).
class Basis {
  public:
    Basis(std::span<const double> omega, std::span<const TPairTide> pairs)
        : ns_(static_cast<int>(omega.size())), np_(static_cast<int>(pairs.size())), pairs_(pairs),
          osc_(Speeds(omega, pairs)) {
        phi.assign(static_cast<std::size_t>(Size()), 0.0);
        Fill(phi.data());
    }
    int N() const { return ns_ + np_; }
    int Size() const { return 2 * N() + 1; }
    int Soli() const { return ns_; }
    void Next() {
        osc_.Next();
        Fill(phi.data());
    }
    // The next sample's basis functions into f[0..Size()−1] instead of phi.
    void NextInto(double* f) {
        osc_.Next();
        Fill(f);
    }
    std::vector<double> phi;

  private:
    // The solitary terms' speeds, then the pairs' mains, then their
    // subordinates.
    static std::vector<double> Speeds(std::span<const double> omega, std::span<const TPairTide> pairs) {
        std::vector<double> w(omega.begin(), omega.end());
        for (const TPairTide& p : pairs)
            w.push_back(p.w1);
        for (const TPairTide& p : pairs)
            w.push_back(p.w2);
        return w;
    }
    void Fill(double* f) const {
        const int N = ns_ + np_;
        const double* c = osc_.c.data();
        const double* s = osc_.s.data();
        f[0] = 1;
        for (int k = 0; k < ns_; ++k) {
            f[1 + k] = c[k];
            f[N + 1 + k] = s[k];
        }
        for (int p = 0; p < np_; ++p) {
            const TPairTide& pr = pairs_[static_cast<std::size_t>(p)];
            const int m = ns_ + p, u = ns_ + np_ + p; // the main's oscillator, the subordinate's
            f[ns_ + 1 + p] = c[m] + pr.PC * c[u] - pr.PS * s[u];
            f[N + ns_ + 1 + p] = s[m] + pr.PS * c[u] + pr.PC * s[u];
        }
    }
    int ns_, np_;
    std::span<const TPairTide> pairs_;
    Oscillators osc_;
};

// Coefficients of a fit (a[0] the constant, a[1..N] and b[1..N] as the
// basis orders its cosine- and sine-like terms) and where its prediction
// of the samples t = 0, 1, ... goes.
struct TPrediction {
    std::span<const double> a, b;
    std::span<double> out;
};

// The predictions of several fits of the same terms over count samples, in
// one pass that turns the basis once for all of them.
void PredictEach(std::span<const double> omega, std::span<const TPairTide> pairs, int count,
                 std::span<const TPrediction> fits) {
    Basis basis(omega, pairs);
    const int N = basis.N(), M = basis.Size();
    const std::vector<double>& phi = basis.phi;
    // Each sample's sum runs over the terms in order; kBlock samples at a
    // time (their basis functions row by row), their sums side by side, so
    // that they advance together instead of one long chain of additions
    // per sample.
    constexpr int kBlock = 8;
    std::vector<double> block(static_cast<std::size_t>(M * kBlock));
    std::copy(phi.begin(), phi.end(), block.begin());
    for (int t0 = 0; t0 < count; t0 += kBlock) {
        const int m = std::min(kBlock, count - t0);
        for (int j = t0 == 0 ? 1 : 0; j < m; ++j)
            basis.NextInto(block.data() + static_cast<std::ptrdiff_t>(j) * M);
        for (const TPrediction& fit : fits) {
            double v[kBlock];
            for (double& x : v)
                x = fit.a[0];
            for (int k = 1; k <= N; ++k) {
                const double ak = fit.a[static_cast<std::size_t>(k)], bk = fit.b[static_cast<std::size_t>(k)];
                const double* f = block.data();
                for (int j = 0; j < kBlock; ++j)
                    v[j] += ak * f[j * M + k] + bk * f[j * M + N + k];
            }
            for (int j = 0; j < m; ++j)
                fit.out[static_cast<std::size_t>(t0 + j)] = v[j];
        }
    }
}

} // namespace

double RecordHours(int NS, double dtDays) {
    return dtDays * 24.0 * (NS - 1);
}

std::array<bool, kNumTides> SelectByPreset(int preset, double Thours, double Pind) {
    static constexpr int kCounts[] = {4, 10, 13, 60, -1};
    const int c = kCounts[std::clamp(preset, 0, 4)];
    std::array<bool, kNumTides> chosen{};
    for (int i = 0; i < kNumTides; ++i) {
        bool on = c == 60;
        if (!on) {
            // Entry 0 is compared before the bound, so the free choice starts with M2.
            const std::string sym = TideConstituents[static_cast<std::size_t>(i)].symbol;
            for (int k = 0; k == 0 || k < c; ++k) {
                if (k >= static_cast<int>(MainTides.size())) break;
                if (sym == MainTides[static_cast<std::size_t>(k)]) {
                    on = true;
                    break;
                }
            }
        }
        if (on && !(Thours >= 360.0 / Speed(i) * Pind)) on = false;
        chosen[static_cast<std::size_t>(i)] = on;
    }
    return chosen;
}

double HoursFromArgumentsToFirstSample(core::TDateTime startTime, core::TDateTime middle,
                                       double clockAheadOfUTHours) {
    const double argumentsInstant = std::floor(middle) + clockAheadOfUTHours / 24.0;
    return (startTime - argumentsInstant) * 24.0;
}

TPairSearch SelectPairTides(const std::array<bool, kNumTides>& checked, double Thours, double Proar,
                            const TAstroArguments& astro, double hoursToFirstSample) {
    TPairSearch r;
    for (int i = 0; i < kNumTides; ++i)
        if (checked[static_cast<std::size_t>(i)]) r.IDused.push_back(i);
    const int n = static_cast<int>(r.IDused.size());
    if (n == 0) return r;
    std::vector<double> amp(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        amp[static_cast<std::size_t>(k)] =
            TideConstituents[static_cast<std::size_t>(r.IDused[static_cast<std::size_t>(k)])].relamp;
    std::vector<int32_t> idx(r.IDused.begin(), r.IDused.end());
    numerics::HeapSortIndexed(false, n, amp, idx);
    r.IDused.assign(idx.begin(), idx.end());

    std::array<bool, kNumTides> paired{};
    for (int a = 0; a + 1 < n; ++a) {
        const auto i = static_cast<std::size_t>(r.IDused[static_cast<std::size_t>(a)]);
        for (int b = a + 1; b < n; ++b) {
            const auto j = static_cast<std::size_t>(r.IDused[static_cast<std::size_t>(b)]);
            const double si = Speed(static_cast<int>(i)), sj = Speed(static_cast<int>(j));
            if (!(std::fabs(si - sj) * Thours / 360.0 < Proar)) continue;
            // Disjoint pairs: a row tied twice would leave a term without frequency.
            if (paired[i] || paired[j]) continue;
            const double ri = TideConstituents[i].relamp * astro.f[i];
            if (TideConstituents[i].relamp == 0 || ri == 0) continue;
            TPairTide p;
            p.TideID1 = static_cast<uint8_t>(i);
            p.TideID2 = static_cast<uint8_t>(j);
            const double ratio = TideConstituents[j].relamp * astro.f[j] / ri;
            const double d = (astro.V_u[j] - astro.V_u[i]) + (sj - si) * kDeg * hoursToFirstSample;
            p.PC = ratio * std::cos(d);
            p.PS = ratio * std::sin(d);
            paired[i] = paired[j] = true;
            r.Pairs.push_back(p);
        }
    }
    for (const TPairTide& p : r.Pairs) {
        if (!r.Text.empty()) r.Text += ", ";
        r.Text +=
            std::string(TideConstituents[p.TideID1].symbol) + "(" + TideConstituents[p.TideID2].symbol + ")";
    }
    if (r.Pairs.empty()) r.Text = "なし";
    return r;
}

double PlausibleRelAmp(int row) {
    std::array<double, kSpecies> unit;
    unit.fill(1.0);
    return PlausibleAmplitude(row, unit);
}

double PlausibleAmplitude(int row, const std::array<double, kSpecies>& level) {
    const TTideConstituent& c = TideConstituents[static_cast<std::size_t>(row)];
    const auto levelOf = [&level](const TTideConstituent& t) {
        const auto sp = static_cast<std::size_t>(t.cT);
        return sp < level.size() ? level[sp] : 0.0;
    };
    if (c.relamp > 0) return c.relamp * levelOf(c);
    // The astronomical tides each compound one is formed of (a difference
    // counted as a sum: the interaction's size is the same).
    static const struct {
        const char* sym;
        std::array<const char*, 3> parents;
    } kParents[] = {
        {"MSf", {"M2", "S2"}},        {"MP1", {"M2", "P1"}},        {"OQ2", {"O1", "Q1"}},
        {"MNS2", {"M2", "N2", "S2"}}, {"OP2", {"O1", "P1"}},        {"MKS2", {"M2", "K2", "S2"}},
        {"MSN2", {"M2", "S2", "N2"}}, {"KJ2", {"K1", "J1"}},        {"2SM2", {"S2", "S2", "M2"}},
        {"MO3", {"M2", "O1"}},        {"M3", {"M2", "M2", "M2"}},   {"SO3", {"S2", "O1"}},
        {"MK3", {"M2", "K1"}},        {"SK3", {"S2", "K1"}},        {"MN4", {"M2", "N2"}},
        {"M4", {"M2", "M2"}},         {"SN4", {"S2", "N2"}},        {"MS4", {"M2", "S2"}},
        {"MK4", {"M2", "K2"}},        {"S4", {"S2", "S2"}},         {"SK4", {"S2", "K2"}},
        {"2MN6", {"M2", "M2", "N2"}}, {"M6", {"M2", "M2", "M2"}},   {"MSN6", {"M2", "S2", "N2"}},
        {"2MS6", {"M2", "M2", "S2"}}, {"2MK6", {"M2", "M2", "K2"}}, {"2SM6", {"S2", "S2", "M2"}},
        {"MSK6", {"M2", "S2", "K2"}},
    };
    // A tenth of the strongest astronomical tide per order of interaction
    // (of M2 on a coast keeping the catalogue's levels).
    constexpr double kPerOrder = 0.1;
    double strongest = 0;
    for (const TTideConstituent& t : TideConstituents)
        strongest = std::max(strongest, t.relamp * levelOf(t));
    if (!(strongest > 0)) return 0;
    for (const auto& e : kParents) {
        if (std::string(e.sym) != c.symbol) continue;
        double product = 1;
        int order = 0;
        std::vector<std::string> distinct;
        for (const char* p : e.parents) {
            if (!p) continue;
            const TTideConstituent& parent = TideConstituents[static_cast<std::size_t>(RowOfSymbol(p))];
            product *= parent.relamp * levelOf(parent);
            ++order;
            if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.emplace_back(p);
        }
        // Ways to form it: the multinomial count of its parents (2 for
        // M2·S2, 3 for M2²·S2, 6 for M2·S2·K2).
        double ways = 1;
        for (int k = 2; k <= order; ++k)
            ways *= k;
        for (const std::string& d : distinct) {
            int m = 0;
            for (const char* p : e.parents)
                if (p && d == p) ++m;
            for (int k = 2; k <= m; ++k)
                ways /= static_cast<double>(k);
        }
        return ways * product * std::pow(kPerOrder / strongest, order - 1);
    }
    return 0;
}

std::array<double, kSpecies> BandMeanSquares(std::span<const double> y, std::span<const double> pred,
                                             double dtDays) {
    std::array<double, kSpecies> ms{};
    const int n = static_cast<int>(y.size());
    if (n < 2 || !(dtDays > 0) || (!pred.empty() && pred.size() != y.size())) return ms;
    double mean = 0;
    int valid = 0;
    for (int t = 0; t < n; ++t)
        if (Valid(y[static_cast<std::size_t>(t)])) {
            mean += y[static_cast<std::size_t>(t)] - (pred.empty() ? 0.0 : pred[static_cast<std::size_t>(t)]);
            ++valid;
        }
    if (valid == 0) return ms;
    mean /= valid;
    // A short record is padded with zeros: its spectrum, finer than one bin
    // a cycle over the record, keeps a line's main lobe in its species'
    // band (the energy is the same, Parseval's sum over more bins).
    const int m = n < (1 << 16) ? 4 * n : n;
    numerics::RealArray r(static_cast<std::size_t>(m), 0.0);
    for (int t = 0; t < n; ++t)
        if (Valid(y[static_cast<std::size_t>(t)]))
            r[static_cast<std::size_t>(t)] = y[static_cast<std::size_t>(t)] -
                                             (pred.empty() ? 0.0 : pred[static_cast<std::size_t>(t)]) - mean;
    numerics::ComplexArray X(static_cast<std::size_t>(m / 2 + 1));
    numerics::FftPlansFor(m)->RealForward(r.data(), X.data());
    // Bin k lies at 360·k/(m·hours per sample) degrees per hour.
    const double degPerBin = 360.0 / (m * 24.0 * dtDays);
    for (int k = 1; k <= m / 2; ++k) {
        const double deg = k * degPerBin;
        const long sp = std::lround(deg / 15.0);
        if (sp < 1 || sp >= kSpecies || std::fabs(deg - 15.0 * static_cast<double>(sp)) >= 7.5) continue;
        const numerics::TComplex& x = X[static_cast<std::size_t>(k)];
        // Both sides of the spectrum but at the Nyquist bin.
        const double sides = 2 * k == m ? 1 : 2;
        ms[static_cast<std::size_t>(sp)] += sides * (x.Re * x.Re + x.Im * x.Im) / (double(m) * valid);
    }
    return ms;
}

std::array<double, kSpecies> SpeciesLevels(const std::array<double, kSpecies>& meanSquare) {
    std::array<double, kSpecies> sumSq{}, level{};
    for (const TTideConstituent& t : TideConstituents)
        if (t.cT >= 0 && t.cT < kSpecies) sumSq[static_cast<std::size_t>(t.cT)] += t.relamp * t.relamp;
    for (std::size_t sp = 0; sp < level.size(); ++sp)
        level[sp] = sumSq[sp] > 0 ? std::sqrt(2 * std::max(0.0, meanSquare[sp]) / sumSq[sp]) : 0.0;
    return level;
}

namespace {

// A shown value that its constituents left out plausibly move by less than
// this share stands for its row.
constexpr double kCarriedAtMost = 0.1;

// The level of each species that compound tides and overtides arise from:
// the species' strongest astronomical constituent as a fit shows it
// (`shown`, per row, with its nodal factor `f`; 0 where the fit shows no
// value of its own), over its mean relative amplitude, where the
// astronomical constituents of the species the fit leaves out (`fitted`
// false) plausibly make less than kCarriedAtMost of that value, each at
// the catalogue's amplitude at `level` times the share a term alone takes
// up of it over the n samples (|sin(nδ/2) / (n·sin(δ/2))|, δ the speeds'
// difference per sample); else `level`, the band's energy, which holds
// the species' other constituents and the weather beside it.
std::array<double, kSpecies> ParentLevels(const std::array<double, kNumTides>& shown,
                                          const std::array<bool, kNumTides>& fitted,
                                          const std::array<double, kNumTides>& f,
                                          const std::array<double, kSpecies>& level, int n, double dtDays) {
    std::array<double, kSpecies> out = level;
    const double perSample = 24.0 * kDeg * dtDays;
    for (std::size_t sp = 1; sp < out.size(); ++sp) {
        int top = -1;
        for (int row = 0; row < kNumTides; ++row) {
            const TTideConstituent& t = TideConstituents[static_cast<std::size_t>(row)];
            if (static_cast<std::size_t>(t.cT) == sp && t.relamp > 0 &&
                (top < 0 || t.relamp > TideConstituents[static_cast<std::size_t>(top)].relamp))
                top = row;
        }
        if (top < 0) continue;
        const auto q = static_cast<std::size_t>(top);
        if (!(shown[q] > 0) || !(f[q] > 0)) continue;
        double carried = 0;
        for (int k = 0; k < kNumTides; ++k) {
            const TTideConstituent& t = TideConstituents[static_cast<std::size_t>(k)];
            if (fitted[static_cast<std::size_t>(k)] || static_cast<std::size_t>(t.cT) != sp ||
                !(t.relamp > 0))
                continue;
            const double half = (Speed(k) - Speed(top)) * perSample / 2;
            const double below = n * std::sin(half);
            carried += t.relamp * level[sp] * f[static_cast<std::size_t>(k)] *
                       (std::fabs(below) > 0 ? std::min(1.0, std::fabs(std::sin(n * half) / below)) : 1.0);
        }
        if (carried < kCarriedAtMost * shown[q]) out[sp] = shown[q] / (f[q] * TideConstituents[q].relamp);
    }
    return out;
}

} // namespace

int FindPairTide(std::span<const TPairTide> pairs, int row, bool& IsMain) {
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].TideID1 == row) {
            IsMain = true;
            return static_cast<int>(k);
        }
        if (pairs[k].TideID2 == row) {
            IsMain = false;
            return static_cast<int>(k);
        }
    }
    return -1;
}

namespace {

// The normal equations of the fit over the valid samples: A (symmetric,
// both triangles filled) and the right-hand side; valid 0 when no sample is.
struct NormalEquations {
    numerics::TMatrix A;
    numerics::TVector rhs;
    int valid = 0;
};

// Every column of a fit is made of a few sinusoids ("atoms"): a solitary
// term's own, a pair's main and subordinate. Their products over the valid
// samples have closed forms (ValidSums).
struct ColumnAtoms {
    struct Part {
        int atom;
        double c, s; // weights of cos and sin of the atom
    };
    std::vector<long double> atom;         // speeds, radians per sample
    std::vector<std::vector<Part>> column; // per column; the constant's empty
};

ColumnAtoms AtomsOfColumns(std::span<const double> omega, std::span<const TPairTide> pairs) {
    const int Ns = static_cast<int>(omega.size());
    const int N = Ns + static_cast<int>(pairs.size());
    ColumnAtoms c;
    c.atom.assign(omega.begin(), omega.end());
    for (const TPairTide& p : pairs)
        c.atom.insert(c.atom.end(), {p.w1, p.w2});
    c.column.resize(static_cast<std::size_t>(2 * N + 1));
    for (int k = 0; k < Ns; ++k) {
        c.column[static_cast<std::size_t>(1 + k)] = {{k, 1, 0}};
        c.column[static_cast<std::size_t>(N + 1 + k)] = {{k, 0, 1}};
    }
    for (int p = 0; p < N - Ns; ++p) {
        const TPairTide& pr = pairs[static_cast<std::size_t>(p)];
        const int a1 = Ns + 2 * p, a2 = a1 + 1;
        // C_p = cos w1t + PC cos w2t − PS sin w2t; S_p = sin w1t + PS cos w2t + PC sin w2t.
        c.column[static_cast<std::size_t>(Ns + 1 + p)] = {{a1, 1, 0}, {a2, pr.PC, -pr.PS}};
        c.column[static_cast<std::size_t>(N + Ns + 1 + p)] = {{a1, 0, 1}, {a2, pr.PS, pr.PC}};
    }
    return c;
}

// The products over the valid samples (sums) of a sinusoid of speed w
// (radians per sample) with the fit's columns (gc: its cosine, gs: its
// sine; atoms: the exponentials of cols.atom) and with itself, in closed
// form: no pass over the samples.
struct ProbeProducts {
    std::vector<double> gc, gs;
    double cc = 0, cs = 0, ss = 0;
};

ProbeProducts ProductsWithColumns(const ColumnAtoms& cols, const ValidSums& sums,
                                  const std::vector<ValidSums::Speed>& atoms, double w) {
    const std::size_t K = cols.atom.size();
    const ValidSums::Speed x = sums.Of(w);
    std::vector<long double> ccos(K), csin(K), scos(K), ssin(K); // atom's cos or sin times w's cos or sin
    for (std::size_t a = 0; a < K; ++a) {
        const Cx d = sums.Sum(atoms[a], &x, -1), p = sums.Sum(atoms[a], &x, 1);
        ccos[a] = (d.re + p.re) / 2, ssin[a] = (d.re - p.re) / 2;
        csin[a] = (p.im - d.im) / 2, scos[a] = (p.im + d.im) / 2;
    }
    const Cx one = sums.Sum(x, nullptr, 1), two = sums.Sum(x, &x, 1);
    const long double c0 = one.re, s0 = one.im;
    const long double cc = (sums.Count() + two.re) / 2, ss = (sums.Count() - two.re) / 2, cs = two.im / 2;
    ProbeProducts q;
    const std::size_t M = cols.column.size();
    q.gc.assign(M, 0.0);
    q.gs.assign(M, 0.0);
    q.gc[0] = static_cast<double>(c0);
    q.gs[0] = static_cast<double>(s0);
    for (std::size_t i = 1; i < M; ++i) {
        long double vc = 0, vs = 0;
        for (const ColumnAtoms::Part& part : cols.column[i]) {
            const auto a = static_cast<std::size_t>(part.atom);
            vc += part.c * ccos[a] + part.s * scos[a];
            vs += part.c * csin[a] + part.s * ssin[a];
        }
        q.gc[i] = static_cast<double>(vc);
        q.gs[i] = static_cast<double>(vs);
    }
    q.cc = static_cast<double>(cc), q.cs = static_cast<double>(cs), q.ss = static_cast<double>(ss);
    return q;
}

NormalEquations BuildNormalEquations(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                                     std::span<const double> y, bool withRhs = true) {
    NormalEquations e;
    if (n <= 0 || y.size() < static_cast<std::size_t>(n)) return e;
    const int N = static_cast<int>(omega.size()) + static_cast<int>(pairs.size());
    const int M = 2 * N + 1;
    e.A = numerics::TMatrix(M, M);
    e.rhs.assign(static_cast<std::size_t>(M), 0.0);
    numerics::TMatrix& A = e.A;

    // No pass over the samples is needed for the matrix (AtomsOfColumns).
    const ColumnAtoms cols = AtomsOfColumns(omega, pairs);
    const std::vector<long double>& atom = cols.atom;
    const std::vector<std::vector<ColumnAtoms::Part>>& column = cols.column;
    using Part = ColumnAtoms::Part;
    const int K = static_cast<int>(atom.size());
    // Σ cos a·t, Σ sin a·t and the products of two atoms (cos·cos, sin·sin,
    // cos a·sin b) over the valid samples.
    const auto KK = static_cast<std::size_t>(K) * static_cast<std::size_t>(K);
    std::vector<long double> sc(static_cast<std::size_t>(K)), ss(static_cast<std::size_t>(K)), gcc(KK),
        gss(KK), gcs(KK);
    const auto at = [K](int a, int b) {
        return static_cast<std::size_t>(a) * static_cast<std::size_t>(K) + static_cast<std::size_t>(b);
    };
    const ValidSums sums(y, n);
    std::vector<ValidSums::Speed> speed;
    for (long double w : atom)
        speed.push_back(sums.Of(w));
    for (int a = 0; a < K; ++a) {
        const ValidSums::Speed& wa = speed[static_cast<std::size_t>(a)];
        const Cx one = sums.Sum(wa, nullptr, 1);
        sc[static_cast<std::size_t>(a)] = one.re;
        ss[static_cast<std::size_t>(a)] = one.im;
        for (int b = a; b < K; ++b) {
            const ValidSums::Speed& wb = speed[static_cast<std::size_t>(b)];
            const Cx d = sums.Sum(wa, &wb, -1), p = sums.Sum(wa, &wb, 1);
            gcc[at(a, b)] = gcc[at(b, a)] = (d.re + p.re) / 2;
            gss[at(a, b)] = gss[at(b, a)] = (d.re - p.re) / 2;
            // Σ cos(a t)·sin(b t), and Σ cos(b t)·sin(a t)
            gcs[at(a, b)] = (p.im - d.im) / 2;
            gcs[at(b, a)] = (p.im + d.im) / 2;
        }
    }
    const int valid = sums.Count();
    e.valid = valid;
    if (valid == 0) return e;
    A(0, 0) = valid;
    for (int i = 1; i < M; ++i) {
        long double sum = 0;
        for (const Part& p : column[static_cast<std::size_t>(i)])
            sum += p.c * sc[static_cast<std::size_t>(p.atom)] + p.s * ss[static_cast<std::size_t>(p.atom)];
        A(0, i) = A(i, 0) = static_cast<double>(sum);
        for (int j = i; j < M; ++j) {
            long double v = 0;
            for (const Part& p : column[static_cast<std::size_t>(i)])
                for (const Part& q : column[static_cast<std::size_t>(j)]) {
                    const int a = p.atom, b = q.atom;
                    v += p.c * q.c * gcc[at(a, b)] + p.s * q.s * gss[at(a, b)] + p.c * q.s * gcs[at(a, b)] +
                         p.s * q.c * gcs[at(b, a)];
                }
            A(i, j) = A(j, i) = static_cast<double>(v);
        }
    }
    if (!withRhs) return e;

    // The right-hand side: one pass over the valid samples.
    Basis basis(omega, pairs);
    const double* __restrict phi = basis.phi.data();
    double* __restrict rhs = e.rhs.data();
    for (int t = 0; t < n; ++t) {
        if (t > 0) basis.Next();
        const double v = y[static_cast<std::size_t>(t)];
        if (!Valid(v)) continue;
        for (int j = 0; j < M; ++j)
            rhs[j] += v * phi[j];
    }
    return e;
}

} // namespace

namespace {

// HarmonicLeastSquares from the normal equations of its terms (N of them).
bool SolveNormalEquations(NormalEquations e, int N, std::vector<double>& a, std::vector<double>& b) {
    if (e.valid == 0) return false;
    const int M = 2 * N + 1;
    numerics::TVector& rhs = e.rhs;
    if (!numerics::CroutSolve(M, e.A, rhs)) return false;
    for (double x : rhs)
        if (!std::isfinite(x)) return false;
    a.assign(static_cast<std::size_t>(N + 1), 0.0);
    b.assign(static_cast<std::size_t>(N + 1), 0.0);
    a[0] = rhs[0];
    for (int k = 1; k <= N; ++k) {
        a[static_cast<std::size_t>(k)] = rhs[static_cast<std::size_t>(k)];
        b[static_cast<std::size_t>(k)] = rhs[static_cast<std::size_t>(N + k)];
    }
    return true;
}

// The least squares of a check's terms solved from their normal equations
// as the fit solves them (solved), and their prediction, which the check
// makes in the pass over the samples it takes for its own residual.
struct TSolvedFit {
    bool solved = false;
    std::vector<double> a, b, pred;
};

} // namespace

bool HarmonicLeastSquares(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                          std::span<const double> y, std::vector<double>& a, std::vector<double>& b) {
    return SolveNormalEquations(BuildNormalEquations(omega, pairs, n, y),
                                static_cast<int>(omega.size() + pairs.size()), a, b);
}

namespace {

// RecordStrengths; `whole`, when given, the normal equations of the same
// terms over y, whose right-hand side holds the solitary terms' products
// with the record (only the pairs' mains then take a pass over it).
std::vector<double> RecordStrengthsOf(std::span<const double> omega, std::span<const TPairTide> pairs,
                                      std::span<const int> rows, int n, std::span<const double> y,
                                      const std::array<double, kSpecies>& levels,
                                      const NormalEquations* whole) {
    std::vector<double> speed(omega.begin(), omega.end());
    for (const TPairTide& p : pairs)
        speed.push_back(p.w1);
    const std::size_t N = speed.size();
    std::vector<double> strength(N, 0.0);
    if (N == 0 || n <= 0 || y.size() < static_cast<std::size_t>(n)) return strength;
    // Each term fitted alone with the mean: its products with itself and
    // the constant over the valid samples in closed form, with the record
    // from the normal equations' right-hand side where given, else in one
    // pass.
    struct Sums {
        double c = 0, s = 0, cc = 0, cs = 0, ss = 0, yc = 0, ys = 0;
    };
    std::vector<Sums> sums(N);
    const ValidSums valid(y, n);
    const double count = valid.Count();
    if (count == 0) return strength;
    for (std::size_t k = 0; k < N; ++k) {
        const ValidSums::Speed e = valid.Of(speed[k]);
        const Cx one = valid.Sum(e, nullptr, 1), two = valid.Sum(e, &e, 1);
        Sums& m = sums[k];
        m.c = static_cast<double>(one.re), m.s = static_cast<double>(one.im);
        m.cc = static_cast<double>((count + two.re) / 2), m.ss = static_cast<double>((count - two.re) / 2);
        m.cs = static_cast<double>(two.im / 2);
    }
    const std::size_t fromRhs = whole && whole->valid > 0 ? omega.size() : 0;
    for (std::size_t k = 0; k < fromRhs; ++k) {
        sums[k].yc = whole->rhs[1 + k];
        sums[k].ys = whole->rhs[N + 1 + k];
    }
    double sy = 0;
    if (whole && whole->valid > 0) sy = whole->rhs[0];
    if (fromRhs < N || !(whole && whole->valid > 0)) {
        Oscillators osc(std::span<const double>(speed).subspan(fromRhs));
        const std::size_t K = N - fromRhs;
        std::vector<double> yc(K, 0.0), ys(K, 0.0);
        for (int t = 0; t < n; ++t) {
            if (t > 0) osc.Next();
            const double v = y[static_cast<std::size_t>(t)];
            if (!Valid(v)) continue;
            if (!(whole && whole->valid > 0)) sy += v;
            for (std::size_t k = 0; k < K; ++k) {
                yc[k] += v * osc.c[k];
                ys[k] += v * osc.s[k];
            }
        }
        for (std::size_t k = 0; k < K; ++k) {
            sums[fromRhs + k].yc = yc[k];
            sums[fromRhs + k].ys = ys[k];
        }
    }
    const double mean = sy / count;
    std::vector<double> alone(N, 0.0);
    for (std::size_t k = 0; k < N; ++k) {
        // About the mean: the 2×2 system of the cosine and sine.
        const Sums& m = sums[k];
        const double cc = m.cc - m.c * m.c / count, cs = m.cs - m.c * m.s / count,
                     ss = m.ss - m.s * m.s / count;
        const double yc = m.yc - mean * m.c, ys = m.ys - mean * m.s;
        const double det = cc * ss - cs * cs;
        if (!(det > 0)) continue;
        alone[k] = std::hypot((ss * yc - cs * ys) / det, (cc * ys - cs * yc) / det);
    }
    // Terms the record cannot tell apart: a term fitted alone takes up half
    // or more of the other (over the whole record), one by one or through a
    // chain. Fitted alone, each takes up what the record holds about both,
    // so the record ranks neither against the other: inside such a group
    // the strongest's amplitude is shared in proportion to what the coast
    // plausibly holds of each (the catalogue at the record's level of their
    // species).
    std::vector<std::size_t> group(N);
    for (std::size_t k = 0; k < N; ++k)
        group[k] = k;
    const auto root = [&group](std::size_t k) {
        while (group[k] != k)
            k = group[k] = group[group[k]];
        return k;
    };
    const ValidSums overRecord(n);
    std::vector<ValidSums::Speed> exps;
    for (double w : speed)
        exps.push_back(overRecord.Of(w));
    for (std::size_t k = 0; k < N; ++k)
        for (std::size_t l = k + 1; l < N; ++l) {
            const Cx d = overRecord.Sum(exps[k], &exps[l], -1);
            const double overlap = std::hypot(static_cast<double>(d.re), static_cast<double>(d.im)) / n;
            if (overlap >= 0.5) group[root(l)] = root(k);
        }
    const auto plausible = [&](std::size_t k) {
        return k < rows.size() ? PlausibleAmplitude(rows[k], levels) : 0.0;
    };
    for (std::size_t k = 0; k < N; ++k) {
        double strongest = 0, top = 0;
        for (std::size_t l = 0; l < N; ++l)
            if (root(l) == root(k)) {
                strongest = std::max(strongest, alone[l]);
                top = std::max(top, plausible(l));
            }
        strength[k] = top > 0 ? strongest * plausible(k) / top : alone[k];
    }
    return strength;
}

} // namespace

std::vector<double> RecordStrengths(std::span<const double> omega, std::span<const TPairTide> pairs,
                                    std::span<const int> rows, int n, std::span<const double> y,
                                    const std::array<double, kSpecies>& levels) {
    return RecordStrengthsOf(omega, pairs, rows, n, y, levels, nullptr);
}

namespace {

// InseparableTerms from the normal equations e of its terms over y.
std::vector<int> InseparableTermsOf(const NormalEquations& e, std::span<const double> omega,
                                    std::span<const TPairTide> pairs, int n, std::span<const double> y,
                                    std::span<const double> strength) {
    const int N = static_cast<int>(omega.size() + pairs.size());
    std::vector<int> out;
    if (e.valid == 0 || N == 0) return out;
    const numerics::TMatrix& A = e.A;
    const int M = 2 * N + 1;
    // Columns scaled to unit length: the pivots below are then the share of
    // a column that the columns kept before it leave unexplained, whatever
    // the data's unit.
    std::vector<double> scale(static_cast<std::size_t>(M), 0.0);
    for (int i = 0; i < M; ++i)
        scale[static_cast<std::size_t>(i)] = A(i, i) > 0 ? 1 / std::sqrt(A(i, i)) : 0.0;
    const auto B = [&](int i, int j) {
        return A(i, j) * scale[static_cast<std::size_t>(i)] * scale[static_cast<std::size_t>(j)];
    };
    // Cholesky factor of the kept columns, grown one column at a time.
    std::vector<int> kept;
    std::vector<std::vector<double>> L;
    const auto tryAdd = [&](int c) {
        if (scale[static_cast<std::size_t>(c)] == 0) return false;
        std::vector<double> z(kept.size() + 1);
        double D = B(c, c);
        for (std::size_t j = 0; j < kept.size(); ++j) {
            double v = B(kept[j], c);
            for (std::size_t i = 0; i < j; ++i)
                v -= L[j][i] * z[i];
            z[j] = v / L[j][j];
            D -= z[j] * z[j];
        }
        if (!(D >= kLeastSeparation)) return false;
        z[kept.size()] = std::sqrt(D);
        kept.push_back(c);
        L.push_back(std::move(z));
        return true;
    };
    tryAdd(0);
    std::vector<int> order(static_cast<std::size_t>(N));
    for (int k = 0; k < N; ++k)
        order[static_cast<std::size_t>(k)] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto sa = static_cast<std::size_t>(a), sb = static_cast<std::size_t>(b);
        return (sa < strength.size() ? strength[sa] : 0.0) > (sb < strength.size() ? strength[sb] : 0.0);
    });
    // The record's range over its valid samples: a term can exceed it only
    // by cancelling another that the record does not tell apart from it.
    const auto span = ValidSpan(y, n);
    const double range = span.range, level = span.level;
    // Coefficients of the kept columns from the factor (forward, then back).
    const auto amplitudesWithin = [&] {
        const std::size_t m = kept.size();
        std::vector<double> w(m), x(m);
        for (std::size_t j = 0; j < m; ++j) {
            double v = e.rhs[static_cast<std::size_t>(kept[j])] * scale[static_cast<std::size_t>(kept[j])];
            for (std::size_t i = 0; i < j; ++i)
                v -= L[j][i] * w[i];
            w[j] = v / L[j][j];
        }
        for (std::size_t j = m; j-- > 0;) {
            double v = w[j];
            for (std::size_t i = j + 1; i < m; ++i)
                v -= L[i][j] * x[i];
            x[j] = v / L[j][j];
        }
        std::vector<double> coef(static_cast<std::size_t>(M), 0.0);
        for (std::size_t j = 0; j < m; ++j)
            coef[static_cast<std::size_t>(kept[j])] = x[j] * scale[static_cast<std::size_t>(kept[j])];
        for (int k = 0; k < N; ++k) {
            double amp =
                std::hypot(coef[static_cast<std::size_t>(1 + k)], coef[static_cast<std::size_t>(N + 1 + k)]);
            // A pair's subordinate is its main scaled by the tie's ratio.
            const int p = k - static_cast<int>(omega.size());
            if (p >= 0)
                amp *= std::max(1.0, std::hypot(pairs[static_cast<std::size_t>(p)].PC,
                                                pairs[static_cast<std::size_t>(p)].PS));
            if (!(amp <= range) && amp > kLeastSeparation * level) return false;
        }
        return true;
    };
    for (int k : order) {
        if (!tryAdd(1 + k)) {
            out.push_back(k);
            continue;
        }
        if (!tryAdd(N + 1 + k)) {
            kept.pop_back();
            L.pop_back();
            out.push_back(k);
            continue;
        }
        if (!amplitudesWithin()) {
            for (int r = 0; r < 2; ++r) {
                kept.pop_back();
                L.pop_back();
            }
            out.push_back(k);
        }
    }
    return out;
}

} // namespace

std::vector<int> InseparableTerms(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                                  std::span<const double> y, std::span<const double> strength) {
    return InseparableTermsOf(BuildNormalEquations(omega, pairs, n, y), omega, pairs, n, y, strength);
}

namespace {

// Cholesky factor (lower, in place) of the symmetric positive matrix C;
// false when a pivot is not positive.
bool Cholesky(std::vector<std::vector<double>>& C) {
    // Rows through plain pointers: the loops are the fit's hot spot and stay
    // cheap in unoptimised builds too.
    const std::size_t m = C.size();
    for (std::size_t j = 0; j < m; ++j) {
        double* cj = C[j].data();
        double d = cj[j];
        for (std::size_t k = 0; k < j; ++k)
            d -= cj[k] * cj[k];
        if (!(d > 0)) return false;
        cj[j] = std::sqrt(d);
        for (std::size_t i = j + 1; i < m; ++i) {
            double* ci = C[i].data();
            double v = ci[j];
            for (std::size_t k = 0; k < j; ++k)
                v -= ci[k] * cj[k];
            ci[j] = v / cj[j];
        }
        for (std::size_t i = 0; i < j; ++i)
            C[i][j] = 0;
    }
    return true;
}

// x with L·Lᵀ·x = b.
std::vector<double> CholeskySolve(const std::vector<std::vector<double>>& L, std::vector<double> b) {
    const std::size_t m = L.size();
    double* x = b.data();
    for (std::size_t j = 0; j < m; ++j) {
        const double* lj = L[j].data();
        double v = x[j];
        for (std::size_t k = 0; k < j; ++k)
            v -= lj[k] * x[k];
        x[j] = v / lj[j];
    }
    for (std::size_t j = m; j-- > 0;) {
        double v = x[j];
        for (std::size_t k = j + 1; k < m; ++k)
            v -= L[k][j] * x[k];
        x[j] = v / L[j][j];
    }
    return b;
}

// Σ r_t cos xt and Σ r_t sin xt, the sinusoid turned as Oscillators turn
// it, in one loop over plain pointers (the probes' hot spot).
std::pair<double, double> Transform(std::span<const double> r, double x) {
    const double cx = std::cos(x), sx = std::sin(x);
    const double* v = r.data();
    const std::size_t n = r.size();
    double c = 1, s = 0, re = 0, im = 0;
    for (std::size_t t = 0; t < n; ++t) {
        if (t > 0) {
            if (t % 64 == 0) {
                c = std::cos(x * static_cast<double>(t));
                s = std::sin(x * static_cast<double>(t));
            } else {
                const double c2 = c * cx - s * sx;
                s = s * cx + c * sx;
                c = c2;
            }
        }
        re += v[t] * c;
        im += v[t] * s;
    }
    return {re, im};
}

// |Σ r_t e^(−ixt)|² / valid: the power of r (zero at missing samples) at the
// speed x (radians per sample).
double Periodogram(std::span<const double> r, double x, int valid) {
    const auto [re, im] = Transform(r, x);
    return (re * re + im * im) / valid;
}

// The level of r (zero at missing samples) about the speed w (radians per
// sample), as the standard deviation of white noise of the same spectral
// density: the mean of |Σ r_t e^(−iωt)|² / valid over a band of one cycle
// over the record either side of w. White noise gives its own deviation;
// a sinusoid the fit left gives √(valid/2) times its share of the variance.
double BandLevel(std::span<const double> r, double w, int valid) {
    const int n = static_cast<int>(r.size());
    if (n == 0 || valid == 0) return 0;
    constexpr int kSteps = 4; // per cycle over the record
    double sum = 0;
    for (int j = -kSteps; j <= kSteps; ++j)
        sum += Periodogram(r, w + j * 2 * std::numbers::pi / kSteps / n, valid);
    return std::sqrt(sum / (2 * kSteps + 1));
}

// Where the noise a probe is judged against is taken: the residual's
// deviation, or at least the lower of its level about the probe's speed and
// beside its band.
enum class Noise { Residual, Beside };

// The level of r as BandLevel gives it, taken from the speeds two to eight
// cycles over the record either side of w, skipping those within a cycle of
// a speed in `lines`: the noise beside a band, without what the band itself
// holds (a tie's misfit, a term's own remains) nor the constituents beside
// it. 0 when no speed is left.
double RingLevel(std::span<const double> r, double w, int valid, std::span<const double> lines) {
    const int n = static_cast<int>(r.size());
    if (n == 0 || valid == 0) return 0;
    constexpr int kSteps = 2; // per cycle over the record
    const double cycle = 2 * std::numbers::pi / n;
    double sum = 0;
    int count = 0;
    for (int j = 2 * kSteps; j <= 8 * kSteps; ++j)
        for (int side : {-1, 1}) {
            const double x = w + side * j * cycle / kSteps;
            if (std::any_of(lines.begin(), lines.end(), [&](double f) { return std::fabs(x - f) < cycle; }))
                continue;
            sum += Periodogram(r, x, valid);
            ++count;
        }
    return count == 0 ? 0 : std::sqrt(sum / count);
}

// The steps of CheckTerms on one record: the fit of all terms in unit-scaled
// normal equations, its residual, and the probes that measure what the fit
// takes up of speeds beside its terms. Each step fills its fields of the
// result.
class TermCheckRun {
  public:
    // given: the normal equations of these terms over y, when formed before.
    // solved: the least squares of these terms, whose prediction the pass
    // for the residual makes too.
    TermCheckRun(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                 std::span<const double> y, std::span<const double> leftOut,
                 const NormalEquations* given = nullptr, TSolvedFit* solved = nullptr)
        : omega_(omega), pairs_(pairs), n_(n), y_(y), leftOut_(leftOut),
          N_(static_cast<int>(omega.size() + pairs.size())), M_(2 * N_ + 1),
          e_(given ? *given : BuildNormalEquations(omega, pairs, n, y)), cols_(AtomsOfColumns(omega, pairs)),
          sums_(y, n), solved_(solved && solved->solved ? solved : nullptr) {
        for (long double w : cols_.atom)
            atomSpeeds_.push_back(sums_.Of(w));
    }

    TTermCheck Result() {
        if (e_.valid == 0) return c_;
        ScaleNormalEquations();
        NothingKnownYet();
        if (!Cholesky(L_)) return c_;
        InverseDiagonal();
        Fit();
        TakeResidual();
        BoundErrors();
        NoteLines();
        AddWhatEntangledTermsAbsorb();
        const std::vector<int> clustered = ClusteredTerms();
        CheckTies();
        MeasureClusterLeaks(clustered);
        CarryErrorsToSubordinates();
        return c_;
    }

  private:
    // A probe's products over the valid samples with the fit's unit-scaled
    // columns (gc, gs), with itself and with the residual.
    struct Probe {
        double w = 0; // radians per sample
        std::vector<double> gc, gs;
        double cc = 0, cs = 0, ss = 0, rc = 0, rs = 0;
    };
    // The inverse of the part of a probe the fit leaves unexplained.
    struct Unexplained {
        double icc, ics, iss;
    };

    // The speed of term k, the main's for a pair.
    double MainSpeed(int k) const {
        const int p = k - static_cast<int>(omega_.size());
        return p < 0 ? omega_[static_cast<std::size_t>(k)] : pairs_[static_cast<std::size_t>(p)].w1;
    }

    // The normal equations scaled to a unit diagonal (L_, kept as scaled_
    // before it is factored).
    void ScaleNormalEquations() {
        const int M = M_;
        scale_.assign(static_cast<std::size_t>(M), 0.0);
        for (int i = 0; i < M; ++i)
            scale_[static_cast<std::size_t>(i)] = e_.A(i, i) > 0 ? 1 / std::sqrt(e_.A(i, i)) : 0.0;
        L_.assign(static_cast<std::size_t>(M), std::vector<double>(static_cast<std::size_t>(M)));
        for (int i = 0; i < M; ++i)
            for (int j = 0; j < M; ++j)
                L_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    e_.A(i, j) * scale_[static_cast<std::size_t>(i)] * scale_[static_cast<std::size_t>(j)];
        scaled_ = L_;
    }

    // The result where the fit cannot be factored: no term determined.
    void NothingKnownYet() {
        const auto N = static_cast<std::size_t>(N_);
        c_.amplification.assign(N, std::numeric_limits<double>::infinity());
        c_.errorBound = c_.amplification;
        c_.tieMisfit.assign(N, 0.0);
        c_.clusterLeak.assign(N, 0.0);
        c_.residual = std::numeric_limits<double>::infinity();
        c_.tieSight.assign(N, 1.0);
        c_.blindTie.assign(N, 0.0);
        c_.tieReach.assign(N, 0.0);
        c_.tieHidden.assign(N, 0.0);
    }

    // Diagonal of the inverse of the unit-scaled normal matrix: how much of
    // the record's misfit returns in each coefficient compared with a term
    // orthogonal to all others.
    // From the inverse of the factor: (L·Lᵀ)⁻¹ᵢᵢ = Σₖ (L⁻¹)ₖᵢ².
    void InverseDiagonal() {
        const auto M = static_cast<std::size_t>(M_);
        inv_.assign(M, 0.0);
        std::vector<double> column(M);
        double* z = column.data();
        for (std::size_t i = 0; i < M; ++i) {
            // Column i of L⁻¹: zero above i.
            double sum = 0;
            for (std::size_t j = i; j < M; ++j) {
                const double* lj = L_[j].data();
                double v = j == i ? 1.0 : 0.0;
                for (std::size_t k = i; k < j; ++k)
                    v -= lj[k] * z[k];
                z[j] = v / lj[j];
                sum += z[j] * z[j];
            }
            inv_[i] = sum;
        }
    }

    // The coefficients of all terms (a_, b_; a_[0] the constant).
    void Fit() {
        const int M = M_, N = N_;
        std::vector<double> rhs(static_cast<std::size_t>(M));
        for (int i = 0; i < M; ++i)
            rhs[static_cast<std::size_t>(i)] =
                e_.rhs[static_cast<std::size_t>(i)] * scale_[static_cast<std::size_t>(i)];
        const std::vector<double> x = CholeskySolve(L_, rhs);
        a_.assign(static_cast<std::size_t>(N + 1), 0.0);
        b_.assign(static_cast<std::size_t>(N + 1), 0.0);
        a_[0] = x[0] * scale_[0];
        for (int k = 1; k <= N; ++k) {
            a_[static_cast<std::size_t>(k)] =
                x[static_cast<std::size_t>(k)] * scale_[static_cast<std::size_t>(k)];
            b_[static_cast<std::size_t>(k)] =
                x[static_cast<std::size_t>(N + k)] * scale_[static_cast<std::size_t>(N + k)];
        }
    }

    // The residual's deviation (c_.residual) and the residual itself
    // (resid_, 0 at missing samples).
    void TakeResidual() {
        const int n = n_;
        std::vector<double> pred(static_cast<std::size_t>(n));
        if (solved_) {
            solved_->pred.assign(static_cast<std::size_t>(n), 0.0);
            const TPrediction fits[] = {{a_, b_, pred}, {solved_->a, solved_->b, solved_->pred}};
            PredictEach(omega_, pairs_, n, fits);
        } else {
            PredictHarmonics(omega_, pairs_, a_, b_, 0, n - 1, pred);
        }
        double rss = 0;
        for (int t = 0; t < n; ++t) {
            const double v = y_[static_cast<std::size_t>(t)];
            if (Valid(v))
                rss += (v - pred[static_cast<std::size_t>(t)]) * (v - pred[static_cast<std::size_t>(t)]);
        }
        c_.residual = std::sqrt(rss / std::max(1, e_.valid - M_));
        resid_ = std::move(pred);
        for (int t = 0; t < n; ++t) {
            const double v = y_[static_cast<std::size_t>(t)];
            resid_[static_cast<std::size_t>(t)] = Valid(v) ? v - resid_[static_cast<std::size_t>(t)] : 0.0;
        }
    }

    // Each term's amplification and error bound.
    void BoundErrors() {
        const int N = N_;
        for (int k = 0; k < N; ++k) {
            const auto ic = static_cast<std::size_t>(1 + k), is = static_cast<std::size_t>(N + 1 + k);
            const double g = std::sqrt(std::max(std::fabs(inv_[ic]), std::fabs(inv_[is])));
            // An entangled term takes up what the record holds at its neighbours:
            // the misfit there (constituents left out, a sea the tie does not
            // obey) is measured by the residual's level in the term's band.
            double level = c_.residual;
            if (g > kMaxAmplification) level = std::max(level, BandLevel(resid_, MainSpeed(k), e_.valid));
            double err = level * std::max(std::sqrt(std::fabs(inv_[ic])) * scale_[ic],
                                          std::sqrt(std::fabs(inv_[is])) * scale_[is]);
            c_.amplification[static_cast<std::size_t>(k)] = g;
            c_.errorBound[static_cast<std::size_t>(k)] = err;
        }
    }

    // The speeds of the constituents fitted or left out: what lies there is
    // no noise.
    void NoteLines() {
        lines_.assign(omega_.begin(), omega_.end());
        for (const TPairTide& p : pairs_)
            lines_.insert(lines_.end(), {p.w1, p.w2});
        lines_.insert(lines_.end(), leftOut_.begin(), leftOut_.end());
    }

    // The products with the fit's columns in closed form (ProductsWithColumns),
    // the residual's in one pass over the samples.
    Probe ProbeAt(double wj) const {
        const int M = M_;
        ProbeProducts products = ProductsWithColumns(cols_, sums_, atomSpeeds_, wj);
        Probe q;
        q.w = wj;
        q.gc = std::move(products.gc);
        q.gs = std::move(products.gs);
        q.cc = products.cc, q.cs = products.cs, q.ss = products.ss;
        std::tie(q.rc, q.rs) = Transform(resid_, wj);
        for (int i = 0; i < M; ++i) {
            q.gc[static_cast<std::size_t>(i)] *= scale_[static_cast<std::size_t>(i)];
            q.gs[static_cast<std::size_t>(i)] *= scale_[static_cast<std::size_t>(i)];
        }
        return q;
    }

    // The part of a probe that columns leave unexplained (Schur complement:
    // Scc, Scs, Sss), given the probe's products with them (gc, gs) and its
    // regression on them (bc, bs).
    static std::array<double, 3> LeftOf(const Probe& q, const std::vector<double>& gc,
                                        const std::vector<double>& gs, const std::vector<double>& bc,
                                        const std::vector<double>& bs) {
        std::array<double, 3> S{q.cc, q.cs, q.ss};
        for (std::size_t u = 0; u < gc.size(); ++u) {
            S[0] -= gc[u] * bc[u];
            S[1] -= gc[u] * bs[u];
            S[2] -= gs[u] * bs[u];
        }
        return S;
    }

    // The inverse of the part of a probe the fit leaves unexplained, given
    // its regression (bc, bs) on the fit's columns; nothing when the fit's
    // columns hold the probe whole: the product of the shares its two
    // directions leave unexplained below `least`.
    static std::optional<Unexplained> UnexplainedPart(const Probe& q, const std::vector<double>& bc,
                                                      const std::vector<double>& bs, double least) {
        const auto [Scc, Scs, Sss] = LeftOf(q, q.gc, q.gs, bc, bs);
        const double det = Scc * Sss - Scs * Scs;
        if (!(det > least * (q.cc * q.ss)) || !(Scc > 0) || !(Sss > 0)) return std::nullopt;
        return Unexplained{Sss / det, -Scs / det, Scc / det};
    }

    // The variance, per unit variance of the record's noise, that fitting
    // the probe adds to a coefficient whose regression on it is (xc, xs).
    static double Spread(const Unexplained& un, double xc, double xs) {
        return xc * xc * un.icc + 2 * xc * xs * un.ics + xs * xs * un.iss;
    }

    // The change of the terms `ks` were the probe's sinusoid fitted too,
    // less the standard deviation noise alone would give it (the residual is
    // orthogonal to the fit's columns, so it gives the probe's coefficients
    // directly); nothing when the fit's columns hold the probe whole. The
    // noise is the residual's deviation, or at least its level where
    // `noiseAt` says, taken `sigmas` times. One more entry at the end: the
    // probe's own amplitude beyond that noise. `hidden`, when given, receives
    // per term the change that noise hides.
    std::vector<double> Absorbed(const Probe& probe, const std::vector<int>& ks, double sigmas, Noise noiseAt,
                                 double least = kLeastSeparation,
                                 std::vector<double>* hidden = nullptr) const {
        const int N = N_;
        std::vector<double> out(ks.size() + 1, 0.0);
        if (hidden) hidden->assign(ks.size(), std::numeric_limits<double>::infinity());
        const double wj = probe.w, rc = probe.rc, rs = probe.rs;
        const std::vector<double> bc = CholeskySolve(L_, probe.gc), bs = CholeskySolve(L_, probe.gs);
        const std::optional<Unexplained> un = UnexplainedPart(probe, bc, bs, least);
        if (!un) return out;
        const double icc = un->icc, ics = un->ics, iss = un->iss;
        const double pc = icc * rc + ics * rs, ps = ics * rc + iss * rs;
        const double local = noiseAt == Noise::Beside ? std::min(BandLevel(resid_, wj, e_.valid),
                                                                 RingLevel(resid_, wj, e_.valid, lines_))
                                                      : 0.0;
        const double noise = sigmas * std::max(c_.residual, local);
        for (std::size_t q = 0; q < ks.size(); ++q) {
            double d[2], v[2];
            for (int h = 0; h < 2; ++h) {
                const auto u = static_cast<std::size_t>(h == 0 ? 1 + ks[q] : N + 1 + ks[q]);
                const double xc = bc[u] * scale_[u], xs = bs[u] * scale_[u];
                d[h] = xc * pc + xs * ps;
                v[h] = Spread(*un, xc, xs);
            }
            out[q] = std::max(0.0, std::hypot(d[0], d[1]) - noise * std::sqrt(v[0] + v[1]));
            if (hidden) (*hidden)[q] = noise * std::sqrt(v[0] + v[1]);
        }
        out.back() = std::max(0.0, std::hypot(pc, ps) - noise * std::sqrt(icc + iss));
        return out;
    }

    // What an entangled term takes up of a constituent left out beside it
    // (absorbed, so that the residual no longer shows it): the change of the
    // term were that constituent fitted too, beyond what noise alone would
    // make of it, raises its error bound.
    void AddWhatEntangledTermsAbsorb() {
        std::vector<int> entangled;
        for (int k = 0; k < N_; ++k)
            if (c_.amplification[static_cast<std::size_t>(k)] > kMaxAmplification) entangled.push_back(k);
        const double band = 2 * 2 * std::numbers::pi / n_; // two cycles over the record
        for (double wj : leftOut_) {
            std::vector<int> near;
            for (int k : entangled)
                if (std::fabs(wj - MainSpeed(k)) < band) near.push_back(k);
            if (near.empty()) continue;
            const std::vector<double> d = Absorbed(ProbeAt(wj), near, 1, Noise::Residual);
            for (std::size_t q = 0; q < near.size(); ++q)
                c_.errorBound[static_cast<std::size_t>(near[q])] =
                    std::max(c_.errorBound[static_cast<std::size_t>(near[q])], d[q]);
        }
    }

    // The speeds of term k: its own, or a pair's main and subordinate.
    std::vector<double> Speeds(int k) const {
        const int p = k - static_cast<int>(omega_.size());
        if (p < 0) return std::vector<double>{omega_[static_cast<std::size_t>(k)]};
        return std::vector<double>{pairs_[static_cast<std::size_t>(p)].w1,
                                   pairs_[static_cast<std::size_t>(p)].w2};
    }
    bool WithinACycle(double a, double b) const { return std::fabs(a - b) * n_ < 2 * std::numbers::pi; }
    bool TermNear(int k, double w) const {
        for (double a : Speeds(k))
            if (WithinACycle(a, w)) return true;
        return false;
    }

    // Terms sharing their band with a tie: a tied pair and another kept term
    // closer than one cycle over the record. The fit tells them apart only by
    // their slow drift against each other over the record, so whatever the
    // fit leaves out, even far off in speed, leaks into them several times
    // over, and the tie (which the record cannot check there) decides the
    // rest (MeasureClusterLeaks).
    std::vector<int> ClusteredTerms() const {
        const int N = N_;
        std::vector<int> clustered;
        for (int k = 0; k < N; ++k)
            for (int j = 0; j < N; ++j) {
                if (j == k || (k < static_cast<int>(omega_.size()) && j < static_cast<int>(omega_.size())))
                    continue;
                const std::vector<double> sj = Speeds(j);
                if (std::any_of(sj.begin(), sj.end(), [&](double w) { return TermNear(k, w); })) {
                    clustered.push_back(k);
                    break;
                }
            }
        return clustered;
    }

    // The check of a tie sees it only through the main: where the fit's
    // other terms, without the pair, already hold the subordinate's column
    // (several tied neighbours about its speed), the subordinate freed moves
    // them, not the main, and the check cannot judge the tie. The tie's
    // sight: the share of the subordinate's unit column those other terms
    // leave unexplained (the root of the determinant of its Schur complement,
    // normalised). q: the probe at the subordinate's speed.
    double SightOfTie(int k, const Probe& q) const {
        const int M = M_, N = N_;
        const auto own = [&](int i) { return i == 1 + k || i == N + 1 + k; };
        std::vector<int> cols;
        for (int i = 0; i < M; ++i)
            if (!own(i)) cols.push_back(i);
        const std::size_t m = cols.size();
        std::vector<std::vector<double>>& R = sightFactor_;
        R.resize(m);
        for (std::vector<double>& row : R)
            row.resize(m);
        std::vector<double> pc(m), ps(m);
        for (std::size_t i = 0; i < m; ++i) {
            const auto ci = static_cast<std::size_t>(cols[i]);
            for (std::size_t j = 0; j < m; ++j)
                R[i][j] = scaled_[ci][static_cast<std::size_t>(cols[j])];
            pc[i] = q.gc[ci];
            ps[i] = q.gs[ci];
        }
        if (!Cholesky(R)) return 0.0;
        const auto [Scc, Scs, Sss] = LeftOf(q, pc, ps, CholeskySolve(R, pc), CholeskySolve(R, ps));
        const double det = Scc * Sss - Scs * Scs;
        return det > 0 ? std::sqrt(std::sqrt(det / (q.cc * q.ss))) : 0.0;
    }

    // A misfit of a tie the record does not resolve goes largely into the
    // pair itself, where the check weighs it against the noise; what is left
    // of it goes into the terms beside. A solitary term there has no tie of
    // its own to check, and a misfit the check lets pass (within twice the
    // noise) moves it unseen: the tie's reach, the largest, over the
    // solitary terms, of twice the standard deviation of their change when
    // the subordinate is fitted on its own. Where the fit's columns hold the
    // subordinate's whole, any misfit goes into them unseen: for a tie the
    // check otherwise sees (`seen`; a blind one is judged by its subordinate
    // alone), the largest change of a solitary term were the tie off by its
    // subordinate's whole amplitude (`subordinate`, as the tie gives it).
    double ReachOfTie(const Probe& q, bool seen, double subordinate) const {
        const std::size_t N = static_cast<std::size_t>(N_);
        const std::vector<double> bc = CholeskySolve(L_, q.gc), bs = CholeskySolve(L_, q.gs);
        const std::optional<Unexplained> un = UnexplainedPart(q, bc, bs, kLeastSeparation);
        double reach = 0;
        for (std::size_t j = 0; j < omega_.size(); ++j) {
            double v = 0;
            for (const std::size_t u : {1 + j, N + 1 + j}) {
                const double xc = bc[u] * scale_[u], xs = bs[u] * scale_[u];
                v += un ? Spread(*un, xc, xs) : xc * xc + xs * xs;
            }
            reach = std::max(reach, (un ? 2 * c_.residual : seen ? subordinate : 0.0) * std::sqrt(v));
        }
        return reach;
    }

    // A tie the sea does not obey: the pair's main changes when its
    // subordinate is fitted on its own, and, where the record resolves the
    // two (a cycle apart or more), the subordinate freed differs from the one
    // the tie gives. Freed beside a main the record does not resolve it from,
    // a subordinate takes up whatever lies about its speed (a constituent
    // left out nearby, the weather): there a change of the main within twice
    // that level is no sign against the tie. The band's own level holds the
    // tie's misfit too, and what constituents left out far off leak into the
    // band, which would then count as noise: the level beside the band, away
    // from the constituents there, is taken where it is the lower.
    void CheckTies() {
        // A tie's subordinate lies in its pair's columns, at the tie's ratio, and
        // beside a main the record does not resolve from it: each direction of it
        // leaves little unexplained by construction (a few 10^-5 of its column on
        // twenty days), and how far its main moves is measured on that. For that
        // measure its probe is held whole only where each direction leaves less
        // than kLeastSeparation: else a tie the sea breaks goes unmeasured, and
        // its main may come out a decimetre off.
        constexpr double kTieProbeLeast = kLeastSeparation * kLeastSeparation;
        for (int k = static_cast<int>(omega_.size()); k < N_; ++k) {
            const TPairTide& pr = pairs_[static_cast<std::size_t>(k) - omega_.size()];
            const bool unresolved = WithinACycle(pr.w1, pr.w2);
            const Probe q = ProbeAt(pr.w2);
            std::vector<double> hidden;
            const std::vector<double> m =
                Absorbed(q, {k}, unresolved ? 2 : 1, unresolved ? Noise::Beside : Noise::Residual,
                         kTieProbeLeast, &hidden);
            c_.tieMisfit[static_cast<std::size_t>(k)] = unresolved ? m[0] : std::max(m[0], m[1]);
            if (!unresolved) continue;
            c_.tieHidden[static_cast<std::size_t>(k)] = hidden[0];
            const double sight = SightOfTie(k, q);
            const double subordinate =
                std::hypot(a_[static_cast<std::size_t>(1 + k)], b_[static_cast<std::size_t>(1 + k)]) *
                std::hypot(pr.PC, pr.PS);
            c_.tieReach[static_cast<std::size_t>(k)] = ReachOfTie(q, sight >= kBlindTie, subordinate);
            c_.tieSight[static_cast<std::size_t>(k)] = sight;
            if (sight < kBlindTie) c_.blindTie[static_cast<std::size_t>(k)] = subordinate;
        }
    }

    // What each clustered term takes up of a constituent left out farther
    // than a cycle from it, beyond what noise alone would make of it.
    void MeasureClusterLeaks(const std::vector<int>& clustered) {
        for (double wj : clustered.empty() ? std::span<const double>{} : leftOut_) {
            std::vector<int> ks;
            for (int k : clustered)
                if (!TermNear(k, wj)) ks.push_back(k);
            if (ks.empty()) continue;
            const std::vector<double> d = Absorbed(ProbeAt(wj), ks, 1, Noise::Residual);
            for (std::size_t q = 0; q < ks.size(); ++q)
                c_.clusterLeak[static_cast<std::size_t>(ks[q])] =
                    std::max(c_.clusterLeak[static_cast<std::size_t>(ks[q])], d[q]);
        }
    }

    // A pair's subordinate carries its main's error scaled by the tie's ratio.
    void CarryErrorsToSubordinates() {
        for (int k = static_cast<int>(omega_.size()); k < N_; ++k) {
            const TPairTide& pr = pairs_[static_cast<std::size_t>(k) - omega_.size()];
            c_.errorBound[static_cast<std::size_t>(k)] *= std::max(1.0, std::hypot(pr.PC, pr.PS));
        }
    }

    const std::span<const double> omega_;
    const std::span<const TPairTide> pairs_;
    const int n_;
    const std::span<const double> y_, leftOut_;
    const int N_, M_; // terms, columns
    const NormalEquations e_;
    const ColumnAtoms cols_;
    const ValidSums sums_;
    std::vector<ValidSums::Speed> atomSpeeds_; // cols_.atom's exponentials
    TTermCheck c_;
    std::vector<double> scale_;               // unit-scaling of each column
    std::vector<std::vector<double>> L_;      // the scaled normal matrix, factored
    std::vector<std::vector<double>> scaled_; // the same before factoring
    TSolvedFit* const solved_;
    // SightOfTie's factor, its rows kept from one pair to the next.
    mutable std::vector<std::vector<double>> sightFactor_;
    std::vector<double> inv_, a_, b_, resid_, lines_;
};

} // namespace

TTermCheck CheckTerms(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                      std::span<const double> y, std::span<const double> leftOut) {
    return TermCheckRun(omega, pairs, n, y, leftOut).Result();
}

namespace {

template <class List> bool Has(const List& list, int k) {
    return std::find(list.begin(), list.end(), k) != list.end();
}

// The terms kept, as CheckTerms takes them: solitary ones (the untied mains
// among them), then the tied pairs; `order` holds each one's index among
// all terms. Left out besides `leftOut`: the speeds of the terms not kept
// and the untied mains' subordinates.
struct TermsToCheck {
    std::vector<int> order;
    std::vector<double> omega, leftOut;
    std::vector<TPairTide> pairs;
};

TermsToCheck ArrangeForCheck(std::span<const double> omega, std::span<const TPairTide> pairs,
                             const std::vector<int>& kept, const std::vector<int>& untied,
                             std::span<const double> leftOut) {
    const int Ns = static_cast<int>(omega.size());
    const int N = Ns + static_cast<int>(pairs.size());
    TermsToCheck t;
    t.leftOut.assign(leftOut.begin(), leftOut.end());
    for (int k = 0; k < N; ++k) {
        const bool in = Has(kept, k);
        if (k < Ns) {
            (in ? t.omega : t.leftOut).push_back(omega[static_cast<std::size_t>(k)]);
            if (in) t.order.push_back(k);
            continue;
        }
        const TPairTide& p = pairs[static_cast<std::size_t>(k - Ns)];
        if (!in) {
            t.leftOut.insert(t.leftOut.end(), {p.w1, p.w2});
        } else if (Has(untied, k)) {
            t.omega.push_back(p.w1);
            t.leftOut.push_back(p.w2);
            t.order.push_back(k);
        }
    }
    for (int k : kept)
        if (k >= Ns && !Has(untied, k)) {
            t.pairs.push_back(pairs[static_cast<std::size_t>(k - Ns)]);
            t.order.push_back(k);
        }
    return t;
}

} // namespace

namespace {

// UndeterminedTerms; `whole`, when given, the normal equations of all the
// terms over y (what the first check of a choice refusing nothing needs);
// `solved`, when given with them, receives the least squares of all the
// terms from them and its prediction, where the check takes all of them.
std::vector<int> UndeterminedTermsOf(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                                     std::span<const double> y, std::span<const double> strength,
                                     std::span<const int> refused, std::span<const double> leftOut,
                                     TTermCheck* last, const NormalEquations* whole,
                                     TSolvedFit* solved = nullptr) {
    const int Ns = static_cast<int>(omega.size());
    const int N = Ns + static_cast<int>(pairs.size());
    // Terms still fitted; a pair whose tie was refused stays as its main
    // alone (untied), its subordinate left out beside it.
    std::vector<int> kept, untied, out;
    for (int k = 0; k < N; ++k) {
        if (Has(refused, k)) continue;
        kept.push_back(k);
        if (Has(refused, k + N)) untied.push_back(k);
    }
    const double range = ValidSpan(y, n).range;
    const auto strengthOf = [&](int k) {
        return static_cast<std::size_t>(k) < strength.size() ? strength[static_cast<std::size_t>(k)] : 0.0;
    };
    // The position in `order` of the weakest term meeting `pick` (the more
    // amplified on equal strength); order.size() when none does.
    const auto weakestWhere = [&](const std::vector<int>& order, const TTermCheck& c, const auto& pick) {
        std::size_t weakest = order.size();
        for (std::size_t j = 0; j < order.size(); ++j) {
            if (!pick(j)) continue;
            if (weakest == order.size() || strengthOf(order[j]) < strengthOf(order[weakest]) ||
                (strengthOf(order[j]) == strengthOf(order[weakest]) &&
                 c.amplification[j] > c.amplification[weakest]))
                weakest = j;
        }
        return weakest;
    };
    // The speeds of a term: a solitary one's, or a tied pair's two (an
    // untied main's alone, its subordinate left out).
    const auto speedsOf = [&](int k) {
        if (k < Ns) return std::vector<double>{omega[static_cast<std::size_t>(k)]};
        const TPairTide& p = pairs[static_cast<std::size_t>(k - Ns)];
        return Has(untied, k) ? std::vector<double>{p.w1} : std::vector<double>{p.w1, p.w2};
    };
    const auto withinACycle = [n](double a, double b) { return std::fabs(a - b) * n < 2 * std::numbers::pi; };
    // Whether terms order[i] and order[j] lie closer than one cycle over the
    // record.
    const auto sharesBand = [&](const std::vector<int>& order, std::size_t i, std::size_t j) {
        for (double a : speedsOf(order[i]))
            for (double b : speedsOf(order[j]))
                if (withinACycle(a, b)) return true;
        return false;
    };
    // The position of the largest entry of v beyond kLargestErrorShare of
    // the range; v.size() when none is.
    const auto largestBeyondShare = [&](const std::vector<double>& v) {
        std::size_t largest = v.size();
        for (std::size_t j = 0; j < v.size(); ++j)
            if (!(v[j] <= kLargestErrorShare * range) && (largest == v.size() || v[j] > v[largest]))
                largest = j;
        return largest;
    };
    // Whether term order[j] lies closer than one cycle over the record to
    // another term of `order`.
    const auto hasUnresolvedNeighbour = [&](const std::vector<int>& order, std::size_t j) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (i != j && sharesBand(order, i, j)) return true;
        return false;
    };
    while (!kept.empty()) {
        const TermsToCheck t = ArrangeForCheck(omega, pairs, kept, untied, leftOut);
        const std::vector<int>& order = t.order;
        const bool all = whole && static_cast<int>(kept.size()) == N && untied.empty();
        if (all && solved) solved->solved = SolveNormalEquations(*whole, N, solved->a, solved->b);
        const TTermCheck c =
            TermCheckRun(t.omega, t.pairs, n, y, t.leftOut, all ? whole : nullptr, all ? solved : nullptr)
                .Result();
        if (last) *last = c;
        if (c.amplification.empty()) break; // no valid sample: nothing to judge
        bool anyUndetermined = false;
        for (std::size_t j = 0; j < order.size(); ++j)
            if (c.amplification[j] > kMaxAmplification && !(c.errorBound[j] <= kLargestErrorShare * range))
                anyUndetermined = true;
        if (!anyUndetermined) {
            // A tie goes, its main checked on with the others: one the sea
            // contradicts (its main moves when the subordinate is freed); one
            // the check cannot see whose subordinate, as the tie gives it, is
            // large enough to matter; one whose misfit, too small for the
            // record to show, would move a solitary term beside it by more
            // than that share. The record vouches for none of them.
            bool tieGone = false;
            for (const std::vector<double>* measure : {&c.tieMisfit, &c.blindTie, &c.tieReach}) {
                const std::size_t j = largestBeyondShare(*measure);
                if (j < order.size()) {
                    out.push_back(order[j] + N);
                    untied.push_back(order[j]);
                    tieGone = true;
                    break;
                }
            }
            if (tieGone) continue;
            // A band shared with a tie that takes up what the fit leaves out:
            // the weakest term of that band goes, so that one term is left
            // to carry the band.
            const std::size_t leaking = largestBeyondShare(c.clusterLeak);
            if (leaking < order.size()) {
                const std::size_t weakest = weakestWhere(
                    order, c, [&](std::size_t j) { return j == leaking || sharesBand(order, j, leaking); });
                out.push_back(order[weakest]);
                kept.erase(std::find(kept.begin(), kept.end(), order[weakest]));
                continue;
            }
            // Terms the record does not resolve from a kept neighbour and
            // whose amplification is far beyond any determined term's: a
            // small residual there says only that they took up between them
            // what the record holds about their speeds (a constituent left
            // out, the rounding), not what each of them is. The weakest goes.
            // A record the terms fit to the double's rounding holds nothing
            // else to take up.
            if (!(c.residual > kLeastSeparation * range)) break;
            const std::size_t weakest = weakestWhere(order, c, [&](std::size_t j) {
                return c.amplification[j] > kFarBeyondDetermined && hasUnresolvedNeighbour(order, j);
            });
            if (weakest == order.size()) break;
            out.push_back(order[weakest]);
            kept.erase(std::find(kept.begin(), kept.end(), order[weakest]));
            continue;
        }
        // The weakest of the terms entangled with it goes first: once it is
        // out, the stronger ones are often determined again.
        const std::size_t worst =
            weakestWhere(order, c, [&](std::size_t j) { return c.amplification[j] > kMaxAmplification / 2; });
        out.push_back(order[worst]);
        kept.erase(std::find(kept.begin(), kept.end(), order[worst]));
    }
    return out;
}

} // namespace

std::vector<int> UndeterminedTerms(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                                   std::span<const double> y, std::span<const double> strength,
                                   std::span<const int> refused, std::span<const double> leftOut,
                                   TTermCheck* last) {
    return UndeterminedTermsOf(omega, pairs, n, y, strength, refused, leftOut, last, nullptr);
}

void PredictHarmonics(std::span<const double> omega, std::span<const TPairTide> pairs,
                      std::span<const double> a, std::span<const double> b, int First, int Last,
                      std::span<double> Out) {
    const double missing = core::MissingValue;
    std::fill(Out.begin(), Out.end(), missing);
    if (First < 0 || Last < First || static_cast<std::size_t>(Last) >= Out.size()) return;
    const TPrediction fit{a, b, Out.subspan(static_cast<std::size_t>(First))};
    PredictEach(omega, pairs, Last - First + 1, {&fit, 1});
}

double CalRMSError(int First, int Last, std::span<const double> y, std::span<const double> yp) {
    double sum = 0;
    int m = 0;
    for (int t = First; t <= Last; ++t) {
        const double o = y[static_cast<std::size_t>(t)], p = yp[static_cast<std::size_t>(t)];
        if (!Valid(o) || !Valid(p)) continue;
        sum += (p - o) * (p - o);
        ++m;
    }
    return m == 0 ? core::MissingValue : std::sqrt(sum / m);
}

namespace {

// The terms of a choice: the chosen rows, tied in the settings' pairs whose
// two rows are both chosen when the tie is used, the others solitary.
THarmonicFit TermsOfChoice(const THarmonicSettings& s) {
    THarmonicFit r;
    const double perSample = 24.0 * kDeg * s.dtDays;
    if (s.isOdamakiUsed)
        for (const TPairTide& p : s.Pairs)
            if (s.TideChecked[p.TideID1] && s.TideChecked[p.TideID2]) r.Pairs.push_back(p);
    for (int row = 0; row < kNumTides; ++row) {
        if (!s.TideChecked[static_cast<std::size_t>(row)]) continue;
        ++r.Ntide;
        const double w = Speed(row) * perSample;
        bool isMain = false;
        const int k = FindPairTide(r.Pairs, row, isMain);
        if (k >= 0) {
            (isMain ? r.Pairs[static_cast<std::size_t>(k)].w1 : r.Pairs[static_cast<std::size_t>(k)].w2) = w;
        } else {
            r.omega.push_back(w);
            r.IDsoli.push_back(row);
        }
    }
    return r;
}

// Constituents not chosen may still be in the sea, beside those that are:
// their speeds, radians per sample.
std::vector<double> LeftOutSpeeds(const std::array<bool, kNumTides>& checked, double dtDays) {
    std::vector<double> leftOut;
    for (int row = 0; row < kNumTides; ++row)
        if (!checked[static_cast<std::size_t>(row)] && Speed(row) > 0)
            leftOut.push_back(Speed(row) * 24.0 * kDeg * dtDays);
    return leftOut;
}

// The level of each species in the record (both series of a current).
std::array<double, kSpecies> RecordLevels(std::span<const double> y1, std::span<const double> y2,
                                          double dtDays) {
    std::array<double, kSpecies> ms = BandMeanSquares(y1, {}, dtDays);
    if (!y2.empty()) {
        const std::array<double, kSpecies> north = BandMeanSquares(y2, {}, dtDays);
        for (std::size_t sp = 0; sp < ms.size(); ++sp)
            ms[sp] += north[sp];
    }
    return SpeciesLevels(ms);
}

// Table rows of the terms of `r` (chosen as in `checked`) that the series
// cannot determine, in table order; empty when every term is determined,
// and then `unconfirmed`, when given, receives the pairs (indices into
// r.Pairs) whose tie the record cannot confirm: a misfit of the tie the
// noise hides (tieHidden) would move the main by more than
// kLargestErrorShare of the range, in either series; none tied at nothing.
// `whole`, when given, receives the normal equations of all of r's terms
// over each series (e2 for y2), which the steps share.
struct TWholeSystem {
    NormalEquations e1, e2;
    // Their least squares and predictions, made beside the check of all
    // the terms (solved false where no such check was made).
    TSolvedFit fit1, fit2;
};
std::vector<int> UndeterminedRows(const THarmonicFit& r, const std::array<bool, kNumTides>& checked,
                                  double dtDays, std::span<const double> y1, std::span<const double> y2,
                                  std::vector<int>* unconfirmed = nullptr, TWholeSystem* whole = nullptr) {
    const int n = static_cast<int>(y1.size());
    TWholeSystem formed;
    TWholeSystem& sys = whole ? *whole : formed;
    sys.e1 = BuildNormalEquations(r.omega, r.Pairs, n, y1);
    if (!y2.empty()) sys.e2 = BuildNormalEquations(r.omega, r.Pairs, static_cast<int>(y2.size()), y2);
    // Terms the record cannot separate are refused before any solve: the
    // solver would otherwise return metres of round-off.
    // Ranked by what the record holds at each term's speed (the catalogue
    // only among terms it cannot tell apart): the weaker of a set the record
    // cannot separate goes, whatever its catalogue amplitude.
    std::vector<int> rowsOfTerms(r.IDsoli.begin(), r.IDsoli.end());
    for (const TPairTide& p : r.Pairs)
        rowsOfTerms.push_back(p.TideID1);
    // The species' levels rank only terms closer than a cycle over the
    // record; without such terms the record's spectrum is not needed.
    std::vector<double> speeds(r.omega.begin(), r.omega.end());
    for (const TPairTide& p : r.Pairs)
        speeds.push_back(p.w1);
    bool close = false;
    for (std::size_t k = 0; k < speeds.size() && !close; ++k)
        for (std::size_t l = k + 1; l < speeds.size() && !close; ++l)
            close = std::fabs(speeds[k] - speeds[l]) * n < 2 * std::numbers::pi;
    std::array<double, kSpecies> levels;
    levels.fill(1.0);
    if (close) levels = RecordLevels(y1, y2, dtDays);
    std::vector<double> strength = RecordStrengthsOf(r.omega, r.Pairs, rowsOfTerms, n, y1, levels, &sys.e1);
    if (!y2.empty()) {
        const std::vector<double> north = RecordStrengthsOf(r.omega, r.Pairs, rowsOfTerms,
                                                            static_cast<int>(y2.size()), y2, levels, &sys.e2);
        for (std::size_t k = 0; k < strength.size(); ++k)
            strength[k] = std::hypot(strength[k], north[k]);
    }
    std::vector<int> bad = InseparableTermsOf(sys.e1, r.omega, r.Pairs, n, y1, strength);
    const auto add = [&bad](const std::vector<int>& more) {
        bool added = false;
        for (int k : more)
            if (std::find(bad.begin(), bad.end(), k) == bad.end()) {
                bad.push_back(k);
                added = true;
            }
        return added;
    };
    if (!y2.empty())
        add(InseparableTermsOf(sys.e2, r.omega, r.Pairs, static_cast<int>(y2.size()), y2, strength));
    // Then the system that is left, as a whole and for every series, until
    // what remains is determined.
    const std::vector<double> leftOut = LeftOutSpeeds(checked, dtDays);
    TTermCheck last[2];
    for (bool more = true; more;) {
        more = add(UndeterminedTermsOf(r.omega, r.Pairs, n, y1, strength, bad, leftOut, &last[0], &sys.e1,
                                       whole ? &sys.fit1 : nullptr));
        if (!y2.empty())
            more = add(UndeterminedTermsOf(r.omega, r.Pairs, static_cast<int>(y2.size()), y2, strength, bad,
                                           leftOut, &last[1], &sys.e2, whole ? &sys.fit2 : nullptr)) ||
                   more;
    }
    if (unconfirmed && bad.empty()) {
        unconfirmed->clear();
        double range[2] = {0, 0};
        if (r.NPair() > 0)
            for (int i = 0; i < (y2.empty() ? 1 : 2); ++i) {
                const std::span<const double> y = i == 0 ? y1 : y2;
                range[i] = ValidSpan(y, static_cast<int>(y.size())).range;
            }
        for (int p = 0; p < r.NPair(); ++p) {
            const TPairTide& pr = r.Pairs[static_cast<std::size_t>(p)];
            if (TiedAtNothing(pr)) continue;
            const auto k = static_cast<std::size_t>(r.NSoli() + p);
            for (int i = 0; i < (y2.empty() ? 1 : 2); ++i) {
                if (k < last[i].tieHidden.size() &&
                    !(last[i].tieHidden[k] <= kLargestErrorShare * range[i])) {
                    unconfirmed->push_back(p);
                    break;
                }
            }
        }
    }
    const int N = r.NSoli() + r.NPair();
    std::vector<int> rows;
    for (int k : bad) {
        if (k < r.NSoli()) {
            rows.push_back(r.IDsoli[static_cast<std::size_t>(k)]);
        } else {
            // A tie the record contradicts names its subordinate alone.
            const TPairTide& p = r.Pairs[static_cast<std::size_t>((k < N ? k : k - N) - r.NSoli())];
            if (k < N) rows.push_back(p.TideID1);
            rows.push_back(p.TideID2);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The rows a refusal of the choice `s` names, in table order: what its
// terms leave undetermined and what the choice left once those are
// unticked (its pairs formed anew) cannot determine in turn, so that
// following the refusal once gives a fit. Empty when the choice fits;
// `unconfirmed` as UndeterminedRows gives it for the choice itself.
// The constituents a coast holds most of, which a refusal never drops for a
// weaker neighbour.
bool IsMainConstituent(int row) {
    static const char* const kMain[] = {"M2", "S2", "N2", "K1", "O1", "P1", "M4"};
    return std::any_of(std::begin(kMain), std::end(kMain),
                       [row](const char* sym) { return RowOfSymbol(sym) == row; });
}

// A constituent the coast plausibly holds this many times more of than a
// neighbour the record cannot tell it from is kept before that neighbour.
constexpr double kClearlyMore = 1;

// A compound tide or overtide is sized by a rough rule of its parents (a
// tenth per order of interaction) from levels that a short record, where
// the species' constituents beat, can overstate by a third; an
// astronomical main constituent by its catalogue ratio. Beside such a
// main one it is taken as the stronger only when it plausibly holds this
// many times more.
constexpr double kCompoundUncertain = 2;

bool IsAstronomicalMain(int row) {
    return IsMainConstituent(row) && TideConstituents[static_cast<std::size_t>(row)].relamp > 0;
}

bool IsCompoundNotMain(int row) {
    return !IsMainConstituent(row) && TideConstituents[static_cast<std::size_t>(row)].relamp == 0;
}

// Whether the coast plausibly holds clearly less of `k` than of `row`
// (amplitudes as PlausibleAmplitude gives them at the record's levels).
bool PlausiblyLess(int k, double plausibleK, int row, double plausibleRow) {
    if (IsAstronomicalMain(row) && IsCompoundNotMain(k))
        return plausibleK < kCompoundUncertain * plausibleRow;
    if (IsAstronomicalMain(k) && IsCompoundNotMain(row))
        return kCompoundUncertain * plausibleK < plausibleRow;
    return kClearlyMore * plausibleK < plausibleRow;
}

// The choice `s` with `rows` unticked, its pairs formed anew as the window
// forms them.
THarmonicSettings Without(const THarmonicSettings& s, std::span<const int> rows, int n) {
    THarmonicSettings rest = s;
    for (int row : rows)
        rest.TideChecked[static_cast<std::size_t>(row)] = false;
    if (rest.isOdamakiUsed && rest.PairRule)
        rest.Pairs = SelectPairTides(rest.TideChecked, RecordHours(n, rest.dtDays), rest.PairRule->Proar,
                                     rest.PairRule->astro, rest.PairRule->hoursToFirstSample)
                         .Pairs;
    return rest;
}

// ParentLevels from the fit of the choice `s`, which the record determines
// (both series of a current together); `levels` where the choice holds no
// compound tide or overtide, which alone are sized by them.
std::array<double, kSpecies> RecordParentLevels(const THarmonicSettings& s, std::span<const double> y1,
                                                std::span<const double> y2,
                                                const std::array<double, kSpecies>& levels) {
    bool compound = false;
    for (int row = 0; row < kNumTides; ++row)
        compound =
            compound || (s.TideChecked[static_cast<std::size_t>(row)] &&
                         TideConstituents[static_cast<std::size_t>(row)].relamp == 0 && Speed(row) > 0);
    if (!compound) return levels;
    const THarmonicFit terms = TermsOfChoice(s);
    const int n = static_cast<int>(y1.size());
    std::vector<double> a1, b1, a2, b2;
    if (!HarmonicLeastSquares(terms.omega, terms.Pairs, n, y1, a1, b1) ||
        (!y2.empty() &&
         !HarmonicLeastSquares(terms.omega, terms.Pairs, static_cast<int>(y2.size()), y2, a2, b2)))
        return levels;
    std::array<double, kNumTides> shown{}, f{};
    std::array<bool, kNumTides> fitted{};
    f.fill(1.0);
    if (s.PairRule) f = s.PairRule->astro.f;
    const auto amplitude = [&](std::size_t k) {
        return std::hypot(std::hypot(a1[k], b1[k]), a2.empty() ? 0.0 : std::hypot(a2[k], b2[k]));
    };
    for (int k = 0; k < terms.NSoli(); ++k) {
        const auto row = static_cast<std::size_t>(terms.IDsoli[static_cast<std::size_t>(k)]);
        fitted[row] = true;
        shown[row] = amplitude(static_cast<std::size_t>(k + 1));
    }
    for (int p = 0; p < terms.NPair(); ++p) {
        const TPairTide& pr = terms.Pairs[static_cast<std::size_t>(p)];
        fitted[pr.TideID1] = fitted[pr.TideID2] = true;
        shown[pr.TideID1] = amplitude(static_cast<std::size_t>(terms.NSoli() + p + 1));
    }
    return ParentLevels(shown, fitted, f, levels, n, s.dtDays);
}

// RefusedRows before the rows it keeps are checked against what the coast
// plausibly holds.
std::vector<int> RefusedRowsAsChecked(const THarmonicSettings& s, std::span<const double> y1,
                                      std::span<const double> y2, std::vector<int>* unconfirmed = nullptr,
                                      TWholeSystem* whole = nullptr) {
    const int n = static_cast<int>(y1.size());
    std::vector<int> refused =
        UndeterminedRows(TermsOfChoice(s), s.TideChecked, s.dtDays, y1, y2, unconfirmed, whole);
    std::vector<int> all = refused;
    for (std::vector<int> more = refused; !more.empty();) {
        const THarmonicSettings rest = Without(s, all, n);
        if (std::none_of(rest.TideChecked.begin(), rest.TideChecked.end(), [](bool b) { return b; })) break;
        more = UndeterminedRows(TermsOfChoice(rest), rest.TideChecked, rest.dtDays, y1, y2);
        all.insert(all.end(), more.begin(), more.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// The rows a refusal of the choice `s` names, in table order: what its
// terms leave undetermined and what the choice left once those are
// unticked (its pairs formed anew) cannot determine in turn, so that
// following the refusal once gives a fit. Of rows closer than one cycle
// over the record, which the record cannot rank, a refused one that the
// coast plausibly holds clearly more of (PlausibleAmplitude at the record's
// levels) than ones kept beside it is kept in their stead where the record
// then determines the rest; a main constituent that cannot be kept takes
// them with it. Empty when the choice fits; `unconfirmed` as
// UndeterminedRows gives it for the choice itself.
std::vector<int> RefusedRows(const THarmonicSettings& s, std::span<const double> y1,
                             std::span<const double> y2, std::vector<int>* unconfirmed = nullptr,
                             TWholeSystem* whole = nullptr) {
    std::vector<int> refused = RefusedRowsAsChecked(s, y1, y2, unconfirmed, whole);
    if (refused.empty()) return refused;
    const int n = static_cast<int>(y1.size());
    const double T = RecordHours(n, s.dtDays);
    const std::array<double, kSpecies> levels = RecordLevels(y1, y2, s.dtDays);
    const std::array<double, kSpecies> parentLevels =
        RecordParentLevels(Without(s, refused, n), y1, y2, levels);
    // A compound tide or overtide arises from its parents as the record
    // holds them.
    const auto plausible = [&](int row) {
        const bool compound = TideConstituents[static_cast<std::size_t>(row)].relamp == 0;
        return PlausibleAmplitude(row, compound ? parentLevels : levels) *
               (s.PairRule ? s.PairRule->astro.f[static_cast<std::size_t>(row)] : 1.0);
    };
    const auto refusedRow = [&refused](int row) {
        return std::find(refused.begin(), refused.end(), row) != refused.end();
    };
    // The kept rows beside `row` the coast plausibly holds clearly less of
    // (within a factor of kClearlyMore, coasts differ from the catalogue as
    // much, and what the record ranks stands).
    const auto weakerBeside = [&](int row) {
        std::vector<int> weaker;
        for (int k = 0; k < kNumTides; ++k)
            if (s.TideChecked[static_cast<std::size_t>(k)] && !refusedRow(k) && k != row &&
                std::fabs(Speed(k) - Speed(row)) * T / 360.0 < 1 &&
                PlausiblyLess(k, plausible(k), row, plausible(row)))
                weaker.push_back(k);
        return weaker;
    };
    // Refused rows the record cannot keep in their weaker neighbours' stead,
    // with those neighbours: tried again once other weaker ones are kept
    // beside them (ν2 kept in μ2's stead, then 2N2 in MNS2's: μ2 in 2N2's).
    std::map<int, std::vector<int>> settled;
    for (int round = 0; round < kNumTides; ++round) {
        int strongest = -1;
        for (int row : refused) {
            const std::vector<int> weaker = weakerBeside(row);
            const auto was = settled.find(row);
            if (!weaker.empty() && (was == settled.end() || was->second != weaker) &&
                (strongest < 0 || plausible(row) > plausible(strongest)))
                strongest = row;
        }
        if (strongest < 0) break;
        const std::vector<int> weaker = weakerBeside(strongest);
        // In the stead of as few of them as the record needs: each alone,
        // the weakest first, then all.
        std::vector<std::vector<int>> trials;
        if (weaker.size() > 1) {
            std::vector<int> order = weaker;
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return plausible(a) < plausible(b); });
            for (int w : order)
                trials.push_back({w});
        }
        trials.push_back(weaker);
        bool kept = false;
        for (const std::vector<int>& trial : trials) {
            std::vector<int> instead = refused;
            instead.erase(std::find(instead.begin(), instead.end(), strongest));
            instead.insert(instead.end(), trial.begin(), trial.end());
            if (RefusedRowsAsChecked(Without(s, instead, n), y1, y2).empty()) {
                refused = std::move(instead);
                kept = true;
                break;
            }
        }
        if (kept) continue;
        // Else the weaker ones go with it, where the record then determines
        // the rest. A main constituent is never dropped for a weaker
        // neighbour: its go with it whatever the record then cannot
        // determine, which goes too.
        std::vector<int> both = refused;
        both.insert(both.end(), weaker.begin(), weaker.end());
        const std::vector<int> more = RefusedRowsAsChecked(Without(s, both, n), y1, y2);
        if (more.empty() || IsMainConstituent(strongest)) {
            refused = std::move(both);
            refused.insert(refused.end(), more.begin(), more.end());
        } else {
            settled[strongest] = weaker;
        }
    }
    std::sort(refused.begin(), refused.end());
    refused.erase(std::unique(refused.begin(), refused.end()), refused.end());
    return refused;
}

// The offered pairs (s.Pairs) naming a row of `refused`, where the tie,
// chosen, keeps every pair it forms: the tied choice's own refusal names no
// row of them; none otherwise. The tie (one choice for all the pairs) is
// advised first, and following it must not end in refusing a row it ties.
std::vector<TPairTide> TieOfferKept(const THarmonicSettings& s, const std::vector<int>& refused,
                                    std::span<const double> y1, std::span<const double> y2) {
    const auto in = [](const std::vector<int>& list, int row) {
        return std::find(list.begin(), list.end(), row) != list.end();
    };
    std::vector<TPairTide> offered;
    for (const TPairTide& p : s.Pairs)
        if (in(refused, p.TideID1) || in(refused, p.TideID2)) offered.push_back(p);
    if (s.isOdamakiUsed || !s.PairRule || offered.empty()) return offered;
    THarmonicSettings tied = s;
    tied.isOdamakiUsed = true;
    const std::vector<int> again = RefusedRows(tied, y1, y2);
    for (const TPairTide& p : TermsOfChoice(tied).Pairs)
        if (in(again, p.TideID1) || in(again, p.TideID2)) return {};
    return offered;
}

} // namespace

THarmonicFit FitHarmonics(const THarmonicSettings& s, std::span<const double> y1,
                          std::span<const double> y2) {
    THarmonicFit r = TermsOfChoice(s);
    const int n = static_cast<int>(y1.size());
    if (n == 0) return r;
    std::vector<int> unconfirmed;
    // The checks form the choice's normal equations; the fit solves them.
    TWholeSystem whole;
    r.Inseparable = RefusedRows(s, y1, y2, &unconfirmed, &whole);
    if (!r.Inseparable.empty()) {
        r.TieOffer = TieOfferKept(s, r.Inseparable, y1, y2);
        return r;
    }
    // The solve and prediction the check made beside its own where it made
    // them, else here.
    const auto solve = [&r](NormalEquations& e, TSolvedFit& made, int ny, std::vector<double>& a,
                            std::vector<double>& b, std::vector<double>& pred) {
        if (made.solved && made.pred.size() == static_cast<std::size_t>(ny)) {
            a = std::move(made.a), b = std::move(made.b), pred = std::move(made.pred);
            return true;
        }
        if (!SolveNormalEquations(std::move(e), r.NSoli() + r.NPair(), a, b)) return false;
        pred.assign(static_cast<std::size_t>(ny), 0.0);
        PredictHarmonics(r.omega, r.Pairs, a, b, 0, ny - 1, pred);
        return true;
    };
    if (!solve(whole.e1, whole.fit1, n, r.ax, r.bx, r.pred1)) return r;
    r.RMSerr1 = CalRMSError(0, n - 1, y1, r.pred1);
    if (!y2.empty()) {
        const int n2 = static_cast<int>(y2.size());
        if (!solve(whole.e2, whole.fit2, n2, r.ay, r.by, r.pred2)) return r;
        r.RMSerr2 = CalRMSError(0, n2 - 1, y2, r.pred2);
    }
    for (int p = 0; p < r.NPair(); ++p) {
        TPairTide& pr = r.Pairs[static_cast<std::size_t>(p)];
        const auto k = static_cast<std::size_t>(r.NSoli() + p + 1);
        pr.ax_sub = r.ax[k] * pr.PC + r.bx[k] * pr.PS;
        pr.bx_sub = r.bx[k] * pr.PC - r.ax[k] * pr.PS;
        if (!r.ay.empty()) {
            pr.ay_sub = r.ay[k] * pr.PC + r.by[k] * pr.PS;
            pr.by_sub = r.by[k] * pr.PC - r.ay[k] * pr.PS;
        }
    }
    r.UnconfirmedTies = unconfirmed;
    // The note offers the tie where pairs the record cannot resolve are
    // shown untied: only for the pairs whose rows the tied choice keeps.
    if (!s.isOdamakiUsed && s.PairRule && !s.Pairs.empty()) {
        std::vector<int> chosen;
        for (int row = 0; row < kNumTides; ++row)
            if (s.TideChecked[static_cast<std::size_t>(row)]) chosen.push_back(row);
        r.TieOffer = TieOfferKept(s, chosen, y1, y2);
    }
    r.ok = true;
    r.Moved = MovedValues(r, y1, y2, s.dtDays, s.centimetre, s.PairRule ? &*s.PairRule : nullptr);
    return r;
}

std::vector<int> RefusedRowsOfChoice(const THarmonicSettings& s, std::span<const double> y1,
                                     std::span<const double> y2) {
    return RefusedRows(s, y1, y2);
}

std::vector<TUnresolvedPair> UnresolvedPairs(const THarmonicFit& fit, double Thours) {
    // Every fitted row with its group: a solitary term alone, a tied pair's
    // two rows together (the tie separates them).
    std::vector<std::pair<int, int>> rows;
    for (std::size_t k = 0; k < fit.IDsoli.size(); ++k)
        rows.emplace_back(fit.IDsoli[k], static_cast<int>(k));
    for (std::size_t p = 0; p < fit.Pairs.size(); ++p) {
        const int group = static_cast<int>(fit.IDsoli.size() + p);
        rows.emplace_back(fit.Pairs[p].TideID1, group);
        rows.emplace_back(fit.Pairs[p].TideID2, group);
    }
    std::vector<TUnresolvedPair> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            if (rows[i].second == rows[j].second) continue;
            int a = rows[i].first, b = rows[j].first;
            const double d = std::fabs(Speed(a) - Speed(b));
            if (d == 0 || !(d * Thours / 360.0 < 1)) continue;
            if (TideConstituents[static_cast<std::size_t>(b)].relamp >
                TideConstituents[static_cast<std::size_t>(a)].relamp)
                std::swap(a, b);
            out.push_back({a, b, 360.0 / d / 24.0});
        }
    return out;
}

std::vector<TUnresolvedPair> CarriedNeighbours(const THarmonicFit& fit,
                                               const std::array<bool, kNumTides>& offered, double Thours) {
    std::array<bool, kNumTides> fitted{};
    for (int row : fit.IDsoli)
        fitted[static_cast<std::size_t>(row)] = true;
    for (const TPairTide& p : fit.Pairs)
        fitted[p.TideID1] = fitted[p.TideID2] = true;
    std::vector<TUnresolvedPair> out;
    for (int left = 0; left < kNumTides; ++left) {
        if (!offered[static_cast<std::size_t>(left)] || fitted[static_cast<std::size_t>(left)]) continue;
        int nearest = -1;
        double d = 0;
        for (int k = 0; k < kNumTides; ++k) {
            if (!fitted[static_cast<std::size_t>(k)]) continue;
            const double dk = std::fabs(Speed(k) - Speed(left));
            if (nearest < 0 || dk < d) nearest = k, d = dk;
        }
        if (nearest < 0 || d == 0 || !(d * Thours / 360.0 < 1)) continue;
        // Nearer the mean than any term (Sa, Ssa beside Mm): the mean takes
        // it up, not the term.
        if (Speed(left) < d) continue;
        // A tied subordinate is its main scaled by the tie: what it takes up
        // moves the main's value, the row the table shows as the term.
        bool isMain = false;
        const int p = FindPairTide(fit.Pairs, nearest, isMain);
        if (p >= 0 && !isMain) nearest = fit.Pairs[static_cast<std::size_t>(p)].TideID1;
        out.push_back({nearest, left, 360.0 / d / 24.0});
    }
    return out;
}

} // namespace harmonic

namespace harmonic {

namespace {

// The lowest mean square of a species' envelope over a record, against
// its mean over the long run, that MovedValues sizes the species' level by
// (a tenth in amplitude).
constexpr double kLowestEnvelope = 0.01;

// How far a coast's constituents of one species depart from the catalogue's
// relation, that the shares MovedValues names cover: an amplitude up to a
// fifth above its ratio to the others, lags up to 15° either side of the
// species' own (N2 and S2 against M2, O1 against K1 on coasts of every kind).
constexpr double kRatioDeparture = 0.2;
constexpr double kLagDeparture = 15 * kDeg;

// The larger singular value of [[p, q], [r, s]]: the most a unit vector
// can grow through it.
double LargestGain(double p, double q, double r, double s) {
    const double sum = p * p + q * q + r * r + s * s, det = p * s - q * r;
    return std::sqrt(std::max(0.0, (sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2));
}

// The steps of MovedValues on one fit: the rows the table shows as
// functionals over the fit's coefficients, the plausible rows left out as
// probes, how far each probe moves the fit, and the values those moves
// reach.
class MovedValuesRun {
  public:
    MovedValuesRun(const THarmonicFit& fit, std::span<const double> y1, std::span<const double> y2,
                   double dtDays, double centimetre, const TPairRule* rule)
        : fit_(fit), y1_(y1), dtDays_(dtDays), y2_(y2), astro_(rule ? &rule->astro : nullptr),
          hoursToFirst_(rule ? rule->hoursToFirstSample : 0.0), n_(static_cast<int>(y1.size())),
          Ns_(fit.NSoli()), P_(fit.NPair()), N_(Ns_ + P_), Mf_(2 * N_ + 1),
          current_(!y2.empty() && fit.ay.size() == fit.ax.size()), perSample_(24.0 * kDeg * dtDays),
          centimetre_(centimetre) {}

    std::vector<TMovedValue> Result() {
        std::vector<TMovedValue> out;
        if (n_ == 0 || N_ == 0 || fit_.ax.size() < static_cast<std::size_t>(N_ + 1)) return out;
        CollectShown();
        ChooseProbes();
        if (!MeasureProbes()) return out;
        cm_ = centimetre_ > 0 ? centimetre_ : 0.01 * ValidSpan(y1_, n_).range;
        GroupUnresolved();
        const std::vector<TMovedValue> joints = JointValues();
        for (const Shown& s : shown_) {
            if (inSplit_[static_cast<std::size_t>(s.row)]) continue;
            TMovedValue v = ValueOf({s.row}, s.fa, s.fb);
            if (!v.shares.empty()) out.push_back(std::move(v));
        }
        out.insert(out.end(), joints.begin(), joints.end());
        return out;
    }

  private:
    // A row the table shows, as two functionals (its cosine and sine
    // coefficient) over the fit's coefficients (a0, a1..aN, b1..bN).
    struct Shown {
        int row = 0;
        std::vector<double> fa, fb;
    };

    double Nodal(int row) const { return astro_ ? astro_->f[static_cast<std::size_t>(row)] : 1.0; }

    void AddShown(int row, int term, double pc, double ps) {
        Shown s{row, std::vector<double>(static_cast<std::size_t>(Mf_), 0.0), {}};
        s.fb = s.fa;
        const auto ic = static_cast<std::size_t>(1 + term), is = static_cast<std::size_t>(N_ + 1 + term);
        // a' = pc·a + ps·b, b' = pc·b − ps·a (the identity for a term's own row).
        s.fa[ic] = pc, s.fa[is] = ps;
        s.fb[is] = pc, s.fb[ic] = -ps;
        shown_.push_back(std::move(s));
    }

    // Every row the table shows (shown_), and the rows fitted (fitted_).
    void CollectShown() {
        for (int k = 0; k < Ns_; ++k) {
            AddShown(fit_.IDsoli[static_cast<std::size_t>(k)], k, 1, 0);
            fitted_[static_cast<std::size_t>(fit_.IDsoli[static_cast<std::size_t>(k)])] = true;
        }
        for (int p = 0; p < P_; ++p) {
            const TPairTide& pr = fit_.Pairs[static_cast<std::size_t>(p)];
            fitted_[pr.TideID1] = fitted_[pr.TideID2] = true;
            AddShown(pr.TideID1, Ns_ + p, 1, 0);
            if (!TiedAtNothing(pr)) AddShown(pr.TideID2, Ns_ + p, pr.PC, pr.PS);
        }
    }

    static double Apply(const std::vector<double>& f, const std::vector<double>& a,
                        const std::vector<double>& b, int N) {
        double v = 0;
        for (int i = 1; i <= N; ++i)
            v += f[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)] +
                 f[static_cast<std::size_t>(N + i)] * b[static_cast<std::size_t>(i)];
        return v;
    }

    // The amplitude of two functionals' values (east, and north for a current).
    double Amplitude(const std::vector<double>& fa, const std::vector<double>& fb) const {
        const int N = N_;
        double v = std::hypot(Apply(fa, fit_.ax, fit_.bx, N), Apply(fb, fit_.ax, fit_.bx, N));
        if (current_)
            v = std::hypot(v, std::hypot(Apply(fa, fit_.ay, fit_.by, N), Apply(fb, fit_.ay, fit_.by, N)));
        return v;
    }

    // The rows left out that may move a value: those of a species the fit
    // shows, with a plausible amplitude (probeRows_; their speeds after the
    // fit's in omegaAll_). Long-period ones are sized from what the fit
    // shows of them (plausible_, filled here for them): the record's own
    // level there is the weather's.
    void ChooseProbes() {
        std::array<double, kSpecies> shownAmp{}, shownPlausible{};
        for (const Shown& s : shown_) {
            const auto sp = static_cast<std::size_t>(TideConstituents[static_cast<std::size_t>(s.row)].cT);
            const double pl = PlausibleRelAmp(s.row) * Nodal(s.row);
            if (sp >= shownAmp.size() || !(pl > 0)) continue;
            shownAmp[sp] += Amplitude(s.fa, s.fb);
            shownPlausible[sp] += pl;
        }
        omegaAll_.assign(fit_.omega.begin(), fit_.omega.end());
        for (int row = 0; row < kNumTides; ++row) {
            if (fitted_[static_cast<std::size_t>(row)] || !(Speed(row) > 0)) continue;
            const auto sp = static_cast<std::size_t>(TideConstituents[static_cast<std::size_t>(row)].cT);
            if (sp >= shownAmp.size() || !(shownPlausible[sp] > 0) || !(PlausibleRelAmp(row) > 0)) continue;
            probeRows_.push_back(row);
            plausible_.push_back(
                sp == 0 ? shownAmp[sp] / shownPlausible[sp] * PlausibleRelAmp(row) * Nodal(row) : 0.0);
            omegaAll_.push_back(Speed(row) * perSample_);
        }
    }

    // The record's mean square in each species' band (within 7.5°/h of
    // cT·15°/h) over its valid samples: what the fit's terms of that species
    // make of it (from the normal equations `A`, the fit's coefficient i at
    // at(i)) and what its residual holds there (its spectrum). What a
    // constituent left out has pulled down in a fitted term is then in the
    // residual: the level does not shrink with it.
    template <class At>
    std::array<double, kSpecies> SpeciesMeanSquare(const numerics::TMatrix& A, int valid,
                                                   const At& at) const {
        std::array<double, kSpecies> ms{};
        if (valid <= 0) return ms;
        std::vector<int> species(static_cast<std::size_t>(N_));
        for (int k = 0; k < N_; ++k)
            species[static_cast<std::size_t>(k)] = static_cast<int>(
                TideConstituents[static_cast<std::size_t>(
                                     k < Ns_ ? fit_.IDsoli[static_cast<std::size_t>(k)]
                                             : fit_.Pairs[static_cast<std::size_t>(k - Ns_)].TideID1)]
                    .cT);
        const auto fitted = [&](const std::vector<double>& a, const std::vector<double>& b) {
            const auto coef = [&](int i) {
                return i <= N_ ? a[static_cast<std::size_t>(i)] : b[static_cast<std::size_t>(i - N_)];
            };
            const auto spOf = [&](int i) { return species[static_cast<std::size_t>((i - 1) % N_)]; };
            for (int i = 1; i < Mf_; ++i)
                for (int j = 1; j < Mf_; ++j) {
                    const int sp = spOf(i);
                    if (sp != spOf(j) || sp >= kSpecies) continue;
                    ms[static_cast<std::size_t>(sp)] += coef(i) * coef(j) * A(at(i), at(j)) / valid;
                }
        };
        fitted(fit_.ax, fit_.bx);
        if (current_) fitted(fit_.ay, fit_.by);
        const auto residual = [&](std::span<const double> y, const std::vector<double>& pred) {
            if (pred.size() != y.size() || y.empty()) return;
            const std::array<double, kSpecies> band = BandMeanSquares(y, pred, dtDays_);
            for (std::size_t sp = 0; sp < ms.size(); ++sp)
                ms[sp] += band[sp];
        };
        residual(y1_, fit_.pred1);
        if (current_) residual(y2_, fit_.pred2);
        return ms;
    }

    // A species' constituents over the record (those with a plausible
    // amplitude): their weights r·f·e^(iφ) at the astronomical arguments
    // (r PlausibleRelAmp, f the nodal factor, φ the argument at the first
    // sample) and the mean over the valid samples of e^(i(ωj−ωk)t) (row
    // major, Hermitian), from which the mean square of the envelope they
    // make over the record follows for any amplitudes and lags.
    struct SpeciesEnvelope {
        std::vector<int> rows;
        std::vector<std::complex<double>> weight, overlap;
        double Mean(const std::vector<std::complex<double>>& w) const {
            double mean = 0;
            const std::size_t K = w.size();
            for (std::size_t j = 0; j < K; ++j)
                for (std::size_t k = 0; k < K; ++k) {
                    // Re(w_j · conj(w_k) · z)
                    const double pr = w[j].real() * w[k].real() + w[j].imag() * w[k].imag(),
                                 pi = w[j].imag() * w[k].real() - w[j].real() * w[k].imag();
                    const std::complex<double> z = overlap[j * K + k];
                    mean += pr * z.real() - pi * z.imag();
                }
            return mean;
        }
    };

    // `sums` over the record's valid samples; null where it is not placed in
    // time.
    SpeciesEnvelope EnvelopeOf(std::size_t sp, const ValidSums* sums) const {
        SpeciesEnvelope env;
        std::vector<ValidSums::Speed> speed;
        for (int row = 0; row < kNumTides; ++row) {
            if (static_cast<std::size_t>(TideConstituents[static_cast<std::size_t>(row)].cT) != sp) continue;
            const double pl = PlausibleRelAmp(row) * Nodal(row);
            if (!(pl > 0)) continue;
            const double phase = sums && astro_
                                     ? static_cast<double>(astro_->V_u[static_cast<std::size_t>(row)] +
                                                           Speed(row) * kDeg * hoursToFirst_)
                                     : 0.0;
            env.rows.push_back(row);
            env.weight.push_back(std::polar(pl, phase));
            if (sums) speed.push_back(sums->Of(Speed(row) * perSample_));
        }
        const std::size_t K = env.rows.size();
        // Not placed in time: the long run's mean, where they pass each other.
        env.overlap.assign(K * K, 0.0);
        for (std::size_t j = 0; j < K; ++j)
            for (std::size_t k = 0; k < K; ++k) {
                if (!sums) {
                    env.overlap[j * K + k] = j == k ? 1.0 : 0.0;
                    continue;
                }
                const Cx z = sums->Sum(speed[j], &speed[k], -1);
                env.overlap[j * K + k] = {static_cast<double>(z.re / sums->Count()),
                                          static_cast<double>(z.im / sums->Count())};
            }
        return env;
    }

    // The least mean square of a species' envelope over the record with
    // constituent j at 1 + kRatioDeparture times its catalogue ratio and
    // every lag within kLagDeparture of the species' own, the others'
    // amplitudes as the catalogue has them: each lag in turn set where it
    // lowers the mean most within its range, until none moves. On a record of a few days lying where the
    // constituents cancel (K1 against O1 and P1, M2 against S2), small departures deepen the cancellation;
    // over a long run they pass each other whatever their lags. Never above the long run's mean nor below
    // kLowestEnvelope of it.
    static double LeastEnvelope(const SpeciesEnvelope& env, std::size_t j) {
        const std::size_t K = env.rows.size();
        std::vector<std::complex<double>> w = env.weight;
        double longRun = 0;
        for (const std::complex<double>& x : w)
            longRun += std::norm(x);
        const double lowest = kLowestEnvelope * longRun;
        longRun -= std::norm(w[j]);
        w[j] *= 1 + kRatioDeparture;
        longRun += std::norm(w[j]);
        if (!(longRun > 0)) return 0;
        for (int sweep = 0; sweep < 50; ++sweep) {
            double moved = 0;
            for (std::size_t k = 0; k < K; ++k) {
                // The mean as a function of w_k's lag: |w_k|² + 2·Re(w_k·c).
                double cr = 0, ci = 0;
                for (std::size_t l = 0; l < K; ++l) {
                    if (l == k) continue;
                    const std::complex<double> a = w[l], z = env.overlap[k * K + l];
                    cr += a.real() * z.real() + a.imag() * z.imag();
                    ci += a.real() * z.imag() - a.imag() * z.real();
                }
                if (cr == 0 && ci == 0) continue;
                const double nominal = std::arg(env.weight[k]);
                const double best = std::numbers::pi - std::atan2(ci, cr);
                const double off = std::clamp(std::remainder(best - nominal, 2 * std::numbers::pi),
                                              -kLagDeparture, kLagDeparture);
                const std::complex<double> next = std::polar(std::abs(w[k]), nominal + off);
                moved = std::max(moved, std::abs(next - w[k]));
                w[k] = next;
            }
            if (!(moved > 1e-9)) break;
        }
        return std::min(longRun, std::max(env.Mean(w), lowest));
    }

    // Plausible amplitudes of the probes of a species beyond the long
    // periods: the catalogue's (compound tides as their parents make them)
    // at the record's level of the species, as if its constituents kept the
    // catalogue's ratios, with the margin coasts depart from them by:
    // A = (1 + d)·r·√(2·ms / E²), E² the mean square of the envelope the
    // species' constituents make over the record with this one at
    // (1 + d)·r, its least for lags apart by as much as seas keep them (a
    // record where they cancel holds less energy for the same level): never
    // scaled down by what a constituent left out has itself cancelled.
    void SizeProbes(const std::array<double, kSpecies>& ms) {
        std::optional<ValidSums> sums;
        if (astro_) sums.emplace(y1_, n_);
        if (sums && sums->Count() == 0) return;
        std::array<std::optional<SpeciesEnvelope>, kSpecies> envelopes;
        for (std::size_t q = 0; q < probeRows_.size(); ++q) {
            const int row = probeRows_[q];
            const auto sp = static_cast<std::size_t>(TideConstituents[static_cast<std::size_t>(row)].cT);
            if (sp == 0 || sp >= envelopes.size()) continue;
            if (!envelopes[sp]) envelopes[sp] = EnvelopeOf(sp, sums ? &*sums : nullptr);
            const SpeciesEnvelope& env = *envelopes[sp];
            const auto j =
                static_cast<std::size_t>(std::find(env.rows.begin(), env.rows.end(), row) - env.rows.begin());
            const double meanSquare = j < env.rows.size() ? LeastEnvelope(env, j) : 0.0;
            if (!(meanSquare > 0)) continue;
            plausible_[q] = (1 + kRatioDeparture) * std::abs(env.weight[j]) *
                            std::sqrt(2 * std::max(0.0, ms[sp]) / meanSquare);
        }
        SizeCompoundProbes(ms);
    }

    // A compound tide or overtide arises from its parents as the record
    // holds them, whatever its own band holds of other species' tides (OP2
    // of a diurnal coast's O1 and P1 beside its weak M2): its plausible
    // amplitude at ParentLevels (the values the fit shows of each
    // species' strongest constituent, where they stand for it), with the
    // margin coasts depart by, scaled down to the coast's own shallow-water
    // effects: what its overtide band (four cycles a day, where no
    // astronomical tide lies) holds against what the same rule gives that
    // band (an open-ocean coast forms a small part of it). Never below what
    // its own band gives it (a shallow coast's overtides exceed the rough
    // rule of their parents).
    void SizeCompoundProbes(const std::array<double, kSpecies>& ms) {
        std::array<double, kNumTides> shown{}, f{};
        f.fill(1.0);
        if (astro_) f = astro_->f;
        for (const Shown& s : shown_)
            shown[static_cast<std::size_t>(s.row)] = Amplitude(s.fa, s.fb);
        const std::array<double, kSpecies> levels =
            ParentLevels(shown, fitted_, f, SpeciesLevels(ms), n_, dtDays_);
        constexpr std::size_t kOvertides = 4;
        double rule = 0;
        for (int row = 0; row < kNumTides; ++row) {
            const TTideConstituent& t = TideConstituents[static_cast<std::size_t>(row)];
            if (static_cast<std::size_t>(t.cT) == kOvertides && t.relamp == 0)
                rule += std::pow(f[static_cast<std::size_t>(row)] * PlausibleAmplitude(row, levels), 2);
        }
        const double shallow =
            rule > 0 ? std::min(1.0, std::sqrt(2 * std::max(0.0, ms[kOvertides]) / rule)) : 1.0;
        for (std::size_t q = 0; q < probeRows_.size(); ++q) {
            const int row = probeRows_[q];
            const TTideConstituent& t = TideConstituents[static_cast<std::size_t>(row)];
            if (t.relamp > 0 || t.cT == 0) continue;
            plausible_[q] = std::max(plausible_[q], (1 + kRatioDeparture) * shallow * Nodal(row) *
                                                        PlausibleAmplitude(row, levels));
        }
    }

    // The fit's normal equations beside the probes' products with its
    // columns; the gain of a probe: the fit's change per unit amplitude of
    // a sinusoid at its speed the record holds (byCos_, bySin_). False where
    // the record gives no equations or the fit's cannot be factored.
    bool MeasureProbes() {
        const int L = static_cast<int>(probeRows_.size());
        const int Ns = Ns_, N = N_, Mf = Mf_;
        const NormalEquations e = BuildNormalEquations(omegaAll_, fit_.Pairs, n_, y1_, false);
        if (e.valid == 0) return false;
        const int Ns2 = Ns + L, N2 = Ns2 + P_;
        const auto at = [&](int i) { // position in e of the fit's coefficient i
            if (i == 0) return 0;
            if (i <= N) return i - 1 < Ns ? i : 1 + Ns2 + (i - 1 - Ns);
            const int k = i - N - 1;
            return k < Ns ? N2 + 1 + k : N2 + 1 + Ns2 + (k - Ns);
        };
        std::vector<double> scale(static_cast<std::size_t>(Mf));
        for (int i = 0; i < Mf; ++i)
            scale[static_cast<std::size_t>(i)] =
                e.A(at(i), at(i)) > 0 ? 1 / std::sqrt(e.A(at(i), at(i))) : 0.0;
        std::vector<std::vector<double>> C(static_cast<std::size_t>(Mf),
                                           std::vector<double>(static_cast<std::size_t>(Mf)));
        for (int i = 0; i < Mf; ++i)
            for (int j = 0; j < Mf; ++j)
                C[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    e.A(at(i), at(j)) * scale[static_cast<std::size_t>(i)] *
                    scale[static_cast<std::size_t>(j)];
        if (!Cholesky(C)) return false;
        const auto change = [&](int col) {
            std::vector<double> g(static_cast<std::size_t>(Mf));
            for (int i = 0; i < Mf; ++i)
                g[static_cast<std::size_t>(i)] = e.A(at(i), col) * scale[static_cast<std::size_t>(i)];
            std::vector<double> x = CholeskySolve(C, std::move(g));
            for (int i = 0; i < Mf; ++i)
                x[static_cast<std::size_t>(i)] *= scale[static_cast<std::size_t>(i)];
            return x;
        };
        for (int j = 0; j < L; ++j) {
            byCos_.push_back(change(1 + Ns + j));
            bySin_.push_back(change(N2 + 1 + Ns + j));
        }
        if (L > 0) SizeProbes(SpeciesMeanSquare(e.A, e.valid, at));
        return true;
    }

    static double Dot(const std::vector<double>& f, const std::vector<double>& x) {
        double v = 0;
        for (std::size_t i = 0; i < f.size(); ++i)
            v += f[i] * x[i];
        return v;
    }

    // The value of `rows` given by the functionals fa, fb, with the shares
    // of the probes that move it.
    TMovedValue ValueOf(std::vector<int> rows, const std::vector<double>& fa,
                        const std::vector<double>& fb) const {
        TMovedValue v;
        std::stable_sort(rows.begin(), rows.end(),
                         [](int a, int b) { return PlausibleRelAmp(a) > PlausibleRelAmp(b); });
        v.rows = std::move(rows);
        v.value = Amplitude(fa, fb);
        v.tolerance = std::max(3 * cm_, 0.1 * v.value);
        std::vector<TShare> all;
        double rest = 0;
        const int L = static_cast<int>(probeRows_.size());
        for (int j = 0; j < L; ++j) {
            const auto q = static_cast<std::size_t>(j);
            const double gain =
                LargestGain(Dot(fa, byCos_[q]), Dot(fa, bySin_[q]), Dot(fb, byCos_[q]), Dot(fb, bySin_[q]));
            all.push_back({probeRows_[q], plausible_[q] * gain});
            rest += all.back().amount;
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const TShare& a, const TShare& b) { return a.amount > b.amount; });
        // Named from the largest on while the rest together could move the
        // value by more than half of what it may be off anyway.
        for (const TShare& s : all) {
            if (!(rest > v.tolerance / 2)) break;
            v.shares.push_back(s);
            rest -= s.amount;
        }
        return v;
    }

    int Root(int row) const {
        while (group_[static_cast<std::size_t>(row)] != row)
            row = group_[static_cast<std::size_t>(row)];
        return row;
    }

    // Rows shown untied that the record cannot resolve from one another,
    // directly or through a chain (K1 beside P1 beside θ1): one group each
    // (group_, by its root), marked in inSplit_.
    void GroupUnresolved() {
        for (int row = 0; row < kNumTides; ++row)
            group_[static_cast<std::size_t>(row)] = row;
        const auto shownOf = [&](int row) {
            return std::find_if(shown_.begin(), shown_.end(), [row](const Shown& s) { return s.row == row; });
        };
        for (const TUnresolvedPair& u : UnresolvedPairs(fit_, RecordHours(n_, dtDays_))) {
            if (shownOf(u.row1) == shown_.end() || shownOf(u.row2) == shown_.end()) continue;
            group_[static_cast<std::size_t>(Root(u.row2))] = Root(u.row1);
            inSplit_[static_cast<std::size_t>(u.row1)] = inSplit_[static_cast<std::size_t>(u.row2)] = true;
        }
    }

    // Each group's joint value, as z = Σ (a − i·b)·e^(iωt) at the record's
    // middle.
    std::vector<TMovedValue> JointValues() const {
        const double tm = (n_ - 1) / 2.0;
        std::vector<TMovedValue> joints;
        for (int top = 0; top < kNumTides; ++top) {
            if (!inSplit_[static_cast<std::size_t>(top)] || Root(top) != top) continue;
            std::vector<int> rows;
            std::vector<double> fr(static_cast<std::size_t>(Mf_), 0.0), fi = fr;
            for (const Shown& s : shown_) {
                if (!inSplit_[static_cast<std::size_t>(s.row)] || Root(s.row) != top) continue;
                rows.push_back(s.row);
                const double th = Speed(s.row) * perSample_ * tm, c = std::cos(th), sn = std::sin(th);
                for (std::size_t i = 0; i < fr.size(); ++i) {
                    fr[i] += c * s.fa[i] + sn * s.fb[i];
                    fi[i] += sn * s.fa[i] - c * s.fb[i];
                }
            }
            joints.push_back(ValueOf(std::move(rows), fr, fi));
        }
        return joints;
    }

    const THarmonicFit& fit_;
    const std::span<const double> y1_;
    const double dtDays_;
    std::span<const double> y2_;
    const TAstroArguments* const astro_;
    const double hoursToFirst_;
    const int n_, Ns_, P_, N_, Mf_; // samples, solitary terms, pairs, terms, coefficients
    const bool current_;
    const double perSample_; // degrees per hour → radians per sample
    const double centimetre_;
    double cm_ = 0;
    std::vector<Shown> shown_;
    std::array<bool, kNumTides> fitted_{};
    std::vector<int> probeRows_;
    std::vector<double> plausible_, omegaAll_;
    std::vector<std::vector<double>> byCos_, bySin_;
    std::array<int, kNumTides> group_{};
    std::array<bool, kNumTides> inSplit_{};
};

} // namespace

std::vector<TMovedValue> MovedValues(const THarmonicFit& fit, std::span<const double> y1,
                                     std::span<const double> y2, double dtDays, double centimetre,
                                     const TPairRule* rule) {
    return MovedValuesRun(fit, y1, y2, dtDays, centimetre, rule).Result();
}

} // namespace harmonic
