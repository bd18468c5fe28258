// Linear wave theory: the dispersion relation against an independent root
// (scipy's brentq), the pressure and velocity responses also where cosh and
// sinh overflow, the spectral periods and the peak of a smoothed spectrum.
#include "analysis/numerics/LinearWave.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

TEST(LinearWave, WaveNumberFromShallowToDeepWater) {
    // k of ω² = g k tanh(k h), from scipy.optimize.brentq at xtol 1e-15.
    struct Case {
        double T, h, k;
    };
    const Case cases[] = {{10, 10, 0.06803237213195797},
                          {5, 100, 0.16102712997550947},
                          {20, 2, 0.07117613651275587},
                          {1, 500, 4.025678249387654},
                          {100, 4000, 0.0004293771347092541}};
    for (const Case& c : cases)
        EXPECT_NEAR(numerics::WaveNumber(c.T, c.h, kG), c.k, 1e-8 * c.k) << "T " << c.T << " h " << c.h;
}

TEST(LinearWave, WaveNumberRefusesWhatHasNoWave) {
    struct Case {
        double T, h, g;
    };
    const Case cases[] = {{0, 10, kG}, {-1, 10, kG}, {10, 0, kG}, {10, -1, kG}, {10, 10, 0}, {NAN, 10, kG}};
    for (const Case& c : cases)
        EXPECT_THROW(numerics::WaveNumber(c.T, c.h, c.g), core::RangeError)
            << "T " << c.T << " h " << c.h << " g " << c.g;
}

TEST(LinearWave, ResponsesFollowTheHyperbolicFunctions) {
    // Where cosh and sinh hold, the plain quotients; z is taken as a height
    // whatever its sign.
    const double T = 8, h = 12;
    const double k = numerics::WaveNumber(T, h, kG);
    for (double z : {0.0, 0.5, 6.0, -6.0, 12.0}) {
        const double kz = k * std::fabs(z);
        EXPECT_NEAR(numerics::PressureResponse(k, h, z), std::cosh(k * h) / std::cosh(kz), 1e-12) << z;
        const double u = 2 * kPi / T * std::cosh(kz) / std::sinh(k * h);
        EXPECT_NEAR(numerics::VelocityPerElevation(T, k, h, z), u, 1e-12 * u) << z;
    }
    // At the surface the velocity is ω / tanh(k h), at the bed the pressure
    // response is cosh(k h).
    EXPECT_NEAR(numerics::VelocityPerElevation(T, k, h, h), 2 * kPi / T / std::tanh(k * h), 1e-12);
    EXPECT_NEAR(numerics::PressureResponse(k, h, 0), std::cosh(k * h), 1e-12 * std::cosh(k * h));
}

TEST(LinearWave, ResponsesStayFiniteWhereCoshOverflows) {
    // k h = 1000: cosh and sinh overflow, their quotients do not.
    const double k = 4, h = 250;
    const double nearSurface = numerics::VelocityPerElevation(1.5, k, h, h - 0.25);
    EXPECT_NEAR(nearSurface, 2 * kPi / 1.5 * std::exp(-1.0), 1e-12);
    EXPECT_NEAR(numerics::PressureResponse(k, h, h - 0.25), std::exp(1.0), 1e-12);
    // Deep below the surface the velocity vanishes rather than being 0 / 0.
    const double nearBed = numerics::VelocityPerElevation(1.5, k, h, 0.5);
    EXPECT_TRUE(std::isfinite(nearBed));
    EXPECT_GE(nearBed, 0.0);
    EXPECT_LT(nearBed, 1e-300);
}

TEST(LinearWave, SpectralPeriods) {
    // One component: every period is its own.
    numerics::SpectralMoments one;
    one.Add(3.0, 8.0);
    EXPECT_DOUBLE_EQ(one.MeanPeriod(), 8.0);
    EXPECT_DOUBLE_EQ(one.ZeroCrossingPeriod(), 8.0);
    EXPECT_DOUBLE_EQ(one.EnergyPeriod(), 8.0);
    // Equal energy at 4 s and 12 s: m0 / m1 = 2 / (1/4 + 1/12) = 6,
    // √(m0 / m2) = √(2 / (1/16 + 1/144)) = √28.8, Σ E T / m0 = 8.
    numerics::SpectralMoments two;
    two.Add(1.0, 4.0);
    two.Add(1.0, 12.0);
    EXPECT_DOUBLE_EQ(two.MeanPeriod(), 6.0);
    EXPECT_DOUBLE_EQ(two.ZeroCrossingPeriod(), std::sqrt(28.8));
    EXPECT_DOUBLE_EQ(two.EnergyPeriod(), 8.0);
    // No energy: no period.
    numerics::SpectralMoments none;
    none.Add(0.0, 5.0);
    EXPECT_EQ(none.MeanPeriod(), core::MissingValue);
    EXPECT_EQ(none.ZeroCrossingPeriod(), core::MissingValue);
    EXPECT_EQ(none.EnergyPeriod(), core::MissingValue);
}

TEST(LinearWave, PeakOfTheSmoothedSpectrum) {
    struct Case {
        const char* name;
        std::vector<double> S;
        numerics::TSmoothingSpec kind;
        int width;
        double period; // of a record of 64 s
    };
    using numerics::TSmoothingSpec;
    const double miss = core::MissingValue;
    const Case cases[] = {
        // A single line spreads over its neighbours and keeps its place.
        {"line at 4", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}, TSmoothingSpec::ssTriangle, 3, 16},
        // The smoothed peak is where the energy gathers, not the single largest value.
        {"gathered", {0, 0, 6, 0, 0, 0, 4, 4, 4, 0, 0}, TSmoothingSpec::ssRect, 3, 64.0 / 7},
        // Without smoothing the largest value; equal values: the first.
        {"tie", {0, 0, 3, 0, 3, 0, 0, 0, 0, 0, 0}, TSmoothingSpec::ssNon, 3, 32},
        // Values within width / 2 of either end are not searched.
        {"at the ends", {9, 9, 0, 0, 0, 0, 0, 0, 0, 9, 9}, TSmoothingSpec::ssNon, 5, miss},
        {"nothing above 0", std::vector<double>(11, 0.0), TSmoothingSpec::ssRect, 5, miss},
        {"too short to search", {1, 2, 3}, TSmoothingSpec::ssRect, 5, miss},
    };
    for (const Case& c : cases) {
        std::vector<double> S = c.S;
        const int half = static_cast<int>(S.size()) - 1;
        const double T = numerics::SmoothedPeakPeriod(S, half, c.kind, c.width, 64.0);
        if (c.period == miss)
            EXPECT_EQ(T, miss) << c.name;
        else
            EXPECT_DOUBLE_EQ(T, c.period) << c.name;
    }
    // The spectrum is smoothed in place over S[0..half): the caller's copy
    // is what the peak was read from.
    std::vector<double> S = {0, 0, 0, 3, 0, 0, 0, 0};
    numerics::SmoothedPeakPeriod(S, 7, TSmoothingSpec::ssRect, 3, 1.0);
    EXPECT_EQ(S, (std::vector<double>{0, 0, 1, 1, 1, 0, 0, 0}));
}

} // namespace
