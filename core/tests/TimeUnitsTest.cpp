/*
 * Unit tests for the time-unit helpers, record sizing, text splitting and burst-interval fixing of
 * SDFdata. Each test runs a table of input and expected output through one routine, and most
 * failures print the inputs that caused them. Unit codes follow the expectations: 1 is msec, 2
 * seconds, 3 minutes, 4 hours and 5 days, as "10 min" giving 3 and 90 minutes giving 3 show.
 */
#include "core/TimeUnits.h"
#include "core/Errors.h"
#include "core/SDFdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace core;

TEST(RoundToInteger, HalvesAwayFromZeroAndRangeChecked) {
    struct Case {
        long double x;
        // The lower bound is written as -2147483647 - 1 because the literal 2147483648 does not
        // fit in int.
        int32_t want;
    } cases[] = {{2.5L, 3},
                 {-2.5L, -3},
                 {-0.4L, 0},
                 {0.49L, 0},
                 {1.5L, 2},
                 {-1.5L, -2},
                 {2147483647.4L, 2147483647},
                 {-2147483648.4L, -2147483647 - 1},
                 {std::nextafter(0.5, 0.0), 0}, // a double just below a half
                 {-std::nextafter(0.5, 0.0), 0},
                 {std::nextafter(2147483647.5L, 0.0L), 2147483647},
                 {std::nextafter(-2147483648.5L, 0.0L), -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInteger(c.x), c.want) << static_cast<double>(c.x);
    // 2147483647.5 would round away from zero to 2^31, which is past int32, so it throws. A NaN
    // also raises RangeError.
    for (const long double x : {2147483647.5L, 2147483647.6L, -2147483648.5L, -2147483649.0L,
                                std::numeric_limits<long double>::quiet_NaN()})
        EXPECT_THROW(RoundToInteger(x), RangeError) << static_cast<double>(x);
}

TEST(RecordSizes, FollowChannelAndSampleCounts) {
    struct Case {
        int ns, nch, nch2;
        // In every row lrec equals 2 * (NS * Nch + Nch2), for example 2 * (1000 * 3 + 2) = 6004.
        uint32_t lrec, nrecpm;
    } cases[] = {
        {1000, 3, 2, 6004, 2}, {10, 8, 0, 160, 2}, {10, 4, 5, 90, 3}, {10, 0, 0, 0, 1}, {0, 0, 3, 6, 2}};
    for (const auto& c : cases) {
        SDFdata d;
        d.NS = c.ns;
        d.Nch = static_cast<int16_t>(c.nch);
        d.Nch2 = static_cast<int16_t>(c.nch2);
        // The expected sizes are checked only after ReserveMemArea has run.
        d.ReserveMemArea();
        EXPECT_EQ(d.LRecBlock(), c.lrec) << c.ns << " " << c.nch << " " << c.nch2;
        EXPECT_EQ(d.NRecPm(), c.nrecpm) << c.ns << " " << c.nch << " " << c.nch2;
    }
}

TEST(RecordSizes, OverflowAndChannelLimitsRaise) {
    SDFdata d;
    // 2e9 samples times 2 channels is 4e9, which is beyond the 32-bit range, so it raises
    // OverflowError and not RangeError.
    d.NS = 2'000'000'000;
    d.Nch = 2;
    EXPECT_THROW(d.ReserveMemArea(), OverflowError);
    d.NS = 10;
    // A channel count this large is refused with RangeError even though the size does not
    // overflow.
    d.Nch = 1000;
    EXPECT_THROW(d.ReserveMemArea(), RangeError);
}

TEST(DaysToInterval, CoarsestWholeUnit) {
    struct Case {
        double days;
        int32_t value;
        // The unit chosen is the coarsest one that gives a whole value. 1.5/24 day is 1.5 h but 90
        // min, so the result is 90 in unit 3. Zero days gives 0 in unit 5.
        uint8_t unit;
    } cases[] = {
        {1.0 / 24, 1, 4},
        {1.5 / 24, 90, 3},
        {2.0 / 86400, 2, 2},
        {3, 3, 5},
        {0.1 / 86400, 100, 1}, // short intervals reach msec instead of 0 days
        {0.5 / 86400, 500, 1},
        {2e-6 / 86400, 2, 0},
        {0, 0, 5},
        {1.0 / 86400 + 1e-13, 1, 2}, // float noise of time stamps is snapped away
    };
    for (const auto& c : cases) {
        int32_t v = -1;
        uint8_t u = 99;
        DaysToInterval(c.days, v, u);
        EXPECT_EQ(v, c.value) << c.days;
        EXPECT_EQ(u, c.unit) << c.days;
    }
}

TEST(NormaliseMsInterval, CoarsestExactUnit) {
    struct Case {
        int32_t ms, value;
        uint8_t unit;
    } cases[] = {{90000, 90, 2},   {3600000, 1, 4}, {1500, 1500, 1}, {0, 0, 5},
                 {86400000, 1, 5}, {120000, 2, 3},  {100, 100, 1}};
    for (const auto& c : cases) {
        // NormaliseMsInterval rewrites v in place: it reads milliseconds and leaves the value in
        // the returned unit. 90000 ms is 1.5 min, so it stays 90 s.
        int32_t v = c.ms;
        uint8_t u = 99;
        NormaliseMsInterval(v, u);
        EXPECT_EQ(v, c.value) << c.ms;
        EXPECT_EQ(u, c.unit) << c.ms;
    }
}

TEST(FindTimeUnitIndex, FirstRowInTableOrderWins) {
    EXPECT_EQ(FindTimeUnitIndex("10 min"), 3);
    EXPECT_EQ(FindTimeUnitIndex("5 xyz"), kNoTimeUnit);
    // "msec" also contains "sec", yet the result is 1, because the earlier table row matches
    // first.
    EXPECT_EQ(FindTimeUnitIndex("5 msec"), 1);
    EXPECT_EQ(FindTimeUnitIndex("1 hr"), 4);
    EXPECT_EQ(FindTimeUnitIndex("5 MSEC"), kNoTimeUnit); // case-sensitive
    // Index 9 is out of range for the unit table.
    EXPECT_THROW(TimeUnitAt(9), RangeError);
}

TEST(StripQuotes, OneQuoteEachEnd) {
    EXPECT_EQ(StripQuotes("'abc'"), "abc");
    EXPECT_EQ(StripQuotes("'abc"), "abc");
    EXPECT_EQ(StripQuotes("abc'"), "abc");
    EXPECT_EQ(StripQuotes("''"), "");
    EXPECT_EQ(StripQuotes("'"), "");
    // Only a quote at the very start or end is removed, so an inner quote stays.
    EXPECT_EQ(StripQuotes("a'b"), "a'b");
}

TEST(LineSplitters, FieldsAsStored) {
    std::vector<std::string> s(1000);
    int m = 0;
    DataTrans("1,2,,3", m, s);
    ASSERT_EQ(m, 4);
    EXPECT_EQ(s[0], "1");
    EXPECT_EQ(s[1], "2");
    EXPECT_EQ(s[2], "");
    EXPECT_EQ(s[3], "3");
    // An empty line still counts as one empty field.
    DataTrans("", m, s);
    EXPECT_EQ(m, 1);
    DataTrans("a,", m, s);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s[1], "");
    // The tab splitter keeps spaces, so the third field keeps its leading space.
    DataTransTab("x\ty\t z", m, s);
    ASSERT_EQ(m, 3);
    EXPECT_EQ(s[2], " z");

    // Runs of spaces count as one separator, and leading and trailing spaces yield no fields.
    DataTransSp("  1   2 ", m, s);
    ASSERT_EQ(m, 2);
    EXPECT_EQ(s[0], "1");
    EXPECT_EQ(s[1], "2");
    DataTransSp("  a  b  ", m, s);
    EXPECT_EQ(m, 2);
    // A line of only spaces gives one empty field, not zero.
    DataTransSp("    ", m, s);
    ASSERT_EQ(m, 1);
    EXPECT_EQ(s[0], "");
    DataTransSp("a\tb", m, s); // a tab alone separates nothing
    ASSERT_EQ(m, 1);
    EXPECT_EQ(s[0], "a\tb");
}

TEST(LineSplitters, TooManyFieldsForTheArrayRaise) {
    std::vector<std::string> s(2);
    int m = 0;
    // A field count that exceeds the vector's size throws.
    EXPECT_THROW(DataTrans("1,2,3", m, s), RangeError);
    std::vector<std::string> big(1100);
    std::string line(1500, ',');
    // 1500 commas would give 1501 fields. With room for 1100, the split stops at 1000 without
    // throwing.
    DataTrans(line, m, big);
    EXPECT_EQ(m, 1000); // the rest of the line is dropped
}

TEST(FixSingleBurstInterval, StepsToCoarserWholeUnits) {
    struct Case {
        int ns, dt;
        uint8_t sunit;
        int16_t iteration;
        int32_t bi;
        uint8_t bunit;
        int32_t wantBi;
        // The span is (NS + 1) * DT in SampInterUnit. It is moved to the coarsest unit that
        // divides it evenly, and only when Iteration is 1 and BurstInterval is 0.
        uint8_t wantUnit;
    } cases[] = {
        {600, 1, 2, 1, 0, 2, 0, 2},       // 601 s: not whole minutes, stays
        {599, 1, 2, 1, 0, 2, 10, 3},      // 600 s: 10 min, not whole hours
        {719, 1, 4, 1, 0, 4, 30, 5},      // 720 h: 30 days stay days (not whole weeks)
        {599, 1, 2, 2, 0, 2, 0, 2},       // several bursts: untouched
        {599, 1, 2, 1, 3600, 2, 3600, 2}, // interval long enough: untouched
        {3, 1, 8, 1, 0, 8, 0, 8},         // yearly sampling: left as read
    };
    for (const auto& c : cases) {
        SDFdata d;
        d.NS = c.ns;
        d.DT = c.dt;
        d.SampInterUnit = c.sunit;
        d.Iteration = c.iteration;
        d.BurstInterval = c.bi;
        d.BurstInterUnit = c.bunit;
        d.FixSingleBurstInterval();
        EXPECT_EQ(d.BurstInterval, c.wantBi) << c.ns << " " << int(c.sunit);
        EXPECT_EQ(d.BurstInterUnit, c.wantUnit) << c.ns << " " << int(c.sunit);
    }
}
