#pragma once
// The table importer without its window: tables whose columns are channels
// and whose rows are samples (comma-, blank-, TAB-separated text or a
// worksheet) into the shared time series. The window edits a TTableDialog
// and calls the preview, the conversion and the output step; batch work and
// tests call them without a window.
//
// Row selection: lines count from 1; the first SkipRow lines are dropped,
// then every StepRow-th line is taken; reading stops after line LastRow when
// LastRow > 0.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/tables/TableInput.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tables {

// One data column of the parameter grid: read flag, then the texts of the
// rows "Item Name", "Unit", "A" and "B" as they stand in the grid.
struct TParamColumn {
    bool read = true;
    std::string item, unit, a, b;
};

// The dialog's controls as texts and states: what the window shows, what
// the conversion and the settings file read.
struct TTableDialog {
    std::string startTime; // EditStartTime
    bool startFromFile = false;
    std::string startRow = "1", startCol = "1";
    std::string samplingInterval = "1"; // EdtDT
    int samplingUnit = 2;               // row of the time-unit table
    bool burst = false;
    std::string samplesPerBurst = "100"; // EditNS
    std::string burstInterval = "1";     // EditBInt
    int burstUnit = 3;
    std::vector<std::string> memo; // lines
    std::string skip = "0", step = "1", last = "-1";
    bool errorCodeUsed = false;
    std::string errorCode = "-32768";
    bool autoMode = false;
    std::vector<TParamColumn> columns; // one per data column of the grids
};

// Rows selected by skip and step.
class TRowSelection {
  public:
    TRowSelection(int skipRow, int stepRow) : skip_(skipRow), step_(stepRow) {}
    // True when the next line is taken.
    bool Take() {
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        if (++counter_ < step_) return false;
        counter_ = 0;
        return true;
    }

  private:
    int skip_;
    int step_;
    int counter_ = 0;
};

// What the preview shows: per shown row the texts of its data columns.
struct TPreview {
    std::vector<std::vector<std::string>> rows;
    int widest = 0;    // data columns
    int64_t nline = 0; // lines read
};

enum class TConvertOutcome {
    Converted, // the series is in the data object (bursts in TempFile)
    Stopped    // nothing to write; the dialog stays open
};

// Where the analysis program's older dialog differs from the editor's; the
// defaults are the editor's.
struct TImportPolicy {
    // The start time is read in the user's date format ("yyyy/mm/dd
    // hh:nn[:ss]", core::TryStrToDateTime), not as a time stamp of a table.
    bool userDateFormat = false;
    // The button Enter presses in the resolution question.
    int accuracyDefault = core::mrNo;
    // Sheet rows and columns count from the used range's first cell.
    bool sheetFromRangeStart = false;
    // A conversion that failed before any sample was converted says why
    // (else it stops silently with the dialog open).
    bool reportUnconverted = false;

    // The analysis program's dialog: all of the above.
    static TImportPolicy AnalysisProgram() { return {true, core::mrYes, true, true}; }
};

// Messages of the importer.
extern const char* const kMsgStartTime;
extern const char* const kMsgWholeInterval;
extern const char* const kMsgBurstUnfinished; // after the burst number
extern const char* const kMsgReadError;
extern const char* const kMsgNoColumn;
extern const char* const kMsgNoData;

class TTableImporter {
  public:
    TTableImporter(core::SDFdata& sdf, core::Prompter& prompter);
    ~TTableImporter();
    TTableImporter(const TTableImporter&) = delete;
    TTableImporter& operator=(const TTableImporter&) = delete;

    // Defaults: skip 0, step 1, last -1, items X1, X2, ..., A 1, B 0, every column read.
    void Initial();

    // ---- kept between imports
    int SkipRow = 0, StepRow = 1, LastRow = -1;
    int32_t NS = 0;
    int Nch = 0;
    int16_t Coldate = -1, Coltime = -1; // time-stamp columns, -1 when none
    double dt_days = 0, bst = 0;        // intervals found from the time stamps
    bool isTimeCode = false;
    bool isAccuracyCheck = false;
    int64_t nline = 0;
    TFileType FileType = ftCSV;
    std::string PresentFile;
    std::string SheetName; // the worksheet chosen for ftExcel
    std::array<bool, 1000> isItem{};
    // Channel entry k belongs to the k-th read column.
    std::array<std::string, 1000> ChItem, ChScale;
    std::array<double, 1000> A{}, B{};
    std::string DefaultFileName;
    std::string TempFile; // bursts of the last conversion; empty when none
    TImportPolicy Policy;

    // The start-time text as the conversion reads it (by Policy).
    bool ReadStartTime(const std::string& text, core::TDateTime& t) const;

    // Parameter-grid columns from the read flags and entries; columns
    // already in `columns` keep their texts where unread.
    void FillParamColumns(std::vector<TParamColumn>& columns, int count) const;
    // The entries of the read columns from the grid's A and B (the table update).
    void TakeScalesFrom(const std::vector<TParamColumn>& columns);
    // Reads skip, step and last from their texts (core::ConversionError).
    void TakeRowSelection(const TTableDialog& d);

    // Up to 101 selected rows of PresentFile as the preview shows them.
    TPreview LoadFileToGrid(bool errorCodeUsed, const std::string& errorCode);

    // The start time written in the input: line row, field col (from 1) of
    // PresentFile split at commas; empty when there is none. False on any
    // error (the edit then keeps its text).
    bool StartTimeFromInput(const std::string& rowText, const std::string& colText, std::string& out) const;

    // The conversion. gauge(percent, where) moves the window's gauge at most
    // 100 times; where is "burst/sample" (from 1) for bursts, else the sample.
    TConvertOutcome Convert(const TTableDialog& d,
                            const std::function<void(int, const std::string&)>& gauge = {});

    // Writes the converted series as an SDF file (TSD by the name chosen in
    // the header dialog): header dialog on outName, then the single record
    // or the bursts copied from TempFile with progress. The temporary file
    // is removed in every outcome. True when the file was written, which
    // is told in a box (what the output holds, the older file it replaced).
    bool WriteOutput(const std::string& outName, const std::string& savingCaption,
                     core::ProgressSink& progress);
    // While set, a whole output's report goes here instead of into a box: a
    // batch tells its outputs together when it ends (anything less is told
    // at once).
    std::vector<core::SourceReport>* WholeHeld = nullptr;

    // Removes TempFile (a conversion that is not written).
    void DiscardTempFile();
    bool LastWasBurst() const { return lastBurst_; }
    // The last conversion was stopped by the scale question answered Yes.
    bool StoppedByScale() const { return scaleStop_; }
    // The value the source's last line was cut inside, left out of the last
    // conversion (empty: none).
    const std::string& CutValue() const { return cutValue_; }

  private:
    core::SDFdata& sdf_;
    core::Prompter& prompter_;
    bool lastBurst_ = false;
    // The last line of the source was cut inside this value and left out
    // (empty: none); the written output's report tells it.
    std::string cutValue_;
    bool cutValueAlone_ = false; // ... stored missing, the rest of its line kept
    // The last burst held only this many rows, the rest missing (-1: none).
    int64_t paddedFrom_ = -1;
    bool scaleStop_ = false;
    // The input as this importer's policy opens it.
    std::unique_ptr<TTableInput> Open() const;

    // The steps of Convert over one conversion's state: the dialog's
    // settings (false: told why, nothing to convert), the series' header,
    // a cut last line asked about before anything else (false:
    // "No", nothing converted), the input opened and the output sized, the
    // rows read (false: the user sets A and B again), a row placed by its
    // time stamp (false: beyond a single record) and stored, the bursts
    // written, the end after a failure (false: nothing kept), a conversion
    // that read nothing told (true), and the series settled.
    struct TConvertState;
    bool ReadConvertSettings(const TTableDialog& d, TConvertState& s);
    void SetSeriesHeader(const TTableDialog& d, const TConvertState& s);
    std::unique_ptr<TTableInput> PrepareOutput(const TTableDialog& d, TConvertState& s);
    bool ReadRows(const TTableDialog& d, TConvertState& s, TTableInput& in,
                  const std::function<void(int, const std::string&)>& gauge);
    bool PlaceByTimeStamp(const TTableDialog& d, TConvertState& s, const TRow& row);
    bool StoreRow(const TTableDialog& d, TConvertState& s, const TRow& row, int m);
    int16_t* Channel(const TTableDialog& d, TConvertState& s, int k);
    void WriteBurst(const TTableDialog& d, TConvertState& s);
    bool KeepAfterError(const TTableDialog& d, TConvertState& s);
    bool TellNothingRead(const TTableDialog& d, const TConvertState& s);
    void SettleSeries(const TTableDialog& d, TConvertState& s);
};

} // namespace tables
