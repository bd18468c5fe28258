/*
 * Checks the tables text helpers: cutting a date-time run out of a header line, classifying stamp
 * kinds, parsing stamps into day-based values, reading numeric cells and splitting a line into
 * fields by file kind. Each test stands alone and shares no state.
 */
#include "core/tables/TableText.h"
#include "core/DateTime.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

namespace {

using namespace tables;

TEST(TableText, ExtractDateTimeTextKeepsTheRunAfterTheFirstDigit) {
    // The run starts at the first digit and ends before the "(", so the trailing space stays and
    // "(JST)" is dropped.
    EXPECT_EQ(ExtractDateTimeText("start: 2020/05/01 12:00:00 (JST)"), "2020/05/01 12:00:00 ");
    EXPECT_EQ(ExtractDateTimeText("開始：2021-03-04 05:06"), "2021-03-04 05:06");
    EXPECT_EQ(ExtractDateTimeText("no digits here"), "");
    EXPECT_EQ(ExtractDateTimeText(""), "");
}

// Fractional seconds still count as a seconds stamp, and surrounding spaces are ignored. A year of
// 0, bare digits, a decimal number or letters in place of digits all give kStampNone.
TEST(TableText, ClassifyTimeTextKinds) {
    const struct {
        const char* text;
        uint16_t kind;
    } cases[] = {
        {"2020/05/01 12:34:56", kStampDateTimeSec},
        {"2020/05/01 12:34:56.25", kStampDateTimeSec},
        {"2020/05/01 12:34", kStampDateTimeMin},
        {"2020/05/10", kStampDate},
        {" 2020/05/10 ", kStampDate},
        {"12:34:56", kStampTimeSec},
        {"12:34", kStampTimeMin},
        {"1234", kStampNone},
        {"abc/def/ghi", kStampNone},
        {"0/05/01 12:00", kStampNone},
        {"2020/05/x", kStampNone},
        {"12.345", kStampNone},
        {"Temp(C)", kStampNone},
        {"ab:cd:ef", kStampNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyTimeText(c.text), c.kind) << c.text;
}

TEST(TableText, ParseDateTimeSecondsReadsFractionsAndMinuteStamps) {
    // One millisecond as a fraction of a day, because the parsed values are in days; ms / 100
    // allows a hundredth of a millisecond.
    const double ms = 1.0 / core::kMsPerDay;
    EXPECT_NEAR(ParseDateTimeSeconds("2020/01/15 12:30:45.25"),
                core::EncodeDateTime(2020, 1, 15, 12, 30, 45, 250), ms / 100);
    EXPECT_NEAR(ParseDateTimeSeconds("2020/01/15 12:30:00.005"),
                core::EncodeDateTime(2020, 1, 15, 12, 30, 0, 5), ms / 100);
    // Hours and minutes alone read with 0 seconds.
    EXPECT_DOUBLE_EQ(ParseDateTimeSeconds("2020/01/15 12:30"), core::EncodeDateTime(2020, 1, 15, 12, 30));
    // A time of day alone is on day 0.
    EXPECT_NEAR(ParseDateTimeSeconds("01:00:30"), core::EncodeDateTime(1899, 12, 30, 1, 0, 30), ms / 100);
    // A date alone throws here even though ClassifyTimeText accepts it as kStampDate, and month 13
    // is rejected.
    for (const char* bad : {"", "2020/01/15", "12", "2020/13/15 12:00:00", "2020/01/15 12:30:xx", "a:b:c"})
        EXPECT_THROW(ParseDateTimeSeconds(bad), core::ConversionError) << bad;
}

TEST(TableText, CellNumberTakesNumbersOnly) {
    long double x = 0;
    EXPECT_TRUE(CellNumber(" -12.5 ", x));
    EXPECT_EQ(x, -12.5L);
    EXPECT_TRUE(CellNumber("1e3", x));
    EXPECT_EQ(x, 1000.0L);
    // Infinity and NaN words, a comma decimal and trailing letters are all refused.
    for (const char* bad : {"", "abc", "inf", "nan", "1,5", "12a"})
        EXPECT_FALSE(CellNumber(bad, x)) << bad;
}

TEST(TableText, SplitByKind) {
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    // The empty field between two commas still counts, giving 4.
    SplitByKind(ftCSV, "a,b,,c", m, s);
    EXPECT_EQ(m, 4);
    // In TSV only tabs split, so the space stays inside "b c".
    SplitByKind(ftTSV, "a\tb c\td", m, s);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(s[1], "b c");
    // In SPSV a run of spaces is one separator, and leading spaces make no empty field.
    SplitByKind(ftSPSV, "  1   2 3", m, s);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(s[2], "3");
    // 1000 commas make 1001 fields, which SplitByKind rejects with RangeError.
    EXPECT_THROW(SplitByKind(ftCSV, std::string(1000, ','), m, s), core::RangeError);
}

} // namespace
