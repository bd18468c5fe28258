/*
 * Holds the table of time units and the helpers built on it: lookup by code, rounding to 32-bit
 * integers, reducing a day or millisecond count to the coarsest unit in which it is whole, finding
 * a unit name in text, and splitting data lines into fields. The interval routines return unit
 * codes 0 to 5 only.
 */
#include "core/TimeUnits.h"

#include "core/Errors.h"

#include <cmath>

namespace core {

const std::array<TTimeUnit, 9> TimeUnitTable = {{
    {"usec", "\xCE\xBCs", 1e-6L, 1e-6L / 86400},
    {"msec", "ms", 0.001L, 0.001L / 86400},
    {"sec", "s", 1, 1.0L / 86400},
    {"min", "min", 60, 1.0L / 1440},
    {"hr", "h", 3600, 1.0L / 24},
    {"days", "d", 86400, 1},
    {"wk", "", 604800, 7},
    {"mo", "", 2592000, 30},
    {"yr", "y", 31536000, 365},
}};

const TTimeUnit& TimeUnitAt(int code) {
    if (code < 0 || code > 8) throw RangeError("Time-unit code " + std::to_string(code) + " out of range");
    return TimeUnitTable[static_cast<std::size_t>(code)];
}

int32_t RoundToInteger(long double x) {
    // Inside the range a cast truncates as std::trunc does, without its
    // call: this runs once per sample in some saves.
    if (x >= 0 && x < 2147483647.5L) return static_cast<int32_t>(static_cast<int64_t>(x + 0.5L));
    // Subtracting the half before the truncating cast rounds -2.5 to -3, away from zero.
    if (x < 0 && x > -2147483648.5L) return static_cast<int32_t>(static_cast<int64_t>(x - 0.5L));
    long double r = (x >= 0 || std::isnan(x)) ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L);
    if (!(r >= INT32_MIN && r <= INT32_MAX)) throw RangeError();
    return static_cast<int32_t>(r);
}

void DaysToInterval(double days, int32_t& value, uint8_t& unit) {
    // Zero is never whole in the search below, so it is given directly as 0 days.
    if (days == 0) {
        value = 0;
        unit = 5;
        return;
    }
    // Day counts derived from time stamps carry float noise; whole
    // microseconds are the finest step the units can express.
    double x = std::round(days * 86400e6) / 86400e6;
    // A rounding to 0 never counts as whole, so a tiny count moves on to a finer unit instead of
    // becoming 0.
    auto whole = [](double v) {
        double d = std::fabs(v - static_cast<double>(RoundToInteger(v)));
        return (d < 1e-5 || std::isnan(d)) && RoundToInteger(v) != 0;
    };
    const double steps[] = {24, 60, 60, 1000};
    uint8_t u = 5;
    // Each pass scales to the next finer unit (24, 60, 60, 1000) as u walks down from 5. For
    // example, 1.5 days is not whole, but 36 hours is, giving value 36 and unit 4.
    for (double step : steps) {
        if (whole(x)) {
            value = RoundToInteger(x);
            unit = u;
            return;
        }
        x = static_cast<double>(x * step);
        --u;
    }
    if (whole(x)) {
        value = RoundToInteger(x);
        unit = 1;
        return;
    }
    value = RoundToInteger(static_cast<double>(x * 1000));
    unit = 0;
}

// Example: 7200000 divides by 1000, 60 and 60 down to 2, which 24 does not divide, so the result
// is value 2 with unit 4. Zero ends as 0 days.
void NormaliseMsInterval(int32_t& value, uint8_t& unit) {
    if (value % 1000 != 0) {
        unit = 1;
        return;
    }
    value /= 1000;
    if (value % 60 != 0) {
        unit = 2;
        return;
    }
    value /= 60;
    if (value % 60 != 0) {
        unit = 3;
        return;
    }
    value /= 60;
    if (value % 24 != 0) {
        unit = 4;
        return;
    }
    value /= 24;
    unit = 5;
}

// Rows are matched as substrings in table order, so "usec" and "msec" are found before the "sec"
// they contain.
uint8_t FindTimeUnitIndex(std::string_view text) {
    for (std::size_t i = 0; i < TimeUnitTable.size(); ++i)
        if (text.find(TimeUnitTable[i].item) != std::string_view::npos) return static_cast<uint8_t>(i);
    return kNoTimeUnit;
}

std::string StripQuotes(std::string_view text) {
    if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    if (!text.empty() && text.back() == '\'') text.remove_suffix(1);
    return std::string(text);
}

namespace {

constexpr int kMaxFields = 1000;

// Throws once m reaches s.size(), so callers must size s for the most fields a line may hold.
void Store(std::vector<std::string>& s, int& m, std::string_view field) {
    if (m >= static_cast<int>(s.size())) throw RangeError("Line has more fields than expected");
    s[static_cast<std::size_t>(m)].assign(field);
    ++m;
}

// Adjacent separators give empty fields; after kMaxFields fields, the rest of the line is dropped.
void SplitAt(std::string_view line, char sep, int& m, std::vector<std::string>& s) {
    m = 0;
    std::size_t p;
    while ((p = line.find(sep)) != std::string_view::npos) {
        Store(s, m, line.substr(0, p));
        line.remove_prefix(p + 1);
        if (m >= kMaxFields) return;
    }
    Store(s, m, line);
}

void SkipControl(std::string_view& line) {
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32)
        line.remove_prefix(1);
}

} // namespace

void DataTrans(std::string_view line, int& m, std::vector<std::string>& s) {
    SplitAt(line, ',', m, s);
}
void DataTransTab(std::string_view line, int& m, std::vector<std::string>& s) {
    SplitAt(line, '\t', m, s);
}

// Leading blanks and runs of blanks give no empty fields: "  1  2 " gives "1" and "2", with m = 2.
void DataTransSp(std::string_view line, int& m, std::vector<std::string>& s) {
    m = 0;
    SkipControl(line);
    std::size_t p;
    while ((p = line.find(' ')) != std::string_view::npos) {
        Store(s, m, line.substr(0, p));
        line.remove_prefix(p + 1);
        SkipControl(line);
        if (line.empty() || m >= kMaxFields) return;
    }
    Store(s, m, line);
}

} // namespace core
