#pragma once
// Physical values to raw 16-bit samples, the one way every importer and
// converter forms them: RoundToInteger((value - B) / A), checked against the
// 16-bit range. C++ would wrap or truncate silently, so the check is explicit.
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <cstdint>
#include <string>

namespace core {

// Raises RangeError when A is 0, when the value is not a number, or when the
// rounded result lies outside -32768..32767. Note that -32768 is also the
// missing mark (ErrCode): a value that rounds to it reads back as missing.
inline int16_t ToRawSample(long double value, float a, float b) {
    if (a == 0) throw RangeError("係数Aが0のため、値を記録できません。");
    const int32_t r = RoundToInteger((value - static_cast<long double>(b)) / static_cast<long double>(a));
    if (r < INT16_MIN || r > INT16_MAX)
        throw RangeError("値が記録できる範囲を超えています（生データ " + std::to_string(r) +
                         "、範囲 -32768～32767）。");
    return static_cast<int16_t>(r);
}

// As ToRawSample, but a missing physical value (at or above
// MissingValueLimit) gives ErrCode.
inline int16_t ToRawSampleOrMissing(long double value, float a, float b) {
    if (value >= MissingValueLimit) return ErrCode;
    return ToRawSample(value, a, b);
}

} // namespace core
