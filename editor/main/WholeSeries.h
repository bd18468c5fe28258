#pragma once
// The whole-series conversion loop of the weather, tide, coastal and
// fishing-port converters: each chosen file becomes one SDF file holding
// one burst.
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <functional>
#include <string>
#include <vector>

namespace quillon {

struct TWholeSeries {
    // Fills the data object's header, channel table and burst 0 from the
    // file and proposes the output name (EditFileName); false skips the file.
    std::function<bool(const std::string& file)> Convert;
    // Shows the source name on the header dialog (may be empty).
    std::function<void(const std::string& file)> SetDialogCaption;
    // What the file just converted lacked at its end (the source's fields
    // of a core::SourceReport: a doubtful last value stored missing, a last
    // line left out), told again with its output; may be empty.
    std::function<core::SourceReport()> SourceLacked;
    // "正常に変換を終了しました。" before what each output holds; without
    // it what the output holds alone.
    bool ReportSuccess = true;
};

// The report of the output just put in place at `output`, read back from
// the file (core::SourceReport::ReadBack), after what the source lacked
// (`found`).
core::SourceReport OutputWritten(const std::string& output, core::SourceReport found = {});

// "正常に変換を終了しました。" (or no words of its own without `success`)
// and what was written: the output, its bursts and whether an older file
// of that name was replaced. A source that lacked something is told with
// what it lacked and never as a plain success.
std::string ConvertedText(const core::SourceReport& written, bool success = true);
// The kind of box that tells it: a warning for a source that lacked
// something or an output that could not be read back.
core::MsgType ConvertedType(const core::SourceReport& written);

// Writes burst iBlock after SaveHeader started the output and puts the file
// in place; when that fails nothing replaces the output (a file of that name
// from before stays) and a message names it. False on failure.
bool WriteBurstAndCommit(core::SDFdata& sdf, int iBlock, core::Prompter& prompter);

// Runs the loop over the files in their order; gives the number of files
// written. An error raised by a converter ends the loop.
int ConvertWholeSeries(const std::vector<std::string>& files, const TWholeSeries& job, core::SDFdata& sdf,
                       core::Prompter& prompter);

} // namespace quillon
