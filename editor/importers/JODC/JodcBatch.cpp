/*
 * Converts a list of JODC current-meter files one by one into SDF files and, for two or more
 * files, can keep an index workbook of what was converted. RunBatch first asks whether to index,
 * and may read an existing index so that records it already holds are skipped. Each file then goes
 * through LoadJODCHeader, ConvertJODCdata into the shared sdf and the header dialog's save; a
 * success in index mode appends an IndexEntry whose serial name comes from the count of entries.
 * Refusals, errors and written outputs are collected in the loop and shown together after it, with
 * the index workbook saved last.
 */
#include "editor/importers/JODC/JodcBatch.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace jodc {

namespace {

// The reason of a file skipped because the index holds it already.
const char kRegistered[] = "インデックスファイルに登録済みのデータのため、変換しませんでした。";

// Column headings in the order WriteIndexWorkbook writes columns 1 to 9; ReadIndexWorkbook finds
// each by its text, so a read workbook may order them differently.
const char* const kHeadings[9] = {"Index",        "Site name",     "Latitude_deg",
                                  "Latitude_min", "Longitude_deg", "Longitude_min",
                                  "Level",        "Starttime",     "Note"};

// A level at or above the missing-value limit marks a varying or unknown level; LevelOf and
// ReadIndexWorkbook store core::MissingValue for those.
bool Varying(double level) {
    return level >= core::MissingValueLimit;
}

// Gives one comparable level per header: the missing value when the level varies, otherwise the
// fixed level0.
double LevelOf(const Header& h) {
    return h.levelVaries ? core::MissingValue : h.level0;
}

// Restores the header dialog's auto mode however the run ends.
struct AutoModeGuard {
    core::SDFdata& sdf;
    // The flag as it stood before the loop, written back when the guard is destroyed.
    bool saved;
    ~AutoModeGuard() { sdf.isAutoMode = saved; }
};

} // namespace

// k is the zero-based count of entries so far: k = 0 gives JODC_CM0001, k = 12 gives JODC_CM0013;
// from k = 9999 the number grows past four digits.
std::string SerialName(int k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "JODC_CM%04d", k + 1);
    return buf;
}

std::vector<IndexEntry> ReadIndexWorkbook(const std::string& FL) {
    workbook::GridTable g;
    // A workbook that cannot be opened or has no sheet is reported as one FileError naming the
    // file.
    try {
        auto reader = workbook::OpenWorkbook(FL);
        if (reader->SheetNames().empty()) throw core::FormatError("no sheet");
        g = workbook::SheetToGrid(reader->ReadSheet(0), 1, 1, false);
    } catch (const core::Error&) {
        throw core::FileError("インデックスファイルが読み込めません。\n" + FL);
    }
    // Grid row 0 is the title row, row 1 the headings; the sheet's used range
    // may start right of column A, so headings are looked up across the row.
    int col[9];
    for (int i = 0; i < 9; ++i) {
        col[i] = -1;
        for (int c = 0; c < g.colCount; ++c)
            if (g.Cell(c, 1) == kHeadings[i]) {
                col[i] = c;
                break;
            }
        // A missing heading raises a FormatError with its own message instead of the FileError
        // that names the file.
        if (col[i] < 0) throw core::FormatError("インデックスファイルに必要な情報がありません。");
    }
    std::vector<IndexEntry> out;
    try {
        // Data rows start at grid row 2; a bad number or date in any one row rejects the whole
        // workbook.
        for (int r = 2; r < g.rowCount; ++r) {
            IndexEntry e;
            e.index = g.Cell(col[0], r);
            e.site = g.Cell(col[1], r);
            e.note = g.Cell(col[8], r);
            // Whole degrees plus minutes divided by 60: 35 and 30.6 give 35.51 degrees.
            e.latitude = core::StrToInt(g.Cell(col[2], r)) +
                         static_cast<double>(core::StrToFloat(g.Cell(col[3], r))) / 60;
            e.longitude = core::StrToInt(g.Cell(col[4], r)) +
                          static_cast<double>(core::StrToFloat(g.Cell(col[5], r))) / 60;
            // An empty or non-numeric level cell gives the missing value, the mark of a varying
            // level.
            long double level = 0;
            e.level = core::TryStrToFloat(g.Cell(col[6], r), level) ? static_cast<double>(level)
                                                                    : core::MissingValue;
            e.start = core::StrToDateTime(g.Cell(col[7], r));
            out.push_back(std::move(e));
        }
    } catch (const core::Error&) {
        throw core::FileError("インデックスファイルが読み込めません。\n" + FL);
    }
    return out;
}

// Cells are 1-based here: the title goes in row 1, the headings in row 2 and entries from row 3.
void WriteIndexWorkbook(const std::string& FL, const std::vector<IndexEntry>& entries) {
    auto w = workbook::NewWorkbook();
    const int s = w->AddSheet();
    w->SetSheetName(s, "data");
    w->SetCell(s, 1, 1, workbook::CellValue::Text("JODC current meter data"));
    for (int i = 0; i < 9; ++i)
        w->SetCell(s, 2, i + 1, workbook::CellValue::Text(kHeadings[i]));
    int row = 3;
    for (const auto& e : entries) {
        // Degrees are truncated toward zero and the rest written as minutes: 35.51 becomes 35 and
        // about 30.6, which the reader sums back.
        const double latD = std::trunc(e.latitude), lonD = std::trunc(e.longitude);
        w->SetCell(s, row, 1, workbook::CellValue::Text(e.index));
        w->SetCell(s, row, 2, workbook::CellValue::Text(e.site));
        w->SetCell(s, row, 3, workbook::CellValue::Int(static_cast<int64_t>(latD)));
        w->SetCell(s, row, 4, workbook::CellValue::Float((e.latitude - latD) * 60));
        w->SetCell(s, row, 5, workbook::CellValue::Int(static_cast<int64_t>(lonD)));
        w->SetCell(s, row, 6, workbook::CellValue::Float((e.longitude - lonD) * 60));
        // A varying level leaves the Level cell empty, and ReadIndexWorkbook turns that back into
        // the missing value.
        if (!Varying(e.level)) w->SetCell(s, row, 7, workbook::CellValue::Float(e.level));
        // The format has no seconds, so a start read back may differ from the header's by under a
        // minute.
        w->SetCell(s, row, 8, workbook::CellValue::Text(core::FormatDateTime("yyyy/mm/dd hh:nn", e.start)));
        w->SetCell(s, row, 9, workbook::CellValue::Text(e.note));
        ++row;
    }
    w->AutoFitColumns(s);
    w->SaveAs(FL);
}

// A header matches an entry when position agrees within 1e-6 degrees, start within 30 seconds
// (30/86400 day) and level either varies in both or is fixed in both within 0.05 m; 100.0 and
// 100.04 match, while a fixed level never matches a varying one.
bool IsRegisteredInIndex(const std::vector<IndexEntry>& entries, const Header& h) {
    const double level = LevelOf(h);
    for (const auto& e : entries) {
        const bool sameLevel = Varying(level) || Varying(e.level) ? Varying(level) == Varying(e.level)
                                                                  : std::fabs(level - e.level) <= 0.05;
        if (std::fabs(e.latitude - h.latitude) <= 1e-6 && std::fabs(e.longitude - h.longitude) <= 1e-6 &&
            sameLevel && std::fabs(e.start - h.startTime) <= 30.0 / 86400)
            return true;
    }
    return false;
}

BatchResult RunBatch(const std::vector<std::string>& files, const Options& o, bool autoMode,
                     CodeTables& tables, core::SDFdata& sdf, const BatchServices& sv) {
    BatchResult res;
    // An empty list, a cancelled question or an unreadable existing index returns with started
    // still false.
    if (files.empty()) return res;
    core::Prompter& prompter = sv.prompter ? *sv.prompter : sdf.Prompt();
    // In index mode every output goes to the first file's directory, wherever the other files are.
    const std::string dir = std::filesystem::path(files[0]).parent_path().string();
    bool indexMode = false;
    bool extend = false;
    std::string idx;
    std::vector<IndexEntry> entries;
    // Only two or more files bring up the index question; a single file always converts to its own
    // name with .sdf.
    if (files.size() >= 2) {
        const int a =
            prompter.MessageDlg("複数のファイルを変換します。\n変換ファイル名をJODC_CM+通し番号として、"
                                "インデックスファイルを作成しますか。",
                                core::MsgType::Confirmation, core::Buttons::YesNoCancel);
        if (a == core::mrCancel) return res;
        // When there is no save dialog or no file is chosen, the run goes on without an index.
        if (a == core::mrYes && sv.saveIndexDialog) {
            if (auto chosen = sv.saveIndexDialog(dir, "JODC_CMIndex.xlsx")) {
                idx = *chosen;
                indexMode = true;
                if (std::filesystem::exists(idx) &&
                    prompter.MessageDlg(
                        core::NamingFile(
                            "同名のインデックスファイルがすでに存在します。\n既存インデックスファ"
                            "イルに未登録のデータファイルのみを変換・登録しますか。",
                            idx),
                        core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes) {
                    extend = true;
                    try {
                        entries = ReadIndexWorkbook(idx);
                    } catch (const core::Error& e) {
                        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
                        return res;
                    }
                }
                // "いいえ": the old index is replaced when the new one is saved.
            }
        }
    }
    res.started = true;
    // Each file not converted, with its reason and the older output of its
    // name that stays; a refusal the window has shown already is not told
    // again.
    const auto refuse = [&](const std::string& FL, const std::string& reason, bool olderStays) {
        if (sv.toldBefore && sv.toldBefore(FL, reason)) return;
        std::string text = core::NamingFile(reason, FL);
        if (olderStays) {
            const std::string kept =
                core::OlderOutputKept(std::filesystem::path(FL).replace_extension(".sdf").string());
            text += kept; // on its own line, after the file
        }
        res.refusals.push_back(std::move(text));
    };
    // The guard restores isAutoMode even when an exception leaves the loop.
    AutoModeGuard guard{sdf, sdf.isAutoMode};
    std::vector<core::SourceReport> written; // told together when the run ends
    const int n = static_cast<int>(files.size());
    for (int i = 0; i < n; ++i) {
        if (sv.onFile) sv.onFile(i, n);
        const std::string& FL = files[static_cast<std::size_t>(i)];
        std::string err;
        bool accepted = false;
        Header h;
        core::SourceReport doubtful; // a last value stored missing, told with the output
        try {
            // A header or conversion failure lands in err and leaves accepted false, so the file
            // is refused.
            h = LoadJODCHeader(FL, tables, o.positionFormat, sv.needDataTypes);
            if (sv.onHeader) sv.onHeader(h);
            // A file already registered is skipped with err empty, which later selects kRegistered
            // as its reason.
            if (!(extend && IsRegisteredInIndex(entries, h))) {
                err = ConvertJODCdata(FL, h, o, sdf, &doubtful);
                accepted = true;
            }
        } catch (const core::Error& e) {
            err = e.what();
        }
        const std::string name = std::filesystem::path(FL).filename().string();
        if (accepted) {
            // Entries grow only on a successful save, so serial numbers continue after an extended
            // index's entries and a failed file uses up no number.
            const std::string out =
                indexMode
                    ? (std::filesystem::path(dir) / (SerialName(static_cast<int>(entries.size())) + ".sdf"))
                          .string()
                    : std::filesystem::path(FL).replace_extension(".sdf").string();
            // A non-empty err here holds ConvertJODCdata's warnings; they are listed, but the file
            // is still saved.
            if (!err.empty()) res.errors += name + "\r\n" + err + "\r\n";
            sdf.EditFileName = out;
            sdf.isAutoMode = autoMode;
            // A value stored missing is told before the header dialog, where
            // the user decides (unattended, with the outputs at the end).
            if (!autoMode && !doubtful.CutValue.empty())
                prompter.MessageDlg(core::CutValueText(doubtful) + "\n" + FL, core::MsgType::Warning,
                                    core::Buttons::Ok);
            core::SaveSession save(sdf);
            // A header dialog closed other than with OK skips the file: it counts neither as
            // converted nor as a failure.
            if (sdf.SaveHeader(core::flkdSDF) == core::mrOk) {
                std::string failure;
                try {
                    core::SourceReport report = doubtful;
                    report.Source = FL;
                    report.Output = sdf.SaveFileName;
                    if (sdf.WriteSDFData(0)) {
                        // The session is committed only after WriteSDFData has succeeded.
                        save.Commit();
                        report.ReadBack();
                        written.push_back(report);
                    } else
                        failure = core::WriteFailureText(out, 0);
                } catch (const core::FileError& e) {
                    failure = e.what();
                }
                if (!failure.empty()) {
                    res.errors += name + "\r\n" + failure + "\r\n";
                    ++res.failures;
                    refuse(FL, failure, false);
                } else {
                    ++res.converted;
                    if (indexMode) {
                        IndexEntry e;
                        // The same serial as the output name above, since no entry was added in
                        // between.
                        e.index = SerialName(static_cast<int>(entries.size()));
                        e.site = h.area;
                        e.latitude = h.latitude;
                        e.longitude = h.longitude;
                        e.level = LevelOf(h);
                        e.start = h.startTime;
                        e.note = "観測機関：" + h.organization + "; 深度基準：" + h.levelBase;
                        entries.push_back(std::move(e));
                    }
                }
            }
        } else {
            res.errors += name + "\r\n" + err + "\r\n";
            ++res.failures;
            // A file found in the index has no error of its own.
            refuse(FL, err.empty() ? std::string(kRegistered) : err, !indexMode);
        }
        // Holds only the last file's outcome; it is empty when that file had no error and no
        // warning.
        res.lastError = err.empty() ? err : core::NamingFile(err, FL);
        // Cancelling takes effect after the current file, and the index is still saved with what
        // was converted.
        if (sv.cancelled && sv.cancelled()) break;
    }
    // The outputs written are told with the index's outcome, in one box.
    const std::string outputs = core::WrittenOutputsText(written);
    const auto withOutputs = [&](std::string text) { return outputs.empty() ? text : text + "\n" + outputs; };
    if (indexMode) {
        try {
            WriteIndexWorkbook(idx, entries);
            res.indexFile = idx;
            prompter.MessageDlg(withOutputs("インデックスファイル" +
                                            std::filesystem::path(idx).filename().string() +
                                            "を保存しました。"),
                                core::MsgType::Confirmation, core::Buttons::Ok);
        } catch (const core::Error& e) {
            // The SDF files written stay; only the index is missing.
            prompter.MessageDlg(
                withOutputs(std::string("インデックスファイルを保存できませんでした。\n") + e.what()),
                core::MsgType::Error, core::Buttons::Ok);
        }
    } else if (!outputs.empty()) {
        // The box turns to a warning when any written output has parts it could not read back.
        const bool allRead = std::all_of(written.begin(), written.end(),
                                         [](const core::SourceReport& r) { return r.Unread.empty(); });
        prompter.MessageDlg(outputs, allRead ? core::MsgType::Information : core::MsgType::Warning,
                            core::Buttons::Ok);
    }
    if (!res.errors.empty() && sv.showErrors) sv.showErrors(res.errors);
    if (!res.refusals.empty())
        prompter.MessageDlg(RefusalsText(res.refusals), core::MsgType::Error, core::Buttons::Ok);
    return res;
}

// Lists at most eight reasons: eleven refusals list eight and tell of three others.
std::string RefusalsText(const std::vector<std::string>& refusals) {
    constexpr std::size_t kListed = 8;
    if (refusals.empty()) return {};
    std::string text = "以下の" + std::to_string(refusals.size()) + "個のファイルは変換できませんでした。";
    for (std::size_t k = 0; k < refusals.size() && k < kListed; ++k)
        text += (k == 0 ? "\n" : "\n\n") + refusals[k];
    if (refusals.size() > kListed)
        text += "\n\nほか" + std::to_string(refusals.size() - kListed) +
                "個のファイルの理由は「変換エラー報告」のページにあります。";
    return text;
}

} // namespace jodc
