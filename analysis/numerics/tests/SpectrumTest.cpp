/*
 * Tests the spectral routines against definitions and reference values. FFT, real DFT and inverse
 * DFT are compared with a direct long-double transform. Periodograms are checked with four
 * windows, then Burg autoregressive fits and maximum-entropy spectra, autocovariance and
 * correlations over missing samples, and moving-average smoothing of spectra. Reference sums are
 * built in long double, with angles reduced through integer products, so they carry less rounding
 * than the code under test. RecordingProgress logs resets, hides and bar positions in call order,
 * and several tests check that sequence.
 */
#include "analysis/numerics/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/numerics/tests/TestSeries.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

namespace numerics {
namespace {

using testing::Lcg;
using LComplex = std::complex<long double>;

// Textbook transform in long double: X(k) = sum_j x(j) e^(sign i 2pi jk/n),
// angles reduced exactly through (j k) mod n.
std::vector<LComplex> NaiveDft(const std::vector<LComplex>& x, int sign) {
    const std::size_t n = x.size();
    std::vector<LComplex> table(n);
    for (std::size_t m = 0; m < n; ++m) {
        // table[m] = e^(sign·i·2π·m/n). For example, n = 8, j = 5, k = 7 uses table[35 mod 8] =
        // table[3].
        const long double th = 2.0L * std::numbers::pi_v<long double> * m / n;
        table[m] = {std::cos(th), sign * std::sin(th)};
    }
    std::vector<LComplex> X(n);
    for (std::size_t k = 0; k < n; ++k) {
        LComplex s = 0;
        for (std::size_t j = 0; j < n; ++j)
            s += x[j] * table[(j * k) % n];
        X[k] = s;
    }
    return X;
}

// Largest magnitude, used to make tolerances relative to each transform's size.
long double MaxAbs(const std::vector<LComplex>& X) {
    long double m = 0;
    for (const auto& v : X)
        m = std::max(m, std::abs(v));
    return m;
}

TEST(FourierTransforms, AgreeWithLongDoubleDefinitionAtAnyLength) {
    // Small lengths, a composite 1000, the prime 1009 and the power of two 1024 cover different
    // factorisations.
    for (int n : {2, 8, 1000, 1009, 1024}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        Lcg rng(static_cast<std::uint64_t>(n));
        std::vector<double> real(n);
        ComplexArray complex(n);
        std::vector<LComplex> lreal(n), lcomplex(n);
        for (int i = 0; i < n; ++i) {
            real[i] = 2.0 * rng.Uniform() - 1.0;
            complex[i] = {2.0 * rng.Uniform() - 1.0, 2.0 * rng.Uniform() - 1.0};
            lreal[i] = real[i];
            lcomplex[i] = {complex[i].Re, complex[i].Im};
        }

        // Sign -1 is forward and +1 is inverse. The inverse here is unscaled, as FFT(n, true) is.
        const auto fwd = NaiveDft(lcomplex, -1);
        const auto inv = NaiveDft(lcomplex, +1);
        const auto realFwd = NaiveDft(lreal, -1);

        ComplexArray f = complex;
        FFT(n, false, f);
        ComplexArray b = complex;
        FFT(n, true, b);
        std::vector<TComplex> d(n);
        DFT(n, real, d);
        std::vector<TComplex> id(complex.begin(), complex.end()); // not SIMD-aligned storage
        InvDFT(n, id);

        // The tolerances are relative to the largest output value, because individual bins can be
        // near zero.
        const double tolF = 1e-12 * static_cast<double>(MaxAbs(fwd));
        const double tolR = 1e-12 * static_cast<double>(MaxAbs(realFwd));
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(f[k].Re, static_cast<double>(fwd[k].real()), tolF) << k;
            EXPECT_NEAR(f[k].Im, static_cast<double>(fwd[k].imag()), tolF) << k;
            EXPECT_NEAR(b[k].Re, static_cast<double>(inv[k].real()), tolF) << k;
            EXPECT_NEAR(b[k].Im, static_cast<double>(inv[k].imag()), tolF) << k;
            EXPECT_NEAR(id[k].Re, static_cast<double>(inv[k].real()), tolF) << k;
            EXPECT_NEAR(id[k].Im, static_cast<double>(inv[k].imag()), tolF) << k;
            EXPECT_NEAR(d[k].Re, static_cast<double>(realFwd[k].real()), tolR) << k;
            EXPECT_NEAR(d[k].Im, static_cast<double>(realFwd[k].imag()), tolR) << k;
        }
    }
}

TEST(FourierTransforms, ForwardThenInverseGivesNTimesTheInput) {
    for (int n : {1 << 20, 999983}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        Lcg rng(3);
        ComplexArray x(n);
        for (auto& v : x)
            v = {2.0 * rng.Uniform() - 1.0, 2.0 * rng.Uniform() - 1.0};
        ComplexArray y = x;
        FFT(n, false, y);
        FFT(n, true, y);
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            worst = std::max({worst, std::abs(y[i].Re / n - x[i].Re), std::abs(y[i].Im / n - x[i].Im)});
        EXPECT_LT(worst, 1e-10);
    }
}

TEST(FourierTransforms, RealTransformUpperHalfIsTheConjugate) {
    for (int n : {7, 8, 1000, 1009}) {
        Lcg rng(9);
        std::vector<double> x(n);
        for (double& v : x)
            v = rng.Noise();
        std::vector<TComplex> X(n);
        DFT(n, x, X);
        for (int k = 1; k < n; ++k) {
            // Equality is exact: the upper half must be the bitwise conjugate of the lower half.
            EXPECT_EQ(X[n - k].Re, X[k].Re) << n << " " << k;
            EXPECT_EQ(X[n - k].Im, -X[k].Im) << n << " " << k;
        }
    }
}

TEST(FourierTransforms, ShortArraysAreRefused) {
    std::vector<TComplex> X(7);
    std::vector<double> x(8);
    // 7 slots for n = 8 throw, and so does n = 0.
    EXPECT_THROW(FFT(8, false, X), core::RangeError);
    EXPECT_THROW(DFT(8, x, X), core::RangeError);
    EXPECT_THROW(InvDFT(0, X), core::RangeError);
}

TEST(FourierTransforms, PowerOfTwoIsTestedOnTheBits) {
    EXPECT_FALSE(IsPowerOfTwo(16777217)); // 2^24 + 1, equal to 2^24 as a 32-bit float
    EXPECT_TRUE(IsPowerOfTwo(16777216));
    EXPECT_TRUE(IsPowerOfTwo(1));
    EXPECT_TRUE(IsPowerOfTwo(std::int64_t{1} << 40));
    // Zero and negative values are not powers of two.
    EXPECT_FALSE(IsPowerOfTwo(0));
    EXPECT_FALSE(IsPowerOfTwo(-8));
    EXPECT_FALSE(IsPowerOfTwo(1000));
}

TEST(FourierTransforms, PreparedTablesKeepTheirLengthUntilSettled) {
    FftTables tables;
    // The length reads 0 before FFT_Preparation and again after FFT_Settlement.
    EXPECT_EQ(tables.DataLengthOfFFT(), 0);
    tables.FFT_Preparation(4096);
    EXPECT_EQ(tables.DataLengthOfFFT(), 4096);
    tables.FFT_Settlement();
    EXPECT_EQ(tables.DataLengthOfFFT(), 0);
}

// --- Periodogram ---------------------------------------------------------------

class RecordingProgress : public core::ProgressSink {
  public:
    void Reset(const std::string& caption) override { events.push_back("reset " + caption); }
    void BarPosition(int percent) override { bars.push_back(percent); }
    // Never cancels, so every run goes to its end.
    bool IsCancelled() const override { return false; }
    void Hide() override { events.push_back("hide"); }
    // events records Reset and Hide in order, and bars records every position.
    std::vector<std::string> events;
    std::vector<int> bars;
};

TEST(Periodogram, SinusoidOnABinPutsAllVarianceThere) {
    const int N = 1024;
    const double dt = 0.5;
    std::vector<double> x(N);
    for (int i = 0; i < N; ++i)
        x[i] = 7.0 + 3.0 * std::cos(2.0 * std::numbers::pi * 64 * i / N + 0.4);
    double mean = 0.0;
    for (double v : x)
        mean += v / N;
    double var = 0.0;
    for (double v : x)
        var += (v - mean) * (v - mean) / N;

    RecordingProgress progress;
    const SpectrumCurve c = CalDFTSpectrum(x, wtRectangular, dt, &progress);
    // Np = N/2 = 512, so S holds 513 values from zero frequency to Nyquist.
    ASSERT_EQ(c.Np, 512);
    ASSERT_EQ(c.S.size(), 513u);
    // df = 1/(1024·0.5) = 1/512.
    const double df = 1.0 / (N * dt);
    double total = 0.0;
    for (int k = 0; k <= c.Np; ++k) {
        total += c.S[k] * df;
        EXPECT_NEAR(c.F[k], k * df, 1e-15) << k;
        if (k != 64) {
            EXPECT_LT(c.S[k], 1e-20 * c.S[64]) << k;
        }
    }
    // The variance of 3·cos is 3²/2 = 4.5, so Σ S·df must equal 2.25.
    EXPECT_NEAR(total, var / 2, 1e-12);
    // The cosine's amplitude, 3, is recovered from the single bin's power.
    EXPECT_NEAR(FourierAmplitude(c.S[64], N, dt), 3.0, 1e-12);
    // Exactly one reset and one hide, in that order.
    EXPECT_EQ(progress.events, (std::vector<std::string>{"reset 計算中！", "hide"}));
}

// R: spec.pgram(x, taper=0, detrend=FALSE, demean=TRUE, fast=FALSE)$spec of
// testing::NoisySinusoid(1000, 11), bins k = 1..500 (R's index k).
TEST(Periodogram, EqualsTheReferencePeriodogramOfAnyLength) {
    struct Bin {
        int k;
        double spec;
    };
    const Bin reference[] = {
        {1, 0.56697805960863912},   {2, 0.32256187391033198},   {37, 0.30619039989115415},
        {99, 4.7351217643150791},   {100, 1076.5673467211288},  {101, 0.17310650554456325},
        {250, 0.14534799131408027}, {499, 0.30476365615397266}, {500, 0.076023168364821203},
    };
    const double referenceSum = 1580.5404802933838;

    std::vector<double> x = testing::NoisySinusoid(1000, 11);
    const SpectrumCurve c = CalDFTSpectrum(x, wtRectangular, 1.0);
    // 1000 samples at dt = 1 give Np = 500.
    ASSERT_EQ(c.Np, 500);
    for (const Bin& b : reference)
        EXPECT_NEAR(c.S[b.k], b.spec, 1e-10 * b.spec) << b.k;
    double sum = 0.0;
    for (int k = 1; k <= 500; ++k)
        sum += c.S[k];
    EXPECT_NEAR(sum, referenceSum, 1e-10 * referenceSum);
    EXPECT_NEAR(c.S[0], 0.0, 1e-20); // the mean is removed
}

TEST(Periodogram, WindowsFollowTheirFormulas) {
    struct Case {
        int type;
        double atEnds, atMiddle, atQuarter;
    };
    // N = 5: u = 0, 0.25, 0.5, 0.75, 1.
    const Case cases[] = {
        {wtRectangular, 1.0, 1.0, 1.0},
        {wtHann, 0.0, 1.0, 0.5},
        {wtHamming, 0.08, 1.0, 0.54},
        {wtBlackman, 0.0, 1.0, 0.34},
    };
    // Blackman at u = 0.25 is 0.42 - 0.5·cos(π/2) + 0.08·cos(π) = 0.34. Hamming at the ends is
    // 0.54 - 0.46 = 0.08.
    for (const Case& c : cases) {
        std::vector<double> x(5, 2.0);
        ApplyWindow(5, x, c.type);
        EXPECT_NEAR(x[0], 2 * c.atEnds, 1e-15) << c.type;
        EXPECT_NEAR(x[4], 2 * c.atEnds, 1e-15) << c.type;
        EXPECT_NEAR(x[2], 2 * c.atMiddle, 1e-15) << c.type;
        EXPECT_NEAR(x[1], 2 * c.atQuarter, 1e-15) << c.type;
        EXPECT_NEAR(x[3], 2 * c.atQuarter, 1e-15) << c.type;
    }
    std::vector<double> x(5, 1.0);
    // Window type 4 is outside the four known types and throws.
    EXPECT_THROW(ApplyWindow(5, x, 4), core::RangeError);
}

// One curve filled again and again, at changing lengths and windows, holds
// what a fresh call gives, and the window is the one of its formula.
TEST(Periodogram, ACurveRefilledAtOtherLengthsAndWindowsEqualsAFreshOne) {
    // Lengths go down as well as up, e.g. 1000 then 17, so a refill must shrink S and F rather
    // than keep older values.
    SpectrumCurve reused;
    for (const int N : {1000, 17, 1000, 4096, 2, 1})
        for (const int type : {wtHann, wtRectangular, wtBlackman, wtHamming, wtHann}) {
            std::vector<double> x = testing::NoisySinusoid(N, 5);
            std::vector<double> byHand = x;
            double mean = 0.0;
            for (double v : byHand)
                mean += v;
            mean /= N;
            for (int i = 0; i < N; ++i) {
                // u = i/(N - 1) puts the window's ends on the first and last samples. N = 1 takes
                // u = 0 so there is no division by zero.
                const double u = N > 1 ? static_cast<double>(i) / (N - 1) : 0.0;
                const double c1 = std::cos(2 * std::numbers::pi * u), c2 = std::cos(4 * std::numbers::pi * u);
                const double w = type == wtHann       ? 0.5 - 0.5 * c1
                                 : type == wtHamming  ? 0.54 - 0.46 * c1
                                 : type == wtBlackman ? 0.42 - 0.5 * c1 + 0.08 * c2
                                                      : 1.0;
                byHand[i] = (byHand[i] - mean) * w;
            }
            // |X(k)|^2 dt / N of the windowed series, by the full transform.
            std::vector<TComplex> X(static_cast<std::size_t>(N));
            DFT(N, byHand, X);
            SpectrumCurve expected;
            for (int k = 0; k <= N / 2; ++k) {
                // |X|²·dt/N with dt = 0.5.
                expected.S.push_back((X[k].Re * X[k].Re + X[k].Im * X[k].Im) * 0.5 / N);
                // F(k) = k/(N·dt) = k/(0.5·N).
                expected.F.push_back(k / (0.5 * N));
            }
            CalDFTSpectrum(x, type, 0.5, reused);
            SCOPED_TRACE("N " + std::to_string(N) + " window " + std::to_string(type));
            ASSERT_EQ(reused.Np, N / 2);
            ASSERT_EQ(reused.S.size(), expected.S.size());
            ASSERT_EQ(reused.F.size(), expected.F.size());
            double top = 0.0;
            for (double v : expected.S)
                top = std::max(top, v);
            for (std::size_t k = 0; k < expected.S.size(); ++k) {
                // The 1e-300 floor keeps the bound above zero when every value is zero. For N = 1
                // the demeaned series is 0.
                EXPECT_NEAR(reused.S[k], expected.S[k], 1e-12 * top + 1e-300) << k;
                EXPECT_NEAR(reused.F[k], expected.F[k], 1e-15) << k;
            }
            for (int i = 0; i < N; ++i) // the windowed series is left in place
                EXPECT_NEAR(x[i], byHand[i], 1e-12) << i;
        }
}

// --- Burg and maximum entropy ---------------------------------------------------

TEST(Burg, RecoversAnAr2Model) {
    const std::vector<double> x = testing::Ar2Series(4096, -0.75, 0.5, 7);
    // Without an order argument the fit chooses its own order. It must reach at least 2, with a(0)
    // = 1 and the first two coefficients near the generating ones.
    const auto model = BurgAR(x);
    ASSERT_TRUE(model);
    ASSERT_GE(model->M, 2);
    EXPECT_NEAR(model->a[1], -0.75, 0.05);
    EXPECT_NEAR(model->a[2], 0.5, 0.05);
    EXPECT_EQ(model->a[0], 1.0);
    // a holds M + 1 coefficients, a(0) included.
    EXPECT_EQ(static_cast<int>(model->a.size()), model->M + 1);
}

// R 4.2.2: ar.burg(x, aic=FALSE, order.max=2, var.method=1) of
// testing::Ar2Series(4096, -0.75, 0.5, 7): coef = -a, and var.pred is the
// recursion's error power P itself (that R applies no n/(n - 3) factor).
TEST(Burg, AtOrderTwoEqualsTheReferenceFit) {
    const std::vector<double> x = testing::Ar2Series(4096, -0.75, 0.5, 7);
    // The third argument fixes the order at 2.
    const auto model = BurgAR(x, nullptr, 2);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->M, 2);
    EXPECT_NEAR(-model->a[1], 0.74728604509528718, 1e-10);
    EXPECT_NEAR(-model->a[2], -0.47556468144604186, 1e-10);
    EXPECT_NEAR(model->P, 0.99468852080431103, 1e-10);
}

TEST(Burg, RefusesWhatHasNoModelAndStopsWhenNothingIsLeftToFit) {
    // A constant series has zero power after the mean is removed. Two samples are too few.
    EXPECT_FALSE(BurgAR(std::vector<double>(100, 0.1)));
    EXPECT_FALSE(BurgAR(std::vector<double>{1.0, 2.0}));
    // An alternating series is predicted exactly at order 1: P = 0, and the
    // search ends instead of dividing 0 by 0.
    std::vector<double> alt(64);
    for (int i = 0; i < 64; ++i)
        alt[i] = i % 2 ? -1.0 : 1.0;
    const auto model = BurgAR(alt);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->M, 1);
    // In the plain recursion num = -63 and den = 126, so k = 1, a = (1, 1), and P·(1 - k²) = 0.
    EXPECT_DOUBLE_EQ(model->a[1], 1.0);
    EXPECT_EQ(model->P, 0.0);
}

// A sea band-limited to nothing above 0.6 Hz, sampled at 10 Hz as a wave
// analysis hands its elevation over: past its rounding the error power
// falls to round-off and an open search climbs into it. Ended at the
// rounding of a millimetre step, the order stays low and the peak does not
// move with the ninth digit of the data.
TEST(Burg, OrderSearchEndsAtTheDataRounding) {
    const int N = 4096;
    const double dt = 0.1, span = N * dt;
    std::vector<double> y(N, 0.0);
    std::uint32_t seed = 12345;
    // Linear congruential step; the top 24 bits scaled by 2^-24 give a uniform value in [0, 1).
    const auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0;
    };
    // span = 409.6 s, so j runs up to 245 (0.6·409.6 = 245.76).
    for (int j = 1; j <= static_cast<int>(0.6 * span); ++j) {
        const double f = j / span;
        // A Gaussian bump of amplitudes centred on 0.33 Hz, which puts the expected peak near 3 s.
        const double amp = 0.05 * std::exp(-std::pow((f - 0.33) / 0.05, 2));
        const double phase = 2 * std::numbers::pi * uniform();
        for (int t = 0; t < N; ++t)
            y[t] += amp * std::cos(2 * std::numbers::pi * f * t * dt + phase);
    }
    // Rounding to step q leaves uniform error of variance q²/12. For q = 0.001 that is 1e-6/12.
    const double floor = RoundingVariance(0.001);
    EXPECT_DOUBLE_EQ(floor, 1e-6 / 12);
    const auto open = BurgAR(y);
    // The fourth argument ends the search once the error power P falls to the floor.
    const auto ended = BurgAR(y, nullptr, 0, floor);
    ASSERT_TRUE(open && ended);
    EXPECT_GT(open->M, 200);
    EXPECT_LT(ended->M, 50);
    EXPECT_LE(ended->P, floor);
    const auto peak = [&](const std::vector<double>& d) {
        std::vector<double> F, S;
        EXPECT_TRUE(MEM_Cal(dt, 1 / 100.0, 1 / 0.2, 5000, N, d, F, S, nullptr, floor));
        return 1 / F[static_cast<std::size_t>(std::max_element(S.begin(), S.end()) - S.begin())];
    };
    std::vector<double> nudged = y;
    for (double& v : nudged)
        v *= 1 + 3e-9;
    const double T = peak(y);
    // The peak period must be identical, not merely close.
    EXPECT_EQ(peak(nudged), T);
    EXPECT_NEAR(T, 3.0, 0.3);
    // The same peak through the weighted search, and none without weight.
    EXPECT_EQ(MEMPeakPeriod(
                  y, dt, 1 / 100.0, 1 / 0.2, 5000, [](double) { return 1.0; }, floor),
              T);
    EXPECT_EQ(MEMPeakPeriod(
                  y, dt, 1 / 100.0, 1 / 0.2, 5000, [](double) { return 0.0; }, floor),
              core::MissingValue);
}

TEST(Burg, ReportsProgressToTheEnd) {
    RecordingProgress progress;
    BurgAR(testing::Ar2Series(200, -0.75, 0.5, 1), &progress);
    EXPECT_EQ(progress.events, (std::vector<std::string>{"reset 計算中！", "hide"}));
    ASSERT_FALSE(progress.bars.empty());
    EXPECT_EQ(progress.bars.back(), 100);
    // Bar positions never go backwards.
    EXPECT_TRUE(std::is_sorted(progress.bars.begin(), progress.bars.end()));
}

// Burg's recursion written plainly, one value at a time, for comparing.
BurgModel PlainBurg(const std::vector<double>& d, int order) {
    const int n = static_cast<int>(d.size());
    double mean = 0.0;
    for (double v : d)
        mean += v / n;
    std::vector<double> f(n), b(n);
    double P = 0.0;
    for (int i = 0; i < n; ++i) {
        // Forward and backward errors both start as the demeaned series. P starts as its variance
        // with divisor n.
        f[i] = b[i] = d[i] - mean;
        P += f[i] * f[i] / n;
    }
    std::vector<double> a{1.0};
    for (int m = 1; m <= order; ++m) {
        double num = 0.0, den = 0.0;
        for (int t = m; t < n; ++t) {
            num += f[t] * b[t - 1];
            den += f[t] * f[t] + b[t - 1] * b[t - 1];
        }
        const double k = -2.0 * num / den;
        std::vector<double> next(a.size() + 1, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i)
            next[i] += a[i];
        // Levinson update: a_m(i) = a_{m-1}(i) + k·a_{m-1}(m - i). For example, (1, a1) at m = 2
        // becomes (1, a1 + k·a1, k).
        for (std::size_t i = 0; i < a.size(); ++i)
            next[m - i] += k * a[i];
        a = next;
        P *= 1.0 - k * k;
        // t runs downward so that b[t - 1] still holds the previous order's value. ft is held so
        // that b[t] uses the old f[t].
        for (int t = n - 1; t >= m; --t) {
            const double ft = f[t] + k * b[t - 1];
            b[t] = b[t - 1] + k * f[t];
            f[t] = ft;
        }
    }
    return {order, P, a};
}

// The fit at every order, over lengths that leave every remainder of the
// four values a step takes at once, is the plain recursion's.
TEST(Burg, EveryOrderAndLengthEqualsThePlainRecursion) {
    for (const int n : {3, 4, 5, 6, 7, 8, 9, 10, 11, 33, 257, 1030}) {
        const std::vector<double> x = testing::Ar2Series(n, -0.6, 0.3, n);
        // Orders 1 up to n/2, capped at 12.
        for (int order = 1; order <= std::min(n / 2, 12); ++order) {
            const auto model = BurgAR(x, nullptr, order);
            ASSERT_TRUE(model) << n;
            // The search may settle on a lower order; refit at that one.
            const BurgModel plain = PlainBurg(x, model->M);
            SCOPED_TRACE("n " + std::to_string(n) + " order " + std::to_string(order));
            ASSERT_EQ(model->a.size(), plain.a.size());
            for (std::size_t i = 0; i < plain.a.size(); ++i)
                EXPECT_NEAR(model->a[i], plain.a[i], 1e-10) << i;
            EXPECT_NEAR(model->P, plain.P, 1e-10 * plain.P);
        }
    }
}

// A cancel during a search stops it before the next order: no model, no
// spectrum, and the bar was moved for the user to reach the button.
TEST(Burg, ACancelledSearchStopsAndGivesNoModel) {
    const std::vector<double> x = testing::Ar2Series(3000, -0.75, 0.5, 9);
    core::NullProgress progress;
    progress.cancelAtStep = 3;
    EXPECT_FALSE(BurgAR(x, &progress));
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_LE(progress.steps, 5); // stopped within an order of the cancel

    progress.cancelAtStep = 10;
    // F and S start non-empty to show that a cancelled MEM_Cal clears them.
    std::vector<double> F{1.0}, S{1.0};
    EXPECT_FALSE(MEM_Cal(1.0, 0.01, 0.5, 49, 3000, x, F, S, &progress));
    EXPECT_TRUE(F.empty() && S.empty());

    // Without a cancel the same sink sees the search to its end.
    core::NullProgress quiet;
    EXPECT_TRUE(BurgAR(x, &quiet));
    EXPECT_EQ(quiet.last, 100);
}

TEST(MaximumEntropy, GivesNpPlusOneFrequenciesEndingAtFmax) {
    const std::vector<double> x = testing::Ar2Series(1000, -0.75, 0.5, 3);
    std::vector<double> F, S;
    const double DT = 0.25;
    // Np = 49 steps from 0.01 to 0.5 give 50 frequencies spaced (0.5 - 0.01)/49 = 0.01.
    ASSERT_TRUE(MEM_Cal(DT, 0.01, 0.5, 49, 1000, x, F, S));
    ASSERT_EQ(F.size(), 50u);
    ASSERT_EQ(S.size(), 50u);
    EXPECT_EQ(F.front(), 0.01);
    EXPECT_EQ(F.back(), 0.5);

    // S = DT P / |1 + sum a(j) e^(i w j)|^2, evaluated from the definition.
    const auto model = BurgAR(x);
    ASSERT_TRUE(model);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NEAR(F[i], 0.01 + i * 0.01, 1e-15) << i;
        // w = 2π·DT·F, and the polynomial is summed in long double for the reference.
        const long double w = 2.0L * std::numbers::pi_v<long double> * DT * F[i];
        long double re = 0, im = 0;
        for (int j = 0; j <= model->M; ++j) {
            re += model->a[j] * std::cos(w * j);
            im += model->a[j] * std::sin(w * j);
        }
        const double expected = static_cast<double>(DT * model->P / (re * re + im * im));
        EXPECT_NEAR(S[i], expected, 1e-12 * expected) << i;
    }
}

TEST(MaximumEntropy, RefusesBoundsCountsAndSeriesWithoutASpectrum) {
    const std::vector<double> x = testing::Ar2Series(100, -0.75, 0.5, 3);
    struct Case {
        const char* what;
        double Fmin, Fmax;
        int Np, NN;
    };
    const Case cases[] = {
        {"equal bounds", 0.2, 0.2, 49, 100}, {"reversed bounds", 0.3, 0.2, 49, 100},
        {"zero Fmin", 0.0, 0.5, 49, 100},    {"no steps", 0.01, 0.5, 0, 100},
        {"two samples", 0.01, 0.5, 49, 2},
    };
    for (const Case& c : cases) {
        std::vector<double> F{1.0}, S{1.0};
        EXPECT_FALSE(MEM_Cal(1.0, c.Fmin, c.Fmax, c.Np, c.NN, x, F, S)) << c.what;
        EXPECT_TRUE(F.empty() && S.empty()) << c.what;
    }
    std::vector<double> F, S;
    // A constant series has no Burg model, so there is no spectrum.
    EXPECT_FALSE(MEM_Cal(1.0, 0.01, 0.5, 49, 100, std::vector<double>(100, 3.5), F, S));
    // NN = 101 exceeds the 100 samples and throws, whereas the bad bounds above return false.
    EXPECT_THROW(MEM_Cal(1.0, 0.01, 0.5, 49, 101, x, F, S), core::RangeError);
    EXPECT_FALSE(CalMEMSpectrum(x, 1.0, 2.0, 2.0, 10)); // equal periods
    const auto curve = CalMEMSpectrum(x, 1.0, 2.0, 100.0, 10);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->Np, 10);
    // Periods 2 to 100 at dt = 1 give frequencies 1/100 = 0.01 to 1/2 = 0.5.
    EXPECT_EQ(curve->F.front(), 0.01);
    EXPECT_EQ(curve->F.back(), 0.5);
}

// --- Autocovariance and correlations ---------------------------------------------

const double M = core::MissingValue;

std::vector<double> WithGaps(int n, std::uint64_t seed) {
    std::vector<double> x = testing::Ar2Series(n, -0.75, 0.5, seed);
    // About one value in ten becomes missing, chosen by a second generator seeded with seed + 1.
    Lcg rng(seed + 1);
    for (double& v : x)
        if (rng.Uniform() < 0.1) v = M;
    return x;
}

TEST(AutoCovariance, WithGapsDividesEveryLagByTheValidCount) {
    const int n = 300, L = 40;
    const std::vector<double> x = WithGaps(n, 21);
    long double sum = 0;
    int nv = 0;
    for (double v : x)
        if (v < core::MissingValueLimit) sum += v, ++nv;
    ASSERT_LT(nv, n);
    const long double mean = sum / nv;
    const ValidMean mv = MeanOfValid(x, n);
    EXPECT_EQ(mv.count, nv);
    EXPECT_NEAR(mv.mean, static_cast<double>(mean), 1e-14);

    for (LagSums method : {LagSums::Direct, LagSums::Transform}) {
        const std::vector<double> C = AutoCovariance(x, n, L, nullptr, method);
        ASSERT_EQ(C.size(), static_cast<std::size_t>(L) + 1);
        for (int tau = 0; tau <= L; ++tau) {
            long double s = 0;
            // Sums only pairs where both values are present, but divides by the total valid count
            // nv, not by the pair count.
            for (int i = tau; i < n; ++i)
                if (x[i] < core::MissingValueLimit && x[i - tau] < core::MissingValueLimit)
                    s += (x[i] - mean) * (x[i - tau] - mean);
            // The tolerance is relative to the lag-0 variance.
            EXPECT_NEAR(C[tau], static_cast<double>(s / nv), 1e-12 * C[0]) << tau;
        }
    }
}

TEST(AutoCovariance, TransformAndDirectSumsAgreeAtEveryLag) {
    const int n = 20000, L = 10000;
    const std::vector<double> x = WithGaps(n, 5);
    const auto direct = AutoCovariance(x, n, L, nullptr, LagSums::Direct);
    const auto transform = AutoCovariance(x, n, L, nullptr, LagSums::Transform);
    const auto automatic = AutoCovariance(x, n, L);
    double worst = 0.0;
    for (int tau = 0; tau <= L; ++tau)
        worst = std::max(worst, std::abs(direct[tau] - transform[tau]));
    EXPECT_LT(worst, 1e-12 * direct[0]);
    // At this size the automatic choice must match the transform bit for bit.
    EXPECT_EQ(automatic, transform);
}

TEST(AutoCovariance, ASeriesWithoutValidValuesHasNone) {
    const std::vector<double> x(50, M);
    const ValidMean mv = MeanOfValid(x, 50);
    EXPECT_EQ(mv.count, 0);
    // With no valid value, the mean is reported as the missing marker, and so is every lag.
    EXPECT_EQ(mv.mean, M);
    for (double c : AutoCovariance(x, 50, 5))
        EXPECT_EQ(c, M);
    for (double r : AutoCorrelation(x, 50, 5))
        EXPECT_EQ(r, M);
    EXPECT_FALSE(CalAVSpectrum(x, 50, 5, 1.0));
}

TEST(AutoCovarianceSpectrum, CosineSumsFollowTheirDefinition) {
    const int L = 37;
    std::vector<double> C(L + 1);
    Lcg rng(4);
    for (double& c : C)
        c = rng.Noise();
    const auto sums = CosineTransform(C, L);
    ASSERT_TRUE(sums);
    for (int i = 0; i <= L; ++i) {
        long double T = 0, V = 0;
        for (int tau = 0; tau <= L; ++tau) {
            // The angle π·τ·i/L is reduced through (τ·i) mod 2L. For example, L = 37, τ = 30, i =
            // 20 gives 600 mod 74 = 8.
            const long double th = std::numbers::pi_v<long double> * ((tau * i) % (2 * L)) / L;
            T += C[tau] * std::cos(th);
            V += C[tau] * std::sin(th);
        }
        EXPECT_NEAR(sums->T[i], static_cast<double>(T), 1e-13) << i;
        EXPECT_NEAR(sums->V[i], static_cast<double>(V), 1e-13) << i;
    }
    // L of zero or below is refused.
    EXPECT_FALSE(CosineTransform(C, 0));
    EXPECT_FALSE(CosineTransform(C, -3));
}

TEST(AutoCovarianceSpectrum, IsTheCosineTransformOfTheAutocovariance) {
    const int n = 400, L = 30;
    const double dt = 0.2;
    const std::vector<double> x = WithGaps(n, 8);
    RecordingProgress progress;
    const auto curve = CalAVSpectrum(x, n, L, dt, &progress);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->Np, L);
    const auto C = AutoCovariance(x, n, L);
    const auto sums = CosineTransform(C, L);
    for (int i = 0; i <= L; ++i) {
        // The two-sided sum over -L..L is 2T - C(0), because lag 0 appears only once.
        EXPECT_DOUBLE_EQ(curve->S[i], (2 * sums->T[i] - C[0]) * dt) << i;
        // L = 30 and dt = 0.2 give a step of 1/12, and the top frequency is 30/12 = 2.5 =
        // 1/(2·dt).
        EXPECT_DOUBLE_EQ(curve->F[i], i / (2.0 * L * dt)) << i;
    }
    EXPECT_EQ(progress.events.front(), "reset 計算中！");
    EXPECT_EQ(progress.events.back(), "hide");
    EXPECT_EQ(progress.bars.back(), 100);
    EXPECT_FALSE(CalAVSpectrum(x, n, 0, dt));
}

TEST(Correlation, AutocorrelationIsOneAtLagZeroAndMissingForAConstant) {
    const std::vector<double> x = WithGaps(500, 2);
    const auto R = AutoCorrelation(x, 500, 20);
    EXPECT_DOUBLE_EQ(R[0], 1.0);
    for (double r : R)
        EXPECT_LE(std::abs(r), 1.0);
    // A constant series has zero variance, so every lag is missing.
    for (double r : AutoCorrelation(std::vector<double>(30, 4.0), 30, 5))
        EXPECT_EQ(r, M);
}

// R: ccf(y, x, lag.max=10) of testing::LaggedPair(500, 5), lags 0..10.
TEST(Correlation, CrossCorrelationEqualsTheReferenceScaledByPairs) {
    const double reference[] = {
        -0.0054429318434663218, -0.020714502033762534, 0.060492507397211744,  0.78753120041545133,
        0.08848625574373277,    -0.014631733745672445, -0.024941778616490044, 0.035508883226554031,
        -0.067892755308272448,  -0.049491778931316378, -0.010641472020229395,
    };
    const int n = 500;
    const auto pair = testing::LaggedPair(n, 5);
    for (LagSums method : {LagSums::Direct, LagSums::Transform}) {
        const auto rho = CrossCorrelation(pair.x, pair.y, n, 10, method);
        ASSERT_EQ(rho.size(), 11u);
        for (int tau = 0; tau <= 10; ++tau)
            EXPECT_NEAR(rho[tau], reference[tau] * n / (n - tau), 1e-10) << tau;
    }
}

TEST(Correlation, LagsWithoutPairsAndZeroVariancesAreMissing) {
    const int n = 100, L = 20;
    // x valid only at 0..9, y only at 0..14: pairs y(k), x(k - tau) exist up to tau = 14.
    std::vector<double> x(n, M), y(n, M);
    Lcg rng(6);
    for (int i = 0; i < 10; ++i)
        x[i] = rng.Noise();
    for (int i = 0; i < 15; ++i)
        y[i] = rng.Noise();
    for (LagSums method : {LagSums::Direct, LagSums::Transform}) {
        const auto rho = CrossCorrelation(x, y, n, L, method);
        for (int tau = 0; tau <= L; ++tau) {
            if (tau <= 14) {
                // Lags with few pairs are only bounded loosely.
                EXPECT_LT(std::abs(rho[tau]), 10.0) << tau;
            } else {
                EXPECT_EQ(rho[tau], M) << tau;
            }
        }
    }
    const std::vector<double> constant(n, 2.0);
    // Zero variance on either side makes every lag missing.
    for (double r : CrossCorrelation(constant, y, n, L))
        EXPECT_EQ(r, M);
    for (double r : CrossCorrelation(y, constant, n, L))
        EXPECT_EQ(r, M);
}

// --- Spectrum smoothing --------------------------------------------------------

TEST(SpectrumSmoothing, MovingAveragesKeepTheEnds) {
    struct Case {
        TSmoothingSpec type;
        int m;
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {TSmoothingSpec::ssNon, 3, {0, 0, 3, 0, 0}, {0, 0, 3, 0, 0}},
        {TSmoothingSpec::ssRect, 3, {0, 0, 3, 0, 0}, {0, 1, 1, 1, 0}},
        {TSmoothingSpec::ssTriangle, 3, {0, 0, 3, 0, 0}, {0, 0.75, 1.5, 0.75, 0}},
        {TSmoothingSpec::ssTriangle, 3, {5, 5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5, 5}},
        {TSmoothingSpec::ssTriangle, 3, {9, 5, 5, 5, 5, 5, 1}, {9, 6, 5, 5, 5, 4, 1}},
        {TSmoothingSpec::ssTriangle, 5, {0, 0, 0, 0, 9, 0, 0, 0, 0}, {0, 0, 1, 2, 3, 2, 1, 0, 0}},
        {TSmoothingSpec::ssRect, 5, {0, 0, 5, 0, 0, 0}, {0, 0, 1, 1, 0, 0}},
    };
    // Triangle m = 3 weighs 1/4, 1/2, 1/4, so index 1 of {9, 5, 5, ...} is 2.25 + 2.5 + 1.25 = 6.
    // The (m - 1)/2 points at each end keep their values.
    for (const Case& c : cases) {
        std::vector<double> s = c.in;
        SmoothingSpec(c.type, c.m, static_cast<int>(s.size()), s);
        for (std::size_t i = 0; i < s.size(); ++i)
            EXPECT_NEAR(s[i], c.out[i], 1e-15) << static_cast<int>(c.type) << " m=" << c.m << " i=" << i;
    }
    std::vector<double> s(10, 1.0);
    // An even width throws, and so does a length larger than the storage.
    EXPECT_THROW(SmoothingSpec(TSmoothingSpec::ssRect, 4, 10, s), core::RangeError);
    EXPECT_THROW(SmoothingSpec(TSmoothingSpec::ssRect, 3, 11, s), core::RangeError);
}

} // namespace
} // namespace numerics
