#pragma once
// Calculated items: channels defined by formulas over the shown file's
// channels (X1..), the sample number (X0) and the items of the rows above
// (V1..). The table is published by "設定" and read by every consumer
// through velmora::CalItemSource (the chart, the analyses, batch work).
//
// Plain C++ over the shared time-series object (read at evaluation time, so
// the current burst is always the one evaluated). Formulas are rewritten
// once at "設定" into equset::Program and only run per sample.
#include "analysis/services/model/FormulaEngine.h"
#include "analysis/services/model/ShownChannel.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class Prompter;
class SDFdata;
} // namespace core

namespace calitems {

// The item grid's texts: row 0 is the fixed header, then one row per item
// (symbol "V"+n, item name, unit, A, B, formula).
using GridRow = std::array<std::string, 6>;
using Grid = std::vector<GridRow>;
enum GridColumn { colSymbol = 0, colName, colUnit, colA, colB, colFormula };

extern const char* const Placeholder; // formula cell of a new row
extern const char* const MsgUndefinedVariable;
extern const char* const MsgBadFormula;

GridRow NewRow(int n);
// The header row and one new row.
Grid DefaultGrid();
// Appends a new row; deletes row r (1-based) by moving the rows below up,
// or resets the only row.
void AppendRow(Grid& g);
void DeleteRow(Grid& g, int r);
// Renumbers the fixed column V1, V2, ...
void Renumber(Grid& g);

// The reference grid of the file's channels: header, then X1.. with item,
// unit, A and B (5 significant digits).
std::vector<std::array<std::string, 5>> ReferenceGrid(const core::SDFdata& sdf);

// ---- ".tfm" files: CP932 text, the row count, then five lines a row
// (item name, unit, A, B, formula) as the cells hold them; CR LF.
std::string TfmText(const Grid& g);
// Rows of a file's text; a count that is no number or outside 0..999
// raises FormatError; lines the file lacks read as empty.
Grid ParseTfm(std::string_view bytes);
Grid ReadTfm(const std::string& path);                 // FileError when it cannot be read
void WriteTfm(const std::string& path, const Grid& g); // through a temporary file

// ---- block copy and paste of the grids
struct CellRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // inclusive cell coordinates
};
using Block = std::vector<std::vector<std::string>>;
struct CellText {
    int Col, Row;
    std::string Text;
};
// Where a copied block goes: a single selected cell receives the whole
// block from there on, clipped to cols x rows; a larger selection is
// filled by repeating the block.
std::vector<CellText> PastePlan(const Block& b, const CellRect& sel, int cols, int rows);

// The item table and its evaluation.
class CalItems : public velmora::CalItemSource {
  public:
    explicit CalItems(const core::SDFdata& sdf) : sdf_(sdf) {}

    int NumberOfCalItems() const override { return number_; }
    velmora::TCalItem Item(int k) const override;
    // Value of item k (0-based) at sample i of the current burst, or
    // core::MissingValue. Raises RangeError outside the table or burst.
    double CalItemValue(int k, int i) const override;

    const std::vector<velmora::TCalItem>& CalItemTable() const { return table_; }
    // The main window drops the items (0) for a file of another layout and
    // gives the kept count back for one of the same layout.
    void SetNumberOfCalItems(int n);

    struct SetResult {
        enum Kind { Set, Released, Refused } kind;
        int row = 0; // grid row whose formula cell takes the cursor when refused
    };
    // "設定": checks the grid's formulas and publishes them. Messages go
    // through the prompter; a cell A or B that is no number raises
    // ConversionError; nothing changes unless the result is Set.
    SetResult Set(const Grid& grid, core::Prompter& prompter);
    // "設定解除".
    void Release();

    // Most rows "設定" accepts: the display channels hold at most
    // velmora::MaxChannels, and the file's channels and added results come
    // first; the main window lowers it before the dialog.
    int ItemLimit = velmora::MaxChannels;

    int Vmax() const { return vmax_; }
    int Cmax() const { return cmax_; }
    const std::vector<std::string>& VFunc() const { return vfunc_; }

  private:
    struct Compiled {
        equset::Program program;
        bool usable = false; // rewritten without an engine error
    };
    const core::SDFdata& sdf_;
    std::vector<velmora::TCalItem> table_;
    int number_ = 0;
    int vmax_ = 0;
    int cmax_ = 0;
    std::vector<std::string> vfunc_;           // per row up to Vmax, X-form
    std::vector<Compiled> vprog_;              // per row up to Vmax
    std::vector<Compiled> itemProg_;           // per item
    std::vector<std::vector<int>> channelsOf_; // per item: channel variables it reaches
    // Scratch of CalItemValue, reused between samples (GUI thread only).
    mutable std::vector<double> x_;
    mutable std::vector<char> missing_;
};

} // namespace calitems
