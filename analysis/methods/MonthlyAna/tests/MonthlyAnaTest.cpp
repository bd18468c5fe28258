// Period statistics on crafted daily and hourly records.
#include "analysis/methods/MonthlyAna/MonthlyAna.h"

#include <gtest/gtest.h>

#include "analysis/numerics/Statistics.h"

#include <cmath>
#include <random>

using namespace monthlyana;

namespace {

constexpr double kMiss = core::MissingValue;

// Daily values from 2019-01-01 for `days` days.
TSampleRange Daily(int days, core::TDateTime start = core::EncodeDateTime(2019, 1, 1)) {
    TSampleRange r;
    r.StartTime = start;
    r.dt = 1;
    r.NoFirst = 0;
    r.NoLast = days - 1;
    return r;
}

TPeriodSettings Only(TPeriodUnit u, std::initializer_list<int> stats) {
    TPeriodSettings s;
    s.Unit = u;
    for (int j : stats)
        s.Stat[static_cast<std::size_t>(j)] = true;
    return s;
}

std::vector<std::vector<double>> Stats(const TPeriodSettings& s, const TSampleRange& r,
                                       const std::vector<double>& v,
                                       std::vector<TPeriodKey>* keys = nullptr) {
    const std::vector<TPeriodKey> p = PeriodsOfRange(r, s.Unit);
    std::vector<std::vector<double>> x;
    EXPECT_TRUE(CalPeriodStatistics(s, r, v, p, x));
    if (keys) *keys = p;
    return x;
}

TEST(PeriodStatistics, MonthNeedsItsShareOfValidDays) {
    // Three years of daily values; January 2019 has 24 valid days of 31
    // (77 %), February 2019 25 of 28, March 2019 25 of 31 (81 %).
    const TSampleRange r = Daily(365 + 366 + 365);
    std::vector<double> v(static_cast<std::size_t>(r.Count()), 2.0);
    for (int d = 24; d < 31; ++d)
        v[static_cast<std::size_t>(d)] = kMiss;
    for (int d = 59 + 25; d < 59 + 31; ++d)
        v[static_cast<std::size_t>(d)] = kMiss;
    std::vector<TPeriodKey> keys;
    const auto x = Stats(Only(puMonth, {stMean}), r, v, &keys);
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_EQ(keys[35], (TPeriodKey{2021, 12, 1, 0, 0}));
    EXPECT_EQ(x[0][0], kMiss);
    EXPECT_DOUBLE_EQ(x[0][1], 2.0);
    EXPECT_DOUBLE_EQ(x[0][2], 2.0);
    EXPECT_DOUBLE_EQ(x[0][35], 2.0);
}

TEST(PeriodStatistics, ExpectedCountsFollowTheCalendar) {
    struct Case {
        TPeriodUnit unit;
        TPeriodKey key;
        double dt;
        int64_t L;
    } cases[] = {
        {puYear, {2020, 1, 1, 0, 0}, 1, 366},       {puYear, {2021, 1, 1, 0, 0}, 1, 365},
        {puMonth, {2020, 2, 1, 0, 0}, 1, 29},       {puMonth, {2021, 2, 1, 0, 0}, 1.0 / 24, 672},
        {puTenDays, {2021, 2, 21, 0, 2}, 1, 8},     {puTenDays, {2021, 3, 11, 0, 1}, 1, 10},
        {puDay, {2021, 3, 11, 0, 1}, 1.0 / 24, 24}, {puHour, {2021, 3, 11, 5, 1}, 1.0 / 1440, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpectedSamples(c.key, c.unit, c.dt), c.L)
            << c.unit << " " << c.key.year << "/" << c.key.month;

    // A whole year of 2020 at 80 %: 292 valid days (79.8 %) give nothing, 293 a mean.
    const TSampleRange r = Daily(366, core::EncodeDateTime(2020, 1, 1));
    for (int valid : {292, 293}) {
        std::vector<double> v(366, kMiss);
        for (int d = 0; d < valid; ++d)
            v[static_cast<std::size_t>(d)] = 1.0;
        const auto x = Stats(Only(puYear, {stMean}), r, v);
        ASSERT_EQ(x[0].size(), 1u);
        EXPECT_EQ(x[0][0] == kMiss, valid == 292) << valid;
    }
}

TEST(PeriodStatistics, ConstantDataHasSDZeroAndOneValueNoSDOrQuantile) {
    const TSampleRange r = Daily(31);
    const double tenth = static_cast<double>(0.1f); // raw 1 with A = 0.1 as stored
    std::vector<double> v(31, tenth);
    auto x = Stats(Only(puMonth, {stSD, stQuantile}), r, v);
    EXPECT_EQ(x[0][0], 0.0);
    EXPECT_DOUBLE_EQ(x[1][0], tenth);

    TPeriodSettings s = Only(puMonth, {stMax, stMean, stSD, stQuantile});
    s.PercentOK = 0;
    std::vector<double> one(31, kMiss);
    one[7] = 3.5;
    x = Stats(s, r, one);
    EXPECT_DOUBLE_EQ(x[0][0], 3.5);
    EXPECT_DOUBLE_EQ(x[1][0], 3.5);
    EXPECT_EQ(x[2][0], kMiss);
    EXPECT_EQ(x[3][0], kMiss);
}

TEST(PeriodStatistics, ThresholdAndRunLength) {
    // One hour of minute values: the share rule is off to see the counts.
    TSampleRange r;
    r.StartTime = core::EncodeDateTime(2021, 5, 1, 3);
    r.dt = 1.0 / 1440;
    r.NoLast = 9;
    TPeriodSettings s = Only(puHour, {stNonExceed, stExceed});
    s.PercentOK = 0;
    s.Datcrit = 1;

    // Equal to the threshold: neither.
    std::vector<double> v = {0, 1, 2, 1, 1, 0, 2, 2, 1, 0};
    auto x = Stats(s, r, v);
    EXPECT_DOUBLE_EQ(x[0][0], 3.0 / 10);
    EXPECT_DOUBLE_EQ(x[1][0], 3.0 / 10);

    // Run length 3: counted samples are those with 3 valid in a row; a
    // value below needs three below in a row; a missing one restarts both.
    s.NumCrit = 3;
    v = {0, 0, 0, 0, kMiss, 0, 0, 5, 5, 5};
    x = Stats(s, r, v);
    // counted: indices 2, 3 (l = 3, 4), 7, 8, 9 (l = 3, 4, 5) -> 5;
    // below in runs of 3: 2, 3; above in runs of 3: 9.
    EXPECT_DOUBLE_EQ(x[0][0], 2.0 / 5);
    EXPECT_DOUBLE_EQ(x[1][0], 1.0 / 5);

    // A required count L - NumCrit + 1 <= 0 gives missing.
    s.NumCrit = 61;
    x = Stats(s, r, std::vector<double>(10, 0.0));
    EXPECT_EQ(x[0][0], kMiss);
}

TEST(PeriodStatistics, QuantileIsNumpysLinear) {
    // numpy.quantile(values, q, method="linear"): s[h] + (h - floor h)(s[h+1] - s[h]),
    // h = (n - 1) q on the sorted values.
    const std::vector<double> vals = {7, 1, 4, 9, 3, 8, 2, 6, 5, 10.5, 0.25, 11};
    struct Case {
        double q, expect;
    } cases[] = {{0.1, 1.1}, {0.33, 3.63}, {0.5, 5.5}, {0.77, 8.47}, {0.95, 10.725}};
    TSampleRange r;
    r.StartTime = core::EncodeDateTime(2021, 5, 1);
    r.dt = 1.0 / 24;
    r.NoLast = 11;
    for (const Case& c : cases) {
        TPeriodSettings s = Only(puDay, {stQuantile});
        s.PercentOK = 0;
        s.Qua = c.q;
        const auto x = Stats(s, r, vals);
        EXPECT_NEAR(x[0][0], c.expect, 1e-12) << c.q;
    }
}

TEST(PeriodStatistics, QuantileAgreesWithTheNumericsRoutine) {
    // Hours of minute values: distinct values, and few distinct values
    // (the selection gathers equal ones), at several q.
    std::mt19937 rng(5);
    std::normal_distribution<double> nd(0, 1);
    TSampleRange r;
    r.StartTime = core::EncodeDateTime(2021, 5, 1);
    r.dt = 1.0 / 1440;
    r.NoLast = 6 * 60 - 1;
    for (bool few : {false, true}) {
        std::vector<double> v(360);
        for (double& x : v)
            x = few ? std::round(nd(rng) * 2) : nd(rng);
        for (double q : {0.0, 0.1, 0.25, 0.5, 0.77, 0.9, 1.0}) {
            TPeriodSettings s = Only(puHour, {stQuantile});
            s.Qua = q;
            const auto x = Stats(s, r, v);
            ASSERT_EQ(x[0].size(), 6u);
            for (std::size_t I = 0; I < 6; ++I)
                EXPECT_EQ(x[0][I], numerics::Quantile(std::span<const double>(v).subspan(I * 60, 60), 60, q))
                    << few << " " << q << " " << I;
        }
    }
}

TEST(PeriodStatistics, PeriodsOfTheRange) {
    // Ten days around a month end, hours across midnight.
    TSampleRange r = Daily(46, core::EncodeDateTime(2021, 2, 15)); // to 1 April
    auto p = PeriodsOfRange(r, puTenDays);
    ASSERT_EQ(p.size(), 6u); // Feb M, Feb E, Mar B, M, E, Apr B
    EXPECT_EQ(p[1], (TPeriodKey{2021, 2, 21, 0, 2}));
    EXPECT_EQ(p[2], (TPeriodKey{2021, 3, 1, 0, 0}));
    r.StartTime = core::EncodeDateTime(2020, 12, 31, 22, 30);
    r.dt = 0.5 / 24;
    r.NoLast = 4; // 22:30 .. 00:30
    p = PeriodsOfRange(r, puHour);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2], (TPeriodKey{2021, 1, 1, 0, 0}));
    // The first hour holds one of its two samples: below the share.
    const auto x = Stats(Only(puHour, {stMean}), r, {1, 2, 3, 4, 5});
    ASSERT_EQ(x[0].size(), 3u);
    EXPECT_EQ(x[0][0], kMiss);
    EXPECT_DOUBLE_EQ(x[0][1], 2.5);
    EXPECT_DOUBLE_EQ(x[0][2], 4.5);
}

TEST(PeriodStatistics, RefusedRuns) {
    TSampleRange r = Daily(800);
    EXPECT_EQ(CheckRun(Only(puMonth, {stMean}), r, true, 1), "");
    r.NoFirst = 900;
    EXPECT_EQ(CheckRun(Only(puMonth, {stMean}), r, false, 1), "開始時刻が最終時刻より後になっています。");
    r = Daily(800);
    r.dt = 2;
    EXPECT_EQ(CheckRun(Only(puDay, {stMean}), r, false, 1),
              "サンプリング間隔が単位期間より長いため，計算できません。");
    r.dt = 1;
    EXPECT_NE(CheckRun(Only(puDay, {stMean}), r, false, 256), "");
    EXPECT_EQ(CheckRun(Only(puDay, {stMean}), r, false, 255), "");
}

TEST(PeriodStatistics, CancelStopsTheRun) {
    const TSampleRange r = Daily(1000);
    core::NullProgress progress;
    progress.cancelAtStep = 3;
    std::vector<std::vector<double>> x;
    EXPECT_FALSE(CalPeriodStatistics(Only(puMonth, {stMean}), r, std::vector<double>(1000, 1.0),
                                     PeriodsOfRange(r, puMonth), x, &progress));
}

TEST(NormalValues, SlotsMeansAndErrors) {
    // Monthly means of three years: January 1, 2, 3; February 5 once; the
    // rest missing.
    std::vector<TPeriodKey> keys;
    TPeriodKey k{2019, 1, 1, 0, 0};
    for (int i = 0; i < 36; ++i, k = NextPeriod(k, puMonth))
        keys.push_back(k);
    std::vector<double> x(36, kMiss);
    x[0] = 1;
    x[12] = 2;
    x[24] = 3;
    x[13] = -5;
    auto st = NormalValues(x, keys, puMonth, ebSD);
    ASSERT_EQ(st.size(), 12u);
    EXPECT_DOUBLE_EQ(st[0].mean, 2);
    EXPECT_DOUBLE_EQ(st[0].upper, 3);
    EXPECT_DOUBLE_EQ(st[0].lower, 1);
    EXPECT_DOUBLE_EQ(st[1].mean, -5);
    EXPECT_DOUBLE_EQ(st[1].Error(), 0);
    EXPECT_EQ(st[2].mean, kMiss);
    st = NormalValues(x, keys, puMonth, ebSE);
    EXPECT_NEAR(st[0].Error(), 1 / std::sqrt(3.0), 1e-12);

    // 29 February shares the slot of 28 February.
    EXPECT_EQ(DateToDayOfYear(2, 29), DateToDayOfYear(2, 28));
    EXPECT_EQ(DateToDayOfYear(3, 1), 59);
    EXPECT_EQ(DateToDayOfYear(12, 31), 364);
    std::vector<TPeriodKey> days = {{2020, 2, 28, 0, 2}, {2020, 2, 29, 0, 2}};
    st = NormalValues(std::vector<double>{4, 6}, days, puDay, ebNone);
    EXPECT_DOUBLE_EQ(st[58].mean, 5);
    int m = 0, d = 0;
    DayOfYearToDate(58, m, d);
    EXPECT_EQ(m * 100 + d, 228);
}

} // namespace
