// The plain statistics of the per-burst velocity rows: the current and its
// fluctuations, a direction's series and rows, the moments, the wave rows,
// and the waves by linear theory from a velocity spectrum (against scipy's
// dispersion root and the closed forms of a single linear wave).
#include "analysis/methods/ContAna/VelocityStats.h"

#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using contana::CurrentStats;
constexpr double kPi = std::numbers::pi;
const double kMiss = core::MissingValue;

TEST(VelocityStats, CurrentAndFluctuations) {
    struct Case {
        const char* name;
        int dim;
        std::vector<double> u, v, w;
        CurrentStats want;
    };
    // want: Vabs, Vrms, Vmax, means, sums of fluctuation products, Umax, Urms.
    const Case cases[] = {
        {"1-D to and fro",
         1,
         {1, -1, 3, -3},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {2, std::sqrt(5.0), 3, 0, 0, 0, 20, 0, 0, 0, 0, 0, 3, std::sqrt(5.0)}},
        {"2-D turning",
         2,
         {1, 0, -1, 0},
         {0, 1, 0, -1},
         {0, 0, 0, 0},
         {1, 1, 1, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1, 1}},
        {"3-D over a mean",
         3,
         {2, 2},
         {0, 0},
         {1, -1},
         {std::sqrt(5.0), std::sqrt(5.0), std::sqrt(5.0), 2, 0, 0, 0, 0, 2, 0, 0, 0, 1, 1}},
        // The up component counts in |V| but not in the fluctuations of 2-D.
        {"2-D with an up component", 2, {0, 0}, {0, 0}, {3, -3}, {3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.u.size());
        const CurrentStats s = contana::CurrentOf(c.u, c.v, c.w, n, c.dim);
        const CurrentStats& e = c.want;
        const double got[] = {s.Vabs, s.Vrms, s.Vmax, s.mu,  s.mv,  s.mw,   s.suu,
                              s.svv,  s.sww,  s.suv,  s.suw, s.svw, s.Umax, s.Urms};
        const double want[] = {e.Vabs, e.Vrms, e.Vmax, e.mu,  e.mv,  e.mw,   e.suu,
                               e.svv,  e.sww,  e.suv,  e.suw, e.svw, e.Umax, e.Urms};
        for (std::size_t i = 0; i < std::size(got); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << c.name << " value " << i;
    }
}

TEST(VelocityStats, SeriesAlongADirectionAndTheSpeed) {
    const std::vector<double> u{1}, v{2}, w{3};
    std::vector<double> z(1);
    struct Case {
        int dim;
        double thetaDeg, phiDeg, want;
    };
    const Case cases[] = {{1, 60, 0, 0.5}, {2, 90, 0, 2},  {2, 0, 0, 1},
                          {3, 0, 0, 3},    {3, 90, 90, 2}, {3, 0, 90, 1}};
    for (const Case& c : cases) {
        contana::AlongDirection(u, v, w, 1, c.dim, c.thetaDeg * kPi / 180, c.phiDeg * kPi / 180, z);
        EXPECT_NEAR(z[0], c.want, 1e-12) << c.dim << "-D θ " << c.thetaDeg << " φ " << c.phiDeg;
    }
    const std::vector<double> a{-3, 3}, b{4, 4}, zero{0, 0};
    std::vector<double> s(2);
    contana::SpeedOf(a, b, zero, 2, 1, s);
    EXPECT_EQ(s, (std::vector<double>{3, 3})); // 1-D: |u| alone
    contana::SpeedOf(a, b, zero, 2, 2, s);
    EXPECT_EQ(s, (std::vector<double>{5, 5}));
}

TEST(VelocityStats, MomentsAndTheDirectionRows) {
    // d = -1, -1, -1, 3: Σd² 12, Σd³ 24, Σd⁴ 84, s = 2.
    const contana::Moments m = contana::MomentsOf(std::vector<double>{0, 0, 0, 4}, 4);
    EXPECT_DOUBLE_EQ(m.mean, 1);
    EXPECT_DOUBLE_EQ(m.sumD2, 12);
    EXPECT_DOUBLE_EQ(m.skew, 0.75);
    EXPECT_DOUBLE_EQ(m.kurt, 84.0 / 4 / 16 - 3);
    // Without spread, or of one sample, no skewness or kurtosis.
    for (const std::vector<double>& z : {std::vector<double>{2, 2, 2}, std::vector<double>{5}}) {
        const contana::Moments f = contana::MomentsOf(z, static_cast<int>(z.size()));
        EXPECT_EQ(f.skew, kMiss);
        EXPECT_EQ(f.kurt, kMiss);
    }
    // 1 and 3: mean 2, rms √5, rms about the mean 1, skewness 0, kurtosis (2/2)/2² - 3.
    const std::array<double, 5> r = contana::DirectionRows(std::vector<double>{1, 3}, 2);
    EXPECT_DOUBLE_EQ(r[0], 2);
    EXPECT_DOUBLE_EQ(r[1], std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(r[2], 1);
    EXPECT_DOUBLE_EQ(r[3], 0);
    EXPECT_DOUBLE_EQ(r[4], -2.75);
}

TEST(VelocityStats, WaveRowsOfOneAnalysis) {
    numerics::ZeroCrossing z;
    z.NW = -1; // an analysis without a count gives 0 waves
    z.Stat[numerics::wcMean] = {.pp = 1, .zp = 0.6, .T = 8};
    z.Stat[numerics::wcThird] = {.pp = 2, .zp = 1.1, .T = 9};
    z.Stat[numerics::wcTenth] = {.pp = 3, .zp = 1.7, .T = 9.5};
    z.Stat[numerics::wcMax] = {.pp = 4, .zp = 2.5, .T = 10, .rTmax = 0.3, .rTz = 0.5, .rTmin = 0.8};
    const std::array<double, 15> r = contana::WaveRows(z);
    const std::array<double, 15> want = {0, 1, 0.6, 8, 2, 1.1, 9, 3, 1.7, 9.5, 4, 2.5, 10, -5, -2};
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_DOUBLE_EQ(r[i], want[i]) << "row " << i;
    // A missing time of the maximum wave leaves its product missing, not a
    // product of markers.
    z.NW = 7;
    z.Stat[numerics::wcMax].rTmin = kMiss;
    const std::array<double, 15> m = contana::WaveRows(z);
    EXPECT_EQ(m[0], 7);
    EXPECT_EQ(m[13], kMiss);
    EXPECT_DOUBLE_EQ(m[14], -2);
}

// A 10.24 s wave of height 1 m (25 cycles of 512 samples of 0.5 s) at 10 m
// depth, seen by a meter 0.5 m above the bed: its velocity amplitude is
// a σ cosh(k hs) / sinh(k h) = 0.8627215506214965 a and the bed's
// a σ / sinh(k h) = 0.4311244682300703 (k = 0.06621588532693821 rad/m from
// scipy.optimize.brentq).
contana::VelocityWaveBand Band() {
    contana::VelocityWaveBand b;
    b.nd = 512;
    b.DTsec = 0.5;
    b.first = 1;
    b.last = 256;
    b.depth = 10;
    b.height = 0.5;
    b.gravity = 9.80665;
    b.velUnit = 1;
    return b;
}

std::vector<double> LineSpectrum(int j, double amplitude) {
    std::vector<double> S(257, 0.0);
    S[static_cast<std::size_t>(j)] = std::pow(amplitude * 512 / 2, 2); // |X_j|² of a cosine
    return S;
}

TEST(VelocityStats, WavesFromTheVelocitySpectrumOfALinearWave) {
    const double a = 0.5, Ub = 0.4311244682300703;
    const std::vector<double> S = LineSpectrum(25, 0.8627215506214965 * a);
    const std::array<double, 5> r = contana::WaveFromVelocitySpectrum(S, Band());
    const std::array<double, 5> want = {2 * a, 2 * std::sqrt(2.0) * a, Ub / std::sqrt(2.0), Ub,
                                        std::sqrt(2.0) * Ub};
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_NEAR(r[i], want[i], 1e-7 * want[i]) << "row " << i;

    // In cm/s the heights are still metres; the bed velocities stay in the record's unit.
    contana::VelocityWaveBand cm = Band();
    cm.velUnit = 0.01;
    const std::array<double, 5> c =
        contana::WaveFromVelocitySpectrum(LineSpectrum(25, 86.27215506214965 * a), cm);
    EXPECT_NEAR(c[0], 2 * a, 1e-7);
    EXPECT_NEAR(c[3], 100 * Ub, 1e-5);

    // A band without the wave has none.
    contana::VelocityWaveBand above = Band();
    above.first = 26;
    EXPECT_EQ(contana::WaveFromVelocitySpectrum(S, above)[1], 0.0);
}

TEST(VelocityStats, WavesFromTheVelocitySpectrumWithoutAnAnswer) {
    const std::vector<double> S = LineSpectrum(25, 0.4);
    struct Case {
        const char* name;
        double depth, height, gravity;
    };
    const Case cases[] = {{"no depth", 0, 0.5, 9.80665},
                          {"no height", 10, 0, 9.80665},
                          {"depth no number", NAN, 0.5, 9.80665},
                          {"no wave number", 10, 0.5, 0}};
    for (const Case& c : cases) {
        contana::VelocityWaveBand b = Band();
        b.depth = c.depth;
        b.height = c.height;
        b.gravity = c.gravity;
        for (double v : contana::WaveFromVelocitySpectrum(S, b))
            EXPECT_EQ(v, kMiss) << c.name;
    }
}

TEST(VelocityStats, AMeterNearTheSurfaceOfDeepWaterGivesItsWaves) {
    // 1 s waves in 300 m of water: k h ≈ 1208, where cosh and sinh overflow;
    // the meter 0.5 m below the surface sees a σ e^(-k 0.5), the bed nothing.
    contana::VelocityWaveBand b = Band();
    b.depth = 300;
    b.height = 299.5;
    const double k = std::pow(2 * kPi, 2) / b.gravity; // deep water, 1 s
    const double a = 0.1;
    const std::array<double, 5> r =
        contana::WaveFromVelocitySpectrum(LineSpectrum(256, a * 2 * kPi * std::exp(-k * 0.5)), b);
    EXPECT_NEAR(r[0], 2 * a, 1e-6);
    EXPECT_NEAR(r[1], 2 * std::sqrt(2.0) * a, 1e-6);
    EXPECT_EQ(r[2], 0.0);
}

} // namespace
