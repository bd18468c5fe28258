#pragma once
// One input table read line by line: a text file split by its kind, or a
// worksheet of a workbook row by row. Lines and sheet rows count from 1.
#include "core/LastLine.h"
#include "core/tables/TableText.h"
#include "core/workbook/Workbook.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tables {

// The cells of one line (reuse one TRow per input). For sheet cells that hold numbers, the number
// itself is kept beside the text, so that a conversion does not go through
// the text's 7 digits.
struct TRow {
    std::vector<std::string> cells = std::vector<std::string>(kMaxColumns);
    std::vector<long double> numbers = std::vector<long double>(kMaxColumns);
    std::vector<char> isNumber = std::vector<char>(kMaxColumns);
    int m = 0; // cells in use
};

// Lines of a text file as TTableInput reads them.
int64_t CountTextLines(const std::string& path);

class TTableInput {
  public:
    // Opens a text file, or for ftExcel the worksheet named sheet (the
    // first sheet when the name is empty or unknown). Raises core::FileError
    // or the workbook reader's errors. fromRangeStart: sheet row 1 and
    // column 1 are the used range's first row and column, not A1.
    TTableInput(const std::string& path, TFileType kind, const std::string& sheet = "",
                bool fromRangeStart = false);

    bool IsSheet() const { return kind_ == ftExcel; }
    // Sheets: the last row and column of the used range, counted from row
    // and column 1 (or from the range's first cell with fromRangeStart), so
    // a range starting at C5 loses nothing either way.
    int SheetRows() const { return sheetRows_; }
    int SheetCols() const { return sheetCols_; }

    // Moves to the next line (sheet row); false at the end of the input.
    bool Next();
    int64_t Line() const { return line_; }
    // Per cent of the input read so far.
    int Percent() const;
    // The current line split into row (texts UTF-8).
    void Split(TRow& row);
    // The current text line as it stands (CP932), empty for sheets.
    const std::string& RawLine() const { return text_; }
    // The current line is the file's last, has no line end and its last
    // value cannot be vouched for (core::LastLineDoubtful). Gives that value
    // quoted (core::PrintableCp932), empty for any other line.
    std::string CutLastValue() const;

  private:
    TFileType kind_;
    std::string path_; // named by a refusal of a line
    std::ifstream file_;
    std::vector<char> buffer_;
    int64_t size_ = 0;
    int64_t consumed_ = 0;
    std::string text_;
    std::string utf8_;
    int64_t line_ = 0;
    std::unique_ptr<core::TextLineReader> lines_;
    bool cut_ = false; // the current line is a last line cut
    workbook::SheetData sheet_;
    std::size_t nextCell_ = 0; // first present cell of the rows not yet read
    int sheetRows_ = 0;
    int sheetCols_ = 0;
    int rowBase_ = 1, colBase_ = 1; // sheet row and column of line 1, cell 0
};

} // namespace tables
