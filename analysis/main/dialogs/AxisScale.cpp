/*
 * Widget-free scale helpers for chart axes. OptimizeTickInterval widens a numeric range to a round
 * step. OptimalTimeUnit picks a display unit from a burst's length, and OptimizeTimeScale stores
 * that unit in an SDFdata and runs its change handler. The three format functions read the same
 * letters, so one format string sets the labels, the title and the label step.
 */
#include "analysis/main/dialogs/AxisScale.h"

#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace chartdlg {

void OptimizeTickInterval(double& Min, double& Max, int& N) {
    // N below 2 would let k reach 0 in the loop; the negated test also rejects a NaN Max.
    if (!std::isfinite(Min) || !std::isfinite(Max) || N < 2 || !(Max > Min)) return;
    const long double R = static_cast<long double>(Max) - static_cast<long double>(Min);
    if (!std::isfinite(static_cast<double>(R))) return;

    long double best = 0;
    long double I = 0;
    for (int k = N - 1; k <= N + 1; ++k) {
        const long double L = std::log10(R / k);
        // Truncation for positive L and rounding away from zero for negative L: 0.25 has L about
        // -0.6, so E is -1.
        const long double E = L > 0 ? std::trunc(L) : -std::trunc(std::fabs(L) + 0.999L);
        // The power of ten is a 64-bit double on purpose: see the header.
        const double P = static_cast<double>(std::pow(10.0L, E));
        long double m = core::RoundToInteger(R / k / static_cast<long double>(P));
        if (m > 5) m = 10;
        // Mantissas are compared across the three k, not the intervals they give; on a tie the
        // smaller k stays.
        if (m > best) {
            best = m;
            I = m * static_cast<long double>(P);
        }
    }
    if (!(I > 0)) return;

    const long double q = static_cast<long double>(Min) / I;
    const long double maxSteps = std::numeric_limits<int32_t>::max();
    // The start index and the interval count must fit int32, since N is cast to int below.
    if (std::fabs(q) > maxSteps || R / I > maxSteps) return;
    // Rounds q down to whole intervals: -1.4 gives -2.
    const long double c = q >= 0 ? std::trunc(q) : -std::trunc(std::fabs(q) + 0.999L);
    const long double newMin = c * I;
    // Rounds the count up with a tolerance: 3.233 gives 4, and 4.0005 also gives 4 because
    // remainders under 0.001 of an interval are dropped.
    const long double n = std::trunc((static_cast<long double>(Max) - newMin) / I + 0.999L);
    Min = static_cast<double>(newMin);
    N = static_cast<int>(n);
    Max = static_cast<double>(newMin + n * I);
}

int OptimalTimeUnit(bool siUnits, int32_t DT, int SampInterUnit, int32_t NS) {
    if (siUnits) return 2;
    // Burst length in the table's base measure; dividing by a unit's factor gives the length in
    // that unit.
    const long double T = DT * core::TimeUnitAt(SampInterUnit).factor * NS;
    int u = SampInterUnit;
    // Moves up while the burst spans 1000 or more units, never past position 8; a starting unit
    // above 8 is kept.
    while (!(T / core::TimeUnitAt(u).factor < 1000) && u < 8)
        ++u;
    return u;
}

int OptimizeTimeScale(core::SDFdata& d, bool siUnits) {
    const int pos = OptimalTimeUnit(siUnits, d.DT, d.SampInterUnit, d.NS);
    d.DisplayUnit = pos;
    d.ComboBoxSITUnitChange();
    return pos;
}

std::string TimeUnitText(int pos, bool siUnits) {
    const core::TTimeUnit& u = core::TimeUnitAt(pos);
    return siUnits ? u.SIUnit : u.item;
}

std::string TimeAxisTitle(int pos, bool siUnits) {
    return "Time (" + TimeUnitText(pos, siUnits) + ")";
}

std::string DisplayUnitText(int pos, bool siUnits) {
    const core::TTimeUnit& u = core::TimeUnitAt(pos);
    return siUnits && pos <= 5 ? u.SIUnit : u.item;
}

std::string RetitledTimeAxis(const std::string& title, const std::string& unitText) {
    // rfind at 0 is a prefix test, so any title starting with Time is replaced.
    if (title.empty() || title == "Date" || title.rfind("Time", 0) == 0) return "Time (" + unitText + ")";
    return title;
}

const std::array<const char*, 13> TimeFormats = {
    "m/d",        "yy/mm", "m\"月\"", "yy",    "hh:nn", "yyyy/mm/dd", "yyyy/mm/dd hh:nn:ss",
    "yyyy\"年\"", "mmm",   "mmm yy",  "mm/dd", "d mmm", "hh:nn:ss"};

const std::array<const char*, 12> ShortMonthNames = {"JAN.", "FEB.", "MAR.", "APR.", "MAY",  "JUN.",
                                                     "JUL.", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};

namespace {

const std::array<const char*, 12> kLongMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

// width is a minimum: Pad(7, 2) gives 07, while Pad(2024, 2) keeps 2024.
std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

} // namespace

// Each step either copies a quoted span or takes a run of one letter, compared without case, and
// expands the whole run as one token.
std::string FormatChartDateTime(std::string_view format, core::TDateTime t) {
    const core::DateTimeParts p = core::DecodeDateTime(t);
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char ch = format[i];
        if (ch == '"' || ch == '\'') {
            size_t end = format.find(ch, i + 1);
            // An unclosed quote copies the rest of the format.
            if (end == std::string_view::npos) end = format.size();
            out.append(format.substr(i + 1, end - i - 1));
            i = end < format.size() ? end + 1 : end;
            continue;
        }
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t run = 1;
        while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == lc)
            ++run;
        switch (lc) {
        case 'y':
            // One or two y give the year modulo 100; three or more give four digits.
            out += run <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4);
            break;
        case 'm':
            // m is always the month (minutes are n): for month 3, m, mm, mmm and mmmm give 3, 03,
            // MAR. and March.
            if (run >= 4)
                out += kLongMonthNames[p.month - 1];
            else if (run == 3)
                out += ShortMonthNames[p.month - 1];
            else
                out += Pad(p.month, static_cast<int>(run));
            break;
        case 'd':
            out += Pad(p.day, run >= 2 ? 2 : 1);
            break;
        case 'h':
            out += Pad(p.hour, run >= 2 ? 2 : 1);
            break;
        case 'n':
            out += Pad(p.minute, run >= 2 ? 2 : 1);
            break;
        case 's':
            out += Pad(p.second, run >= 2 ? 2 : 1);
            break;
        case 'z':
            out += Pad(p.msec, run >= 3 ? 3 : 1);
            break;
        default:
            out.append(format.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

std::string TitleForTimeFormat(std::string_view format) {
    // Searches the whole string, quoted text included, and only in lower case, so m"月" gives
    // Month.
    if (format.find('s') != std::string_view::npos) return "Time";
    if (format.find('n') != std::string_view::npos) return "Time";
    if (format.find('h') != std::string_view::npos) return "Time";
    if (format.find('d') != std::string_view::npos) return "Date";
    if (format.find('m') != std::string_view::npos) return "Month";
    if (format.find('y') != std::string_view::npos) return "Year";
    return {};
}

CalendarStep CalendarStepForFormat(std::string_view format) {
    static const struct {
        char letter;
        CalendarStep step;
    } order[] = {{'s', CalendarStep::Second}, {'n', CalendarStep::Minute}, {'h', CalendarStep::Hour},
                 {'d', CalendarStep::Day},    {'m', CalendarStep::Month},  {'y', CalendarStep::Year}};
    for (const auto& o : order)
        if (format.find(o.letter) != std::string_view::npos) return o.step;
    return CalendarStep::None;
}

double CalendarStepDays(CalendarStep step) {
    switch (step) {
    case CalendarStep::Second:
        return 1.0 / 86400.0;
    case CalendarStep::Minute:
        return 1.0 / 1440.0;
    case CalendarStep::Hour:
        return 1.0 / 24.0;
    case CalendarStep::Day:
        return 1.0;
    case CalendarStep::Month:
        return 30.0;
    case CalendarStep::Year:
        return 365.0;
    case CalendarStep::None:
        break;
    }
    return 0.0;
}

} // namespace chartdlg
