// The run: the bursts of the chosen range read one by one, the calculated
// items and the pretreatment of each, its row of the statistics table, the
// stop and the per-burst errors, and the save at the end.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/main/Channels.h"
#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"

namespace contana {

using detail::kMissing;
using detail::Missing;
using detail::U;

namespace {

const char* const kNothingSelected = "計算項目が選択されていません。\n「記録項目」，「流速ﾃﾞｰﾀ処理」"
                                     "または「波高ﾃﾞｰﾀ処理」のページで計算する項目を選んで下さい。";
// This message and the next are completed with the limit and "個以下にして下さい。" where they are raised.
const char* const kTooManyItems = "計算項目が多すぎます。\n出力項目を";
const char* const kTooManyBursts = "エクセルファイルに保存できるバースト数を超えています。\n解析対象期間を";
const char* const kPartialSave = "途中までの計算結果を保存しますか。";
const char* const kDryBursts = "バーストは計算できませんでした。\n平均水深（水圧の補正後）がゼロ以下のため，"
                               "波浪の結果は欠測値にしました。";
const char* const kShowSaved = "保存した結果をみますか。";

// Bursts whose gauge depth was too shallow for linear wave theory, as the
// gauge in use spoils them, with where to set the height.
std::string ShallowText(int bursts, bool pressure) {
    // The wording depends on whether the gauge is a pressure gauge; the advice from unitwave
    // points to the height-pressure field.
    const std::string n = std::to_string(bursts);
    const std::string advice =
        unitwave::ShallowDepthAdvice(pressure, detail::FieldPlace(ContAna::Field::HeightPressure));
    if (pressure)
        return n +
               "バーストは計算できませんでした。\n水深が記録の最も低い水位でゼロ以下になるため，"
               "波高データの結果と，その水深を使う値は欠測値にしました。\n" +
               advice;
    return n +
           "バーストは軌道流速を計算できませんでした。\n水深が記録の最も低い水位でゼロ以下になり，"
           "線形波理論で軌道流速を求められないため，水深を使う値（軌道流速など）は欠測値にしました。"
           "波高と周期は観測値から求めています。\n" +
           advice;
}

} // namespace

std::string detail::SavedText(const std::string& ownText, const core::SourceReport& saved) {
    const std::string rows = "解析結果は" + std::to_string(saved.BurstSamples) +
                             "サンプル（解析したバーストにつき1サンプル）です。";
    // The row-count sentence follows any text of the caller's own on a new line; Run passes none.
    return core::WholeOutputText(ownText.empty() ? rows : ownText + "\n" + rows, saved);
}

std::string detail::CutNote(const core::SDFdata& input) {
    const int held = input.BurstsInFile();
    // No note when the file holds at least the requested bursts. Otherwise, for example, with
    // Iteration 10 and 7 bursts held, the note names the 7.
    if (held >= input.Iteration) return {};
    return core::CutShortText(input.SDFfile, input.Iteration, held) + "\nファイルにある" +
           std::to_string(held) + "バーストのうち、指定の範囲を処理しました。\n";
}

// ---------------------------------------------------------------- run

RunResult ContAna::Run(const ContAnaSettings& settings, core::SDFdata& input, core::ProgressSink& progress) {
    // The settings are copied and the service pointers are set to this run's input and progress
    // before the checks.
    Settings = settings;
    Svc.Sdf = &input;
    Svc.Progress = &progress;
    RunResult r;
    RefusedField = Field::None;
    // A refused check returns r as it was constructed, before Ran is set.
    if (!CheckSettings()) return r;
    // An earlier run's "ignore" choice does not carry over.
    isIgnoredErrors = false;
    r.Output = Settings.EditFileName;
    r.Ran = true;
    r.Ok = ProcessBursts();
    // After the loop the calculated-item rows are dropped. The messages then follow: a warning
    // when a non-workbook output was not read back whole, a show-it question for SDF, and a notice
    // for CSV that becomes a warning when cut. A workbook gets no message here.
    dcal.clear();
    // One message says what was saved, a cut source with it (a workbook's
    // in its question).
    const std::string cut = detail::CutNote(input);
    // The result is offered for showing only when its file was read back.
    if (r.Ok && Settings.RadioGroupFileForm != ffExcel && !Saved.ReadBackWhole())
        Svc.Prompter->MessageDlg(cut + detail::SavedText({}, Saved), core::MsgType::Warning,
                                 core::Buttons::Ok);
    else if (r.Ok && Settings.RadioGroupFileForm == ffSDF)
        r.ShowResult =
            Svc.Prompter->MessageDlg(cut + detail::SavedText({}, Saved) + "\n" + kShowSaved,
                                     core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes;
    else if (r.Ok && Settings.RadioGroupFileForm == ffCSV)
        Svc.Prompter->MessageDlg(cut + detail::SavedText({}, Saved),
                                 cut.empty() ? core::MsgType::Information : core::MsgType::Warning,
                                 core::Buttons::Ok);
    return r;
}

bool ContAna::ProcessBursts() {
    core::SDFdata& d = *Svc.Sdf;

    // No chosen output items refuses the run and marks the items page.
    std::vector<OutputItem> items = BuildOutputItems();
    NItem = static_cast<int>(items.size());
    if (NItem == 0) {
        RefusedField = Field::Items;
        Error(kNothingSelected);
        return false;
    }
    const int first = Settings.ScrollBar1, last = Settings.ScrollBar2;
    const int bursts = last - first + 1;
    // The item limit depends on the output format: kMaxItems for a workbook, otherwise
    // core::kMaxSampleChannels.
    const int limit = Settings.RadioGroupFileForm == ffExcel ? kMaxItems : core::kMaxSampleChannels;
    if (NItem > limit) {
        Error(std::string(kTooManyItems) + std::to_string(limit) + "個以下にして下さい。");
        return false;
    }
    if (Settings.RadioGroupFileForm == ffExcel && bursts > kMaxWorkbookRows) {
        Error(std::string(kTooManyBursts) + std::to_string(kMaxWorkbookRows) + "個以下にして下さい。");
        return false;
    }
    // The table is allocated once for the whole range.
    dstat.assign(U(bursts) * U(NItem), static_cast<float>(kMissing));
    std::size_t index = 0;
    BlockCount = 0;
    DryBursts = 0;
    ShallowBursts = 0;
    core::ProgressSink* progress = Svc.Progress;
    ShowState("計算中....");
    bool ok = true;
    auto cancelled = [progress] { return progress && progress->IsCancelled(); };
    for (int k = first; k <= last; ++k) {
        const std::string time = BurstStartText(k);
        if (progress) {
            progress->SetComment(std::to_string(k - first + 1) + "/" + std::to_string(bursts) + " " + time);
            // The percentage counts the bursts already done: with first 5, last 14 and k 10, the
            // bar shows 100 * 5 / 10 = 50.
            progress->BarPosition(static_cast<int>(100LL * (k - first) / bursts));
        }
        bool loaded = false;
        // A core::Error while loading counts as a failed load, which stops the whole run with ok
        // false.
        try {
            loaded = d.isFileKind == core::flkdTSD ? d.LoadTSDData(k) : d.LoadSDFData(k);
        } catch (const core::Error&) {
            loaded = false;
        }
        if (!loaded) {
            Error(time + "でデータの読込みエラーが発生しました。");
            ok = false;
            break;
        }
        // Cancel is checked after each load and again after each burst's calculation.
        if (cancelled()) break;
        try {
            // A declined calculated item is thrown so that it takes the same per-burst error path.
            if (NumberOfCalItems() > 0 && !ComputeCalculatedItems())
                throw core::Error("calculated items declined");
            PretreatItems();
            AnalyseBurst(index);
            ++BlockCount;
        } catch (const std::exception&) {
            // Fills the rest of this burst's row with missing, whatever AnalyseBurst wrote, so
            // that index ends at the next row's start; the failed burst still counts as a block.
            const std::size_t end = U(BlockCount + 1) * U(NItem);
            while (index < end)
                dstat[index++] = static_cast<float>(kMissing);
            ++BlockCount;
            if (!isIgnoredErrors) {
                const int a = Svc.Prompter->MessageDlg(
                    time + "で計算エラーが発生しました。" + "\n" + "計算を中止しますか。" + "\n" +
                        "無視を選択すると、以降のエラーを無視して計算を継続します。",
                    core::MsgType::Error, core::Buttons::YesNoIgnore);
                // Ignore silences the later error questions, Yes stops the loop, and No goes on
                // with the next burst.
                if (a == core::mrIgnore) isIgnoredErrors = true;
                if (a == core::mrYes) break;
            }
        }
        if (cancelled()) break;
    }
    // What the gauge's depth spoiled, told once.
    std::string spoiled;
    if (DryBursts > 0) spoiled = std::to_string(DryBursts) + kDryBursts;
    if (ShallowBursts > 0)
        spoiled += (spoiled.empty() ? "" : "\n") + ShallowText(ShallowBursts, Svc.Wave->isPres);
    if (!spoiled.empty()) Svc.Prompter->MessageDlg(spoiled, core::MsgType::Warning, core::Buttons::Ok);
    // Fewer blocks than bursts, after a cancel or a Yes to stop, asks whether to save the partial
    // result. A load error has already set ok false, so it skips this question.
    if (ok && BlockCount < bursts && !Ask(kPartialSave, core::MsgType::Confirmation)) {
        ok = false;
        // Nothing is put in place: said, naming the file whose older
        // version stays.
        core::SourceReport none;
        none.NotPlaced(Settings.EditFileName);
        Svc.Prompter->MessageDlg(core::SourceOutputText(none), core::MsgType::Information, core::Buttons::Ok);
    }
    if (ok) {
        ok = SaveStatisticsFile(items);
        if (ok) ShowState("終了");
    }
    if (progress) progress->Hide();
    // The table is released after the save.
    dstat.clear();
    dstat.shrink_to_fit();
    return ok;
}

// Fills dcal row i with the raw samples of calculated item i for the ND samples from FirstData. A
// missing value becomes core::ErrCode. A value out of range asks once; No returns false, and Yes
// sets isIgnoredErrors, which also silences the per-burst error questions for the rest of the run.
bool ContAna::ComputeCalculatedItems() {
    const int ncal = NumberOfCalItems();
    for (int i = 0; i < ncal; ++i) {
        const velmora::TCalItem it = Svc.CalItems->Item(i);
        std::vector<int16_t>& row = dcal[U(i)];
        for (int j = 0; j < ND; ++j) {
            const double x = Svc.CalItems->CalItemValue(i, FirstData + j);
            if (Missing(x)) {
                row[U(j)] = core::ErrCode;
                continue;
            }
            try {
                // Converts with the item's own A and B; a value that does not fit as a raw sample
                // throws core::Error.
                row[U(j)] = core::ToRawSample(x, static_cast<float>(it.A), static_cast<float>(it.B));
            } catch (const core::Error&) {
                if (!isIgnoredErrors) {
                    const int a = Svc.Prompter->MessageDlg(
                        "計算項目" + it.Title + "の計算で範囲外のデータが発生しました。" + "\n" +
                            "計算項目の係数A,Bの値を修正する必要があります。" + "\n" + "このまま続けますか。",
                        core::MsgType::Error, core::Buttons::YesNo);
                    if (a != core::mrYes) return false;
                    isIgnoredErrors = true;
                }
                row[U(j)] = core::ErrCode;
            }
        }
    }
    return true;
}

void ContAna::PretreatItems() {
    core::SDFdata& d = *Svc.Sdf;
    // Range 0 treats the whole burst of NS samples; any other value treats only the ND samples
    // from FirstData.
    const bool whole = Settings.RadioGroupPretreatmentRange == 0;
    const int L = whole ? d.NS : ND;
    const int i0 = whole ? 0 : FirstData;
    // Indices below d.Nch are file channels; the rest are calculated items at ich - d.Nch.
    for (int ich = 0; ich < NumberOfChannels && ich < PretreatedItem.Count(); ++ich) {
        if (!PretreatedItem.IsChecked(ich)) continue;
        work_.assign(U(L), kMissing);
        int valid = 0;
        const bool channel = ich < d.Nch;
        for (int s = 0; s < L; ++s) {
            double x;
            if (channel)
                x = core::PhysicalValue(d.DataInt[U(ich)][U(i0 + s)], d.A[U(ich)], d.B[U(ich)]);
            else
                x = Svc.CalItems->CalItemValue(ich - d.Nch, i0 + s);
            work_[U(s)] = x;
            if (!Missing(x)) ++valid;
        }
        const int gaps = L - valid;
        // A series without gaps is always taken, whatever the limit; an
        // interpolation that finds nothing to fill keeps the samples.
        bool ok = gaps == 0 || ComplementRatio > static_cast<double>(gaps) / L;
        if (ok) {
            ok = Svc.Smoothing->ExecSmoothing(L, work_);
            // Smoothing that finds nothing to fill counts as success.
            if (!ok && Svc.Smoothing->LastFailure == smoothing::Failure::NothingToFill) ok = true;
        }
        const float a = ItemA(ich), b = ItemB(ich);
        for (int j = 0; j < ND; ++j) {
            // Only the ND analysed samples are written back; when the whole burst was treated,
            // work_ is read at FirstData + j.
            int16_t& raw = channel ? d.DataInt[U(ich)][U(FirstData + j)] : dcal[U(ich - d.Nch)][U(j)];
            if (!ok) {
                // A rejected or failed series leaves every analysed sample missing.
                raw = core::ErrCode;
                continue;
            }
            // With the missing-data option, only samples already marked missing are replaced; the
            // others keep their raw values.
            if (Settings.CheckBoxTreatMissingData && raw != core::ErrCode) continue;
            const double x = work_[U(whole ? FirstData + j : j)];
            try {
                raw = core::ToRawSampleOrMissing(x, a, b);
            } catch (const core::Error&) {
                raw = core::ErrCode;
            }
        }
    }
}

} // namespace contana
