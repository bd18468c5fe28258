/*
 * Builds and reads back the batch summary table: the header and row texts are composed here field
 * by field, SummaryFile writes them to disk, and FillSummaryBook turns them into workbook cells. A
 * header and its data rows stay aligned only because HeaderLine and ItemRowText test the
 * StatChoice flags in the same order, so a column added to one must be added to the other at the
 * same place. Fields are joined by bare commas, which is why MemoField removes commas and line
 * breaks. SplitFields later depends on that when the workbook is filled.
 */
#include "analysis/main/batch/SummaryTable.h"

#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"
#include "core/workbook/Workbook.h"

#include <algorithm>
#include <cmath>

namespace batch {

namespace {

// Unit of wave-list property p: heights in u, slopes in u/t, periods in t,
// ratios none.
std::string WaveUnit(int p, const std::string& u, const std::string& t) {
    // p is w % 10 from HeaderLine, so for wave entry 14 the property is 4 and the unit is t;
    // properties 5 to 9 are ratios and get no unit.
    if (p <= 2) return u;
    if (p == 3) return u + "/" + t;
    if (p == 4) return t;
    return {};
}

// The missing marker core::ErrCode prints as "=", the same text ValueText uses, so FillSummaryBook
// leaves those cells empty.
std::string IntText(int32_t v) {
    return v == core::ErrCode ? std::string("=") : std::to_string(v);
}

// Splits on every comma with no quoting, so empty fields are kept: "a,,b" gives "a", "", "b", and
// an empty line gives one empty field. At most 999 fields are collected; once that many are found
// the rest of the line is not read.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    while (f.size() < 999) {
        size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            f.push_back(line.substr(start));
            break;
        }
        f.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return f;
}

} // namespace

// Any of the 40 wave-list entries or any of the five other wave statistics counts.
bool StatChoice::AnyWave() const {
    for (bool w : waves)
        if (w) return true;
    return Nw || Tp || AmpPlus || AmpMinus || StHmax;
}

std::string SecondsUnitText(bool siUnits) {
    return siUnits ? "s" : "sec";
}

// With t "s", "cm/s" gives "cm"; with t "sec" the "/s" rule does not apply, so "cm/s" gives
// "cm/s*sec".
std::string IntegralUnit(const std::string& u, const std::string& t) {
    if (t == "s") {
        auto pos = u.find("/s");
        if (pos != std::string::npos) return u.substr(0, pos);
    }
    return u + "*" + t;
}

// "Mean", "Ch1", "cm" gives "Mean of Ch1 (cm)"; an empty unit drops the parentheses.
std::string ColumnTitle(const std::string& s, const std::string& n, const std::string& u, bool rowPerItem) {
    if (rowPerItem) return s;
    std::string title = s + " of " + n;
    if (!u.empty()) title += " (" + u + ")";
    return title;
}

// The prefix columns come first, in the same order FileInfoText writes them.
std::string HeaderLine(const TableLayout& layout, const StatChoice& c, const std::vector<ItemName>& items,
                       const std::string& t, const std::array<std::string, 40>& symbols) {
    std::string line;
    if (layout.fileName) line += "DataFile,";
    if (layout.memo) line += "Memo,";
    if (layout.burstId) line += "Burst ID,";
    if (layout.startTime) line += "Start Time,";
    if (layout.rowPerItem) line += "Item,";
    std::vector<ItemName> titled = items;
    // With one row per item, each statistic is titled once and without item names. A single empty
    // ItemName stands for all items, while an empty item list still produces no statistic columns.
    if (layout.rowPerItem) titled.assign(items.empty() ? 0 : 1, ItemName{});
    for (const auto& it : titled) {
        auto add = [&](bool on, const std::string& s, const std::string& u) {
            if (on) line += ColumnTitle(s, it.name, u, layout.rowPerItem) + ",";
        };
        const std::string& u = it.unit;
        add(c.N, "N", "");
        add(c.Min, "Min", u);
        add(c.Max, "Max", u);
        add(c.Mean, "Mean", u);
        add(c.RMS, "RMS", u);
        add(c.Var, "Var.", u + "^2");
        add(c.SD, "SD", u);
        add(c.Skewness, "Skewness", "");
        add(c.Kurtosis, "Kurtosis", "");
        for (int w = 0; w < 40; ++w)
            add(c.waves[w], symbols[w], WaveUnit(w % 10, u, t));
        add(c.Nw, "Nw", "");
        add(c.Tp, "Tp", t);
        add(c.AmpPlus, "Amp_plus", IntegralUnit(u, t));
        add(c.AmpMinus, "Amp_minus", IntegralUnit(u, t));
        add(c.StHmax, "St_Hmax", t);
    }
    // Every title ends with a comma, so only the final one is removed; a header with no columns
    // stays empty.
    if (!line.empty()) line.pop_back();
    return line;
}

// For example, "a'b" becomes "'a''b'".
std::string MemoField(const std::string& comment) {
    std::string out = "'";
    for (size_t i = 0; i < comment.size(); ++i) {
        char ch = comment[i];
        if (ch == '\'')
            out += "''";
        else if (ch == ',')
            out += "\xEF\xBC\x8C"; // full-width comma
        else if (ch == '\r') {
            // A CR LF pair becomes a single blank, not two.
            if (i + 1 < comment.size() && comment[i + 1] == '\n') ++i;
            out += ' ';
        } else if (ch == '\n')
            out += ' ';
        else
            out += ch;
    }
    return out + "'";
}

std::string FileInfoText(const TableLayout& layout, const std::string& fileNameNoFolder,
                         const std::string& comment, int burst, double startTime) {
    std::string s;
    if (layout.fileName) s += fileNameNoFolder + ",";
    if (layout.memo) s += MemoField(comment) + ",";
    if (layout.burstId) s += std::to_string(burst) + ",";
    // startTime is in days; the format gives, for example, "2020/01/31 13:05:00".
    if (layout.startTime) s += core::FormatDateTime("yyyy/mm/dd hh:nn:ss", startTime) + ",";
    if (!s.empty()) s.pop_back();
    return s;
}

std::string ValueText(double v) {
    // Values at or above core::MissingValueLimit, as well as NaN and infinities, are written as
    // "=".
    if (!std::isfinite(v) || v >= core::MissingValueLimit) return "=";
    return core::FormatGeneral(v, 7);
}

// The value columns must follow the order of HeaderLine's value columns exactly. Only the
// rowPerItem name column has no matching title, because HeaderLine's "Item," title stands for it.
std::string ItemRowText(const TableLayout& layout, const StatChoice& c, const ItemName& item,
                        const ItemValues& v) {
    std::string row;
    if (layout.rowPerItem) {
        row = item.name;
        if (!item.unit.empty()) row += " (" + item.unit + ")";
        row += ",";
    }
    auto add = [&](bool on, const std::string& text) {
        if (on) row += text + ",";
    };
    add(c.N, IntText(v.N));
    add(c.Min, ValueText(v.Min));
    add(c.Max, ValueText(v.Max));
    add(c.Mean, ValueText(v.Mean));
    add(c.RMS, ValueText(v.RMS));
    add(c.Var, ValueText(v.Var));
    add(c.SD, ValueText(v.SD));
    add(c.Skewness, ValueText(v.Skewness));
    add(c.Kurtosis, ValueText(v.Kurtosis));
    for (int w = 0; w < 40; ++w)
        add(c.waves[w], ValueText(v.waves[w]));
    // Nw has no missing marker and is always written as a plain integer.
    add(c.Nw, std::to_string(v.Nw));
    add(c.Tp, ValueText(v.Tp));
    add(c.AmpPlus, ValueText(v.AmpPlus));
    add(c.AmpMinus, ValueText(v.AmpMinus));
    // A St_Hmax of exactly 0 means missing, even though ValueText would otherwise print it as "0".
    add(c.StHmax, v.StHmax == 0 ? std::string("=") : ValueText(v.StHmax));
    if (!row.empty()) row.pop_back();
    return row;
}

std::vector<std::string> BurstLines(const TableLayout& layout, const std::string& fileInfo,
                                    const std::vector<std::string>& itemRows) {
    // Without any file-information columns, rows start directly with the values and no leading
    // comma.
    const std::string lead = fileInfo.empty() ? std::string() : fileInfo + ",";
    std::vector<std::string> lines;
    // rowPerItem gives one line per item, each repeating the file information. Otherwise all items
    // are joined on one line, so two items with three statistics each give six value fields after
    // the lead.
    if (layout.rowPerItem) {
        for (const auto& r : itemRows)
            lines.push_back(lead + r);
    } else {
        std::string line = lead;
        for (size_t i = 0; i < itemRows.size(); ++i)
            line += (i ? "," : "") + itemRows[i];
        lines.push_back(line);
    }
    return lines;
}

// Binary mode keeps the explicit CR LF endings from being translated. The header goes through the
// same UTF-8 to CP932 conversion as the data lines.
SummaryFile::SummaryFile(const std::string& path, const std::string& header) : path_(path) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) throw core::FileError(path + " を作成できません。");
    out_ << core::Utf8ToCp932(header) << "\r\n";
    out_.flush();
    if (!out_) throw core::FileError(path + " に書き込めません。");
}

// Flushing after each burst keeps the lines written so far on disk if a later burst stops the run.
// The header is not counted in lines_.
void SummaryFile::Append(const std::vector<std::string>& lines) {
    for (const auto& l : lines) {
        out_ << core::Utf8ToCp932(l) << "\r\n";
        ++lines_;
    }
    out_.flush();
    if (!out_) throw core::FileError(path_ + " に書き込めません。");
}

// Closing twice does nothing.
void SummaryFile::Close() {
    if (out_.is_open()) out_.close();
}

// Reverses SummaryFile: a CR left by getline is stripped before the CP932 text is converted back
// to UTF-8.
std::vector<std::string> ReadTableLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileError(path + " を開けません。");
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(core::Cp932ToUtf8(l));
    }
    return lines;
}

std::size_t ReadBookTableLines(const std::string& path) {
    try {
        const auto book = workbook::OpenWorkbook(path);
        const auto& names = book->SheetNames();
        if (names.empty()) return 0;
        // The "data" sheet is preferred because FillSummaryBook names the table sheet that when a
        // memo sheet comes first.
        const auto data = std::find(names.begin(), names.end(), "data");
        const workbook::SheetData sheet =
            book->ReadSheet(data == names.end() ? 0 : static_cast<int>(data - names.begin()));
        std::size_t lines = 0;
        for (const workbook::SheetData::Cell& cell : sheet.present)
            lines = std::max<std::size_t>(lines, static_cast<std::size_t>(sheet.firstRow + cell.r));
        return lines;
    } catch (const std::exception&) {
        return 0; // what cannot be read back is not claimed
    }
}

// Sheets, rows and columns are numbered from 1. The writer is expected to start with at least one
// sheet and gains sheets until there are enough.
void FillSummaryBook(workbook::WorkbookWriter& book, const std::vector<std::string>& lines,
                     const std::string& memo) {
    using workbook::CellValue;
    const bool withMemo = !memo.empty();
    const int need = withMemo ? 2 : 1;
    while (book.SheetCount() < need)
        book.AddSheet();
    int data = 1;
    if (withMemo) {
        book.SetSheetName(1, "memo");
        int row = 1;
        size_t start = 0;
        // Each memo line takes the next row, and empty lines still advance the row, so blank lines
        // in the memo stay blank rows. A trailing newline ends with one more empty pass before the
        // break.
        while (start <= memo.size()) {
            size_t nl = memo.find('\n', start);
            std::string l = memo.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (!l.empty()) book.SetCell(1, row, 1, CellValue::Text(l));
            ++row;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        book.SetColumnWidth(1, 1, 100);
        book.AutoFitColumn(1, 1);
        book.SetRowHeight(1, 1, 50);
        book.AutoFitRow(1, 1);
        data = 2;
        book.SetSheetName(data, "data");
    }
    // Only the memo sheet is set up when there are no table lines.
    if (lines.empty()) return;
    const auto head = SplitFields(lines[0]);
    // The header's field count bounds every row: fields beyond it are dropped, and shorter rows
    // leave cells empty.
    const int m = static_cast<int>(head.size());
    for (int c = 0; c < m; ++c)
        book.SetCell(data, 1, c + 1, CellValue::Text(head[c]));
    for (size_t r = 1; r < lines.size(); ++r) {
        const auto f = SplitFields(lines[r]);
        for (int c = 0; c < m && c < static_cast<int>(f.size()); ++c) {
            const std::string& s = f[c];
            // "=" (missing) and empty fields leave the cell empty instead of writing text.
            if (s == "=" || s.empty()) continue;
            long double x = 0;
            // Row r of the text becomes sheet row r + 1 under the header. A number that parses to
            // a non-finite value is kept as text.
            if (core::TryStrToFloat(s, x) && std::isfinite(static_cast<double>(x)))
                book.SetCell(data, static_cast<int>(r) + 1, c + 1, CellValue::Float(static_cast<double>(x)));
            else
                book.SetCell(data, static_cast<int>(r) + 1, c + 1, CellValue::Text(s));
        }
    }
    book.AutoFitColumns(data);
}

} // namespace batch
