#pragma once
// What a reader or importer's source announced, what it held and what the
// output got of it, and the one wording every tool tells it in.
//
// A command that reads a source into an output fills a SourceReport (the
// reader or importer gives it, [[nodiscard]] so that no caller drops it) and
// ends with TellSourceReport (a box) or SourceReportText (a status line):
// a whole output is told with the command's own words, anything less (the
// first N of M bursts, a burst padded with missing samples, a last value cut,
// nothing written) in the words below, naming the files once.
//
// What the output holds is read from the disk, never taken from what the
// writer meant to write: with Output set, after its commit (or where the
// work ended without one) a writer calls
//
//   report.ReadBack(paddedFrom);                       // an SDF or TSD output
//   workbook::ReadBackMemoData(report, ...);           // a workbook
//
// which fill Written, PaddedFrom, BurstSamples, OutputWritten and
// ReplacedOlder from the file as it stands and from the commit's own note
// (core::TakeCommit: whether its rename replaced a file); where no commit
// put the output in place, the words say that nothing was saved and that an
// older file of the name stays. No other code sets those fields of a
// report that is told (a plan for SourceCutAheadText sets what it means to
// write, and says so).
#include "core/Committed.h"
#include "core/Prompt.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct [[nodiscard]] SourceReport {
    std::string Source; // the file read
    std::string Output; // the file written, or meant to be

    // Bursts the source announced (its header, address table, record
    // count); 0 when it announces none (a table, a CSV file).
    int64_t Announced = 0;
    // Whole bursts the source held of them.
    int64_t Held = 0;

    // Bursts the output holds, a padded one included.
    int64_t Written = 0;
    // The last written burst holds only its first PaddedFrom of BurstSamples
    // samples from the source, the rest missing values (-1: none padded).
    int64_t PaddedFrom = -1;
    int64_t BurstSamples = 0;

    // A part the source ends without besides its bursts (the address table
    // a record keeps at its end): the source was cut short, whatever its
    // bursts; Held says what it holds.
    std::string Lacks;

    // The source's last line, without its line end, ended in a value that
    // may have been cut while written (quoted, core::PrintableCp932): that
    // line was left out, never stored with the shorter number; with
    // CutValueAlone only the value was, stored missing (the rest of its
    // line is stored).
    std::string CutValue;
    bool CutValueAlone = false;
    int64_t CutLine = 0; // the number of that line (0: not counted)
    // What the source's last line lacked, in the reader's own words, where
    // no value of it is doubtful (a last record short of its fields, told
    // with the values it lacks stored missing; a last line left out, cut
    // inside the time or date that places it).
    std::string CutNote;

    bool Cancelled = false;     // the user stopped the work
    bool OutputWritten = false; // an output file was put in place
    bool ReplacedOlder = false; // ... over an older file of that name
    // The output put in place could not be read back: why, in the system's
    // words (the file gone, emptied, not readable). Nothing is then said of
    // what it holds: Written is 0 and means nothing.
    std::string Unread;

    // The output holds everything the source announced, nothing padded, cut
    // or cancelled, as read back.
    bool Whole() const;
    // The output was put in place and read back: what the report says it
    // holds is what its file held (a command offers to open it only then).
    bool ReadBackWhole() const { return OutputWritten && Unread.empty(); }
    // The source ended before what it announced (or inside a value).
    bool SourceCut() const;

    // The output fields from the SDF or TSD file this thread's last commit
    // put in place at Output (TakeCommit; read as the format its bytes
    // hold, whatever its name's extension): its whole bursts,
    // the file's samples per burst, and, where the writer padded its last
    // burst from sample `paddedFrom` (-1: it padded none), the samples the
    // file holds there before its trailing missing ones. "Replaced" is the
    // commit's own. Without such a commit: NotPlaced(Output).
    void ReadBack(int64_t paddedFrom = -1);
    // The same for an output a writer placed without a commit (written in
    // place, as a recording is): `c` says where and whether its first write
    // replaced an older file; an empty target, nothing.
    void ReadBack(const Committed& c, int64_t paddedFrom = -1);
    // The same for a one-burst table written as text at Output
    // (ReadBackTextRows, `headerLines` lines before its rows).
    void ReadBackTable(int headerLines);
    // Nothing was put in place at `output`: an older file of that name stays.
    void NotPlaced(const std::string& output);

    // What an output holds as read back from its file; a reader of another
    // kind of output (a workbook) fills one and gives it to Placed.
    struct OnDisk {
        int64_t bursts = 0;       // whole bursts (a padded one counted)
        int64_t burstSamples = 0; // samples of a burst
        // Samples at the end of the last burst missing in every channel.
        int64_t trailingMissing = 0;
        // Why the file could not be read back (empty: it was); then the
        // counts above say nothing.
        std::string unread;
    };
    // The output fields from what the commit `c` put in place and what was
    // read back from it (see ReadBack for `paddedFrom`).
    void Placed(const Committed& c, const OnDisk& held, int64_t paddedFrom = -1);
};

// What a report says of its last line's doubtful value (CutValue) or what
// that line lacked (CutNote), without the file's name; empty where it names
// none.
std::string CutValueText(const SourceReport& r);

// Reads back the SDF or TSD file `file` (as its first bytes say): its whole
// bursts (from its header and size) and the missing samples at the end of
// its last one, read from the burst's end backwards in bounded blocks, so
// that a read-back costs little beside the save and holds no copy of a
// burst. A file that cannot be read gives the reason (OnDisk::unread).
SourceReport::OnDisk ReadBackSeries(const std::string& file);

// Reads back a one-burst table written as text (a CSV file): its lines after
// the first `headerLines`, a sample each. A file that cannot be read gives
// the reason.
SourceReport::OnDisk ReadBackTextRows(const std::string& file, int headerLines);

// Why `file`, just put in place, cannot be opened and read (the system's
// words: gone, not readable, a folder, emptied); empty when it can. Its
// first bytes go to `head` (at most `headBytes`).
std::string UnreadableReason(const std::string& file, std::string* head = nullptr,
                             std::size_t headBytes = 64);

// The last value of a line cut while written, as it stands (the value before
// and its separator, when the line ends in one: never the whole line);
// empty for a blank line. Bytes as they are in the line. Values end at any
// of `separators`: a format whose fields hold blanks (a time "2020/1/1 3:00"
// between commas) gives its own, so that a field is quoted whole.
std::string CutLineValue(std::string_view line, std::string_view separators = ", \t");

// The refusal of a file whose line `line` was cut while written (a
// converter that cannot leave it out), without the file's name.
std::string CutLineRefusal(int64_t line);

// That a file of the output's name stays as it was, on a line of its own
// after a refusal that wrote nothing; empty when there is no such file.
std::string OlderOutputKept(const std::string& output);

// The refusal of `source`, its line `line` cut while written, naming it
// once, then whether an older file at `output` stays.
std::string CutLineRefusal(int64_t line, const std::string& source, const std::string& output);

// What a reader says of a file's last line, line `line`, when no line end
// follows it and its last value, `quoted` (through PrintableCp932 or
// PrintableUtf8), may have been cut while written: the value is stored
// missing, never as the shorter number; the other values of the line are
// kept. Without the file's name.
std::string DoubtfulLastValueText(int64_t line, const std::string& quoted);
// Its closing words: what a user who knows the file whole does.
extern const char* const kWholeOnceLineEndAdded;

// The report in the one wording: what the source lacked (named once), then
// what the output holds and whether it replaced an older file, or that
// nothing was written and the older file stays. A whole output is told as
// "出力ファイルにNバーストを保存しました。".
std::string SourceReportText(const SourceReport& r);

// The output part alone (an error already told what was wrong). An output
// that could not be read back is told so, with the reason and the file,
// never with a count: "保存した出力ファイルを読み直せませんでした。…".
std::string SourceOutputText(const SourceReport& r);

// A whole run's closing words: the command's own text (skipped when empty,
// and when the output could not be read back: no words of success for
// what was not seen), then what the output holds, the older file it
// replaced and its name.
std::string WholeOutputText(const std::string& ownText, const SourceReport& r);

// The kind of box that tells the output of `r`: `readType` where it was
// read back (or not placed), a warning where it could not be read back.
MsgType OutputMsgType(const SourceReport& r, MsgType readType = MsgType::Information);

// Told before anything is asked, when a look at the source found it cut:
// what it lacks (named once) and what the output is to hold, `r` holding
// the plan (Announced, Held, CutValue as found; Written and PaddedFrom as
// they will be). With nothing to write it is the report itself: nothing
// saved, an older file of the output's name staying.
std::string SourceCutAheadText(const SourceReport& r);

// The one way a command ends: a whole output gets `wholeText` (skipped when
// empty) and `note`, anything less the report's text with the note after
// it, as a warning. Cancelled work that wrote nothing is told too.
void TellSourceReport(Prompter& prompter, const SourceReport& r, const std::string& wholeText,
                      MsgType wholeType = MsgType::Information, const std::string& note = {});

// What a run over several sources wrote, an output a line pair each (as
// SourceOutputText), at most `listed` of them and then how many more;
// empty when nothing was written.
std::string WrittenOutputsText(const std::vector<SourceReport>& written, std::size_t listed = 8);

} // namespace core
