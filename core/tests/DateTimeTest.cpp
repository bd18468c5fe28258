/*
 * Tests of a calendar value that counts days from 1899/12/30 as a double, with the time of day as
 * the fraction. The tests cover encoding from parts, decoding with millisecond rounding,
 * formatting and parsing, and the sign rule before the epoch. They also cover the continuous day
 * scale and how decoding handles any double, however large or not a number. Each test calls the
 * library functions directly; the only shared state is one value computed during static
 * initialisation.
 */
#include "core/DateTime.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <limits>

using namespace core;

namespace {
// Taken before main, as a table of dates in a file of its own would be: the
// calendar's own constants must be set by then.
const core::TDateTime kTakenBeforeMain = core::EncodeDateTime(2026, 1, 1);
} // namespace

// kTakenBeforeMain is built during static initialisation, so equality shows EncodeDateTime gives
// the same result then as at run time; this holds only if the constants it uses are already set
// before main.
TEST(DateTime, DatesTakenBeforeMainAreTheSame) {
    EXPECT_EQ(kTakenBeforeMain, core::EncodeDateTime(2026, 1, 1));
}

TEST(DateTime, EpochAndKnownDays) {
    // The epoch 1899/12/30 encodes to 0, so 1900/1/1 is day 2, and noon adds half a day.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2020, 1, 1), 43831.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2020, 1, 1, 12), 43831.5);
    // 2021 is not a leap year, so February 29 throws RangeError instead of rolling over into
    // March.
    EXPECT_THROW(EncodeDateTime(2021, 2, 29), RangeError);
}

TEST(DateTime, DecodeRoundsMillisecondsWithCarry) {
    // 23:59:59.999 plus 0.6 ms is 23:59:59.9996; rounding to the nearest millisecond gives 1000
    // ms, which carries through seconds, minutes, hours, day, month and year to 2021/01/01
    // 00:00:00.000.
    TDateTime t = EncodeDateTime(2020, 12, 31, 23, 59, 59, 999) + 0.6 / kMsPerDay;
    DateTimeParts p = DecodeDateTime(t);
    EXPECT_EQ(p.year, 2021);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.msec, 0);
}

TEST(DateTime, FormatAndParse) {
    TDateTime t = EncodeDateTime(2020, 1, 2, 3, 4, 5, 100);
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t), "2020/01/02 03:04:05.100");
    // zzz prints the milliseconds whatever separator precedes it; parsing likewise accepts a blank
    // before them and an unpadded month, day and hour.
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss zzz", t), "2020/01/02 03:04:05 100");
    EXPECT_DOUBLE_EQ(StrToDateTime("2020/01/02 03:04:05.100"), t);
    EXPECT_DOUBLE_EQ(StrToDateTime("2020/1/2 3:04:05 100"), t);
    EXPECT_DOUBLE_EQ(StrToDateTime("2020-01-02"), EncodeDateTime(2020, 1, 2));
    EXPECT_DOUBLE_EQ(StrToDateTime("2020/01/02 03:04"), EncodeDateTime(2020, 1, 2, 3, 4));
    // A month of 13 and text that is no date both fail as ConversionError, not RangeError.
    EXPECT_THROW(StrToDateTime("2020/13/01"), ConversionError);
    EXPECT_THROW(StrToDateTime("yesterday"), ConversionError);
}

TEST(DateTime, BeforeTheEpochTheTimeOfDayCountsAwayFromZero) {
    const struct {
        double t;
        const char* text;
    } cases[] = {
        {-1.5, "1899/12/29 12:00:00.000"},
        {-0.25, "1899/12/30 06:00:00.000"},
        {-1.0, "1899/12/29 00:00:00.000"},
        {-2.75, "1899/12/28 18:00:00.000"},
        {-1.0 - 86399999.6 / kMsPerDay, "1899/12/30 00:00:00.000"}, // rounding carries to the next day
    };
    // Before the epoch the whole part counts days back and the fraction counts the time of day by
    // its magnitude: -1.5 is day -1 plus half a day, giving 1899/12/29 12:00. In the last case,
    // 86399999.6 ms into day -1 rounds to 86400000 ms and carries into 1899/12/30.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", c.t), c.text) << c.t;
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 12), -1.5);
    EXPECT_DOUBLE_EQ(StrToDateTime("1899/12/28 18:00"), -2.75);
    // 0001/01/01 and 9999/12/31 encode exactly to the range bounds kMinDateTime and kMaxDateTime.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1, 1, 1), kMinDateTime);
    EXPECT_DOUBLE_EQ(EncodeDateTime(9999, 12, 31), kMaxDateTime);
}

// Before the epoch a later time of the same day is a smaller number: sums
// and differences go through the continuous scale.
TEST(DateTime, ContinuousDaysCountOnAcrossTheEpoch) {
    const struct {
        const char* text;
        double continuous;
    } cases[] = {
        {"1899/12/20 00:00", -10.0},
        {"1899/12/20 00:01", -10.0 + 1.0 / 1440},
        {"1899/12/29 18:00", -0.25},
        {"1899/12/30 06:00", 0.25},
        {"1880/12/20 12:00", EncodeDateTime(1880, 12, 20) + 0.5},
        {"2000/01/01 06:00", 36526.25},
    };
    for (const auto& c : cases) {
        const TDateTime t = StrToDateTime(c.text);
        // ContinuousDays turns the signed-fraction encoding into a linear count, so 1899/12/29
        // 18:00, encoded -1.75, becomes -0.25; FromContinuousDays undoes it to within 1e-9.
        EXPECT_NEAR(ContinuousDays(t), c.continuous, 1e-9) << c.text;
        EXPECT_NEAR(FromContinuousDays(c.continuous), t, 1e-9) << c.text;
    }
    // One minute of one-second samples from 1899/12/20 00:00 ends at 00:00:59.
    const TDateTime end = FromContinuousDays(ContinuousDays(EncodeDateTime(1899, 12, 20)) + 59.0 / 86400);
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss", end), "1899/12/20 00:00:59");
}

TEST(DateTime, DecodeIsDefinedForEveryDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double t;
        const char* text;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "1899/12/30 00:00:00.000"},
        {inf, "9999/12/31 23:59:59.999"},
        {1e300, "9999/12/31 23:59:59.999"},
        {1e11, "9999/12/31 23:59:59.999"},
        {-inf, "0001/01/01 23:59:59.999"},
        {-1e11, "0001/01/01 23:59:59.999"},
        {std::numeric_limits<double>::lowest(), "0001/01/01 23:59:59.999"},
        {kMaxDateTime + 0.9999999999, "9999/12/31 23:59:59.999"},
    };
    // Decoding clamps rather than fails. NaN reads as the epoch, anything above the range as the
    // last millisecond of 9999/12/31, and anything below as 0001/01/01 23:59:59.999, since the
    // first day's time counts away from zero. A value just under a day past the end would round
    // past it and is clamped too.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", c.t), c.text) << c.t;
    // IsValidDateTime accepts anything within the first and last day, fractions included, and
    // rejects a whole day beyond, huge values and NaN.
    EXPECT_TRUE(IsValidDateTime(0));
    EXPECT_TRUE(IsValidDateTime(kMaxDateTime + 0.5));
    EXPECT_TRUE(IsValidDateTime(kMinDateTime - 0.5));
    EXPECT_FALSE(IsValidDateTime(kMaxDateTime + 1));
    EXPECT_FALSE(IsValidDateTime(1e11));
    EXPECT_FALSE(IsValidDateTime(std::numeric_limits<double>::quiet_NaN()));
}
