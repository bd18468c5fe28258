#pragma once
// Date-times of the files: 64-bit float days since 1899-12-30 00:00, the
// time of day as the fraction. Before 1899-12-30 the whole part counts the
// days back and the fraction, taken without its sign, is still the time of
// day: -1.5 is 1899-12-29 12:00 (the files' platform counts so).
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// Raises RangeError for a date or time that does not exist.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);
TDateTime EncodeDateTime(const DateTimeParts& p);

// Splits a date-time, rounding to whole milliseconds with carry into the
// seconds, minutes, ... and the date (23:59:59.9996 becomes the next day).
// Defined for every double: values outside years 1 to 9999 give the nearest
// end of that range, NaN gives 1899-12-30 00:00. Files refuse such values
// (IsValidDateTime) before they get here.
DateTimeParts DecodeDateTime(TDateTime t);

// First and last day of the range the date routines cover (0001-01-01 and
// 9999-12-31, both as whole days).
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958465.0;
// A finite date-time within years 1 to 9999.
bool IsValidDateTime(TDateTime t);

// Days on a continuous scale (1899-12-29 18:00 is -0.25, not -1.75): sums
// and differences of date-times that may lie before 1899-12-30 are taken
// there, and FromContinuousDays gives the date-time back.
double ContinuousDays(TDateTime t);
TDateTime FromContinuousDays(double days);

// Tokens: yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz; everything else
// is copied as it stands ("yyyy/mm/dd hh:nn:ss.zzz").
std::string FormatDateTime(std::string_view format, TDateTime t);

// Reads "yyyy/mm/dd[ hh:nn[:ss[.zzz]]]" ('-' also separates the date,
// '.' or blank the milliseconds). Raises ConversionError.
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDateTime(std::string_view text, TDateTime& out);

// How time stamps of a regular series read, chosen once from the step
// between samples (in days): whole days, below one second, or seconds.
enum class StampKind { Days, SubSecond, Seconds };
StampKind StampKindForStep(long double stepDays);
// Format for FormatDateTime: "yyyy/mm/dd", "yyyy/mm/dd hh:nn:ss.zzz" or
// "yyyy/mm/dd hh:nn:ss".
const char* StampFormat(StampKind kind);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

constexpr double kMsPerDay = 86400000.0;

} // namespace core
