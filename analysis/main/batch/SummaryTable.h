#pragma once
// The summary table of batch work over many files: one comma-separated text
// table (CP932, CR LF, no quoting), a header line, then one line per burst or
// per burst and item; and its conversion into a "memo"/"data" workbook.
// Plain C++.
#include "core/Prompt.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace workbook {
class WorkbookWriter;
}

namespace batch {

// Statistics chosen for every checked item, in the column order of the table.
struct StatChoice {
    bool N = false, Min = false, Max = false, Mean = false, RMS = false, Var = false, SD = false,
         Skewness = false, Kurtosis = false;
    // Wave-list entry w = 10 g + p: g the wave group, p the property.
    std::array<bool, 40> waves{};
    bool Nw = false, Tp = false, AmpPlus = false, AmpMinus = false, StHmax = false;

    bool AnyBasic() const { return N || Min || Max || Mean || RMS || Var || SD || Skewness || Kurtosis; }
    bool AnyWave() const;
};

// Which columns stand before the values.
struct TableLayout {
    bool fileName = false;  // "DataFile"
    bool memo = false;      // "Memo": the file's comment
    bool burstId = false;   // "Burst ID": the first file has several bursts
    bool startTime = false; // "Start Time"
    bool rowPerItem = false;
};

struct ItemName {
    std::string name;
    std::string unit;
};

// Values of one item of one burst. Missing: at or above 3.0e38; N -32768;
// St_Hmax exactly 0.
struct ItemValues {
    int32_t N = 0;
    double Min = 0, Max = 0, Mean = 0, RMS = 0, Var = 0, SD = 0, Skewness = 0, Kurtosis = 0;
    std::array<double, 40> waves{};
    int32_t Nw = 0;
    double Tp = 0, AmpPlus = 0, AmpMinus = 0, StHmax = 0;
};

// Time unit of the period columns. Periods, Tp and St_Hmax are computed in
// seconds whatever the display unit, so the title says seconds: "s" with SI
// units, else "sec".
std::string SecondsUnitText(bool siUnits);

// Unit of the mean-wave integrals: with t "s" and a unit holding "/s", the
// part before it ("cm/s" gives "cm"); otherwise u + "*" + t.
std::string IntegralUnit(const std::string& u, const std::string& t);

// s + " of " + n + " (u)"; with rowPerItem s alone.
std::string ColumnTitle(const std::string& s, const std::string& n, const std::string& u, bool rowPerItem);

// The header line (without line end). symbols: the 40 wave symbols
// (Symbol_waves of the zero-crossing engine).
std::string HeaderLine(const TableLayout& layout, const StatChoice& choice,
                       const std::vector<ItemName>& items, const std::string& t,
                       const std::array<std::string, 40>& symbols);

// The comment as one field: enclosed in single quotes with quotes doubled;
// line breaks become blanks and "," the full-width comma, so the row keeps
// its columns.
std::string MemoField(const std::string& comment);

// File-information text of burst b (no trailing comma); startTime in days.
std::string FileInfoText(const TableLayout& layout, const std::string& fileNameNoFolder,
                         const std::string& comment, int burst, double startTime);

// "=" for a missing value, else general format with 7 significant digits.
std::string ValueText(double v);

// Row text of one item (no trailing comma): with rowPerItem the item name,
// " (unit)" and a comma first.
std::string ItemRowText(const TableLayout& layout, const StatChoice& choice, const ItemName& item,
                        const ItemValues& v);

// Lines of one burst from the file-information text and the items' row texts.
std::vector<std::string> BurstLines(const TableLayout& layout, const std::string& fileInfo,
                                    const std::vector<std::string>& itemRows);

// The table file being written: header first, then lines appended and
// flushed burst by burst. Texts are UTF-8 here and CP932 in the file.
class SummaryFile {
  public:
    // Creates (empties) path and writes the header. Raises core::FileError.
    SummaryFile(const std::string& path, const std::string& header);
    void Append(const std::vector<std::string>& lines);
    void Close();
    int32_t DataLines() const { return lines_; }

  private:
    std::string path_;
    std::ofstream out_;
    int32_t lines_ = 0;
};

// Reads a table file back: lines as UTF-8, without line ends.
std::vector<std::string> ReadTableLines(const std::string& path);

// The lines of the table a summary workbook holds, read back from it: the
// rows of its sheet "data" (beside a memo) or its first sheet, up to the
// last row with a cell, the heading counted. 0 when it cannot be read.
std::size_t ReadBookTableLines(const std::string& path);

// Fills a new workbook from the table lines: with a memo a first sheet
// "memo" (one memo line per row of column 1) and a sheet "data"; without, the
// first sheet. Header fields are texts; below, "=" leaves the cell empty,
// a number text becomes a number, anything else stays text.
void FillSummaryBook(workbook::WorkbookWriter& book, const std::vector<std::string>& lines,
                     const std::string& memo);

} // namespace batch
