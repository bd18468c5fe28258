/*
 * Tests the numerics statistics routines against hand-traced numbers, a plain heap sort written
 * here, and a full std::sort. Inputs mix in the missing-value marker and NaN, and the tests check
 * that these are skipped or turn the result into the marker. A count larger than the vector is
 * expected to throw core::RangeError. HeapSortIndexed is compared index for index with the
 * reference sort, so its order among equal keys is pinned down, not just sortedness. No state is
 * shared: each test builds its own inputs.
 */
#include "analysis/numerics/Statistics.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

using namespace numerics;

namespace {

// Serves both as an input the routines must skip and as the result they return when nothing valid
// remains.
constexpr double M = core::MissingValue;
// EXPECT_EQ never matches NaN, so positions holding it are checked with std::isnan instead.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Index vector 0..n-1, so after an indexed sort idx[i] names the original position of x[i].
std::vector<int32_t> Iota(int n) {
    std::vector<int32_t> idx(static_cast<std::size_t>(n));
    std::iota(idx.begin(), idx.end(), 0);
    return idx;
}

} // namespace

TEST(HeapSort, SortsBothWays) {
    std::vector<double> x{1, 2, 3, 4};
    // The first argument selects ascending order; false turns 1..4 into 4..1.
    HeapSort(false, 4, x);
    EXPECT_EQ(x, (std::vector<double>{4, 3, 2, 1}));
    HeapSort(true, 4, x);
    EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4}));

    // Only the first n values take part.
    std::vector<double> y{3, 1, 2, 0};
    HeapSort(true, 3, y);
    EXPECT_EQ(y, (std::vector<double>{1, 2, 3, 0}));
    // A count past the end of the vector throws rather than sorting what exists.
    EXPECT_THROW(HeapSort(true, 5, y), core::RangeError);
}

TEST(HeapSort, NotANumberGoesLastInsteadOfBreakingTheSort) {
    std::vector<double> x{3, NaN, 1, M, NaN, 2};
    HeapSort(true, 6, x);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 2);
    EXPECT_EQ(x[2], 3);
    // The marker sorts as an ordinary number, here after 3 and before the NaNs.
    EXPECT_EQ(x[3], M);
    EXPECT_TRUE(std::isnan(x[4]) && std::isnan(x[5]));
    // Descending puts the marker first but still leaves both NaNs at the end, so NaN is not simply
    // treated as the largest value.
    HeapSort(false, 6, x);
    EXPECT_EQ(x[0], M);
    EXPECT_EQ(x[3], 1);
    EXPECT_TRUE(std::isnan(x[4]) && std::isnan(x[5]));
}

TEST(HeapSortIndexed, KeepsTheHeapOrderOfEqualKeys) {
    // Orders traced by hand through the sifts: a heap sort is not stable,
    // and callers see which of the equal values comes first.
    struct Case {
        std::vector<double> x;
        bool ascending;
        std::vector<double> sorted;
        std::vector<int32_t> idx;
    };
    // Each descending row is the exact reverse of its ascending row, values and indices alike; for
    // example, ascending {1, 1, 2, 1, 2} gives indices 0, 1, 3, 2, 4, and descending gives 4, 2,
    // 3, 1, 0.
    const Case cases[] = {
        {{2, 2, 2, 1}, true, {1, 2, 2, 2}, {3, 2, 1, 0}},
        {{2, 2, 2, 1}, false, {2, 2, 2, 1}, {0, 1, 2, 3}},
        {{1, 1, 2, 1, 2}, true, {1, 1, 1, 2, 2}, {0, 1, 3, 2, 4}},
        {{1, 1, 2, 1, 2}, false, {2, 2, 1, 1, 1}, {4, 2, 3, 1, 0}},
        {{7}, true, {7}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x) + (c.ascending ? " ascending" : " descending"));
        auto x = c.x;
        auto idx = Iota(static_cast<int>(x.size()));
        HeapSortIndexed(c.ascending, static_cast<int>(x.size()), x, idx);
        EXPECT_EQ(x, c.sorted);
        EXPECT_EQ(idx, c.idx);
    }
}

namespace {

// The heap sort written plainly (0-based arrays, node k at k - 1), as the
// reference for the faster one.
void ReferenceHeapSort(bool ascending, std::vector<double>& x, std::vector<int32_t>& idx) {
    const std::size_t n = x.size();
    // Sifts the value at 1-based node k down a max-heap of size s, carrying its index along.
    auto sift = [&](std::size_t k, std::size_t s) {
        const double v = x[k - 1];
        const int32_t vi = idx[k - 1];
        while (2 * k <= s) {
            std::size_t c = 2 * k;
            // The right child is taken only when strictly larger, so on ties the left child wins;
            // this rule fixes where equal keys end up.
            if (c + 1 <= s && x[c] > x[c - 1]) ++c;
            // An equal child does not move above the sifted value; together with the rule before,
            // this fixes the tie order the indexed sort must reproduce.
            if (x[c - 1] <= v) break;
            x[k - 1] = x[c - 1];
            idx[k - 1] = idx[c - 1];
            k = c;
        }
        x[k - 1] = v;
        idx[k - 1] = vi;
    };
    // Builds the heap from the last node back to the root; the unsigned loop ends when k drops to
    // 0.
    for (std::size_t k = n; k >= 1; --k)
        sift(k, n);
    // Swaps the current maximum to the end of the shrinking heap and repairs the root, which
    // leaves x ascending.
    for (std::size_t s = n - 1; s >= 1; --s) {
        std::swap(x[0], x[s]);
        std::swap(idx[0], idx[s]);
        sift(1, s);
    }
    // Descending output is the ascending result reversed, matching the reversed rows in the tie
    // test above.
    if (!ascending) {
        std::reverse(x.begin(), x.end());
        std::reverse(idx.begin(), idx.end());
    }
}

} // namespace

TEST(HeapSortIndexed, MatchesThePlainHeapSortOnLargeTieHeavyInput) {
    const int n = 5000;
    std::vector<double> base(n);
    for (int i = 0; i < n; ++i) {
        // Because 7919 leaves remainder 1 when divided by 37, this reduces to (i % 37) * 0.5.
        base[i] = ((i * 7919) % 37) * 0.5;              // 37 values, each about 135 times
        if (base[i] == 0 && i % 2 == 1) base[i] = -0.0; // equal keys told apart by their sign
    }
    std::vector<double> withNaN = base;
    withNaN[17] = withNaN[4000] = NaN;
    for (const auto* input : {&base, &withNaN})
        for (bool ascending : {true, false}) {
            auto x = *input, xr = *input;
            auto idx = Iota(n), idxr = Iota(n);
            HeapSortIndexed(ascending, n, x, idx);
            ReferenceHeapSort(ascending, xr, idxr);
            // Equal index vectors prove that both sorts put the same copy of each equal key in the
            // same place.
            EXPECT_EQ(idx, idxr) << ascending;
            for (int i = 0; i < n; ++i) {
                if (std::isnan(xr[i])) continue;
                // 0.0 and -0.0 compare equal, so only the sign bit can reveal whether the right
                // zero moved with its index; NaN slots are skipped.
                EXPECT_EQ(std::signbit(x[i]), std::signbit(xr[i])) << i;
            }
        }
}

TEST(HeapSortIndexed, IndexFollowsEveryValue) {
    const int n = 1000;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = (i * 7919) % 101; // many ties
    const auto original = x;
    auto idx = Iota(n);
    HeapSortIndexed(true, n, x, idx);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    std::vector<bool> seen(n);
    for (int i = 0; i < n; ++i) {
        // Each sorted value must equal the original at its recorded index, and marking seen
        // indices proves that idx is a permutation.
        EXPECT_EQ(x[i], original[idx[i]]);
        seen[idx[i]] = true;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));

    std::vector<int32_t> shortIdx(3);
    // An index vector shorter than n throws as well.
    EXPECT_THROW(HeapSortIndexed(true, n, x, shortIdx), core::RangeError);
}

TEST(Quantile, InterpolatesBetweenSortedValues) {
    const std::vector<double> d{4, 1, 3, 2};
    struct Case {
        double q, expected;
    };
    // The expected values follow position r = 1 - q + q·n (1-based) in the sorted data; for n = 4
    // and q = 0.25, r = 1.75 gives 1·0.25 + 2·0.75 = 1.75. A q outside [0, 1], or a NaN q, gives
    // the marker.
    const Case cases[] = {
        {0.5, 2.5},
        {0.25, 1.75},
        {0.0, 1},
        {1.0, 4},
        {2.0009 / 3, 3},      // position 3.0009: within 0.001 of 3, the value itself
        {2.0011 / 3, 3.0011}, // position 3.0011: interpolated
        {0.9995 / 3, 2},      // position 1.9995: within 0.001 of 2
        {-0.1, M},
        {1.1, M},
        {NaN, M},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        EXPECT_NEAR(Quantile(d, 4, c.q), c.expected, 1e-12);
    }
    // Quantile must not reorder its input.
    EXPECT_EQ(d, (std::vector<double>{4, 1, 3, 2})); // read only
    // Fewer than two values yield the marker rather than a quantile.
    EXPECT_EQ(Quantile(d, 1, 0.5), M);
    EXPECT_EQ(Quantile(d, 0, 0.5), M);
    EXPECT_THROW(Quantile(d, 5, 0.5), core::RangeError);
}

TEST(Quantile, LargeSampleMatchesTheFullSort) {
    const int n = 10001;
    std::vector<double> d(n);
    for (int i = 0; i < n; ++i)
        d[i] = std::sin(i * 1.7) * 100;
    auto s = d;
    std::sort(s.begin(), s.end());
    for (double q : {0.01, 0.1, 0.37, 0.5, 0.9, 0.999}) {
        // Same rule as above; for n = 10001 and q = 0.5, r = 5001 exactly, so the expected value
        // is s[5000], the middle value.
        const double r = 1 - q + q * n;
        const int lo = static_cast<int>(std::floor(r));
        const double expected = std::fabs(r - std::round(r)) < 0.001
                                    ? s[static_cast<int>(std::round(r)) - 1]
                                    : s[lo - 1] * (lo + 1 - r) + s[lo] * (r - lo);
        EXPECT_DOUBLE_EQ(Quantile(d, n, q), expected) << q;
    }
}

// Returns z with upper-tail probability p, so p below 0.5 gives a positive z and p above 0.5 a
// negative one.
TEST(NormalQuantile, UpperTailDownToTheSmallestPlottingPositions) {
    // Reference: the inverse survival function of a scientific library.
    struct Case {
        double p, z;
    };
    const Case cases[] = {
        {0.5, 0.0},
        {0.05, 1.6448536269514729},
        {0.025, 1.9599639845400545},
        {0.975, -1.959963984540054},
        {0.3, 0.52440051270804089},
        {0.075, 1.4395314709384563},
        {0.01, 2.3263478740408408},
        {1e-3, 3.0902323061678132},
        {1e-5, 4.2648907939228247},
        {1e-6, 4.7534243088228987},
        {1e-7, 5.1993375821928165},
        {5e-8, 5.3267238863844959},
        {1 - 1e-7, -5.1993375822906609},
        {1e-20, 9.2623400897984087},
        {1e-300, 37.047096299361201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_NEAR(NormalQuantile(c.p), c.z, 1e-9);
        // This relative bound asks for nearly full double precision, even far into the tail at p =
        // 1e-300.
        EXPECT_NEAR(NormalQuantile(c.p), c.z, 1e-14 * std::max(1.0, std::fabs(c.z)));
    }
    // Probabilities of 0, 1, anything outside that range, or NaN, give the marker.
    for (double p : {0.0, 1.0, -0.5, 1.5, NaN})
        EXPECT_EQ(NormalQuantile(p), M) << p;
}

TEST(MedianMAD, MedianAndDeviationOfValidValues) {
    struct Case {
        const char* name;
        std::vector<double> x;
        double median, mad;
    };
    // The MAD is the unscaled median of absolute deviations: for {1, 2, 3, 4, 100}, the deviations
    // from 3 are 2, 1, 0, 1, 97, whose median is 1. The value 2·M also counts as not valid.
    const Case cases[] = {
        {"odd count with an outlier", {1, 2, 3, 4, 100}, 3, 1},
        {"even count", {4, 1, 3, 2}, 2.5, 1},
        {"missing and not-a-number skipped", {M, 5, 1, NaN, 3}, 3, 2},
        {"one value", {-7}, -7, 0},
        {"nothing valid", {M, NaN, 2 * M}, M, M},
        {"empty", {}, M, M},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The median is preset so the test shows it is overwritten, including with the marker when
        // nothing is valid.
        double median = 123;
        const double mad = MedianMAD(static_cast<int>(c.x.size()), c.x, median);
        EXPECT_EQ(median, c.median);
        EXPECT_EQ(mad, c.mad);
    }
}

TEST(CalculateBasicStat, MomentsWithSampleDivisors) {
    const std::vector<double> d{1, M, 2, 3, NaN, 4};
    const BasicStat s = CalculateBasicStat(static_cast<int>(d.size()), d);
    EXPECT_EQ(s.ND, 4);
    EXPECT_EQ(s.Min, 1);
    EXPECT_EQ(s.Max, 4);
    EXPECT_DOUBLE_EQ(s.M1, 2.5);
    // Sample variance with divisor n - 1: deviations of ±1.5 and ±0.5 square-sum to 5, and 5 / 3
    // is the result.
    EXPECT_DOUBLE_EQ(s.M2, 5.0 / 3);
    EXPECT_NEAR(s.M3, 0.0, 1e-15);
    // The biased fourth-moment ratio b2 = 2.5625 / 1.25² = 1.64, and 1.64 · 3/4 - 3 = -1.77.
    EXPECT_NEAR(s.M4, -1.77, 1e-14);
    // RMS uses the raw values and divisor n: √(30 / 4) ≈ 2.7386.
    EXPECT_NEAR(s.RMS, 2.738613, 1e-6);

    // Against the textbook ratios: M3 = g1·√((n-1)/n), M4 + 3 = b2·(n-1)/n.
    const std::vector<double> skewed{1, 2, 3, 10};
    const BasicStat k = CalculateBasicStat(4, skewed);
    const double g1 = 1.0182337649086284, b2 = 2.2304;
    EXPECT_NEAR(k.M3, g1 * std::sqrt(3.0 / 4), 1e-14);
    EXPECT_NEAR(k.M4, b2 * 3 / 4 - 3, 1e-14);
}

TEST(CalculateBasicStat, SmallValuedDataKeepsItsShape) {
    // δ⁴ of values near 1e-100 is far below the smallest 64-bit float.
    std::vector<double> d{1e-100, 2e-100, 3e-100, 4e-100};
    const BasicStat s = CalculateBasicStat(4, d);
    EXPECT_NEAR(s.M2, 5.0 / 3 * 1e-200, 1e-214);
    EXPECT_NEAR(s.M3, 0.0, 1e-14);
    // Scaling the data by 1e-100 must leave the shape numbers of the 1..4 case unchanged.
    EXPECT_NEAR(s.M4, -1.77, 1e-13);
}

TEST(CalculateBasicStat, DegenerateSeries) {
    const BasicStat one = CalculateBasicStat(1, std::vector<double>{2.5});
    EXPECT_EQ(one.ND, 1);
    EXPECT_EQ(one.M1, 2.5);
    EXPECT_EQ(one.RMS, 2.5);
    // With one value the n - 1 divisor is zero, so the spread and shape moments are the marker.
    EXPECT_EQ(one.M2, M);
    EXPECT_EQ(one.M3, M);
    EXPECT_EQ(one.M4, M);

    // The rounded sum of ten 0.1 is not 1: the mean still equals the value.
    const std::vector<double> constant(10, 0.1);
    const BasicStat c = CalculateBasicStat(10, constant);
    EXPECT_EQ(c.M1, 0.1);
    EXPECT_EQ(c.M2, 0.0);
    // Zero variance gives an exact 0 for M2 but the marker for skewness and kurtosis, which would
    // divide by it.
    EXPECT_EQ(c.M3, M);
    EXPECT_EQ(c.M4, M);

    const BasicStat zeros = CalculateBasicStat(3, std::vector<double>{0, 0, 0});
    EXPECT_EQ(zeros.RMS, 0.0);

    const BasicStat none = CalculateBasicStat(2, std::vector<double>{M, NaN});
    EXPECT_EQ(none.ND, 0);
    for (double v : {none.Min, none.Max, none.M1, none.M2, none.M3, none.M4, none.RMS})
        EXPECT_EQ(v, M);
    // n larger than the vector throws.
    EXPECT_THROW(CalculateBasicStat(3, std::vector<double>{1, 2}), core::RangeError);
}

TEST(CalMean_SD, MeanAndSampleDeviation) {
    const MeanSD a = CalMean_SD(5, std::vector<double>{1, 2, M, 3, 4});
    EXPECT_DOUBLE_EQ(a.Ave, 2.5);
    EXPECT_DOUBLE_EQ(a.SD, std::sqrt(5.0 / 3));
    const MeanSD one = CalMean_SD(1, std::vector<double>{7});
    EXPECT_EQ(one.Ave, 7);
    EXPECT_EQ(one.SD, M);
    const MeanSD none = CalMean_SD(1, std::vector<double>{M});
    EXPECT_EQ(none.Ave, M);
    EXPECT_EQ(none.SD, M);
    // Identical values give an exact zero deviation, not a small rounding residue.
    EXPECT_EQ(CalMean_SD(10, std::vector<double>(10, 0.1)).SD, 0.0);
}

namespace {

// k excursions above 0.5 with peaks 1..k, each one sample wide, between zeros;
// framed by a first and last sample that the scan must not read.
std::vector<double> Peaks(int k, double frame) {
    // For k peaks the vector holds 2k + 3 samples; the frame samples sit at the two ends.
    std::vector<double> d{frame, 0};
    for (int p = 1; p <= k; ++p) {
        d.push_back(p);
        d.push_back(0);
    }
    d.push_back(frame);
    return d;
}

double MeanOfTop(int k, int top) {
    // Mean of the top values k down to k - top + 1, taken as the average of the first and last;
    // for k = 6 and top = 2, that is 5.5.
    return (k + (k - top + 1)) / 2.0;
}

} // namespace

TEST(PeakStatistics, LargestThirdAndTenthNeedEnoughPeaks) {
    struct Case {
        int peaks;
        bool ps, p10;
    };
    // The top third or tenth must hold at least two peaks: 5 / 3 = 1 gives the marker, 6 / 3 = 2 a
    // value; 19 / 10 = 1 gives the marker, 20 / 10 = 2 a value.
    const Case cases[] = {{1, false, false}, {5, false, false}, {6, true, false},
                          {19, true, false}, {20, true, true},  {31, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peaks);
        // Missing samples at both ends: the scan never looks at them.
        const auto d = Peaks(c.peaks, M);
        const ThresholdPeaks s = PeakStatistics(d, 0, static_cast<int>(d.size()) - 1, 0.5);
        EXPECT_DOUBLE_EQ(s.Pmean, (c.peaks + 1) / 2.0);
        // Root mean square of the peaks 1..k: √(Σp² / k) = √((k+1)(2k+1) / 6).
        EXPECT_DOUBLE_EQ(s.Prms, std::sqrt((c.peaks + 1) * (2.0 * c.peaks + 1) / 6));
        EXPECT_EQ(s.Ps, c.ps ? MeanOfTop(c.peaks, c.peaks / 3) : M);
        EXPECT_EQ(s.P10, c.p10 ? MeanOfTop(c.peaks, c.peaks / 10) : M);
    }
}

TEST(PeakStatistics, ExcursionsAndRangeLimits) {
    // Peak 9 at i1 is outside the scan; the excursion 5, 6 closes at 1; the
    // excursion 7, 8 is still open at i2 - 1 and is dropped.
    const std::vector<double> d{9, 0, 5, 6, 1, 7, 8, 9};
    const ThresholdPeaks s = PeakStatistics(d, 0, 7, 2);
    // Only the excursion with peak 6 counts, so its mean and RMS are both 6.
    EXPECT_EQ(s.Pmean, 6);
    EXPECT_EQ(s.Prms, 6);

    // A sub-range: indices are absolute.
    EXPECT_EQ(PeakStatistics(d, 1, 6, 2).Pmean, 6);
    // A missing sample inside the scan spoils everything.
    std::vector<double> withGap = d;
    withGap[3] = M;
    const ThresholdPeaks g = PeakStatistics(withGap, 0, 7, 2);
    for (double v : {g.Pmean, g.Prms, g.Ps, g.P10})
        EXPECT_EQ(v, M);
    // Everything above the threshold, an empty range, or a single sample.
    EXPECT_EQ(PeakStatistics(d, 0, 7, -1).Pmean, M);
    EXPECT_EQ(PeakStatistics(d, 3, 3, 2).Pmean, M);
    // A reversed range yields the marker, whereas an index outside the vector throws.
    EXPECT_EQ(PeakStatistics(d, 5, 2, 2).Pmean, M);
    EXPECT_THROW(PeakStatistics(d, 0, 8, 2), core::RangeError);
    EXPECT_THROW(PeakStatistics(d, -1, 5, 2), core::RangeError);
}

TEST(CalAmplitude, AreasOfThePiecewiseLinearSignal) {
    // Upward crossings at 0.25 and 3.5: positive area 3 × 1.5 / 2 = 2.25,
    // negative area 0.125 + 1 + 0.25 = 1.375, per sample interval.
    const std::vector<double> u{-1, 3, -1, -1, 1};
    const WaveAreas up = CalAmplitude(u, 5, 2.0, true, 0);
    EXPECT_EQ(up.nw, 1);
    EXPECT_DOUBLE_EQ(up.amp_plus, 4.5);
    // Areas are multiplied by dt = 2: 2.25 → 4.5 and 1.375 → 2.75. The one whole wave lies between
    // the upward crossings at 0.25 and 3.5.
    EXPECT_DOUBLE_EQ(up.amp_minus, 2.75);
    // One downward crossing only: no whole wave.
    const WaveAreas down = CalAmplitude(u, 5, 2.0, false, 0);
    EXPECT_EQ(down.nw, 0);
    EXPECT_EQ(down.amp_plus, M);
    EXPECT_EQ(down.amp_minus, M);
    // The level is always zero.
    EXPECT_EQ(CalAmplitude(u, 5, 2.0, true, 0.7).amp_plus, up.amp_plus);
}

TEST(CalAmplitude, ZeroMeanSineHasEqualHalves) {
    // Amplitude 2, 40 samples per period, dt 0.5 s (period 20 s), crossings
    // between samples.
    const int n = 1000;
    const double dt = 0.5, amp = 2;
    std::vector<double> u(n);
    for (int i = 0; i < n; ++i)
        u[i] = amp * std::sin(2 * std::numbers::pi * i / 40 + 0.3);
    // amp·T/π with T = 20 s, about 12.73.
    const double halfWave = amp * 20 / std::numbers::pi; // ∫ over a half period
    for (bool zeroUp : {true, false}) {
        SCOPED_TRACE(zeroUp);
        const WaveAreas w = CalAmplitude(u, n, dt, zeroUp, 0);
        // 1000 samples cover 25 periods, and the partial waves at the two ends leave 24 whole
        // waves between like crossings.
        EXPECT_EQ(w.nw, 24);
        EXPECT_NEAR(w.amp_plus, w.amp_minus, 1e-12 * halfWave);
        EXPECT_NEAR(w.amp_plus, halfWave, 3e-3 * halfWave); // chords lie inside the sine
    }
    // The starting direction of the crossing must not change the positive area.
    EXPECT_NEAR(CalAmplitude(u, n, dt, true, 0).amp_plus, CalAmplitude(u, n, dt, false, 0).amp_plus,
                1e-12 * halfWave);
}
