/*
 * Builds the Japanese texts that tell how a conversion's source was cut short and what its output
 * file holds, and fills a SourceReport from that output as read back from disk. After a write is
 * committed, ReadBack or ReadBackTable takes the commit, reads the file again (ReadBackSeries by
 * its bytes' signature, ReadBackTextRows by counting lines) and hands the OnDisk result to Placed,
 * which sets Written, PaddedFrom and Unread. The text functions then work from those fields:
 * CutHead speaks for the source, SourceOutputText for the output, and SourceReportText joins the
 * two. TellSourceReport shows either the caller's words of success or the warning. A non-empty
 * Unread overrides every count.
 */
#include "core/SourceReport.h"
#include "core/SeriesReadBack.h"

#include "core/CutShort.h"
#include "core/FileReplace.h"
#include "core/SDFHeader.h"
#include "core/SDFdata.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The result is appended just before the closing full stop of each saved-output sentence. It is
// empty when no older file was replaced, so callers can concatenate it unconditionally.
const char* ReplacedNote(bool replaced) {
    return replaced ? "（同名の以前のファイルを置き換えました）" : "";
}

// `held`: what the file holds, in words.
std::string CutSentence(int64_t announced, const std::string& held) {
    // Example: announced 10 and held "7バースト" say that the header counts 10 bursts and the file
    // holds 7.
    return "ファイルが途中で切れています。ヘッダのバースト数は" + std::to_string(announced) +
           "、ファイルにあるのは" + held + "です。";
}

std::string CutSentence(int64_t announced, int64_t whole) {
    return CutSentence(announced, std::to_string(whole) + "バースト");
}

// A line of zero or less is unknown and is left out of the text. `alone` chooses whether only the
// cut value or the whole line went unstored.
std::string CutValueSentence(const std::string& value, bool alone, int64_t line) {
    // The value stored missing, the rest of its line kept.
    if (alone && line > 0) return DoubtfulLastValueText(line, value);
    return "ファイルの最後の行" + (line > 0 ? "（" + std::to_string(line) + "行目）" : std::string()) +
           "が値「" + value + "」の途中で切れています。" + (alone ? "この値" : "この行") +
           "は保存していません。" + kWholeOnceLineEndAdded;
}

// The verbs of what an output holds: once saved, or before, as planned.
struct Tense {
    const char* save; // of the bursts or samples kept
    const char* made; // of the samples made missing
};
// kSaved describes an output already on disk. kPlanned is used by SourceCutAheadText, which
// describes the output before it is written.
constexpr Tense kSaved{"保存しました", "としました"};
constexpr Tense kPlanned{"保存します", "とします"};

// Clamps only from above, so that counts fit PartialOutputMessage's int parameters.
int Int(int64_t v) {
    return static_cast<int>(std::min<int64_t>(v, INT32_MAX));
}

std::string FirstBursts(int64_t written, int64_t total, const Tense& t) {
    return "出力ファイルには" + std::to_string(total) + "バーストのうち初めの" + std::to_string(written) +
           "バーストを" + t.save;
}

std::string FirstSamples(int64_t written, int64_t total, const Tense& t) {
    return "出力ファイルには" + std::to_string(total) + "サンプルのうち初めの" + std::to_string(written) +
           "サンプルを保存し、残りを欠測値" + t.made;
}

// The output's bursts when its last one is padded, of `total` bursts.
std::string PaddedBursts(const SourceReport& r, int64_t total, const Tense& t) {
    // A single burst is told in samples. Example: BurstSamples 1000 and PaddedFrom 600 say that
    // the first 600 of 1000 samples were saved and the rest made missing.
    if (total == 1) return FirstSamples(r.PaddedFrom, r.BurstSamples, t);
    // The "of total, the first Written" part is dropped when Written reaches total. The padded
    // burst is named by number Written, the last one written.
    return "出力ファイルには" + std::to_string(total) +
           (r.Written < total ? "バーストのうち初めの" + std::to_string(r.Written) : std::string()) +
           "バーストを" + t.save + "。" + std::to_string(r.Written) + "バースト目は" +
           std::to_string(r.BurstSamples) + "サンプルのうち初めの" + std::to_string(r.PaddedFrom) +
           "サンプルだけで、残りを欠測値" + t.made;
}

// What the source lacked, naming it once; empty when it lacked nothing.
std::string CutHead(const SourceReport& r) {
    std::string head;
    // A named missing trailer (Lacks) takes precedence over the announced-versus-held comparison,
    // so the cut is told once. The cut value is added in either case, and the source's name only
    // when SourceCut holds.
    if (!r.Lacks.empty())
        head += "ファイルが途中で切れています。ファイルの終わりにあるはずの" + r.Lacks +
                "がなく、ファイルにあるのは" + std::to_string(r.Held) + "バーストです。";
    else if (r.Announced > r.Held)
        head += CutSentence(r.Announced, r.Held);
    head += CutValueText(r);
    if (r.SourceCut() && !r.Source.empty()) head += "\n" + r.Source;
    return head;
}

} // namespace

std::string CutValueText(const SourceReport& r) {
    // CutValue takes precedence over CutNote. The result is empty when both are empty.
    return r.CutValue.empty() ? r.CutNote : CutValueSentence(r.CutValue, r.CutValueAlone, r.CutLine);
}

std::string CutShortText(const std::string& FL, int64_t announced, int64_t whole) {
    return CutSentence(announced, whole) + "\n" + FL;
}

std::string CutShortText(const std::string& FL, int64_t announced, int64_t whole, int64_t partSamples) {
    if (partSamples <= 0) return CutShortText(FL, announced, whole);
    const std::string part =
        "バースト" + std::to_string(whole + 1) + "の初めの" + std::to_string(partSamples) + "サンプル";
    return CutSentence(announced,
                       (whole > 0 ? std::to_string(whole) + "バーストと、" : std::string()) + part) +
           "\n" + FL;
}

std::string PartialOutputMessage(const std::string& out, int written, int total, bool replaced) {
    return FirstBursts(written, total, kSaved) + ReplacedNote(replaced) + "。\n" + out;
}

std::string PartialSamplesMessage(const std::string& out, int written, int total, bool replaced) {
    return FirstSamples(written, total, kSaved) + ReplacedNote(replaced) + "。\n" + out;
}

// Returns the last value of a line cut while being written, trimmed of blanks. Example with
// separator ",": "1.0, 2.5, 3." gives "3.", and "1.0, 2.5," gives "2.5," (the last separator is at
// 8, the one before it at 3, so the substring after 3 is trimmed).
std::string CutLineValue(std::string_view l, std::string_view separators) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto trimmed = [&blank](std::string_view v) {
        while (!v.empty() && blank(v.front()))
            v.remove_prefix(1);
        while (!v.empty() && blank(v.back()))
            v.remove_suffix(1);
        return v;
    };
    l = trimmed(l);
    const std::size_t sep = l.find_last_of(separators);
    // With no separator, the whole trimmed line is the value. A line that is just "," comes back
    // as ",", because before is npos.
    if (sep == std::string_view::npos) return std::string(l);
    if (sep + 1 < l.size()) return std::string(trimmed(l.substr(sep + 1)));
    // Cut right after a separator: the value before it, with it (never the
    // whole line).
    const std::size_t before = sep == 0 ? std::string_view::npos : l.find_last_of(separators, sep - 1);
    return std::string(trimmed(before == std::string_view::npos ? l : l.substr(before + 1)));
}

std::string CutLineRefusal(int64_t line) {
    return std::to_string(line) +
           "行目のデータが途中で切れています。\nファイルが途中で切れているため、変換しません。\n" +
           kWholeOnceLineEndAdded;
}

// Returns empty when no output is named or no file exists at that name. Otherwise a report with
// only Output set makes SourceOutputText say that nothing was saved and the older file stays.
std::string OlderOutputKept(const std::string& output) {
    if (output.empty() || !FileExists(output)) return {};
    SourceReport nothing;
    nothing.Output = output;
    return "\n" + SourceOutputText(nothing);
}

std::string CutLineRefusal(int64_t line, const std::string& source, const std::string& output) {
    return CutLineRefusal(line) + "\n" + source + OlderOutputKept(output);
}

const char* const kWholeOnceLineEndAdded =
    "ファイルの最後に行末がありません。ファイルが完全なら、最後に改行を加えると全体を変換できます。";

std::string DoubtfulLastValueText(int64_t line, const std::string& quoted) {
    return std::to_string(line) + "行目（ファイルの最後の行）の最後の値「" + quoted +
           "」は書込みの途中で切れているかもしれないため、欠測としました（その行のほかの値はそのまま読みまし"
           "た）。\n" +
           kWholeOnceLineEndAdded;
}

// Any one of four marks counts as a cut source: fewer bursts than announced, a cut value, a cut
// note, or a missing trailer.
bool SourceReport::SourceCut() const {
    return Announced > Held || !CutValue.empty() || !CutNote.empty() || !Lacks.empty();
}

// TellSourceReport uses this to choose between the caller's success text and the warning. Any
// padding, any shortfall against Announced, a cancel or a cut source makes the report not whole.
bool SourceReport::Whole() const {
    return ReadBackWhole() && !Cancelled && !SourceCut() && PaddedFrom < 0 && Written >= Announced;
}

// Resets the fields Placed sets, so the report says nothing was written. An empty argument keeps
// the earlier Output name.
void SourceReport::NotPlaced(const std::string& output) {
    if (!output.empty()) Output = output;
    Written = 0;
    PaddedFrom = -1;
    OutputWritten = false;
    ReplacedOlder = false;
    Unread.clear();
}

void SourceReport::Placed(const Committed& c, const OnDisk& held, int64_t paddedFrom) {
    // An empty commit target means nothing was placed on disk.
    if (c.target.empty()) return NotPlaced(Output);
    // The name the user gave stays (a link's target is no name of theirs).
    if (Output.empty()) Output = c.target;
    OutputWritten = true;
    ReplacedOlder = c.replaced;
    Unread = held.unread;
    // A file that could not be read back gets zero counts, so no text claims bursts that were
    // never checked.
    if (!Unread.empty()) {
        Written = 0;
        PaddedFrom = -1;
        return;
    }
    Written = held.bursts;
    BurstSamples = held.burstSamples;
    PaddedFrom = -1;
    // Padding is told where the writer padded and the file's last burst
    // ends in missing samples: from the writer's sample, or later where the
    // file holds values beyond it.
    if (paddedFrom >= 0 && held.bursts > 0 && held.trailingMissing > 0) {
        // Example: paddedFrom 600, burstSamples 1000 and trailingMissing 300 give max(600, 700) =
        // 700. With trailingMissing 500 they give 600. A paddedFrom at or past burstSamples tells
        // no padding.
        const int64_t from = std::max(paddedFrom, held.burstSamples - held.trailingMissing);
        if (from < held.burstSamples) PaddedFrom = from;
    }
}

void SourceReport::ReadBack(int64_t paddedFrom) {
    // Reads back the commit TakeCommit returns for Output, with the same padding rule.
    ReadBack(TakeCommit(Output), paddedFrom);
}

void SourceReport::ReadBack(const Committed& c, int64_t paddedFrom) {
    if (c.target.empty()) return NotPlaced(Output);
    Placed(c, ReadBackSeries(c.target), paddedFrom);
}

// Returns empty when the file opens, is no directory, has a size above zero and its first
// headBytes can be read; those bytes go to head when head is given. Otherwise it returns a reason:
// the system's text for a failed open, fstat or pread, EISDIR for a directory, or a text saying
// the file is empty.
std::string UnreadableReason(const std::string& file, std::string* head, std::size_t headBytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SystemErrorText(errno);
    // Closes the descriptor on each return after a successful open.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return SystemErrorText(errno);
    if (S_ISDIR(st.st_mode)) return SystemErrorText(EISDIR);
    if (st.st_size == 0) return "ファイルが空です。";
    std::string first(headBytes, '\0');
    const ssize_t got = ::pread(fd, first.data(), first.size(), 0);
    if (got < 0) return SystemErrorText(errno);
    if (got == 0) return "ファイルが空です。";
    first.resize(static_cast<std::size_t>(got));
    if (head) *head = std::move(first);
    return {};
}

void SourceReport::ReadBackTable(int headerLines) {
    // The commit's note first: the file is read as it stands after it.
    const Committed c = TakeCommit(Output);
    Placed(c, c.target.empty() ? OnDisk{} : ReadBackTextRows(c.target, headerLines));
}

SourceReport::OnDisk ReadBackTextRows(const std::string& file, int headerLines) {
    SourceReport::OnDisk held;
    held.unread = UnreadableReason(file);
    if (!held.unread.empty()) return held;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        held.unread = SystemErrorText(errno);
        return held;
    }
    int64_t lines = 0;
    char buf[1 << 16];
    // Counts '\n' bytes in 64 KiB chunks. The final partial chunk is still counted through gcount
    // after read fails at end of file. A last line with no line end is not counted.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        lines += std::count(buf, buf + in.gcount(), '\n');
    if (in.bad()) {
        held = {};
        held.unread = "ファイルを読み取れませんでした。";
        return held;
    }
    // Rows are the lines past the header, held as one burst. Example: 105 lines with 5 header
    // lines give burstSamples 100 and bursts 1. Fewer lines than the header give 0 and 0.
    held.burstSamples = std::max<int64_t>(lines - headerLines, 0);
    held.bursts = held.burstSamples > 0 ? 1 : 0;
    return held;
}

SourceReport::OnDisk ReadBackSeries(const std::string& file) {
    // Read as the format the file's bytes hold: a writer may have been
    // given a name of the other kind.
    std::string head;
    if (!UnreadableReason(file, &head).empty()) return ReadBackSeries(file, false); // tells the reason
    // The SDF signature in the first bytes chooses the reader, whatever the name's extension.
    return ReadBackSeries(file, HasSdfSignature(head));
}

SourceReport::OnDisk ReadBackSeries(const std::string& file, bool isSdf) {
    SourceReport::OnDisk held;
    std::string head;
    // The file is checked again here, so that a call made with an explicit kind also reports an
    // unreadable file before parsing.
    held.unread = UnreadableReason(file, &head);
    if (!held.unread.empty()) return held;
    try {
        // An object of its own, unattended: the reads ask and tell nothing.
        SDFdata sdf;
        sdf.isFileKind = isSdf ? flkdSDF : flkdTSD;
        if (!(isSdf ? sdf.ReadSDFParameters(file) : sdf.ReadTSDParameters(file))) {
            held.unread = "ファイルのヘッダーを読み取れませんでした。";
            return held;
        }
        sdf.SDFfile = file;
        held.burstSamples = sdf.NS;
        // For an SDF the bursts in the file are counted; for a TSD, the bursts it holds.
        held.bursts = isSdf ? sdf.BurstsInFile() : sdf.TSDBurstsHeld();
        if (held.bursts <= 0 || sdf.NS <= 0 || sdf.Nch <= 0) return held;
        // Runs only with at least one burst, sample and channel. It asks for the last burst,
        // numbered bursts - 1.
        held.trailingMissing = sdf.TrailingMissingSamples(static_cast<int>(held.bursts - 1));
    } catch (const std::exception&) {
        // What could not be read back is not claimed.
        held = {};
        held.unread = "ファイルを読み取れませんでした。";
    }
    return held;
}

std::string SourceOutputText(const SourceReport& r) {
    // With nothing written, the text says whether an older file of that name still stands, and
    // puts the name on its own line when one is known.
    if (!r.OutputWritten) {
        const bool older = !r.Output.empty() && FileExists(r.Output);
        return std::string("出力ファイルは保存していません") +
               (older ? "（同名の以前のファイルはそのままです）" : "") + "。" +
               (r.Output.empty() ? "" : "\n" + r.Output);
    }
    if (!r.Unread.empty())
        return std::string("保存した出力ファイルを読み直せませんでした") + ReplacedNote(r.ReplacedOlder) +
               "。" + r.Unread + "\n" + r.Output;
    // Taking the larger of announced and written means an output holding more bursts than the
    // header announced is told as whole, not as partial.
    const int64_t total = std::max(r.Announced, r.Written);
    const std::string closing = std::string(ReplacedNote(r.ReplacedOlder)) + "。\n" + r.Output;
    // Padding is checked first, then a shortfall, and only then is a full save told.
    if (r.PaddedFrom >= 0) return PaddedBursts(r, total, kSaved) + closing;
    if (r.Written < total) return PartialOutputMessage(r.Output, Int(r.Written), Int(total), r.ReplacedOlder);
    return "出力ファイルに" + std::to_string(r.Written) + "バーストを保存しました" + closing;
}

std::string WholeOutputText(const std::string& ownText, const SourceReport& r) {
    // The command's words of success only for an output read back.
    if (ownText.empty() || !r.Unread.empty()) return SourceOutputText(r);
    return ownText + "\n" + SourceOutputText(r);
}

MsgType OutputMsgType(const SourceReport& r, MsgType readType) {
    // A failed read-back always raises the message to a warning, whatever type the caller read.
    return r.Unread.empty() ? readType : MsgType::Warning;
}

std::string SourceCutAheadText(const SourceReport& r) {
    // With nothing to write, the report is told as if no output were written. It works on a copy
    // so r stays unchanged.
    if (r.Written <= 0) {
        SourceReport nothing = r;
        nothing.OutputWritten = false;
        return SourceReportText(nothing);
    }
    const int64_t total = std::max(r.Announced, r.Written);
    const std::string plan =
        r.PaddedFrom >= 0   ? PaddedBursts(r, total, kPlanned)
        : r.Written < total ? FirstBursts(r.Written, total, kPlanned)
                            : "出力ファイルには" + std::to_string(r.Written) + "バーストを" + kPlanned.save;
    const std::string head = CutHead(r);
    return (head.empty() ? std::string() : head + "\n") + plan + "。";
}

std::string SourceReportText(const SourceReport& r) {
    // The cancel note, when there is one, comes before the cut head, and the output text always
    // follows.
    const std::string head = (r.Cancelled ? "変換を中止しました。" : "") + CutHead(r);
    return head.empty() ? SourceOutputText(r) : head + "\n" + SourceOutputText(r);
}

void TellSourceReport(Prompter& prompter, const SourceReport& r, const std::string& wholeText,
                      MsgType wholeType, const std::string& note) {
    if (r.Whole()) {
        std::string text = wholeText;
        if (!note.empty()) text += (text.empty() ? "" : "\n") + note;
        if (!text.empty()) prompter.MessageDlg(text, wholeType, Buttons::Ok);
        return;
    }
    // A report that is not whole is always shown as a warning, whatever wholeType is, with the
    // note appended.
    std::string text = SourceReportText(r);
    if (!note.empty()) text += "\n" + note;
    prompter.MessageDlg(text, MsgType::Warning, Buttons::Ok);
}

std::string WrittenOutputsText(const std::vector<SourceReport>& written, std::size_t listed) {
    std::string text;
    // Lists at most `listed` outputs: a cut source gets its full report, any other only its output
    // text. Any outputs beyond that are summed up as a count.
    for (std::size_t k = 0; k < written.size() && k < listed; ++k)
        text += (text.empty() ? "" : "\n") +
                (written[k].SourceCut() ? SourceReportText(written[k]) : SourceOutputText(written[k]));
    if (written.size() > listed)
        text += "\nほか" + std::to_string(written.size() - listed) + "個の出力ファイルを保存しました。";
    return text;
}

} // namespace core
