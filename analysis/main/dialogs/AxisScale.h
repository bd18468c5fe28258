#pragma once
// Scale services of the chart axes, free of widgets: round tick intervals,
// the display time unit of a burst, and the clock-time label formats with
// their month names.
#include "core/DateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {
class SDFdata;
}

namespace chartdlg {

// Rounds [Min, Max] outward to a round tick interval I: on return Min is a
// multiple of I at or below the old Min, N the number of intervals and
// Max = Min + N * I. The candidate quotient is evaluated in 80-bit precision
// with the power of ten held as a 64-bit double; this decides 0..1 in favour
// of 0.2 (0.25 / 0.1 is just below 2.5). Input outside the contract (Max <= Min,
// N < 2, non-finite bounds, bounds too far from 0 in intervals) is left as it is.
void OptimizeTickInterval(double& Min, double& Max, int& N);

// Position of the display time unit for a burst of NS samples of DT
// SampInterUnit: with SI units always 2 ("s"); otherwise the first unit from
// the sampling unit up in which the burst lasts less than 1000 units ("yr" at most).
int OptimalTimeUnit(bool siUnits, int32_t DT, int SampInterUnit, int32_t NS);

// Picks the display unit for the burst held by d, makes it d's display unit
// and runs d's unit-change handler (sampling interval, TimeScale). Returns
// the unit's position in the time-unit choice.
int OptimizeTimeScale(core::SDFdata& d, bool siUnits);

// Text of position pos in the time-unit choice: SI symbol or unit name.
std::string TimeUnitText(int pos, bool siUnits);
// "Time (" + unit text + ")".
std::string TimeAxisTitle(int pos, bool siUnits);

// Text of display unit pos (any row of the time-unit table) as the time
// axis names it: the SI symbol where the SI choice offers one (rows 0..5),
// else the unit name.
std::string DisplayUnitText(int pos, bool siUnits);
// The time-axis title for numbers in unitText: a title that names a time
// ("Time ...", "Date" or empty) becomes "Time (" + unitText + ")"; a title
// of the user's own stays.
std::string RetitledTimeAxis(const std::string& title, const std::string& unitText);

// The clock-time label formats of the time axis, in the order of the choice.
extern const std::array<const char*, 13> TimeFormats;

// Short month names of the date labels ("JAN." ... "DEC.").
extern const std::array<const char*, 12> ShortMonthNames;

// Formats t (days since 1899-12-30) with the tokens yyyy, yy, mmmm, mmm, mm,
// m, dd, d, hh, h, nn, n, ss, s, zzz (letters in any case); text in double or
// single quotes is copied without its quotes; everything else as it stands.
std::string FormatChartDateTime(std::string_view format, core::TDateTime t);

// Axis title that a time format implies: "Time" for formats with seconds,
// minutes or hours, "Date" with days, "Month", "Year"; empty when the format
// has none of these letters (the title is then left as it was).
std::string TitleForTimeFormat(std::string_view format);

// Label step of the calendar axis for a format: the first of the letters
// s, n, h, d, m, y found gives one second, minute, hour, day, month or year.
enum class CalendarStep { None, Second, Minute, Hour, Day, Month, Year };
CalendarStep CalendarStepForFormat(std::string_view format);
// The step in days (months as 30, years as 365 days); 0 for None.
double CalendarStepDays(CalendarStep step);

} // namespace chartdlg
