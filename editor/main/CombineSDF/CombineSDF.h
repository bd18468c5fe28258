#pragma once
// Merging the channels of SDF/TSD files of one measurement period into one
// file: the output keeps the first listed file's time base (start time,
// samples, intervals, bursts) and holds, side by side, every channel of
// every listed file, each sample placed at the output sample of the same
// time (within an allowance, a fraction of the output's sampling interval).
//
// Each listed file is read through a time-series object of its own, one
// block of one file at a time; the shared object given to the job holds the
// output header and writes the blocks. The output goes to a unique temporary
// file beside it, renamed into place only when complete.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace combinesdf {

struct TChannel {
    std::string Item, Unit; // UTF-8
    float A = 1, B = 0;
};

// A listed file with the header values the checks and the placement use.
struct TListed {
    std::string Path;
    int Nch = 0, Nch2 = 0, Iteration = 0;
    int32_t NS = 0, DT = 0, BurstInterval = 0;
    uint8_t SampInterUnit = 2, BurstInterUnit = 2;
    core::TDateTime StartTime = 0; // as stored in the file
    std::string Comment;
    std::vector<TChannel> Channels; // interval channels, then burst channels
};

enum class TWriteResult { Written, Cancelled, Failed };

class TCombineSDF {
  public:
    // Services are not owned. `shared` receives the output header.
    TCombineSDF(core::SDFdata& shared, core::Prompter& prompter, core::ProgressSink& progress);

    // "計測開始時刻を無視して開始を揃える": every file starts with the first.
    bool IgnoreTime = false;

    void Clear() { listed_.clear(); }
    // Checks the files against the first one ever listed and appends those
    // that pass; a refusal ends the examination of the rest. True when this
    // call listed at least one file.
    bool CheckCombineFile(const std::vector<std::string>& files);
    const std::vector<TListed>& Files() const { return listed_; }
    int NumLoadFile() const { return static_cast<int>(listed_.size()); }

    // The save refusal for `items` output channels (interval and burst);
    // true (after the message) when there are too many.
    bool TooManyItems(std::size_t items);

    // Writes the output (kind by the extension of OutputFL). `items` and
    // `burstItems` are the output channels as the dialog's grids hold them,
    // in list order; allowance is a fraction of the output sampling interval.
    TWriteResult WriteCombinedFile(const std::string& OutputFL, const std::string& comment,
                                   const std::vector<TChannel>& items,
                                   const std::vector<TChannel>& burstItems, double allowance);

  private:
    bool Refuse(const std::string& text);
    bool Ask(const std::string& text, core::MsgType type);

    core::SDFdata& shared_;
    core::Prompter& prompter_;
    core::ProgressSink& progress_;
    std::vector<TListed> listed_;
};

} // namespace combinesdf
