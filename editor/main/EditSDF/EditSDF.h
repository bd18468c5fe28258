#pragma once
// The SDF editor without widgets: channel list entries and their carry-over
// through a batch, the drop rule of the four lists, range and step
// arithmetic, the output header, the block writers and the rewrite of one
// SDF or TSD file with progress and cancel.
//
// The rewrite reads the source where it is and writes the output to a
// temporary file beside it, which replaces the output (which may be the
// source itself, or a link to it) only once complete: a declined header
// dialog, a read or write failure, an exception, a cancel or a kill leave
// source and output as they were.
#include "core/SDFdata.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editsdf {

// Said after the file core's message for a source cut short: when it is
// opened (the file is skipped), and when it is to be written.
inline constexpr char kMsgCutShortSkipped[] = "このファイルは編集しません。";
inline constexpr char kMsgCutShortNotWritten[] = "出力ファイルは作成していません。";

// "ch" + three-digit channel number + ":" + item ("ch007:X").
std::string ChannelEntry(int number, const std::string& item);
// The channel number in characters 3-5 of an entry; -1 when they are no number.
int EntryNumber(const std::string& entry);

constexpr unsigned kNoListItem = 0xFFFF;
// Index of the first entry equal to text, kNoListItem when there is none.
unsigned FindListItem(const std::vector<std::string>& list, const std::string& text);

// The selected and unselected entries of one page (interval or burst channels).
struct TChannelLists {
    std::vector<std::string> Selected;
    std::vector<std::string> Unselected;
};

// Keeps both lists when together they hold exactly `channels` entries and
// every entry of `entries` is in one of them (a batch carries the selection
// over); otherwise every entry is selected. True when the lists were kept.
bool CarryOver(TChannelLists& lists, const std::vector<std::string>& entries);

// The entries of the interval channels (0..Nch-1) and of the burst channels
// (0..Nch2-1, items from Nch on) of the loaded header.
std::vector<std::string> IntervalEntries(const core::SDFdata& sdf);
std::vector<std::string> BurstEntries(const core::SDFdata& sdf);

// A drop: appends the picked entries of `source` (indices, any order) to
// `target` in list order and deletes them from `source`. With source and
// target the same list, the picked entries move to its end.
void DropEntries(std::vector<std::string>& source, std::vector<int> picked, std::vector<std::string>& target);

// What the range bars run over: the samples of a one-burst file, else the bursts.
struct TRange {
    bool OneBurst = true;
    int Count = 0; // positions 0..Count-1
};
TRange RangeOf(const core::SDFdata& sdf);
// Time of a bar position as "yyyy/mm/dd hh:nn:ss".
std::string PositionTime(const core::SDFdata& sdf, const TRange& range, int position);
// Largest step of the sample and burst steps (at least 1).
int MaxDataStep(const core::SDFdata& sdf);
int MaxBurstStep(const core::SDFdata& sdf);

// What the user chose in the dialog.
struct TEditRequest {
    std::string Source;
    std::string Output;
    std::string Comment;                      // UTF-8
    std::vector<std::string> IntervalEntries; // selected, in list order
    std::vector<std::string> BurstEntries;
    int First = 0, Last = 0; // bar positions
    int DataStep = 1, BurstStep = 1;
    // The user has agreed to replace an existing output (the editor asks
    // before the rewrite): the header dialog does not ask again.
    bool OverwriteAgreed = false;
};

// The arithmetic of one rewrite.
struct TEditPlan {
    bool OneBurst = true;
    int FirstDataNo = 0, LastDataNo = 0;
    int FirstBurstNo = 0, LastBurstNo = 0;
    int NDataStep = 1, NBurstStep = 1;
    int NS_out = 0, Iteration_out = 0;
    std::vector<int16_t> ChNo;  // source interval channels
    std::vector<int16_t> ChNo2; // source burst channels, counted from the first burst channel
};

// Empty when the request fits the loaded header, else the message that refuses it.
std::string CheckRequest(const core::SDFdata& sdf, const TEditRequest& request);
// The refusal of an output name that is no SDF or TSD file's ("", "0",
// "out.txt"); empty when the name is sound.
std::string OutputNameRefusal(const std::string& output);
// A typed output name without a folder is placed beside the source.
std::string OutputBesideSource(const std::string& output, const std::string& source);
// Raises RangeError for a request that CheckRequest refuses.
TEditPlan PlanEdit(const core::SDFdata& sdf, const TEditRequest& request);
// Turns the source header in `sdf` into the output header of the plan.
void ApplyOutputHeader(core::SDFdata& sdf, const TEditRequest& request, const TEditPlan& plan);

// One output burst from the burst loaded in `src` (the source header).
// The SDF block goes to its place in the existing file, the TSD block is appended.
void WriteEditedSDFBlock(const std::string& output, int k, const TEditPlan& plan, const core::SDFdata& src,
                         core::ProgressSink* progress);
void WriteEditedTSDBlock(const std::string& output, int k, const TEditPlan& plan, const core::SDFdata& src,
                         core::ProgressSink* progress);

// Test seam: called after each output burst is written (k from 0); may throw.
using TBlockHook = std::function<void(int k)>;

// Rewrites request.Source as request.Output through the header dialog of
// `sdf` (whose header must describe the source). Messages through
// sdf.Prompt(), progress and cancel through sdf.Progress(). True when the
// output was written; on false or an exception the source is back under its
// name, byte for byte, and no partial output or temporary file is left.
bool WriteEditedFile(core::SDFdata& sdf, const TEditRequest& request, const TBlockHook& afterBlock = {});

} // namespace editsdf
