#pragma once
// What the axis dialog sets for the main chart's time axis and other
// windows read: the display time unit (shown when the axis is not a
// calendar) and the clock-time format of a calendar axis.
#include <string>

namespace velmora {

struct TAxisSettings {
    bool SIUnits = false;      // the time units offered are the SI ones
    int TimeUnitPosition = -1; // index into the offered time units; -1 none yet
    std::string TimeUnit;      // its text ("min")
    std::string TimeFormat;    // clock-time format ("hh:nn")
};

} // namespace velmora
