/*
 * Covers the distribution plots built by DrawDistribution and their supporting functions. These
 * are the histogram with automatic or manual classes, the cumulative and exceedance curves, the
 * normal Q-Q plot, and the Weibull plot with its line fit. ChooseClasses picks round class widths
 * and is checked on fixed cases and on a randomised invariant. Errors come back as messages in the
 * result's Error field rather than as exceptions, and in most error cases the point or bar lists
 * stay empty. Only a length beyond the data throws. GraphDataLines turns a result into quoted
 * CSV-like lines.
 */
#include "analysis/numerics/Distribution.h"

#include "core/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

using namespace numerics;

namespace {

// Sets the kind and y-axis mode and takes Alpha and Beta from DefaultPlottingPosition for that
// kind. Tests that need other positions overwrite them afterwards.
TDistributionSettings Kind(int kind, int yAxis = 1) {
    TDistributionSettings s;
    s.Kind = kind;
    s.YAxis = yAxis;
    DefaultPlottingPosition(kind, s.Alpha, s.Beta);
    return s;
}

// Pairs the x and y lists so a whole curve can be compared in one assertion.
std::vector<std::pair<double, double>> Points(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<std::pair<double, double>> p;
    for (std::size_t i = 0; i < x.size(); ++i)
        p.emplace_back(x[i], y[i]);
    return p;
}

} // namespace

TEST(ChooseClasses, RoundWidthsStartAndCounts) {
    struct Case {
        double lo, hi;
        int target;
        double width, newLo, newHi;
        int count;
    };
    const Case cases[] = {
        {0, 37, 10, 3, 0, 39, 13},
        {5, 5, 10, 2, 4, 6, 1},
        // int(10.005 + 0.99) = 10 classes would end at 10, below the largest value.
        {0, 10.005, 10, 1, 0, 11, 11},
        {-0.5, 0.37, 6, 0.1, -0.5, 0.4, 9},
        {-0.55, 3.2, 6, 1, -1, 4, 5},
    };
    for (const Case& c : cases) {
        double lo = c.lo, hi = c.hi;
        int k = c.target;
        const double w = ChooseClasses(lo, hi, k);
        EXPECT_NEAR(w, c.width, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(lo, c.newLo, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(hi, c.newHi, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_EQ(k, c.count) << c.lo << ".." << c.hi;
    }
}

TEST(ChooseClasses, LastClassReachesTheLargestValueAndHistogramsCountEveryValue) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mag(-6, 6), pos(0, 1);
    // 100000 random ranges at magnitudes from 1e-6 to 1e6. The classes must reach the upper value
    // and the count must be at least 1. A histogram of both end values plus two inner ones must
    // count all four values; exact equality holds because the counts are whole numbers.
    for (int trial = 0; trial < 100000; ++trial) {
        const double scale = std::pow(10.0, mag(rng));
        const double a = (pos(rng) - 0.5) * scale * 10, b = a + pos(rng) * scale;
        double lo = a, hi = b;
        int c = trial % 2 ? 10 : 6;
        const double w = ChooseClasses(lo, hi, c);
        ASSERT_GE(lo + c * w, b) << a << ".." << b;
        ASSERT_GE(c, 1);

        std::vector<double> x{a, a + (b - a) * pos(rng), a + (b - a) * pos(rng), b};
        std::sort(x.begin(), x.end());
        const TDistribution d = DrawDistribution(4, x, "v", Kind(gkHistogram, 0));
        ASSERT_TRUE(d.Error.empty());
        ASSERT_EQ(std::accumulate(d.BarY.begin(), d.BarY.end(), 0.0), 4.0) << a << ".." << b;
    }
}

TEST(Histogram, AutomaticClassesAndAxes) {
    std::vector<double> x(38);
    std::iota(x.begin(), x.end(), 0.0); // 0 .. 37
    // 38 values give 13 classes of width 3 from 0, and each bar is centred at start + width/2 =
    // 1.5. The title is not interpreted here, only compared.
    const TDistribution d = DrawDistribution(38, x, "Level (m)", Kind(gkHistogram, 0));
    EXPECT_EQ(d.Title, "ヒストグラム (N=38)");
    EXPECT_EQ(d.BottomTitle, "Level (m)");
    EXPECT_EQ(d.LeftTitle, "Frequency");
    ASSERT_EQ(d.BarX.size(), 13u);
    EXPECT_DOUBLE_EQ(d.ClassStart, 0);
    EXPECT_DOUBLE_EQ(d.ClassWidth, 3);
    EXPECT_DOUBLE_EQ(d.BarX[0], 1.5);
    EXPECT_DOUBLE_EQ(d.BarY[0], 4); // 0, 1, 2, 3: the upper edge belongs to the class
    EXPECT_DOUBLE_EQ(d.BarY[1], 3);
    EXPECT_DOUBLE_EQ(d.BarY[12], 1); // 37 alone in 36..39
    EXPECT_DOUBLE_EQ(d.Bottom.Min, 0);
    EXPECT_DOUBLE_EQ(d.Bottom.Max, 39);
    EXPECT_DOUBLE_EQ(d.Left.Min, 0);
    EXPECT_GE(d.Left.Max, 4);

    // YAxis 2 gives percentages: 4 of 38 values is 100 × 4 / 38.
    const TDistribution r = DrawDistribution(38, x, "", Kind(gkHistogram, 2));
    EXPECT_EQ(r.LeftTitle, "Frequency (%)");
    EXPECT_NEAR(r.BarY[0], 100.0 * 4 / 38, 1e-12);
}

TEST(Histogram, ManualClasses) {
    std::vector<double> x(10);
    std::iota(x.begin(), x.end(), 1.0); // 1 .. 10
    TDistributionSettings s = Kind(gkHistogram, 0);
    s.ManualClasses = true;
    s.ClassStart = 5;
    s.ClassWidth = 2;
    // The values below the start fall into the first bar.
    const TDistribution d = DrawDistribution(10, x, "", s);
    EXPECT_EQ(d.BarY, (std::vector<double>{7, 2, 1}));
    EXPECT_DOUBLE_EQ(d.Bottom.Max, 11);

    // A start above every value: one class holds them all.
    s.ClassStart = 20;
    EXPECT_EQ(DrawDistribution(10, x, "", s).BarY, (std::vector<double>{10}));
    s.ClassStart = 1e300;
    EXPECT_EQ(DrawDistribution(10, x, "", s).BarY, (std::vector<double>{10}));

    // A non-positive width is refused with no bars drawn.
    for (double w : {0.0, -1.0}) {
        s.ClassWidth = w;
        const TDistribution bad = DrawDistribution(10, x, "", s);
        EXPECT_EQ(bad.Error, kBadClassWidth);
        EXPECT_TRUE(bad.BarX.empty());
    }
    s.ClassStart = 0;
    // Covering 0..10 in steps of 1e-9 would need about 1e10 classes.
    s.ClassWidth = 1e-9;
    EXPECT_EQ(DrawDistribution(10, x, "", s).Error, kTooManyClasses);
}

TEST(CumulativeAndExceedance, PlottingPositionsAndEqualValues) {
    const std::vector<double> x{1, 2, 2, 3};
    TDistributionSettings s = Kind(gkCumulative, 1);
    // Positions are (i - 0.5)/n: with n 4, 0.125, 0.375, 0.625 and 0.875. Both 2s keep a point
    // each.
    TDistribution d = DrawDistribution(4, x, "", s);
    EXPECT_EQ(Points(d.LineX, d.LineY),
              (std::vector<std::pair<double, double>>{{1, 0.125}, {2, 0.375}, {2, 0.625}, {3, 0.875}}));
    EXPECT_EQ(d.LeftTitle, "Cumulative Proportion");
    EXPECT_DOUBLE_EQ(d.Left.Max, 1);
    EXPECT_DOUBLE_EQ(d.Left.Increment, 0.1);

    // PlotMedium merges equal values into one point at their mean position: (0.375 + 0.625) / 2 =
    // 0.5.
    s.PlotMedium = true;
    d = DrawDistribution(4, x, "", s);
    EXPECT_EQ(Points(d.LineX, d.LineY),
              (std::vector<std::pair<double, double>>{{1, 0.125}, {2, 0.5}, {3, 0.875}}));

    TDistributionSettings e = Kind(gkExceedance, 0);
    // YAxis 0 gives counts: n × (1 - F) = 4 × 0.875 = 3.5 for the smallest value, down to 0.5.
    // YAxis 2 gives the same as a percentage.
    d = DrawDistribution(4, x, "", e);
    EXPECT_EQ(d.LeftTitle, "Exceedance Frequency");
    EXPECT_EQ(d.LineY, (std::vector<double>{3.5, 2.5, 1.5, 0.5}));
    e.YAxis = 2;
    d = DrawDistribution(4, x, "", e);
    EXPECT_EQ(d.LeftTitle, "Exceedance Proportion (%)");
    EXPECT_DOUBLE_EQ(d.LineY[0], 87.5);
}

TEST(PlottingPosition, RefusedWhereAProbabilityLeavesZeroToOne) {
    const std::vector<double> x{1, 2, 3};
    // Each Alpha/Beta pair must be rejected with kBadPlottingPosition and no points.
    for (auto [a, b] :
         {std::pair{1.0, 0.0}, std::pair{1.5, 0.0}, std::pair{0.0, 0.0}, std::pair{0.5, -0.5}}) {
        TDistributionSettings s = Kind(gkQQ);
        s.Alpha = a;
        s.Beta = b;
        const TDistribution d = DrawDistribution(3, x, "", s);
        EXPECT_EQ(d.Error, kBadPlottingPosition) << a << " " << b;
        EXPECT_TRUE(d.PointX.empty());
    }
}

TEST(QQPlot, StandardisedAndUntransformed) {
    const std::vector<double> x{-1, 0, 1};
    // Three points with positions (i - 0.5)/3, so the first is the normal quantile of 1/6.
    // Studentised values use the mean 0 and the sample SD 1. The reference line is y = x through
    // the theoretical quantiles.
    TDistribution d = DrawDistribution(3, x, "Level (m)", Kind(gkQQ, 0));
    ASSERT_TRUE(d.Error.empty());
    EXPECT_EQ(d.BottomTitle, "Theoretical Quantiles");
    EXPECT_EQ(d.LeftTitle, "Studentized Values");
    ASSERT_EQ(d.PointX.size(), 3u);
    EXPECT_NEAR(d.PointX[0], -0.967421566, 1e-8); // the normal quantile of 1/6
    EXPECT_NEAR(d.PointX[1], 0, 1e-12);
    EXPECT_NEAR(d.PointY[0], -1, 1e-12); // SD of -1, 0, 1 is 1
    EXPECT_EQ(d.LineX, d.LineY);
    EXPECT_EQ(d.LineX, d.PointX);

    // Untransformed: the points are the observed values, and the axis titles carry the variable
    // name.
    TDistributionSettings u = Kind(gkQQ, 1);
    d = DrawDistribution(3, x, "Level (m)", u);
    EXPECT_EQ(d.BottomTitle, "Theoretical Level (m)");
    EXPECT_EQ(d.LeftTitle, "Observed Level (m)");
    EXPECT_EQ(d.PointY, x);
}

TEST(QQPlot, ZeroScaleRefusesTheStandardisedPlot) {
    const std::vector<double> x{1, 1, 1, 2}; // median 1, MAD 0
    TDistributionSettings s = Kind(gkQQ, 0);
    // LocationScale 1 selects median and MAD. Four values with three 1s give a MAD of 0, so the
    // studentised plot is refused.
    s.LocationScale = 1;
    TDistribution d = DrawDistribution(4, x, "", s);
    EXPECT_EQ(d.Error, kScaleZero);
    EXPECT_TRUE(d.PointX.empty());
    EXPECT_TRUE(d.LineX.empty());

    s.YAxis = 1; // untransformed: every point at the median
    d = DrawDistribution(4, x, "", s);
    EXPECT_TRUE(d.Error.empty());
    EXPECT_EQ(d.PointX, (std::vector<double>{1, 1, 1, 1}));
}

TEST(WeibullPlot, FitsTheQuantilesOfAWeibullDistribution) {
    const int n = 10000;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        // x = 3 sqrt(-ln(1 - F)) is the Weibull quantile with shape 2 and scale 3. F uses (i -
        // 0.3)/(n + 0.4), so the fit must recover m 2, η 3 and R² 1.
        const double F = (i + 1 - 0.3) / (n + 0.4);
        x[static_cast<std::size_t>(i)] = 3 * std::sqrt(-std::log(1 - F));
    }
    const TDistribution d = DrawDistribution(n, x, "", Kind(gkWeibull));
    ASSERT_TRUE(d.Error.empty());
    ASSERT_TRUE(d.Fitted);
    EXPECT_NEAR(d.m, 2, 1e-9);
    EXPECT_NEAR(d.eta, 3, 1e-9);
    EXPECT_NEAR(d.R2, 1, 1e-9);
    EXPECT_EQ(d.Title2, "m =2.000, η=3 (R^2 =1.000)");
    EXPECT_EQ(d.LeftTitle, "ln(-ln(1-F))");
    EXPECT_EQ(d.BottomTitle, "ln(x)");
    // The fitted line is drawn only between the first and last plotted points.
    ASSERT_EQ(d.LineX.size(), 2u);
    EXPECT_DOUBLE_EQ(d.LineX[0], d.PointX.front());
    EXPECT_DOUBLE_EQ(d.LineX[1], d.PointX.back());
}

TEST(WeibullPlot, NonPositiveAndSingleValues) {
    const std::vector<double> withZero{0, 1, 2};
    // A zero value has no logarithm, so nothing is plotted.
    TDistribution d = DrawDistribution(3, withZero, "", Kind(gkWeibull));
    EXPECT_EQ(d.Error, kWeibullNonPositive);
    EXPECT_TRUE(d.PointX.empty());

    const std::vector<double> same{2, 2, 2};
    // With all values equal, no line can be fitted. The points are kept but the line and its
    // caption are not drawn.
    d = DrawDistribution(3, same, "", Kind(gkWeibull));
    EXPECT_EQ(d.Error, kWeibullOneValue);
    EXPECT_FALSE(d.Fitted);
    EXPECT_EQ(d.PointX.size(), 3u); // the points stay
    EXPECT_TRUE(d.LineX.empty());
    EXPECT_TRUE(d.Title2.empty());
}

TEST(GraphData, HeaderQuotedAndPointsOfTheKind) {
    const std::vector<double> x{1, 2, 2, 3};
    TDistribution d = DrawDistribution(4, x, "", Kind(gkHistogram, 1));
    // The header puts the name and unit in single quotes, doubling any quote inside. Then comes
    // one line per bar.
    std::vector<std::string> lines = GraphDataLines(d, "a'b", "m");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "'a''b(m)','Relative Frequency'");
    EXPECT_EQ(lines.size(), d.BarX.size() + 1);

    d = DrawDistribution(4, x, "", Kind(gkCumulative, 1));
    lines = GraphDataLines(d, "v", "");
    EXPECT_EQ(lines, (std::vector<std::string>{"'v()','Cumulative Proportion'", "1,0.125", "2,0.375",
                                               "2,0.625", "3,0.875"}));

    // Weibull data lists the plotted (ln x, Y) points. The first x is 1, so its line starts with
    // ln 1 = 0.
    d = DrawDistribution(4, x, "", Kind(gkWeibull));
    lines = GraphDataLines(d, "v", "s");
    EXPECT_EQ(lines.size(), 5u); // the plotted (ln x, Y) points
    EXPECT_EQ(lines[1].substr(0, 2), "0,");
}

TEST(DrawDistribution, EmptyAndShortInput) {
    const std::vector<double> x{1, 2};
    // n 0 draws nothing. n 3 with only two values throws instead of returning an error.
    EXPECT_TRUE(DrawDistribution(0, x, "", Kind(gkHistogram)).BarX.empty());
    EXPECT_THROW(DrawDistribution(3, x, "", Kind(gkHistogram)), core::RangeError);
}
