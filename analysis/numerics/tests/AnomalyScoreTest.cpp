// Anomaly scores: the four methods on small series with known answers, the
// exclusion rules of the recursive standard score, and the AR loss around
// level shifts and gaps.
#include "analysis/numerics/AnomalyScore.h"
#include "analysis/numerics/MatrixSolver.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Tests compare with this marker exactly, never within a tolerance.
constexpr double M = core::MissingValue;
using numerics::OutlierSettings;

// Runs ExecOutlier over the whole series with the given method and Zmax. Each score starts at -1,
// so a slot the call never writes shows up in the comparison. A false return is only recorded, and
// the scores are still returned.
std::vector<double> Scores(int method, const std::vector<double>& d, double zmax = 3) {
    OutlierSettings s;
    s.Method = method;
    s.Zmax = zmax;
    std::vector<double> score(d.size(), -1);
    EXPECT_TRUE(numerics::ExecOutlier(s, static_cast<int>(d.size()), d, score));
    return score;
}

TEST(AnomalyScore, StandardScoresOfMeanAndMedian) {
    struct Case {
        int method;
        std::vector<double> d, want;
    };
    // Worked cases. Z-score on 1..5: the mean is 3 and the sample SD is sqrt(2.5) = 1.5811, so the
    // score at 1 is 2 / 1.5811 = 1.2649. Median/MAD on 1,2,3,4,100: the median is 3 and the MAD is
    // 1, giving a scale of 1.483, so the score at 1 is 2 / 1.483 = 1.3486 and at 100 it is 97 /
    // 1.483 = 65.408. Constant series score 0 instead of dividing by zero. NaN is treated as
    // missing.
    const Case cases[] = {
        {numerics::omZScore, {1, 2, 3, 4, 5}, {1.2649, 0.6325, 0, 0.6325, 1.2649}},
        {numerics::omMedianMAD, {1, 2, 3, 4, 100}, {1.3486, 0.6743, 0, 0.6743, 65.408}},
        {numerics::omZScore, {7, 7, M, 7}, {0, 0, M, 0}},
        {numerics::omMedianMAD, {7, 7, 7}, {0, 0, 0}},
        {numerics::omZScore, {M, 4, M}, {M, 0, M}},
        {numerics::omZScore, {M, M}, {M, M}},
        {numerics::omMedianMAD, {1, NAN, 3}, {1 / 1.483, M, 1 / 1.483}},
    };
    // Missing expectations are checked with exact equality; all other scores are checked within
    // 5e-4.
    for (const Case& c : cases) {
        const auto s = Scores(c.method, c.d);
        for (std::size_t i = 0; i < c.d.size(); ++i)
            if (c.want[i] == M)
                EXPECT_EQ(s[i], M) << i;
            else
                EXPECT_NEAR(s[i], c.want[i], 5e-4) << "method " << c.method << " at " << i;
    }
}

// The spike is left out of its own reference. The mean of 1..20 is 10.5 and the sample SD is
// sqrt(35) = 5.916. So the score at 1 is 9.5 / 5.916 = 1.6058, and the score at 1000 is 989.5 /
// 5.916 = 167.256.
TEST(AnomalyScore, RecursiveScoreExcludesTheSpike) {
    std::vector<double> d;
    for (int i = 1; i <= 20; ++i)
        d.push_back(i);
    d.push_back(1000);
    const auto s = Scores(numerics::omAdaptiveZScore, d, 3);
    EXPECT_NEAR(s[0], 1.6058, 1e-4);
    EXPECT_NEAR(s[19], 1.6058, 1e-4);
    EXPECT_NEAR(s[20], 167.256, 1e-3);
}

// With Zmax 2, dropping the 100 would leave twelve fives with zero spread. Every score must stay
// finite and below the missing limit, and the 100 must still score above a 5.
TEST(AnomalyScore, RecursiveScoreKeepsSweepsThatWouldLeaveTooLittle) {
    // All but one value equal: the first sweep would leave only equal values.
    const auto s = Scores(numerics::omAdaptiveZScore, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 100}, 2);
    for (double v : s)
        EXPECT_TRUE(std::isfinite(v) && v < core::MissingValueLimit);
    EXPECT_GT(s[12], s[0]);
    // No present value: every score missing; a single one scores 0.
    EXPECT_EQ(Scores(numerics::omAdaptiveZScore, {M, M}), (std::vector<double>{M, M}));
    EXPECT_EQ(Scores(numerics::omAdaptiveZScore, {M, 3}), (std::vector<double>{M, 0}));
}

// Method 4 lies outside the defined methods, so the call returns false.
TEST(AnomalyScore, UnknownMethodFails) {
    OutlierSettings s;
    s.Method = 4;
    std::vector<double> d{1, 2}, score(2);
    EXPECT_FALSE(numerics::ExecOutlier(s, 2, d, score));
}

// The Yule-Walker system is the Toeplitz matrix C[|i-j|] with right side C[1..k]. Here it is
// written out as a k by k+1 augmented matrix, whose last column holds the Gauss-Jordan solution.
TEST(YuleWalker, AgreesWithGaussJordanAndFailsWhereItFails) {
    const int k = 6;
    std::vector<double> C{4, 2.5, 1.2, 0.3, -0.4, -0.6, -0.5};
    std::vector<double> a(k);
    ASSERT_TRUE(numerics::SolveYuleWalker(k, C, a));
    numerics::TMatrix A(k, k + 1);
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j)
            A(i, j) = C[std::abs(i - j)];
        A(i, k) = C[i + 1];
    }
    ASSERT_TRUE(numerics::GaussJordanSolve(k, A));
    for (int j = 0; j < k; ++j)
        EXPECT_NEAR(a[j], A(j, k), 1e-12);
    // A perfectly correlated series: the second pivot is 0.
    std::vector<double> flat{1, 1, 1};
    // For the flat series the system is [[1,1],[1,1]], which is singular, so both solvers must
    // report failure.
    std::vector<double> b(2);
    EXPECT_FALSE(numerics::SolveYuleWalker(2, flat, b));
    numerics::TMatrix B{{1, 1, 1}, {1, 1, 1}};
    EXPECT_FALSE(numerics::GaussJordanSolve(2, B));
}

// A seeded mt19937 makes every run draw the same noise. Standard-normal noise has shift added from
// index shiftAt on.
std::vector<double> NoiseWithShift(int n, int shiftAt, double shift, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0, 1);
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<std::size_t>(i)] = g(rng) + (i >= shiftAt ? shift : 0);
    return d;
}

// The level rises by ten noise SDs at index 400. With order 5 the first five scores are missing,
// and the largest score must fall within 400..405.
TEST(ChangeFinder, PeaksJustAfterALevelShift) {
    const auto d = NoiseWithShift(600, 400, 10, 3);
    std::vector<double> s(600);
    ASSERT_TRUE(numerics::ChangeFinder(600, d, 0.01, 5, s));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s[i], M);
    // The search starts at 5, the first scored index.
    int best = 5;
    for (int i = 5; i < 600; ++i)
        if (s[i] > s[best]) best = i;
    EXPECT_GE(best, 400);
    EXPECT_LE(best, 405);
}

TEST(ChangeFinder, GapLeavesTheNextKScoresMissing) {
    // shiftAt 1000 lies beyond the 200 samples, so the series is pure noise.
    auto d = NoiseWithShift(200, 1000, 0, 5);
    d[100] = M;
    std::vector<double> s(200);
    const int k = 4;
    ASSERT_TRUE(numerics::ChangeFinder(200, d, 0.02, k, s));
    for (int t = 100; t <= 100 + k; ++t)
        EXPECT_EQ(s[t], M) << t;
    EXPECT_LT(s[99], core::MissingValueLimit);
    EXPECT_LT(s[101 + k], core::MissingValueLimit);
}

// Refused cases: order 1 is too small, order 5 is not shorter than the 5 samples, no value is
// present, and present values exist only below index k.
TEST(ChangeFinder, RefusesSmallOrdersShortSeriesAndEmptyData) {
    std::vector<double> d{1, 2, 3, 4, 5}, s(5);
    EXPECT_FALSE(numerics::ChangeFinder(5, d, 0.01, 1, s));
    EXPECT_FALSE(numerics::ChangeFinder(5, d, 0.01, 5, s));
    std::vector<double> empty{M, M, M, M, M};
    EXPECT_FALSE(numerics::ChangeFinder(5, empty, 0.01, 2, s));
    // Present values only before k: no pair for the autocovariance.
    std::vector<double> early{1, 2, M, M, M};
    EXPECT_FALSE(numerics::ChangeFinder(5, early, 0.01, 2, s));
}

} // namespace
