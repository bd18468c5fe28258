/*
 * Reads one table either from a worksheet loaded whole into memory or from a text file through a
 * buffered line reader; callers walk it with Next, take its fields with Split and follow progress
 * with Percent. For sheets, line_ is only a row counter, and Split picks each row's cells from the
 * sheet's stored cells in one forward pass. For text, Next keeps the raw line, the bytes consumed
 * so far and whether the line is a cut last line.
 */
#include "core/tables/TableInput.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/LastLine.h"
#include "core/SourceReport.h"
#include "core/workbook/CellText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace tables {

TTableInput::TTableInput(const std::string& path, TFileType kind, const std::string& sheet,
                         bool fromRangeStart)
    : kind_(kind), path_(path) {
    if (kind == ftExcel) {
        auto book = workbook::OpenWorkbook(path);
        const auto& names = book->SheetNames();
        // When several sheets carry the name the last one wins; with no match, index stays 0, the
        // first sheet.
        int index = 0;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == sheet) index = static_cast<int>(i);
        if (names.empty()) throw core::FormatError("Excelファイルにワークシートがありません：" + path);
        sheet_ = book->ReadSheet(index);
        if (fromRangeStart) {
            rowBase_ = sheet_.firstRow;
            colBase_ = sheet_.firstCol;
        }
        // Rows are counted from the base: with A1 as base and 10 rows starting at row 5 this is 5
        // - 1 + 10 = 14, so rows 1 to 4 read as empty lines; from the range start it is 10.
        // Columns are counted the same way, capped at kMaxColumns.
        sheetRows_ = sheet_.firstRow - rowBase_ + sheet_.rowCount;
        sheetCols_ = std::min(sheet_.firstCol - colBase_ + sheet_.colCount, kMaxColumns);
        return;
    }
    buffer_.resize(1 << 16);
    file_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    file_.open(path, std::ios::binary);
    if (!file_) throw core::FileError("ファイルを開けません：" + path);
    // The file size is taken once, by seeking to the end and back, as the base of Percent.
    file_.seekg(0, std::ios::end);
    size_ = static_cast<int64_t>(file_.tellg());
    file_.seekg(0, std::ios::beg);
    lines_ = std::make_unique<core::TextLineReader>(file_);
}

bool TTableInput::Next() {
    if (kind_ == ftExcel) {
        if (line_ >= sheetRows_) return false;
        ++line_;
        return true;
    }
    if (!lines_->Next(text_)) return false;
    // An over-long line stops reading with a FormatError that names the file and the line number.
    if (lines_->TooLong())
        throw core::FormatError(core::NamingFile(core::TooLongLineText(lines_->LineNo()), path_));
    consumed_ = lines_->Consumed();
    cut_ = lines_->LastDoubtful();
    ++line_;
    return true;
}

namespace {

// The last value of a line read without its line end (CP932, its CR gone).
std::string CutValueOf(const std::string& line) {
    return core::PrintableCp932(core::CutLineValue(line));
}

} // namespace

std::string TTableInput::CutLastValue() const {
    if (kind_ == ftExcel || !cut_) return {};
    return CutValueOf(text_);
}

int64_t CountTextLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません：" + path);
    std::vector<char> block(1 << 20);
    core::LineCounter lines;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = in.gcount();
        if (got <= 0) break;
        lines.Add(std::string_view(block.data(), static_cast<std::size_t>(got)));
    }
    return lines.Lines();
}

int TTableInput::Percent() const {
    if (kind_ == ftExcel) return sheetRows_ > 0 ? static_cast<int>(line_ * 100 / sheetRows_) : 100;
    if (size_ <= 0) return 100;
    // Consumed bytes are capped at the size: 500 of 2000 bytes gives 25. An empty file or an empty
    // sheet gives 100.
    return static_cast<int>(std::min<int64_t>(consumed_, size_) * 100 / size_);
}

void TTableInput::Split(TRow& row) {
    if (kind_ != ftExcel) {
        // Text cells never carry numbers of their own (isNumber stays clear).
        const bool ascii = std::all_of(text_.begin(), text_.end(), [](char c) { return (c & 0x80) == 0; });
        // Pure ASCII lines are split as they stand. Any byte with the high bit set sends the line
        // through the CP932-to-UTF-8 conversion into utf8_, which is reused for each line.
        if (ascii) {
            SplitByKind(kind_, text_, row.m, row.cells);
        } else {
            utf8_ = core::Cp932ToUtf8(text_);
            SplitByKind(kind_, utf8_, row.m, row.cells);
        }
        return;
    }
    // Each sheet row gets sheetCols_ cells, cleared first so that cells absent from the sheet read
    // as empty, non-numeric text.
    row.m = sheetCols_;
    for (int c = 0; c < row.m; ++c) {
        row.cells[static_cast<std::size_t>(c)].clear();
        row.isNumber[static_cast<std::size_t>(c)] = 0;
    }
    // Cells are stored row by row, so one pass over them serves the whole sheet.
    const int r = static_cast<int>(line_) + rowBase_ - 1 - sheet_.firstRow;
    auto& present = sheet_.present;
    while (nextCell_ < present.size() && present[nextCell_].r < r)
        ++nextCell_;
    for (std::size_t k = nextCell_; k < present.size() && present[k].r == r; ++k) {
        const int c = present[k].c + sheet_.firstCol - colBase_;
        if (c < 0 || c >= row.m) continue;
        const auto& v = present[k].value;
        const auto i = static_cast<std::size_t>(c);
        row.cells[i] = workbook::VariantToText(v);
        // Only Integer and Float cells also keep their value as a number.
        if (v.kind == workbook::CellKind::Integer) {
            row.numbers[i] = static_cast<long double>(v.integer);
            row.isNumber[i] = 1;
        } else if (v.kind == workbook::CellKind::Float) {
            row.numbers[i] = v.number;
            row.isNumber[i] = 1;
        }
    }
}

} // namespace tables
