#pragma once
// Files with added items: every listed SDF file is rewritten, burst by
// burst, as a new SDF file holding chosen observed channels, calculated
// items, smoothed or differentiated channels, the surface elevation and
// orbital velocity of the wave analysis and the principal velocity
// component with its direction.
//
// Plain C++. The shared time-series object holds each source file in turn
// (the calculated items are evaluated on its current burst); the output is
// written by a private object into a temporary file beside the output name
// and moved into place at the end, so nothing under the output or source
// name changes before then.
#include "core/DateTime.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace core {
class Prompter;
}
namespace velmora {
class CalItemSource;
}
namespace unitwave {
class WaveAnalysis;
}
namespace directvel {
class Vtheta;
}

namespace saveadd {

enum TProcessCoef { Confirm, KeepAB, ChangeAB };

enum TChannelSource {
    srObserved,     // Index: file channel
    srCalItem,      // Index: calculated item
    srSmoothed,     // Index: file channel, then calculated items after Nch
    srElevation,    // "d_cal" or "eta_cal"
    srOrbitalVel,   // "Uw_cal"
    srPrincipalVel, // "Up"
    srBurst,        // Index: per-burst channel of the file
    srDMean,        // "d_mean"
    srAngP          // "Ang_p"
};

struct TOutChannel {
    std::string Item, Scale;
    float A = 1, B = 0; // physical = raw × A + B
    TChannelSource Source = srObserved;
    int Index = 0;
};

// (value − B) / A rounded, or ErrCode for a missing value or one that does
// not fit 16 bits (also when A is 0).
int16_t ConvertToRaw(double B, double A, double value);

struct TSaveAddSettings {
    bool Overwrite = false;        // "元ファイルに上書き保存"
    std::string EditPath;          // output file (one file) or folder (several)
    std::string AddChar = "-1";    // "ファイル名追加識別記号"
    std::vector<bool> Observed;    // per file channel
    std::vector<bool> CalItems;    // per calculated item
    std::vector<bool> Smoothed;    // per file channel, then per calculated item
    bool Differentiate = false;    // "微分" instead of "平滑化"
    double ComplementRatio = 0.05; // largest share of missing samples still processed (exclusive)
    bool Elevation = false;        // "水圧からの水面変位の計算"
    bool RecordMWL = false;        // "eta_cal" and "d_mean" instead of "d_cal"
    bool OrbitalVel = false;       // "Uw_cal"
    bool PrincipalVel = false;     // "Up"
    bool AngP = false;             // "Ang_p"
    bool SameMemo = false;         // every file gets the confirmed comment
    bool AddCommonNote = false;    // add Memo to the comments
    std::string Memo;
    bool MemoFirst = false; // the memo before the comment
};

// The output header as the header dialog confirms it.
struct TOutHeader {
    std::string Comment;
    std::string FileName;             // output name (for the caption; not writable)
    std::vector<TOutChannel> Channel; // sampled channels, then the file's per-burst ones
    int Nch = 0;
    int Bursts = -1; // bursts of the one file's output (its whole ones); -1: as its header says
};

struct TSaveAddServices {
    core::SDFdata* In = nullptr;                      // receives each source in turn
    const velmora::CalItemSource* CalItems = nullptr; // evaluated on In's current burst
    core::Prompter* Prompter = nullptr;
    std::string SmoothedSuffix; // the method's suffix of smoothed names
    std::function<bool(int n)> SetSmoothingParameters;
    std::function<bool(std::span<double> d)> ExecSmoothing, ExecDifferential;
    unitwave::WaveAnalysis* Wave = nullptr; // set up by its dialog
    directvel::Vtheta* Vtheta = nullptr;    // set up by its dialog
    // Confirms (and may edit) the output header; false when cancelled.
    // Unset: confirmed as it stands.
    std::function<bool(TOutHeader& h)> ConfirmHeader;
    // Status panels (0: file, 1: burst) and the caption of the window.
    std::function<void(int panel, const std::string& text)> Status;
    std::function<void(const std::string& text)> Caption;
    // The abort button; polled at each burst.
    std::function<bool()> IsCancelled;
};

class TSaveAddRun {
  public:
    TSaveAddRun(TSaveAddSettings settings, TSaveAddServices services);

    // The output name of source file r of count files.
    std::string OutputName(const std::string& source, int count) const;

    // Before anything is asked or written: a separate file that would be
    // one of the sources is refused (it never writes over a source), and the
    // outputs that exist already are asked about, named, in one question.
    // False (told) when nothing is to be done.
    bool ConfirmOutputs(const std::vector<std::string>& files) const;

    // Builds the output channel table from the first of fileCount files (its
    // header is in In) and confirms it; false when declined or cancelled.
    bool SetOutputChannels(int fileCount = 1);
    // Writes every file; false when the run ended early (cancel or an error).
    bool SaveFilesWithAddedItems(const std::vector<std::string>& files);

    std::vector<TOutChannel> Channel;
    int Nch = 0, Nch2 = 0;
    TProcessCoef isDifferentAB = Confirm;
    bool isIgnoredErrors = false; // the caller keeps it between runs
    uint32_t NErr_conv = 0;       // samples that did not fit the changed coefficients
    uint32_t NErr_range = 0;      // present computed values that did not fit 16 bits
    std::string Comment;
    std::vector<std::string> Written;      // final names of the files written
    std::vector<core::SourceReport> Saved; // what each file written holds, told at the run's end

  private:
    class SourceGuard; // lends the run's sources to the wave and velocity services
    enum class FileEnd { Done, EndRun };
    struct FileOutput;
    struct Rescale;
    struct BurstItems;
    // Source r of count files written to its output: the steps below in turn.
    FileEnd SaveOne(const std::string& source, int r, int count);
    void ShowFileProgress(const std::string& source, int r, int count) const;
    // Reads the source's header into In; false when it does not read.
    bool LoadSourceHeader(const std::string& source);
    // Cuts In's burst count to a cut source's whole bursts; false (told) when
    // nothing of it is written.
    bool KeepWholeBursts(const core::SourceReport& report, bool overwrite);
    // Checks the file against the first and sets the wave and smoothing
    // services up for its burst length; false (told) ends the run.
    bool PrepareFile(const std::string& source, int r);
    bool WavesWanted() const;
    Rescale FileCoefficients();
    void FillOutputHeader(core::SDFdata& out, int count) const;
    // Writes every burst; the file's end when it stopped early (told and
    // the output kept or dropped), none when every burst is written.
    std::optional<FileEnd> WriteBursts(FileOutput& o, const Rescale& rescale);
    void KeepWritten(FileOutput& o);
    void StopPart(FileOutput& o, const std::string& question, const std::string& why);
    // Burst s of In; an unreadable one as missing samples.
    void LoadSourceBurst(int s);
    // False when the burst gives no wave record to work on.
    bool WaveItems(BurstItems& items) const;
    void VelocityItems(BurstItems& items) const;
    // The sampled channels of the output's burst; false (asked or told)
    // ends the run.
    bool FillSampled(core::SDFdata& out, const Rescale& rescale, BurstItems& items);
    void StoreValues(std::size_t k, const std::vector<double>& vals, std::vector<int16_t>& dst,
                     std::size_t ns);
    void FillObserved(const TOutChannel& c, float ra, float rb, std::vector<int16_t>& dst);
    bool FillCalItem(const TOutChannel& c, std::vector<int16_t>& dst);
    void SmoothedValues(const TOutChannel& c, std::vector<double>& v) const;
    void FillPerBurst(core::SDFdata& out, const BurstItems& items);
    bool CheckChannels(const std::string& source);
    // What In's source announced and holds, for an output of that name.
    core::SourceReport SourceOf(const std::string& source, const std::string& output) const;
    // A cut source of which nothing is written: said once, with why.
    void TellNothingWritten(core::SourceReport report, bool overwrite) const;
    void TableCoefficients();
    bool Ask(const std::string& text) const;
    void Error(const std::string& text) const;
    double InputValue(int src, int s) const; // file channel or calculated item

    TSaveAddSettings s_;
    TSaveAddServices x_;
    int NchIni_ = 0, Nch2Ini_ = 0;
    std::vector<std::string> items0_, units0_;
    std::vector<float> a0_, b0_;
    int nsIni_ = -1;
    std::vector<bool> calChanged_; // calculated items whose A, B the dialog kept
};

// The run's one closing box: "保存を終了しました。" and what each file
// written holds (a file cut short told as a warning), or that no file was
// saved.
void TellRunEnd(core::Prompter& prompter, const std::vector<core::SourceReport>& saved);

} // namespace saveadd
