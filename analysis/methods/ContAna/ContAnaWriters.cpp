// The statistics file: an SDF file of one sample per burst, a CSV file with
// a time column or a workbook.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"
#include "core/workbook/Books.h"
#include "core/workbook/Workbook.h"

#include <algorithm>

namespace contana {

using detail::kMissing;
using detail::Missing;
using detail::U;

namespace {

// Message texts shown after an Excel save.
const char* const kExcelSaved = "Excelファイルに変換しました。";
const char* const kShowWorkbook = "ファイルを見ますか。";

// Removes trailing blanks only; other whitespace stays, and an empty string stays empty.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

// Offers new scales for the items whose values a 16-bit sample cannot hold.
void ContAna::FitScalesToValues(std::vector<OutputItem>& items) {
    // dstat is row-major, with burst b and item c at b·n + c. For each item, the minimum and
    // maximum over its non-missing burst values are checked against the current A and B. If they
    // would fall outside the 16-bit raw range, the user is asked whether to take a new A and B.
    // Items whose values are all missing are skipped. An A of 0 always goes to the question.
    const std::size_t n = items.size();
    const int rows = BlockCount;
    auto at = [&](int b, std::size_t c) { return static_cast<double>(dstat[U(b) * n + c]); };
    ShowState("範囲チェック中....");
    for (std::size_t c = 0; c < n; ++c) {
        double mn = kMissing, mx = -kMissing;
        bool any = false;
        for (int b = 0; b < rows; ++b) {
            const double v = at(b, c);
            if (Missing(v)) continue;
            any = true;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
        if (!any) continue;
        OutputItem& it = items[c];
        if (it.A != 0) {
            // lo and hi are the raw values the extremes would need. Taking min and max handles a
            // negative A, which swaps them.
            const double lo = (mn - it.B) / it.A, hi = (mx - it.B) / it.A;
            if (!(std::min(lo, hi) < -32768.0) && !(std::max(lo, hi) > 32767.0)) continue;
        }
        const std::string q = TrimRight(it.Name) + "のデータが整数化可能な範囲を超えました。" + "\n" +
                              "範囲:" + core::FormatGeneral(mn, 7) + "～" + core::FormatGeneral(mx, 7) +
                              "\n" + "係数AとBの値を自動修正し、すべてのデータを変換できるようにしますか。";
        if (!Ask(q, core::MsgType::Confirmation)) continue;
        if (mx > mn) {
            // For example, mn = -5 and mx = 60 give A = 65/65532 and B = 60 − 32.5 = 27.5. The raw
            // values are then 32766 for 60 and -32766 for -5, one step inside each 16-bit limit.
            it.A = static_cast<float>((mx - mn) / 65532.0);
            it.B = static_cast<float>(mx - static_cast<double>(it.A) * 32766.0);
        } else {
            // Equal values: any scale holds them; the value becomes the offset.
            if (it.A == 0) it.A = 1;
            it.B = static_cast<float>(mx);
        }
    }
}

// The statistics table as one burst of one sample per analysed burst.
void ContAna::StoreRows(core::SDFdata& out, core::TDateTime start, std::size_t n) {
    const int rows = BlockCount;
    auto at = [&](int b, std::size_t c) { return static_cast<double>(dstat[U(b) * n + c]); };
    out.ReserveMemArea();
    int errors = 0;
    std::string lines;
    const long double step = core::TimeUnitAt(out.SampInterUnit).days * out.DT;
    for (int b = 0; b < rows; ++b)
        for (std::size_t c = 0; c < n; ++c) {
            const double v = at(b, c);
            int16_t raw = core::ErrCode;
            if (!Missing(v)) {
                try {
                    raw = core::ToRawSample(v, out.A[c], out.B[c]);
                } catch (const core::Error&) {
                    if (++errors <= 10)
                        lines += "\n" +
                                 core::FormatDateTime("yyyy/mm/dd hh:nn:ss",
                                                      static_cast<double>(start + b * step)) +
                                 ", " + out.ChItem[c] + "の値=" + core::FormatGeneral(v, 5);
                }
            }
            out.DataInt[c][U(b)] = raw;
        }
    if (errors > 0)
        Svc.Prompter->MessageDlg(
            std::to_string(errors) +
                "個のデータで整数変換エラーが発生しました。\n係数A, Bの値を修正する必要があります。" + lines,
            core::MsgType::Warning, core::Buttons::Ok);
}

// The output header takes the source's burst interval as its sample interval and the burst count
// as its sample count. For SDF and CSV, the item scales may be refitted first. Excel returns
// before any raw conversion, so its cells keep the double values.
bool ContAna::SaveStatisticsFile(std::vector<OutputItem>& items) {
    const core::SDFdata& in = *Svc.Sdf;
    const int form = Settings.RadioGroupFileForm;
    const std::string path = Settings.EditFileName;
    const std::size_t n = items.size();
    const int rows = BlockCount;
    if (form != ffExcel) FitScalesToValues(items);

    core::SDFdata out;
    out.SetPrompter(Svc.Prompter);
    out.Comment = Settings.Memo1;
    core::TDateTime start = BurstStart(Settings.ScrollBar1);
    // When the displayed start text parses, it replaces the start computed on the line above.
    core::TryStrToDateTime(BurstStartText(Settings.ScrollBar1), start);
    out.StartTime = start;
    out.DT = in.BurstInterval;
    out.SampInterUnit = in.BurstInterUnit;
    out.NS = rows;
    // At most kMaxChannels items become channels; any further items get no channel.
    out.Nch = static_cast<int16_t>(std::min<std::size_t>(n, core::kMaxChannels));
    out.Nch2 = 0;
    out.Iteration = 1;
    out.BurstInterval = in.BurstInterval;
    out.BurstInterUnit = in.BurstInterUnit;
    for (std::size_t c = 0; c < n && c < core::kMaxChannels; ++c) {
        out.ChItem[c] = TrimRight(items[c].Name);
        out.ChScale[c] = TrimRight(items[c].Unit);
        out.A[c] = items[c].A;
        out.B[c] = items[c].B;
    }
    ShowState("保存中....");
    if (form == ffExcel) return SaveExcel(path, items);

    StoreRows(out, start, n);
    // The table is one burst, a sample per burst analysed (the source
    // announces no bursts of its own to it), told as read back from it.
    Saved = core::SourceReport{};
    Saved.Output = path;
    if (form == ffCSV) {
        try {
            out.SaveDataInCSVWithTime(path);
        } catch (const core::Error& e) {
            Error(e.what());
            return false;
        }
        // Its rows after the names, units and coefficients.
        Saved.ReadBackTable(3);
        return true; // told when the run ends
    }
    // The new file is complete before it replaces one of the same name.
    try {
        // Commit is reached only after both the header and the data are written; every failure
        // returns or throws before it.
        core::SaveSession save(out);
        out.BeginSave(path);
        if (!out.SaveSDFHeader(path)) {
            Error(out.HeaderWriteFailure(path));
            return false;
        }
        out.SaveFileName = path;
        if (!out.WriteSDFData(0)) {
            Error(core::WriteFailureText(path, 0));
            return false;
        }
        save.Commit();
    } catch (const core::Error& e) {
        Error(e.what());
        return false;
    }
    Saved.ReadBack();
    return true;
}

bool ContAna::SaveExcel(const std::string& path, const std::vector<OutputItem>& items) {
    const std::size_t n = items.size();
    const int rows = BlockCount;
    try {
        // A NewWorkbook service replaces the default workbook factory when one is set.
        std::unique_ptr<workbook::WorkbookWriter> wb =
            Svc.NewWorkbook ? Svc.NewWorkbook() : workbook::NewWorkbook();
        // Sheet indices 1 and 2 are used below, so at least two sheets must exist.
        while (wb->SheetCount() < 2)
            wb->AddSheet();
        wb->SetSheetName(1, "memo");
        wb->SetCell(1, 1, 1, workbook::CellValue::Text(Settings.Memo1));
        wb->SetColumnWidth(1, 1, 100);
        wb->AutoFitColumn(1, 1);
        wb->SetRowHeight(1, 1, 50);
        wb->AutoFitRow(1, 1);
        wb->SetSheetName(2, "data");
        wb->SetCell(2, 1, 1, workbook::CellValue::Text("Time"));
        for (std::size_t c = 0; c < n; ++c) {
            const std::string name = TrimRight(items[c].Name), unit = TrimRight(items[c].Unit);
            wb->SetCell(2, 1, static_cast<int>(c) + 2,
                        workbook::CellValue::Text(unit.empty() ? name : name + " (" + unit + ")"));
        }
        for (int b = 0; b < rows; ++b) {
            // Burst b sits in row b + 2 under the header row. Its time comes from
            // BurstStart(ScrollBar1 + b), so the first row is the first analysed burst.
            wb->SetCell(2, b + 2, 1, workbook::CellValue::Date(BurstStart(Settings.ScrollBar1 + b)));
            for (std::size_t c = 0; c < n; ++c) {
                const double v = dstat[U(b) * n + c];
                // Missing values stay empty cells.
                if (!Missing(v))
                    wb->SetCell(2, b + 2, static_cast<int>(c) + 2, workbook::CellValue::Float(v));
            }
        }
        const char* format = "yyyy/m/d hh:mm:ss";
        // The time column's format depends on the source's burst-interval unit code. Codes not
        // listed keep the default with seconds.
        switch (Svc.Sdf->BurstInterUnit) {
        case 0:
        case 1:
            format = "yyyy/m/d hh:mm:ss.000";
            break;
        case 3:
        case 4:
            format = "yyyy/m/d hh:mm";
            break;
        case 5:
        case 6:
            format = "yyyy/m/d";
            break;
        case 7:
        case 8:
            format = "yyyy";
            break;
        default:
            break;
        }
        // The guard avoids a format range from row 2 to row 1 when no burst was analysed.
        if (rows > 0) wb->SetNumberFormat(2, 2, 1, rows + 1, 1, format);
        wb->AutoFitColumns(2);
        wb->Activate(1);
        // The xls notice is given at most once for the life of this object.
        if (workbook::FileFormatFor(path) == workbook::kFormatXls && !xlsToldOnce_) {
            workbook::XlsNotice notice;
            notice.TellOnce(path, *Svc.Prompter);
            xlsToldOnce_ = true;
        }
        wb->SaveAs(path);
    } catch (const core::Error& e) {
        Error(std::string("ファイルを保存できませんでした。\n") + e.what());
        return false;
    }
    Saved = core::SourceReport{};
    Saved.Output = path;
    // A failed read-back shows only a warning. The save still counts as done, so the result is
    // true.
    workbook::ReadBackMemoData(Saved, true, rows);
    if (!Saved.ReadBackWhole()) {
        // Nothing to offer to open: the file was not seen.
        Svc.Prompter->MessageDlg(detail::CutNote(*Svc.Sdf) + detail::SavedText({}, Saved),
                                 core::MsgType::Warning, core::Buttons::Ok);
        return true;
    }
    // The workbook opens only when the user answers yes and an OpenInDesktop service is set.
    if (Svc.Prompter->MessageDlg(detail::CutNote(*Svc.Sdf) + detail::SavedText(kExcelSaved, Saved) + "\n" +
                                     kShowWorkbook,
                                 core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes &&
        Svc.OpenInDesktop)
        Svc.OpenInDesktop(path);
    return true;
}

} // namespace contana
