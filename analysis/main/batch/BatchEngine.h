#pragma once
// Batch work over many files: for every burst of every file opened together,
// the chosen statistics of the chosen items (file channels, then calculated
// items) go into one summary table (SummaryTable.h). Plain C++: questions go
// through core::Prompter, progress and cancel through core::ProgressSink.
//
// The run reads the files through the shared time-series object and so
// changes its header and burst; the caller restores its own file afterwards
// (Restore). The table is written to a temporary file beside the target and
// replaces the target only at the end of the run, so an existing output is
// intact until then (also the rows of an early end are kept).
#include "analysis/main/Channels.h"
#include "analysis/main/batch/SummaryTable.h"
#include "analysis/numerics/WaveProcessing.h"
#include "core/workbook/Workbook.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace core {
class SDFdata;
class ProgressSink;
} // namespace core
namespace smoothing {
class SmoothingService;
}

namespace batch {

// Result of a zero-crossing analysis of one series: number of waves, the 40
// wave-list values (field p of class g at 10 g + p; missing where a class
// cannot be formed), start time of the highest wave in seconds (0 when none).
struct ZeroCrossResult {
    int32_t NW = 0;
    std::array<double, 40> fields{};
    double stHmax = 0;
    bool failed = false;
};
using ZeroCrossFn = std::function<ZeroCrossResult(std::span<const double> d, double DTsec,
                                                  const numerics::TWaveProcessing& method)>;

enum class RangeMethod { Numbers = 0, LeftOut = 1 }; // first/last sample number; samples left out
enum class SpecMethod { DFT, MEM };
enum class SpecSmoothing { None, Rect, Triangle };

struct RangeSettings {
    bool allData = true;
    RangeMethod method = RangeMethod::LeftOut;
    std::string first = "0", last = "0"; // the two edits
};

// Result of the range check for a burst of NS samples: 0-based inclusive.
struct RangeCheck {
    bool ok = false;
    int32_t FirstData = 0, LastData = 0;
    std::string message; // the error box's text when not ok
    int focus = 0;       // edit to focus: 0 first, 1 last
};
RangeCheck CheckRange(const RangeSettings& r, int32_t NS);

// Hint beside the range edits.
std::string RangeHint(RangeMethod m, int32_t NS);

struct BatchSettings {
    std::string output;      // target name (.csv, .xlsx or .xls)
    bool excel = false;      // workbook output
    std::string bookMemo;    // the memo sheet's text (workbook output)
    TableLayout layout;      // burstId is set by the run from the first file
    std::vector<bool> items; // checked items (file channels, then calculated items)
    StatChoice stats;
    RangeSettings range;
    // Pre-treatment by the smoothing service.
    std::vector<bool> pretreat; // per item
    bool pretreatWholeBurst = true;
    bool replaceMissingOnly = false;
    std::string maxMissingPercent = "5";
    // Tp.
    SpecMethod spMethod = SpecMethod::DFT;
    SpecSmoothing smoothing = SpecSmoothing::Rect;
    int MoveAve = 3;
    double TpMin = 1, TpMax = 30; // period range of MEM, seconds
    // Zero-crossing settings and whether the wave dialog asks for smoothing
    // before the wave analysis.
    numerics::TWaveProcessing WaveProcess;
    bool waveSmoothing = false;
    bool siUnits = false; // the axis dialog's SI box: "s" in the titles
};

// What the run needs from the program.
struct BatchContext {
    core::SDFdata* sdf = nullptr; // the shared time-series object
    std::vector<std::string> files;
    const velmora::CalItemSource* cal = nullptr;
    ZeroCrossFn zeroCross;                            // ZeroCrossWith(the program's engine)
    std::array<std::string, 40> waveSymbols;          // WaveSymbols(the same engine)
    smoothing::SmoothingService* smoothing = nullptr; // needed only for pre-treatment
    core::Prompter* prompter = nullptr;
    core::ProgressSink* progress = nullptr;
    // Item names and units of the layout the lists were built for.
    std::vector<ItemName> layoutItems;
    // Whether the smoothing method is the digital filter, and whether that
    // filter has a band checked.
    bool methodIsFilter = false;
    bool filterBand = false;
    // Whether the filter band fits NS samples spaced DTsec seconds.
    std::function<bool(double DTsec, int32_t NS)> FilterRangeOk;
    // Restores the main window's file after a run.
    std::function<void()> Restore;
    // Opens a written workbook with the desktop's program.
    std::function<void(const std::string&)> OpenDocument;
    workbook::XlsNotice* xlsNotice = nullptr;
    // Makes the workbook the table is converted into (the .xlsx writer when empty).
    std::function<std::unique_ptr<workbook::WorkbookWriter>()> NewBook;
};

struct BatchOutcome {
    bool started = false;   // checks passed and the loop ran
    bool cancelled = false; // the progress window's cancel ended it
    bool saved = false;     // the output exists
    std::string savedPath;  // where the table went (a ".csv" after a failed conversion)
    int32_t lines = 0;      // data lines written
    int filesWithFailures = 0;
    int failedBursts = 0;
    // A check that failed on the settings: the page that holds them and, on
    // the data page, the range edit to focus (0 first, 1 last).
    enum class Page { None, Data, Pretreat } needs = Page::None;
    int focus = -1;
};

// Values of one item over n samples (missing at or above 3.0e38).
struct ValueSettings {
    StatChoice stats;
    double DTsec = 1;
    int32_t FirstData = 0;
    numerics::TWaveProcessing WaveProcess;
    SpecMethod spMethod = SpecMethod::DFT;
    SpecSmoothing smoothing = SpecSmoothing::Rect;
    int MoveAve = 3;
    double Fmin = 0, Fmax = 0; // MEM, Hz
};
// basicFailed/waveFailed report failures the caller asks about.
ItemValues ComputeItemValues(const ValueSettings& s, std::vector<double>& dat, const ZeroCrossFn& zeroCross,
                             bool& waveFailed);

// Spectral peak period of d (seconds); missing when no positive spectral
// value lies in the search range.
double PeakPeriod(const ValueSettings& s, std::vector<double> d);

// Runs the batch: checks, loop, end steps.
BatchOutcome RunBatch(const BatchSettings& settings, BatchContext& ctx);

} // namespace batch
