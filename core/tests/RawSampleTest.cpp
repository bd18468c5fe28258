/*
 * Checks ToRawSample, which turns a scaled value into a 16-bit raw sample as (value - b) / a,
 * rounded half away from zero. It throws RangeError for results outside int16, a zero scale, NaN
 * or infinity. ToRawSampleOrMissing turns the missing-value marks into ErrCode and otherwise
 * converts the same way.
 */
#include "core/RawSample.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <limits>

using namespace core;

namespace {

struct RawCase {
    long double value;
    float a, b;
    int16_t raw;
};

TEST(RawSampleTest, RoundsHalfAwayFromZeroAfterScaling) {
    // For instance, 12.5 with a = 0.5 and b = 10 gives (12.5 - 10) / 0.5 = 5, and -32767.5 rounds
    // away from zero to -32768.
    const RawCase cases[] = {
        {10.0L, 1.0f, 0.0f, 10},       {0.5L, 1.0f, 0.0f, 1},           {-0.5L, 1.0f, 0.0f, -1},
        {2.49L, 1.0f, 0.0f, 2},        {12.5L, 0.5f, 10.0f, 5},         {-3.0L, 0.25f, -1.0f, -8},
        {32767.4L, 1.0f, 0.0f, 32767}, {-32767.5L, 1.0f, 0.0f, -32768}, {1.0L, -0.5f, 0.0f, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(ToRawSample(c.value, c.a, c.b), c.raw);
    }
}

TEST(RawSampleTest, RefusesValuesOutsideSixteenBits) {
    // 32767.5 rounds up to 32768, one above the int16 maximum; 100 / 0.001 gives 100000.
    EXPECT_THROW(ToRawSample(32767.5L, 1.0f, 0.0f), RangeError);
    EXPECT_THROW(ToRawSample(-32768.5L, 1.0f, 0.0f), RangeError);
    EXPECT_THROW(ToRawSample(100.0L, 0.001f, 0.0f), RangeError);
    // Beyond 32 bits the rounding itself refuses.
    EXPECT_THROW(ToRawSample(1e12L, 1.0f, 0.0f), RangeError);
    EXPECT_THROW(ToRawSample(std::numeric_limits<long double>::quiet_NaN(), 1.0f, 0.0f), RangeError);
    EXPECT_THROW(ToRawSample(std::numeric_limits<long double>::infinity(), 1.0f, 0.0f), RangeError);
}

TEST(RawSampleTest, ZeroScaleIsRefused) {
    EXPECT_THROW(ToRawSample(1.0L, 0.0f, 0.0f), RangeError);
}

TEST(RawSampleTest, MissingValuesBecomeTheMissingMark) {
    EXPECT_EQ(ToRawSampleOrMissing(MissingValue, 0.1f, 0.0f), ErrCode);
    EXPECT_EQ(ToRawSampleOrMissing(MissingValueLimit, 0.1f, 0.0f), ErrCode);
    EXPECT_EQ(ToRawSampleOrMissing(1.0L, 0.1f, 0.0f), 10);
    // 1e6 / 0.1 gives 1e7, which is out of range, so a value that is not missing is still refused.
    EXPECT_THROW(ToRawSampleOrMissing(1e6L, 0.1f, 0.0f), RangeError);
}

} // namespace
