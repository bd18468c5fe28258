// The moving-window slope: values inside, missing ends and gaps, short
// series and the refused window.
#include "analysis/numerics/Differential.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using core::MissingValue;

// A straight line starting at 10 that rises by perSample each sample.
std::vector<double> Line(int n, double perSample) {
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<std::size_t>(i)] = 10 + perSample * i;
    return d;
}

// The window i-3..i+3 must lie inside 0..19, so only indices 3..16 get a slope. That slope is 2
// per sample / 0.5 = 4.
TEST(Differential2D, LineGivesItsSlopeInsideAndMissingAtTheEnds) {
    auto d = Line(20, 2);
    ASSERT_TRUE(numerics::Differential2D(3, 20, d, 0.5));
    for (int i = 0; i < 20; ++i) {
        if (i < 3 || i >= 17)
            EXPECT_EQ(d[i], MissingValue) << "at " << i;
        else
            EXPECT_DOUBLE_EQ(d[i], 4.0) << "at " << i;
    }
}

// Each i with |i - gap| <= m has the gap inside its window and must be missing. All other valid
// indices keep slope -1.5.
TEST(Differential2D, OneMissingSampleSpoilsEveryWindowThatHoldsIt) {
    struct Case {
        int m;
        int gap;
    };
    for (const Case c : {Case{1, 5}, Case{3, 9}, Case{3, 3}, Case{2, 18}}) {
        auto d = Line(20, -1.5);
        d[static_cast<std::size_t>(c.gap)] = MissingValue;
        ASSERT_TRUE(numerics::Differential2D(static_cast<std::int16_t>(c.m), 20, d, 1.0));
        int spoiled = 0;
        for (int i = c.m; i < 20 - c.m; ++i) {
            if (std::abs(i - c.gap) <= c.m) {
                EXPECT_EQ(d[i], MissingValue) << "m " << c.m << " gap " << c.gap << " at " << i;
                ++spoiled;
            } else {
                EXPECT_DOUBLE_EQ(d[i], -1.5) << "m " << c.m << " gap " << c.gap << " at " << i;
            }
        }
        // The count is exactly 2m+1 only when the whole spoiled range lies inside the valid
        // indices m..19-m. This excludes the cases gap 3 with m 3 and gap 18 with m 2.
        if (c.gap >= 2 * c.m && c.gap < 20 - 2 * c.m) {
            EXPECT_EQ(spoiled, 2 * c.m + 1);
        }
    }
}

TEST(Differential2D, SeriesShorterThanTheWindowIsMissingEverywhere) {
    // Six samples are fewer than the seven a window of m 3 needs.
    auto d = Line(6, 1);
    ASSERT_TRUE(numerics::Differential2D(3, 6, d, 1.0));
    for (double v : d)
        EXPECT_EQ(v, MissingValue);
    // Exactly one window: one value in the middle.
    auto e = Line(7, 1);
    ASSERT_TRUE(numerics::Differential2D(3, 7, e, 1.0));
    EXPECT_DOUBLE_EQ(e[3], 1.0);
    EXPECT_EQ(e[2], MissingValue);
    EXPECT_EQ(e[4], MissingValue);
}

TEST(Differential2D, OnlyTheFirstNSamplesChange) {
    auto d = Line(12, 1);
    // Only the first 8 of 12 samples are used. d[7] has no full window inside them, and d[8] keeps
    // its original value 10 + 8 = 18.
    ASSERT_TRUE(numerics::Differential2D(1, 8, d, 1.0));
    EXPECT_DOUBLE_EQ(d[5], 1.0);
    EXPECT_EQ(d[7], MissingValue);
    EXPECT_DOUBLE_EQ(d[8], 18.0);
    // n 13 exceeds the 12 samples, so the call throws.
    EXPECT_THROW(numerics::Differential2D(1, 13, d, 1.0), core::RangeError);
}

// Slopes are written back into the series as it is scanned; every window
// must still see the values from before the call. An irregular series with
// gaps, at window sizes with rings of several sizes, against the formula on
// an untouched copy.
TEST(Differential2D, EveryWindowSeesTheSeriesFromBeforeTheCall) {
    for (const int m : {1, 2, 3, 4, 5, 8, 40}) {
        // n = 2m has no full window, while 2m+1 and 2m+2 have one and two. The larger n exercise
        // long scans.
        for (const int n : {2 * m, 2 * m + 1, 2 * m + 2, 97, 500}) {
            std::vector<double> d(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                d[static_cast<std::size_t>(i)] = (i * 7919 % 113) * 0.25 - i * 0.01 * (i % 5);
            for (int gap : {n / 3, n / 3 + 1, n - 2})
                if (gap >= 0 && gap < n) d[static_cast<std::size_t>(gap)] = MissingValue;
            const std::vector<double> before = d;
            ASSERT_TRUE(numerics::Differential2D(static_cast<std::int16_t>(m), n, d, 0.5));
            for (int i = 0; i < n; ++i) {
                // Expected missing unless all 2m+1 original samples around i are present.
                // Otherwise the expected value is WindowSlope on the untouched copy, and exact
                // equality requires the same arithmetic.
                bool whole = i >= m && i + m < n;
                for (int k = -m; whole && k <= m; ++k)
                    whole = !core::IsMissing(before[static_cast<std::size_t>(i + k)]);
                const double expected =
                    whole ? numerics::WindowSlope(&before[static_cast<std::size_t>(i)], m, 0.5)
                          : MissingValue;
                EXPECT_EQ(d[static_cast<std::size_t>(i)], expected) << "m " << m << " n " << n << " at " << i;
            }
        }
    }
}

TEST(Differential2D, NoWindowOrNoSpacingIsRefusedAndLeavesTheSeries) {
    // A window of 0 or below, and a spacing of 0, are refused, and the series is left as it was.
    for (std::int16_t m : {std::int16_t{0}, std::int16_t{-2}}) {
        auto d = Line(10, 1);
        const auto before = d;
        EXPECT_FALSE(numerics::Differential2D(m, 10, d, 1.0));
        EXPECT_EQ(d, before);
    }
    auto d = Line(10, 1);
    const auto before = d;
    EXPECT_FALSE(numerics::Differential2D(2, 10, d, 0.0));
    EXPECT_EQ(d, before);
}

} // namespace
