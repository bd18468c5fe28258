#pragma once
// Joining SDF/TSD files of one measurement end to end in time. The file that
// starts earliest is the parent: the output takes its header and time grid,
// every other file is checked against it and placed by its start time, as
// whole bursts (burst mode) or sample by sample into one continuous burst
// (interval mode). Gaps become missing samples; where files overlap, the
// earlier file wins. Channels meet by item name (interval channels by item
// and unit).
//
// Each listed file is read through a time-series object of its own; the
// shared object given to the job receives the output header. The output is
// written to a unique temporary file beside it and renamed into place only
// when complete: cancel or a failure leaves the previous output untouched.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace linksdf {

// One listed file as the file grid shows it.
struct TLinkRow {
    std::string Path;
    bool HeaderRead = false;
    core::TDateTime StartTime = 0;
    core::TDateTime LastTime = 0; // last measurement time
    int32_t NS = 0, DT = 0, BurstInterval = 0;
    uint8_t SampInterUnit = 2, BurstInterUnit = 2;
    int Iteration = 0;
};

struct TOutChannel {
    std::string Item; // UTF-8, cut to 16 CP932 bytes
    std::string Unit; // UTF-8, cut to 8 CP932 bytes
    float A = 1, B = 0;
};

// What the dialog's controls give the analysis.
struct TLinkSettings {
    double TolerancePercent = 5; // permitted start-time deviation, % of one step
    bool SaveAllItems = false;   // channels without a counterpart are appended
    bool SetStartTime = false;
    core::TDateTime StartTime = 0; // used when SetStartTime
    bool GivenSampInterval = false;
    int32_t DT = 0;            // used when GivenSampInterval
    uint8_t SampInterUnit = 2; // used when GivenSampInterval
    // The dialog is visible: the checks ask their questions (the burst-channel
    // question is asked in any case).
    bool ShowQuestions = false;
};

// What the analysis decided: order, links, channel mapping and placement.
struct TLinkPlan {
    std::vector<int> order;              // position -> list row; order[0] is the parent
    std::vector<int> Rank;               // list row -> position
    std::vector<char> FLOK;              // by position: linkable
    std::vector<std::string> Reason;     // by position: the test that made it un-linkable
    std::vector<std::vector<int>> PosCh; // by position: source channel -> output channel (-1: none);
                                         // interval channels, then burst channels
    std::vector<core::TDateTime> StartTime_load;
    std::vector<int> Iteration_load;
    std::vector<int> StartBlockNo;
    core::TDateTime StartTime_New = 0;
    int32_t NS_New = 0, DT_New = 0, BurstInterval_New = 0;
    int Iteration_New = 0;
    uint8_t SampInterUnit_New = 2, BurstInterUnit_New = 2;
    std::vector<TOutChannel> Channels;      // output interval channels
    std::vector<TOutChannel> BurstChannels; // output burst channels
    std::string Comment_New;                // the parent's comment, trimmed
    double Tolerance = 0.05;                // fraction of one step
    core::TDateTime LastTime = 0;           // latest last measurement time of the linkable files
    bool isSingle = false;                  // one continuous burst (interval mode)
};

enum class TSaveStep {
    Write,    // go on: run the save dialog and write
    StayOpen, // back to the dialog
};

enum class TWriteResult { Written, Cancelled, Failed };

class TLinkSDF {
  public:
    // Services are not owned. `shared` receives the output header.
    TLinkSDF(core::SDFdata& shared, core::Prompter& prompter, core::ProgressSink& progress);

    // ---- the list
    void Clear();
    // Appends the files and reads what the grid shows of each.
    void AddLinkFiles(const std::vector<std::string>& files);
    // Removes the file of list row `index`.
    void Delete(int index);
    const std::vector<TLinkRow>& Rows() const { return rows_; }
    int NumLoadFile() const { return static_cast<int>(rows_.size()); }

    // ---- analysis: order, checks, channel mapping, placement. False when
    // the order cannot be made or the parent is unusable; nothing is placed then.
    bool AnalyseLinkFiles(const TLinkSettings& s);
    // Called when the checks come to the file of list row `row` (the form selects it).
    std::function<void(int row)> OnCheckRow;

    // Results of the last analysis.
    bool Analysed() const { return analysed_; }
    TLinkPlan Plan;
    int LinkableCount() const;
    int UnlinkableCount() const;
    // True when a row is linkable (rows whose header was not read are not).
    bool RowLinkable(int row) const;
    bool RowIsParent(int row) const {
        return !Plan.order.empty() && Plan.order[0] == row && !Plan.FLOK.empty() && Plan.FLOK[0];
    }

    // ---- saving: the questions before the save dialog. burstInterval and
    // its unit are the dialog's entries. enableBurstEdit is set when the
    // dialog must let the user enter another burst interval.
    TSaveStep PrepareSave(int32_t burstInterval, uint8_t burstUnit, bool& enableBurstEdit);

    // Writes the output (kind by the extension of OutputFL) with the comment
    // given. Messages and the final information box go to the prompter.
    TWriteResult WriteLinkedFile(const std::string& OutputFL, const std::string& comment);
    // Free bytes of the file system an output would go to (asked of the
    // system unless a test stages a full disk).
    std::function<uint64_t(const std::string& output)> FreeBytes;
    // Bytes the planned output takes at least (an SDF output exactly; a TSD
    // output with every value missing) for an output of that kind.
    uint64_t PlannedBytes(bool sdf) const;
    // Values of the last write that did not fit the 16 bits of their output
    // channel and were written as missing.
    long long OutOfRange = 0;

  private:
    struct THeader {
        TLinkRow row;
        int Nch = 0, Nch2 = 0;
        std::vector<TOutChannel> ch; // Nch + Nch2 entries, as read
        std::string Comment;
    };
    // False for a file that cannot be linked; `report` says once why a
    // damaged file is not (when it is added, not at each analysis).
    bool ReadHeader(const std::string& path, THeader& h, bool report = false);
    bool Ask(const std::string& file, const std::string& text, bool asked);
    bool CheckFile(int p);
    void Place();
    long double StepDays() const;
    bool RefuseLimits();
    TWriteResult CheckPlannedSize(const std::string& OutputFL, bool sdf);
    void SetOutputHeader(const std::string& comment);
    TWriteResult WriteOutput(const std::string& OutputFL, bool sdf);
    // Hides the progress and tells text as an error.
    TWriteResult Fail(const std::string& text);

    core::SDFdata& shared_;
    core::Prompter& prompter_;
    core::ProgressSink& progress_;
    std::vector<TLinkRow> rows_;
    std::vector<THeader> headers_; // by list row
    TLinkSettings settings_;
    bool analysed_ = false;
    TLinkPlan analysedPlan_;  // Plan as the visible analysis left it
    bool forceBurst_ = false; // a single-burst parent written in bursts
    bool quiet_ = false;      // no questions at all (the repeat before saving)
    bool cancelled_ = false;
};

// Start of the question asked before writing a join far larger than the
// files it joins (most of it then is missing values of the gaps).
extern const char kPlannedSizeQuestion[];

// Text of a duration entry: "10 sec".
std::string IntervalText(int32_t value, uint8_t unit);

} // namespace linksdf
