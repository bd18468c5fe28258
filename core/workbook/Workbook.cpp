/*
 * Builds typed cell values and keeps a sheet's stored cells sorted by row, then column, so that
 * lookups and inserts can use binary search. It picks a workbook reader by the lower-cased file
 * extension and maps a path to a save-format code. It shows the user, once per XlsNotice object, a
 * message that .xls requests are saved in the .xlsx format. It also converts column numbers to and
 * from letters.
 */
#include "core/workbook/Workbook.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/workbook/Readers.h"

#include <algorithm>
#include <cctype>

namespace workbook {

CellValue CellValue::Int(int64_t v) {
    CellValue c;
    c.kind = CellKind::Integer;
    c.integer = v;
    return c;
}
CellValue CellValue::Float(double v) {
    CellValue c;
    c.kind = CellKind::Float;
    c.number = v;
    return c;
}
CellValue CellValue::Date(double days) {
    CellValue c;
    c.kind = CellKind::Date;
    c.number = days;
    return c;
}
CellValue CellValue::Text(std::string s) {
    CellValue c;
    c.kind = CellKind::Text;
    c.text = std::move(s);
    return c;
}
// Bool shares the integer field with Int and stores 1 or 0, so readers of a Bool cell must check
// kind before treating integer as a count.
CellValue CellValue::Bool(bool b) {
    CellValue c;
    c.kind = CellKind::Bool;
    c.integer = b ? 1 : 0;
    return c;
}
CellValue CellValue::Error(std::string code) {
    CellValue c;
    c.kind = CellKind::Error;
    c.text = std::move(code);
    return c;
}

namespace {
// Row-major order test used as the lower_bound comparator; At and Set rely on present being sorted
// this way.
bool Before(const SheetData::Cell& a, int r, int c) {
    return a.r < r || (a.r == r && a.c < c);
}
} // namespace

// lower_bound gets a dummy value 0 that the lambda ignores, comparing each cell with the captured
// r, c instead; a miss returns the one static empty value by reference.
const CellValue& SheetData::At(int r, int c) const {
    static const CellValue empty;
    auto it = std::lower_bound(present.begin(), present.end(), 0,
                               [&](const Cell& a, int) { return Before(a, r, c); });
    return it != present.end() && it->r == r && it->c == c ? it->value : empty;
}

// Replaces the value in place when (r, c) is already stored, else inserts at the lower_bound
// position so the order holds; an Empty value is stored like any other, and each insert shifts
// every later cell.
void SheetData::Set(int r, int c, CellValue v) {
    auto it = std::lower_bound(present.begin(), present.end(), 0,
                               [&](const Cell& a, int) { return Before(a, r, c); });
    if (it != present.end() && it->r == r && it->c == c)
        it->value = std::move(v);
    else
        present.insert(it, Cell{r, c, std::move(v)});
}

namespace {
// Lower-cased so "Book.XLSX" and "book.xlsx" choose the same reader and format.
std::string LowerExt(const std::string& path) {
    std::string ext = core::ExtractFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ext;
}
} // namespace

std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path) {
    std::string ext = LowerExt(path);
    if (ext == ".xlsx" || ext == ".xlsm") return OpenXlsx(path);
    if (ext == ".xls") return OpenXls(path);
    throw core::FormatError("Excelファイル（.xlsx、.xls）ではありません：" + path);
}

// Only ".xlsx" gives kFormatXlsx; ".xlsm", ".csv" or no extension all give kFormatXls.
int FileFormatFor(const std::string& path) {
    return LowerExt(path) == ".xlsx" ? kFormatXlsx : kFormatXls;
}

const char* XlsNotice::Text() {
    return "Excel 97-2003 形式（.xls）では保存できません。\n"
           "ブックは Excel 2007 以降の形式（.xlsx）で、指定されたファイル名のまま保存します。";
}

// Returns false without a dialog once told_ is set or for a non-.xls path: the first "a.xls" shows
// the message and returns true, a second call returns false.
bool XlsNotice::TellOnce(const std::string& path, core::Prompter& prompter) {
    if (told_ || FileFormatFor(path) != kFormatXls) return false;
    told_ = true;
    prompter.MessageDlg(Text(), core::MsgType::Information, core::Buttons::Ok);
    return true;
}

// Reads leading letters only: "AB12" gives A = 1, then 1*26 + 2 = 28. An empty or digit-first
// string gives 0, and the loop stops once col passes 2^20, which keeps the arithmetic within int.
int ColumnFromLetters(const std::string& letters) {
    int col = 0;
    for (char ch : letters) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) break;
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ch)) - 'A' + 1);
        if (col > 1 << 20) break;
    }
    return col;
}

// Bijective base 26: 28 gives (27 % 26) = 1 → 'B', col 27 / 26 = 1, then 0 → 'A', so "AB"; zero or
// negative gives "".
std::string ColumnLetters(int col) {
    std::string s;
    while (col > 0) {
        int r = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

} // namespace workbook
