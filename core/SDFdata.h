#pragma once
// The time-series object: one header, the channel table and the current
// burst of raw 16-bit samples. Each program holds one shared instance; every
// reader, writer, converter and analysis goes through it.
//
// Readers: ExecLoadHeader (or LoadHeader with the dialog), set SDFfile, then
// LoadBlockData per burst: the bursts come from the file the header read
// opened, one version of it, until the next header read. Writers: fill the
// header and channel table, put the proposed name into EditFileName,
// ReserveMemArea, SaveHeader, then fill DataInt/DataInt2 and write each
// burst; after a short run lower Iteration and rewrite the header with
// SaveSDFHeader. Everything SaveHeader starts goes
// to a temporary file beside the output until CommitSave (see SaveSession):
// a failure, a cancel or a kill leaves the previous file whole.
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/ReadingFile.h"
#include "core/TimeUnits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

enum TAccessMode { mdLoad, mdSave };
enum TFileKind { flkdSDF, flkdTSD };

constexpr int kMaxSampleChannels = 999;
constexpr int kMaxChannels = 1000;

class SDFdata;
class TempFileBeside;
struct TsdReadCrew;

// Burst buffers up to this size are set up even when the file holds no block
// of that size (a file of a header alone reads as missing samples); larger
// ones must fit the data the file holds at least once, so that a damaged or
// hostile header never makes a reader allocate more than the file backs.
constexpr int64_t kUncheckedBurstBytes = 1 << 20;

// Raises FormatError naming FL when a burst that takes `bufferBytes` in
// memory and at least `fileBytes` in the file does not fit the `available`
// bytes of data the file holds.
void CheckBlockAgainstFile(const std::string& FL, int64_t bufferBytes, int64_t fileBytes, int64_t available);

// The samples of an SDF block starting `blockStart` bytes into a file of
// `fileSize` bytes that the file holds (nch channels of 2-byte samples, ns
// in a whole block): ns when the block is whole, 0 when none is there.
int64_t BlockSamplesPresent(long double fileSize, long double blockStart, int nch, int64_t ns);

// An SDF file shorter than its header's bursts: converters say so instead
// of writing the unread samples as missing ones. The message naming FL,
// or empty when the file holds every burst whole (or sdf last read a TSD
// file). sdf holds FL's header.
std::string CutShortSDFMessage(const SDFdata& sdf, const std::string& FL);

// The header dialog, as the data object needs it. The programs plug in the
// real dialog; without one the object works unattended (batch and tests).
class HeaderDialog {
  public:
    virtual ~HeaderDialog() = default;
    virtual bool LoadHeader(std::string& FL) = 0;
    virtual int SaveHeader(TFileKind kd) = 0;
};

class SDFdata {
  public:
    SDFdata();

    // Services: where questions and progress go. Not owned.
    void SetPrompter(Prompter* p) { prompter_ = p; }
    void SetProgress(ProgressSink* p) { progress_ = p; }
    void SetHeaderDialog(HeaderDialog* d) { dialog_ = d; }
    Prompter& Prompt() { return prompter_ ? *prompter_ : fallbackPrompter_; }
    ProgressSink& Progress() { return progress_ ? *progress_ : fallbackProgress_; }

    // ---- state of the header dialog kept in the object
    TAccessMode acMode = mdLoad;
    bool isSUnitChanged = false;
    TFileKind isFileKind = flkdSDF; // kind of the file last read
    bool isChanged = false;
    bool isAutoMode = false;   // the dialog confirms itself (batch work)
    std::string SDFfile;       // file that the block reads open
    std::string EditFileName;  // proposed output name / name the load dialog reads
    std::string SaveFileName;  // file the block writers write to
    std::string DialogCaption; // caption of the header dialog (importers show their source there)
    int DisplayUnit = 2;       // display time unit of the dialog (index into TimeUnitTable)
    std::string EditSIntText;  // sampling interval as shown in the dialog

    // ---- header
    std::string Comment; // UTF-8; stored as CP932 (first 160 bytes in the SDF header)
    int64_t AddrExt = 0;
    int16_t Nch = 0;
    int16_t Nch2 = 0;
    int16_t Iteration = 0;
    int32_t NS = 0;
    int32_t DT = 0;
    int32_t BurstInterval = 0;
    uint8_t SampInterUnit = 2;
    uint8_t BurstInterUnit = 2;
    TDateTime StartTime = 0;
    std::string TimeScale = "sec";
    double SamplingInterval = 0;

    // ---- channel table: per-sample channels 0..Nch-1, then per-burst channels
    std::array<std::string, kMaxChannels> ChItem;  // UTF-8 item names
    std::array<std::string, kMaxChannels> ChScale; // UTF-8 unit names
    std::array<float, kMaxChannels> A{};
    std::array<float, kMaxChannels> B{};

    // ---- current burst
    std::vector<std::vector<int16_t>> DataInt; // [channel][sample], 999 slots
    std::vector<int16_t> DataInt2;             // per-burst values

    // Counts the changes the readers and ReserveMemArea made to the burst
    // buffers (their sizes or samples). A caller that keeps the header
    // across a dialog learns from it whether the shown burst must be read
    // again; a header read alone changes nothing.
    uint64_t BurstBufferChanges() const { return bufferChanges_; }

    uint32_t LRecBlock() const { return lRecBlock_; }

    // Whole bursts of the SDF file last read by ReadSDFParameters, at most
    // Iteration; Iteration for any other source. Work over every burst
    // stops at (or is cut to) this count; a burst cut short after them is
    // read only where it is shown, saying so.
    int BurstsInFile() const;
    // Whether the last read of FL told already that it is cut short (an
    // old-format file, before the question about its update).
    bool CutToldOnRead(const std::string& FL) const { return !FL.empty() && cutTold_ == FL; }
    // False, after showing once that FL is damaged, when the file holds
    // fewer bursts than its header announces.
    bool CheckBurstsInFile(const std::string& FL);
    // For work that goes on with what exists: when the file holds fewer
    // bursts than announced, says so once and lowers Iteration to them.
    // False (after the message) when it holds none.
    bool CutToBurstsInFile(const std::string& FL);
    // Whole bursts of the TSD file SDFfile (its header read), at most
    // Iteration: the bursts whose lines are all there (a last one without its
    // line end too: what of it may be cut reads missing, core/TsdLastValue.h).
    // Line ends are looked for, no value is read.
    int TSDBurstsHeld();
    // Data lines of burst iBlock of the TSD file SDFfile that are there, at
    // most NS (blank lines and end marks after the text are none); 0 when
    // the burst's "No." line is not.
    int64_t TSDSamplesHeld(int iBlock);
    // Burst iBlock of the TSD file SDFfile cut by the file's end: its first
    // `held` samples (TSDSamplesHeld) as the file has them, the rest and the
    // per-burst values missing. The reader's words on the short burst are
    // not said; any other fault of the burst is, and gives false.
    bool LoadTSDPartBurst(int iBlock, int64_t held);
    // Samples at the end of burst iBlock of SDFfile (its header read)
    // missing in every per-sample channel, as the burst readers would give
    // them: the burst is read from its end backwards, about 1 MiB at a time,
    // up to its last sample with a value, so that a written file is checked
    // without a buffer of its burst. A value that is no number or out of
    // range counts as a value. Raises FileError where the file cannot be read.
    int64_t TrailingMissingSamples(int iBlock);
    // Burst 0 as a header read shows it (the header dialog's load, LoadHeader
    // unattended): cut by the end of the file, it holds what the file has of
    // it and missing samples after, as an SDF file's burst 0 always reads;
    // the caller tells how much of it is there. Any other fault is said and
    // gives false, as LoadBlockData(0).
    bool LoadFirstBurst();
    // How the TSD block reader cuts a block of many lines into pieces read
    // on several threads: blocks of at least fewestLines lines, in pieces
    // of pieceBytes bytes, by `members` threads. Tests and fuzzing set small
    // pieces, so that small texts are read that way too, and the threads,
    // so that they are read so on any machine; TsdPieces{} sets the
    // defaults again. For every block read later, by any object.
    struct TsdPieces {
        std::size_t fewestLines = 16384; // fewer: not worth starting threads
        std::size_t pieceBytes = 256 << 10;
        unsigned members = 0; // 0: the hardware threads, at most 8
    };
    static void SetTsdPieces(const TsdPieces& pieces);
    // The message for a file holding `held` of the `announced` bursts.
    static std::string MissingBurstsMessage(const std::string& FL, int announced, int held);
    uint32_t NRecPm() const { return nRecPm_; }

    // ---- object operations
    // Every per-sample channel holds NS samples afterwards: those it held
    // stay, new ones are 0 (writers fill the burst by index).
    void ReserveMemArea();
    void SetSamplingInterval();
    void ComboBoxSITUnitChange();
    bool ExecLoadHeader(const std::string& FL);
    bool LoadBlockData(int iBlock);
    // Physical value of sample s of per-sample channel c of the current burst.
    double Value(int c, int s) const { return PhysicalValue(DataInt[c][s], A[c], B[c]); }

    // ---- dialog-backed operations (the dialog when one is plugged in)
    bool LoadHeader(std::string& FL);
    int SaveHeader(TFileKind kd);
    // The kind SaveHeader actually wrote (the name's extension decides).
    TFileKind SavedKind = flkdSDF;
    // Writes block iBlock in the kind SaveHeader wrote.
    bool WriteBlockData(int iBlock);
    // The same with the samples given a slice at a time, for a burst made
    // on the way that then needs no buffer of its own: fill(from, count,
    // channels) puts samples from .. from + count - 1 of per-sample channel
    // c at channels[c][0 .. count); false from it stops the write and gives
    // false. Per-burst values come from DataInt2.
    using BlockSlices = std::function<bool(std::size_t from, std::size_t count, int16_t* const* channels)>;
    bool WriteBlockFrom(int iBlock, const BlockSlices& fill);

    // ---- SDF
    bool ReadSDFParameters(const std::string& FL);
    bool LoadSDFData(int iBlock);
    bool LoadSDFChData(int iBlock, int16_t ich, std::vector<double>& ChData);
    bool SaveSDFHeader(const std::string& FL);
    bool WriteSDFData(int iBlock);

    // ---- TSD
    bool ReadTSDParameters(const std::string& FL);
    bool LoadTSDData(int iBlock);
    bool LoadTSDChData(int iBlock, int16_t ich, std::vector<double>& ChData);
    bool SaveTSDHeader(const std::string& FL);
    bool WriteTSDData(int iBlock);

    // The header writers answer false rather than raise (their callers stop
    // on it); the system's reason of the last failure is kept here, empty
    // after a success.
    const std::string& HeaderWriteError() const { return headerWriteError_; }
    // The message for a failed header write of FL: the file and the reason.
    std::string HeaderWriteFailure(const std::string& FL) const;

    // ---- saving through a temporary file
    // Opens the output `target`: from here the header writers given this
    // name (as named, or the file a link names) and the block writers write
    // to a temporary file beside it. With keepContents the temporary file
    // starts as a copy of the target, for changes made in place. A session
    // already open is discarded. Raises FileError.
    void BeginSave(const std::string& target, bool keepContents = false);
    // Flushes the temporary file and renames it over the target (a link stays
    // a link). Raises FileError; the target is then as it was.
    void CommitSave();
    // Removes the temporary file; the target stays as it was.
    void DiscardSave() noexcept;
    bool SaveOpen() const { return saving_ != nullptr; }
    // The file this object's reading pass holds is no longer the file at its
    // name as the pass read it: rewritten in place by any program, another
    // file renamed over its name by another program, or by this one with
    // another header. The bursts are not read with the header held (the
    // readers refuse a file changed in place); a window that holds the file
    // across the user's steps reads it again.
    bool HeldFileChanged() const;
    // For work that holds FL across the user's steps before it reads its
    // bursts or writes its header: raises FormatError naming FL when the
    // object's pass holds FL and HeldFileChanged(). Nothing when the pass
    // holds another file or none.
    void CheckHeldFile(const std::string& FL) const;
    // A session is open on the file `named`.
    bool SaveOpenFor(const std::string& named) const { return &WritePath(named) != &named; }
    // The file the writers really write when told to write `named`.
    const std::string& WritePath(const std::string& named) const;
    // A name the user has already agreed to overwrite: the header dialog
    // does not ask again.
    std::string OverwriteAgreed;

    // Rewrites the header of the existing SDF file FL as SaveSDFHeader does
    // in place, through a copy that replaces FL only when complete. When the
    // object's pass holds FL, the header goes only onto the file it was read
    // from: a file changed since (HeldFileChanged), also while the copy was
    // made, is refused (false, the reason in HeaderWriteError) and stays as
    // it is.
    bool ReplaceSDFHeader(const std::string& FL);

    // ---- CSV with a time column
    bool SaveDataInCSVWithTime(const std::string& FL);

    // Sets the record sizes from NS, Nch and Nch2 (raises OverflowError).
    void CalcRecordSizes();
    void FixSingleBurstInterval();

  private:
    friend std::string CutShortSDFMessage(const SDFdata& sdf, const std::string& FL);

    // in: FL as the header reader opened it.
    bool UpdateOldSDFFormat(uint8_t version, const std::string& FL, const ReadingFile& in);

    // The file of the current reading pass: opened by the header readers
    // and kept for the bursts read after them, so that the pass reads one
    // version of the file whatever is renamed over its name meanwhile. The
    // pass ends with the next header read, with a save of this program over
    // the file (ReadingFile::ReplacedHere) or with the object.
    std::shared_ptr<ReadingFile> reading_;
    // The file the pass holds when it is FL; otherwise FL, opened now and
    // held. A file this program renamed over the pass's file is read on
    // only when its header says what the pass read (CheckReplacedHeader).
    std::shared_ptr<ReadingFile> ReadingFor(const std::string& FL);
    // The header the pass reads its bursts with, as its file gave it
    // (HeaderKey): set by the header reads, and by this object's own saves
    // over the pass's file; a pass started by a burst read takes the header
    // the object holds.
    std::string passHeader_;
    // What a burst is read and shown with (sizes, times, coefficients,
    // names) as one text to compare.
    std::string HeaderKey() const;
    // The header key a read of FL's header gives; empty when it does not read.
    std::string HeaderKeyOf(const std::string& FL) const;
    // Raises FormatError naming FL when the file now at FL, renamed over the
    // pass's file by another writer of this program, holds another header:
    // its samples read with the pass's header would mix the two.
    void CheckReplacedHeader(const std::string& FL) const;
    int64_t SdfTrailingMissing(int iBlock);
    int64_t TsdTrailingMissing(int iBlock);
    // The pass's file was rewritten in place since its header was read, other
    // than by adding to what that header describes: what it holds now is not
    // read with that header (nor counted by it).
    bool RewrittenInPlace() const;
    // Raises FormatError naming FL, the pass's file, when RewrittenInPlace;
    // a file only written on under the header read is read on.
    void CheckNotRewritten(const std::string& FL);
    // What HeldFileChanged found, in words for FL's refusal (without the
    // name); empty when the file is as the pass read it.
    std::string HeldChangeText() const;
    // After this object renamed a file over the pass's file (`staleBefore`:
    // the pass was replaced by another writer already), the pass reads the
    // new file, whose header it wrote itself.
    void AdoptOwnReplacement(bool staleBefore);

    // ReserveMemArea with fill = true. Without, as the header readers use
    // it: the sizes are checked and the record sizes set, but the samples
    // are left alone (a header read in a dialog that is then cancelled has
    // not touched the shown burst); the burst readers fit them.
    void SizeBurstBuffers(bool fill);
    // Before a burst is written: the first nch channels grown to ns samples
    // and the per-burst values to n2 with zeros, longer ones left alone.
    void GrowBurstBuffers(std::size_t nch, std::size_t ns, std::size_t n2);
    // Start of a burst read: channels longer than NS are cut, shorter ones
    // get room to grow as they are read, so a large burst is never
    // zero-filled only to be overwritten (but for a long TSD block read on
    // several threads: there they grow with zeros a piece at a time, which
    // the members' values then replace).
    void FitBurstBuffers();
    // End of a burst read, however it ended: every per-sample channel still
    // short of NS samples is completed with zeros, so that no channel is
    // ever shorter than the burst (what ReserveMemArea would have left).
    void CompleteBurst();
    uint64_t bufferChanges_ = 0;
    bool ReadSDFBlock(int iBlock);
    // Raises FormatError when block iBlock, at `offset`, lies beyond the file's end.
    void CheckBurstHeld(int iBlock, int64_t offset, int64_t fileSize) const;
    bool ReadTSDBlock(int iBlock);

    // Where the blocks of the TSD file SDFfile begin, learnt as they are
    // read, so that reading burst k scans the earlier bursts only once.
    // Valid while the file (device, inode, size, time) and the block length
    // match.
    struct TsdBlockIndex {
        std::string file;
        FileStamp stamp;
        int64_t linesPerBlock = -1;
        int version = 0;
        std::vector<int64_t> starts; // byte offset of the line that opens block k
        int64_t firstLine = 0;       // the line number (from 1) of the line at starts[0]
        // The offset past the lines of block wholeBlock, found whole by
        // TSDBurstsHeld (-1: none), so that its end is not looked for again.
        int wholeBlock = -1;
        int64_t wholeEnd = 0;
    };
    // The line number (from 1) in SDFfile of data line `at` of block
    // iBlock, the block found (FindTSDBlock).
    int64_t TsdLineNumber(int iBlock, int64_t at) const;
    TsdBlockIndex tsdIndex_;
    // The threads and piece buffers of the last TSD block read on several
    // threads, kept for the next block: made anew for every burst, they
    // cost several percent of a long burst's reading. Let go after the last
    // burst (the threads are kept for the next read in the process:
    // WorkTeam::Keep); a copy of the object starts without them.
    struct KeptTsdCrew {
        std::shared_ptr<TsdReadCrew> crew;
        KeptTsdCrew() = default;
        KeptTsdCrew(const KeptTsdCrew&) {}
        KeptTsdCrew& operator=(const KeptTsdCrew&) { return *this; }
    };
    KeptTsdCrew tsdCrew_;
    // Finds block iBlock of SDFfile, held as `file`; offset = first line
    // after its "No." line. Shows the reader's message and returns false
    // when it is not there.
    bool FindTSDBlock(const ReadingFile& file, int iBlock, int64_t& offset);

    // A FileError raised while writing the temporary file, told with the
    // name the user gave.
    [[noreturn]] void RethrowForTarget(const std::string& named) const;
    bool WriteSDFBlock(int iBlock);
    bool WriteTSDBlock(int iBlock);
    // Runs a block writer on the file being saved; a FileError it raises is
    // told with the name the user gave (SaveFileName).
    bool BlockWrittenToTarget(bool (SDFdata::*write)(int), int iBlock);
    // The header writers proper: raise on any failure.
    void WriteOwnSDFHeader(const std::string& FL);
    void WriteOwnTSDHeader(const std::string& FL);
    // Runs a header writer for SaveSDFHeader and SaveTSDHeader: false with
    // the reason kept in headerWriteError_ where it raises (the system's
    // words for a FileError that has a code), true with none kept otherwise.
    bool HeaderWritten(void (SDFdata::*write)(const std::string&), const std::string& FL);

    // A one-burst file whose burst interval the reader lengthened in memory
    // (FixSingleBurstInterval): the fields it stores. Rewriting a header in
    // place writes them back while the object still holds the lengthened
    // ones, so that work on the samples or the comment never changes them.
    struct StoredInterval {
        bool lengthened = false;
        int32_t value = 0, lengthenedValue = 0;
        uint8_t unit = 0, lengthenedUnit = 0;
        int32_t ns = 0, dt = 0;
        uint8_t sampUnit = 0;
    };
    StoredInterval storedInterval_;
    bool rewritingHeader_ = false; // ReplaceSDFHeader is writing
    // The burst interval fields a header written to FL gets.
    void IntervalToWrite(const std::string& FL, int32_t& value, uint8_t& unit) const;

    std::shared_ptr<TempFileBeside> saving_;
    std::string savingNamed_; // the target as the caller named it

    uint32_t lRecBlock_ = 0;
    int burstsInFile_ = -1; // -1: not learnt from an SDF file
    std::string cutTold_;   // the file whose cut the last read told
    std::string headerWriteError_;
    uint32_t nRecPm_ = 1;
    Prompter* prompter_ = nullptr;
    ProgressSink* progress_ = nullptr;
    HeaderDialog* dialog_ = nullptr;
    ScriptedPrompter fallbackPrompter_{mrYes};
    NullProgress fallbackProgress_;
};

// Owns what the header writers of `d` start: the output is replaced by
// Commit, and without it (an error, a cancel, an early return) the
// temporary file goes and the previous file stays.
//
//   core::SaveSession save(sdf);
//   if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) return;
//   ... write the bursts, rewrite the header ...
//   save.Commit();
class SaveSession {
  public:
    explicit SaveSession(SDFdata& d) : d_(d) {}
    ~SaveSession() { d_.DiscardSave(); }
    SaveSession(const SaveSession&) = delete;
    SaveSession& operator=(const SaveSession&) = delete;
    void Commit() { d_.CommitSave(); }

  private:
    SDFdata& d_;
};

} // namespace core
