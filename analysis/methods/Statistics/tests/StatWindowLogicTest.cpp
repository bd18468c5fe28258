/*
 * Unit tests for the statwin functions behind the statistics window: loading a sample range with
 * value bounds, checking the range and bound fields, the basic statistics texts, the probability
 * of occurrence, the wave analysis and the wave table. Each test feeds small literal data and
 * checks the returned values or texts. The wave test runs a real PeakStat engine over a generated
 * sine series, so its checks use tolerances rather than exact values.
 */
#include "analysis/methods/Statistics/StatWindowLogic.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace statwin;

namespace {

// Short name for the missing-value marker, so the case tables stay readable.
constexpr double M = core::MissingValue;

// Sample numbers are 1-based and both ends are inclusive: Range(1, 7, 2) over seven values takes
// samples 1, 3, 5 and 7.
TSampleRange Range(int first, int last, int step = 1) {
    return {first, last, step};
}

} // namespace

TEST(LoadStatData, StepBoundsAndFloatRounding) {
    const std::vector<double> v{0.1, 1, 2, 3, 4, 5, 6};
    TStatData d = LoadStatData(v, Range(1, 7, 2), std::nullopt, std::nullopt);
    // The expected first value is cast through float, so this fails if the loader stops rounding
    // each sample to 32 bits.
    EXPECT_EQ(d.dat, (std::vector<double>{static_cast<float>(0.1), 2, 4, 6}));
    EXPECT_NE(d.dat[0], 0.1); // kept as the 32-bit value

    // Both bounds inclusive; values outside leave a gap after the first kept one.
    d = LoadStatData(v, Range(1, 7), 2.0, 4.0);
    EXPECT_EQ(d.dat, (std::vector<double>{2, 3, 4}));
    // The 5 and 6 fall outside after 2 was kept, which sets the flag; the leading 0.1 and 1 do
    // not.
    EXPECT_TRUE(d.OutOfRangeAfterFirst);
    EXPECT_FALSE(d.MissingAfterFirst);

    // The bound is compared as a 32-bit float too: 0.1 is kept with 0.1 as the upper bound.
    d = LoadStatData(v, Range(1, 1), std::nullopt, 0.1);
    EXPECT_EQ(d.dat.size(), 1u);
}

TEST(LoadStatData, MissingSamplesAndWhereTheyLie) {
    struct Case {
        std::vector<double> v;
        std::vector<double> kept;
        bool gap;
    };
    // Missing values before the first kept one are dropped silently, while inner or trailing ones
    // set the gap flag; an all-missing input gives no values and no gap.
    const Case cases[] = {
        {{M, M, 1, 2, 3}, {1, 2, 3}, false}, // leading: no gap
        {{1, M, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3, M}, {1, 2, 3}, true},
        {{M, M}, {}, false},
    };
    for (const Case& c : cases) {
        const TStatData d =
            LoadStatData(c.v, Range(1, static_cast<int>(c.v.size())), std::nullopt, std::nullopt);
        EXPECT_EQ(d.dat, c.kept);
        EXPECT_EQ(d.MissingAfterFirst, c.gap);
        EXPECT_FALSE(d.OutOfRangeAfterFirst);
    }
}

TEST(LoadStatData, RangeOutsideTheSamplesIsRefused) {
    const std::vector<double> v{1, 2, 3};
    EXPECT_THROW(LoadStatData(v, Range(1, 3, 0), std::nullopt, std::nullopt), core::RangeError);
    EXPECT_THROW(LoadStatData(v, Range(0, 3), std::nullopt, std::nullopt), core::RangeError);
    EXPECT_THROW(LoadStatData(v, Range(1, 4), std::nullopt, std::nullopt), core::RangeError);
    EXPECT_TRUE(LoadStatData(v, Range(3, 2), std::nullopt, std::nullopt).dat.empty());
    // A huge bound is an infinity as a float, not undefined.
    EXPECT_EQ(LoadStatData(v, Range(1, 3), -1e300, 1e300).dat.size(), 3u);
}

TEST(CheckRange, NamesTheFirstBadField) {
    TSampleRange r;
    // An empty message means accepted, and only then are the three fields written into r.
    EXPECT_EQ(CheckRange("2", "9", "3", 10, r), "");
    EXPECT_EQ(r.NFirst, 2);
    EXPECT_EQ(r.NLast, 9);
    EXPECT_EQ(r.NStep, 3);
    struct Case {
        const char *first, *last, *step, *starts;
    };
    const Case cases[] = {
        {"0", "9", "1", "最初：'0'"},         {"x", "9", "1", "最初：'x'"},
        {"1", "11", "1", "最後：'11'"},       {"1", "9", "0", "ステップ数：'0'"},
        {"1", "9", "-2", "ステップ数：'-2'"}, {"1", "9", "", "ステップ数：''"},
    };
    for (const Case& c : cases) {
        TSampleRange keep = r;
        const std::string msg = CheckRange(c.first, c.last, c.step, 10, keep);
        // rfind from position 0 checks that the message starts with the field caption followed by
        // the rejected text.
        EXPECT_EQ(msg.rfind(c.starts, 0), 0u) << msg;
        EXPECT_EQ(keep.NStep, 3); // left alone
    }
    // A blank bound text means no bound without a message; "2,5" is refused and also clears the
    // 2.5 that was read before.
    std::optional<double> b;
    EXPECT_EQ(ReadBound("x", "  ", b), "");
    EXPECT_FALSE(b);
    EXPECT_EQ(ReadBound("x", "2.5", b), "");
    EXPECT_EQ(b, 2.5);
    EXPECT_NE(ReadBound("x", "2,5", b), "");
    EXPECT_FALSE(b);
}

TEST(BasicStatTexts, OneValueMediansAndDashes) {
    const std::vector<double> one{4.5};
    const auto t = BasicStatTexts(one);
    EXPECT_EQ(t, (std::array<std::string, 9>{"1", "4.5", "4.5", "4.5", "4.5", "-", "-", "-", "4.5"}));
    // Median of an odd count is the middle value; of an even count it is the mean of the two
    // middle ones, here (2 + 3) / 2 = 2.5.
    EXPECT_EQ(BasicStatTexts(std::vector<double>{1, 2, 3})[3], "2");
    EXPECT_EQ(BasicStatTexts(std::vector<double>{1, 2, 3, 4})[3], "2.5");
    const auto four = BasicStatTexts(std::vector<double>{1, 2, 3, 4});
    EXPECT_EQ(four[0], "4");
    EXPECT_EQ(four[4], "2.5");
    // Deviations from 2.5 squared sum to 5, divided by n − 1 = 3.
    EXPECT_EQ(four[5], "1.290994"); // √(5/3)
    EXPECT_EQ(four[6], "0");
    EXPECT_EQ(BasicStatCaptions.size(), 9u);
    EXPECT_STREQ(BasicStatCaptions[0], "有効サンプル数");
}

TEST(CalOccurrence, ProbabilityCountAndRuns) {
    // Range [2, 5) holds 3, 4 and 3, so j = 3 of k = 6 values gives 0.5, and the runs {3, 4} and
    // {3} give 3 / 2 = 1.5 samples each.
    TOccurrence o = CalOccurrence(std::vector<double>{1, 3, 4, 6, 3, 7}, 2.0, 5.0);
    EXPECT_EQ(o.ProbText, "0.5");
    EXPECT_EQ(o.FreqText, "3");
    EXPECT_EQ(o.DurationText, "1.500");
    EXPECT_EQ(o.runs, 2);

    // Lower bound inclusive, upper exclusive; a missing value does not end a run.
    o = CalOccurrence(std::vector<double>{2, M, 2, 5}, 2.0, 5.0);
    // k counts the three non-missing values, j the two 2s; the 5 is excluded by the upper bound,
    // and the single run gives 2 / 1.
    EXPECT_EQ(o.k, 3);
    EXPECT_EQ(o.j, 2);
    EXPECT_EQ(o.DurationText, "2.000");

    o = CalOccurrence(std::vector<double>{1, 1}, 2.0, std::nullopt);
    EXPECT_EQ(o.ProbText, "0");
    // With no value in range there is no run to average, so the duration is a text, not a number.
    EXPECT_EQ(o.DurationText, "不定");

    o = CalOccurrence(std::vector<double>{1, 9}, std::nullopt, std::nullopt);
    EXPECT_EQ(o.ProbText, "1");
    EXPECT_EQ(o.DurationText, "2.000");
}

TEST(AnalyseWaves, SineWavesSortedWithTheirLevel) {
    // Four periods of 16 samples, heights growing, around a level of 10.
    std::vector<double> d;
    // Sixteen samples per period, height rising by one each period; the half-sample phase keeps
    // samples off the level itself.
    for (int i = 0; i < 81; ++i)
        d.push_back(10 + (1 + i / 16) * std::sin(2 * std::numbers::pi * (i + 0.5) / 16));
    numerics::PeakStat engine;
    numerics::TWaveProcessing m;
    m.ZeroUp = true;
    const TWaveResult r = AnalyseWaves(engine, d, 0.5, 0.5, m, 0);
    ASSERT_GE(r.NW, 3);
    // Without SetZeroLevel the analysis writes the series mean back into the settings as the
    // level.
    EXPECT_NEAR(m.ZeroLevel, 10, 0.05); // the mean becomes the level
    EXPECT_EQ(r.ZeroLevel, m.ZeroLevel);
    ASSERT_EQ(r.Sorted.size(), static_cast<std::size_t>(r.NW));
    EXPECT_TRUE(std::is_sorted(r.Sorted.begin(), r.Sorted.end()));
    for (std::size_t i = 0; i < r.Sorted.size(); ++i)
        EXPECT_EQ(r.Sorted[i], engine.Waves[static_cast<std::size_t>(r.Ascending[i])].pp);

    // Periods, and a given level stays.
    m.SetZeroLevel = true;
    m.ZeroLevel = 10;
    const TWaveResult t = AnalyseWaves(engine, d, 0.5, 0.5, m, 3);
    EXPECT_EQ(m.ZeroLevel, 10);
    ASSERT_GE(t.NW, 3);
    // Output item 3 is the period: 16 samples times the 0.5 interval gives 8 s.
    EXPECT_NEAR(t.Sorted[0], 8.0, 0.1);
    EXPECT_EQ(WaveAxisTitle(3, "Level", "m"), "Period of Level (s)");
    EXPECT_EQ(WaveAxisTitle(0, "Level", "m"), "Peak-to-peak Amplitude of Level (m)");
}

TEST(WaveTable, IndividualWavesFormedOnDemandAndSortedByHeader) {
    std::vector<numerics::TWaveProperty> w(3);
    const double pp[] = {2, 5, 3}, T[] = {4, 1, 9};
    for (std::size_t i = 0; i < 3; ++i) {
        w[i].st = static_cast<double>(i);
        w[i].pp = pp[i];
        w[i].T = T[i];
        w[i].unimodal = i == 1;
    }
    w[2].dp = core::MissingValue;
    // Heights 2, 5, 3 sorted ascending are waves 0, 2, 1; the table lists them in reverse, so row
    // 1 shows the 5.
    const std::vector<int32_t> ascending{0, 2, 1}; // by pp
    TWaveTable t;
    t.SetWaves(w, ascending);
    ASSERT_TRUE(t.Individual());
    EXPECT_EQ(t.ColCount(), 13);
    EXPECT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.Cell(0, 0), "No.");
    EXPECT_EQ(t.Cell(12, 0), "unimodal");
    // Descending by the graph item, numbered from 1.
    EXPECT_EQ(t.Cell(0, 1), "1");
    EXPECT_EQ(t.Cell(2, 1), "5");
    EXPECT_EQ(t.Cell(12, 1), "Yes");
    EXPECT_EQ(t.Cell(2, 3), "2");
    // Wave 2 (height 3) sits in row 2; its missing value shows as an empty cell.
    EXPECT_EQ(t.Cell(5, 2), ""); // a missing slope stays empty

    // T reads 1, 9, 4 from the top: rising from the first to the last row,
    // so the click sorts it descending.
    ASSERT_TRUE(t.SortByColumn(6));
    EXPECT_EQ(t.Cell(6, 1), "9");
    EXPECT_EQ(t.Cell(6, 3), "1");
    EXPECT_EQ(t.Cell(0, 1), "1"); // "No." keeps its numbers
    // Now falling: ascending.
    ASSERT_TRUE(t.SortByColumn(6));
    EXPECT_EQ(t.Cell(6, 1), "1");
    // "No." turns the rows around; the last column does not sort.
    ASSERT_TRUE(t.SortByColumn(0));
    EXPECT_EQ(t.Cell(6, 1), "9");
    EXPECT_FALSE(t.SortByColumn(12));
}

TEST(WaveTable, ClassTable) {
    numerics::TWaveStat s{};
    s[numerics::wcMax].pp = 2.5;
    s[numerics::wcTenth].pp = core::MissingValue;
    TWaveTable t;
    // Rows are the item captions and columns the wave classes; a missing class value shows empty.
    t.SetClasses(s);
    EXPECT_FALSE(t.Individual());
    EXPECT_EQ(t.ColCount(), 5);
    EXPECT_EQ(t.RowCount(), 11);
    EXPECT_EQ(t.Cell(0, 0), "");
    EXPECT_EQ(t.Cell(1, 0), "平均波");
    EXPECT_EQ(t.Cell(4, 0), "1/10最大波");
    EXPECT_EQ(t.Cell(0, 1), "App");
    EXPECT_EQ(t.Cell(0, 10), "Trp/T");
    EXPECT_EQ(t.Cell(2, 1), "2.5");
    EXPECT_EQ(t.Cell(4, 1), "");
    EXPECT_FALSE(t.SortByColumn(1));
    // Cleared (another file shown): the captions stay, no value of zero.
    t.Clear();
    EXPECT_EQ(t.Cell(1, 0), "平均波");
    EXPECT_EQ(t.Cell(0, 1), "App");
    for (int c = 1; c < t.ColCount(); ++c)
        for (int r = 1; r < t.RowCount(); ++r)
            EXPECT_EQ(t.Cell(c, r), "") << c << "," << r;
}
