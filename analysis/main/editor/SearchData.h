#pragma once
// The abnormal-data search and replacement without widgets: scans one
// channel of the open file burst by burst from the search pointer, stops at
// hits and hands them to the data editor (search), or replaces every hit in
// chosen channels and writes each burst back (replacement), optionally into
// a "-1" copy of the file. Times are date-time values in days.
#include "analysis/main/editor/AbnormalData.h"
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editdata {

// "置換" with no channel ticked in its list.
inline constexpr const char* kNoReplaceChannel = "置換する項目が選択されていません。";

enum TSearchMode { isSearchMode, isReplaceMode };
enum TReplaceValue { rvMissing = 0, rvConstant = 1, rvSmoothed = 2 };

struct SearchSettings {
    int ich = 0; // searched channel
    CriteriaSettings Criteria;
    bool AllInBurst = false;     // "バースト毎に一斉検出"
    core::TDateTime EndTime = 0; // the end edit: start of the last burst to search
    int EndBarPosition = 0;      // the end bar: last burst (or sample of a one-burst file)
    TReplaceValue ReplaceValue = rvMissing;
    double C = 0;                     // "定数"
    std::vector<int> ReplaceChannels; // channels checked for replacement
};

// What the search hands to the editor at a stop.
struct EditorHandOver {
    std::vector<std::vector<uint8_t>> isExd; // [Nch][NS] hits of this burst
    int ich = 0;
    int firstHit = 0;
    int32_t hits = 0;
    bool allInBurst = false;
    std::vector<int16_t> SmoothedData; // raw units of ich; empty unless smoothed differences
};

class SearchEngine {
  public:
    SearchEngine(core::SDFdata& data, core::Prompter& prompter);

    // ---- hooks
    std::function<bool(int NS)> SetSmoothingParameters;
    SmoothFn Smooth;
    std::function<void(int iblock)> ShowBurst;                  // main window shows a burst
    std::function<void(const std::string& FL)> RestoreFileData; // reload header and shown burst
    std::function<int(EditorHandOver&)> OpenEditor;             // modal result
    std::function<void(int panel, const std::string&)> Status;  // panels 0..2
    std::function<void()> ProcessMessages;
    // Memo window: true with the edited text on OK.
    std::function<bool(const std::string& caption, const std::string& label, const std::string& text,
                       std::string& edited)>
        ShowMemo;
    std::function<void(const std::string& FL)> ShowFileName;   // main window caption
    std::function<void(const std::string& FL)> SetInputFile;   // main window's file and recent list
    std::function<void(const std::string& comment)> BatchMemo; // the batch dialog's memo
    // Save dialog for the copy; empty when cancelled.
    std::function<std::string(const std::string& proposed, bool tsd)> AskNewFile;

    // ---- state
    long double DTsamp = 0, DTburst = 0, IncTime = 0;
    double StartTime = 0, FinalTime = 0;
    double StartTimeSearch = 0; // the search pointer
    bool isContinued = false;
    bool isCancel = false;
    int32_t NumReplacedData = 0;
    int32_t NumOutOfRange = 0; // replacement values outside a channel's range, written as missing
    int LastBlock = 0;         // burst the last scan ended in
    bool LastFinished = false;

    int Iteration() const { return data_.Iteration; }
    core::SDFdata& Data() { return data_; }
    // Time range of a newly shown file.
    void SetTimePeriod();
    // One scan from the search pointer; true when it stopped at a hit.
    bool ExecSearch(const SearchSettings& s, TSearchMode mode, bool& Failed);
    // "検索": one scan; the not-found information when it found nothing.
    bool Search(const SearchSettings& s);
    // "連続検索": scans while the editor is left with OK.
    void ContinuousSearch(const SearchSettings& s);
    // "置換": the questions, the optional copy, the memo, the scan and the
    // question about the current file. False when nothing was replaced.
    bool Replace(const SearchSettings& s);
    // The memo of the target file; rewrites an SDF header in place.
    void EditTargetMemo(const std::string& FL);

  private:
    void SetStatus(int panel, const std::string& text);
    void WriteBurst(int block);
    // A hit at sample i replaced in the channels s names (the constant, the
    // smoothed value sm[i] or missing); false when it names none of the
    // file's channels.
    bool ReplaceAt(const SearchSettings& s, const std::vector<double>& sm, int i);
    core::SDFdata& data_;
    core::Prompter& prompter_;
};

} // namespace editdata
