// The Fourier band-pass and derivative filters at even, odd and prime
// lengths: identity over the full band, removed bins, Hermitian symmetry,
// the derivative of sines, clamped limits and missing markers.
#include "analysis/numerics/FourierFilter.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Converts an int index for vector subscripts; negative values are not checked.
std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

std::vector<double> Noise(int n) {
    std::vector<double> d(U(n));
    for (int i = 0; i < n; ++i)
        d[U(i)] = 5 + std::sin(1.3 * i) + 0.3 * (((i * 29) % 13) - 6);
    return d;
}

// Magnitude of bin k of d by the plain sum.
double BinMagnitude(const std::vector<double>& d, int k) {
    // A plain O(n²) sum of d_j·e^(−2πi k j / n), independent of any FFT code, used as the
    // reference spectrum.
    const int n = static_cast<int>(d.size());
    std::complex<double> s = 0;
    for (int j = 0; j < n; ++j)
        s += d[U(j)] * std::polar(1.0, -2 * kPi * k * j / n);
    return std::abs(s);
}

TEST(BandPass, FullBandReturnsTheInput) {
    const struct {
        int n, Nhigh, Nlow;
    } cases[] = {{8, 0, 4}, {10, 0, 5}, {9, 0, 4}, {1009, 1, 504}, {8, 0, 100}};
    for (const auto& c : cases) {
        const std::vector<double> src = Noise(c.n);
        std::vector<double> d = src;
        ASSERT_TRUE(numerics::BandPassFilter(d, c.n, c.Nhigh, c.Nlow)) << c.n;
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR(d[U(i)], src[U(i)], 1e-12) << c.n << " " << i;
    }
}

TEST(BandPass, RemovedBinsAndTheirMirrorsAreGoneAndTheMeanStays) {
    // n = 8, band 2 .. 3: bins 1 and 4 go.
    std::vector<double> d(8);
    // wave(k, ·) has exactly k cycles over 8 samples; the ±0.125 term is the Nyquist bin 4, and 2
    // is bin 0.
    auto wave = [](int k, int j) { return std::cos(2 * kPi * k * j / 8 + 0.4 * k); };
    for (int j = 0; j < 8; ++j)
        d[U(j)] = 2 + wave(1, j) + 0.5 * wave(2, j) + 0.25 * wave(3, j) + 0.125 * (j % 2 ? -1 : 1);
    ASSERT_TRUE(numerics::BandPassFilter(d, 8, 2, 3));
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(d[U(j)], 2 + 0.5 * wave(2, j) + 0.25 * wave(3, j), 1e-12) << j;

    // n = 9, band 0 .. 3: bin 4 and its partner 5 both go.
    std::vector<double> odd = Noise(9);
    // At n = 9 bins 5 .. 8 mirror 4 .. 1. Removing bin 4 must also clear bin 5, while bin 3 and
    // the mean (bin 0) stay.
    ASSERT_TRUE(numerics::BandPassFilter(odd, 9, 0, 3));
    EXPECT_LT(BinMagnitude(odd, 4), 1e-12);
    EXPECT_LT(BinMagnitude(odd, 5), 1e-12);
    EXPECT_GT(BinMagnitude(odd, 3), 1e-3);
    const std::vector<double> src = Noise(9);
    EXPECT_NEAR(BinMagnitude(odd, 0), BinMagnitude(src, 0), 1e-12);
}

TEST(BandPass, LimitsOutsideTheSpectrumAreClamped) {
    // A high-pass period under 2 samples gives Nhigh above n div 2: it acts
    // as n div 2, and nothing is written past the bins.
    const std::vector<double> src = Noise(10);
    std::vector<double> d = src, atNyquist = src;
    // Limits of 40 .. 60 must act like 5 .. 5 at n = 10: bins 1 .. 4 vanish and bin 5 keeps its
    // size.
    ASSERT_TRUE(numerics::BandPassFilter(d, 10, 40, 60));
    ASSERT_TRUE(numerics::BandPassFilter(atNyquist, 10, 5, 5));
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(d[U(i)], atNyquist[U(i)], 1e-12);
    for (int k = 1; k <= 4; ++k)
        EXPECT_LT(BinMagnitude(d, k), 1e-12) << k;
    EXPECT_NEAR(BinMagnitude(d, 5), BinMagnitude(src, 5), 1e-12);
    std::vector<double> e = Noise(7);
    // With both limits negative at n = 7, only a constant is left.
    ASSERT_TRUE(numerics::BandPassFilter(e, 7, -3, -2));
    for (double v : e)
        EXPECT_NEAR(v, e[0], 1e-12);
}

TEST(BandPass, MissingMarkerOrBadLengthGivesMissingAndFalse) {
    std::vector<double> d = Noise(16);
    // A single marker turns every output value into the marker and the call returns false.
    d[5] = core::MissingValue;
    EXPECT_FALSE(numerics::BandPassFilter(d, 16, 0, 8));
    for (double v : d)
        EXPECT_EQ(v, core::MissingValue);
    std::vector<double> n = Noise(6);
    // The derivative filter treats NaN the same way. A length of 17 on 16 values throws RangeError
    // instead of returning false.
    n[2] = std::nan("");
    EXPECT_FALSE(numerics::DigitalDifferentialFilter(n, 6, 0, 3, 1));
    EXPECT_EQ(n[0], core::MissingValue);
    std::vector<double> empty;
    EXPECT_FALSE(numerics::BandPassFilter(empty, 0, 0, 0));
    EXPECT_THROW(numerics::BandPassFilter(d, 17, 0, 8), core::RangeError);
}

TEST(DerivativeFilter, SinesGiveOmegaTimesCosine) {
    const struct {
        int n;
        int cycles;
        double dt;
    } cases[] = {{8, 1, 1.0}, {64, 8, 1.0}, {9, 2, 1.0}, {15, 4, 0.5}, {1009, 17, 0.25}};
    for (const auto& c : cases) {
        // omega fits a whole number of cycles into n·dt, so the sine lies exactly on a bin. Its
        // derivative is omega·cos, and the offset 3 differentiates to 0.
        const double omega = 2 * kPi * c.cycles / (c.n * c.dt);
        std::vector<double> d(U(c.n));
        for (int j = 0; j < c.n; ++j)
            d[U(j)] = 3 + std::sin(omega * j * c.dt);
        ASSERT_TRUE(numerics::DigitalDifferentialFilter(d, c.n, 0, c.n / 2, c.dt)) << c.n;
        for (int j = 0; j < c.n; ++j)
            EXPECT_NEAR(d[U(j)], omega * std::cos(omega * j * c.dt), 1e-12) << c.n << " " << j;
    }
}

TEST(DerivativeFilter, NyquistAndBandLimitsAreDropped) {
    // The alternating series lives in the Nyquist bin only.
    std::vector<double> alt(8);
    // The alternating series is pure Nyquist, and the derivative filter drops that bin, so every
    // value becomes 0.
    for (int j = 0; j < 8; ++j)
        alt[U(j)] = j % 2 ? -1 : 1;
    ASSERT_TRUE(numerics::DigitalDifferentialFilter(alt, 8, 0, 4, 1));
    for (double v : alt)
        EXPECT_NEAR(v, 0, 1e-12);
    // Two sines, the band keeps the slower.
    std::vector<double> d(32);
    // Bins 2 and 9 of 32: the band 1 .. 4 keeps bin 2 only, so the result is the derivative of the
    // first sine.
    const double w1 = 2 * kPi * 2 / 32, w2 = 2 * kPi * 9 / 32;
    for (int j = 0; j < 32; ++j)
        d[U(j)] = std::sin(w1 * j) + std::sin(w2 * j);
    ASSERT_TRUE(numerics::DigitalDifferentialFilter(d, 32, 1, 4, 1));
    for (int j = 0; j < 32; ++j)
        EXPECT_NEAR(d[U(j)], w1 * std::cos(w1 * j), 1e-12) << j;
    std::vector<double> e = Noise(4);
    // With dt = 0 the filter refuses and marks the data missing.
    EXPECT_FALSE(numerics::DigitalDifferentialFilter(e, 4, 0, 2, 0));
    EXPECT_EQ(e[1], core::MissingValue);
}

} // namespace
