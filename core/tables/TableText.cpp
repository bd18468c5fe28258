/*
 * Turns cell texts into values. Fields are split by file kind, numbers are parsed strictly as
 * whole decimal texts and clamped to the float range, and date and time texts are either
 * classified by their shape or parsed into a TDateTime. The digit helpers return -1 for no value,
 * which the classifier treats as failure by testing for values above zero or at least zero.
 * ParseDateTimeSeconds wraps TryParseDateTimeSeconds, throwing where it returns false.
 */
#include "core/tables/TableText.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/QuotedText.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tables {

// Comma-separated text and sheet rows share the comma splitter; blank- and TAB-separated text each
// have their own.
void SplitByKind(TFileType kind, std::string_view line, int& m, std::vector<std::string>& cells) {
    switch (kind) {
    case ftSPSV:
        core::DataTransSp(line, m, cells);
        break;
    case ftTSV:
        core::DataTransTab(line, m, cells);
        break;
    case ftCSV:
    case ftExcel:
        core::DataTrans(line, m, cells);
        break;
    }
}

std::string ExtractDateTimeText(std::string_view text) {
    // Skips to the first digit, then keeps the run of digits, colons, hyphens, slashes, points and
    // blanks: "at 12:34 x" gives "12:34 ", trailing blank included. A text without digits gives an
    // empty text.
    static constexpr std::string_view kRun = "0123456789:-/. ";
    std::size_t start = 0;
    while (start < text.size() && !(text[start] >= '0' && text[start] <= '9'))
        ++start;
    std::size_t end = start;
    while (end < text.size() && kRun.find(text[end]) != std::string_view::npos)
        ++end;
    return std::string(text.substr(start, end - start));
}

namespace {

std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

// A whole number of digits alone (blanks around allowed); -1 otherwise.
int DigitsOrMinus(std::string_view t) {
    t = Trim(t);
    // At most nine digits, so the value always fits an int.
    if (t.empty() || t.size() > 9) return -1;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The leading digits of t (at most 9); -1 when there are none.
int LeadingDigits(std::string_view t, std::size_t& used) {
    used = 0;
    int v = 0;
    while (used < t.size() && used < 9 && t[used] >= '0' && t[used] <= '9')
        v = v * 10 + (t[used++] - '0');
    return used == 0 ? -1 : v;
}

// A decimal number 0 or more; -1 when the text is none.
long double NonNegative(std::string_view t) {
    long double x = 0;
    if (!CellNumber(t, x) || x < 0) return -1;
    return x;
}

} // namespace

float ClampToFloat(long double x) {
    constexpr long double m = std::numeric_limits<float>::max();
    // Values beyond the float range, infinities included, become plus or minus the largest float.
    return static_cast<float>(std::clamp(x, -m, m));
}

double ClampToFloatRange(long double x) {
    constexpr long double m = std::numeric_limits<float>::max();
    return static_cast<double>(std::clamp(x, -m, m));
}

bool CellNumber(std::string_view text, long double& x) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // A digit or point must lead (after a sign), which keeps out "inf" and "nan".
    const std::size_t lead = !t.empty() && t.front() == '-' ? 1 : 0;
    if (t.size() <= lead || !((t[lead] >= '0' && t[lead] <= '9') || t[lead] == '.')) return false;
    // Parsed as a double: the fast path for large tables, and more digits
    // than any 16-bit sample or 32-bit scale can keep.
    double d = 0;
    // The whole trimmed text must be consumed, so "12abc" and values outside the double range give
    // false; exponents such as "1e3" pass.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    x = d;
    return true;
}

bool TryParseDateTimeSeconds(std::string_view text, core::TDateTime& out) {
    const std::size_t p1 = text.find(':');
    if (p1 == std::string_view::npos || p1 == 0) return false;
    const std::size_t p2 = text.find(':', p1 + 1);
    // Date, hours and minutes: through the two characters after the first colon.
    std::string_view d = Trim(text.substr(0, std::min(text.size(), p1 + 3)));
    // Without slashes these defaults stand, so a bare time of day lands on the default day.
    int year = 1899, month = 12, day = 30;
    const std::size_t s1 = d.find('/');
    std::string_view clock = d;
    if (s1 != std::string_view::npos) {
        const std::size_t s2 = d.find('/', s1 + 1);
        if (s2 == std::string_view::npos) return false;
        // Year and month must be digits alone, the day only leading digits; what follows the day
        // is the clock.
        year = DigitsOrMinus(d.substr(0, s1));
        month = DigitsOrMinus(d.substr(s1 + 1, s2 - s1 - 1));
        std::size_t used = 0;
        day = LeadingDigits(d.substr(s2 + 1), used);
        if (year < 0 || month < 0 || day < 0) return false;
        clock = Trim(d.substr(s2 + 1 + used));
    }
    const std::size_t q = clock.find(':');
    if (q == std::string_view::npos) return false;
    const int hour = DigitsOrMinus(clock.substr(0, q));
    const int minute = DigitsOrMinus(clock.substr(q + 1));
    if (hour < 0 || minute < 0) return false;
    long double seconds = 0;
    // Example "12:34:56.5": p1 = 2, p2 = 5 = p1 + 3, hour 12, minute 34, and seconds 56.5 are
    // added as 56.5 / 86400 of a day. A one-digit minute before a second colon fails.
    if (p2 != std::string_view::npos) {
        if (p2 != p1 + 3) return false; // minutes are two digits
        if (!CellNumber(text.substr(p2 + 1), seconds) || seconds < 0 || seconds > 1e9L) return false;
    } else if (Trim(text.substr(p1 + 1)).size() > 2) {
        return false;
    }
    try {
        out = core::EncodeDateTime(year, month, day, hour, minute) + static_cast<double>(seconds / 86400.0L);
    } catch (const core::Error&) {
        return false;
    }
    return true;
}

core::TDateTime ParseDateTimeSeconds(std::string_view text) {
    core::TDateTime t = 0;
    if (!TryParseDateTimeSeconds(text, t))
        throw core::ConversionError("'" + core::PrintableUtf8(text) + "' is not a valid date and time");
    return t;
}

uint16_t ClassifyTimeText(std::string_view text) {
    const std::string_view t = Trim(text);
    // Texts shorter than five characters after trimming are never stamps, so "5:07" gives none
    // while "12:34" is a time to minutes.
    if (t.size() < 5) return kStampNone;
    const std::size_t p1 = t.find('/');
    const std::size_t p2 = p1 == std::string_view::npos ? p1 : t.find('/', p1 + 1);
    const std::size_t q1 = t.find(':');
    const std::size_t q2 = q1 == std::string_view::npos ? q1 : t.find(':', q1 + 1);
    const auto hoursMinutes = [&](std::string_view hours) {
        return DigitsOrMinus(hours) >= 0 && DigitsOrMinus(t.substr(q1 + 1, 2)) >= 0;
    };
    if (p2 != std::string_view::npos) {
        std::size_t used = 0;
        // Testing for <= 0 rejects both non-digits (-1) and a zero year, month or day.
        if (DigitsOrMinus(t.substr(0, p1)) <= 0 || DigitsOrMinus(t.substr(p1 + 1, p2 - p1 - 1)) <= 0 ||
            LeadingDigits(t.substr(p2 + 1), used) <= 0)
            return kStampNone;
        if (q1 == std::string_view::npos) return kStampDate;
        // The two characters on each side of the colon must be digits, so a date needs a
        // two-character hour (a blank before a single digit passes).
        if (q1 < 2 || !hoursMinutes(t.substr(q1 - 2, 2))) return kStampNone;
        if (q2 == std::string_view::npos) return kStampDateTimeMin;
        return NonNegative(t.substr(q2 + 1)) >= 0 ? kStampDateTimeSec : kStampNone;
    }
    // With fewer than two slashes only a time can match, and everything before the colon must be
    // digits.
    if (q1 == std::string_view::npos) return kStampNone;
    if (!hoursMinutes(t.substr(0, q1))) return kStampNone;
    if (q2 == std::string_view::npos) return kStampTimeMin;
    // Everything after the second colon must be a non-negative number to count as seconds.
    return NonNegative(t.substr(q2 + 1)) >= 0 ? kStampTimeSec : kStampNone;
}

} // namespace tables
