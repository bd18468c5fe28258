#pragma once
// The analysis of Quillon5's template module: the mean of each channel of
// each burst of an SDF or TSD file, written as a CSV table beside it
// ("<name>.<ext>-means.csv": x.sdf and x.tsd each get their own). Plain
// C++ (no Qt): typed settings and the input's path in, what was written
// out; progress and cancel through core::ProgressSink, errors as
// core::Error kinds (core/Errors.h) that the command's GuardedCall shows.
#include "core/SourceReport.h"

#include <string>

namespace core {
class ProgressSink;
}

namespace burstmeans {

// What a window or batch work would set.
struct BurstMeansSettings {
    int FirstBurst = 0; // from 0
    int LastBurst = -1; // -1: to the last burst the file holds
};

// What the work announced (the bursts asked for), what the input held of
// them and what the table got (its name, its bursts, an older table
// replaced, a cancel): the suite's one report, told by the command with
// core::TellSourceReport in the suite's one wording.
using BurstMeansResult = core::SourceReport;

// The table's name for input.
std::string OutputFor(const std::string& input);

// Reads input (SDF or TSD) and writes its table through a temporary file
// beside it (a failure leaves an older table as it was). Raises
// core::FormatError for a file that does not read (the reader's words,
// naming it once), core::RangeError for bursts outside the file,
// core::FileError when the table cannot be written.
BurstMeansResult Run(const BurstMeansSettings& settings, const std::string& input,
                     core::ProgressSink& progress);

} // namespace burstmeans
