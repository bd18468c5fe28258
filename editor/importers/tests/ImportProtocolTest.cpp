/*
 * Tests the import protocol through a small importer that turns a list of integers into
 * one-channel bursts of four samples. Each test builds a ListImporter over an SDFdata, a scripted
 * prompter and a progress sink, calls Next once, then checks the returned ImportOutcome, the
 * report text and the output file read back from disk. The fixture gives every test its own
 * temporary directory, named by process id and test name. The child-process tests check that a
 * full disk or a kill leaves an older output byte for byte as it was.
 */
#include "editor/importers/ImportProtocol.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/SourceWalk.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>

using namespace importers;
namespace fs = std::filesystem;

namespace {

// Worked rounding: 1/8 is 12.5 and 3/8 is 37.5, which round to the even neighbours 12 and 38,
// while 1/3 and 2/3 round to the nearest value; a zero total gives 0 instead of dividing by zero.
TEST(BurstPercentTest, RoundsTiesToEven) {
    const struct {
        int done, total, percent;
    } cases[] = {{0, 4, 0},  {1, 4, 25}, {1, 8, 12},  {3, 8, 38},
                 {1, 3, 33}, {2, 3, 67}, {5, 5, 100}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BurstPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// Converts a list of samples of one channel into bursts of NS = 4.
class ListImporter : public Importer {
  public:
    // The progress sink is handed to sdf rather than kept here, so it must live as long as sdf
    // uses it. The source name set here is what the tests expect as the dialog caption and as the
    // stem of the proposed .sdf output.
    ListImporter(core::SDFdata& sdf, core::Prompter& p, core::ProgressSink& g, std::string source)
        : Importer(sdf, p) {
        sdf.SetProgress(&g);
        SetFLSource(std::move(source));
    }
    std::vector<int> samples; // -1 raises a conversion error
    // Burst count written into the header; with NS = 4, three bursts hold 12 samples, which the
    // tests treat as the whole source.
    int announced = 3;
    int killAfterBurst = -1; // the process is killed once this burst is written
    // Chooses what the protocol does when the samples end inside a burst.
    EndRule rule = EndRule::PadAndRecount;
    bool converted = false;

  protected:
    // A = 0.5 and B = 0 make each raw value twice the physical one, so sample 9 is stored as 18.
    void SetSDFHeader() override {
        sdf_.Comment = "list";
        sdf_.Nch = 1;
        sdf_.Nch2 = 0;
        sdf_.NS = 4;
        sdf_.DT = 1;
        sdf_.SampInterUnit = 2;
        sdf_.BurstInterval = 4;
        sdf_.BurstInterUnit = 2;
        // Iteration is int16_t, so announced must stay within its range; the full-disk test uses
        // 30000.
        sdf_.Iteration = static_cast<int16_t>(announced);
        sdf_.ChItem[0] = "v";
        sdf_.ChScale[0] = "cm";
        sdf_.A[0] = 0.5f;
        sdf_.B[0] = 0;
    }
    // Each sample goes to channel 0, and NextSample tells whether a burst has just filled. The
    // kill and cancel checks run only then, so both happen on a burst boundary. Running out of
    // samples before the writer is Done marks the source as ended early.
    void Convert(BurstWriter& w, ImportOutcome& out) override {
        converted = true;
        for (int v : samples) {
            // Done stops the loop at the announced count, so a 13th sample is never written.
            if (w.Done()) return;
            if (v < 0) throw core::ConversionError("bad sample");
            w.PutValue(0, v);
            const bool burst = w.NextSample();
            // Burst() has already moved past the finished burst, hence the minus one:
            // killAfterBurst = 0 dies right after the first burst is written.
            if (burst && w.Burst() - 1 == killAfterBurst) ::raise(SIGKILL);
            // Cancel is checked only after a full burst, so a cancel set before any sample still
            // leaves one burst written.
            if (burst && w.Cancelled()) {
                out.cancelled = true;
                return;
            }
        }
        if (!w.Done()) out.sourceEnded = true;
    }
    EndRule EndOfSource() const override { return rule; }
    // With `scans`, the samples are counted before the dialog; the source's
    // last line cut inside `cutValue`.
    std::optional<SourceScan> ScanSource() const override {
        // Without scans the protocol gets no count before the header dialog.
        if (!scans) return std::nullopt;
        // The held bursts come from the sample count and NS = 4: ten samples give two whole bursts
        // and half of a third.
        return ScanOfSamples(static_cast<int64_t>(samples.size()), 4, cutValue);
    }

  public:
    bool scans = false;
    std::string cutValue;
};

// Answers as a header dialog the user cancels: LoadHeader fails and SaveHeader returns mrCancel.
class RefusingDialog : public core::HeaderDialog {
  public:
    bool LoadHeader(std::string&) override { return false; }
    int SaveHeader(core::TFileKind) override { return core::mrCancel; }
};

class ImportProtocolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("import_protocol_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left behind by an earlier run with the same pid and test name is cleared
        // first, so its files cannot leak into this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        source = (dir / "source.txt").string();
        // The output sits beside the source with the .sdf extension, the name Next is expected to
        // propose.
        output = (dir / "source.sdf").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Bursts of the written file, read back; raw values.
    std::vector<std::vector<int16_t>> ReadBack(int16_t& iteration, int limit = 1000) {
        core::SDFdata r;
        EXPECT_TRUE(r.ExecLoadHeader(output));
        r.SDFfile = output; // the block readers read this name
        iteration = r.Iteration;
        std::vector<std::vector<int16_t>> bursts;
        for (int b = 0; b < r.Iteration && b < limit; ++b) {
            EXPECT_TRUE(r.LoadSDFData(b));
            bursts.push_back(r.DataInt[0]);
        }
        return bursts;
    }

    fs::path dir;
    std::string source, output;
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
};

// Thirteen samples against three announced bursts: the writer stops at 12, so the last burst holds
// 9 to 12, stored as 18 to 24, and the header needs no rewrite.
TEST_F(ImportProtocolTest, ProposesTheOutputNameAndWritesEveryBurst) {
    ListImporter imp(sdf, prompter, progress, source);
    imp.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}; // one more than announced
    ImportOutcome out = imp.Next();
    EXPECT_EQ(sdf.EditFileName, output);
    EXPECT_EQ(sdf.SaveFileName, output);
    EXPECT_EQ(sdf.DialogCaption, source);
    EXPECT_TRUE(out.confirmed);
    EXPECT_EQ(out.burstsWritten, 3);
    EXPECT_FALSE(out.headerRewritten);
    int16_t it = 0;
    auto bursts = ReadBack(it);
    EXPECT_EQ(it, 3);
    // Physical value v with A = 0.5 is raw 2v.
    EXPECT_EQ(bursts[2], (std::vector<int16_t>{18, 20, 22, 24}));
}

// Six samples give one full burst and half of a second. PadAndRecount fills the two missing values
// with ErrCode and recounts the header to 2; CompleteOnly drops the half burst and recounts it to
// 1.
TEST_F(ImportProtocolTest, EndRulesForASourceEndingInsideABurst) {
    const struct {
        const char* name;
        EndRule rule;
        int16_t iteration;
        int written;
    } cases[] = {
        {"pad and recount", EndRule::PadAndRecount, 2, 2},
        {"complete only", EndRule::CompleteOnly, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::SDFdata d;
        ListImporter imp(d, prompter, progress, source);
        imp.samples = {1, 2, 3, 4, 5, 6};
        imp.rule = c.rule;
        ImportOutcome out = imp.Next();
        EXPECT_TRUE(out.sourceEnded);
        EXPECT_EQ(out.burstsWritten, c.written);
        EXPECT_TRUE(out.headerRewritten);
        EXPECT_EQ(out.padded, c.rule != EndRule::CompleteOnly);
        int16_t it = 0;
        auto bursts = ReadBack(it, c.written);
        EXPECT_EQ(it, c.iteration);
        if (c.written == 2) {
            EXPECT_EQ(bursts[1], (std::vector<int16_t>{10, 12, core::ErrCode, core::ErrCode}));
        }
        // Removing the output lets the next case start without an older file of that name.
        fs::remove(output);
    }
}

// Four samples end exactly on a burst boundary, so the count drops from 3 to 1 with no padded
// values.
TEST_F(ImportProtocolTest, SourceEndingAtABurstBoundaryIsRecountedWithoutPadding) {
    ListImporter imp(sdf, prompter, progress, source);
    imp.samples = {1, 2, 3, 4};
    ImportOutcome out = imp.Next();
    EXPECT_FALSE(out.padded);
    EXPECT_EQ(out.burstsWritten, 1);
    int16_t it = 0;
    ReadBack(it);
    EXPECT_EQ(it, 1);
}

TEST_F(ImportProtocolTest, CancelKeepsTheWrittenBurstsAsAConsistentFile) {
    // The cancel button was pressed as soon as the window showed.
    struct CancelledAtOnce : core::NullProgress {
        // Reset runs as the progress window opens, so the flag is already set before the first
        // sample. Convert checks it only after a burst fills, which leaves one burst and a header
        // recounted to 1.
        void Reset(const std::string&) override { cancelled = true; }
    } cancelling;
    ListImporter imp(sdf, prompter, cancelling, source);
    imp.samples = std::vector<int>(12, 7);
    ImportOutcome out = imp.Next();
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.burstsWritten, 1);
    EXPECT_TRUE(out.headerRewritten);
    int16_t it = 0;
    ReadBack(it);
    EXPECT_EQ(it, 1);
}

// Refusing the dialog stops the protocol before Convert, and no output file is created at all.
TEST_F(ImportProtocolTest, UnconfirmedHeaderWritesNothing) {
    RefusingDialog dialog;
    sdf.SetHeaderDialog(&dialog);
    ListImporter imp(sdf, prompter, progress, source);
    imp.samples = {1, 2, 3, 4};
    ImportOutcome out = imp.Next();
    EXPECT_FALSE(out.confirmed);
    EXPECT_FALSE(imp.converted);
    EXPECT_FALSE(fs::exists(output));
}

// The sixth sample throws inside the second burst. The error leaves Next, yet the first burst
// (samples 1 to 4, stored as 2 to 8) stays, with the header recounted to 1.
TEST_F(ImportProtocolTest, ErrorLeavesTheCompleteBurstsAndIsRaised) {
    ListImporter imp(sdf, prompter, progress, source);
    imp.samples = {1, 2, 3, 4, 5, -1};
    EXPECT_THROW((void)imp.Next(), core::ConversionError);
    int16_t it = 0;
    auto bursts = ReadBack(it);
    EXPECT_EQ(it, 1);
    EXPECT_EQ(bursts[0], (std::vector<int16_t>{2, 4, 6, 8}));
}

// An older, larger file of the output's name: four channels of many bursts.
std::string WriteOlderOutput(const std::string& path) {
    core::SDFdata d;
    d.Comment = "older";
    d.Nch = 4;
    d.NS = 256;
    d.DT = 1;
    d.Iteration = 20;
    d.BurstInterval = 10;
    d.BurstInterUnit = 3;
    for (int c = 0; c < 4; ++c) {
        d.ChItem[c] = "old";
        d.ChScale[c] = "m";
        d.A[c] = 1;
    }
    d.EditFileName = path;
    d.ReserveMemArea();
    core::SaveSession save(d);
    if (d.SaveHeader(core::flkdSDF) != core::mrOk) throw core::FileError("cannot write " + path);
    for (int b = 0; b < d.Iteration; ++b)
        d.WriteSDFData(b);
    save.Commit();
    return testfiles::ReadAll(path);
}

// The same eight samples are imported once into an empty directory, then again over the older
// file. Equal bytes show the output replaces the older file whole, with none of its tail left.
TEST_F(ImportProtocolTest, OutputOverALargerFileHoldsOnlyTheNewRecord) {
    ListImporter fresh(sdf, prompter, progress, source);
    fresh.samples = {1, 2, 3, 4, 5, 6, 7, 8};
    (void)fresh.Next();
    const std::string expected = testfiles::ReadAll(output);
    WriteOlderOutput(output);
    core::SDFdata d;
    ListImporter imp(d, prompter, progress, source);
    imp.samples = fresh.samples;
    (void)imp.Next();
    EXPECT_EQ(testfiles::ReadAll(output), expected); // no tail of the older file
}

// The child's file-size limit is the older file's size, so writing 30000 bursts fails partway.
// Exit code 0 means the FileError names the output and no .$$$ name, 2 means its text differs, and
// 1 means nothing was raised.
TEST_F(ImportProtocolTest, FullDiskOrKillLeavesTheOlderOutputWhole) {
    const std::string older = WriteOlderOutput(output);
    // The file-size limit stands for a full disk.
    const auto full = testfiles::RunInChild(
        [&] {
            core::SDFdata d;
            core::ScriptedPrompter p;
            core::NullProgress g;
            ListImporter imp(d, p, g, source);
            imp.announced = 30000;
            imp.samples = std::vector<int>(4 * 30000, 7);
            try {
                (void)imp.Next();
            } catch (const core::FileError& e) {
                const std::string m = e.what();
                return m.find("ファイルに書き込めませんでした。\n" + output) == 0 &&
                               m.find(".$$$") == std::string::npos
                           ? 0
                           : 2;
            }
            return 1;
        },
        static_cast<int64_t>(older.size()));
    ASSERT_TRUE(full.exited);
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(testfiles::ReadAll(output), older);

    // SIGKILL after the first burst gives the child no chance to clean up, yet the output must
    // still be the older file.
    const auto killed = testfiles::RunInChild([&] {
        core::SDFdata d;
        core::ScriptedPrompter p;
        core::NullProgress g;
        ListImporter imp(d, p, g, source);
        imp.samples = std::vector<int>(12, 7);
        imp.killAfterBurst = 0;
        (void)imp.Next();
        return 0;
    });
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(testfiles::ReadAll(output), older);
    // Only the older output remains in the directory: no partial file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Each case imports over an older output and compares the report text, with SRC and OUT replaced
// by the real paths. With no burst, the output is not written and the older file stays; otherwise
// the header's count equals report.Written.
TEST_F(ImportProtocolTest, ReportSaysWhatTheOutputHoldsOverAnOlderFile) {
    const std::string replaced = "（同名の以前のファイルを置き換えました）";
    const std::string cut = "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは";
    const struct {
        const char* name;
        std::vector<int> samples;
        bool written;
        std::string text; // the report's, files named by their placeholders
    } cases[] = {
        {"whole", std::vector<int>(12, 7), true,
         "出力ファイルに3バーストを保存しました" + replaced + "。\nOUT"},
        {"cut at a burst boundary",
         {1, 2, 3, 4},
         true,
         cut + "1バーストです。\nSRC\n出力ファイルには3バーストのうち初めの1バーストを保存しました" +
             replaced + "。\nOUT"},
        {"cut inside a burst",
         {1, 2, 3, 4, 5, 6},
         true,
         cut +
             "1バーストです。\nSRC\n出力ファイルには3バーストのうち初めの2バーストを保存しました。2バースト目"
             "は"
             "4サンプルのうち初めの2サンプルだけで、残りを欠測値としました" +
             replaced + "。\nOUT"},
        {"no burst",
         {},
         false,
         cut + "0バーストです。\nSRC\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。"
               "\nOUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string older = WriteOlderOutput(output);
        core::SDFdata d;
        ListImporter imp(d, prompter, progress, source);
        imp.samples = c.samples;
        const ImportOutcome out = imp.Next();
        std::string text = c.text;
        text.replace(text.find("OUT"), 3, output);
        if (const auto at = text.find("SRC"); at != std::string::npos) text.replace(at, 3, source);
        EXPECT_EQ(core::SourceReportText(out.report), text);
        EXPECT_EQ(out.report.Whole(), c.samples.size() == 12);
        EXPECT_EQ(out.report.OutputWritten, c.written);
        if (!c.written) {
            EXPECT_EQ(testfiles::ReadAll(output), older);
        } else {
            // No burst beyond what the source held is in the output.
            int16_t it = 0;
            ReadBack(it);
            EXPECT_EQ(it, out.report.Written);
        }
        // One way to tell it: the command's own words only for a whole output.
        core::ScriptedPrompter p;
        // Shows one message: the given DONE text for a whole output, otherwise the full report
        // text.
        core::TellSourceReport(p, out.report, "DONE");
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.shown[0].text, c.samples.size() == 12 ? std::string("DONE") : text);
    }
    // A fault inside the last line: the error, then what was kept.
    WriteOlderOutput(output);
    core::SDFdata d;
    ListImporter imp(d, prompter, progress, source);
    imp.samples = {1, 2, 3, 4, 5, -1};
    try {
        (void)imp.Next();
        FAIL();
    } catch (const core::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "bad sample\n" + source + "\n" + core::PartialOutputMessage(output, 1, 3, true));
    }
}

// A source counted before the header dialog: a cut is told first, in the
// words of the end, and the dialog announces what the output is to hold.
TEST_F(ImportProtocolTest, ACutCountedBeforeTheDialogIsToldFirst) {
    // Counting ahead lets the protocol warn before the dialog and size the header to what will be
    // written, so nothing needs rewriting at the end.
    const std::string cut = "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは";
    const std::string two = cut + "2バーストです。\nSRC\n";
    const std::string cutOne =
        cut + "2バーストです。ファイルの最後の行が値「1」の途中で切れています。"
              "この行は保存していません。ファイルの最後に行末がありません。ファイルが完全なら、"
              "最後に改行を加えると全体を変換できます。\nSRC\n";
    const std::string firstTwo = "出力ファイルには3バーストのうち初めの2バーストを保存";
    const std::string padded = "3バースト目は4サンプルのうち初めの2サンプルだけで、残りを欠測値と";
    const std::string replaced = "（同名の以前のファイルを置き換えました）。\nOUT";
    const std::string whole = "出力ファイルに3バーストを保存しました" + replaced;
    const std::string none = cut + "0バーストです。\nSRC\n出力ファイルは保存していません（同名の以前のファイ"
                                   "ルはそのままです）。\nOUT";
    const struct {
        const char* name;
        int samples;
        EndRule rule;
        std::string cutValue;
        std::string ahead; // told before the dialog (source as SRC, output as OUT); empty: nothing
        int shown;         // bursts the dialog announces; -1: no dialog
        std::string end;   // the report at the end
    } cases[] = {
        {"whole", 12, EndRule::PadAndRecount, "", "", 3, whole},
        {"more than announced", 13, EndRule::PadAndRecount, "", "", 3, whole},
        {"cut at a burst boundary", 8, EndRule::PadAndRecount, "", two + firstTwo + "します。", 2,
         two + firstTwo + "しました" + replaced},
        {"cut inside a burst, padded", 10, EndRule::PadAndRecount, "",
         two + "出力ファイルには3バーストを保存します。" + padded + "します。", 3,
         two + "出力ファイルには3バーストを保存しました。" + padded + "しました" + replaced},
        {"cut inside a burst, whole bursts only", 10, EndRule::CompleteOnly, "", two + firstTwo + "します。",
         2, two + firstTwo + "しました" + replaced},
        {"a cut line opening a burst, not read", 8, EndRule::PadAndRecount, "1",
         cutOne + firstTwo + "します。", 2, cutOne + firstTwo + "しました" + replaced},
        {"no burst", 0, EndRule::PadAndRecount, "", none, -1, none},
    };
    // Replaces only the first SRC and the first OUT in a text.
    const auto named = [&](std::string t) {
        if (const auto at = t.find("SRC"); at != std::string::npos) t.replace(at, 3, source);
        if (const auto at = t.find("OUT"); at != std::string::npos) t.replace(at, 3, output);
        return t;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string older = WriteOlderOutput(output);
        core::SDFdata d;
        core::ScriptedPrompter p;
        sourcewalk::NotedHeaderDialog dialog(d, p);
        d.isAutoMode = true;
        d.SetHeaderDialog(&dialog);
        ListImporter imp(d, p, progress, source);
        imp.scans = true;
        imp.rule = c.rule;
        imp.cutValue = c.cutValue;
        // Samples cycle 1, 2, 3, 4, so every burst is alike; ten samples give two whole bursts and
        // two values of a third.
        for (int k = 0; k < c.samples; ++k)
            imp.samples.push_back(k % 4 + 1);
        const ImportOutcome out = imp.Next();
        if (c.ahead.empty()) {
            EXPECT_TRUE(p.shown.empty());
        } else {
            ASSERT_EQ(p.shown.size(), 1u);
            EXPECT_EQ(p.shown[0].text, named(c.ahead));
            EXPECT_EQ(p.shown[0].type, core::MsgType::Warning);
        }
        // shown is -1 when no burst is held: the dialog never opens, nothing is converted, and the
        // older output stays.
        EXPECT_EQ(dialog.shownIteration, c.shown);
        EXPECT_EQ(imp.converted, c.shown >= 0) << "converted without the dialog";
        EXPECT_EQ(out.confirmed, c.shown >= 0);
        EXPECT_EQ(core::SourceReportText(out.report), named(c.end));
        // The header was right from the start: nothing is written again.
        EXPECT_FALSE(out.headerRewritten);
        if (c.shown < 0) {
            EXPECT_EQ(testfiles::ReadAll(output), older);
        } else {
            int16_t it = 0;
            ReadBack(it);
            EXPECT_EQ(it, c.shown);
        }
    }
}

// Physical 20000 doubles to raw 40000, beyond int16_t's 32767, so Next raises RangeError.
TEST_F(ImportProtocolTest, ValueOutsideSixteenBitsIsAnError) {
    ListImporter imp(sdf, prompter, progress, source);
    imp.samples = {1, 20000}; // raw 40000
    EXPECT_THROW((void)imp.Next(), core::RangeError);
    // Failed before its first burst: no header-only file is left behind.
    EXPECT_FALSE(fs::exists(output));
}

} // namespace
