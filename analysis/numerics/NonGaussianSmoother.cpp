#include "NonGaussianSmoother.h"

#include "FftPlans.h"
#include "FixedIntervalSmoother.h"
#include "TimeUnits.h"

#include <algorithm>
#include <cmath>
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

// Smallest length >= n with no prime factor above 7 (fast for FFTW).
int SmoothLength(int n) {
    for (int L = std::max(n, 1);; ++L) {
        int r = L;
        for (int f : {2, 3, 5, 7})
            while (r % f == 0)
                r /= f;
        if (r == 1) return L;
    }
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

// The convolution with the kernel as a circular one of length L >= 3K - 2:
// long enough that neither the prediction (offsets within +-(K-1)) nor the
// backward sums (shifted by up to K between the grids) wrap around.
struct NonGaussianModel::Fft {
    int L = 0;
    std::shared_ptr<const FftPlanSet> plans;
    ComplexArray kernel; // transform of a(l) = q[K-1-l] placed at l mod L, over L
    RealArray in, out;
    ComplexArray spec;

    // out[0 .. L-1] := L-periodic convolution of a with v[0 .. K-1].
    void Convolve(std::span<const double> v) {
        std::copy(v.begin(), v.end(), in.begin());
        std::fill(in.begin() + static_cast<std::ptrdiff_t>(v.size()), in.end(), 0.0);
        plans->RealForward(in.data(), spec.data());
        for (std::size_t i = 0; i < spec.size(); ++i) {
            const TComplex a = spec[i], b = kernel[i];
            spec[i] = {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
        }
        plans->RealInverse(spec.data(), out.data()); // the kernel carries the 1/L
    }
};

NonGaussianModel::NonGaussianModel(const NonGaussianSettings& s, double lower, double delta)
    : s_(s), K_(s.K), lower_(lower), delta_(delta), fft_(std::make_unique<Fft>()) {
    q_ = SystemNoiseKernel(s.SystemNoise, s.Tau2, s.Bv, K_, delta_);
    Fft& f = *fft_;
    f.L = SmoothLength(3 * K_ - 2);
    f.plans = FftPlansFor(f.L);
    f.in.assign(U(f.L), 0.0);
    f.out.assign(U(f.L), 0.0);
    f.spec.assign(U(f.L / 2 + 1), TComplex{});
    f.kernel.assign(U(f.L / 2 + 1), TComplex{});
    for (int l = 1 - K_; l <= K_ - 1; ++l)
        f.in[U((l + f.L) % f.L)] = q_[U(K_ - 1 - l)];
    f.plans->RealForward(f.in.data(), f.kernel.data());
    for (TComplex& c : f.kernel) {
        c.Re /= f.L;
        c.Im /= f.L;
    }
}

NonGaussianModel::~NonGaussianModel() = default;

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
    Fft& f = *fft_;
    f.Convolve(p.first(U(K_)));
    for (int j = 0; j < K_; ++j)
        ph[U(j)] = std::max(0.0, f.out[U(j)]);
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
    Fft& f = *fft_;
    // The ratio goes through S; S is written only after the transform.
    for (int k = 0; k < K_; ++k)
        S[U(k)] = S1[U(k)] > 0 ? S1[U(k)] / ph1[U(k)] : 0.0;
    f.Convolve(S.first(U(K_)));
    // Output j is the convolution at j - shift, which lies within
    // -(K-1) .. 2K-2 for every shift re-centring can make.
    for (int j = 0; j < K_; ++j) {
        const long long m = j - shift;
        const double u = m >= 1 - K_ && m <= 2LL * K_ - 2 ? f.out[U(m < 0 ? m + f.L : m)] : 0.0;
        S[U(j)] = p[U(j)] * std::max(0.0, u);
    }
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
