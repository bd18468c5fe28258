#include "DateTime.h"
#include "Errors.h"

#include <gtest/gtest.h>

using namespace core;

TEST(DateTime, EpochAndKnownDays) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2020, 1, 1), 43831.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2020, 1, 1, 12), 43831.5);
    EXPECT_THROW(EncodeDateTime(2021, 2, 29), RangeError);
}

TEST(DateTime, DecodeRoundsMillisecondsWithCarry) {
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
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss zzz", t), "2020/01/02 03:04:05 100");
    EXPECT_DOUBLE_EQ(StrToDateTime("2020/01/02 03:04:05.100"), t);
    EXPECT_DOUBLE_EQ(StrToDateTime("2020/1/2 3:04:05 100"), t);
    EXPECT_DOUBLE_EQ(StrToDateTime("2020-01-02"), EncodeDateTime(2020, 1, 2));
    EXPECT_DOUBLE_EQ(StrToDateTime("2020/01/02 03:04"), EncodeDateTime(2020, 1, 2, 3, 4));
    EXPECT_THROW(StrToDateTime("2020/13/01"), ConversionError);
    EXPECT_THROW(StrToDateTime("yesterday"), ConversionError);
}
