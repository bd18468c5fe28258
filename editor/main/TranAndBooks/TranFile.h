#pragma once
// The time-series output of the CADMAS-SURF wave flume model (".tran") as a
// one-burst SDF file. The file is text in blank-separated fields: numbered
// header lines (one channel each: water levels, velocities, pressures at
// given cells), a column heading, then one line per time step, the time in
// seconds first.
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <string>
#include <vector>

namespace tranbooks {

// One header line as a channel: item, unit, scale A and the factor that
// turns the file's value into the unit (Pa to MPa for pressures).
struct TranChannel {
    std::string item;
    std::string unit;
    float a = 0.001f;
    long double factor = 1;
    bool known = true; // false: a header kind this reader does not know
};

// The channel of one header line's fields (fields[0] its number, fields[1]
// its kind).
TranChannel TranChannelOf(const std::vector<std::string>& fields, int m);

// The sampling interval d seconds as DT and its unit: whole seconds, whole
// milliseconds (relative tolerance 1e-4), otherwise microseconds. Raises
// FormatError when d is not a positive interval that fits.
void TranInterval(long double d, int32_t& DT, uint8_t& unit);

// Reads FL into sdf: header, channel table and burst 0 (Nch2 0, Iteration
// 1, B 0). Raises FormatError (naming the line and channel) for a file that
// cannot be converted, and for rows whose times are not 0, DT, 2 DT, ...
// (uneven steps, naming the first row that departs); core errors of the
// file itself pass through. An unknown header kind is told once through
// sdf.Prompt(). Item names keep every position index of their header line.
// A last row without its line end whose last value may have been cut while
// written has that value (and those it lacks) stored missing; `doubtful`,
// where given, gets it (CutValue, CutLine; CutValueAlone unless the row,
// cut inside its time, is left out).
void ReadTranFile(core::SDFdata& sdf, const std::string& FL, core::SourceReport* doubtful = nullptr);

// The comment the output gets, with the source's full name quoted.
std::string TranComment(const std::string& FL);

// The command after the open dialog: reads FL, proposes "trandata.sdf"
// beside it, runs the header dialog and writes burst 0. Any failure is a
// message; true when the file was written.
bool ConvertTranFile(core::SDFdata& sdf, const std::string& FL);

extern const char* const kMsgTranSaved;
extern const char* const kMsgTranUnknownKind;

} // namespace tranbooks
