/*
 * Tests the date-table numeric core. One test checks GaussElimination, which solves an augmented
 * matrix in place and reports a zero pivot through a callback. The others check
 * PredictDailyValues, which fits harmonics to the means of the 36 ten-day periods and returns the
 * daily values. Exact window means of a known curve are built so that the fitted coefficients can
 * be compared with the curve's own.
 */
#include "editor/main/DateYearTable/MatrixSolver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillon;

namespace {

// The 36 ten-day periods of a year: 10, 10 and the rest of each month.
std::vector<uint16_t> TenDayPeriods(bool leap) {
    const int month[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<uint16_t> d;
    for (int m : month) {
        d.push_back(10);
        d.push_back(10);
        // The third period takes what the month has after day 20. For example, February of a leap
        // year gives 29 - 20 = 9 days and January gives 11.
        d.push_back(static_cast<uint16_t>(m - 20));
    }
    return d;
}

// Mean of 5 + 3 cos(ω t) + 2 sin(2 ω t) over [s, s + d).
double WindowMean(double s, double d) {
    // The cos term averages to (sin(ω(s+d)) - sin(ωs)) / (ωd). The sin term averages to
    // -(cos(2ω(s+d)) - cos(2ωs)) / (2ωd). Hence the minus on the second term.
    const double w1 = kAnnualOmega, w2 = 2 * kAnnualOmega;
    return 5 + 3 * (std::sin(w1 * (s + d)) - std::sin(w1 * s)) / (w1 * d) -
           2 * (std::cos(w2 * (s + d)) - std::cos(w2 * s)) / (w2 * d);
}

TEST(GaussEliminationTest, SolvesInPlaceAndStopsAtAZeroPivot) {
    TMatrix m = {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}};
    // The solution replaces the last column, so x = 2, y = 3, z = -1 is read from m[i][3].
    ASSERT_TRUE(GaussElimination(3, m));
    EXPECT_NEAR(static_cast<double>(m[0][3]), 2, 1e-15);
    EXPECT_NEAR(static_cast<double>(m[1][3]), 3, 1e-15);
    EXPECT_NEAR(static_cast<double>(m[2][3]), -1, 1e-15);

    // Solvable with a row exchange, which this solver does not make.
    std::vector<std::string> told;
    TMatrix z = {{0, 1, 1}, {1, 0, 2}};
    EXPECT_FALSE(GaussElimination(2, z, [&](const std::string& t) { told.push_back(t); }));
    EXPECT_EQ(told, std::vector<std::string>{kMsgZeroPivot});
    // Subtracting row 0 leaves 1 - 1 = 0 as the second pivot, so the failure comes at the last
    // step. It is reported exactly once.
    TMatrix last = {{1, 1, 1}, {1, 1, 2}}; // singular: the last pivot is 0
    told.clear();
    EXPECT_FALSE(GaussElimination(2, last, [&](const std::string& t) { told.push_back(t); }));
    EXPECT_EQ(told.size(), 1u);
}

TEST(PredictDailyValuesTest, ExactWindowMeansGiveBackTheirCoefficients) {
    for (bool leap : {false, true}) {
        const std::vector<uint16_t> days = TenDayPeriods(leap);
        std::vector<double> means;
        double s = 0;
        for (uint16_t d : days) {
            means.push_back(WindowMean(s, d));
            s += d;
        }
        std::vector<double> daily;
        int harmonics = 0;
        std::vector<long double> a;
        ASSERT_TRUE(PredictDailyValues(36, days, means, daily, {}, &harmonics, &a));
        // With 36 means, 17 harmonics give 1 + 2·17 = 35 coefficients, the most that fit.
        EXPECT_EQ(harmonics, 17);
        ASSERT_EQ(a.size(), 35u);
        EXPECT_EQ(daily.size(), leap ? 366u : 365u);
        for (std::size_t j = 0; j < a.size(); ++j) {
            // The coefficients run constant, cos ω, sin ω, cos 2ω, sin 2ω and so on. So 3 cos(ωt)
            // lands at index 1 and 2 sin(2ωt) at index 4.
            const double want = j == 0 ? 5 : j == 1 ? 3 : j == 4 ? 2 : 0;
            EXPECT_NEAR(static_cast<double>(a[j]), want, 1e-9) << j;
        }
        EXPECT_NEAR(daily[100], 5 + 3 * std::cos(kAnnualOmega * 100) + 2 * std::sin(2 * kAnnualOmega * 100),
                    1e-8);
    }
}

TEST(PredictDailyValuesTest, MissingMeansLowerTheHarmonicsAndAFailureLeavesAllMissing) {
    const std::vector<uint16_t> days = TenDayPeriods(false);
    std::vector<double> means(36, 100.0);
    // A value of -32768 marks a missing mean. Five missing leave 31, and 2·15 + 1 = 31 gives 15
    // harmonics.
    for (int i : {0, 7, 12, 20, 33})
        means[i] = -32768;
    std::vector<double> daily;
    int harmonics = 0;
    ASSERT_TRUE(PredictDailyValues(36, days, means, daily, {}, &harmonics));
    EXPECT_EQ(harmonics, 15);
    EXPECT_NEAR(daily[0], 100, 1e-6);

    std::vector<double> none(36, -32768);
    // With no mean left the fit fails, yet daily is still sized to the year and every entry is
    // filled with the missing mark.
    EXPECT_FALSE(PredictDailyValues(36, days, none, daily));
    EXPECT_EQ(daily.size(), 365u);
    EXPECT_EQ(daily[10], -32768);
}

} // namespace
