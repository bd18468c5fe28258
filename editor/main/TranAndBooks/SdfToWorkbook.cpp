/*
 * Converts SDF files to two-sheet workbooks. WriteSdfWorkbook checks that the rows fit one sheet,
 * then fills a MemoDataBook whose time and value callbacks map a flat row number to a burst and a
 * sample, loading each burst when its first row is asked for. ConvertSdfFilesToWorkbooks runs per
 * file: header and cut check, save dialog, overwrite question, header again, writing, then
 * read-back and an offer to view. It returns how many workbooks were written.
 */
#include "editor/main/TranAndBooks/SdfToWorkbook.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/OverwriteQuestion.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/workbook/Books.h"

namespace tranbooks {

const char* const kMsgUnitsQuestion = "単位を括弧書きで項目名につけて表示しますか。\n"
                                      "「いいえ」を選択すると、項目名と単位を２行にわけて保存します。";
const char* const kMsgOverwrite = "同名のファイルが存在します。上書きしてよろしいですか。";
const char* const kMsgBookDone = "Excelファイルに変換しました。";
const char* const kMsgViewBook = "ファイルを見ますか。";

std::string WorkbookNameFor(const std::string& chosen) {
    // "a" becomes "a.xls"; "a.xlsx" is kept.
    return core::ExtractFileExt(chosen).empty() ? chosen + ".xls" : chosen;
}

bool WriteSdfWorkbook(core::SDFdata& sdf, const std::string& source, const std::string& path,
                      bool unitsInName, core::ProgressSink& progress) {
    const int64_t ns = sdf.NS, bursts = sdf.Iteration;
    // Computed in 64 bits: NS 1000 times 2000 bursts gives 2,000,000 rows, past the limit.
    const int64_t rows = ns * bursts;
    // One heading row when units go into the names, two otherwise: 1,048,575 data rows fit only
    // with units in the names.
    if (ns < 0 || bursts < 0 || rows + (unitsInName ? 1 : 2) > kMaxSheetRows)
        throw core::RangeError("データが" + std::to_string(rows) + "行あり、シートに収まりません（" +
                               std::to_string(kMaxSheetRows) + "行まで）。");
    // Both steps are in days, the unit of the time values.
    const long double burstStep =
        static_cast<long double>(sdf.BurstInterval) * core::TimeUnitAt(sdf.BurstInterUnit).days;
    const long double sampleStep =
        static_cast<long double>(sdf.DT) * core::TimeUnitAt(sdf.SampInterUnit).days;
    sdf.SDFfile = source;

    workbook::MemoDataBook d;
    d.sheets = 2;
    d.unitsInName = unitsInName;
    d.rounded = false;
    d.comment = sdf.Comment;
    for (int c = 0; c < sdf.Nch; ++c) {
        d.items.push_back(sdf.ChItem[static_cast<std::size_t>(c)]);
        d.units.push_back(sdf.ChScale[static_cast<std::size_t>(c)]);
    }
    // After the check rows lie below kMaxSheetRows, so they fit int32.
    d.samples = static_cast<int32_t>(rows);
    d.timeFormat = workbook::SDFTimeFormat(sdf.SampInterUnit, 3);
    const core::TDateTime start = sdf.StartTime;
    // Row s lies in burst s / ns at sample s % ns: with ns 100, row 250 is start + 2 burst steps +
    // 50 sample steps.
    d.timeOf = [=](int32_t s) {
        const int64_t b = s / ns, i = s % ns;
        return static_cast<core::TDateTime>(start + b * burstStep + i * sampleStep);
    };
    // -1 means no burst loaded yet; rows asked for in order load each burst once.
    int64_t loaded = -1;
    d.value = [&](int32_t s, int c) {
        const int64_t b = s / ns;
        if (b != loaded) {
            std::string wrong;
            // Messages raised while loading are collected in wrong and become a FileError naming
            // the burst, counted from 1.
            if (!core::ReadHoldingMessages(
                    sdf, [&] { return sdf.LoadBlockData(static_cast<int>(b)); }, wrong))
                throw core::FileError(core::ReadFailureText(
                    "バースト " + std::to_string(b + 1) + " を読めません。", wrong, source));
            loaded = b;
        }
        return sdf.Value(c, static_cast<int>(s % ns));
    };
    auto book = workbook::NewWorkbook();
    // A cancelled fill returns before SaveAs, so no file is saved.
    if (!workbook::FillMemoDataBook(*book, d, &progress)) return false;
    book->SaveAs(path);
    return true;
}

int ConvertSdfFilesToWorkbooks(core::SDFdata& sdf, const std::vector<std::string>& files, bool unitsInName,
                               const TBookChoices& choices, workbook::XlsNotice& notice) {
    int written = 0;
    core::ProgressSink& progress = sdf.Progress();
    for (const std::string& chosen : files) {
        std::string source = chosen;
        try {
            // The unread samples of a cut-short file are not missing
            // observations: the file is not converted, which is told before
            // the header dialog would announce bursts it does not hold.
            if (!sdf.ExecLoadHeader(source)) continue;
            core::SourceReport report;
            report.Source = source;
            report.Output = WorkbookNameFor(core::ChangeFileExt(source, ".xlsx"));
            report.Announced = sdf.Iteration;
            report.Held = sdf.BurstsInFile();
            // A file holding fewer bursts than announced is reported and skipped.
            if (report.SourceCut()) {
                core::TellSourceReport(sdf.Prompt(), report, {});
                continue;
            }
            // A false from LoadHeader ends the whole command, not just this file.
            if (!sdf.LoadHeader(source)) break;
        } catch (const std::exception& e) {
            sdf.Prompt().MessageDlg(core::NamingFile(e.what(), source), core::MsgType::Error,
                                    core::Buttons::Ok);
            continue;
        }
        std::string path = core::ChangeFileExt(source, ".xlsx");
        // A missing chooser, a cancel or an empty path ends the command.
        if (!choices.chooseSave || !choices.chooseSave(path) || path.empty()) break;
        path = WorkbookNameFor(path);
        // The save dialog does not ask: an older workbook is replaced only
        // when the user says so; "いいえ" leaves it and goes to the next file.
        if (core::FileExists(path) &&
            sdf.Prompt().MessageDlg(core::OverwriteQuestion(kMsgOverwrite, path), core::MsgType::Warning,
                                    core::Buttons::YesNo) != core::mrYes)
            continue;
        try {
            // The header is loaded again after the dialogs; a failure here skips the file as
            // before.
            if (!sdf.ExecLoadHeader(source)) continue;
        } catch (const std::exception& e) {
            sdf.Prompt().MessageDlg(core::NamingFile(e.what(), source), core::MsgType::Error,
                                    core::Buttons::Ok);
            continue;
        }
        notice.TellOnce(path, sdf.Prompt());
        progress.Reset("ただ今、データの変換中．．．．");
        core::SourceReport report;
        report.Source = source;
        report.Output = path;
        // Kept for the read-back, which needs the samples per burst.
        const int burstSamples = sdf.NS;
        bool done = false;
        try {
            done = WriteSdfWorkbook(sdf, source, path, unitsInName, progress);
        } catch (const core::StorageUnconfirmed& e) {
            // The workbook is in place: said as such, not as a failure.
            progress.Hide();
            sdf.Prompt().MessageDlg(e.what(), core::MsgType::Warning, core::Buttons::Ok);
            // Counted as written, since the workbook exists.
            ++written;
            continue;
        } catch (const std::exception& e) {
            progress.Hide();
            // The file is named once: a write failure's own text names it already.
            const std::string why = e.what();
            sdf.Prompt().MessageDlg("Excelファイルに変換できませんでした。\n" +
                                        (why.find(path) == std::string::npos ? path + "\n" + why : why),
                                    core::MsgType::Error, core::Buttons::Ok);
            continue;
        }
        progress.Hide();
        if (!done) break; // cancelled: nothing saved, the command ends
        // What the workbook holds, as its data sheet reads back.
        workbook::ReadBackMemoData(report, unitsInName, burstSamples);
        ++written;
        // A workbook that reads back short is still counted, but only the warning is shown.
        if (!report.ReadBackWhole()) {
            // Nothing to offer to open: the file was not seen.
            sdf.Prompt().MessageDlg(core::SourceOutputText(report), core::MsgType::Warning,
                                    core::Buttons::Ok);
            continue;
        }
        // The view is opened only on Yes and when a viewer was given.
        if (sdf.Prompt().MessageDlg(core::WholeOutputText(kMsgBookDone, report) + "\n" + kMsgViewBook,
                                    core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes &&
            choices.view)
            choices.view(path);
    }
    return written;
}

} // namespace tranbooks
