#pragma once
// Logic of the spectrum and correlation window without widgets: the range,
// lag and MEM defaults, the sampling interval in the chosen time unit, the
// two drivers (spectra per ticked channel; auto- and cross-correlations),
// the curves they draw, the axis titles and the CSV table of the shown
// curves. Plain C++ on the Fourier numerics.
//
// Curves hold x and y as drawn; a point that cannot be drawn (a missing or
// non-finite value, a negative spectrum value in the amplitude view) is NaN,
// which the chart leaves out and the CSV writes as an empty field, so point
// k means the same frequency or lag on every curve.
#include "analysis/numerics/Spectrum.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace core {
class Prompter;
class ProgressSink;
} // namespace core

namespace spectrum {

enum TMode { mdSpectrum, mdCorrelation };
// Index of the method radio group.
enum TanaKindSpectrum { anaDFTSpectrum = 0, anaMEMSpectrum = 1, anaAVSpectrum = 2 };
// Index of the horizontal-axis choice.
enum TXAxis { xaFrequency = 0, xaPeriod = 1, xaAngularFrequency = 2 };
// Index of the vertical-axis choice.
enum TYAxis { yaSpectrum = 0, yaAmplitude = 1 };

// The time units offered: the first six rows of the time-unit table.
constexpr int kTimeUnitCount = 6;
constexpr int kTimeUnitSec = 2;
std::string TimeUnitName(int unit); // "usec" .. "days"

// What the window's controls say when "計算" is pressed.
struct SpectrumSettings {
    TMode Mode = mdSpectrum;
    int NFirst = 0, NLast = 0; // 0-based sample range in the burst
    int NStep = 1;             // every NStep-th sample
    int Lag = 1;               // largest lag (autocovariance spectrum, correlations)
    TanaKindSpectrum Method = anaDFTSpectrum;
    int WindowType = numerics::wtRectangular;
    bool RemoveTrend = false;
    double Tmin = 0, Tmax = 0; // MEM output periods, in the chosen unit
    int NT = 0;                // MEM output count
    TXAxis XAxis = xaFrequency;
    TYAxis YAxis = yaSpectrum;
    numerics::TSmoothingSpec SmoothingType = numerics::TSmoothingSpec::ssNon;
    int MAwidth = 3; // smoothing points, odd
    int TimeUnit = kTimeUnitSec;
    double DT0 = 1; // sampling interval in the chosen unit
    bool AutoCorrelation = true, CrossCorrelation = false;

    int ND() const;
    double Dt() const { return NStep * DT0; } // Δt of the analysed series
};

// (last - first) div step + 1; 0 when step < 1.
int CountND(int NFirst, int NLast, int NStep);
// The file's sampling interval DT in SampInterUnit, in the chosen unit.
double DT0(double DT, int SampInterUnit, int unit);
// The lag the lag edit shows for ND samples: 2.5 sqrt(ND) rounded half away
// from zero when optimal, else ND div 2.
int DefaultLag(int ND, bool optimal);
// MEM output periods and count for ND samples spaced dt: 2 dt, ND dt, ND div 2.
struct MemDefaults {
    double Tmin = 0, Tmax = 0;
    int NT = 0;
};
MemDefaults DefaultMem(int ND, double dt);

// ---- titles
std::string BottomTitle(TXAxis x, int unit);
std::string LeftTitle(TYAxis y);
std::string CorrelationLeftTitle(bool autoCor, bool crossCor);
std::string LagTitle(int unit);
// Method name heading the CSV table.
std::string MethodName(TanaKindSpectrum m);
// The message of a channel that cannot be computed for missing values.
std::string MissingValueMessage(const std::string& item);
// The autocovariance spectrum needs Lag <= ND div 2.
std::string LagTooLargeMessage(int ND);

// ---- input check
// The texts of the window's edits.
struct InputTexts {
    std::string First, Last, Step, Lag, Tmin, Tmax, NT;
};
// Reads the texts into s (range, lag, MEM edits as the mode and method use
// them); sampleSize: samples per burst. Empty when all is well, else the one
// message naming the field at fault (nothing is read then).
std::string ReadInput(const InputTexts& t, int sampleSize, SpectrumSettings& s);

// ---- drivers
struct ResultCurve {
    std::string Title;
    std::vector<double> X, Y;
};

struct RunResult {
    std::vector<ResultCurve> Curves;
    std::string BottomTitle, LeftTitle;
    bool Refused = false; // the lag was refused before anything ran
};

// Samples 0..SampleSize-1 of a display channel of the shown burst (the main
// window's StoreData); missing ones at or above core::MissingValueLimit.
using ReadChannel = std::function<void(int ich, std::vector<double>& samples)>;
// Trend removal of the method settings on d[0..ND-1]; false when it fails.
using TrendRemover = std::function<bool(int ND, std::span<double> d)>;

// dat[i] := sample(NFirst + i NStep), i = 0..ND-1; false when one is missing.
bool LoadChannel(const std::vector<double>& samples, const SpectrumSettings& s, std::vector<double>& dat);

// The chart fill: points k = h+1 .. Np-h of a spectrum (h the smoothing's
// half width; every drawn point smoothed), x by the horizontal axis, y the
// smoothed S or the Fourier amplitude.
ResultCurve DrawSpectrum(const numerics::SpectrumCurve& c, const SpectrumSettings& s,
                         const std::string& title);

// Buffers of one channel's samples that a caller keeps from run to run, so
// that long bursts are not allocated afresh each time.
struct WorkBuffers {
    std::vector<double> samples, dat;
};

// Spectra of the ticked channels (indexes into items) in list order.
// Messages (lag refused, a channel with missing values) go to prompter. A
// cancel through progress ends the run quietly with the curves made so far.
// rawStep gives a channel's step between two stored values (its scale A):
// the MEM order search ends at that rounding.
RunResult CalSpectrum(const SpectrumSettings& s, const std::vector<int>& ticked,
                      const std::vector<std::string>& items, const ReadChannel& read,
                      const TrendRemover& removeTrend, core::Prompter& prompter,
                      core::ProgressSink* progress = nullptr, WorkBuffers* work = nullptr,
                      const std::function<double(int ich)>& rawStep = {});
// Autocorrelations, then cross-correlations of every ticked pair.
RunResult CalCorrelation(const SpectrumSettings& s, const std::vector<int>& ticked,
                         const std::vector<std::string>& items, const ReadChannel& read);

// ---- CSV table
// First and last index of the points of x inside [lower, upper]; nullopt
// when none is.
std::optional<std::pair<std::size_t, std::size_t>> VisibleRange(const std::vector<double>& x, double lower,
                                                                double upper);
// Line 1: method, left title, " for " and the input file; line 2: bottom
// title and the curve titles; then points first..last of curve 0 with the
// y of every curve at the same index (7 significant digits; empty where a
// value is NaN or the curve is shorter).
std::vector<std::string> CsvLines(const std::string& method, const std::string& leftTitle,
                                  const std::string& inputFile, const std::string& bottomTitle,
                                  const std::vector<ResultCurve>& curves, std::size_t first,
                                  std::size_t last);
// Writes the lines as CP932 with CR LF through a temporary file beside
// path. Raises core::FileError.
void WriteCsv(const std::string& path, const std::vector<std::string>& lines);
// The chosen name with the extension ".csv".
std::string CsvFileName(const std::string& chosen);
// The image's proposed name: the input file without its extension + "-Spectral".
std::string ImageBaseName(const std::string& inputFile);

} // namespace spectrum
