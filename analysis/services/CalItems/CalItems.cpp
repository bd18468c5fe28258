/*
 * Keeps a user-edited table of calculated items, each a row of symbol Vn, name, unit, scale A and
 * B and formula, and turns it into formulas evaluated against channel data. The grid helpers
 * create, renumber, paste into, and read or write the table as .tfm text: a count line, then five
 * CP932 lines per row. Set checks every row's formula, rewriting A-plus-digit channel aliases and
 * V references into X variables numbered after the channels, then compiles the formulas and
 * records which channels each item reaches. CalItemValue needs a successful Set first. It loads
 * scaled channel samples into a shared variable buffer, evaluates the rows above the item in
 * order, then the item itself, and any gap or failure gives MissingValue.
 */
#include "analysis/services/CalItems/CalItems.h"

#include "core/Blanks.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace calitems {

// The formula text of a fresh row. Set treats a first row still holding it as an empty table and
// releases everything.
const char* const Placeholder = "ここに式を入力して下さい";
const char* const MsgUndefinedVariable = "定義されていない変数が含まれています。\n修正して下さい。";
const char* const MsgBadFormula = "計算式が不正です。";

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Channel numbers written A + n mean X + n.
std::string ChannelAliases(const std::string& f, int cmax) {
    // Only the letter changes, and only when the next single character is a digit from 1 to cmax.
    // With cmax 4, "A3" becomes "X3", while "A5" is left as it is.
    std::string out = f;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if ((out[i] == 'A' || out[i] == 'a') && out[i + 1] >= '1' && out[i + 1] <= '9' &&
            out[i + 1] - '0' <= cmax)
            out[i] = 'X';
    return out;
}

// V + m of the rows above becomes X + (cmax + m); false when a V + digits
// names no row above.
bool ReplaceV(const std::string& f, int cmax, int row, std::string& out) {
    // A row may name only rows above it. With cmax 8 on row 3, V2 becomes X10 while V3 fails. More
    // than six digits give -1 so stol is never asked to parse an overlong number. A failed
    // reference is copied unchanged and scanning goes on, and a V not followed by a digit is
    // copied as text.
    out.clear();
    bool ok = true;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] == 'V' && i + 1 < f.size() && IsDigit(f[i + 1])) {
            std::size_t j = i + 1;
            while (j < f.size() && IsDigit(f[j]))
                ++j;
            const std::string digits = f.substr(i + 1, j - i - 1);
            const long m = digits.size() <= 6 ? std::stol(digits) : -1;
            if (m >= 1 && m <= row - 1) {
                out += "X" + std::to_string(cmax + m);
            } else {
                ok = false;
                out += f.substr(i, j - i);
            }
            i = j;
        } else {
            out.push_back(f[i++]);
        }
    }
    return ok;
}

// A cell's number as the 64-bit float the table keeps.
double CellNumber(const std::string& text) {
    // The negated comparison also catches NaN, so a NaN or any magnitude beyond DBL_MAX throws
    // instead of being narrowed to double.
    const long double v = core::StrToFloat(text);
    if (!(std::fabs(v) <= static_cast<long double>(DBL_MAX)))
        throw core::ConversionError("'" + text + "' is not a valid floating point value");
    return static_cast<double>(v);
}

// Same range and NaN test as CellNumber, but it reports failure instead of throwing, so a formula
// result out of range can become missing.
bool ToDouble(long double v, double& out) {
    if (!(std::fabs(v) <= static_cast<long double>(DBL_MAX))) return false;
    out = static_cast<double>(v);
    return true;
}

} // namespace

// A fresh row: symbol Vn, a default name, empty unit, A "1", B "0" and the placeholder formula.
GridRow NewRow(int n) {
    return {"V" + std::to_string(n), "名称 " + std::to_string(n), "", "1", "0", Placeholder};
}

// Row 0 is always the header; data rows start at 1.
Grid DefaultGrid() {
    return {GridRow{"", "項目名", "単位", "A", "B", "計算式"}, NewRow(1)};
}

// With the header plus k rows, the size is k+1, so the new row is numbered V(k+1).
void AppendRow(Grid& g) {
    if (g.empty()) g = DefaultGrid();
    g.push_back(NewRow(static_cast<int>(g.size())));
}

// When the grid holds at most the header and one row, row 1 is reset to a fresh V1 row instead of
// being deleted. An out-of-range r is ignored.
void DeleteRow(Grid& g, int r) {
    if (g.size() <= 2) {
        g.resize(2);
        g[1] = NewRow(1);
        return;
    }
    if (r < 1 || r >= static_cast<int>(g.size())) return;
    g.erase(g.begin() + r);
    Renumber(g);
}

// Keeps each symbol equal to its row, which is how ReplaceV resolves V references in Set.
void Renumber(Grid& g) {
    for (std::size_t r = 1; r < g.size(); ++r)
        g[r][colSymbol] = "V" + std::to_string(r);
}

std::vector<std::array<std::string, 5>> ReferenceGrid(const core::SDFdata& sdf) {
    std::vector<std::array<std::string, 5>> g;
    g.push_back({"記号", "項目名", "単位", "A", "B"});
    // n is Nch + Nch2 but never more than the channel item names held, giving rows X1 .. Xn.
    const int n = std::clamp(sdf.Nch + sdf.Nch2, 0, static_cast<int>(sdf.ChItem.size()));
    for (int c = 0; c < n; ++c) {
        const auto i = static_cast<std::size_t>(c);
        g.push_back({"X" + std::to_string(c + 1), sdf.ChItem[i], sdf.ChScale[i],
                     core::FormatGeneral(sdf.A[i], 5), core::FormatGeneral(sdf.B[i], 5)});
    }
    return g;
}

// ------------------------------------------------------------------ .tfm

std::string TfmText(const Grid& g) {
    std::string out;
    // The first line is the row count, then name, unit, A, B and formula per row, each CP932 with
    // CRLF. The symbol is not written, because ParseTfm rebuilds it from the row number. An empty
    // grid writes "0".
    const std::size_t rows = g.empty() ? 0 : g.size() - 1;
    out += std::to_string(rows) + "\r\n";
    for (std::size_t r = 1; r < g.size(); ++r)
        for (int c = colName; c <= colFormula; ++c)
            out += core::Utf8ToCp932(g[r][static_cast<std::size_t>(c)]) + "\r\n";
    return out;
}

Grid ParseTfm(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t nl = bytes.find('\n', from);
        if (nl == std::string_view::npos) nl = bytes.size();
        std::string_view line = bytes.substr(from, nl - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        from = nl + 1;
    }
    // Lines split on LF with one trailing CR dropped; a final newline adds no empty line. A count
    // that is unreadable, negative or above 999 is a format error.
    const int count = lines.empty() ? -1 : core::StrToIntDef(lines[0], -1);
    if (count < 0 || count > 999) throw core::FormatError("変換式ファイルの形式が違います。");
    Grid g = DefaultGrid();
    if (count == 0) return g;
    // Starts from the default grid so the header is kept, then replaces row 1 onward. Lines the
    // file lacks become empty cells.
    g.resize(static_cast<std::size_t>(count) + 1);
    std::size_t next = 1;
    for (int r = 1; r <= count; ++r) {
        GridRow& row = g[static_cast<std::size_t>(r)];
        row[colSymbol] = "V" + std::to_string(r);
        for (int c = colName; c <= colFormula; ++c, ++next)
            row[static_cast<std::size_t>(c)] =
                next < lines.size() ? core::Cp932ToUtf8(lines[next]) : std::string();
    }
    return g;
}

Grid ReadTfm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません。\n" + path);
    std::ostringstream s;
    s << in.rdbuf();
    // The whole file is read as raw bytes so that ParseTfm sees the CP932 text unchanged.
    if (in.bad()) throw core::FileError("ファイルを読めません。\n" + path);
    return ParseTfm(s.str());
}

void WriteTfm(const std::string& path, const Grid& g) {
    const std::string text = TfmText(g);
    core::ReplaceFileContents(
        path, [&](std::ostream& o) { o.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

// ------------------------------------------------------------ copy, paste

std::vector<CellText> PastePlan(const Block& b, const CellRect& sel, int cols, int rows) {
    std::vector<CellText> out;
    // An empty block, or one whose first row is empty, pastes nothing.
    if (b.empty() || b[0].empty()) return out;
    const int bh = static_cast<int>(b.size());
    const auto cell = [&](int r, int c) -> const std::string& {
        const auto& row = b[static_cast<std::size_t>(r)];
        static const std::string none;
        return static_cast<std::size_t>(c) < row.size() ? row[static_cast<std::size_t>(c)] : none;
    };
    // On a single-cell selection the block is pasted at its own size from that cell: each row
    // keeps its own length, and everything is clipped to cols and rows.
    if (sel.Left == sel.Right && sel.Top == sel.Bottom) {
        for (int r = 0; r < bh && sel.Top + r < rows; ++r)
            for (int c = 0;
                 c < static_cast<int>(b[static_cast<std::size_t>(r)].size()) && sel.Left + c < cols; ++c)
                out.push_back({sel.Left + c, sel.Top + r, cell(r, c)});
        return out;
    }
    // Otherwise the selection is filled by tiling the block. Row r takes block row (r - Top) % bh,
    // so a 2-row block over 3 selected rows repeats its first row. Cells past a short block row
    // paste as empty.
    const int bw = static_cast<int>(b[0].size());
    for (int r = sel.Top; r <= sel.Bottom && r < rows; ++r)
        for (int c = sel.Left; c <= sel.Right && c < cols; ++c)
            out.push_back({c, r, cell((r - sel.Top) % bh, (c - sel.Left) % bw)});
    return out;
}

// ------------------------------------------------------------ the table

velmora::TCalItem CalItems::Item(int k) const {
    // Checked against the whole table, not number_.
    if (k < 0 || k >= static_cast<int>(table_.size()))
        throw core::RangeError("Range check error: calculated item");
    return table_[static_cast<std::size_t>(k)];
}

void CalItems::SetNumberOfCalItems(int n) {
    // The count is clamped between 0 and the table size.
    number_ = std::clamp(n, 0, static_cast<int>(table_.size()));
}

void CalItems::Release() {
    number_ = 0;
    table_.clear();
    vprog_.clear();
    itemProg_.clear();
    channelsOf_.clear();
}

CalItems::SetResult CalItems::Set(const Grid& grid, core::Prompter& prompter) {
    const int rows = static_cast<int>(grid.size()) - 1;
    // No data rows, or a first formula still at the placeholder, clears all state instead of
    // refusing.
    if (rows < 1 || grid[1][colFormula] == Placeholder) {
        Release();
        return {SetResult::Released, 0};
    }
    if (rows > ItemLimit) throw core::RangeError("Range check error: the channel list is full");
    equset::FormulaEngine engine(&prompter);
    int vmax = 0;
    // vmax is the last row with a non-blank formula. A blank formula is refused in the second
    // pass, so a successful Set always has vmax equal to rows.
    for (int r = 1; r <= rows; ++r)
        if (!core::TrimBlanks(grid[static_cast<std::size_t>(r)][colFormula]).empty()) vmax = r;
    const int cmax = sdf_.Nch + sdf_.Nch2;

    std::vector<std::string> vfunc(static_cast<std::size_t>(vmax));
    std::vector<bool> prepared(static_cast<std::size_t>(rows) + 1, false);
    for (int r = 1; r <= vmax; ++r) {
        std::string f(core::TrimBlanks(grid[static_cast<std::size_t>(r)][colFormula]));
        if (f.empty()) continue;
        // Single quotes wrapping the whole formula are removed before it is reformed.
        if (f.size() >= 2 && f.front() == '\'' && f.back() == '\'') f = f.substr(1, f.size() - 2);
        // Aliases are replaced in the text after ReformFuncCommon has reformed it.
        f = ChannelAliases(engine.ReformFuncCommon(f), cmax);
        std::string x;
        // A refusal returns the 1-based row at fault, and nothing is published yet.
        if (!ReplaceV(f, cmax, r, x)) {
            prompter.MessageDlg(MsgUndefinedVariable, core::MsgType::Error, core::Buttons::Ok);
            return {SetResult::Refused, r};
        }
        vfunc[static_cast<std::size_t>(r - 1)] = x;
        prepared[static_cast<std::size_t>(r)] = true;
    }

    std::vector<velmora::TCalItem> table;
    for (int r = 1; r <= rows; ++r) {
        const GridRow& row = grid[static_cast<std::size_t>(r)];
        std::string eq;
        if (prepared[static_cast<std::size_t>(r)])
            eq = engine.ReformFunc(vfunc[static_cast<std::size_t>(r - 1)]);
        // Row r may use the channels plus the r-1 rows above it, which is the variable count
        // CheckFunc is given.
        if (eq.empty() || !engine.CheckFunc(eq, cmax + r - 1)) {
            prompter.MessageDlg(MsgBadFormula, core::MsgType::Error, core::Buttons::Ok);
            return {SetResult::Refused, r};
        }
        velmora::TCalItem it;
        it.Title = row[colName];
        it.Scale = row[colUnit];
        // A bad A or B throws out of Set, and the earlier state is kept because nothing has been
        // assigned yet.
        it.A = CellNumber(row[colA]);
        it.B = CellNumber(row[colB]);
        it.Eq = eq;
        table.push_back(std::move(it));
    }

    // Publish, and rewrite every formula once for the evaluation.
    const int nx = cmax + 1 + vmax;
    // A program with errors, or one whose compilation throws FormulaArithmeticError, is kept but
    // marked unusable. CalItemValue then reports missing.
    const auto compile = [nx](const std::string& f) {
        Compiled c;
        try {
            c.program = equset::Compile(f, nx);
            c.usable = !c.program.HasError();
        } catch (const equset::FormulaArithmeticError&) {
            c.usable = false;
        }
        return c;
    };
    table_ = std::move(table);
    number_ = rows;
    vmax_ = vmax;
    cmax_ = cmax;
    vfunc_ = std::move(vfunc);
    vprog_.clear();
    for (const std::string& f : vfunc_)
        vprog_.push_back(compile(f));
    itemProg_.clear();
    channelsOf_.clear();
    for (int k = 0; k < rows; ++k) {
        itemProg_.push_back(compile(table_[static_cast<std::size_t>(k)].Eq));
        // The channels that item k reaches, itself or through the rows above.
        std::vector<int> ch;
        const auto take = [&](const Compiled& c) {
            for (int v : c.program.Variables())
                if (v >= 1 && v <= cmax) ch.push_back(v);
        };
        take(itemProg_.back());
        // Item k, counted from 0, has rows 0..k-1 above it, capped at vmax.
        for (int j = 0; j < std::min(k, vmax); ++j)
            take(vprog_[static_cast<std::size_t>(j)]);
        std::sort(ch.begin(), ch.end());
        ch.erase(std::unique(ch.begin(), ch.end()), ch.end());
        channelsOf_.push_back(std::move(ch));
    }
    // Scratch buffers that CalItemValue overwrites on every call; missing_ flags each slot.
    x_.assign(static_cast<std::size_t>(nx), 0.0);
    missing_.assign(static_cast<std::size_t>(nx), 0);
    return {SetResult::Set, 0};
}

double CalItems::CalItemValue(int k, int i) const {
    // k is checked against number_, which SetNumberOfCalItems may have lowered below the table
    // size.
    if (k < 0 || k >= number_) throw core::RangeError("Range check error: calculated item");
    if (i < 0 || i >= sdf_.NS) throw core::RangeError("Range check error: sample index");
    // Variables are numbered for the layout of "設定"; another one cannot be read.
    if (cmax_ != sdf_.Nch + sdf_.Nch2) return core::MissingValue;
    const Compiled& item = itemProg_[static_cast<std::size_t>(k)];
    if (!item.usable) return core::MissingValue;

    double* x = x_.data();
    char* miss = missing_.data();
    // The sample number starts at 1, so index 0 gives 1.
    x[0] = static_cast<double>(i) + 1;
    // Only the channels this item reaches are loaded; other channel slots keep values from earlier
    // calls.
    for (int c : channelsOf_[static_cast<std::size_t>(k)]) {
        int16_t raw;
        // Channels up to Nch are series indexed by sample. Later channels come from DataInt2 as
        // one value each, whatever the sample.
        if (c <= sdf_.Nch) {
            const auto& d = sdf_.DataInt.at(static_cast<std::size_t>(c - 1));
            if (static_cast<std::size_t>(i) >= d.size())
                throw core::RangeError("Range check error: sample index");
            raw = d[static_cast<std::size_t>(i)];
        } else {
            raw = sdf_.DataInt2.at(static_cast<std::size_t>(c - 1 - sdf_.Nch));
        }
        const auto ci = static_cast<std::size_t>(c - 1);
        // The error code marks the channel missing, but the scaled value is still written.
        miss[c] = raw == core::ErrCode;
        // Scaled as raw·A + B in long double before narrowing to double.
        x[c] = static_cast<double>(static_cast<long double>(raw) * sdf_.A[ci] +
                                   static_cast<long double>(sdf_.B[ci]));
    }
    // Slot 0, the sample number, is never flagged, so only variables above 0 are checked.
    const auto namesMissing = [&](const equset::Program& p) {
        for (int v : p.Variables())
            if (v > 0 && miss[v]) return true;
        return false;
    };
    const std::span<const double> xs(x_.data(), x_.size());
    // The rows above item k are its V variables; one that cannot be
    // evaluated is missing, and so is every formula that names it.
    const int rowsAbove = std::min(k, vmax_);
    // Rows are evaluated in order, so row j sees the results of rows before it. Each slot starts
    // missing and is cleared only by a successful, in-range run.
    for (int j = 0; j < rowsAbove; ++j) {
        const std::size_t slot = static_cast<std::size_t>(cmax_ + 1 + j);
        const Compiled& v = vprog_[static_cast<std::size_t>(j)];
        miss[slot] = 1;
        x[slot] = core::MissingValue;
        if (!v.usable || namesMissing(v.program)) continue;
        try {
            double d;
            // A result that is NaN or out of double range leaves the slot missing, as does an
            // arithmetic error.
            if (ToDouble(v.program.Run(xs), d)) {
                x[slot] = d;
                miss[slot] = 0;
            }
        } catch (const equset::FormulaArithmeticError&) {
        }
    }
    // The item is missing if it names any missing channel or row; otherwise it is run, and a
    // failure or out-of-range result also gives MissingValue.
    if (namesMissing(item.program)) return core::MissingValue;
    try {
        double d;
        if (ToDouble(item.program.Run(xs), d)) return d;
    } catch (const equset::FormulaArithmeticError&) {
    }
    return core::MissingValue;
}

} // namespace calitems
