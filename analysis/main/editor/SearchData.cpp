/*
 * Scans one channel of the open data burst by burst from the search pointer StartTimeSearch,
 * testing each sample against the criterion. In search mode a scan stops at the first hit, or at
 * the burst's last testable sample when all hits of a burst are wanted, and hands that burst's
 * hits to the OpenEditor hook. In replace mode every hit is replaced in the chosen channels and
 * each finished burst is written back while a save is open, which ReplaceCopy commits at the end.
 * SetTimePeriod must run before any scan because the positions come from DTsamp, DTburst and
 * StartTime. Search, ContinuousSearch and Replace all wrap ExecSearch; Replace first asks its
 * questions, may copy the file and edits the memo.
 */
#include "analysis/main/editor/SearchData.h"

#include "analysis/main/editor/EditDataModel.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/OverwriteQuestion.h"
#include "core/RawSample.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace editdata {

namespace {

// Status text for a date-time value in days, as the status panels show it.
std::string TimeText(double t) {
    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t);
}

// Replacements go into one copy of the file, which replaces it when the
// scan ends or stops: a kill or a full disk leaves the file as it was.
struct ReplaceCopy {
    core::SDFdata& d;
    bool open = false;
    // open is cleared before CommitSave, so a commit that throws here is not tried again by the
    // destructor; ExecSearch catches that throw itself.
    void End() {
        if (!open) return;
        open = false;
        d.CommitSave();
    }
    // Reached with the save still open only when ExecSearch leaves before calling End. A failing
    // commit is then discarded instead, so no exception leaves the destructor.
    ~ReplaceCopy() {
        if (!open) return;
        try {
            d.CommitSave();
        } catch (...) {
            d.DiscardSave();
        }
    }
};

// The first ns values of v as samples of scale a and offset b; missing
// where a value is, or where it does not fit.
std::vector<int16_t> RawSamples(const std::vector<double>& v, int ns, float a, float b) {
    // ns must not exceed v.size(); each value is converted with the one channel scale a and b.
    std::vector<int16_t> raw(static_cast<std::size_t>(ns));
    for (int k = 0; k < ns; ++k) {
        int16_t r = core::ErrCode;
        if (!core::IsMissing(v[k])) {
            try {
                r = core::ToRawSample(v[k], a, b);
            } catch (const core::RangeError&) {
                r = core::ErrCode;
            }
        }
        raw[k] = r;
    }
    return raw;
}

} // namespace

// Only references are kept, so data and prompter must outlive the engine.
SearchEngine::SearchEngine(core::SDFdata& data, core::Prompter& prompter)
    : data_(data), prompter_(prompter) {}

// ProcessMessages runs after every status update, so a long scan calls it as often as it reports;
// isCancel itself is read only at the start of each burst.
void SearchEngine::SetStatus(int panel, const std::string& text) {
    if (Status) Status(panel, text);
    if (ProcessMessages) ProcessMessages();
}

// Unit codes above 8 fall back to unit 2. Example: Iteration 3, NS 100, sample step d and burst
// step b give FinalTime = StartTime + 2b + 99d; with one burst IncTime is the sample step.
void SearchEngine::SetTimePeriod() {
    const int su = data_.SampInterUnit <= 8 ? data_.SampInterUnit : 2;
    const int bu = data_.BurstInterUnit <= 8 ? data_.BurstInterUnit : 2;
    DTsamp = data_.DT * core::TimeUnitAt(su).days;
    DTburst = data_.BurstInterval * core::TimeUnitAt(bu).days;
    IncTime = data_.Iteration <= 1 ? DTsamp : DTburst;
    StartTime = data_.StartTime;
    StartTimeSearch = StartTime;
    FinalTime = static_cast<double>(StartTime + std::max(0, data_.Iteration - 1) * DTburst +
                                    std::max(0, data_.NS - 1) * DTsamp);
}

// A file of one burst always writes block 0, whatever burst number the scan reached.
void SearchEngine::WriteBurst(int block) {
    WriteBurstToSource(data_, data_.Iteration <= 1 ? 0 : block);
}

// Indexes outside 0..Nch-1 are skipped, so true means at least one real channel took sample i.
// rvMissing, and any other ReplaceValue, writes ErrCode.
bool SearchEngine::ReplaceAt(const SearchSettings& s, const std::vector<double>& sm, int i) {
    bool replaced = false;
    for (int j : s.ReplaceChannels) {
        if (j < 0 || j >= data_.Nch) continue;
        replaced = true;
        int16_t r = core::ErrCode;
        // sm[i] is read only for rvSmoothed, where ExecSearch has filled sm before any hit.
        const double value = s.ReplaceValue == rvConstant   ? s.C
                             : s.ReplaceValue == rvSmoothed ? sm[i]
                                                            : core::MissingValue;
        if (!core::IsMissing(value)) {
            // Each channel takes the value in its own scale; a value
            // it cannot hold becomes missing and is counted.
            try {
                r = core::ToRawSample(value, data_.A[j], data_.B[j]);
            } catch (const core::RangeError&) {
                r = core::ErrCode;
                ++NumOutOfRange;
            }
        }
        data_.DataInt[j][i] = r;
    }
    return replaced;
}

bool SearchEngine::ExecSearch(const SearchSettings& s, TSearchMode mode, bool& Failed) {
    Failed = false;
    LastFinished = false;
    const int NS = data_.NS;
    const int nch = data_.Nch;
    const int ich = s.ich;
    // A bad channel or an empty burst ends before any file work, with Failed left false.
    if (ich < 0 || ich >= nch || NS <= 0) return false;
    const bool multi = data_.Iteration > 1;
    const bool smoothedCriterion = s.Criteria.Criterion == crSmoothed;
    const bool smoothedValue = mode == isReplaceMode && s.ReplaceValue == rvSmoothed;
    // Smoothing is needed when the criterion uses it or when replacement writes smoothed values; a
    // missing or refusing hook ends the scan before any save begins.
    if ((smoothedCriterion || smoothedValue) && !(SetSmoothingParameters && SetSmoothingParameters(NS)))
        return false;
    const float A = data_.A[ich], B = data_.B[ich];
    // The end edit names the start of the last burst; for a file of one
    // burst it names the last sample itself.
    const long double Te = multi ? s.EndTime + (NS - 1) * DTsamp : static_cast<long double>(s.EndTime);
    SetStatus(1, "検索中....");

    // Example: StartTime 0, burst step 10, sample step 1, NS 5 and pointer 23 give block 2 and i
    // 3; pointer 25 gives i 5, past the last sample 4, so i becomes 0 in block 3.
    int block =
        multi && DTburst > 0 ? static_cast<int>(std::trunc((StartTimeSearch - StartTime) / DTburst)) : 0;
    block = std::max(0, block);
    int i = DTsamp > 0 ? core::RoundToInteger((StartTimeSearch - StartTime - block * DTburst) / DTsamp) : 0;
    i = std::max(0, i);
    if (i > NS - 1) {
        i = 0;
        ++block;
    }
    // Only search mode keeps hit marks; all channels get a row, but only row ich is ever set.
    std::vector<std::vector<uint8_t>> isExd;
    if (mode == isSearchMode) {
        isExd.assign(static_cast<std::size_t>(nch), std::vector<uint8_t>(static_cast<std::size_t>(NS), 0));
    } else {
        NumReplacedData = 0;
        NumOutOfRange = 0;
        SetStatus(2, "置換数：0");
    }
    // Declared before BeginSave, so any exit after the save opens still ends it through the
    // destructor.
    ReplaceCopy copy{data_};
    if (mode == isReplaceMode) {
        // Replacement writes into the current file itself, which Replace may already have switched
        // to a copy.
        data_.SaveFileName = data_.SDFfile;
        data_.BeginSave(data_.SDFfile, true);
        copy.open = true;
    }
    std::vector<double> v(static_cast<std::size_t>(NS)), sm;
    bool found = false, cancelled = false;
    int firstHit = -1;
    int32_t hits = 0;
    double tHit = 0;
    // Example: NS 50 updates the pointer text at every sample, NS 1000 at every tenth.
    const int pumpEvery = std::max(1, NS / 100);
    try {
        // With several bursts the scan runs up to EndBarPosition and below Iteration; with one
        // burst it runs block 0 only, and only when EndBarPosition is not negative.
        while (s.EndBarPosition >= block && (multi ? block < data_.Iteration : block == 0)) {
            if (isCancel) {
                SetStatus(1, "");
                cancelled = true;
                break;
            }
            if (multi) {
                StartTimeSearch = static_cast<double>(StartTime + block * DTburst);
                SetStatus(0, "現在の探索時刻：" + TimeText(StartTimeSearch));
                if (!data_.LoadBlockData(block)) {
                    prompter_.MessageDlg(data_.SDFfile + "でデータの読込みエラーが発生しました。",
                                         core::MsgType::Error, core::Buttons::Ok);
                    Failed = true;
                    break;
                }
            }
            // Marks are cleared per burst, so a hand-over holds only the hits of the burst it
            // stopped in.
            if (mode == isSearchMode)
                for (auto& c : isExd)
                    std::fill(c.begin(), c.end(), 0);
            for (int k = 0; k < NS; ++k)
                v[k] = core::PhysicalValue(data_.DataInt[ich][k], A, B);
            Thresholds th;
            // PrepareBurst fills the thresholds and, for a smoothed criterion, sm; a smoothed
            // replacement value under another criterion smooths v here instead.
            bool searched = PrepareBurst(s.Criteria, v, sm, Smooth, th);
            if (searched && smoothedValue && !smoothedCriterion) {
                sm.assign(v.begin(), v.end());
                searched = Smooth && Smooth(NS, sm);
            }
            // hits counts per burst; i keeps its start position only in the first burst and is
            // reset to 0 for each later one.
            hits = 0;
            const int endPos = EndOfBurstPosition(s.Criteria.Criterion, NS);
            bool stop = false;
            try {
                while (searched && i <= endPos) {
                    const long double t = StartTime + block * DTburst + i * DTsamp;
                    // The tenth of a step absorbs rounding in the long double times, so a sample
                    // lying exactly at Te is still tested.
                    if (t > Te + DTsamp / 10) break;
                    // In a one-burst scan the pointer follows each tested sample.
                    if (!multi) {
                        StartTimeSearch = static_cast<double>(StartTime + i * IncTime);
                        if (i % pumpEvery == 0) SetStatus(0, "現在の探索時刻：" + TimeText(StartTimeSearch));
                    }
                    const bool endReached = i == endPos;
                    const bool hit = IsHit(s.Criteria, th, v, sm, A, i);
                    if (hit && mode == isSearchMode) {
                        isExd[ich][i] = 1;
                        ++hits;
                        if (!found) {
                            SetStatus(1, "見つかりました。");
                            found = true;
                            firstHit = i;
                            if (multi && ShowBurst) ShowBurst(block);
                        }
                        tHit = static_cast<double>(StartTime + block * DTburst + i * DTsamp);
                        // Without AllInBurst the first hit stops the scan; with it the scan goes
                        // on to endPos and stops there only when the burst had a hit.
                        if (!s.AllInBurst) stop = true;
                    } else if (hit) {
                        // Only hits that changed a sample count.
                        if (ReplaceAt(s, sm, i)) {
                            ++NumReplacedData;
                            SetStatus(2, "置換数：" + std::to_string(NumReplacedData));
                        }
                    }
                    if (mode == isSearchMode && s.AllInBurst && endReached && hits > 0) stop = true;
                    if (stop) break;
                    ++i;
                }
            } catch (const core::Error& e) {
                // The error is rethrown with 1-based burst and sample numbers, so the outer catch
                // sets Failed and shows where the scan broke off.
                throw core::Error("No." + std::to_string(block + 1) + "のバーストのNo." +
                                  std::to_string(i + 1) + "のデータで中断しました。" +
                                  (mode == isReplaceMode ? "それまでのバーストは書き込まれています。" : "") +
                                  "\n" + e.what());
            }
            // stop is set only in search mode, so a replacement scan never reaches this hand-over.
            if (stop) {
                // Stop at a hit: hand the burst's hits to the editor.
                StartTimeSearch = static_cast<double>(tHit + DTsamp);
                SetStatus(0, "探索ポインター：" + TimeText(StartTimeSearch));
                EditorHandOver h;
                h.ich = ich;
                h.firstHit = firstHit;
                h.hits = hits;
                h.allInBurst = s.AllInBurst;
                h.isExd = std::move(isExd);
                if (smoothedCriterion) h.SmoothedData = RawSamples(sm, NS, A, B);
                LastBlock = block;
                // No save is open in search mode, so End does nothing here.
                copy.End();
                // Without an editor hook the stop counts as OK.
                const int result = OpenEditor ? OpenEditor(h) : core::mrOk;
                // OK lets ContinuousSearch scan on; any other result rewinds the pointer to the
                // burst's start so it is searched again.
                if (result == core::mrOk) {
                    isContinued = true;
                } else {
                    StartTimeSearch = static_cast<double>(StartTime + block * DTburst);
                    SetStatus(0, "探索ポインター：" + TimeText(StartTimeSearch));
                    isContinued = false;
                }
                return true;
            }
            // Each completed burst is written back before the next one is loaded.
            if (mode == isReplaceMode) WriteBurst(block);
            if (!multi) break;
            ++block;
            i = 0;
        }
    } catch (const core::Error& e) {
        Failed = true;
        prompter_.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    // Committing the save can fail with a FileError; the save is then discarded and the scan
    // counts as failed.
    try {
        copy.End();
    } catch (const core::FileError& e) {
        Failed = true;
        data_.DiscardSave();
        prompter_.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    // After a full multi-burst scan block is one past the last burst scanned.
    LastBlock = block;
    // Clamped, since block may already be one past the last burst.
    if (Failed && multi && ShowBurst) ShowBurst(std::min(block, data_.Iteration - 1));
    // A one-burst scan that was neither cancelled nor failed went to the
    // end of its range: the last position it may test lies before the end
    // bar when the criterion compares a sample with the next one.
    LastFinished = !cancelled && !Failed && (multi ? s.EndBarPosition < block : true);
    SetStatus(1, LastFinished ? "終了" : "中止");
    // Cleared so the next scan starts uncancelled, even when this one never read the flag.
    isCancel = false;
    // Every end of a scan shows the file's burst again, so the chart never
    // keeps a burst the scan loaded.
    if (RestoreFileData) RestoreFileData(data_.SDFfile);
    return found;
}

// The not-found message appears only when the scan ran to its end without failing.
bool SearchEngine::Search(const SearchSettings& s) {
    isCancel = false;
    bool failed = false;
    const bool found = ExecSearch(s, isSearchMode, failed);
    if (!found && !failed && LastFinished)
        prompter_.MessageDlg("条件にあうデータは見つかりませんでした。", core::MsgType::Information,
                             core::Buttons::Ok);
    return found;
}

// Each pass resumes one sample past the previous hit; the loop ends when a pass finds nothing or
// fails, or the editor is left without OK.
void SearchEngine::ContinuousSearch(const SearchSettings& s) {
    isCancel = false;
    bool failed = false;
    while (ExecSearch(s, isSearchMode, failed) && isContinued) {
    }
}

// FL becomes both the edit target and the current file. A cancelled memo keeps the old comment;
// TSD files have no header rewritten, and a failed rewrite throws FileError to the caller.
void SearchEngine::EditTargetMemo(const std::string& FL) {
    data_.EditFileName = FL;
    std::string edited;
    if (ShowMemo &&
        ShowMemo("sdfファイルのメモの入力", "必要に応じてメモを修正して下さい", data_.Comment, edited))
        data_.Comment = edited;
    if (ShowFileName) ShowFileName(FL);
    data_.SDFfile = FL;
    if (data_.isFileKind != core::flkdTSD && !data_.ReplaceSDFHeader(FL))
        throw core::FileError(data_.HeaderWriteFailure(FL));
    if (BatchMemo) BatchMemo(data_.Comment);
}

// Any FileError thrown by EditTargetMemo leaves Replace to its caller.
bool SearchEngine::Replace(const SearchSettings& s) {
    const bool tsd = data_.isFileKind == core::flkdTSD;
    // A TSD file of several bursts is refused before anything is asked.
    if (tsd && data_.Iteration > 1) {
        prompter_.MessageDlg("バースト記録TSD形式ファイルは部分修正できません。", core::MsgType::Warning,
                             core::Buttons::Ok);
        return false;
    }
    if (data_.SDFfile.empty()) {
        prompter_.MessageDlg("置換できるファイルがありません。", core::MsgType::Warning, core::Buttons::Ok);
        return false;
    }
    // Nothing to replace into: no question is asked and no file is written.
    const bool anyChannel = std::any_of(s.ReplaceChannels.begin(), s.ReplaceChannels.end(),
                                        [&](int j) { return j >= 0 && j < data_.Nch; });
    if (!anyChannel) {
        prompter_.MessageDlg(kNoReplaceChannel, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    const int a = prompter_.MessageDlg("データが置換されます。\n新しいファイルを作成しますか。",
                                       core::MsgType::Warning, core::Buttons::YesNoCancel);
    // Cancel, or a closed dialog, returns with nothing changed.
    if (a != core::mrYes && a != core::mrNo) return false;
    const std::string source = data_.SDFfile;
    std::string newFile;
    // No replaces in the current file itself.
    if (a == core::mrNo) {
        EditTargetMemo(source);
    } else {
        // A text file stays a text file under a name that says so.
        const std::string ext = tsd ? ".tsd" : ".sdf";
        const std::string proposed = core::ChangeFileExt(source, "") + "-1" + ext;
        std::string chosen = AskNewFile ? AskNewFile(proposed, tsd) : std::string();
        if (chosen.empty()) return false;
        // The chosen name is forced to the source's extension.
        chosen = core::ChangeFileExt(chosen, ext);
        // Picking the source's own name replaces in place.
        if (chosen == source) {
            EditTargetMemo(source);
        } else {
            if (core::FileExists(chosen)) {
                if (prompter_.MessageDlg(
                        core::OverwriteQuestion(
                            "同名のファイルが存在します。\n上書き保存してよろしいですか。", chosen),
                        core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes)
                    return false;
            }
            // The copy replaces a file of that name only when complete.
            try {
                // The copy is written to a temporary file beside the chosen name and takes that
                // name only on Commit.
                core::TempFileBeside copy(chosen, core::TempName::Unnamed);
                core::CopyFileContents(source, copy.Path(), chosen);
                copy.Commit();
            } catch (const core::FileError& e) {
                prompter_.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
                return false;
            }
            newFile = chosen;
            // The main window is switched to the copy before its memo is edited and before it is
            // scanned.
            if (SetInputFile) SetInputFile(newFile);
            EditTargetMemo(newFile);
        }
    }
    isCancel = false;
    bool failed = false;
    // The scan's result is not needed; only its failure flag is read below.
    ExecSearch(s, isReplaceMode, failed);
    if (NumOutOfRange > 0)
        prompter_.MessageDlg(std::to_string(NumOutOfRange) +
                                 "個の置換値が項目の範囲を超えたため，欠測値にしました。",
                             core::MsgType::Warning, core::Buttons::Ok);
    // In place, or after a failure, the scan decides the result; only a successful copy leads to
    // the last question.
    if (failed || newFile.empty()) return !failed;
    // Yes keeps the copy current; No makes the source current again and shows it.
    if (prompter_.MessageDlg("カレントファイルを新しいファイルに変更してよろしいですか。",
                             core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes) {
        data_.SDFfile = newFile;
        if (RestoreFileData) RestoreFileData(newFile);
    } else {
        data_.SDFfile = source;
        if (SetInputFile) SetInputFile(source);
        // The copy's memo put its name in the caption; the source is shown again.
        if (ShowFileName) ShowFileName(source);
        if (RestoreFileData) RestoreFileData(source);
    }
    return true;
}

} // namespace editdata
