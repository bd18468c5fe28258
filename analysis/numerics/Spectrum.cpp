#include "analysis/numerics/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Errors.h"
#include "core/TimeUnits.h"

namespace numerics {

namespace {

const char* const kCalculating = "計算中！";

void RequireLength(std::size_t have, std::int64_t need, const char* what) {
    if (need < 0 || have < static_cast<std::size_t>(need))
        throw core::RangeError(std::string(what) + ": array shorter than the count given");
}

// Moves the bar only when the rounded percentage changes (the loops calling it
// run up to millions of steps).
class Bar {
  public:
    explicit Bar(core::ProgressSink* sink) : sink_(sink) {}
    void Set(double percent) {
        if (!sink_) return;
        const int p = static_cast<int>(std::lround(percent));
        if (p != last_) {
            last_ = p;
            sink_->BarPosition(p);
        }
    }

  private:
    core::ProgressSink* sink_;
    int last_ = -1;
};

// Uninitialised, 64-byte aligned work array: the long transforms would
// otherwise pay a zeroing pass over every buffer before filling it.
template <class T> class Scratch {
  public:
    explicit Scratch(std::size_t n) : p_(static_cast<T*>(::operator new(n * sizeof(T), kAlign))) {}
    ~Scratch() { ::operator delete(p_, kAlign); }
    Scratch(Scratch&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch& operator=(Scratch&&) = delete;
    T* data() { return p_; }
    T& operator[](std::size_t i) { return p_[i]; }

  private:
    static constexpr std::align_val_t kAlign{64};
    T* p_;
};

// WX[N-k] := conj WX[k] for 0 < k < N - k: the upper half of a real series'
// transform. One 16-byte load, sign flip and store per value; this pass is
// most of what the full spectrum costs beyond FFTW's half spectrum.
void MirrorConjugate(TComplex* WX, int N) {
#if defined(__SSE2__)
    const __m128d flipIm = _mm_set_pd(-0.0, 0.0);
    double* p = &WX[0].Re;
    for (int k = 1; N - k > k; ++k)
        _mm_storeu_pd(p + 2 * static_cast<std::ptrdiff_t>(N - k),
                      _mm_xor_pd(_mm_loadu_pd(p + 2 * k), flipIm));
#else
    for (int k = 1; N - k > k; ++k)
        WX[N - k] = {WX[k].Re, -WX[k].Im};
#endif
}

// Smallest length >= target whose only prime factors are 2, 3, 5 and 7, the
// lengths FFTW transforms fastest.
std::int64_t SmoothLength(std::int64_t target) {
    std::int64_t best = 1;
    while (best < target)
        best *= 2;
    for (std::int64_t p7 = 1; p7 < best; p7 *= 7)
        for (std::int64_t p5 = p7; p5 < best; p5 *= 5)
            for (std::int64_t p3 = p5; p3 < best; p3 *= 3) {
                std::int64_t v = p3;
                while (v < target)
                    v *= 2;
                best = std::min(best, v);
            }
    return best;
}

// r(tau) = sum_{k=tau..n-1} a(k) b(k - tau) for tau = 0..L, directly.
std::vector<double> LagSumsDirect(const RealArray& a, const RealArray& b, int n, int L, Bar* bar) {
    std::vector<double> r(static_cast<std::size_t>(L) + 1, 0.0);
    for (int tau = 0; tau <= L; ++tau) {
        double s = 0.0;
        for (int k = tau; k < n; ++k)
            s += a[k] * b[k - tau];
        r[tau] = s;
        if (bar) bar->Set(L > 0 ? 50.0 * tau / L : 50.0);
    }
    return r;
}

// The same sums by transforms of length P >= n + L, so that the circular
// correlation never wraps a value onto a lag <= L. Spectra of a and b may be
// reused: pass the same array twice for an autocorrelation.
class LagTransform {
  public:
    LagTransform(int n, int L)
        : n_(n), P_(LagTransformLength(n, L)), L_(L), plans_(FftPlansFor(P_)),
          padded_(static_cast<std::size_t>(P_), 0.0) {}

    ComplexArray Spectrum(const RealArray& a) {
        std::copy_n(a.begin(), n_, padded_.begin());
        std::fill(padded_.begin() + n_, padded_.end(), 0.0);
        ComplexArray bins(static_cast<std::size_t>(P_) / 2 + 1);
        plans_->RealForward(padded_.data(), bins.data());
        return bins;
    }

    // r(tau) for tau = 0..L from the spectra of a and b.
    std::vector<double> Correlate(const ComplexArray& A, const ComplexArray& B) {
        ComplexArray prod(A.size());
        for (std::size_t k = 0; k < A.size(); ++k) // A conj(B)
            prod[k] = {A[k].Re * B[k].Re + A[k].Im * B[k].Im, A[k].Im * B[k].Re - A[k].Re * B[k].Im};
        plans_->RealInverse(prod.data(), padded_.data());
        std::vector<double> r(static_cast<std::size_t>(L_) + 1);
        for (int tau = 0; tau <= L_; ++tau)
            r[tau] = padded_[tau] / P_;
        return r;
    }

  private:
    int n_;
    int P_;
    int L_;
    std::shared_ptr<const FftPlanSet> plans_;
    RealArray padded_;
};

bool UseTransform(LagSums method, int n, int L) {
    switch (method) {
    case LagSums::Direct:
        return false;
    case LagSums::Transform:
        return true;
    case LagSums::Automatic:
        break;
    }
    // Direct: about 2 n (L+1) flops; transforms: a few of length ~ n + L.
    const double P = static_cast<double>(n) + L;
    return 2.0 * n * (static_cast<double>(L) + 1.0) > 16.0 * P * std::log2(std::max(P, 2.0));
}

// Centred valid values, 0 for missing ones, and the mask of valid samples.
struct Masked {
    RealArray centred;
    RealArray mask;
    ValidMean mean;
    double variance = 0.0; // sum of squares / count
};

Masked MaskSeries(std::span<const double> series, int n) {
    Masked m;
    m.mean = MeanOfValid(series, n);
    m.centred.assign(static_cast<std::size_t>(n), 0.0);
    m.mask.assign(static_cast<std::size_t>(n), 0.0);
    if (m.mean.count == 0) return m;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        if (core::IsMissing(series[i])) continue;
        const double v = series[i] - m.mean.mean;
        m.centred[i] = v;
        m.mask[i] = 1.0;
        ss += v * v;
    }
    m.variance = ss / m.mean.count;
    return m;
}

} // namespace

// --- Transforms ------------------------------------------------------------

void FFT(int N, bool Inv, std::span<TComplex> WX, core::ProgressSink* progress) {
    RequireLength(WX.size(), N, "FFT");
    FftPlansFor(N)->Complex(WX.data(), Inv);
    if (progress) progress->BarPosition(50);
}

void DFT(int N, std::span<const double> x, std::span<TComplex> WX) {
    RequireLength(x.size(), N, "DFT");
    RequireLength(WX.size(), N, "DFT");
    FftPlansFor(N)->RealForward(x.data(), WX.data()); // bins 0..N div 2
    MirrorConjugate(WX.data(), N);
}

void InvDFT(int N, std::span<TComplex> WX) {
    RequireLength(WX.size(), N, "InvDFT");
    FftPlansFor(N)->Complex(WX.data(), true);
}

void FftTables::FFT_Preparation(int n) {
    prepared_ = FftPlansFor(n);
    prepared_->MakeComplexPlans();
}

void FftTables::FFT_Settlement() {
    prepared_.reset();
}

// --- Periodogram -------------------------------------------------------------

namespace {

void CheckWindowType(int windowType) {
    if (windowType < wtRectangular || windowType > wtBlackman)
        throw core::RangeError("ApplyWindow: unknown window type " + std::to_string(windowType));
}

RealArray MakeWindowWeights(int N, int windowType) {
    RealArray w(static_cast<std::size_t>(N));
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int i = 0; i < N; ++i) {
        const double u = N > 1 ? static_cast<double>(i) / (N - 1) : 0.0;
        switch (windowType) {
        case wtHann:
            w[i] = 0.5 - 0.5 * std::cos(twoPi * u);
            break;
        case wtHamming:
            w[i] = 0.54 - 0.46 * std::cos(twoPi * u);
            break;
        case wtBlackman:
            w[i] = 0.42 - 0.5 * std::cos(twoPi * u) + 0.08 * std::cos(2.0 * twoPi * u);
            break;
        default:
            w[i] = 1.0;
            break;
        }
    }
    return w;
}

// The weights of a window, made once per length and kind and kept for the
// few lengths used last: the cosines cost a third of a periodogram.
std::shared_ptr<const RealArray> WindowWeights(int N, int windowType) {
    struct Entry {
        int n;
        int type;
        std::shared_ptr<const RealArray> w;
    };
    static std::mutex mutex;
    static std::deque<Entry> recent;
    constexpr std::size_t kKept = 4;
    {
        std::lock_guard lock(mutex);
        for (const Entry& e : recent)
            if (e.n == N && e.type == windowType) return e.w;
    }
    auto w = std::make_shared<const RealArray>(MakeWindowWeights(N, windowType));
    std::lock_guard lock(mutex);
    recent.push_front({N, windowType, w});
    if (recent.size() > kKept) recent.pop_back();
    return w;
}

// The half spectrum's bins, kept per thread between periodograms so that a
// repeated length neither allocates nor clears them.
TComplex* BinsBuffer(std::size_t n) {
    thread_local ComplexArray bins;
    if (bins.size() < n) {
        bins = ComplexArray();
        bins.reserve(n);
        bins.resize(n);
    }
    return bins.data();
}

} // namespace

void ApplyWindow(int N, std::span<double> x, int windowType) {
    RequireLength(x.size(), N, "ApplyWindow");
    CheckWindowType(windowType);
    if (windowType == wtRectangular || N < 1) return;
    const auto w = WindowWeights(N, windowType);
    const double* wp = w->data();
    double* xp = x.data();
    for (int i = 0; i < N; ++i)
        xp[i] *= wp[i];
}

void CalDFTSpectrum(std::span<double> dat, int windowType, double dt, SpectrumCurve& c,
                    core::ProgressSink* progress) {
    const int ND = static_cast<int>(dat.size());
    if (ND < 1) throw core::RangeError("CalDFTSpectrum: no samples");
    CheckWindowType(windowType);
    if (progress) progress->Reset(kCalculating);
    double sum = 0.0;
    for (double v : dat)
        sum += v;
    const double mean = sum / ND;
    double* x = dat.data();
    // Mean and window in one pass, into the array the transform reads.
    if (windowType == wtRectangular || ND < 2) {
        for (int i = 0; i < ND; ++i)
            x[i] -= mean;
    } else {
        const auto w = WindowWeights(ND, windowType);
        const double* wp = w->data();
        for (int i = 0; i < ND; ++i)
            x[i] = (x[i] - mean) * wp[i];
    }

    const int Np = ND / 2;
    TComplex* X = BinsBuffer(static_cast<std::size_t>(Np) + 1);
    FftPlansFor(ND)->RealForward(x, X);
    if (progress) progress->BarPosition(50);

    c.Np = Np;
    c.F.resize(static_cast<std::size_t>(Np) + 1);
    c.S.resize(static_cast<std::size_t>(Np) + 1);
    double* F = c.F.data();
    double* S = c.S.data();
    const double scale = dt / ND, df = 1.0 / (dt * ND);
    for (int k = 0; k <= Np; ++k) {
        S[k] = (X[k].Re * X[k].Re + X[k].Im * X[k].Im) * scale;
        F[k] = k * df;
    }
    if (progress) progress->Hide();
}

SpectrumCurve CalDFTSpectrum(std::span<double> dat, int windowType, double dt, core::ProgressSink* progress) {
    SpectrumCurve c;
    CalDFTSpectrum(dat, windowType, dt, c, progress);
    return c;
}

double FourierAmplitude(double S, int ND, double dt) {
    return 2.0 * std::sqrt(S / (ND * dt));
}

// --- Burg autoregressive fit and maximum-entropy spectrum ---------------------

namespace {

// One Burg step over t = 1..T: f(t-1) := f(t-1) + k g(t-1), g(t-1) := g(t) + k f(t)
// (the old f(t)), returning the sums of f g and of f^2 + g^2 of the new
// errors, which give the next reflection. One pass at memory speed: two
// independent sums of two lanes each keep the adder busy.
std::pair<double, double> BurgStep(double* f, double* g, int T, double k) {
    int t = 1;
    double num = 0.0, den = 0.0;
#if defined(__SSE2__)
    const __m128d kk = _mm_set1_pd(k);
    __m128d n0 = _mm_setzero_pd(), n1 = _mm_setzero_pd();
    __m128d d0 = _mm_setzero_pd(), d1 = _mm_setzero_pd();
    for (; t + 3 <= T; t += 4) {
        // Every value is read before this step writes it: the stores land
        // on t-1..t+2, the loads of f(t+3) and g(t+3) lie beyond.
        const __m128d fa = _mm_loadu_pd(f + t - 1), fb = _mm_loadu_pd(f + t + 1);
        const __m128d ga = _mm_loadu_pd(g + t - 1), gb = _mm_loadu_pd(g + t + 1);
        const __m128d fna = _mm_loadu_pd(f + t), fnb = _mm_loadu_pd(f + t + 2);
        const __m128d gna = _mm_loadu_pd(g + t), gnb = _mm_loadu_pd(g + t + 2);
        const __m128d fA = _mm_add_pd(fa, _mm_mul_pd(kk, ga));
        const __m128d fB = _mm_add_pd(fb, _mm_mul_pd(kk, gb));
        const __m128d gA = _mm_add_pd(gna, _mm_mul_pd(kk, fna));
        const __m128d gB = _mm_add_pd(gnb, _mm_mul_pd(kk, fnb));
        _mm_storeu_pd(f + t - 1, fA);
        _mm_storeu_pd(f + t + 1, fB);
        _mm_storeu_pd(g + t - 1, gA);
        _mm_storeu_pd(g + t + 1, gB);
        n0 = _mm_add_pd(n0, _mm_mul_pd(fA, gA));
        n1 = _mm_add_pd(n1, _mm_mul_pd(fB, gB));
        d0 = _mm_add_pd(d0, _mm_add_pd(_mm_mul_pd(fA, fA), _mm_mul_pd(gA, gA)));
        d1 = _mm_add_pd(d1, _mm_add_pd(_mm_mul_pd(fB, fB), _mm_mul_pd(gB, gB)));
    }
    double nv[2], dv[2];
    _mm_storeu_pd(nv, _mm_add_pd(n0, n1));
    _mm_storeu_pd(dv, _mm_add_pd(d0, d1));
    num = nv[0] + nv[1];
    den = dv[0] + dv[1];
#endif
    for (; t <= T; ++t) {
        const double fNew = f[t - 1] + k * g[t - 1];
        const double gNew = g[t] + k * f[t];
        f[t - 1] = fNew;
        g[t - 1] = gNew;
        num += fNew * gNew;
        den += fNew * fNew + gNew * gNew;
    }
    return {num, den};
}

} // namespace

std::optional<BurgModel> BurgAR(std::span<const double> d, core::ProgressSink* progress, int maxOrder,
                                double floor) {
    const int NN = static_cast<int>(d.size());
    // NN <= 2 leaves no room for the error's denominator NN - m - 1.
    if (NN < 3) return std::nullopt;
    if (std::all_of(d.begin(), d.end(), [&](double v) { return v == d[0]; })) return std::nullopt;

    double sum = 0.0;
    for (double v : d)
        sum += v;
    const double mean = sum / NN;
    std::vector<double> f(d.begin(), d.end());
    double P = 0.0;
    for (double& v : f) {
        v -= mean;
        P += v * v;
    }
    P /= NN;
    std::vector<double> g(f.begin() + 1, f.end());

    const int lastOrder = maxOrder > 0 ? std::min(maxOrder, NN / 2) : NN / 2;
    Bar bar(progress);
    if (progress) progress->Reset(kCalculating);
    // The bar follows the work: order m costs a pass over NN - m - 1 values.
    const double totalWork =
        static_cast<double>(lastOrder) * (NN - 1) - 0.5 * static_cast<double>(lastOrder) * (lastOrder + 1);
    double work = 0.0;

    // Sums of the first step; later ones are formed while the errors update.
    double num = 0.0, den = 0.0;
    for (int i = 0; i < NN - 1; ++i) {
        num += f[i] * g[i];
        den += f[i] * f[i] + g[i] * g[i];
    }

    std::vector<double> a(static_cast<std::size_t>(lastOrder) + 1, 0.0);
    a[0] = 1.0;
    BurgModel best;
    double bestFpe = 0.0;
    for (int m = 1; m <= lastOrder; ++m) {
        if (progress) {
            bar.Set(100.0 * work / totalWork);
            if (progress->IsCancelled()) return std::nullopt;
        }
        // No error left to fit (or a constant series at m = 1): the reflection is 0/0.
        if (!(den > 0.0) || !std::isfinite(den)) break;
        const double k = -2.0 * num / den;
        P = (1.0 - k * k) * P;
        // a(i) := a_old(i) + k a_old(m - i), pairwise in place.
        int i = 1, j = m - 1;
        for (; i < j; ++i, --j) {
            const double ai = a[i], aj = a[j];
            a[i] = ai + k * aj;
            a[j] = aj + k * ai;
        }
        if (i == j) a[i] += k * a[i];
        a[m] = k;

        std::tie(num, den) = BurgStep(f.data(), g.data(), NN - m - 1, k);
        work += NN - m - 1;

        const double fpe = static_cast<double>(NN + m + 1) / (NN - m - 1) * P;
        if (m == 1 || fpe <= bestFpe) {
            bestFpe = fpe;
            best.M = m;
            best.P = P;
            best.a.assign(a.begin(), a.begin() + m + 1);
        }
        if (P <= floor) break;
    }
    if (progress) {
        bar.Set(100.0);
        progress->Hide();
    }
    if (best.M == 0) return std::nullopt;
    return best;
}

bool MEM_Cal(double DT, double Fmin, double Fmax, int Np, int NN, std::span<const double> d,
             std::vector<double>& F, std::vector<double>& S, core::ProgressSink* progress, double floor) {
    F.clear();
    S.clear();
    // Equal or reversed bounds, no step or too short a series have no spectrum.
    if (!(Fmin > 0.0 && Fmin < Fmax) || Np < 1 || NN < 3) return false;
    RequireLength(d.size(), NN, "MEM_Cal");
    const auto model = BurgAR(d.first(static_cast<std::size_t>(NN)), progress, 0, floor);
    if (!model) return false;

    const double df = (Fmax - Fmin) / Np;
    F.resize(static_cast<std::size_t>(Np) + 1);
    S.resize(static_cast<std::size_t>(Np) + 1);
    const std::vector<double>& a = model->a;
    for (int i = 0; i <= Np; ++i) {
        F[i] = i == Np ? Fmax : Fmin + i * df;
        // 1 + sum a(j) e^(i w j) by Horner's rule in z = e^(i w): two
        // trigonometric calls per frequency, none per coefficient.
        const double w = 2.0 * std::numbers::pi * DT * F[i];
        const double zr = std::cos(w), zi = std::sin(w);
        double re = a[model->M], im = 0.0;
        for (int j = model->M - 1; j >= 0; --j) {
            const double r = re * zr - im * zi + a[j];
            im = re * zi + im * zr;
            re = r;
        }
        S[i] = DT * model->P / (re * re + im * im);
    }
    return true;
}

std::optional<SpectrumCurve> CalMEMSpectrum(std::span<const double> dat, double dt, double Tmin, double Tmax,
                                            int NT, core::ProgressSink* progress, double floor) {
    SpectrumCurve c;
    if (!MEM_Cal(dt, 1.0 / Tmax, 1.0 / Tmin, NT, static_cast<int>(dat.size()), dat, c.F, c.S, progress,
                 floor))
        return std::nullopt;
    c.Np = NT;
    return c;
}

double RoundingVariance(double q) {
    return q * q / 12.0;
}

double MEMPeakPeriod(std::span<const double> d, double DT, double Fmin, double Fmax, int Np,
                     const std::function<double(double F)>& gain, double floor) {
    std::vector<double> F, S;
    if (!MEM_Cal(DT, Fmin, Fmax, Np, static_cast<int>(d.size()), d, F, S, nullptr, floor))
        return core::MissingValue;
    double best = 0;
    std::size_t lbest = S.size();
    for (std::size_t l = 0; l < S.size(); ++l) {
        const double v = gain(F[l]) * S[l];
        if (v > best) {
            best = v;
            lbest = l;
        }
    }
    return lbest < S.size() && F[lbest] > 0.0 ? 1.0 / F[lbest] : core::MissingValue;
}

// --- Autocovariance, its spectrum, correlations --------------------------------

int LagTransformLength(int n, int L) {
    const std::int64_t P = SmoothLength(static_cast<std::int64_t>(n) + L);
    if (P > std::numeric_limits<int>::max()) throw core::RangeError("Lag sums: series and lag too long");
    return static_cast<int>(P);
}

ValidMean MeanOfValid(std::span<const double> series, int n) {
    RequireLength(series.size(), n, "MeanOfValid");
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (core::IsMissing(series[i])) continue;
        sum += series[i];
        ++count;
    }
    if (count == 0) return {core::MissingValue, 0};
    return {sum / count, count};
}

std::vector<double> AutoCovariance(std::span<const double> series, int n, int L, core::ProgressSink* progress,
                                   LagSums method) {
    if (L < 0) throw core::RangeError("AutoCovariance: negative lag");
    const ValidMean mv = MeanOfValid(series, n);
    std::vector<double> C(static_cast<std::size_t>(L) + 1, core::MissingValue);
    if (mv.count == 0) return C;
    Bar bar(progress);
    if (UseTransform(method, n, L)) {
        // Masked, centred series padded with zeros to P >= n + L: its
        // circular autocorrelation holds the lag sums 0..L without wrap-round.
        const int P = LagTransformLength(n, L);
        const auto plans = FftPlansFor(P);
        Scratch<double> buf(static_cast<std::size_t>(P));
        for (int i = 0; i < n; ++i)
            buf[i] = core::IsMissing(series[i]) ? 0.0 : series[i] - mv.mean;
        std::fill(buf.data() + n, buf.data() + P, 0.0);
        Scratch<TComplex> bins(static_cast<std::size_t>(P) / 2 + 1);
        plans->RealForward(buf.data(), bins.data());
        bar.Set(25);
        for (int k = 0; k <= P / 2; ++k)
            bins[k] = {bins[k].Re * bins[k].Re + bins[k].Im * bins[k].Im, 0.0};
        plans->RealInverse(bins.data(), buf.data());
        for (int tau = 0; tau <= L; ++tau)
            C[tau] = buf[tau] / P / mv.count;
        bar.Set(50);
    } else {
        RealArray centred(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            centred[i] = core::IsMissing(series[i]) ? 0.0 : series[i] - mv.mean;
        C = LagSumsDirect(centred, centred, n, L, &bar);
        for (double& c : C)
            c /= mv.count;
    }
    return C;
}

namespace {

// Bins 0..L of the transform of C(0..L) padded with zeros to length 2L:
// bin i is T(i) - i V(i).
Scratch<TComplex> CosineBins(std::span<const double> C, int L) {
    RequireLength(C.size(), static_cast<std::int64_t>(L) + 1, "CosineTransform");
    if (L > std::numeric_limits<int>::max() / 2) throw core::RangeError("CosineTransform: lag too long");
    Scratch<double> c(2 * static_cast<std::size_t>(L));
    std::copy_n(C.begin(), L + 1, c.data());
    std::fill(c.data() + L + 1, c.data() + 2 * static_cast<std::size_t>(L), 0.0);
    Scratch<TComplex> X(static_cast<std::size_t>(L) + 1);
    FftPlansFor(2 * L)->RealForward(c.data(), X.data());
    return X;
}

} // namespace

std::optional<CosineSums> CosineTransform(std::span<const double> C, int L) {
    if (L < 1) return std::nullopt;
    Scratch<TComplex> X = CosineBins(C, L);
    CosineSums out;
    out.T.resize(static_cast<std::size_t>(L) + 1);
    out.V.resize(static_cast<std::size_t>(L) + 1);
    for (int i = 0; i <= L; ++i) {
        out.T[i] = X[i].Re;
        out.V[i] = -X[i].Im;
    }
    return out;
}

std::optional<SpectrumCurve> CalAVSpectrum(std::span<const double> dat, int ND, int Lag, double dt,
                                           core::ProgressSink* progress, LagSums method) {
    if (Lag < 1) return std::nullopt;
    if (progress) progress->Reset(kCalculating);
    const std::vector<double> C = AutoCovariance(dat, ND, Lag, progress, method);
    std::optional<SpectrumCurve> result;
    if (!core::IsMissing(C[0])) {
        Scratch<TComplex> X = CosineBins(C, Lag);
        SpectrumCurve c;
        c.Np = Lag;
        c.F.resize(static_cast<std::size_t>(Lag) + 1);
        c.S.resize(static_cast<std::size_t>(Lag) + 1);
        for (int i = 0; i <= Lag; ++i) {
            c.S[i] = (2.0 * X[i].Re - C[0]) * dt;
            c.F[i] = i / (2.0 * Lag * dt);
        }
        result = std::move(c);
    }
    if (progress) {
        progress->BarPosition(100);
        progress->Hide();
    }
    return result;
}

std::vector<double> AutoCorrelation(std::span<const double> series, int n, int L, LagSums method) {
    std::vector<double> R = AutoCovariance(series, n, L, nullptr, method);
    const double c0 = R[0];
    if (core::IsMissing(c0) || c0 == 0.0) {
        std::fill(R.begin(), R.end(), core::MissingValue);
        return R;
    }
    for (double& r : R)
        r /= c0;
    return R;
}

std::vector<double> CrossCorrelation(std::span<const double> x, std::span<const double> y, int n, int L,
                                     LagSums method) {
    if (L < 0) throw core::RangeError("CrossCorrelation: negative lag");
    const Masked mx = MaskSeries(x, n);
    const Masked my = MaskSeries(y, n);
    std::vector<double> rho(static_cast<std::size_t>(L) + 1, core::MissingValue);
    if (mx.mean.count == 0 || my.mean.count == 0 || mx.variance == 0.0 || my.variance == 0.0) return rho;

    std::vector<double> sums, pairs;
    if (UseTransform(method, n, L)) {
        LagTransform t(n, L);
        sums = t.Correlate(t.Spectrum(my.centred), t.Spectrum(mx.centred));
        pairs = t.Correlate(t.Spectrum(my.mask), t.Spectrum(mx.mask));
        for (double& p : pairs)
            p = std::round(p); // counts, exact up to rounding
    } else {
        sums = LagSumsDirect(my.centred, mx.centred, n, L, nullptr);
        pairs = LagSumsDirect(my.mask, mx.mask, n, L, nullptr);
    }
    const double scale = std::sqrt(mx.variance * my.variance);
    for (int tau = 0; tau <= L; ++tau)
        if (pairs[tau] > 0.0) rho[tau] = sums[tau] / pairs[tau] / scale;
    return rho;
}

// --- Spectrum smoothing ----------------------------------------------------------

void SmoothingSpec(TSmoothingSpec SmoothingType, int m, int Np, std::span<double> Spec) {
    if (SmoothingType == TSmoothingSpec::ssNon) return;
    if (m < 3 || m % 2 == 0)
        throw core::RangeError("SmoothingSpec: the number of points must be odd and at least 3");
    RequireLength(Spec.size(), Np, "SmoothingSpec");
    const int h = (m - 1) / 2;
    const std::vector<double> copy(Spec.begin(), Spec.begin() + Np);
    const bool triangle = SmoothingType == TSmoothingSpec::ssTriangle;
    const double D = triangle ? static_cast<double>(h + 1) * (h + 1) : m;
    for (int i = h; i < Np - h; ++i) {
        double s = 0.0;
        for (int j = -h; j <= h; ++j)
            s += (triangle ? h - std::abs(j) + 1 : 1) * copy[i + j];
        Spec[i] = s / D;
    }
}

} // namespace numerics
