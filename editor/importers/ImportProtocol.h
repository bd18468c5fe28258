#pragma once
// The steps every instrument importer of the editor follows to turn an
// instrument's file into an SDF file through the shared time-series object:
//
//   header loader (the importer's own) -> the user checks the form ->
//   "次へ": SetSDFHeader -> proposed output name -> SaveHeader confirms and
//   writes the header -> bursts written one by one with progress and cancel
//   -> the end rule settles a cut burst and the burst count in the header.
//
// Importer::Next runs the steps after the form; BurstWriter is the burst
// part, usable on its own by importers whose order differs.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace importers {

class TextSource;

// Progress caption of the conversions.
inline constexpr const char* kConvertingCaption = "ただ今、データの変換中！";

// bursts done x 100 / total, rounded to the nearest integer, ties to even.
int BurstPercent(int done, int total);

// Raises core::FormatError naming `file` when a burst of `samples` samples
// is more than a source of `sourceBytes` bytes can hold: every sample of an
// instrument's file takes at least a byte, so a larger count comes from a
// damaged header or time, and would only make memory and output of
// missing values.
void CheckSamplesAgainstSource(long long samples, long long sourceBytes, const std::string& file);

// What happens when the conversion stops before the announced bursts are
// written (the source ended, the user cancelled).
enum class EndRule {
    // A cut burst is padded with missing samples and written; Iteration
    // becomes the number of bursts written and the header is rewritten.
    PadAndRecount,
    // A cut burst is dropped; Iteration becomes the complete bursts written
    // and the header is rewritten.
    CompleteOnly,
};

// What a conversion did; its command tells `report` (core::TellSourceReport
// or core::SourceReportText), which says what the source announced and held
// and what the output got of it.
struct [[nodiscard]] ImportOutcome {
    bool confirmed = false;     // SaveHeader wrote the header
    int burstsWritten = 0;      // including a padded one
    bool padded = false;        // the last burst was cut short and padded
    int keptSamples = -1;       // ... holding its first keptSamples samples from the source
    std::string cutValue;       // the source's last line may be cut inside this value (quoted)
    int64_t cutLine = 0;        // ... the number of that line
    bool cutValueAlone = false; // ... the value stored missing, the rest of the line kept (else left out)
    bool sourceEnded = false;   // the source ended before Iteration bursts
    bool cancelled = false;     // the user cancelled
    bool headerRewritten = false;
    bool removedEmptyFile = false; // failed before the first burst: no file was made
    bool keptPartial = false;      // failed later: the whole bursts were put in place
    bool replacedOlder = false;    // ... over an older file of that name
    core::SourceReport report;     // set by Importer::Next, also when it raises
};

// Fills DataInt sample by sample and writes each complete burst to the SDF
// file named by SaveFileName, which SaveHeader has already started (in a
// temporary file beside it, committed at the end of Importer::Next).
class BurstWriter {
  public:
    BurstWriter(core::SDFdata& sdf, core::ProgressSink& progress) : sdf_(sdf), progress_(progress) {}

    // Reserves the burst buffer and resets the progress window.
    void Begin(const std::string& caption = kConvertingCaption);

    int Burst() const { return written_; } // burst being filled, from 0
    int Sample() const { return sample_; } // next sample place in it
    // Iteration bursts are written.
    bool Done() const { return written_ >= sdf_.Iteration; }
    bool Cancelled() const { return progress_.IsCancelled(); }

    // Stores channel ch of the current sample: a raw value, or a physical
    // value through the channel's A and B (missing values give ErrCode).
    void Put(int ch, int16_t raw);
    void PutValue(int ch, long double physical);
    // Closes the current sample; writes the burst when NS samples are
    // stored. True when a burst was written.
    bool NextSample();
    // Writes the current burst as it stands (importers that fill whole bursts).
    void WriteBurst();

    void ShowProgress(int percent, const std::string& comment = {});
    // The bar at BurstPercent(bursts written, Iteration).
    void ShowBurstProgress(const std::string& comment = {});

    // Ends a conversion that stopped (source ended, cancelled or Iteration
    // reached) by the rule; hides the progress window.
    void Finish(EndRule rule, ImportOutcome& out);
    // Ends a conversion that failed: the complete bursts stay, Iteration
    // becomes their number and the header is rewritten, so the file that
    // replaces the output is consistent. Without a burst, or without
    // keepBursts (the output itself failed), nothing replaces the output.
    // Never throws.
    void Abandon(ImportOutcome& out, bool keepBursts = true) noexcept;

  private:
    void PadCurrentBurst();
    void RewriteHeader(ImportOutcome& out);

    core::SDFdata& sdf_;
    core::ProgressSink& progress_;
    int written_ = 0;
    int sample_ = 0;
};

// What a look at a source found before anything is asked: its data counted
// against its header without being converted.
struct SourceScan {
    int64_t whole = 0;          // whole bursts
    int64_t partSamples = 0;    // samples of a further burst, cut short
    std::string cutValue;       // the last line may be cut inside this value (quoted)
    int64_t cutLine = 0;        // ... the number of that line
    bool cutValueAlone = false; // ... the value is stored missing, its line counted
    std::string lacks;          // a part the source ends without (core::SourceReport::Lacks)
};

// The scan of a source holding `samples` whole samples of `ns` a burst.
SourceScan ScanOfSamples(int64_t samples, int ns, std::string cutValue = {}, int64_t cutLine = 0,
                         bool cutValueAlone = false);

// When the line just read is a last line cut inside (TextSource::CutLastValue),
// marks the source ended there (out.sourceEnded, out.cutValue) and gives
// true: the line is not stored, and the report tells it.
bool EndsAtCutLine(const TextSource& src, ImportOutcome& out);

// When the line just read is a last line whose last value cannot be vouched
// for (TextSource::CutLastValue), notes that value as stored missing, the
// rest of its line kept (out.cutValue, out.cutValueAlone), and gives true.
bool KeepsDoubtfulValue(const TextSource& src, ImportOutcome& out);
// The same for line `lineNo`, `line` as it stands, read otherwise.
void KeepDoubtfulValue(std::string_view line, int64_t lineNo, ImportOutcome& out);

// Base of the importers: the source, and the steps after the form.
class Importer {
  public:
    // Progress goes to the shared object's progress service (sdf.Progress()),
    // looked up when the conversion starts.
    Importer(core::SDFdata& sdf, core::Prompter& prompter) : sdf_(sdf), prompter_(prompter) {}
    virtual ~Importer() = default;

    // Full name of the source file the header loader read.
    const std::string& FLSource() const { return FLSource_; }

    // "次へ": fills the header, proposes the output name, confirms with
    // SaveHeader and converts. Returns the outcome; confirmed is false when
    // the header dialog was not confirmed (nothing was written). A source
    // that gives no burst leaves an older output as it was. Errors of the
    // conversion are raised after the bursts written so far have been made a
    // consistent file, their message ending with what the output holds.
    ImportOutcome Next();
    // The outcome of the last Next, also when it raised an error (an
    // output kept in part is then done, as the error's message says).
    const ImportOutcome& LastOutcome() const { return last_; }

  protected:
    // Sets the header fields and channel table of the shared object.
    virtual void SetSDFHeader() = 0;
    // Converts the source burst by burst into w (Begin already called). It
    // stops at the end of the source (set out.sourceEnded), when w.Done(), or
    // when w.Cancelled() after a line or burst (set out.cancelled).
    virtual void Convert(BurstWriter& w, ImportOutcome& out) = 0;
    virtual EndRule EndOfSource() const { return EndRule::PadAndRecount; }
    // Bursts the source announced, told in the report: by default the
    // header's count; a source whose own count differs gives it here.
    virtual int AnnouncedBursts() const { return sdf_.Iteration; }
    // A look at the source after SetSDFHeader, before the header dialog:
    // a source cut short is told then, before anything is asked, and the
    // header announces only what the output is to hold (nothing: no dialog,
    // no output). None: the end is found while converting.
    virtual std::optional<SourceScan> ScanSource() const { return std::nullopt; }
    // The file the samples are read from, named when it ends early: by
    // default the one the header loader read.
    virtual std::string DataSource() const { return FLSource_; }
    // The files a conversion's error may name (the header, the data file
    // and others an importer reads besides): an error naming one of them is
    // told as it stands, any other naming the source.
    virtual std::vector<std::string> SourceFiles() const { return {FLSource_, DataSource()}; }
    // Some importers leave the header dialog's caption as it is.
    virtual bool CaptionShowsSource() const { return true; }
    virtual std::string ProgressCaption() const { return kConvertingCaption; }
    // Proposed output name; importers whose form holds one give it here.
    virtual std::string OutputName() const;
    void SetFLSource(std::string fl) { FLSource_ = std::move(fl); }

    core::SDFdata& sdf_;
    core::Prompter& prompter_;

  private:
    // Tells a cut the scan found and lowers Iteration to what will be
    // written; false when nothing will be (told so too).
    bool TellCutAhead(int announced, ImportOutcome& out, std::optional<SourceScan>& cut);

    std::string FLSource_;
    ImportOutcome last_;
};

} // namespace importers
