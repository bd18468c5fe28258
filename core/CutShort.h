#pragma once
// The words for a series file cut short and for an output kept in part:
// one text each, whichever path meets them (core/SourceReport.h composes
// them into the report every tool ends with; the texts are made there).
#include <cstdint>
#include <string>

namespace core {

// An SDF file holding `whole` of the `announced` bursts (CutShortSDFMessage,
// a burst read beyond the end, work over the bursts there).
std::string CutShortText(const std::string& FL, int64_t announced, int64_t whole);
// The same for a file that holds, after its `whole` bursts, the first
// `partSamples` samples of the next one (none: the text above).
std::string CutShortText(const std::string& FL, int64_t announced, int64_t whole, int64_t partSamples);

// What a conversion that stopped after `written` of `total` bursts left
// behind: the output named, the bursts it holds, and whether an older file
// of that name was replaced by it.
std::string PartialOutputMessage(const std::string& out, int written, int total, bool replaced);

// The same for a one-burst output that holds the first `written` of its
// `total` samples, the rest written as missing values.
std::string PartialSamplesMessage(const std::string& out, int written, int total, bool replaced);

} // namespace core
