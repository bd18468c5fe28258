// The .xlsx writer: the workbook is built in memory (so that number formats,
// widths and sheet names may be set in any order, as callers do) and handed
// to libxlsxwriter only when saved.
#include "core/workbook/Readers.h"
#include "core/workbook/Workbook.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LateLibrary.h"
#include "core/NumberText.h"

#include <cerrno>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <new>

namespace workbook {
namespace {

// libxlsxwriter, loaded with the first workbook written.
struct XlsxwriterFunctions {
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, format_set_num_format);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, format_set_text_wrap);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, lxw_strerror);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, workbook_add_format);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, workbook_add_worksheet);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, workbook_close);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, workbook_new_opt);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, worksheet_activate);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, worksheet_set_column);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, worksheet_set_row);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, worksheet_write_boolean);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, worksheet_write_number);
    CORE_LATE_FUNCTION(XLSXWRITER_SONAME, worksheet_write_string);
};
const XlsxwriterFunctions& Xlsxwriter() {
    static const XlsxwriterFunctions functions;
    return functions;
}

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
constexpr double kMaxColumnWidth = 255;
constexpr double kDefaultRowHeight = 15;
constexpr std::size_t kMaxCellChars = 32767;
// Shown for a date cell without a number format of its own.
const char kDefaultDateFormat[] = "yyyy/m/d h:mm";

// Width of a text in characters of the default font: full-width characters
// count two.
std::size_t DisplayWidth(const std::string& utf8) {
    // width keeps the widest finished line and lineWidth the line being measured, so "ab\nabcd"
    // measures 4.
    std::size_t width = 0, lineWidth = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The byte count of a character is read from its lead byte: below 0x80 one byte, below
        // 0xE0 two, below 0xF0 three, otherwise four.
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (b == '\n') {
            width = std::max(width, lineWidth);
            lineWidth = 0;
        } else {
            // Three- and four-byte characters count two columns and the rest one, so "日本" (six
            // bytes) measures 4.
            lineWidth += len >= 3 ? 2 : 1;
        }
        i += len;
    }
    return std::max(width, lineWidth);
}

// At most kMaxCellChars characters, cut on a character boundary.
std::string CutCellText(const std::string& utf8) {
    std::size_t chars = 0;
    // chars counts the characters already passed, and the limit is checked before each step, so a
    // text of exactly kMaxCellChars characters is returned whole.
    for (std::size_t i = 0; i < utf8.size(); ++chars) {
        // i is always the offset of a lead byte here, so the cut never splits a character.
        if (chars == kMaxCellChars) return utf8.substr(0, i);
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return utf8;
}

// Memo texts end lines with CR LF; a cell ends them with LF.
std::string CellText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR directly followed by LF is dropped and the LF kept, so "a\r\nb" becomes "a\nb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        // A lone CR becomes LF, so "a\rb" also gives "a\nb".
        out += text[i] == '\r' ? '\n' : text[i];
    }
    // The cut runs after line ends are converted, so the character limit applies to the text as
    // stored.
    return CutCellText(out);
}

// Corners are 1-based and inclusive; SetNumberFormat stores them with row1 <= row2 and col1 <=
// col2.
struct FormatRange {
    int row1, col1, row2, col2;
    std::string code;
};

struct Sheet {
    std::string name;
    // Each row vector reaches only as far as its last set column, so rows differ in length and any
    // cell past the end reads as empty.
    std::vector<std::vector<CellValue>> rows; // [row - 1][col - 1], grown on demand
    // Keyed by 1-based column (and, below, row) number; map order makes WriteSheet apply them in
    // ascending order.
    std::map<int, double> widths;
    std::map<int, double> heights;
    // Kept in call order; nothing is ever removed, and later ranges take precedence over earlier
    // ones.
    std::vector<FormatRange> formats;

    // Searching from the newest range makes the last SetNumberFormat covering the cell win; the
    // pointer returned points into formats and stays valid only while that vector is not grown.
    const std::string* FormatAt(int row, int col) const {
        for (auto it = formats.rbegin(); it != formats.rend(); ++it)
            if (row >= it->row1 && row <= it->row2 && col >= it->col1 && col <= it->col2) return &it->code;
        return nullptr;
    }
};

// Cells the package holds as written: an empty text is no cell there, and a
// number that is not finite has no form in it (the cell stays empty).
bool Stored(const CellValue& v) {
    // The same test decides what WriteSheet writes and what Written counts, so the check after
    // saving compares like with like.
    switch (v.kind) {
    case CellKind::Empty:
        return false;
    case CellKind::Text:
    case CellKind::Error:
        return !v.text.empty();
    case CellKind::Float:
    case CellKind::Date:
        return std::isfinite(v.number);
    // Reached by Integer and Bool, which are always stored.
    default:
        return true;
    }
}

bool SameName(const std::string& a, const std::string& b) {
    // Names of different byte length differ; otherwise bytes are compared after std::tolower, so
    // "Sheet1" and "SHEET1" count as the same name.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

class XlsxWorkbookWriter : public WorkbookWriter {
  public:
    int SheetCount() const override { return static_cast<int>(sheets_.size()); }

    int AddSheet() override {
        // The default name is "Sheet" plus the new sheet's number; if that is taken (say a sheet
        // was renamed "sheet3"), the number steps up until free, giving "Sheet4", while the
        // returned index stays 3.
        int n = SheetCount() + 1;
        std::string name = "Sheet" + std::to_string(n);
        // An except of -1 matches no index, so every existing sheet is checked.
        for (int k = n; NameTaken(name, -1); ++k)
            name = "Sheet" + std::to_string(k + 1);
        sheets_.push_back(Sheet{name, {}, {}, {}, {}});
        return n;
    }

    void SetSheetName(int sheet, const std::string& name) override {
        Sheet& s = At(sheet);
        // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted, so the 31 limit
        // is in characters, not bytes.
        std::size_t chars = 0;
        for (unsigned char b : name)
            if ((b & 0xC0) != 0x80) ++chars;
        if (name.empty() || chars > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
            name.front() == '\'' || name.back() == '\'')
            throw core::Error("シート名が不正です: " + name);
        // sheet - 1 leaves the sheet itself out, so a sheet may be renamed to a different letter
        // case of its own name.
        if (NameTaken(name, sheet - 1)) throw core::Error("同名のシートが既にあります: " + name);
        s.name = name;
    }

    std::string SheetName(int sheet) const override {
        if (sheet < 1 || sheet > SheetCount()) throw core::RangeError("No sheet " + std::to_string(sheet));
        return sheets_[static_cast<std::size_t>(sheet - 1)].name;
    }

    void SetCell(int sheet, int row, int col, const CellValue& v) override {
        Sheet& s = At(sheet);
        CheckCell(row, col);
        // Clearing never grows storage: a cell past the stored row or column already reads as
        // empty, and the row test short-circuits before rows[row - 1] is indexed.
        if (v.IsEmpty()) {
            if (static_cast<std::size_t>(row) <= s.rows.size() &&
                static_cast<std::size_t>(col) <= s.rows[row - 1].size())
                s.rows[row - 1][col - 1] = CellValue();
            return;
        }
        // Rows and columns grow just far enough to reach the cell, new slots holding
        // default-constructed CellValues.
        if (s.rows.size() < static_cast<std::size_t>(row)) s.rows.resize(static_cast<std::size_t>(row));
        auto& r = s.rows[row - 1];
        if (r.size() < static_cast<std::size_t>(col)) r.resize(static_cast<std::size_t>(col));
        r[col - 1] = v;
        // Only Text values have line ends converted and length cut; Error texts are kept as given.
        if (v.kind == CellKind::Text) r[col - 1].text = CellText(v.text);
    }

    void SetNumberFormat(int sheet, int row1, int col1, int row2, int col2,
                         const std::string& format) override {
        // Corners may be given in either order: (5, 3) to (2, 1) is stored as rows 2..5, columns
        // 1..3.
        CheckCell(row1, col1);
        CheckCell(row2, col2);
        At(sheet).formats.push_back(
            {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2), format});
    }

    void SetColumnWidth(int sheet, int col, double width) override {
        CheckCell(1, col);
        // Widths are clamped into 0..255, so a negative width becomes 0.
        At(sheet).widths[col] = std::clamp(width, 0.0, kMaxColumnWidth);
    }

    void SetRowHeight(int sheet, int row, double height) override {
        CheckCell(row, 1);
        // Heights are clamped into 0..409 points, the same cap AutoFitRow uses.
        At(sheet).heights[row] = std::clamp(height, 0.0, 409.0);
    }

    void AutoFitColumn(int sheet, int col) override {
        Sheet& s = At(sheet);
        // The column's width is the widest ShownWidth among its cells plus 1.5, capped at 255: a
        // longest text of 10 columns gives 11.5.
        std::size_t width = 0;
        for (std::size_t r = 0; r < s.rows.size(); ++r)
            if (static_cast<std::size_t>(col) <= s.rows[r].size())
                width = std::max(width, ShownWidth(s, static_cast<int>(r) + 1, col));
        // With no cell showing anything, the column's width entry is erased, so the library's
        // default width applies.
        if (width == 0)
            s.widths.erase(col);
        else
            s.widths[col] = std::min(kMaxColumnWidth, static_cast<double>(width) + 1.5);
    }

    void AutoFitColumns(int sheet) override {
        std::size_t cols = 0;
        // The longest row gives the column count, so every column holding any cell slot is fitted.
        for (auto& r : At(sheet).rows)
            cols = std::max(cols, r.size());
        for (std::size_t c = 1; c <= cols; ++c)
            AutoFitColumn(sheet, static_cast<int>(c));
    }

    void AutoFitRow(int sheet, int row) override {
        Sheet& s = At(sheet);
        CheckCell(row, 1);
        // Only Text cells are measured, each as 1 plus its LF count: a cell with two LFs gives 3
        // lines and 45 points, while a row of single lines loses its height entry.
        std::size_t lines = 1;
        if (static_cast<std::size_t>(row) <= s.rows.size())
            for (auto& v : s.rows[row - 1])
                if (v.kind == CellKind::Text)
                    lines = std::max<std::size_t>(lines, 1 + std::count(v.text.begin(), v.text.end(), '\n'));
        if (lines == 1)
            s.heights.erase(row);
        else
            s.heights[row] = std::min(409.0, kDefaultRowHeight * static_cast<double>(lines));
    }

    void Activate(int sheet) override {
        // At only validates the number; active_ stays 1-based, matching the i + 1 comparison in
        // SaveAs.
        At(sheet);
        active_ = sheet;
    }

    void SaveAs(const std::string& path) override {
        // A workbook without sheets gets one here, so the package always holds a sheet; this also
        // leaves that sheet in the writer.
        if (sheets_.empty()) AddSheet();
        core::TempFileBeside temp(path, core::TempName::Unnamed);
        // The library writes each part to a temporary file of its own before
        // packing it and does not report a failed write to one: those files
        // go on the target's file system (not a possibly full system
        // folder), in a folder of their own that the next save in that
        // folder removes should a kill leave it, and the package is read
        // back before it replaces anything.
        core::TempFolderBeside parts(temp.Target());
        // The string lives in this scope because options keeps only a pointer into it, used for as
        // long as wb is open.
        std::string tmpdir = parts.Path();
        lxw_workbook_options options{};
        options.tmpdir = tmpdir.data();
        // errno is cleared so that a value seen after the call was set by it and not by an earlier
        // call.
        errno = 0;
        lxw_workbook* wb = Xlsxwriter().workbook_new_opt(temp.Path().c_str(), &options);
        if (!wb) throw core::FileError(core::WriteFailureText(path, errno), errno);
        // Cached format handles belong to the workbook of an earlier save, so they are dropped
        // before this one is laid out.
        formats_.clear();
        try {
            for (std::size_t i = 0; i < sheets_.size(); ++i)
                WriteSheet(wb, sheets_[i], static_cast<int>(i) + 1 == active_);
        } catch (...) {
            // On a failure the workbook is still closed to release it; its result is ignored
            // because the first exception is rethrown.
            Xlsxwriter().workbook_close(wb);
            throw;
        }
        errno = 0;
        // Closing is when the library packs and writes the package, so write failures surface
        // here.
        lxw_error err = Xlsxwriter().workbook_close(wb);
        if (err != LXW_NO_ERROR) {
            // The library's own text is English; the system's reason, when there is one, is told.
            const int code = errno;
            throw core::FileError(core::WriteFailureText(path, code), code);
        }
        try {
            // CheckWrittenXlsx is handed what each sheet should hold; a FormatError from it is
            // reported as a FileError about an incomplete book, and Commit is never reached.
            CheckWrittenXlsx(temp.Path(), Written());
        } catch (const core::FormatError&) {
            throw core::FileError(
                core::WriteFailureText(path, 0) +
                "\n書き込んだブックが不完全です。ディスクや一時フォルダーの空き容量を確かめて下さい。");
        }
        temp.Commit();
    }

  private:
    Sheet& At(int sheet) {
        if (sheet < 1 || sheet > SheetCount()) throw core::RangeError("No sheet " + std::to_string(sheet));
        return sheets_[static_cast<std::size_t>(sheet - 1)];
    }

    // What each sheet holds as written.
    std::vector<WrittenSheet> Written() const {
        // lastRow and lastCol come from the last stored cell in row-major order, not the widest
        // column: cells at A1, C1 and B2 give lastRow 2 and lastCol 2.
        std::vector<WrittenSheet> out;
        for (const Sheet& s : sheets_) {
            WrittenSheet w{s.name, 0, 0, 0};
            for (std::size_t r = 0; r < s.rows.size(); ++r)
                for (std::size_t c = 0; c < s.rows[r].size(); ++c) {
                    if (!Stored(s.rows[r][c])) continue;
                    ++w.cells;
                    w.lastRow = static_cast<int>(r) + 1;
                    w.lastCol = static_cast<int>(c) + 1;
                }
            out.push_back(std::move(w));
        }
        return out;
    }

    static void CheckCell(int row, int col) {
        // Rows and columns are 1-based, and the bounds are the same for every sheet.
        if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
            throw core::RangeError("Cell (" + std::to_string(row) + ", " + std::to_string(col) +
                                   ") outside the sheet");
    }

    bool NameTaken(const std::string& name, int except) const {
        for (std::size_t i = 0; i < sheets_.size(); ++i)
            if (static_cast<int>(i) != except && SameName(sheets_[i].name, name)) return true;
        return false;
    }

    // Estimates the characters a cell shows: integers by their decimal digits and sign, floats by
    // FormatGeneral with 11, dates by the length of their format code (13 for kDefaultDateFormat)
    // and booleans as 5; row and col must lie within the stored row.
    static std::size_t ShownWidth(const Sheet& s, int row, int col) {
        const CellValue& v = s.rows[row - 1][col - 1];
        switch (v.kind) {
        case CellKind::Empty:
            return 0;
        case CellKind::Integer:
            return std::to_string(v.integer).size();
        case CellKind::Float:
            return core::FormatGeneral(v.number, 11).size();
        case CellKind::Date: {
            const std::string* f = s.FormatAt(row, col);
            return std::string(f ? *f : kDefaultDateFormat).size();
        }
        case CellKind::Bool:
            return 5;
        case CellKind::Text:
        case CellKind::Error:
            return DisplayWidth(v.text);
        }
        return 0;
    }

    // Formats are shared per distinct pair of code and wrap: the key's "W" or "N" prefix keeps
    // "0.00" with wrap apart from "0.00" without, and no code and no wrap means the default format
    // (nullptr).
    lxw_format* Format(lxw_workbook* wb, const std::string* code, bool wrap) {
        if (!code && !wrap) return nullptr;
        std::string key = (wrap ? "W" : "N") + (code ? *code : std::string());
        auto it = formats_.find(key);
        if (it != formats_.end()) return it->second;
        lxw_format* f = Xlsxwriter().workbook_add_format(wb);
        // A null handle from the library is treated as running out of memory.
        if (!f) throw std::bad_alloc();
        if (code) Xlsxwriter().format_set_num_format(f, code->c_str());
        if (wrap) Xlsxwriter().format_set_text_wrap(f);
        formats_[key] = f;
        return f;
    }

    // Turns a layout error code into an error naming the sheet, with the library's own text
    // appended.
    static void Check(lxw_error err, const std::string& sheet) {
        if (err != LXW_NO_ERROR)
            throw core::Error("Cannot lay out sheet " + sheet + ": " + Xlsxwriter().lxw_strerror(err));
    }

    void WriteSheet(lxw_workbook* wb, const Sheet& s, bool active) {
        // A null worksheet is reported as a rejected sheet name.
        lxw_worksheet* ws = Xlsxwriter().workbook_add_worksheet(wb, s.name.c_str());
        if (!ws) throw core::Error("シート名が不正です: " + s.name);
        if (active) Xlsxwriter().worksheet_activate(ws);
        for (auto& [col, width] : s.widths)
            Check(Xlsxwriter().worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1),
                                                    static_cast<lxw_col_t>(col - 1), width, nullptr),
                  s.name);
        for (auto& [row, height] : s.heights)
            Check(Xlsxwriter().worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), height, nullptr),
                  s.name);
        // A std::string with static storage so Format can be given its address for dates without a
        // range format.
        static const std::string defaultDate = kDefaultDateFormat;
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            for (std::size_t c = 0; c < s.rows[r].size(); ++c) {
                const CellValue& v = s.rows[r][c];
                // Non-stored cells are skipped, so empty texts and non-finite numbers leave no
                // cell in the package.
                if (!Stored(v)) continue;
                const std::string* code = s.FormatAt(static_cast<int>(r) + 1, static_cast<int>(c) + 1);
                auto row = static_cast<lxw_row_t>(r);
                auto col = static_cast<lxw_col_t>(c);
                lxw_error err = LXW_NO_ERROR;
                switch (v.kind) {
                case CellKind::Integer:
                    // Integers are passed as doubles, the value type worksheet_write_number takes.
                    err = Xlsxwriter().worksheet_write_number(ws, row, col, static_cast<double>(v.integer),
                                                              Format(wb, code, false));
                    break;
                case CellKind::Float:
                    err =
                        Xlsxwriter().worksheet_write_number(ws, row, col, v.number, Format(wb, code, false));
                    break;
                case CellKind::Date:
                    err = Xlsxwriter().worksheet_write_number(ws, row, col, v.number,
                                                              Format(wb, code ? code : &defaultDate, false));
                    break;
                case CellKind::Bool:
                    // A boolean's value is read from its integer field.
                    err = Xlsxwriter().worksheet_write_boolean(ws, row, col, static_cast<int>(v.integer),
                                                               Format(wb, code, false));
                    break;
                case CellKind::Text:
                case CellKind::Error:
                    err = Xlsxwriter().worksheet_write_string(
                        ws, row, col, v.text.c_str(),
                        Format(wb, code, v.text.find('\n') != std::string::npos));
                    break;
                case CellKind::Empty:
                    break;
                }
                if (err != LXW_NO_ERROR)
                    throw core::Error("Cannot write cell " + ColumnLetters(static_cast<int>(c) + 1) +
                                      std::to_string(r + 1) + " of " + s.name + ": " +
                                      Xlsxwriter().lxw_strerror(err));
            }
        }
    }

    std::vector<Sheet> sheets_;
    int active_ = 1;
    // Handles are owned by the library's workbook; the map is emptied at the start of each SaveAs.
    std::map<std::string, lxw_format*> formats_; // valid during SaveAs only
};

} // namespace

// Each call returns a new, independent writer holding no sheets until one is added or the book is
// saved.
std::unique_ptr<WorkbookWriter> NewWorkbook() {
    return std::make_unique<XlsxWorkbookWriter>();
}

} // namespace workbook
