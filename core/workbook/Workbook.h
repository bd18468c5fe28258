#pragma once
// Spreadsheet workbooks without a spreadsheet program: one reader interface
// (.xlsx, .xls) and one writer interface (.xlsx). Every caller that reads a
// sheet or writes a workbook goes through these.
//
// Rows and columns count from 1 as in the spreadsheet; sheets in the reader
// count from 0 in workbook order, sheets in the writer from 1.
#include "core/Prompt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace workbook {

enum class CellKind { Empty, Integer, Float, Date, Text, Bool, Error };

struct CellValue {
    CellKind kind = CellKind::Empty;
    int64_t integer = 0; // Integer; Bool as 0 or 1
    double number = 0;   // Float; Date as days since 1899-12-30 (fraction = time of day)
    std::string text;    // Text (UTF-8); Error as its code ("#N/A")

    static CellValue Int(int64_t v);
    static CellValue Float(double v);
    static CellValue Date(double days);
    static CellValue Text(std::string s);
    static CellValue Bool(bool b);
    static CellValue Error(std::string code);
    bool IsEmpty() const { return kind == CellKind::Empty; }
};

// The used range of a sheet: the smallest block holding every cell that has
// a value. An empty sheet gives the single empty cell A1, as a spreadsheet
// program reports it. Only the cells with a value are stored, so memory
// follows the cells in the file, not the corners of the range.
struct SheetData {
    int firstRow = 1;
    int firstCol = 1;
    int rowCount = 1;
    int colCount = 1;

    struct Cell {
        int r = 0; // from 0 within the used range
        int c = 0;
        CellValue value;
    };
    // The cells with a value, row by row and left to right in each row.
    std::vector<Cell> present;

    // r, c from 0 within the used range; the empty cell where there is no value.
    const CellValue& At(int r, int c) const;
    // Stores a value at r, c (from 0), keeping the order.
    void Set(int r, int c, CellValue v);
};

class WorkbookReader {
  public:
    virtual ~WorkbookReader() = default;
    // Names of the worksheets in workbook order; chart sheets are not listed.
    virtual const std::vector<std::string>& SheetNames() const = 0;
    // Used range of worksheet `index` (0-based into SheetNames). Raises
    // core::RangeError for a bad index and core::FormatError for a damaged file.
    virtual SheetData ReadSheet(int index) = 0;
};

// Picks the reader by the extension (".xlsx"/".xlsm" or ".xls", any case).
// Raises core::FileError when the file cannot be opened and
// core::FormatError when it is no workbook of that kind.
std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path);

// A new workbook built in memory and written by SaveAs. Setting a cell to an
// Empty value clears it.
class WorkbookWriter {
  public:
    virtual ~WorkbookWriter() = default;
    virtual int SheetCount() const = 0;
    // Appends a sheet named "Sheet<n>"; returns its number.
    virtual int AddSheet() = 0;
    // Raises core::Error for a name the workbook format refuses.
    virtual void SetSheetName(int sheet, const std::string& name) = 0;
    virtual std::string SheetName(int sheet) const = 0;
    virtual void SetCell(int sheet, int row, int col, const CellValue& v) = 0;
    // Number format of the block (format codes as "yyyy/m/d hh:mm:ss").
    virtual void SetNumberFormat(int sheet, int row1, int col1, int row2, int col2,
                                 const std::string& format) = 0;
    // Widths in characters of the default font, heights in points.
    virtual void SetColumnWidth(int sheet, int col, double width) = 0;
    virtual void SetRowHeight(int sheet, int row, double height) = 0;
    // Fits widths (heights) to the texts as they are now.
    virtual void AutoFitColumn(int sheet, int col) = 0;
    virtual void AutoFitColumns(int sheet) = 0;
    virtual void AutoFitRow(int sheet, int row) = 0;
    virtual void Activate(int sheet) = 0;
    // Writes the workbook through a temporary file beside `path`, so a
    // failure leaves an existing file as it was. Raises core::FileError.
    virtual void SaveAs(const std::string& path) = 0;
};

// The .xlsx writer. Workbooks asked for under another extension are written
// in the .xlsx format too (see IsXlsName).
std::unique_ptr<WorkbookWriter> NewWorkbook();

// Spreadsheet file-format codes the callers choose by extension.
constexpr int kFormatXlsx = 51;
constexpr int kFormatXls = 56;
// kFormatXlsx when the lower-cased extension is ".xlsx", else kFormatXls.
int FileFormatFor(const std::string& path);

// There is no writer of the old binary format: a workbook asked for as
// ".xls" is written in the .xlsx format under the name asked for. The user
// is told the first time it happens in the life of the owner of this object.
class XlsNotice {
  public:
    static const char* Text();
    // True when the message was shown now.
    bool TellOnce(const std::string& path, core::Prompter& prompter);

  private:
    bool told_ = false;
};

// Column number from letters ("A" 1, "AA" 27) and back.
int ColumnFromLetters(const std::string& letters);
std::string ColumnLetters(int col);

} // namespace workbook
