// Gap interpolation and the moving averages: node choice, gap rules,
// window rules of each kind, and the outlier exclusion of PMA2 against a
// plain recomputation.
#include "analysis/numerics/GapFill.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using core::MissingValue;
constexpr double M = MissingValue;
using numerics::LagrangeSettings;
using numerics::MovingAverageSettings;

// N is the polynomial degree, so N + 1 nodes are used. The tests show MaxInterpolate bounding how
// long a gap may be filled.
LagrangeSettings Lg(int N, int Gi, int Ge) {
    LagrangeSettings s;
    s.N = N;
    s.MaxInterpolate = Gi;
    s.MaxExtrapolate = Ge;
    return s;
}

TEST(Lagrange, CubicThroughTheFourNearestNodes) {
    // The data are linear, so the cubic through 1, 2, 4 and 5 gives exactly 3.
    std::vector<double> d{1, 2, M, 4, 5};
    EXPECT_EQ(numerics::Lagrange(Lg(3, 3, 1), 5, d), numerics::lgDone);
    EXPECT_NEAR(d[2], 3.0, 1e-12);
    // Nodes come alternately from both sides: a quadratic through 1, 4, 9, 16, 25 is met exactly.
    std::vector<double> q{0, 1, M, M, 16, 25, 36};
    EXPECT_EQ(numerics::Lagrange(Lg(2, 3, 1), 7, q), numerics::lgDone);
    EXPECT_NEAR(q[2], 4.0, 1e-9);
    EXPECT_NEAR(q[3], 9.0, 1e-9);
}

TEST(Lagrange, StartGapWithinGiIsFilled) {
    // The start gap of 2 is within Gi = 3, so it is filled even though Ge is 1; the line through
    // the later values gives 1 and 2.
    std::vector<double> d{M, M, 3, 4, 5, 6, 7};
    EXPECT_EQ(numerics::Lagrange(Lg(1, 3, 1), 7, d), numerics::lgDone);
    EXPECT_NEAR(d[0], 1.0, 1e-12);
    EXPECT_NEAR(d[1], 2.0, 1e-12);
}

TEST(Lagrange, LongGapBetweenShortOnesStaysAndStopsTheWalkers) {
    // short gap at 2, long gap 4..8, short gap at 10
    std::vector<double> d{0, 1, M, 3, M, M, M, M, M, 9, M, 11, 12, 13};
    const int NS = static_cast<int>(d.size());
    EXPECT_EQ(numerics::Lagrange(Lg(3, 3, 1), NS, d), numerics::lgDone);
    for (int i = 4; i <= 8; ++i)
        EXPECT_EQ(d[i], M) << i;
    // Gap 2 sees only 0, 1, 3 before the long gap stops its right walker: too few nodes.
    EXPECT_EQ(d[2], M);
    // Gap 10: left walker meets 9 then stops at the long gap; right gives 11, 12, 13.
    EXPECT_NEAR(d[10], 10.0, 1e-9);
}

TEST(Lagrange, CodesForNothingToFillAndImpossible) {
    std::vector<double> full{1, 2, 3};
    EXPECT_EQ(numerics::Lagrange(Lg(3, 3, 1), 3, full), numerics::lgNothingToFill);
    // A lone gap of 4 is over the limit, and at {1, M, 3} a cubic finds only two nodes for the
    // four it needs.
    std::vector<double> longGap{1, 2, 3, M, M, M, M, 8, 9, 10};
    EXPECT_EQ(numerics::Lagrange(Lg(3, 3, 1), 10, longGap), numerics::lgCannotInterpolate);
    std::vector<double> few{1, M, 3};
    EXPECT_EQ(numerics::Lagrange(Lg(3, 3, 1), 3, few), numerics::lgCannotInterpolate);
}

TEST(Lagrange, ProgressFollowsTheGaps) {
    // Three gaps give three progress steps, ending at 100.
    std::vector<double> d{1, M, 3, 4, M, 6, 7, M, 9};
    core::NullProgress progress;
    EXPECT_EQ(numerics::Lagrange(Lg(1, 3, 1), 9, d, &progress), numerics::lgDone);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(progress.last, 100);
}

MovingAverageSettings Ma(int kind, int P) {
    MovingAverageSettings s;
    s.Kind = kind;
    s.NumPoints = P;
    return s;
}

TEST(MovingAverage, SmaNeedsItsShareOfPresentValues) {
    auto s = Ma(numerics::maSMA, 3); // Nmin = round(1.8) = 2
    std::vector<double> d{1, M, M, 4, 5, 6};
    // Positions outside the series count as absent. d[3] averages {4, 5} = 4.5, and d[5] averages
    // {5, 6} = 5.5 from a window that ends past the data.
    ASSERT_TRUE(numerics::MovingAverage(s, 6, d));
    EXPECT_EQ(d[0], M); // window {-, 1, M}: one present
    EXPECT_EQ(d[1], M);
    EXPECT_EQ(d[2], M);
    EXPECT_DOUBLE_EQ(d[3], 4.5);
    EXPECT_DOUBLE_EQ(d[4], 5);
    EXPECT_DOUBLE_EQ(d[5], 5.5);
    // With MACond off no minimum count applies, so the window {1, M, M} at index 1 gives 1.
    s.MACond = false;
    std::vector<double> e{1, M, M, 4};
    ASSERT_TRUE(numerics::MovingAverage(s, 4, e));
    EXPECT_DOUBLE_EQ(e[0], 1);
    EXPECT_DOUBLE_EQ(e[1], 1);
}

TEST(MovingAverage, TriangularWeights) {
    auto s = Ma(numerics::maTMA, 5);
    std::vector<double> d{0, 0, 10, 0, 0};
    ASSERT_TRUE(numerics::MovingAverage(s, 5, d));
    // At d[1] the position before the start is absent and drops out of the divisor.
    EXPECT_DOUBLE_EQ(d[2], 30.0 / 9); // weights 1 2 3 2 1
    EXPECT_DOUBLE_EQ(d[1], 20.0 / 8); // weights 2 3 2 1 over the present
}

TEST(MovingAverage, SavitzkyGolayWeightsAndMissingEnds) {
    auto s = Ma(numerics::maSG, 5);
    // The 5-point quadratic Savitzky–Golay weights are (−3, 12, 17, 12, −3) / 35, so a spike of 35
    // returns the weights themselves. Values within 2 of either end become missing.
    std::vector<double> d{0, 0, 35, 0, 0, 0, 0};
    ASSERT_TRUE(numerics::MovingAverage(s, 7, d));
    EXPECT_EQ(d[0], M);
    EXPECT_EQ(d[1], M);
    EXPECT_DOUBLE_EQ(d[2], 17);
    EXPECT_DOUBLE_EQ(d[3], 12);
    EXPECT_DOUBLE_EQ(d[4], -3);
    EXPECT_EQ(d[5], M);
    EXPECT_EQ(d[6], M);
}

TEST(MovingAverage, GapFreePmaOfDegreeTwoEqualsSavitzkyGolay) {
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0, 1);
    std::vector<double> d(40);
    for (double& v : d)
        v = g(rng);
    auto sg = d, pma = d;
    ASSERT_TRUE(numerics::MovingAverage(Ma(numerics::maSG, 7), 40, sg));
    auto s = Ma(numerics::maPMA, 7);
    s.PolynomialDim = 2;
    ASSERT_TRUE(numerics::MovingAverage(s, 40, pma));
    // Only 3 .. 36 are compared, because SG leaves the three values at each end missing.
    for (int i = 3; i < 37; ++i)
        EXPECT_NEAR(pma[i], sg[i], 1e-12) << i;
}

TEST(MovingAverage, PmaWithExactlyPPlusOnePresentTakesTheCentre) {
    std::vector<double> w{1, 2, M, 4, 5};
    // The arguments are (window, half-width, degree): 5 values and a cubic. With four values
    // present the fit is exact, so it returns the centre when present and M when the centre is
    // missing; two values are too few.
    EXPECT_EQ(numerics::LocalPolynomialFit(w, 2, 3), M);
    std::vector<double> w2{1, M, 3, 4, 5};
    EXPECT_EQ(numerics::LocalPolynomialFit(w2, 2, 3), 3);
    std::vector<double> w3{1, M, M, 4, M};
    EXPECT_EQ(numerics::LocalPolynomialFit(w3, 2, 3), M);
}

TEST(MovingAverage, RefusesEmptyWindowsAndPasses) {
    std::vector<double> d{1, 2, 3};
    auto s = Ma(numerics::maSMA, 0);
    EXPECT_FALSE(numerics::MovingAverage(s, 3, d));
    s = Ma(numerics::maSMA, 3);
    s.Repeat = 0;
    EXPECT_FALSE(numerics::MovingAverage(s, 3, d));
    EXPECT_EQ(d, (std::vector<double>{1, 2, 3}));
    // A half-width of kMaxMovingAverageCount + 1 is refused, as is a negative degree; a length of
    // 4 on 3 values throws.
    s = Ma(numerics::maPMA, 2 * numerics::kMaxMovingAverageCount + 2); // half-width beyond 16 bits
    EXPECT_FALSE(numerics::MovingAverage(s, 3, d));
    s = Ma(numerics::maPMA, 5);
    s.PolynomialDim = -1;
    EXPECT_FALSE(numerics::MovingAverage(s, 3, d));
    EXPECT_THROW(numerics::MovingAverage(Ma(numerics::maSMA, 3), 4, d), core::RangeError);
}

TEST(MovingAverage, LagrangeAfterFillsIsolatedGaps) {
    auto s = Ma(numerics::maSMA, 3);
    s.LagrangeAfter = true;
    s.Lagrange = Lg(1, 3, 1);
    std::vector<double> d{1, 2, 3, 4, 5, 6, 7};
    d[3] = M;
    s.MACond = true;
    s.MAPercent = 100; // every window that sees the gap becomes missing
    // The averaging leaves gaps, and the Lagrange step afterwards must fill every one of them.
    ASSERT_TRUE(numerics::MovingAverage(s, 7, d));
    for (double v : d)
        EXPECT_LT(v, core::MissingValueLimit);
}

// The literal PMA2 pass: a full PMA after every removal.
std::vector<double> Pma2Reference(std::vector<double> d, int h, int p, int Nmin, double tau) {
    // Each pass refits every point, treating out-of-range positions as missing and giving M where
    // fewer than Nmin values are present. It removes the point with the largest residual while
    // that point is tau or more standard deviations from the mean residual, and stops on fewer
    // than 2 residuals, a vanishing spread, or fewer than p + 2 residuals. The fit of the last
    // pass is returned.
    const int NS = static_cast<int>(d.size());
    auto pma = [&](std::vector<double>& t) {
        std::vector<double> w(2 * h + 1);
        for (int i = 0; i < NS; ++i) {
            int n = 0;
            for (int j = -h; j <= h; ++j) {
                const int q = i + j;
                w[j + h] = q < 0 || q >= NS ? M : d[q];
                if (!core::IsMissing(w[j + h])) ++n;
            }
            t[i] = n < Nmin ? M : numerics::LocalPolynomialFit(w, h, p);
        }
    };
    std::vector<double> t(d.size());
    for (;;) {
        pma(t);
        int n = 0, imax = -1;
        double s1 = 0, s2 = 0, rmax = -1;
        for (int i = 0; i < NS; ++i) {
            if (core::IsMissing(d[i]) || core::IsMissing(t[i])) continue;
            const double r = d[i] - t[i];
            ++n;
            s1 += r;
            s2 += r * r;
            if (std::fabs(r) > rmax) {
                rmax = std::fabs(r);
                imax = i;
            }
        }
        if (n < 2) break;
        const double mean = s1 / n;
        // Sample standard deviation with divisor n − 1, clamped at 0 against rounding.
        const double s = std::sqrt(std::max(0.0, (s2 - n * mean * mean) / (n - 1)));
        if (s < 1e-32 || std::fabs(rmax - mean) / s < tau) break;
        d[imax] = M;
        if (p + 2 > n) break;
    }
    return t;
}

TEST(MovingAverage, Pma2RemovesAPlantedSpike) {
    std::vector<double> d(30);
    for (int i = 0; i < 30; ++i)
        d[i] = std::sin(i * 0.3);
    d[14] += 50;
    auto s = Ma(numerics::maPMA2, 7);
    s.PolynomialDim = 2;
    auto r = d;
    ASSERT_TRUE(numerics::MovingAverage(s, 30, r));
    EXPECT_NEAR(r[14], std::sin(14 * 0.3), 0.05);
    // Seven points give half-width 3 and Nmin = round(0.6·7) = round(4.2) = 4; tau is 3.
    const auto ref = Pma2Reference(d, 3, 2, 4, 3);
    for (int i = 0; i < 30; ++i)
        EXPECT_DOUBLE_EQ(r[i], ref[i]) << i;
}

TEST(MovingAverage, Pma2MatchesTheFullRecomputationOnNoisySpikyData) {
    std::mt19937 rng(11);
    std::normal_distribution<double> g(0, 1);
    std::uniform_int_distribution<int> spike(0, 99);
    for (int rep = 0; rep < 5; ++rep) {
        std::vector<double> d(400);
        for (int i = 0; i < 400; ++i) {
            d[i] = std::sin(i * 0.05) * 5 + g(rng) * 0.3;
            // Roughly one sample in a hundred gets a spike and one in a hundred becomes missing.
            if (spike(rng) == 0) d[i] += 20 + g(rng);
            if (spike(rng) == 1) d[i] = M;
        }
        auto s = Ma(numerics::maPMA2, 9);
        s.PolynomialDim = 3;
        auto r = d;
        ASSERT_TRUE(numerics::MovingAverage(s, 400, r));
        const auto ref = Pma2Reference(d, 4, 3, static_cast<int>(std::nearbyint(0.6 * 9)), 3);
        for (int i = 0; i < 400; ++i)
            ASSERT_NEAR(r[i], ref[i], 1e-9 * (1 + std::fabs(ref[i]))) << "rep " << rep << " at " << i;
    }
}

} // namespace
