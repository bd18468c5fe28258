#pragma once
// The data editor's logic without widgets: a 16-bit working copy of the
// shown burst with its change, mark and abnormal flags, the table page and
// the texts it shows, reading cells back, pasting, the value bar, the four
// modifications of marked samples, the editor's own smoothing, saving the
// burst back into its file and CSV export.
//
// Sample indices are 0-based; a channel index is the file's channel number
// from 0. The burst itself (SDFdata::DataInt) is touched only by saving.
// Counters are 32-bit: a burst may hold more than 65535 samples.
#include "analysis/main/editor/AbnormalData.h"
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace editdata {

enum TTimeCode { serial_number, date_time, elapsed_time };
enum TDataForm { calibrated, raw };
// The entries of the method list, in its order.
enum TModifyMethod { mdLinear = 0, mdMovingAverage = 1, mdToMissing = 2, mdSmoothed = 3 };
// How a point of the channel chart is drawn.
enum class PointKind { Normal, Missing, Changed, Abnormal, JustSet };

// Selected cells: Left/Right are channels, Top/Bottom samples; -1 = none.
struct GridRect {
    int Left = -1, Top = -1, Right = -1, Bottom = -1;
    bool Empty() const { return Left < 0 || Top < 0 || Right < Left || Bottom < Top; }
};

// Mapping of the value axis and the value bar: value = position × dinc + dbase;
// the bar's maximum position means "missing", its minimum is DOver.
struct ValueScale {
    double ymin = 0, ymax = 0;
    double dbase = 0, dinc = -1;
    double DErr = 0, DOver = 0; // where missing samples are drawn; one step above ymax
    int BarMin = 0, BarMax = 0;
};

// Writes the current burst (DataInt) back into SDFfile: an SDF file in place
// at burst `burst`, a single-burst TSD file rewritten whole through a
// temporary file. Raises core::Error.
void WriteBurstToSource(core::SDFdata& d, int burst);

class EditDataModel {
  public:
    EditDataModel(core::SDFdata& data, core::Prompter& prompter, core::ProgressSink& progress);

    // ---- display settings
    TTimeCode TimeCode = serial_number;
    TDataForm DataForm = calibrated;
    core::TDateTime DisplayedStartTime = 0; // start of the shown burst (date_time column)

    // ---- working copy and flags ([channel][sample] unless said otherwise)
    std::vector<std::vector<int16_t>> DataTemp;
    std::vector<std::vector<uint8_t>> isChanged;
    std::vector<std::vector<uint8_t>> isExd; // abnormal samples (the search fills it)
    std::vector<uint8_t> isSelected;         // [sample] marks of channel ich_Selected
    int ich_Selected = -1;
    int ich_smoothed = -1;
    std::vector<int16_t> SmoothedData; // raw units of ich_smoothed; ErrCode = no value
    int32_t NumSelected = 0;
    int32_t NumChanged = 0;
    int32_t NumExd = 0;
    bool isModified = false; // the "変更あり" marker: unsaved changes
    int DataIndex = 0;
    int32_t Num1_mdfy = 0, Num2_mdfy = 0;

    int Nch() const { return data_.Nch; }
    int NS() const { return data_.NS; }
    core::SDFdata& Data() { return data_; }

    // Builds the working copy from the burst (isExd kept when it fits, marks
    // kept when their length is NS) and clears the change flags.
    void Load();
    // Frees the arrays and forgets the smoothed series (the window closes).
    void Release();
    // Prepares a show at sample `index` of channel `ich` with a table of
    // `rowsFitting` data rows: Load, page, channel change.
    void Exec(int index, int ich, int rowsFitting);

    // ---- cells
    std::string CellText(int ch, int s) const;
    // Raw sample of a cell text: "=" is missing; raw form an integer; else
    // RoundToInteger((value - B) / A). Raises ConversionError or RangeError.
    int16_t ReadCell(int ch, std::string_view text) const;
    std::string FirstColumnHeader() const;
    std::string FirstColumnText(int s) const;
    // Days between samples.
    double SampleDays() const;

    // ---- table page: TableCount data rows from sample IndexTable
    int TableCount = 0;
    int IndexTable = -1; // -1 until the table is filled
    void SetTableCount(int rowsFitting);
    // Fills the page containing s unless it is shown already (committing
    // first); true when the page was refilled.
    bool ShowTablePage(int s);
    // Commit and move a page forward or back keeping the cursor row;
    // returns the new DataIndex.
    int NextPage();
    int PrevPage();
    // Commit and scroll the page by `delta` rows within the burst (the
    // cursor row stays); false when the page is already at that end.
    bool ScrollTable(int delta);
    // Text of data row `row` (0-based) and channel `ch` as the table holds it.
    const std::string& PageCell(int row, int ch) const;
    // The user typed into a cell; read back by CommitTable.
    void EditPageCell(int row, int ch, std::string text);
    // Reads back the cells whose text the user changed; an unreadable cell
    // gets its previous text back and the first such error is raised after
    // the other cells are taken.
    void CommitTable();
    // Refills the page texts from the working copy (after a modification).
    void FillTable();

    // ---- chart scale and the value bar
    ValueScale ScaleValueAxis(int indexGraph, int graphCount, int ch, bool withSmoothed,
                              const double* yminFixed, const double* ymaxFixed) const;
    int ValueBarPosition(int ch, int s, const ValueScale& vs) const;
    // Writes the value of bar position `pos` into sample s of channel ch;
    // returns the cell text.
    std::string SetFromValueBar(int ch, int s, int pos, const ValueScale& vs);
    PointKind KindOf(int ch, int s) const;
    double ChartValue(int ch, int s, const ValueScale& vs) const;

    // ---- clipboard
    std::string CopyText(const GridRect& r);
    void Paste(std::string_view text, const GridRect& r);

    // ---- marks of the current channel
    void ChannelChange(int ch);
    void SelectRange(int first1, int last1); // 1-based, swapped when reversed
    void SelectAll();
    void AddMissing(int ch);
    void MarksFromAbnormal(int ch);
    void ClearMarks();
    void UpdateSelectionStatus();
    bool CanRestore() const;
    int32_t CountExd(int ch) const;

    // ---- modifications; messages go to the prompter. True when the method
    // ran to its end.
    bool ModifySelectedData(TModifyMethod method, int ch, bool abnormalOnly);
    void Restore(int ch);
    // The editor's smoothing of channel ch; SmoothedData and ich_smoothed
    // change only on success. Missing smoothed values are gaps, counted and
    // warned about.
    bool RunSmoothing(int ch, const SmoothFn& smooth);

    // ---- saving
    // inputFile: the main window's file; burst: the burst shown. False when
    // refused or failed (the message was shown).
    bool SaveToSource(const std::string& inputFile, int burst);
    void ExportCSV(const std::string& FL);

  private:
    void SetChanged(int ch, int s);
    void CountChanged();
    core::SDFdata& data_;
    core::Prompter& prompter_;
    core::ProgressSink& progress_;
    std::vector<std::string> pageShown_; // [row × Nch + ch] as filled
    std::vector<std::string> pageText_;  // as the user left it
    int justSetCh_ = -1, justSetSample_ = -1;
};

} // namespace editdata
