#pragma once
// Bursts of the shown file without widgets: the replay state, the start
// time and per-burst values of a burst, and which bursts the file holds.
#include "core/DateTime.h"

#include <functional>
#include <optional>
#include <string>

namespace core {
class SDFdata;
}

namespace velmora {

// Replay forward or backward, one burst per step. The window drives it one
// step at a time from its event loop, so a stop click is seen between steps.
class BurstReplay {
  public:
    // Plays from `from` towards `last` (inclusive), forward when last >= from.
    void Start(int from, int last);
    void Stop() { isPlay = false; }
    // The next burst to show, or none when the replay has ended (isPlay then false).
    std::optional<int> Next();

    bool isPlay = false;

  private:
    int next_ = 0, last_ = 0, step_ = 1;
};

// Start of burst iblock: start time + iblock × burst interval (days).
core::TDateTime BurstStartTime(const core::SDFdata& d, int iblock);

// The per-burst values of the current burst for the status bar:
// "item:value unit" per per-burst channel, joined by ", "; a missing value
// shows as "=".
std::string PerBurstValuesText(const core::SDFdata& d);

// Whether burst iblock of the SDF file d.SDFfile has any byte in the file.
// A burst cut short by the end of the file counts as present (its tail reads
// as missing samples); one wholly beyond the end does not.
bool SdfBurstPresent(const core::SDFdata& d, int iblock);

// Whole samples of burst iblock of the SDF file d.SDFfile in the file: NS
// for a whole burst, fewer for one cut by the end of the file, 0 beyond it.
int SdfSamplesPresent(const core::SDFdata& d, int iblock);

// What a series file holds of the bursts its header announces: its whole
// bursts, and the samples there of any burst (NS for a whole one, fewer for
// one cut by the end of the file, 0 beyond it). SDF and TSD files alike.
struct FileHolding {
    int whole = 0;
    std::function<int64_t(int)> samples;
};

// The holding of the SDF file d.SDFfile (its header read).
FileHolding SdfHolding(const core::SDFdata& d);

// How much of burst iblock, cut by the end of the file, is there:
// "バーストNはMサンプルのうち初めのKサンプルだけ".
std::string PartSamplesText(const core::SDFdata& d, int iblock);
std::string PartSamplesText(const core::SDFdata& d, int iblock, int64_t present);

// For a burst cut by the end of the file: the cut in the shared wording,
// how much of the burst is there and `use`, what is made of it (by default
// that it is shown); empty for a whole burst.
std::string PartBurstText(const core::SDFdata& d, int iblock,
                          const std::string& use = "があり、それを表示します。");
std::string PartBurstText(const core::SDFdata& d, const FileHolding& held, int iblock,
                          const std::string& use = "があり、それを表示します。");

// What opening the file d.SDFfile tells of its cut: the shared words, with
// the part of the burst after the whole ones that is there, and when its
// first burst is the one cut by the end of the file, how much of it there
// is, which is shown (PartBurstText); empty for a file that holds every
// burst it announces.
std::string OpeningCutText(const core::SDFdata& d, const FileHolding& held);

// The time of the last sample of burst iblock the file holds.
core::TDateTime SdfDataEnd(const core::SDFdata& d, int iblock);

// The time of the last sample the file holds; none when it holds none.
std::optional<core::TDateTime> DataEnd(const core::SDFdata& d, const FileHolding& held);

// The first burst in [from, to] for which readable() is false; `to` when
// all before it are readable.
int FirstUnreadableBurst(int from, int to, const std::function<bool(int)>& readable);

// The burst count an SDF file is corrected to when the user, stepping past
// its data, asks for it: its whole bursts before `first` (the first burst
// that did not read), at least one. A burst cut by the end of the file is
// not counted, so the count is that of every other tool.
int CorrectedBurstCount(const core::SDFdata& d, int first);
int CorrectedBurstCount(const FileHolding& held, int first);

// The line of that question about a burst cut by the end of the file: how
// much of it there is and that the corrected count leaves it out; empty when
// the file ends at a burst's end (or its only burst is the cut one).
std::string UncountedPartText(const core::SDFdata& d);
std::string UncountedPartText(const core::SDFdata& d, const FileHolding& held);

} // namespace velmora
