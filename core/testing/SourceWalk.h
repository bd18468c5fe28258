#pragma once
// The walk of every import and convert command over the four inputs that
// end early, each with an older file of the output's name beside it: what a
// run must tell and what its output may hold. A program's walk test lists
// its commands from its command table and a family (a runner over the four
// inputs) for each, so that a new command without one fails the walk.
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/testing/OutputOnDisk.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace sourcewalk {

enum class Cut {
    Whole,
    AtBurstBoundary,
    InsideBurst,
    InsideLastLine,
    WholeWithoutLineEnd,
    // A whole text source ended otherwise: its line ends all CR LF, all LF
    // or all CR alone; blank lines, blanks or an end-of-file mark after its
    // last line end; blanks or an end-of-file mark right after its last
    // value (no line end).
    CrLf,
    Lf,
    CrAlone,
    BlankLinesAfter,
    BlanksAfter,
    BlanksAfterValue,
    MarkAfterLineEnd,
    MarkAfterValue,
    // Cut inside its last value, after its first LastValueChars() characters.
    InsideLastValue,
    // A text source whose last line's last value runs to megabytes
    // (HugeFieldBytes() digits put inside it).
    HugeField,
};
inline constexpr Cut kCuts[] = {Cut::Whole, Cut::AtBurstBoundary, Cut::InsideBurst, Cut::InsideLastLine};
// A text source's ends: whole with and without its last line end (the two
// converted alike), cut inside its last line and at a burst boundary.
inline constexpr Cut kLineEndCuts[] = {Cut::Whole, Cut::WholeWithoutLineEnd, Cut::InsideLastLine,
                                       Cut::AtBurstBoundary};
// Every way a whole text source may end, the last line end dropped among them.
inline constexpr Cut kTextEndings[] = {Cut::CrLf,
                                       Cut::Lf,
                                       Cut::CrAlone,
                                       Cut::WholeWithoutLineEnd,
                                       Cut::BlankLinesAfter,
                                       Cut::BlanksAfter,
                                       Cut::BlanksAfterValue,
                                       Cut::MarkAfterLineEnd,
                                       Cut::MarkAfterValue};

// How many characters of its last value a text cut InsideLastValue keeps,
// and how long that value was (noted by the cut).
inline int& LastValueChars() {
    static int chars = 1;
    return chars;
}
inline int& LastValueLength() {
    static int length = 0;
    return length;
}

// How many digits a HugeField text puts inside its last value.
inline std::size_t& HugeFieldBytes() {
    static std::size_t bytes = std::size_t{10} << 20;
    return bytes;
}

// A whole input, however its text ends.
inline bool IsWhole(Cut c) {
    return c == Cut::Whole || (c >= Cut::WholeWithoutLineEnd && c < Cut::InsideLastValue);
}

inline const char* CutName(Cut c) {
    switch (c) {
    case Cut::Whole:
        return "whole";
    case Cut::AtBurstBoundary:
        return "cut at a burst boundary";
    case Cut::InsideBurst:
        return "cut inside a burst";
    case Cut::WholeWithoutLineEnd:
        return "whole without its last line end";
    case Cut::CrLf:
        return "whole, CR LF";
    case Cut::Lf:
        return "whole, LF";
    case Cut::CrAlone:
        return "whole, CR alone";
    case Cut::BlankLinesAfter:
        return "whole, blank lines after";
    case Cut::BlanksAfter:
        return "whole, blanks after its last line end";
    case Cut::BlanksAfterValue:
        return "whole, blanks right after its last value";
    case Cut::MarkAfterLineEnd:
        return "whole, an end-of-file mark after its last line end";
    case Cut::MarkAfterValue:
        return "whole, an end-of-file mark right after its last value";
    case Cut::InsideLastValue:
        return "cut inside the last value";
    case Cut::HugeField:
        return "a field of megabytes";
    default:
        return "cut inside the last line";
    }
}

// The bytes of the older file put at the output's name before each run.
inline constexpr const char* kOlder = "an older file of the output's name";

// What one run of a command over one input did.
struct Run {
    std::string output;            // the output's name (the older file was put there)
    std::vector<std::string> said; // every message and status text shown
    // Where in `said` the first message asking stands, and how many of
    // `said` came before the header dialog was first shown (SIZE_MAX:
    // none).
    std::size_t askedAt = SIZE_MAX;
    std::size_t dialogAfter = SIZE_MAX;
    int dialogBursts = -1; // the bursts the header dialog first showed (-1: not shown)
    // The header dialog shows the source's own header (an SDF or TSD
    // source, or an instrument's header the importer counted against its
    // data): it must not announce bursts before the cut is told.
    bool dialogShowsSource = false;
    bool cutVisible = true; // the input shows its end (a count, an end record, a line end)
    // The input is a series file (SDF or TSD): a series written from it is
    // its bursts written out again, which it may not be once cut short (a
    // copy of the bursts held would look whole). Set by the makers of such
    // inputs (RunOn by the source's name, sdftoolruns::CutSdf).
    bool seriesSource = false;
    int heldBursts = 0; // whole bursts the input holds
    int heldPart = 0;   // samples of a further burst it holds
    // An output that is no series file (a workbook): its own check of what
    // it holds against the most bursts the input holds, in place of
    // reading it back as a series.
    std::function<void(const std::string& output, int mostBursts, int heldPart)> checkOutput = {};
};

// One kind of command: its ids (of either program) and its runner over an
// input cut as asked, made in `dir`.
using Runner = std::function<Run(Cut cut, const std::string& dir)>;
struct Family {
    std::string name;
    std::vector<std::string> commands;
    Runner run;
};

inline void PutOlder(const std::string& output) {
    testfiles::WriteAll(output, kOlder);
}

inline bool SaidAny(const Run& r, std::initializer_list<const char*> parts) {
    for (const auto& s : r.said)
        for (const char* p : parts)
            if (s.find(p) != std::string::npos) return true;
    return false;
}

// The rules every run meets: a whole input makes a whole output and tells
// no cut; an input cut short is told (with what was written, or that
// nothing was); the older file stays when nothing is written; the output
// holds no burst or sample the input does not; no count is below zero.
inline void CheckRun(Cut cut, const Run& r) {
    std::string all;
    for (const auto& s : r.said)
        all += "[" + s + "]";
    SCOPED_TRACE(all);
    // An input that shows no end of its own is whole as far as it goes.
    const bool asWhole = IsWhole(cut) || !r.cutVisible;
    for (const auto& s : r.said)
        EXPECT_FALSE(std::regex_search(s, std::regex("-[0-9]+(バースト|サンプル)"))) << "a count below zero";
    // The cut (or the part written) is told before anything is asked: the
    // user answers knowing it.
    if (!asWhole) {
        for (std::size_t k = 0; k < r.said.size(); ++k)
            if (r.said[k].find("切れて") != std::string::npos ||
                r.said[k].find("のうち初めの") != std::string::npos) {
                EXPECT_LE(k, r.askedAt) << "asked before the cut was told";
                if (r.dialogShowsSource) {
                    EXPECT_LT(k, r.dialogAfter) << "the header dialog shown before the cut was told";
                }
                break;
            }
        // Once told, the dialog announces no burst beyond what the input holds.
        if (r.dialogShowsSource && r.dialogBursts >= 0) {
            EXPECT_LE(r.dialogBursts, r.heldBursts + (r.heldPart > 0 ? 1 : 0))
                << "the header dialog announces bursts the input does not hold";
        }
    }
    const std::string bytes = testfiles::ReadAll(r.output);
    if (bytes == kOlder) {
        EXPECT_FALSE(asWhole) << "a whole input wrote nothing";
        EXPECT_FALSE(r.said.empty()) << "nothing written, nothing said";
        return;
    }
    if (asWhole) {
        EXPECT_FALSE(SaidAny(r, {"切れて", "のうち初めの"})) << "a whole input told as cut or partly written";
        EXPECT_TRUE(SaidAny(r, {"バーストを保存しました"})) << "a whole output, not told what it holds";
        EXPECT_TRUE(SaidAny(r, {r.output.c_str()})) << "a whole output, not named";
    } else {
        EXPECT_TRUE(SaidAny(r, {"切れて", "のうち初めの"})) << "a partial output, nothing said";
    }
    const int most = r.heldBursts + (r.heldPart > 0 ? 1 : 0);
    if (r.checkOutput) {
        r.checkOutput(r.output, asWhole ? -1 : most, r.heldPart);
        return;
    }
    if (!asWhole && r.seriesSource) {
        ADD_FAILURE() << "a series file cut short written out again as a series: such a command refuses "
                         "the source before it asks anything and writes nothing (core::CutShortSDFMessage, "
                         "core::OlderOutputKept), the older file staying";
        return;
    }
    if (!asWhole) {
        EXPECT_TRUE(SaidAny(r, {"保存しました", "保存し、"})) << "a partial output, not told what it holds";
    }
    core::SDFdata out;
    ASSERT_TRUE(out.ExecLoadHeader(r.output));
    out.SDFfile = r.output;
    EXPECT_EQ(core::CutShortSDFMessage(out, r.output), "") << "the output itself is cut";
    if (asWhole) {
        if (r.heldBursts > 0) {
            EXPECT_EQ(out.Iteration, r.heldBursts) << "a whole input not written whole";
        }
        return;
    }
    EXPECT_LE(out.Iteration, most) << "bursts the input does not hold";
    if (out.Iteration == most && r.heldPart > 0) {
        out.ReserveMemArea();
        ASSERT_TRUE(out.LoadSDFData(out.Iteration - 1));
        for (int c = 0; c < out.Nch; ++c)
            for (int s = r.heldPart; s < out.NS; ++s)
                ASSERT_EQ(out.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)],
                          core::ErrCode)
                    << "a sample the input does not hold: channel " << c << ", sample " << s;
    }
}

// What the run told of its output is what the output holds on disk, read
// back: its bursts, padded samples and "replaced", or that nothing was
// saved with the older file there byte for byte. A run whose output is no
// series file checks it itself (Run::checkOutput).
inline void CheckToldAgainstDisk(const Run& r) {
    if (r.checkOutput) return;
    EXPECT_TRUE(
        testfiles::TellsWhatIsOnDisk(r.said, r.output, kOlder, testfiles::SeriesOnDisk(r.output, kOlder)));
}

// The header dialog confirmed unattended, noting how many messages came
// before it was first shown.
struct NotedHeaderDialog : core::HeaderDialog {
    core::SDFdata& sdf;
    const core::ScriptedPrompter& prompter;
    std::size_t shownBefore = SIZE_MAX;
    int shownIteration = -1; // the bursts it showed first
    NotedHeaderDialog(core::SDFdata& s, const core::ScriptedPrompter& p) : sdf(s), prompter(p) {}
    template <class F> auto Unattended(F&& f) {
        if (shownBefore == SIZE_MAX) shownIteration = sdf.Iteration;
        shownBefore = std::min(shownBefore, prompter.shown.size());
        sdf.SetHeaderDialog(nullptr);
        struct Back {
            NotedHeaderDialog& d;
            ~Back() { d.sdf.SetHeaderDialog(&d); }
        } back{*this};
        return f();
    }
    bool LoadHeader(std::string& FL) override {
        return Unattended([&] { return sdf.LoadHeader(FL); });
    }
    int SaveHeader(core::TFileKind kd) override {
        return Unattended([&] { return sdf.SaveHeader(kd); });
    }
};

// What each run of a command's code goes through, where a test sets it (one
// that measures what the code holds while it runs): it calls its argument.
inline std::function<void(const std::function<void()>&)>& AroundWork() {
    static std::function<void(const std::function<void()>&)> around;
    return around;
}

// The shared data object of a run, answering "Yes" and confirming its
// header dialog unattended, and what it was told.
struct Tool {
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
    core::SDFdata sdf;
    NotedHeaderDialog dialog{sdf, prompter};
    Tool() {
        sdf.isAutoMode = true;
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
        sdf.SetHeaderDialog(&dialog);
    }
    // Notes in `r` where the first question and the header dialog came.
    void NoteAsking(Run& r) const {
        for (std::size_t k = 0; k < prompter.shown.size() && r.askedAt == SIZE_MAX; ++k)
            if (prompter.shown[k].buttons != core::Buttons::Ok) r.askedAt = k;
        r.dialogAfter = dialog.shownBefore;
        r.dialogBursts = dialog.shownIteration;
    }
    // Runs the command's code (through AroundWork() where a test set it);
    // an error is shown as the program shows it.
    template <class F> std::vector<std::string> Said(F&& run) {
        try {
            if (AroundWork())
                AroundWork()([&] { run(); });
            else
                run();
        } catch (const std::exception& e) {
            // GuardedCall shows a library's exception too.
            prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
        }
        std::vector<std::string> s;
        for (const auto& m : prompter.shown)
            s.push_back(m.text);
        return s;
    }
};

// Whether `path` names a series file (.sdf or .tsd, in any case).
inline bool IsSeriesName(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& ch : ext)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return ext == "sdf" || ext == "tsd";
}

// A run of the command's code over `bytes` written at `source`, with the
// older file put at `output` first.
inline Run RunOn(const std::string& source, const std::string& bytes, const std::string& output,
                 const std::function<void(Tool& t)>& work) {
    testfiles::WriteAll(source, bytes);
    Run r;
    r.seriesSource = IsSeriesName(source);
    r.output = output;
    PutOlder(output);
    Tool t;
    r.said = t.Said([&] { work(t); });
    t.NoteAsking(r);
    return r;
}

// Lines of three bursts of `ns` samples each (a sample a line) cut as
// asked: the lines left, what they hold whole, and whether the last one is
// to lose its end (CutLastLine).
struct Cutting {
    std::vector<std::string> lines;
    int held = 3, part = 0;
    Cut cut = Cut::Whole; // how the text made of the lines ends
    // The text made of the lines, ended as `cut` asks (a cut inside the
    // last line by `cutText`).
    std::string Text(std::string text, std::string (*cutText)(std::string) = nullptr) const;
};
inline Cutting CutLines(const std::vector<std::string>& all, int ns, Cut cut) {
    Cutting c;
    c.lines = all;
    c.cut = cut;
    switch (cut) {
    case Cut::AtBurstBoundary:
        c.lines.resize(static_cast<std::size_t>(2 * ns));
        c.held = 2;
        break;
    case Cut::InsideBurst:
        c.lines.resize(static_cast<std::size_t>(2 * ns + 1));
        c.held = 2;
        c.part = 1;
        break;
    case Cut::InsideLastLine:
    case Cut::InsideLastValue:
        // The line is kept, its doubtful last value stored missing.
        break;
    default:
        break;
    }
    return c;
}

// Rows of a source of one burst without a count of its own (a table): cut
// at or inside its burst it has lost its last row; cut inside its last line
// the row is there, cut.
inline bool KeepsLastRow(Cut c) {
    return IsWhole(c) || c == Cut::InsideLastLine || c == Cut::InsideLastValue || c == Cut::HugeField;
}

// The text without the line end of its last line.
inline std::string DropLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The text cut inside its last line: the last byte of that line and its
// line end gone, so that its last value ends inside its digits (seen where
// the value has digits after its point or stands in fixed columns).
inline std::string CutLastLine(std::string text) {
    text = DropLineEnd(std::move(text));
    text.pop_back();
    return text;
}

// The text cut inside the value before the last one of its last line (a
// line of whole numbers, whose last value cut inside its digits has the form
// of a whole one): short of its last field.
inline std::string CutBeforeLastValue(std::string text) {
    text = DropLineEnd(std::move(text));
    const std::size_t sep = text.find_last_of(", \t");
    text.resize(sep == std::string::npos || sep == 0 ? 0 : sep - 1);
    return text;
}

// The text with every line end (CR LF, LF or CR alone) made `end`.
inline std::string WithLineEnds(const std::string& text, const char* end) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' || text[k] == '\n') {
            out += end;
            if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
        } else {
            out += text[k];
        }
    }
    return out;
}

// The text cut inside its last value (the blank-, comma- or tab-separated
// last field of its last line), after its first LastValueChars()
// characters.
inline std::string CutInsideLastValue(std::string text) {
    text = DropLineEnd(std::move(text));
    const std::size_t sep = text.find_last_of(", \t\r\n");
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    LastValueLength() = static_cast<int>(text.size() - start);
    text.resize(std::min(text.size(), start + static_cast<std::size_t>(LastValueChars())));
    return text;
}

// The text with HugeFieldBytes() digits put after the first character of
// its last line's last value, its line end kept.
inline std::string WithHugeField(std::string text) {
    const std::string body = DropLineEnd(text);
    const std::size_t sep = body.find_last_of(", \t\r\n");
    const std::size_t at = std::min(body.size(), (sep == std::string::npos ? 0 : sep + 1) + 1);
    text.insert(at, HugeFieldBytes(), '9');
    return text;
}

// A text with the line end of its last line, or as `cut` asks of it: whole
// and ended otherwise (kTextEndings), cut inside its last line
// (InsideLastLine, by `cutText`: CutLastLine unless given) or inside its
// last value (InsideLastValue).
inline std::string EndAsCut(std::string text, Cut cut, std::string (*cutText)(std::string) = nullptr) {
    switch (cut) {
    case Cut::WholeWithoutLineEnd:
        return DropLineEnd(std::move(text));
    case Cut::InsideLastLine:
        return cutText ? cutText(std::move(text)) : CutLastLine(std::move(text));
    case Cut::InsideLastValue:
        return CutInsideLastValue(std::move(text));
    case Cut::CrLf:
        return WithLineEnds(text, "\r\n");
    case Cut::Lf:
        return WithLineEnds(text, "\n");
    case Cut::CrAlone:
        return WithLineEnds(text, "\r");
    case Cut::BlankLinesAfter:
        return text + "\n \n\t\n";
    case Cut::BlanksAfter:
        return text + "  \t ";
    case Cut::BlanksAfterValue:
        return DropLineEnd(std::move(text)) + " \t ";
    case Cut::MarkAfterLineEnd:
        return text + "\x1a";
    case Cut::MarkAfterValue:
        return DropLineEnd(std::move(text)) + "\x1a";
    case Cut::HugeField:
        return WithHugeField(std::move(text));
    default:
        return text;
    }
}

inline std::string Cutting::Text(std::string text, std::string (*cutText)(std::string)) const {
    return EndAsCut(std::move(text), cut, cutText);
}

} // namespace sourcewalk
