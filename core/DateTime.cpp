/*
 * Converts between the files' date-time doubles and calendar parts, formats them with letter
 * tokens, reads them from text, and picks a stamp format from a series step. EncodeDateTime checks
 * the parts, counts days from the civil date minus the 1899-12-30 offset, and adds the time of day
 * away from zero. DecodeDateTime reverses this: it clamps to years 1 to 9999, splits the whole
 * part from the unsigned fraction, rounds to milliseconds with carry, and maps the day back
 * through CivilFromDays. TryStrToDateTime only gathers numbers and leaves every range check to
 * EncodeDateTime.
 */
#include "core/DateTime.h"

#include "core/Errors.h"
#include "core/QuotedText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace core {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February fall in the previous year and a leap
    // day is the last day of its year; 2000-02-29 is counted in year 1999.
    y -= m <= 2;
    // Floors toward minus infinity so that years before 0 get the right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from March 1: March 1 gives 0, and January 1 gives (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: z is days from 1970-01-01, and the result is written to y, m and d.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Set at compile time: dates taken before main in other files use it.
constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

std::string Pad(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

} // namespace

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) throw RangeError("Invalid month");
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Out-of-range parts raise RangeError rather than wrap; 1899-12-29 12:00 gives days -1 and half a
// day, so the result is -1.5, not -0.5.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw RangeError("Invalid date");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        throw RangeError("Invalid time");
    double days = static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
    double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec;
    // Before the epoch the time of day counts away from zero as well.
    return days < 0 ? days - ms / kMsPerDay : days + ms / kMsPerDay;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
}

// The bounds sit one day outside the whole-day limits, because a time of day extends either end
// day away from zero; 0001-01-01 12:00 is -693593.5.
bool IsValidDateTime(TDateTime t) {
    return std::isfinite(t) && t > kMinDateTime - 1 && t < kMaxDateTime + 1;
}

// Example: -1.25 (1899-12-29 06:00) gives -1 + (-1 + 1.25) = -0.75. NaN and non-negative values
// pass through unchanged.
double ContinuousDays(TDateTime t) {
    if (!(t < 0)) return t;
    const double whole = std::trunc(t);
    return whole + (whole - t);
}

// Example: -0.75 gives floor -1, and -1 - 0.25 = -1.25.
TDateTime FromContinuousDays(double days) {
    if (!(days < 0)) return days;
    const double day = std::floor(days);
    return day - (days - day);
}

DateTimeParts DecodeDateTime(TDateTime t) {
    constexpr int64_t kMsDay = 86400000;
    if (std::isnan(t)) t = 0;
    // The whole part is the day, the fraction without its sign the time of day.
    const double lastMs = static_cast<double>(kMsDay - 1) / kMsPerDay;
    // Clamping keeps the day cast and CivilFromDays within the supported years.
    t = std::clamp(t, kMinDateTime - lastMs, kMaxDateTime + lastMs);
    const double whole = std::trunc(t);
    int64_t day = static_cast<int64_t>(whole);
    // The fraction's sign follows the whole part, so its magnitude is the time of day.
    int64_t msOfDay = std::llround(static_cast<long double>(std::fabs(t - whole)) * kMsPerDay);
    // 0.99999999 rounds to 86400000 ms and becomes day 1 at 00:00. On negative days ++day also
    // reaches the next calendar day, for example -1 to 0.
    if (msOfDay >= kMsDay) { // rounding carried into the next calendar day
        msOfDay -= kMsDay;
        ++day;
    }
    // A carry past 9999-12-31 pins the result to that day's last millisecond.
    if (day > static_cast<int64_t>(kMaxDateTime)) {
        day = static_cast<int64_t>(kMaxDateTime);
        msOfDay = kMsDay - 1;
    }
    DateTimeParts p;
    CivilFromDays(day + kEpochOffset, p.year, p.month, p.day);
    p.msec = static_cast<int>(msOfDay % 1000);
    int64_t secs = msOfDay / 1000;
    p.second = static_cast<int>(secs % 60);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.hour = static_cast<int>(secs / 3600);
    return p;
}

std::string FormatDateTime(std::string_view f, TDateTime t) {
    DateTimeParts p = DecodeDateTime(t);
    std::string out;
    std::size_t i = 0;
    auto take = [&](std::string_view tok) {
        if (f.substr(i, tok.size()) == tok) {
            i += tok.size();
            return true;
        }
        return false;
    };
    while (i < f.size()) {
        // Longer tokens are tried first, so "yyyy" is not read as two "yy". Minutes use "n"
        // because "m" is the month, and a lone "z" is copied as it stands.
        if (take("yyyy"))
            out += Pad(p.year, 4);
        else if (take("yy"))
            out += Pad(p.year % 100, 2);
        else if (take("mm"))
            out += Pad(p.month, 2);
        else if (take("m"))
            out += std::to_string(p.month);
        else if (take("dd"))
            out += Pad(p.day, 2);
        else if (take("d"))
            out += std::to_string(p.day);
        else if (take("hh"))
            out += Pad(p.hour, 2);
        else if (take("h"))
            out += std::to_string(p.hour);
        else if (take("nn"))
            out += Pad(p.minute, 2);
        else if (take("n"))
            out += std::to_string(p.minute);
        else if (take("ss"))
            out += Pad(p.second, 2);
        else if (take("s"))
            out += std::to_string(p.second);
        else if (take("zzz"))
            out += Pad(p.msec, 3);
        else
            out += f[i++];
    }
    return out;
}

bool TryStrToDateTime(std::string_view text, TDateTime& out) {
    int v[7] = {0, 0, 0, 0, 0, 0, 0};
    int n = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int msDigits = 0;
    // Fields in order are year, month, day, hour, minute, second and ms. Which separator is
    // allowed depends on how many fields have been read so far.
    while (i < text.size() && n < 7) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        long long x = 0;
        int digits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            x = x * 10 + (text[i] - '0');
            // Nine digits at most keeps x within int.
            if (++digits > 9) return false;
            ++i;
        }
        // A fraction is scaled by its digit count: ".5" is 500 ms and ".05" is 50 ms.
        if (n == 6) msDigits = digits;
        v[n++] = static_cast<int>(x);
        if (i >= text.size()) break;
        char sep = text[i];
        bool ok = (n < 3 && (sep == '/' || sep == '-')) || (n == 3 && sep == ' ') ||
                  ((n == 4 || n == 5) && sep == ':') || (n == 6 && (sep == '.' || sep == ' '));
        // Any run of blanks may separate the date from the time.
        if (n == 3 && sep == ' ') {
            while (i < text.size() && text[i] == ' ')
                ++i;
            if (i >= text.size()) break;
            continue;
        }
        if (!ok) {
            // After a wrong separator, only trailing blanks may follow.
            while (i < text.size() && text[i] == ' ')
                ++i; // trailing blanks only
            if (i >= text.size()) break;
            return false;
        }
        ++i;
    }
    // A date is required, and text left after seven fields is refused.
    if (i < text.size() || n < 3) return false;
    if (msDigits == 1)
        v[6] *= 100;
    else if (msDigits == 2)
        v[6] *= 10;
    try {
        // Impossible values, such as February 30 or ".1234" read as 1234 ms, are refused here as
        // RangeError.
        out = EncodeDateTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    } catch (const RangeError&) {
        return false;
    }
    return true;
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime t = 0;
    if (!TryStrToDateTime(text, t))
        throw ConversionError("'" + PrintableUtf8(text) + "' は日付・時刻として読めません。");
    return t;
}

} // namespace core

namespace core {

StampKind StampKindForStep(long double step) {
    // A zero step gives Days, so the division below never sees zero.
    if (step == 0) return StampKind::Days;
    long double frac = step - std::floor(step);
    // A step that is a whole day count up to float noise (24 "hr" gives
    // 0.99999... days) counts as whole.
    if (std::fabs(step - std::round(step)) <= 1e-12L * std::max(1.0L, std::fabs(step))) frac = 0;
    // Example: step 1000.5 gives 0.5/1000.5 ≈ 0.0005 and counts as Days, while step 1.5 gives 0.33
    // and goes on to the checks below.
    if (frac / step < 0.001L) return StampKind::Days;
    // One second up to float noise (a step held as a double) is no
    // sub-second step.
    if (step * 86400 < 1 - 1e-9L) return StampKind::SubSecond;
    return StampKind::Seconds;
}

const char* StampFormat(StampKind kind) {
    switch (kind) {
    case StampKind::Days:
        return "yyyy/mm/dd";
    case StampKind::SubSecond:
        return "yyyy/mm/dd hh:nn:ss.zzz";
    case StampKind::Seconds:
        break;
    }
    return "yyyy/mm/dd hh:nn:ss";
}

} // namespace core
