/*
 * Checks FormatGeneral's output at a given count of significant digits, and string-to-number
 * conversions that throw ConversionError on text that is not a number. Values are rounded to the
 * digit count and trailing zeros dropped; a value whose rounded form needs more digits, or is very
 * small, is written with "E" and a signed two-digit exponent. For example, 9999999.6 at seven
 * digits rounds to 10000000 and is written 1E07.
 */
#include "core/NumberText.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

using namespace core;

TEST(FormatGeneral, SevenDigits) {
    struct Case {
        long double v;
        const char* want;
    } cases[] = {
        {1.5L, "1.5"},
        {100, "100"},
        {0.00012L, "0.00012"},
        {12.3456789L, "12.34568"},
        {123456789, "1.234568E08"},
        {0.00001L, "1E-05"},
        {1.5e12L, "1.5E12"},
        {0, "0"},
        {-2.5L, "-2.5"},
        {9999999.4L, "9999999"},
        {9999999.6L, "1E07"},
        {0.0001L, "0.0001"},
        {-1.234568e-20L, "-1.234568E-20"},
        {1e100L, "1E100"},
        {0.5L, "0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.v, 7), c.want) << static_cast<double>(c.v);
}

TEST(FormatGeneral, FiveDigits) {
    EXPECT_EQ(FormatGeneral(12345.6L, 5), "12346");
    EXPECT_EQ(FormatGeneral(123456, 5), "1.2346E05");
    EXPECT_EQ(FormatGeneral(3.14159265L, 5), "3.1416");
}

// Blanks around an integer are accepted, and StrToIntDef returns its default instead of throwing;
// a comma decimal separator and "nan" are both refused.
TEST(NumberConversions, RejectGarbage) {
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_THROW(StrToInt("4x"), ConversionError);
    EXPECT_THROW(StrToInt(""), ConversionError);
    EXPECT_EQ(StrToIntDef("zz", 9), 9);
    EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat("1.5E3")), 1500.0);
    EXPECT_THROW(StrToFloat("1,5"), ConversionError);
    EXPECT_THROW(StrToFloat("nan"), ConversionError);
}
