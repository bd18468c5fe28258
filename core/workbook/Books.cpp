/*
 * Builds and reads back the workbooks the programs save. FillMemoDataBook lays one burst out on a
 * "memo" sheet and a "data" sheet through a WorkbookWriter, reporting to an optional progress sink
 * that can cancel it. SaveSDFBurstAsWorkbook maps an SDFdata burst onto a MemoDataBook, fills a
 * new workbook and saves it only if not cancelled. ReadBackMemoData reopens the file a save put in
 * place and counts its sample rows, bursts and empty trailing rows into a SourceReport.
 * SaveTableInWorkbook copies every sheet's cell values of an existing workbook into a new one and
 * then writes a table into the named sheet.
 */
#include "core/workbook/Books.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/workbook/Readers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace workbook {

// Rounds by formatting with 5 significant digits and parsing back, so 3.14159265 becomes 3.1416.
double RoundTo5Digits(double v) {
    return static_cast<double>(core::StrToFloat(core::FormatGeneral(v, 5)));
}

// Sheets are numbered from 1. Sheets are added until at least d.sheets exist, and sheets 1 and 2
// are filled.
bool FillMemoDataBook(WorkbookWriter& book, const MemoDataBook& d, core::ProgressSink* progress) {
    while (book.SheetCount() < d.sheets)
        book.AddSheet();
    book.SetSheetName(1, "memo");
    book.SetCell(1, 1, 1, CellValue::Text(d.comment));
    book.SetColumnWidth(1, 1, 100);
    book.AutoFitColumn(1, 1);
    book.SetRowHeight(1, 1, 50);
    book.AutoFitRow(1, 1);

    book.SetSheetName(2, "data");
    book.SetCell(2, 1, 1, CellValue::Text("Time"));
    const int channels = static_cast<int>(d.items.size());
    for (int c = 0; c < channels; ++c) {
        const std::string& item = d.items[static_cast<std::size_t>(c)];
        const std::string unit = static_cast<std::size_t>(c) < d.units.size()
                                     ? d.units[static_cast<std::size_t>(c)]
                                     : std::string();
        // With unitsInName, row 1 holds "item (unit)" and a channel without a unit shows the item
        // alone. Otherwise units go in row 2, and only for channels that have an entry in d.units.
        if (d.unitsInName) {
            book.SetCell(2, 1, c + 2, CellValue::Text(unit.empty() ? item : item + " (" + unit + ")"));
        } else {
            book.SetCell(2, 1, c + 2, CellValue::Text(item));
            if (static_cast<std::size_t>(c) < d.units.size())
                book.SetCell(2, 2, c + 2, CellValue::Text(unit));
        }
    }
    // The first sample row follows the head rows: 2 with units in the names, 3 with a unit row.
    const int firstRow = d.unitsInName ? 2 : 3;
    int lastPercent = -1;
    for (int32_t s = 0; s < d.samples; ++s) {
        const int row = s + firstRow;
        // For a 1 s step, stepDays is 1/86400, so sample 10 falls at startTime + 10/86400 unless
        // timeOf gives the time.
        book.SetCell(
            2, row, 1,
            CellValue::Date(d.timeOf ? d.timeOf(s) : d.startTime + static_cast<double>(s) * d.stepDays));
        for (int c = 0; c < channels; ++c) {
            double v = d.value(s, c);
            // Missing and non-finite values are never written, so their cells stay empty.
            if (!core::IsMissing(v) && std::isfinite(v))
                book.SetCell(2, row, c + 2, CellValue::Float(d.rounded ? RoundTo5Digits(v) : v));
        }
        if (progress) {
            // The product is computed in 64 bits so that 100 * samples cannot overflow. With 3
            // samples the bar gets 33, 66 and 100, and it is called only when the whole percent
            // changes.
            int percent = static_cast<int>(100LL * (s + 1) / d.samples);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress->BarPosition(percent);
            }
            // The cancel flag is checked after every sample. A cancel returns before the time
            // format and activation.
            if (progress->IsCancelled()) return false;
        }
    }
    // The format covers column 1 from firstRow to firstRow + samples - 1. With no samples that
    // range would be empty, so the step is skipped.
    if (d.samples > 0 && !d.timeFormat.empty())
        book.SetNumberFormat(2, firstRow, 1, d.samples + firstRow - 1, 1, d.timeFormat);
    book.AutoFitColumns(2);
    book.Activate(2);
    return true;
}

// Takes the commit this thread's last save left at r.Output and reads it back like the overload
// below.
void ReadBackMemoData(core::SourceReport& r, bool unitsInName, int64_t burstSamples, int64_t paddedFrom) {
    ReadBackMemoData(r, core::TakeCommit(r.Output), unitsInName, burstSamples, paddedFrom);
}

void ReadBackMemoData(core::SourceReport& r, const core::Committed& c, bool unitsInName, int64_t burstSamples,
                      int64_t paddedFrom) {
    // An empty target means nothing was put in place.
    if (c.target.empty()) return r.NotPlaced(r.Output);
    core::SourceReport::OnDisk held;
    std::string head;
    // A file found unreadable is still reported as placed, carrying only its reason and no counts.
    held.unread = core::UnreadableReason(c.target, &head);
    if (!held.unread.empty()) return r.Placed(c, held, paddedFrom);
    held.burstSamples = burstSamples;
    try {
        // Read as the format written: the writers write a zipped workbook,
        // under an ".xls" name too.
        auto reader = head.rfind("PK", 0) == 0 ? OpenXlsx(c.target) : OpenWorkbook(c.target);
        const auto& names = reader->SheetNames();
        const auto data = std::find(names.begin(), names.end(), "data");
        if (data != names.end()) {
            const SheetData sheet = reader->ReadSheet(static_cast<int>(data - names.begin()));
            // Sample s is on row firstRow + s of the sheet; `present` is in
            // row order, so the last rows come last.
            const int firstRow = unitsInName ? 2 : 3;
            // rows is the highest time row minus firstRow plus 1, so gaps inside the time column
            // still count. lastValueRow is the last row holding any value in columns 2 and beyond.
            int64_t rows = 0, lastValueRow = firstRow - 1;
            for (const SheetData::Cell& cell : sheet.present) {
                const int row = sheet.firstRow + cell.r;
                const int col = sheet.firstCol + cell.c;
                if (row < firstRow) continue;
                if (col == 1) rows = std::max<int64_t>(rows, row - firstRow + 1);
                if (col > 1) lastValueRow = std::max<int64_t>(lastValueRow, row);
            }
            if (burstSamples > 0 && rows > 0) {
                // The burst count rounds up. For example, firstRow 2, 250 rows, bursts of 100 and
                // last values on row 241 give 3 bursts. That leaves 251 - 241 = 10 empty end rows
                // plus 300 - 250 = 50 rows short, so 60 are missing.
                held.bursts = (rows + burstSamples - 1) / burstSamples;
                held.trailingMissing = std::max<int64_t>(0, firstRow + rows - 1 - lastValueRow);
                // A last burst shorter than the others is missing its end.
                held.trailingMissing += held.bursts * burstSamples - rows;
                // The missing count never exceeds one burst.
                held.trailingMissing = std::min(held.trailingMissing, burstSamples);
            }
        }
    } catch (const std::exception&) {
        // What could not be read back is not claimed.
        held = {};
        held.unread = "ファイルを読み取れませんでした。";
    }
    r.Placed(c, held, paddedFrom);
}

// Codes 0 and 1 get at least one decimal: secondDigits 3 gives "yyyy/m/d hh:mm:ss.000", while 0
// still gives ".0". Codes 2 to 6 drop fields step by step, and any other code keeps the year only.
std::string SDFTimeFormat(int unit, int secondDigits) {
    switch (unit) {
    case 0:
    case 1:
        return "yyyy/m/d hh:mm:ss." + std::string(static_cast<std::size_t>(std::max(secondDigits, 1)), '0');
    case 2:
        return "yyyy/m/d hh:mm:ss";
    case 3:
    case 4:
        return "yyyy/m/d hh:mm";
    case 5:
    case 6:
        return "yyyy/m/d";
    default:
        return "yyyy"; // months and years
    }
}

// The progress title is set before filling, so the bar runs under "<name>の保存中....". Each channel's
// ChItem and ChScale become its item and unit. The step is DT times the days of the sampling unit.
bool SaveSDFBurstAsWorkbook(const core::SDFdata& sdf, const std::string& path, core::ProgressSink& progress) {
    progress.Reset(core::ExtractFileName(path) + "の保存中....");
    MemoDataBook d;
    d.comment = sdf.Comment;
    for (int c = 0; c < sdf.Nch; ++c) {
        d.items.push_back(sdf.ChItem[static_cast<std::size_t>(c)]);
        d.units.push_back(sdf.ChScale[static_cast<std::size_t>(c)]);
    }
    d.startTime = sdf.StartTime;
    d.stepDays = static_cast<double>(sdf.DT * core::TimeUnitAt(sdf.SampInterUnit).days);
    d.samples = sdf.NS;
    d.timeFormat = SDFTimeFormat(sdf.SampInterUnit);
    // A channel or sample index outside DataInt reads as missing, so that cell stays empty instead
    // of being read out of range.
    d.value = [&sdf](int32_t s, int c) {
        if (static_cast<std::size_t>(c) >= sdf.DataInt.size() ||
            static_cast<std::size_t>(s) >= sdf.DataInt[c].size())
            return core::MissingValue;
        return sdf.Value(c, s);
    };
    auto book = NewWorkbook();
    // The file is saved only when filling was not cancelled. The window is hidden either way.
    bool done = FillMemoDataBook(*book, d, &progress);
    if (done) book->SaveAs(path);
    progress.Hide();
    return done;
}

namespace {
// Compares byte by byte with std::tolower, so names of different lengths never match.
bool SameSheetName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

// Every sheet of the existing workbook is rebuilt in a new workbook from its non-empty cell
// values, under the same name and at the same positions. The first sheet whose name matches
// `sheet` without regard to case becomes the target, and later matches are ignored.
void SaveTableInWorkbook(const std::vector<std::vector<std::string>>& table, const std::string& path,
                         const std::string& sheet) {
    auto reader = OpenWorkbook(path);
    auto book = NewWorkbook();
    int target = 0;
    const auto& names = reader->SheetNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        int n = book->AddSheet();
        book->SetSheetName(n, names[i]);
        if (target == 0 && SameSheetName(names[i], sheet)) target = n;
        SheetData data = reader->ReadSheet(static_cast<int>(i));
        for (const auto& cell : data.present)
            if (!cell.value.IsEmpty())
                book->SetCell(n, data.firstRow + cell.r, data.firstCol + cell.c, cell.value);
    }
    // No sheet matched, so the table gets a new last sheet under the given name.
    if (target == 0) {
        target = book->AddSheet();
        book->SetSheetName(target, sheet);
    }
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const std::string& text = table[r][c];
            long double v = 0;
            CellValue cell;
            // "12.5" becomes the number 12.5, while "4e38" stays text because it is above 3.0e38.
            // An empty text writes a default CellValue at its position, over whatever the copied
            // sheet held there.
            if (core::TryStrToFloat(text, v) && v <= 3.0e38L)
                cell = CellValue::Float(static_cast<double>(v));
            else if (!text.empty())
                cell = CellValue::Text(text);
            book->SetCell(target, static_cast<int>(r) + 1, static_cast<int>(c) + 1, cell);
        }
    }
    // The table's sheet is made active, and the rebuilt workbook replaces the file at path.
    book->Activate(target);
    book->SaveAs(path);
}

} // namespace workbook
