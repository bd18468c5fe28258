/*
 * Tests the abnormal-data criteria as the search scans one burst. PrepareBurst fills a burst's
 * Thresholds, and the smoothed series when one is needed, or returns false to skip the burst;
 * IsHit then tests one position. The Hits helper walks the positions the way a scan does. The
 * worked numbers check the RMS time-change threshold and its recursive round, the median and MAD
 * deviation, the value-range signs with a tolerance taken from A, bursts that are all missing, and
 * the difference from smoothed values in absolute, mean-and-SD and median-and-MAD forms.
 */
#include "analysis/main/editor/AbnormalData.h"

#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace editdata;

namespace {

// Missing samples are written with this value, as the real data marks them.
constexpr double M = core::MissingValue;

// Positions the scan records as hits: every start position, a hit moving
// the position to the last sample for the time-change criterion.
std::vector<int> Hits(const CriteriaSettings& cs, const Thresholds& th, const std::vector<double>& v,
                      const std::vector<double>& s = {}, double A = 1) {
    std::vector<int> hits;
    // The loop runs to the last start position the criterion allows; IsHit may move `at`, but the
    // next test still starts from i + 1.
    const int end = EndOfBurstPosition(cs.Criterion, static_cast<int>(v.size()));
    for (int i = 0; i <= end; ++i) {
        int at = i;
        if (IsHit(cs, th, v, s, A, at)) hits.push_back(at);
    }
    return hits;
}

} // namespace

// The differences are 0, 0, 40, -40, 0, so the RMS is √(3200 / 5) = √640 ≈ 25.3. Only the spike at
// index 3 is reported.
TEST(AbnormalTimeChange, SpikeAndItsRecursiveExclusion) {
    const std::vector<double> v{10, 10, 10, 50, 10, 10};
    CriteriaSettings cs;
    cs.Criterion = crTimeChange;
    cs.FactorRMS = 1;
    cs.FactorSD = -1;
    Thresholds th;
    std::vector<double> s;
    ASSERT_TRUE(PrepareBurst(cs, v, s, nullptr, th));
    EXPECT_NEAR(th.ThTimeChange, std::sqrt(3200.0 / 5), 1e-12);
    EXPECT_NEAR(th.ThTimeChange, 25.3, 0.01);
    EXPECT_EQ(th.ThDeviation, -1);
    EXPECT_EQ(th.Rounds, 1);
    EXPECT_EQ(Hits(cs, th, v), (std::vector<int>{3}));

    // The recursive search takes a second round, and with its threshold of 0 it reports nothing.
    cs.Recursive = true;
    Thresholds tr;
    ASSERT_TRUE(PrepareBurst(cs, v, s, nullptr, tr));
    EXPECT_EQ(tr.Rounds, 2);
    EXPECT_EQ(tr.ThTimeChange, 0);
    EXPECT_TRUE(Hits(cs, tr, v).empty());
}

TEST(AbnormalTimeChange, JumpsAtTheEndsAndDeviation) {
    CriteriaSettings cs;
    cs.Criterion = crTimeChange;
    cs.FactorRMS = 1;
    cs.FactorSD = -1;
    struct Case {
        std::vector<double> v;
        std::vector<int> hits;
    };
    // A jump at either end is found at the jumping sample; a missing value in the middle produces
    // no hit.
    for (const Case& c : {Case{{10, 10, 10, 10, 10, 50}, {5}}, Case{{50, 10, 10, 10, 10, 10}, {0}},
                          Case{{10, 10, M, 10, 10, 10}, {}}}) {
        Thresholds th;
        std::vector<double> s;
        ASSERT_TRUE(PrepareBurst(cs, c.v, s, nullptr, th));
        EXPECT_EQ(Hits(cs, th, c.v), c.hits) << c.v.front() << " " << c.v.back();
    }
    // Deviation from the median by 1.483 × MAD.
    cs.FactorRMS = -1;
    cs.FactorSD = 3;
    // The median is 2. The absolute deviations sorted are 0,0,0,0,0,1,1,1,1,38, giving a MAD of
    // 0.5, so the threshold is 3 × 1.483 × 0.5 ≈ 2.22. Only 40 (deviation 38) exceeds it.
    const std::vector<double> v{1, 2, 3, 2, 1, 2, 3, 2, 40, 2};
    Thresholds th;
    std::vector<double> s;
    ASSERT_TRUE(PrepareBurst(cs, v, s, nullptr, th));
    EXPECT_EQ(th.center, 2);
    EXPECT_NEAR(th.ThDeviation, 3 * 1.483 * 0.5, 1e-12);
    EXPECT_EQ(Hits(cs, th, v), (std::vector<int>{8}));
    // Fewer than two valid values turn the deviation test off.
    double center = 0, scale = 0, tc = 0, td = 0;
    // With a single valid value, both thresholds come back as -1, which turns those tests off.
    EstimateThresholds(3, std::vector<double>{M, 5, M}, -1, 3, false, center, scale, tc, td);
    EXPECT_EQ(td, -1);
    EXPECT_EQ(tc, -1);
}

TEST(AbnormalValueRange, SignsAndHalfARawStep) {
    struct Case {
        TSign sign;
        double A;
        std::vector<double> v;
        std::vector<int> hits;
    };
    // For 等号 with A = ±0.01, the band is 100 ± 0.005. That takes 99.996 and 100.004 and leaves out
    // 99.994 and 100.006, and the sign of A makes no difference. Missing values never match any
    // sign.
    const std::vector<Case> cases{
        {sgGreater, 1, {99, 100, 101, M}, {2}},
        {sgGreaterEq, 1, {99, 100, 101, M}, {1, 2}},
        {sgEqual, 0.01, {99.994, 99.996, 100.004, 100.006, M}, {1, 2}},
        {sgEqual, -0.01, {99.994, 99.996, 100.004, 100.006}, {1, 2}},
        {sgLessEq, 1, {99, 100, 101, M}, {0, 1}},
        {sgLess, 1, {99, 100, 101, M}, {0}},
    };
    for (const Case& c : cases) {
        CriteriaSettings cs;
        cs.Sign = c.sign;
        cs.V = 100;
        Thresholds th;
        std::vector<double> s;
        ASSERT_TRUE(PrepareBurst(cs, c.v, s, nullptr, th));
        EXPECT_EQ(Hits(cs, th, c.v, {}, c.A), c.hits) << c.sign << " A " << c.A;
    }
}

TEST(AbnormalBurst, AllMissingIsSkippedByThreeCriteriaAndFullyHitByTheFourth) {
    const std::vector<double> v(5, M);
    for (TCriterion c : {crValueRange, crTimeChange, crSmoothed, crMissing}) {
        CriteriaSettings cs;
        cs.Criterion = c;
        cs.FactorRMS = 3;
        Thresholds th;
        std::vector<double> s;
        // The smoothing stub succeeds, so the skip comes from the missing data and not from a
        // failed smoothing.
        const bool searched = PrepareBurst(
            cs, v, s, [](int, std::span<double>) { return true; }, th);
        EXPECT_EQ(searched, c == crMissing) << c;
        if (searched) {
            EXPECT_EQ(Hits(cs, th, v), (std::vector<int>{0, 1, 2, 3, 4}));
        }
    }
}

TEST(AbnormalSmoothed, RelativeAbsoluteAndMissing) {
    const std::vector<double> v{1, 2, 3, 4, M, 6, 7, 18};
    // The smoothed series is i + 1, so every valid sample but the last has a difference of 0, and
    // 18 − 8 = 10 at index 7.
    auto smooth = [](int n, std::span<double> x) {
        for (int i = 0; i < n; ++i)
            x[i] = i == 6 ? M : i + 1.0; // no smoothed value at 6
        return true;
    };
    CriteriaSettings cs;
    cs.Criterion = crSmoothed;
    cs.Relative = false;
    cs.T = 0;
    Thresholds th;
    std::vector<double> s;
    ASSERT_TRUE(PrepareBurst(cs, v, s, smooth, th));
    // Absolute with T = 0: only a difference above 0 hits. The missing sample 4 and sample 6,
    // which lacks a smoothed value, are added only by their options.
    EXPECT_EQ(Hits(cs, th, v, s), (std::vector<int>{7}));
    cs.IncludeMissing = true;
    EXPECT_EQ(Hits(cs, th, v, s), (std::vector<int>{4, 7}));
    cs.NoSmoothedIsMissing = true;
    EXPECT_EQ(Hits(cs, th, v, s), (std::vector<int>{4, 6, 7}));

    // Relative, mean and SD of the differences 0, 0, 0, 0, 0, 10.
    CriteriaSettings rel;
    rel.Criterion = crSmoothed;
    rel.T = 1;
    Thresholds tr;
    ASSERT_TRUE(PrepareBurst(rel, v, s, smooth, tr));
    EXPECT_NEAR(tr.centerD, 10.0 / 6, 1e-12);
    EXPECT_NEAR(tr.ThSmooth, std::sqrt((100 - 6 * (10.0 / 6) * (10.0 / 6)) / 5), 1e-12);
    EXPECT_EQ(Hits(rel, tr, v, s), (std::vector<int>{7}));
    // Equal differences: the radicand may round below 0; the threshold is 0.
    const std::vector<double> flat{0.1, 0.2, 0.3, 0.4};
    // Every difference is 0.7, so the variance is zero in exact arithmetic; the check is that
    // rounding gives neither a negative nor a NaN threshold.
    auto shift = [](int n, std::span<double> x) {
        for (int i = 0; i < n; ++i)
            x[i] -= 0.7;
        return true;
    };
    ASSERT_TRUE(PrepareBurst(rel, flat, s, shift, tr));
    EXPECT_GE(tr.ThSmooth, 0);
    EXPECT_FALSE(std::isnan(tr.ThSmooth));
    // Median and MAD; a failed smoothing skips the burst.
    rel.MedianAndMAD = true;
    ASSERT_TRUE(PrepareBurst(rel, v, s, smooth, tr));
    EXPECT_EQ(tr.centerD, 0);
    EXPECT_EQ(tr.ThSmooth, 0);
    EXPECT_FALSE(PrepareBurst(
        rel, v, s, [](int, std::span<double>) { return false; }, tr));
}
