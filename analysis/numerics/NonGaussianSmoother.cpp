#include "analysis/numerics/NonGaussianSmoother.h"

#include "analysis/numerics/FixedIntervalSmoother.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace numerics {

namespace {

std::size_t U(long long i) {
    return static_cast<std::size_t>(i);
}

// Constant factor of the Pearson density: Gamma(b) / (Gamma(b - 1/2) sqrt(pi)) s^(b - 1/2).
double PearsonFactor(double s, double b) {
    return std::exp(std::lgamma(b) - std::lgamma(b - 0.5)) / std::sqrt(std::numbers::pi) *
           std::pow(s, b - 0.5);
}

double PearsonWith(double x, double mu, double s, double b, double factor) {
    const double z = x - mu;
    return factor / std::pow(z * z + s, b);
}

bool Finite(double v) {
    return std::isfinite(v);
}

// Progress over a known number of steps, reported when the percentage changes.
class Share {
  public:
    Share(core::ProgressSink* p, double total) : p_(p), total_(total > 0 ? total : 1) {}
    void Step() {
        ++done_;
        if (!p_) return;
        const int pct = static_cast<int>(std::min(100.0, done_ * 100.0 / total_));
        if (pct != last_) {
            last_ = pct;
            p_->BarPosition(pct);
        }
    }

  private:
    core::ProgressSink* p_;
    double total_;
    double done_ = 0;
    int last_ = -1;
};

} // namespace

// ---------------------------------------------------------------- densities

double NormalDensity(double x, double mu, double s) {
    const double z = x - mu;
    return std::exp(-z * z / (2 * s)) / std::sqrt(2 * std::numbers::pi * s);
}

double CauchyDensity(double x, double mu, double s) {
    const double z = x - mu;
    return std::sqrt(s) / std::numbers::pi / (z * z + s);
}

double PearsonDensity(double x, double mu, double s, double b) {
    if (b == 1) return CauchyDensity(x, mu, s);
    return PearsonWith(x, mu, s, b, PearsonFactor(s, b));
}

double DoubleExponentialDensity(double x, double mu) {
    const double z = x - mu;
    return std::exp(z - std::exp(z));
}

double MixtureDensity(double x, double mu, double s, double alpha, double m2, double s2) {
    return (1 - alpha) * NormalDensity(x, mu, s) + alpha * NormalDensity(x, m2, s2);
}

// ---------------------------------------------------------------- grid

std::optional<GridRange> NiceGridRange(double min, double max) {
    const double D = max - min;
    if (!(D > 0) || !Finite(D) || !Finite(min) || !Finite(max)) return std::nullopt;
    double p = std::pow(10.0, std::trunc(std::log10(D)));
    if (D / p > 6) p = 2 * p;
    GridRange r;
    r.Lower = std::trunc(min / p) * p;
    if (r.Lower > min) r.Lower -= p;
    r.Upper = std::trunc(D / p) * p + r.Lower;
    // A step below the values' resolution would never reach max.
    for (int i = 0; r.Upper < max; ++i) {
        if (i == 100) return std::nullopt;
        r.Upper += p;
    }
    if (!Finite(r.Lower) || !Finite(r.Upper) || !(r.Upper > r.Lower)) return std::nullopt;
    return r;
}

std::vector<double> SystemNoiseKernel(uint8_t kind, double tau2, double b, int K, double delta) {
    std::vector<double> q(U(2 * K - 1), 0.0);
    if (kind > snPearson) return q;
    const bool cauchy = kind == snCauchy || (kind == snPearson && b == 1);
    const double factor = kind == snPearson && !cauchy ? PearsonFactor(tau2, b) : 0;
    auto f = [&](double x) {
        if (kind == snNormal) return NormalDensity(x, 0, tau2);
        if (cauchy) return CauchyDensity(x, 0, tau2);
        return PearsonWith(x, 0, tau2, b, factor);
    };
    constexpr int kSub = 50;
    const double h = delta / kSub;
    for (int o = 1 - K; o <= K - 1; ++o) {
        const double a = -o * delta - delta / 2;
        double sum = (f(a) + f(a + kSub * h)) / 2;
        for (int i = 1; i < kSub; ++i)
            sum += f(a + i * h);
        q[U(o + K - 1)] = sum * h;
    }
    return q;
}

int Recentre(std::span<double> p) {
    const int K = static_cast<int>(p.size());
    if (K == 0) return 0;
    int a = 0;
    for (int j = 1; j < K; ++j)
        if (p[U(j)] > p[U(a)]) a = j;
    const int sh = a - (K - 1) / 2;
    if (sh > 0) {
        std::copy(p.begin() + sh, p.end(), p.begin());
        std::fill(p.end() - sh, p.end(), 0.0);
    } else if (sh < 0) {
        std::copy_backward(p.begin(), p.end() + sh, p.end());
        std::fill(p.begin(), p.begin() - sh, 0.0);
    }
    return sh;
}

double DensityQuantile(std::span<const double> S, double lower, long long shift, double delta, double P) {
    const int K = static_cast<int>(S.size());
    double Hprev = 0, H = 0;
    int m = K - 1;
    double Hm1 = 0, Hm = 0; // H(m-1), H(m) of the chosen m
    for (int k = 1; k < K; ++k) {
        H = Hprev + (S[U(k - 1)] + S[U(k)]) * delta / 2;
        if (Hprev <= P && P < H) {
            m = k;
            Hm1 = Hprev;
            Hm = H;
            break;
        }
        Hm1 = Hprev;
        Hm = H;
        Hprev = H;
    }
    return lower + (static_cast<double>(m - 1) + static_cast<double>(shift)) * delta +
           delta * (P - Hm1) / (Hm - Hm1);
}

// ---------------------------------------------------------------- model

// Sums of the kernel against a density, out[j] = sum over k of
// q[k - (j - shift) + K - 1] v[k] (terms whose kernel index falls outside
// 0 .. 2K-2 are zero). Every term is non-negative, so a direct sum keeps
// relative accuracy even in the far tails, where a transform's round-off
// (about epsilon times the peak) would swamp the values that decide where
// the state goes after a jump.
//
// The sums run over tiles of 16 outputs by 16 terms. For each block of
// outputs only a run of term blocks is summed: starting from the block that
// mattered most for the previous outputs (neighbouring outputs draw on
// nearly the same terms), the run grows on each side until a bound of
// everything beyond (the kernel's largest value there times the density's
// largest value there times the number of terms) falls below 1e-20 of the
// smallest output's sum over that first block, a lower bound of every output
// of the block. What is left out stays far below the rounding of the sums.
//
// Two forms of the tiles: four-wide fused multiply-adds where the processor
// has AVX2 and FMA, and two-wide products and sums that every x86-64 has
// (SSE2; elsewhere whatever the compiler makes of 16-byte vectors). Their
// roundings differ by the fused step only.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define SUMS_HAVE_WIDE 1
#define SUMS_WIDE_TARGET __attribute__((target("avx2,fma")))
#else
#define SUMS_HAVE_WIDE 0
#endif

struct NonGaussianModel::Sums {
    static constexpr int kBlock = 16;
    static constexpr double kNegligible = 1e-20;
    using V4 = double __attribute__((vector_size(32)));
    using V2 = double __attribute__((vector_size(16)));
    // Vectors read from and written to any double's address (a cast to an
    // under-aligned vector type is not one to every compiler); the wide ones
    // for the wide tiles' instruction set, whose registers they pass.
    static V2 Load2(const double* p) {
        V2 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store2(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
#if SUMS_HAVE_WIDE
    SUMS_WIDE_TARGET static V4 Load4(const double* p) {
        V4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    SUMS_WIDE_TARGET static void Store4(double* p, V4 v) {
        std::memcpy(p, &v, sizeof v);
    }
#endif

    int K = 0, nBlocks = 0, Kp = 0;
    long long P0 = 0; // where q[0] sits in the padded kernel
    // The kernel reversed and padded with zeros so that every tile of every
    // shift below 2K reads inside: term k of output m has the kernel value
    // qr[R - k + m] with R = N - P0 - K.
    std::vector<double> qr;
    long long R = 0;
    // Row r, entry i: the largest kernel value over the 31 entries of qr
    // starting at r + 16 i (every kernel value one tile can use); and the
    // largest over entries 0 .. i and i .. end of the row.
    std::array<std::vector<double>, kBlock> win, wpre, wsuf;
    std::vector<double> vp;               // the density, zero-padded to whole blocks
    std::vector<double> vmax, vpre, vsuf; // per block of vp: largest value; up to it; from it
    std::vector<double> out;              // outputs, padded to whole blocks
    int peak = 0;                         // block of vp's largest value
    int hint = 0;                         // term block of the largest bound of the last output block
    bool wide = false;                    // the four-wide tiles

    void Build(const std::vector<double>& kernel, int k) {
        K = k;
        nBlocks = (K + kBlock - 1) / kBlock;
        Kp = nBlocks * kBlock;
        P0 = 3LL * K + 64;
        const long long N = P0 + 2LL * K + 3LL * K + Kp + 64;
        std::vector<double> qp(U(N), 0.0);
        std::copy(kernel.begin(), kernel.end(), qp.begin() + P0);
        qr.assign(qp.rbegin(), qp.rend());
        // qp[P0 + k - m + K - 1] = qr[N - 1 - P0 - k + m - K + 1]
        R = N - P0 - K;
        std::vector<double> w(U(N - 2 * kBlock + 2));
        for (std::size_t x = 0; x < w.size(); ++x)
            w[x] = *std::max_element(qr.begin() + static_cast<std::ptrdiff_t>(x),
                                     qr.begin() + static_cast<std::ptrdiff_t>(x) + 2 * kBlock - 1);
        for (int r = 0; r < kBlock; ++r) {
            std::vector<double>& row = win[U(r)];
            row.clear();
            for (std::size_t x = U(r); x < w.size(); x += kBlock)
                row.push_back(w[x]);
            wpre[U(r)] = row;
            wsuf[U(r)] = row;
            for (std::size_t i = 1; i < row.size(); ++i)
                wpre[U(r)][i] = std::max(wpre[U(r)][i - 1], row[i]);
            for (std::size_t i = row.size() - 1; i-- > 0;)
                wsuf[U(r)][i] = std::max(wsuf[U(r)][i + 1], row[i]);
        }
        vp.assign(U(Kp), 0.0);
        vmax.assign(U(nBlocks), 0.0);
        vpre.assign(U(nBlocks), 0.0);
        vsuf.assign(U(nBlocks), 0.0);
        out.assign(U(Kp), 0.0);
    }

    void Prepare(std::span<const double> v) {
        std::copy(v.begin(), v.begin() + K, vp.begin());
        for (int b = 0; b < nBlocks; ++b)
            vmax[U(b)] = *std::max_element(vp.begin() + b * kBlock, vp.begin() + (b + 1) * kBlock);
        vpre[0] = vmax[0];
        peak = 0;
        for (int b = 1; b < nBlocks; ++b) {
            vpre[U(b)] = std::max(vpre[U(b - 1)], vmax[U(b)]);
            if (vmax[U(b)] > vmax[U(peak)]) peak = b;
        }
        vsuf[U(nBlocks - 1)] = vmax[U(nBlocks - 1)];
        for (int b = nBlocks - 1; b-- > 0;)
            vsuf[U(b)] = std::max(vsuf[U(b + 1)], vmax[U(b)]);
    }

    // acc[i] += sum over the terms k of blocks b0 .. b1 of the outputs
    // m0 + i, i = 0 .. 15.
    void Tiles(long long m0, int b0, int b1, double* acc) const {
#if SUMS_HAVE_WIDE
        if (wide) {
            TilesWide(m0, b0, b1, acc);
            return;
        }
#endif
        TilesPortable(m0, b0, b1, acc);
    }

#if SUMS_HAVE_WIDE
    // Two sets of four vectors, so that the two fused units keep eight
    // sums in flight.
    SUMS_WIDE_TARGET void TilesWide(long long m0, int b0, int b1, double* acc) const {
        V4 a0 = Load4(acc), a1 = Load4(acc + 4), a2 = Load4(acc + 8), a3 = Load4(acc + 12);
        V4 c0{}, c1{}, c2{}, c3{};
        for (int k = b0 * kBlock; k < (b1 + 1) * kBlock; k += 2) {
            const double* q0 = &qr[U(R - k + m0)];
            const double* q1 = &qr[U(R - k - 1 + m0)];
            const double v0 = vp[U(k)], v1 = vp[U(k + 1)];
            a0 += v0 * Load4(q0);
            a1 += v0 * Load4(q0 + 4);
            a2 += v0 * Load4(q0 + 8);
            a3 += v0 * Load4(q0 + 12);
            c0 += v1 * Load4(q1);
            c1 += v1 * Load4(q1 + 4);
            c2 += v1 * Load4(q1 + 8);
            c3 += v1 * Load4(q1 + 12);
        }
        Store4(acc, a0 + c0);
        Store4(acc + 4, a1 + c1);
        Store4(acc + 8, a2 + c2);
        Store4(acc + 12, a3 + c3);
    }
#endif

    // Eight vectors of two: the sixteen sums fill half of the sixteen
    // registers SSE2 has, leaving room for the term and the kernel values
    // (four-wide vectors emulated there would need all sixteen for the sums
    // and spill on every term).
    void TilesPortable(long long m0, int b0, int b1, double* acc) const {
        V2 a0 = Load2(acc), a1 = Load2(acc + 2), a2 = Load2(acc + 4), a3 = Load2(acc + 6),
           a4 = Load2(acc + 8), a5 = Load2(acc + 10), a6 = Load2(acc + 12), a7 = Load2(acc + 14);
        for (int k = b0 * kBlock; k < (b1 + 1) * kBlock; ++k) {
            const double* q = &qr[U(R - k + m0)];
            // Each term reads its kernel values afresh: carried over from
            // the term two before (the compiler sees they are the same),
            // they would take registers the sums need and spill.
            asm("" : "+r"(q));
            const double v = vp[U(k)];
            a0 += v * Load2(q);
            a1 += v * Load2(q + 2);
            a2 += v * Load2(q + 4);
            a3 += v * Load2(q + 6);
            a4 += v * Load2(q + 8);
            a5 += v * Load2(q + 10);
            a6 += v * Load2(q + 12);
            a7 += v * Load2(q + 14);
        }
        Store2(acc, a0);
        Store2(acc + 2, a1);
        Store2(acc + 4, a2);
        Store2(acc + 6, a3);
        Store2(acc + 8, a4);
        Store2(acc + 10, a5);
        Store2(acc + 12, a6);
        Store2(acc + 14, a7);
    }

    // out[j] for j = 0 .. K-1 and the density given to Prepare.
    void Convolve(long long shift) {
        if (shift >= 2LL * K || shift <= -2LL * K) { // the kernel reaches no grid point
            std::fill(out.begin(), out.end(), 0.0);
            return;
        }
        // The order of the terms, hence the rounding, follows from v and
        // the shift alone: a step recomputed from a checkpoint gives the
        // same densities to the bit.
        hint = peak;
        for (int J = 0; J < nBlocks; ++J) {
            const long long m0 = static_cast<long long>(J) * kBlock - shift;
            // Tile (J, b) reads kernel values qr[x .. x + 30] with x = R - 16 b - 15 + m0.
            const long long x0 = R - (kBlock - 1) + m0;
            const std::size_t r = U(x0 % kBlock), a = U(x0 / kBlock); // x of block b: row r, entry a - b
            double* acc = &out[U(J * kBlock)];
            std::fill(acc, acc + kBlock, 0.0);
            const int first = hint;
            Tiles(m0, first, first, acc);
            const int valid = std::min(kBlock, K - J * kBlock);
            double least = acc[0];
            for (int i = 1; i < valid; ++i)
                least = std::min(least, acc[i]);
            // What lies beyond the run lo .. hi is below `floor` on each side.
            const double floor = least * (kNegligible / 2);
            // The bound of the blocks before b grows with b, that of the
            // blocks after b shrinks: each end of the run by steps doubling
            // away from the first block, then by bisection.
            auto before = [&](int b) {
                return b <= 0 ? 0.0 : wsuf[r][a - U(b - 1)] * vpre[U(b - 1)] * kBlock * b;
            };
            auto after = [&](int b) {
                return b >= nBlocks - 1 ? 0.0
                                        : wpre[r][a - U(b + 1)] * vsuf[U(b + 1)] * kBlock * (nBlocks - 1 - b);
            };
            int lo = first, step = 1;
            int bad = first + 1;
            while (before(lo) > floor) {
                bad = lo;
                lo = std::max(0, first - step);
                step *= 2;
            }
            while (bad - lo > 1) {
                const int mid = (lo + bad) / 2;
                if (before(mid) <= floor)
                    lo = mid;
                else
                    bad = mid;
            }
            int hi = first;
            step = 1;
            bad = first - 1;
            while (after(hi) > floor) {
                bad = hi;
                hi = std::min(nBlocks - 1, first + step);
                step *= 2;
            }
            while (hi - bad > 1) {
                const int mid = (hi + bad) / 2;
                if (after(mid) <= floor)
                    hi = mid;
                else
                    bad = mid;
            }
            if (lo < first) Tiles(m0, lo, first - 1, acc);
            if (hi > first) Tiles(m0, first + 1, hi, acc);
            double top = -1;
            for (int b = lo; b <= hi; ++b) {
                const double bd = win[r][a - U(b)] * vmax[U(b)];
                if (bd > top) top = bd, hint = b;
            }
        }
    }
};

NonGaussianModel::NonGaussianModel(const NonGaussianSettings& s, double lower, double delta)
    : s_(s), K_(s.K), lower_(lower), delta_(delta), sums_(std::make_unique<Sums>()) {
    q_ = SystemNoiseKernel(s.SystemNoise, s.Tau2, s.Bv, K_, delta_);
    sums_->Build(q_, K_);
    sums_->wide = s.Sums == NonGaussianSums::Best && NonGaussianWideSumsAvailable();
}

NonGaussianModel::~NonGaussianModel() = default;

bool NonGaussianWideSumsAvailable() {
#if SUMS_HAVE_WIDE
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

bool NonGaussianModel::WideSums() const {
    return sums_->wide;
}

bool NonGaussianModel::Normalise(std::span<double> p) const {
    double sum = 0;
    for (double v : p)
        sum += v;
    const double Z = sum * delta_;
    if (!(Z > 0) || !Finite(Z)) return false;
    const double inv = 1 / Z;
    for (double& v : p)
        v *= inv;
    return true;
}

bool NonGaussianModel::Initial(double mean, double var, std::span<double> p) const {
    for (int j = 0; j < K_; ++j)
        p[U(j)] = NormalDensity(X(j, 0), mean, var);
    return Normalise(p);
}

bool NonGaussianModel::Predict(std::span<const double> p, std::span<double> ph) {
    sums_->Prepare(p.first(U(K_)));
    sums_->Convolve(0);
    std::copy_n(sums_->out.begin(), K_, ph.begin());
    return Normalise(ph.first(U(K_)));
}

double NonGaussianModel::Observation(double y, double x) const {
    switch (s_.ObservationNoise) {
    case onNormal:
        return NormalDensity(y, x, s_.Sig2);
    case onPearson:
        return PearsonDensity(y, x, s_.Sig2, s_.Bw);
    case onDoubleExponential:
        return DoubleExponentialDensity(y, x);
    case onMixture:
        return (1 - s_.Bw) * NormalDensity(y, x, s_.Sig2) + s_.Bw * NormalDensity(y, s_.Ks, s_.Delta2);
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool NonGaussianModel::Update(double y, long long shift, std::span<const double> ph, std::span<double> p,
                              double& logSum) const {
    logSum = 0;
    if (core::IsMissing(y)) {
        std::copy(ph.begin(), ph.begin() + K_, p.begin());
        return true;
    }
    double sum = 0;
    if (s_.ObservationNoise == onPearson && s_.Bw != 1) {
        const double factor = PearsonFactor(s_.Sig2, s_.Bw);
        for (int j = 0; j < K_; ++j) {
            p[U(j)] = ph[U(j)] * PearsonWith(y, X(j, shift), s_.Sig2, s_.Bw, factor);
            sum += p[U(j)];
        }
    } else {
        for (int j = 0; j < K_; ++j) {
            p[U(j)] = ph[U(j)] * Observation(y, X(j, shift));
            sum += p[U(j)];
        }
    }
    const double Z = sum * delta_;
    if (!(Z > 0) || !Finite(Z)) return false;
    const double inv = 1 / Z;
    for (int j = 0; j < K_; ++j)
        p[U(j)] *= inv;
    logSum = std::log(Z);
    return true;
}

bool NonGaussianModel::Smooth(std::span<const double> p, std::span<const double> ph1,
                              std::span<const double> S1, long long shift, std::span<double> S) {
    std::vector<double>& ratio = ratio_;
    ratio.resize(U(K_));
    for (int k = 0; k < K_; ++k)
        ratio[U(k)] = S1[U(k)] > 0 ? S1[U(k)] / ph1[U(k)] : 0.0;
    sums_->Prepare(ratio);
    // Output j sums over the next step's grid, moved by the shift between the grids.
    sums_->Convolve(shift);
    for (int j = 0; j < K_; ++j)
        S[U(j)] = p[U(j)] * sums_->out[U(j)];
    return Normalise(S.first(U(K_)));
}

// ---------------------------------------------------------------- smoother

NonGaussianResult NonGaussianSmoother(std::span<double> d, int n, const NonGaussianSettings& s,
                                      core::ProgressSink* progress) {
    NonGaussianResult res;
    const int K = s.K;
    if (n < 1 || U(n) > d.size() || K < kMinGridPoints || K > kMaxGridPoints) return res;
    if (s.SystemNoise > snPearson || s.ObservationNoise > onMixture) return res;
    if (!(s.Tau2 > 0) || !Finite(s.Tau2)) return res;
    if (s.SystemNoise == snPearson && !(s.Bv > 0.5)) return res;
    if (s.ObservationNoise != onDoubleExponential && (!(s.Sig2 > 0) || !Finite(s.Sig2))) return res;
    if (s.ObservationNoise == onPearson && !(s.Bw > 0.5)) return res;

    const MeanVariance mv = MeanAndVariance(d, n);
    if (mv.Count == 0) return res;
    double lo = 0, hi = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const double v = d[U(i)];
        if (core::IsMissing(v)) continue;
        if (!any || v < lo) lo = v;
        if (!any || v > hi) hi = v;
        any = true;
    }
    const auto range = NiceGridRange(lo, hi);
    if (!range) return res;
    const double delta = (range->Upper - range->Lower) / (K - 1);
    if (!(delta > 0) || !Finite(delta)) return res;

    NonGaussianModel model(s, range->Lower, delta);
    const std::size_t k = U(K);
    const int B = s.BlockLength > 0
                      ? std::min(s.BlockLength, n)
                      : std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    const int nBlocks = (n + B - 1) / B;
    Share share(progress, 3.0 * n);

    // Forward: the log-likelihood, the grid shifts, and the density entering
    // the first step of every block.
    std::vector<double> p(k), ph(k), pf(k);
    if (!model.Initial(mv.Mean, mv.Variance, p)) return res;
    std::vector<double> checkpoints(U(nBlocks) * k);
    std::vector<long long> shift(U(n) + 1, 0);
    double FF = 0;
    for (int t = 0; t < n; ++t) {
        if (t % B == 0)
            std::copy(p.begin(), p.end(), checkpoints.begin() + static_cast<std::ptrdiff_t>(U(t / B) * k));
        double logSum = 0;
        if (!model.Predict(p, ph) || !model.Update(d[U(t)], shift[U(t)], ph, pf, logSum)) return res;
        FF += logSum;
        shift[U(t) + 1] = shift[U(t)] + Recentre(pf);
        std::swap(p, pf);
        share.Step();
    }
    if (!Finite(FF)) return res;

    // Backward, block by block from the last, each block's filter recomputed
    // from its checkpoint.
    std::vector<double> median(U(n));
    std::vector<double> PH(U(B) * k), PF(U(B) * k);
    std::vector<double> nextPH(k), S(k), Snext(k);
    for (int b = nBlocks - 1; b >= 0; --b) {
        const int t0 = b * B, t1 = std::min(n, t0 + B);
        std::copy_n(checkpoints.begin() + static_cast<std::ptrdiff_t>(U(b) * k), k, p.begin());
        for (int t = t0; t < t1; ++t) {
            const std::span<double> phT(&PH[U(t - t0) * k], k), pfT(&PF[U(t - t0) * k], k);
            double logSum = 0;
            if (!model.Predict(p, phT) || !model.Update(d[U(t)], shift[U(t)], phT, pfT, logSum)) return res;
            std::copy(pfT.begin(), pfT.end(), p.begin());
            Recentre(p);
            share.Step();
        }
        for (int t = t1 - 1; t >= t0; --t) {
            const std::span<const double> pfT(&PF[U(t - t0) * k], k);
            if (t == n - 1) {
                std::copy(pfT.begin(), pfT.end(), S.begin());
            } else {
                const std::span<const double> ph1 = t + 1 < t1
                                                        ? std::span<const double>(&PH[U(t + 1 - t0) * k], k)
                                                        : std::span<const double>(nextPH);
                if (!model.Smooth(pfT, ph1, Snext, shift[U(t) + 1] - shift[U(t)], S)) return res;
            }
            median[U(t)] = DensityQuantile(S, range->Lower, shift[U(t)], delta, kQuantileLevels[3]);
            if (!Finite(median[U(t)])) return res;
            std::swap(S, Snext);
            share.Step();
        }
        std::copy_n(PH.begin(), k, nextPH.begin());
    }
    std::copy(median.begin(), median.end(), d.begin());
    res.Ok = true;
    res.FF = FF;
    return res;
}

} // namespace numerics
