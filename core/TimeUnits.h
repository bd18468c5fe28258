#pragma once
// Shared constants and unit routines of the time-series file core: the
// time-unit table, missing-value markers, rounding, interval normalising
// and the line splitters.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct TTimeUnit {
    const char* item;   // name in TSD headers and combo boxes
    const char* SIUnit; // SI symbol (UTF-8)
    long double factor; // seconds per unit
    long double days;   // days per unit
};

// Index = time-unit code stored in SDF headers.
extern const std::array<TTimeUnit, 9> TimeUnitTable;

// The code for "no unit recognised" (not a row of the table).
constexpr uint8_t kNoTimeUnit = 10;

// Row of the table; a code above 8 raises RangeError.
const TTimeUnit& TimeUnitAt(int code);

constexpr int16_t ErrCode = -32768;   // missing raw sample (memory, SDF v4, every writer)
constexpr int16_t OldErrCode = 32767; // missing raw sample of SDF versions 1 to 3
constexpr float MissingValueLimit = 3.0e38f;
// What routines returning physical values give for a missing sample.
constexpr double MissingValue = static_cast<double>(1.1L * static_cast<long double>(MissingValueLimit));

inline bool IsMissing(double physical) {
    return physical >= MissingValueLimit;
}

// Halves away from zero; a result outside 32 bits raises RangeError.
int32_t RoundToInteger(long double x);

// Coarsest unit ("days" down to "usec") in which a day count is whole.
void DaysToInterval(double days, int32_t& value, uint8_t& unit);

// A count of milliseconds to the coarsest exact unit from "msec" to "days".
void NormaliseMsInterval(int32_t& value, uint8_t& unit);

// First table row whose item occurs in the text; kNoTimeUnit when none.
uint8_t FindTimeUnitIndex(std::string_view text);

// Removes one leading and one trailing single quote.
std::string StripQuotes(std::string_view text);

// Line splitters at ",", TAB and runs of blanks. They fill s[0..m-1]; a line
// with more fields than s holds raises RangeError. At most 1000 fields.
void DataTrans(std::string_view line, int& m, std::vector<std::string>& s);
void DataTransTab(std::string_view line, int& m, std::vector<std::string>& s);
void DataTransSp(std::string_view line, int& m, std::vector<std::string>& s);

// Physical value of a raw sample (raw × A + B in 80-bit precision), or
// MissingValue for ErrCode.
inline double PhysicalValue(int16_t raw, float a, float b) {
    if (raw == ErrCode) return MissingValue;
    return static_cast<double>(static_cast<long double>(raw) * a + static_cast<long double>(b));
}

} // namespace core
