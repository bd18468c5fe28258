/*
 * Keeps the data editor's working state: Load copies the burst's samples (SDFdata::DataInt) into
 * the 16-bit working copy DataTemp, and the marks, change flags and counts describe that copy. The
 * table page is held as two text arrays. FillTable writes both of them, EditPageCell changes only
 * pageText_, and CommitTable reads back just the cells whose two texts differ. Paste, the value
 * bar, the modifications and Restore write DataTemp directly, set isChanged and recount with
 * CountChanged. SaveToSource copies DataTemp into the burst and writes it out with
 * WriteBurstToSource, while ExportCSV writes the copy to a CSV file. Exec (Load, page, channel)
 * must run before any cell, page or mark call, because those calls index the arrays it sizes.
 */
#include "analysis/main/editor/EditDataModel.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace editdata {

namespace {

// The text that stands for a missing sample (core::ErrCode), both when shown or exported and when
// read back from a cell.
constexpr std::string_view kMissingCell = "=";
// The progress bar of loading, saving and export moves once per this many samples.
constexpr std::size_t kProgressStep = 100;

// A modal error box with an OK button only.
void ShowError(core::Prompter& p, const std::string& text) {
    p.MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

// Strips spaces and tabs from both ends and a trailing CR, so padded or pasted text reads as the
// bare value: "  12\r" gives "12".
std::string Trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return std::string(t);
}

} // namespace

void WriteBurstToSource(core::SDFdata& d, int burst) {
    // The save target is pointed at the source file before any write; SaveToSource points it there
    // again after a failure.
    d.SaveFileName = d.SDFfile;
    // The burst goes into a copy of the file that replaces it when written
    // (a failure or a kill leaves the file as it was); a caller that writes
    // many bursts holds one copy open for all of them.
    const bool own = !d.SaveOpenFor(d.SDFfile);
    const bool tsd = d.isFileKind == core::flkdTSD;
    if (own) d.BeginSave(d.SDFfile, !tsd);
    try {
        // An SDF file gets only burst `burst` written; the other bursts are left alone.
        if (!tsd) {
            d.WriteSDFData(burst);
        } else {
            // The whole single-burst text file is rewritten.
            if (!d.SaveTSDHeader(d.SDFfile)) throw core::FileError(d.HeaderWriteFailure(d.SDFfile));
            // The TSD data is written from sample 0 and `burst` plays no part here; SaveToSource
            // refuses TSD files with more than one burst before calling this.
            d.WriteTSDData(0);
        }
        if (own) d.CommitSave();
    } catch (...) {
        if (own) d.DiscardSave();
        throw;
    }
}

EditDataModel::EditDataModel(core::SDFdata& data, core::Prompter& prompter, core::ProgressSink& progress)
    : data_(data), prompter_(prompter), progress_(progress) {}

void EditDataModel::Load() {
    // Negative counts are taken as 0, so every array below is sized from non-negative values.
    const auto nch = static_cast<std::size_t>(std::max<int>(0, Nch()));
    const auto ns = static_cast<std::size_t>(std::max(0, NS()));
    // The abnormal flags survive only when their shape matches nch × ns (the first row is the one
    // checked), so a search's result outlives a reload of the same burst.
    if (isExd.size() != nch || (nch > 0 && isExd[0].size() != ns))
        isExd.assign(nch, std::vector<uint8_t>(ns, 0));
    if (isSelected.size() != ns) isSelected.assign(ns, 0);
    // The working copy and the change flags are always rebuilt, which drops any unsaved edit.
    DataTemp.assign(nch, std::vector<int16_t>(ns));
    isChanged.assign(nch, std::vector<uint8_t>(ns, 0));
    progress_.Reset("表データの表示中.....");
    // Copied in steps of kProgressStep samples, the bar moving after each.
    for (std::size_t s0 = 0; s0 < ns; s0 += kProgressStep) {
        const std::size_t s1 = std::min(ns, s0 + kProgressStep);
        for (std::size_t c = 0; c < nch; ++c)
            std::copy(data_.DataInt[c].begin() + static_cast<std::ptrdiff_t>(s0),
                      data_.DataInt[c].begin() + static_cast<std::ptrdiff_t>(s1),
                      DataTemp[c].begin() + static_cast<std::ptrdiff_t>(s0));
        // The percentage is s1 × 100 / ns; with ns = 250 the bar goes 40, 80, 100. The loop body
        // runs only when ns > 0, so there is no division by zero.
        progress_.BarPosition(static_cast<int>(100 * s1 / ns));
    }
    progress_.Hide();
    NumChanged = 0;
    isModified = false;
    // With no sample just set, KindOf draws no point as JustSet.
    justSetCh_ = justSetSample_ = -1;
}

void EditDataModel::Release() {
    DataTemp.clear();
    isChanged.clear();
    isExd.clear();
    isSelected.clear();
    SmoothedData.clear();
    pageShown_.clear();
    pageText_.clear();
    ich_smoothed = -1;
    ich_Selected = -1;
    // IndexTable at -1 makes CommitTable and FillTable do nothing until Exec shows a page again.
    IndexTable = -1;
    NumSelected = NumChanged = NumExd = 0;
    isModified = false;
}

void EditDataModel::Exec(int index, int ich, int rowsFitting) {
    Load();
    SetTableCount(rowsFitting);
    // The page is forgotten before ShowTablePage, so the old page's texts are not committed
    // against the newly loaded arrays.
    IndexTable = -1;
    // The cursor is kept inside the burst; an empty burst gives 0.
    DataIndex = std::clamp(index, 0, std::max(0, NS() - 1));
    ShowTablePage(DataIndex);
    ChannelChange(ich);
}

// ---- cells

std::string EditDataModel::CellText(int ch, int s) const {
    const int16_t r = DataTemp[ch][s];
    // Missing samples are shown as "=" in both forms.
    if (r == core::ErrCode) return std::string(kMissingCell);
    if (DataForm == raw) return std::to_string(r);
    // Calibrated form shows raw × A + B with 6 significant digits: raw 100, A = 0.5, B = 2 gives
    // "52".
    return core::FormatGeneral(
        static_cast<long double>(r) * data_.A[ch] + static_cast<long double>(data_.B[ch]), 6);
}

int16_t EditDataModel::ReadCell(int ch, std::string_view text) const {
    const std::string t = Trimmed(text);
    // Only an exact "=" after trimming means missing; any other text is parsed as a number.
    if (t == kMissingCell) return core::ErrCode;
    if (DataForm == raw) {
        const int v = core::StrToInt(t);
        // The range check is needed because the working copy is int16: "40000" raises RangeError
        // and is not wrapped.
        if (v < INT16_MIN || v > INT16_MAX)
            throw core::RangeError("値 " + t + " は記録できる範囲（-32768～32767）を超えています。");
        return static_cast<int16_t>(v);
    }
    // The physical value is converted back to raw through ToRawSample, which raises on its own
    // failures.
    return core::ToRawSample(core::StrToFloat(t), data_.A[ch], data_.B[ch]);
}

std::string EditDataModel::FirstColumnHeader() const {
    switch (TimeCode) {
    case date_time:
        return "Time";
    case elapsed_time:
        return "Elapsed time";
    default:
        return "No.";
    }
}

double EditDataModel::SampleDays() const {
    // A unit index above 8 falls back to index 2; the result is DT × that unit's length in days.
    const int unit = data_.SampInterUnit <= 8 ? data_.SampInterUnit : 2;
    return static_cast<double>(data_.DT) * static_cast<double>(core::TimeUnitAt(unit).days);
}

std::string EditDataModel::FirstColumnText(int s) const {
    switch (TimeCode) {
    case date_time: {
        const double dt = SampleDays();
        const core::TDateTime t = DisplayedStartTime + s * dt;
        // When the interval is a whole number of days (the fraction is under 0.1% of dt), only the
        // date is shown: dt = 1 gives "yyyy/mm/dd", dt = 0.5 does not.
        if (dt > 0 && (dt - std::floor(dt)) / dt < 0.001) return core::FormatDateTime("yyyy/mm/dd", t);
        // Intervals under one second get milliseconds, so that neighbouring rows do not show the
        // same time.
        if (dt * 86400 < 1) return core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t);
        return core::FormatDateTime("yyyy/mm/dd hh:nn:ss", t);
    }
    case elapsed_time:
        // Elapsed time is s × SamplingInterval with 7 significant digits, so row 0 shows 0.
        return core::FormatGeneral(static_cast<long double>(s) * data_.SamplingInterval, 7);
    default:
        // Serial numbers are 1-based.
        return std::to_string(s + 1);
    }
}

// ---- table page

void EditDataModel::SetTableCount(int rowsFitting) {
    // The row count is kept between 1 and NS (0 for an empty burst): NS = 500 with 1000 fitting
    // rows gives 500, and 0 fitting rows gives 1.
    TableCount = std::clamp(rowsFitting, std::min(1, NS()), std::max(0, NS()));
}

bool EditDataModel::ShowTablePage(int s) {
    // A sample already on the page causes no commit and no refill, so the user's pending edits
    // stay as typed.
    if (IndexTable >= 0 && s >= IndexTable && s < IndexTable + TableCount) return false;
    // Pending edits are read back before the page texts are replaced; this may raise, and then the
    // page does not move.
    if (IndexTable >= 0) CommitTable();
    // The page is centred on s and clamped to the burst: NS = 1000, TableCount = 20, s = 995 gives
    // 985, which is clamped to 980.
    IndexTable = std::max(0, std::min(s - TableCount / 2, NS() - TableCount));
    FillTable();
    return true;
}

void EditDataModel::FillTable() {
    if (IndexTable < 0) return;
    const auto nch = static_cast<std::size_t>(Nch());
    pageShown_.resize(static_cast<std::size_t>(TableCount) * nch);
    for (int r = 0; r < TableCount; ++r)
        for (std::size_t c = 0; c < nch; ++c)
            pageShown_[static_cast<std::size_t>(r) * nch + c] = CellText(static_cast<int>(c), IndexTable + r);
    // Making both arrays equal marks every cell as untouched, so CommitTable reads nothing until
    // the user edits a cell.
    pageText_ = pageShown_;
}

int EditDataModel::NextPage() {
    CommitTable();
    // row is the cursor's offset within the current page; it is kept across the move.
    const int row = DataIndex - std::max(0, IndexTable);
    // The page advances TableCount − 1 rows, so its last row becomes the first row of the next
    // page (0 becomes 19 for 20 rows). It stops where the page ends at the burst's end.
    IndexTable = std::min(std::max(0, IndexTable) + TableCount - 1, std::max(0, NS() - TableCount));
    FillTable();
    DataIndex = std::clamp(IndexTable + row, 0, std::max(0, NS() - 1));
    return DataIndex;
}

int EditDataModel::PrevPage() {
    CommitTable();
    const int row = DataIndex - std::max(0, IndexTable);
    // The page moves back by the same overlap and stops at 0.
    IndexTable = std::max(0, IndexTable - (TableCount - 1));
    FillTable();
    DataIndex = std::clamp(IndexTable + row, 0, std::max(0, NS() - 1));
    return DataIndex;
}

bool EditDataModel::ScrollTable(int delta) {
    if (IndexTable < 0) return false;
    const int to = std::clamp(IndexTable + delta, 0, std::max(0, NS() - TableCount));
    // When there is nothing to scroll, no commit happens, so edits are not read back needlessly.
    if (to == IndexTable) return false;
    CommitTable();
    IndexTable = to;
    FillTable();
    return true;
}

const std::string& EditDataModel::PageCell(int row, int ch) const {
    // at() raises std::out_of_range for a row or channel outside the page.
    return pageText_.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(Nch()) +
                        static_cast<std::size_t>(ch));
}

void EditDataModel::EditPageCell(int row, int ch, std::string text) {
    pageText_.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(Nch()) +
                 static_cast<std::size_t>(ch)) = std::move(text);
}

void EditDataModel::CommitTable() {
    if (IndexTable < 0) return;
    const auto nch = static_cast<std::size_t>(Nch());
    std::string firstError;
    bool rangeError = false;
    bool read = false;
    for (std::size_t k = 0; k < pageText_.size(); ++k) {
        if (pageText_[k] == pageShown_[k]) continue; // untouched: never rounded again
        read = true;
        const int ch = static_cast<int>(k % nch);
        // Cells are laid out row × Nch + channel, so k splits into a channel and a sample of the
        // page.
        const int s = IndexTable + static_cast<int>(k / nch);
        try {
            const int16_t v = ReadCell(ch, pageText_[k]);
            DataTemp[ch][s] = v;
            // The new text becomes the baseline, so a later commit does not read it again.
            pageShown_[k] = pageText_[k];
            // The change flag is set only when the value differs from the burst; an existing flag
            // is not cleared here.
            if (v != data_.DataInt[ch][s]) SetChanged(ch, s);
        } catch (const core::Error& e) {
            // Only the first failure is kept, and its kind decides which exception is raised once
            // all cells are taken.
            if (firstError.empty()) {
                firstError = e.what();
                rangeError = dynamic_cast<const core::RangeError*>(&e) != nullptr;
            }
            // An unreadable cell gets the working copy's text back in both arrays.
            pageText_[k] = pageShown_[k] = CellText(ch, s);
        }
    }
    // Counting walks the whole burst: only after a cell was read, so that a
    // page move costs the page alone.
    if (read) CountChanged();
    if (!firstError.empty()) {
        // A RangeError stays a RangeError; every other core::Error comes out as ConversionError.
        if (rangeError) throw core::RangeError(firstError);
        throw core::ConversionError(firstError);
    }
}

// ---- chart scale and the value bar

ValueScale EditDataModel::ScaleValueAxis(int indexGraph, int graphCount, int ch, bool withSmoothed,
                                         const double* yminFixed, const double* ymaxFixed) const {
    ValueScale vs;
    const float a = data_.A[ch], b = data_.B[ch];
    auto value = [&](int16_t r) {
        return DataForm == raw ? static_cast<double>(r) : core::PhysicalValue(r, a, b);
    };
    bool any = false;
    double lo = 0, hi = 0;
    // Missing samples are left out, and the first valid value starts both lo and hi.
    auto take = [&](int16_t r) {
        if (r == core::ErrCode) return;
        const double v = value(r);
        if (!any) lo = hi = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        any = true;
    };
    const int end = std::min(NS(), indexGraph + graphCount);
    // The smoothed series takes part only when it holds a value for every sample of the burst.
    const bool smoothed = withSmoothed && SmoothedData.size() == static_cast<std::size_t>(NS());
    for (int s = std::max(0, indexGraph); s < end; ++s) {
        take(DataTemp[ch][s]);
        if (smoothed) take(SmoothedData[s]);
    }
    vs.ymin = any ? lo : 0;
    // With no valid sample in the window, the axis runs from 0 to |A|.
    vs.ymax = any ? hi : std::fabs(a);
    if (yminFixed) vs.ymin = *yminFixed;
    if (ymaxFixed) vs.ymax = *ymaxFixed;
    if (DataForm == calibrated) {
        // In calibrated form one bar step is one raw unit, |A| in physical terms (1 when A is 0).
        // dinc is negative, so the position grows as the value falls.
        const double step = a == 0 ? 1.0 : std::fabs(static_cast<double>(a));
        vs.dinc = -step;
        vs.dbase = vs.ymin;
        // When the range spans more than 32768 steps, the base moves so that ymax lands at
        // position −32767.
        if ((vs.ymax - vs.ymin) / vs.dinc < -32768) vs.dbase = vs.ymax - 32767 * step;
    } else {
        vs.dinc = -1;
        vs.dbase = vs.ymin;
    }
    // Example: A = 0.01, ymin = 0, ymax = 1 gives p1 = 0 and p2 = −100. That makes BarMin −101 and
    // BarMax 1, with DErr −0.01 (one step below ymin) and DOver 1.01.
    const int p1 = core::RoundToInteger((vs.ymin - vs.dbase) / vs.dinc);
    const int p2 = core::RoundToInteger((vs.ymax - vs.dbase) / vs.dinc);
    vs.DErr = (p1 + 1) * vs.dinc + vs.dbase;
    vs.DOver = (p2 - 1) * vs.dinc + vs.dbase;
    vs.BarMin = p2 - 1;
    vs.BarMax = p1 + 1;
    return vs;
}

int EditDataModel::ValueBarPosition(int ch, int s, const ValueScale& vs) const {
    const int16_t r = DataTemp[ch][s];
    // A missing sample sits at the bar's maximum, the position that means missing.
    if (r == core::ErrCode) return vs.BarMax;
    const double v = DataForm == raw ? r : core::PhysicalValue(r, data_.A[ch], data_.B[ch]);
    const long double p = (v - vs.dbase) / vs.dinc;
    if (p <= vs.BarMin) return vs.BarMin;
    if (p >= vs.BarMax) return vs.BarMax;
    // Positions between the bar's ends are rounded to the nearest step.
    return std::clamp(core::RoundToInteger(p), vs.BarMin, vs.BarMax);
}

std::string EditDataModel::SetFromValueBar(int ch, int s, int pos, const ValueScale& vs) {
    std::string text;
    // The bar's maximum, or anything past it, stores a missing sample.
    if (pos >= vs.BarMax) {
        DataTemp[ch][s] = core::ErrCode;
        text = std::string(kMissingCell);
    } else {
        const double v = pos * vs.dinc + vs.dbase;
        if (DataForm == calibrated) {
            // The physical value is converted back through ToRawSample, which can raise for values
            // a sample cannot hold.
            DataTemp[ch][s] = core::ToRawSample(v, data_.A[ch], data_.B[ch]);
        } else {
            // In raw form the position's value is rounded and must fit int16.
            const int r = core::RoundToInteger(v);
            if (r < INT16_MIN || r > INT16_MAX)
                throw core::RangeError("値が記録できる範囲（-32768～32767）を超えています。");
            DataTemp[ch][s] = static_cast<int16_t>(r);
        }
        // The returned text is the bar value with 7 significant digits, not CellText of the stored
        // sample.
        text = core::FormatGeneral(v, 7);
    }
    // Unlike a typed cell, a bar write is always flagged as changed, even when it equals the
    // burst.
    SetChanged(ch, s);
    CountChanged();
    justSetCh_ = ch;
    justSetSample_ = s;
    // When the sample is on the page, both texts are set, so CommitTable will not read this cell
    // back.
    if (IndexTable >= 0 && s >= IndexTable && s < IndexTable + TableCount) {
        const std::size_t k = static_cast<std::size_t>(s - IndexTable) * static_cast<std::size_t>(Nch()) +
                              static_cast<std::size_t>(ch);
        pageShown_[k] = pageText_[k] = text;
    }
    return text;
}

PointKind EditDataModel::KindOf(int ch, int s) const {
    // The checks run in order of precedence: a sample that is both changed and abnormal is drawn
    // as Changed.
    if (ch == justSetCh_ && s == justSetSample_) return PointKind::JustSet;
    if (DataTemp[ch][s] == core::ErrCode) return PointKind::Missing;
    if (isChanged[ch][s]) return PointKind::Changed;
    if (static_cast<std::size_t>(ch) < isExd.size() && isExd[ch][s]) return PointKind::Abnormal;
    return PointKind::Normal;
}

double EditDataModel::ChartValue(int ch, int s, const ValueScale& vs) const {
    const int16_t r = DataTemp[ch][s];
    // Missing samples are drawn at DErr, one step below ymin.
    if (r == core::ErrCode) return vs.DErr;
    return DataForm == raw ? r : core::PhysicalValue(r, data_.A[ch], data_.B[ch]);
}

// ---- clipboard

std::string EditDataModel::CopyText(const GridRect& r) {
    if (r.Empty()) return {};
    // Typed edits are committed first, so the copy matches what the table shows.
    CommitTable();
    std::string out;
    for (int s = r.Top; s <= r.Bottom; ++s) {
        // Rows are joined by CRLF and columns by tab, with no line break after the last row.
        if (s > r.Top) out += "\r\n";
        for (int c = r.Left; c <= r.Right; ++c) {
            if (c > r.Left) out += '\t';
            out += CellText(c, s);
        }
    }
    return out;
}

void EditDataModel::Paste(std::string_view text, const GridRect& r) {
    if (r.Empty()) return;
    CommitTable();
    // One trailing CRLF is dropped, so a copied block does not gain an empty last row.
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    // An empty text gives one row holding one empty cell, which reads as a conversion error.
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        std::vector<std::string> cells;
        std::size_t cs = 0;
        while (true) {
            const std::size_t tab = line.find('\t', cs);
            cells.emplace_back(line.substr(cs, tab == std::string_view::npos ? tab : tab - cs));
            if (tab == std::string_view::npos) break;
            cs = tab + 1;
        }
        rows.push_back(std::move(cells));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    // The clipboard's columns are taken in turn and the count runs on from
    // one row of the range to the next; its rows restart likewise.
    std::size_t col = 0;
    try {
        // The target range is clipped to the burst's samples and channels.
        for (int s = r.Top; s <= r.Bottom && s < NS(); ++s) {
            const auto& cells = rows[static_cast<std::size_t>(s - r.Top) % rows.size()];
            for (int c = r.Left; c <= r.Right && c < Nch(); ++c) {
                const int16_t v = ReadCell(c, cells[col % cells.size()]);
                ++col;
                // Cells that keep their value are skipped and keep their flags.
                if (v == DataTemp[c][s]) continue;
                DataTemp[c][s] = v;
                if (v != data_.DataInt[c][s]) SetChanged(c, s);
            }
        }
    } catch (...) {
        CountChanged();
        FillTable();
        throw;
    }
    CountChanged();
    FillTable();
}

// ---- marks

void EditDataModel::ChannelChange(int ch) {
    // Marks are cleared only when the channel really changes, so re-selecting the same channel
    // keeps them.
    if (ch != ich_Selected) {
        ich_Selected = ch;
        std::fill(isSelected.begin(), isSelected.end(), 0);
    }
    // The abnormal count follows the new channel.
    NumExd = CountExd(ch);
    UpdateSelectionStatus();
}

void EditDataModel::SelectRange(int first1, int last1) {
    // The 1-based inclusive bounds become 0-based and are clipped to the burst: (10, 5) marks
    // samples 4 to 9. The marks are added to the existing ones.
    int a = first1 - 1, b = last1 - 1;
    if (a > b) std::swap(a, b);
    a = std::max(a, 0);
    b = std::min(b, NS() - 1);
    Num1_mdfy = a;
    Num2_mdfy = b;
    for (int s = a; s <= b; ++s)
        isSelected[s] = 1;
    UpdateSelectionStatus();
}

void EditDataModel::SelectAll() {
    SelectRange(1, NS());
}

void EditDataModel::AddMissing(int ch) {
    // The channel is switched without clearing marks, unlike ChannelChange.
    ich_Selected = ch;
    for (int s = 0; s < NS(); ++s)
        if (DataTemp[ch][s] == core::ErrCode) isSelected[s] = 1;
    UpdateSelectionStatus();
}

void EditDataModel::MarksFromAbnormal(int ch) {
    for (int s = 0; s < NS(); ++s)
        isSelected[s] = static_cast<std::size_t>(ch) < isExd.size() ? isExd[ch][s] : 0;
    UpdateSelectionStatus();
}

void EditDataModel::ClearMarks() {
    std::fill(isSelected.begin(), isSelected.end(), 0);
    UpdateSelectionStatus();
}

void EditDataModel::UpdateSelectionStatus() {
    NumSelected = static_cast<int32_t>(std::count(isSelected.begin(), isSelected.end(), 1));
}

bool EditDataModel::CanRestore() const {
    // Without a valid selected channel there is nothing to restore.
    if (ich_Selected < 0 || ich_Selected >= Nch()) return false;
    for (int s = 0; s < NS(); ++s)
        if (isSelected[s] && isChanged[ich_Selected][s]) return true;
    return false;
}

int32_t EditDataModel::CountExd(int ch) const {
    // A channel with no abnormal row counts 0.
    if (ch < 0 || static_cast<std::size_t>(ch) >= isExd.size()) return 0;
    return static_cast<int32_t>(std::count(isExd[ch].begin(), isExd[ch].end(), 1));
}

void EditDataModel::SetChanged(int ch, int s) {
    isChanged[ch][s] = 1;
    isModified = true;
}

// Every change flag of every channel is counted, so the cost grows with the whole burst.
void EditDataModel::CountChanged() {
    int32_t n = 0;
    for (const auto& c : isChanged)
        n += static_cast<int32_t>(std::count(c.begin(), c.end(), 1));
    NumChanged = n;
}

// ---- modifications

bool EditDataModel::ModifySelectedData(TModifyMethod method, int ch, bool abnormalOnly) {
    auto& x = DataTemp[ch];
    const int ns = NS();
    bool done = true;
    if (method == mdLinear || method == mdMovingAverage) {
        const bool linear = method == mdLinear;
        // An empty burst has no neighbours to work from.
        if (ns == 0) return false;
        // A marked first or last sample has no unmarked sample outside its run.
        if (isSelected[0] || isSelected[ns - 1]) {
            ShowError(prompter_, linear ? "線形補間では修正領域の両外側に観測点がなければなりません。"
                                        : "移動平均では領域の両外側に観測点がなければなりません。");
            return false;
        }
        for (int q = 1; q < ns - 1; ++q) {
            if (!isSelected[q]) continue;
            int e = q;
            // e runs to the end of the marked run; the last sample is never included, because it
            // was checked to be unmarked.
            while (e + 1 < ns - 1 && isSelected[e + 1])
                ++e;
            // The unmarked samples just outside the run must hold values.
            if (x[q - 1] == core::ErrCode || x[e + 1] == core::ErrCode) {
                ShowError(prompter_,
                          linear ? "線形補間では修正領域の両外側の観測点は\n欠測データであってはなりません。"
                                 : "移動平均では領域の両外側の観測点は\n欠測データであってはなりません。");
                // Runs already done stay modified and counted, but the page is not refilled on
                // this path.
                done = false;
                break;
            }
            if (linear) {
                const long double x0 = x[q - 1], x1 = x[e + 1];
                for (int k = q; k <= e; ++k) {
                    x[k] = static_cast<int16_t>(
                        core::RoundToInteger(x0 + (k - q + 1) * (x1 - x0) / (e - q + 2)));
                    SetChanged(ch, k);
                }
            } else {
                // Only the run itself is checked for missing values; its two neighbours were
                // checked above.
                if (std::any_of(x.begin() + q, x.begin() + e + 1,
                                [](int16_t v) { return v == core::ErrCode; })) {
                    ShowError(prompter_, "欠測値があるため，移動平均を行うことができません。");
                    done = false;
                    break;
                }
                for (int j = q; j <= e; ++j) {
                    // The left neighbour is the value already replaced.
                    x[j] = static_cast<int16_t>(
                        core::RoundToInteger((static_cast<long double>(x[j - 1]) + x[j] + x[j + 1]) / 3));
                    SetChanged(ch, j);
                }
            }
            // Jumps to the run's right neighbour, which is unmarked; the loop's ++ moves past it.
            q = e + 1;
        }
    } else if (method == mdToMissing) {
        // The abnormal-only choice holds only for the smoothed channel; it then uses the isExd
        // flags instead of the marks.
        const bool exdOnly = ch == ich_smoothed && abnormalOnly;
        for (int s = 0; s < ns; ++s) {
            const bool hit =
                exdOnly ? (static_cast<std::size_t>(ch) < isExd.size() && isExd[ch][s]) : isSelected[s];
            if (!hit) continue;
            x[s] = core::ErrCode;
            SetChanged(ch, s);
        }
    } else {
        // The smoothed series must belong to this channel and hold NS values.
        if (ch != ich_smoothed || SmoothedData.size() != static_cast<std::size_t>(ns)) {
            ShowError(prompter_, "平滑化を行って下さい。");
            return false;
        }
        for (int s = 0; s < ns; ++s) {
            if (!isSelected[s]) continue;
            // Gaps in the smoothed series (ErrCode) become missing samples.
            x[s] = SmoothedData[s];
            SetChanged(ch, s);
        }
    }
    CountChanged();
    if (!done) return false;
    FillTable();
    return true;
}

void EditDataModel::Restore(int ch) {
    for (int s = 0; s < NS(); ++s) {
        if (!isSelected[s]) continue;
        // Marked samples go back to the burst's values and lose their change flags.
        DataTemp[ch][s] = data_.DataInt[ch][s];
        isChanged[ch][s] = 0;
    }
    CountChanged();
    FillTable();
}

bool EditDataModel::RunSmoothing(int ch, const SmoothFn& smooth) {
    const int ns = NS();
    std::vector<double> v(static_cast<std::size_t>(ns));
    for (int s = 0; s < ns; ++s)
        v[s] = core::PhysicalValue(DataTemp[ch][s], data_.A[ch], data_.B[ch]);
    // A null function, or one that returns false, is refused.
    if (!smooth || !smooth(ns, v)) {
        ShowError(prompter_, "選択した方法では平滑化できません。");
        return false;
    }
    // Filled aside: a value outside the 16-bit range leaves the previous
    // smoothed series in place.
    std::vector<int16_t> result(static_cast<std::size_t>(ns));
    int failures = 0;
    for (int s = 0; s < ns; ++s) {
        // Values at or above MissingValueLimit become gaps.
        if (!(v[s] < core::MissingValueLimit)) { // also NaN
            result[s] = core::ErrCode;
            ++failures;
            continue;
        }
        try {
            result[s] = core::ToRawSample(v[s], data_.A[ch], data_.B[ch]);
        } catch (const core::Error&) {
            // One unconvertible value stops the whole run and leaves SmoothedData and ich_smoothed
            // as they were.
            ShowError(prompter_, "No." + std::to_string(s + 1) + "で平滑化に失敗しました。");
            return false;
        }
    }
    SmoothedData = std::move(result);
    ich_smoothed = ch;
    if (failures > 0)
        prompter_.MessageDlg(std::to_string(failures) + "個のデータの平滑化に失敗しました。",
                             core::MsgType::Warning, core::Buttons::Ok);
    return true;
}

// ---- saving

bool EditDataModel::SaveToSource(const std::string& inputFile, int burst) {
    // The extension test ignores case, so ".csv" is refused too.
    if (core::UpperCase(core::ExtractFileExt(inputFile)) == ".CSV") {
        prompter_.MessageDlg("CSV形式ファイルは修正できません。", core::MsgType::Warning, core::Buttons::Ok);
        return false;
    }
    const bool tsd = data_.isFileKind == core::flkdTSD;
    // A TSD file with more than one burst is refused, because WriteBurstToSource rewrites a TSD
    // file whole.
    if (tsd && data_.Iteration > 1) {
        prompter_.MessageDlg("バースト記録TSD形式ファイルは部分修正できません。", core::MsgType::Warning,
                             core::Buttons::Ok);
        return false;
    }
    // Without a source file the call returns false and shows no message.
    if (data_.SDFfile.empty()) return false;
    CommitTable();
    progress_.Reset("置き換え中.....");
    const auto ns = static_cast<std::size_t>(std::max(0, NS()));
    // The working copy goes into the burst in steps, and the change and abnormal flags of each
    // step are cleared.
    for (std::size_t s0 = 0; s0 < ns; s0 += kProgressStep) {
        const auto s1 = static_cast<std::ptrdiff_t>(std::min(ns, s0 + kProgressStep));
        const auto a = static_cast<std::ptrdiff_t>(s0);
        for (std::size_t c = 0; c < static_cast<std::size_t>(Nch()); ++c) {
            std::copy(DataTemp[c].begin() + a, DataTemp[c].begin() + s1, data_.DataInt[c].begin() + a);
            std::fill(isChanged[c].begin() + a, isChanged[c].begin() + s1, 0);
            // The abnormal flags may have fewer rows than channels.
            if (c < isExd.size()) std::fill(isExd[c].begin() + a, isExd[c].begin() + s1, 0);
        }
        progress_.BarPosition(static_cast<int>(100 * static_cast<std::size_t>(s1) / ns));
    }
    progress_.Reset("データを保存しています.....");
    try {
        WriteBurstToSource(data_, burst);
    } catch (const core::Error& e) {
        // After a failed write, the burst already holds the edits and the flags stay cleared;
        // isModified keeps its value.
        data_.SaveFileName = data_.SDFfile;
        progress_.Hide();
        CountChanged();
        ShowError(prompter_, e.what());
        return false;
    }
    progress_.Hide();
    CountChanged();
    // The abnormal count is zeroed because the flags were cleared above.
    NumExd = 0;
    isModified = false;
    return true;
}

void EditDataModel::ExportCSV(const std::string& FL) {
    CommitTable();
    progress_.Reset("データの保存中.....");
    const int ns = NS(), nch = Nch();
    core::ReplaceFileContents(FL, [&](std::ostream& os) {
        std::string line = FirstColumnHeader();
        for (int c = 0; c < nch; ++c)
            line += "," + data_.ChItem[c];
        // Only the header, which holds the channel names, is converted from UTF-8 to code page
        // 932. The data lines hold digits, separators and "=".
        os << core::Utf8ToCp932(line) << "\r\n";
        const double dt = SampleDays();
        for (int i = 0; i < ns; ++i) {
            switch (TimeCode) {
            case date_time:
                // Dates are always exported with seconds, whatever the interval.
                line = core::FormatDateTime("yyyy/mm/dd hh:nn:ss", DisplayedStartTime + i * dt);
                break;
            case elapsed_time:
                line = core::FormatGeneral(static_cast<long double>(i) * data_.SamplingInterval, 7);
                break;
            default:
                line = std::to_string(i + 1);
            }
            for (int c = 0; c < nch; ++c) {
                const int16_t r = DataTemp[c][i];
                line += ',';
                if (r == core::ErrCode)
                    line += kMissingCell;
                else if (DataForm == raw)
                    line += std::to_string(r);
                else
                    line += core::FormatGeneral(static_cast<long double>(r) * data_.A[c] + data_.B[c], 7);
                // Exporting clears the change flags, though isModified stays as it was.
                isChanged[c][i] = 0;
            }
            os << line << "\r\n";
            // The bar moves every 100 rows and once more at the last row.
            if ((i + 1) % static_cast<int>(kProgressStep) == 0 || i + 1 == ns)
                progress_.BarPosition(static_cast<int>(100LL * (i + 1) / ns));
        }
    });
    progress_.Hide();
    CountChanged();
}

} // namespace editdata
