/*
 * Tests the merging library without the dialog: the lag search, the largest-shift rounding, the
 * common name prefix and MergeRepeatedFiles. Small SDF files are written into a temporary folder,
 * and channel 0 carries a wave delayed by a chosen number of samples. The merge output goes
 * through a shared SDFdata whose scripted prompter answers Yes and records every message, so the
 * tests compare exact texts. They also check that mismatches, cut files, cancels, full disks and
 * kills write nothing partial and leave an older output as it was.
 */
#include "editor/main/UnifyRepeatedFL/UnifyRepeated.h"

#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>

using namespace unify;
using testfiles::TempDir;
namespace fs = std::filesystem;

namespace {

// A signal without repeats, so one shift alone matches.
double Wave(int i) {
    return 100 * std::sin(0.37 * i) + 40 * std::cos(0.11 * i * i / 7.0);
}

struct SdfSpec {
    std::vector<std::string> items;
    int ns = 40;
    int bursts = 1;
    int dt = 500;  // msec
    int delay = 0; // channel 0 holds Wave(i - delay)
    // When true, channel 0 is written as ErrCode throughout, so the lag search finds no valid
    // pair.
    bool missingCompare = false;
};

void WriteSdf(const std::string& path, const SdfSpec& s) {
    core::SDFdata d;
    d.Comment = "comment of " + fs::path(path).filename().string();
    d.StartTime = core::EncodeDateTime(2020, 5, 1, 12, 0, 0);
    d.Nch = static_cast<int16_t>(s.items.size());
    d.NS = s.ns;
    d.DT = s.dt;
    d.SampInterUnit = 1;
    d.BurstInterval = 60;
    d.BurstInterUnit = 2;
    d.Iteration = static_cast<int16_t>(s.bursts);
    d.ReserveMemArea();
    for (std::size_t c = 0; c < s.items.size(); ++c) {
        d.ChItem[c] = s.items[c];
        d.ChScale[c] = "m";
        d.A[c] = 0.01f;
        d.B[c] = 0;
    }
    ASSERT_TRUE(d.SaveSDFHeader(path));
    d.SaveFileName = path;
    for (int k = 0; k < s.bursts; ++k) {
        for (int i = 0; i < s.ns; ++i) {
            d.DataInt[0][i] =
                s.missingCompare ? core::ErrCode : static_cast<int16_t>(std::lround(Wave(i - s.delay)));
            for (std::size_t c = 1; c < s.items.size(); ++c)
                d.DataInt[c][i] = static_cast<int16_t>(1000 * k + 10 * static_cast<int>(c) + i);
        }
        ASSERT_TRUE(d.WriteSDFData(k));
    }
}

struct Read {
    core::SDFdata d;
    explicit Read(const std::string& path) {
        EXPECT_TRUE(d.ExecLoadHeader(path)) << path;
        d.SDFfile = path;
    }
};

class UnifyRepeatedTest : public ::testing::Test {
  protected:
    TempDir dir{"unify-test"};
    core::SDFdata out;
    // Every question, such as overwriting an existing output, is answered Yes.
    core::ScriptedPrompter prompter{core::mrYes};
    // The merge asks and tells through out's prompter. Routing it here lets Shown see all
    // messages.
    void SetUp() override { out.SetPrompter(&prompter); }

    TPairJob Job(const std::vector<std::string>& f1, const std::vector<std::string>& f2) {
        TPairJob j;
        for (const auto& f : f1)
            j.files1.push_back(dir.Path(f));
        for (const auto& f : f2)
            j.files2.push_back(dir.Path(f));
        // Every job has two items per side, all four checked, so a merged file holds four channels
        // unless a test changes this.
        j.n1 = 2;
        j.n2 = 2;
        j.outItems = {"WL_1", "U", "WL_2", "V"};
        j.checked = {true, true, true, true};
        j.outDir = dir.dir.string();
        // For one pair the label is the output file name. For several pairs it is the leading text
        // m_, to which each pair's remaining name is added.
        j.combinedLabel = f1.size() == 1 ? "merged.sdf" : "m_";
        j.lagMaxSeconds = 3; // 6 samples at 0.5 s
        return j;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> t;
        for (const auto& s : prompter.shown)
            t.push_back(s.text);
        return t;
    }
};

TEST(FindBestLagTest, FindsTheDelayAndKeepsWithinTheLargestShift) {
    const int n = 60;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = Wave(i);
        y[i] = Wave(i - 3); // the re-measurement lags by 3 samples
    }
    // A lagMax of 6 covers the true delay of 3. An exact shifted copy gives a coefficient of 1.
    TLag l = FindBestLag(x, y, n, 6);
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.lag, 3);
    EXPECT_NEAR(l.coefficient, 1.0, 1e-12);

    for (int i = 0; i < n; ++i)
        y[i] = Wave(i + 2);
    // y now leads x by 2 samples, which shows as a negative lag.
    EXPECT_EQ(FindBestLag(x, y, n, 6).lag, -2);

    // 1.0 / 0.5 is exactly 2, while 1.25 / 0.5 is 2.5 and rounds up to 3.
    EXPECT_EQ(LagMaxSamples(1.0, 0.5), 2);
    EXPECT_EQ(LagMaxSamples(1.25, 0.5), 3); // 2.5 rounds away from zero
    for (int i = 0; i < n; ++i)
        y[i] = Wave(i - 3);
    // The true delay of 3 is out of reach at ±2. Only the bounds are checked, not which shift
    // wins.
    const TLag limited = FindBestLag(x, y, n, LagMaxSamples(1.0, 0.5));
    EXPECT_GE(limited.lag, -2);
    EXPECT_LE(limited.lag, 2);
}

TEST(FindBestLagTest, ShiftsWithoutValidPairsAreSkipped) {
    std::vector<double> x = {1, 2, 3, 4}, y(4, core::MissingValue);
    // With y all missing no shift has a valid pair.
    EXPECT_FALSE(FindBestLag(x, y, 4, 2).found);
    // One valid pair at shifts 0..3 (r = 1 each): the first of them wins;
    // shifts beyond n have no range at all.
    y = {core::MissingValue, core::MissingValue, core::MissingValue, 5};
    const TLag l = FindBestLag(x, y, 4, 10);
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.lag, 0);
    std::vector<double> zero(4, 0.0);
    // An all-zero y gives a zero sum of squares at every shift, so every shift is skipped.
    EXPECT_FALSE(FindBestLag(x, zero, 4, 2).found);
}

// The search is bounded by what the records hold: a record of missing
// values (a header alone) ends it at once, shifts beyond the record are not
// tried, and a cancel is seen inside it.
TEST(FindBestLagTest, BoundedByTheRecordAndCancellable) {
    int polls = 0;
    const auto count = [&polls] {
        ++polls;
        return false;
    };
    // 2^19 samples with a shift limit just as large. The empty search must end before any poll, so
    // polls stays 0.
    const int big = 1 << 19;
    std::vector<double> missing(big, core::MissingValue), some(big, 1.0);
    EXPECT_FALSE(FindBestLag(missing, missing, big, big, count).found);
    EXPECT_FALSE(FindBestLag(some, missing, big, big, count).found);
    EXPECT_EQ(polls, 0);

    const int n = 60;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = Wave(i);
        y[i] = Wave(i - 3);
    }
    // A lagMax of 2^30 is cut to the record, so only shifts -59..59 are tried.
    const TLag capped = FindBestLag(x, y, n, 1 << 30, count);
    ASSERT_TRUE(capped.found);
    EXPECT_EQ(capped.lag, 3);
    EXPECT_EQ(polls, 2); // 119 shifts, polled every 64

    // A cancel at the first poll gives cancelled and no found lag, not a partial best.
    const TLag stopped = FindBestLag(x, y, n, 6, [] { return true; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.found);
}

TEST(CommonFilePrefixTest, LeadingTextSharedByTheNames) {
    struct Case {
        std::vector<std::string> names;
        std::string prefix;
    } cases[] = {
        {{"data01.sdf", "data02.sdf"}, "data0"},
        {{"data01.sdf"}, "data01"},
        {{"abc1.sdf", "abd2.sdf", "a9.sdf"}, "a"},
        {{"xyz.sdf", "q.sdf"}, "xyz"}, // no first character in common: kept
        {{"観測1.sdf", "観測2.sdf"}, "観測"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonFilePrefix(c.names), c.prefix);
}

// Two headers of long records without a burst: nothing to pair, said at
// once, and an older output of the name stays.
TEST_F(UnifyRepeatedTest, HeadersWithoutBurstsAreNotPaired) {
    // The fields are items, 2^18 samples, 0 bursts, 1000 ms and delay 0: a header with no data.
    WriteSdf(dir.Path("a1.sdf"), {{"WL", "U"}, 1 << 18, 0, 1000, 0});
    WriteSdf(dir.Path("b1.sdf"), {{"WL", "V"}, 1 << 18, 0, 1000, 0});
    testfiles::WriteAll(dir.Path("merged.sdf"), "older");
    TPairJob job = Job({"a1.sdf"}, {"b1.sdf"});
    // 7.5 s at 1 s per sample is 8 samples after rounding away from zero.
    job.lagMaxSeconds = 7.5;
    EXPECT_EQ(MergeRepeatedFiles(out, job), 0);
    // The no-data message names both files of the pair.
    EXPECT_EQ(Shown().back(), "併合するデータがありません。\na1.sdf\nb1.sdf");
    // The older output of the same name stays byte for byte.
    EXPECT_EQ(testfiles::ReadAll(dir.Path("merged.sdf")), "older");
}

TEST_F(UnifyRepeatedTest, OnePairAtItsBestShiftWithBothExtentOptions) {
    WriteSdf(dir.Path("a1.sdf"), {{"WL", "U"}, 40, 2, 500, 0});
    WriteSdf(dir.Path("b1.sdf"), {{"WL", "V"}, 40, 2, 500, 3});
    Read a(dir.Path("a1.sdf"));

    TPairJob job = Job({"a1.sdf"}, {"b1.sdf"});
    job.onlyCommon = true;
    // At lag 3 with only the common span kept, 40 - 3 = 37 samples remain.
    ASSERT_EQ(MergeRepeatedFiles(out, job), 1);
    // Told with the file written and its bursts.
    EXPECT_EQ(Shown(), std::vector<std::string>{std::string(kMsgMergeSaved) +
                                                "\n出力ファイルに2バーストを保存しました。\n" +
                                                dir.Path("merged.sdf")});
    {
        Read r(dir.Path("merged.sdf"));
        EXPECT_EQ(r.d.NS, 37);
        EXPECT_EQ(r.d.Nch, 4);
        EXPECT_EQ(r.d.Iteration, 2);
        // A positive lag keeps the first measurement's start time.
        EXPECT_NEAR(r.d.StartTime, a.d.StartTime, 1e-9);
        EXPECT_EQ(r.d.ChItem[2], "WL_2");
        EXPECT_NE(r.d.Comment.find("併合のための調整ラグ(観測点数)：3, 相互相関係数：1.0000"),
                  std::string::npos);
        // In burst 1 the two WL channels agree, U is the first file's own values, and V is read 3
        // samples further on.
        ASSERT_TRUE(r.d.LoadBlockData(1));
        for (int j = 0; j < 37; ++j) {
            EXPECT_EQ(r.d.DataInt[0][j], r.d.DataInt[2][j]) << j; // in step
            EXPECT_EQ(r.d.DataInt[1][j], 1000 + 10 + j);          // first file's U
            EXPECT_EQ(r.d.DataInt[3][j], 1000 + 10 + j + 3);      // V shifted by 3
        }
    }

    // Without onlyCommon the whole 40 samples are written. The last 3 samples of the re-measured
    // channels hold ErrCode, while U keeps its data.
    job.onlyCommon = false;
    prompter.shown.clear();
    ASSERT_EQ(MergeRepeatedFiles(out, job), 1); // over the existing output: asked, Yes
    // The output now exists, so shown[0] is the YesNo overwrite question and shown[1] the saved
    // message.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNo);
    Read r(dir.Path("merged.sdf"));
    EXPECT_EQ(r.d.NS, 40);
    ASSERT_TRUE(r.d.LoadBlockData(0));
    for (int j = 37; j < 40; ++j) {
        EXPECT_EQ(r.d.DataInt[2][j], core::ErrCode);
        EXPECT_EQ(r.d.DataInt[3][j], core::ErrCode);
        EXPECT_NE(r.d.DataInt[1][j], core::ErrCode);
    }
}

// A full disk or a kill part way leaves an older output byte for byte and
// nothing beside it; the full disk is told in Japanese with the name.
TEST_F(UnifyRepeatedTest, FullDiskOrKillLeavesTheOlderOutputWhole) {
    WriteSdf(dir.Path("a1.sdf"), {{"WL", "U"}, 400, 4, 500, 0});
    WriteSdf(dir.Path("b1.sdf"), {{"WL", "V"}, 400, 4, 500, 3});
    const std::string merged = dir.Path("merged.sdf");
    testfiles::WriteAll(merged, "previous output");
    const TPairJob job = Job({"a1.sdf"}, {"b1.sdf"});
    // The child passes (exit 0) only when the merge throws FileError whose text starts with the
    // write failure and the output path. Exit 1 means no error was thrown, and exit 2 means
    // another message.
    const auto full = testfiles::RunInChild(
        [&] {
            try {
                MergeRepeatedFiles(out, job);
            } catch (const core::FileError& e) {
                const std::string m = e.what();
                return m.rfind("ファイルに書き込めませんでした。\n" + merged + "\n", 0) == 0 ? 0 : 2;
            }
            return 1;
        },
        4000);
    ASSERT_TRUE(full.exited);
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(testfiles::ReadAll(merged), "previous output");

    // SIGKILL gives the merge no chance to clean up. The older output must still be whole
    // afterwards.
    const auto killed = testfiles::RunInChild([&] {
        int polls = 0; // at the pair's start, then after its first burst
        TPairHooks hooks{{},
                         [&polls] {
                             if (++polls == 2) ::raise(SIGKILL);
                             return false;
                         },
                         {}};
        MergeRepeatedFiles(out, job, hooks);
        return 2;
    });
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(testfiles::ReadAll(merged), "previous output");
    // Three entries: a1.sdf, b1.sdf and merged.sdf, with nothing else left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir), fs::directory_iterator()), 3);
}

TEST_F(UnifyRepeatedTest, ANegativeShiftMovesTheStart) {
    WriteSdf(dir.Path("a1.sdf"), {{"WL", "U"}, 40, 1, 500, 0});
    // A delay of -2 makes the re-measurement lead, so the lag found is -2.
    WriteSdf(dir.Path("b1.sdf"), {{"WL", "V"}, 40, 1, 500, -2});
    Read a(dir.Path("a1.sdf"));
    TPairJob job = Job({"a1.sdf"}, {"b1.sdf"});
    job.onlyCommon = true;
    ASSERT_EQ(MergeRepeatedFiles(out, job), 1);
    Read r(dir.Path("merged.sdf"));
    // 40 - 2 = 38 samples remain, and the start moves 2 samples of 0.5 s, which is 1 s later.
    EXPECT_EQ(r.d.NS, 38);
    // StartTime is counted in days, so the difference is multiplied by 86400 to compare seconds.
    EXPECT_NEAR((r.d.StartTime - a.d.StartTime) * 86400.0, 1.0, 1e-6);
}

TEST_F(UnifyRepeatedTest, MismatchedPairsAreReportedAndTheOthersWritten) {
    WriteSdf(dir.Path("data01.sdf"), {{"WL", "U"}, 30, 2, 500, 0});
    WriteSdf(dir.Path("redo01.sdf"), {{"WL", "V"}, 30, 2, 500, 1});
    WriteSdf(dir.Path("data02.sdf"), {{"WL", "U"}, 30, 2, 500, 0});
    // Pair 2 differs in burst count (2 against 3).
    WriteSdf(dir.Path("redo02.sdf"), {{"WL", "V"}, 30, 3, 500, 1});
    WriteSdf(dir.Path("data03.sdf"), {{"WL", "U"}, 30, 2, 500, 0});
    // Pair 3 differs in sample interval (500 against 1000 ms).
    WriteSdf(dir.Path("redo03.sdf"), {{"WL", "V"}, 30, 2, 1000, 1});
    TPairJob job =
        Job({"data01.sdf", "data02.sdf", "data03.sdf"}, {"redo01.sdf", "redo02.sdf", "redo03.sdf"});
    // Cutting 4 characters (data, redo) leaves 01.sdf, so the first pair is written as m_01.sdf.
    job.prefixLen1 = 4;
    job.prefixLen2 = 4;
    std::vector<std::string> status;
    // Only the status hook is given. Of the three pairs only the first is written.
    EXPECT_EQ(MergeRepeatedFiles(out, job, {[&](const std::string& s) { status.push_back(s); }, {}, {}}), 1);
    EXPECT_TRUE(fs::exists(dir.Path("m_01.sdf")));
    EXPECT_FALSE(fs::exists(dir.Path("m_02.sdf")));
    EXPECT_FALSE(fs::exists(dir.Path("m_03.sdf")));
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::string(kMsgBurstCountsDiffer) + "\ndata02.sdf\nredo02.sdf");
    EXPECT_EQ(shown[1].rfind(kMsgIntervalsDiffer, 0), 0u);
    // Only the pair written is told.
    EXPECT_EQ(shown[2], std::string(kMsgMergeSaved) + "\n出力ファイルに2バーストを保存しました。\n" +
                            dir.Path("m_01.sdf"));
    // Status counts pairs from 1 and ends with an empty text.
    EXPECT_EQ(status.front(), "ファイルの処理中(1/3)");
    EXPECT_EQ(status.back(), "");
}

// A file cut short is refused as it is listed, in the file core's wording,
// and a pair cut after listing is not written padded.
TEST_F(UnifyRepeatedTest, FilesCutShortAreRefusedNotPadded) {
    WriteSdf(dir.Path("data01.sdf"), {{"WL", "U"}, 30, 2, 500, 0});
    WriteSdf(dir.Path("redo01.sdf"), {{"WL", "V"}, 30, 2, 500, 1});
    const std::string cut = dir.Path("redo01.sdf");
    // The intact file lists its item names.
    EXPECT_EQ(CheckedItems(cut), (std::vector<std::string>{"WL", "V"}));
    // Cutting 20 bytes from the end leaves the header whole but the last burst short.
    fs::resize_file(cut, fs::file_size(cut) - 20);
    try {
        CheckedItems(cut);
        ADD_FAILURE() << "listed";
    } catch (const core::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), core::CutShortText(cut, 2, 1) + "\n" + kMsgNotMerged);
    }
    // A file cut after it was listed is caught by the merge with the same message, and nothing is
    // written.
    EXPECT_EQ(MergeRepeatedFiles(out, Job({"data01.sdf"}, {"redo01.sdf"})), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{core::CutShortText(cut, 2, 1) + "\n" + kMsgNotMerged}));
    EXPECT_FALSE(fs::exists(dir.Path("merged.sdf")));
    // With an older output beside: the cut is told, nothing asked, the older file kept.
    testfiles::WriteAll(dir.Path("merged.sdf"), "older");
    prompter.shown.clear();
    // With an older output present, no overwrite question appears before the refusal, and the
    // older file is kept.
    EXPECT_EQ(MergeRepeatedFiles(out, Job({"data01.sdf"}, {"redo01.sdf"})), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{core::CutShortText(cut, 2, 1) + "\n" + kMsgNotMerged}));
    EXPECT_EQ(testfiles::ReadAll(dir.Path("merged.sdf")), "older");
}

TEST_F(UnifyRepeatedTest, LongerReMeasurementAndAllMissingCompareChannelStillRun) {
    WriteSdf(dir.Path("a1.sdf"), {{"WL", "U"}, 30, 1, 500, 0});
    // The re-measurement is longer (50 samples), and its compare channel is all missing.
    SdfSpec b{{"WL", "V"}, 50, 1, 500, 0};
    b.missingCompare = true;
    WriteSdf(dir.Path("b1.sdf"), b);
    TPairJob job = Job({"a1.sdf"}, {"b1.sdf"});
    ASSERT_EQ(MergeRepeatedFiles(out, job), 1);
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    // kMsgNoLag comes first. The merge still writes the pair, and its saved message is shown[1].
    EXPECT_EQ(shown[0].rfind(kMsgNoLag, 0), 0u);
    Read r(dir.Path("merged.sdf"));
    EXPECT_EQ(r.d.NS, 30);
    ASSERT_TRUE(r.d.LoadBlockData(0));
    // V at sample 29 is 10 + 29, so it was taken unshifted, at lag 0, within the first file's 30
    // samples.
    EXPECT_EQ(r.d.DataInt[3][29], 10 + 29);
}

TEST_F(UnifyRepeatedTest, RepeatedOutputNameStopsBeforeWriting) {
    for (const char* f : {"x1.sdf", "x2.sdf", "y1.sdf", "y2.sdf"})
        WriteSdf(dir.Path(f), {{"WL", "U"}, 20, 1, 500, 0});
    TPairJob job = Job({"x1.sdf", "x2.sdf"}, {"y1.sdf", "y2.sdf"});
    // A cut of 10 characters is longer than x1.sdf or y1.sdf, so both pairs would be named m_.sdf.
    job.prefixLen1 = 10; // both rests empty: the same name twice
    job.prefixLen2 = 10;
    EXPECT_EQ(MergeRepeatedFiles(out, job), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{kMsgRepeatedName});
    EXPECT_FALSE(fs::exists(dir.Path("m_.sdf")));
}

TEST_F(UnifyRepeatedTest, CancelEndsTheRunWithoutPartialOutput) {
    WriteSdf(dir.Path("a1.sdf"), {{"WL", "U"}, 20, 3, 500, 0});
    WriteSdf(dir.Path("b1.sdf"), {{"WL", "V"}, 20, 3, 500, 0});
    int polls = 0;
    // The first poll, at the pair's start, passes. The second stops the run.
    TPairHooks hooks{{}, [&] { return ++polls > 1; }, {}}; // cancelled after the first burst
    EXPECT_EQ(MergeRepeatedFiles(out, Job({"a1.sdf"}, {"b1.sdf"}), hooks), 0);
    EXPECT_TRUE(Shown().empty());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.dir))
        ++files;
    EXPECT_EQ(files, 2u); // the two sources only
}

// A run that stops after a pair was written (cancelled, or a later file
// gone) says what it wrote, naming the file.
TEST_F(UnifyRepeatedTest, ARunStoppedAfterAPairTellsTheFileWritten) {
    const std::string told = "\n出力ファイルに2バーストを保存しました。\n" + dir.Path("m_01.sdf");
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "a file gone");
        for (const char* name : {"data01.sdf", "redo01.sdf", "data02.sdf", "redo02.sdf"})
            WriteSdf(dir.Path(name), {{"WL", "U"}, 30, 2, 500, 0});
        // Clears the output left by the previous pass. In the second pass redo02.sdf is also
        // removed, so pair 2 cannot be opened.
        fs::remove(dir.Path("m_01.sdf"));
        if (!cancel) fs::remove(dir.Path("redo02.sdf"));
        TPairJob job = Job({"data01.sdf", "data02.sdf"}, {"redo01.sdf", "redo02.sdf"});
        job.prefixLen1 = 4;
        job.prefixLen2 = 4;
        bool second = false;
        // pairStarted marks when pair index 1 begins. Only in the cancel pass does cancelled then
        // turn true.
        TPairHooks hooks{{}, [&] { return cancel && second; }, [&](std::size_t p) { second = p == 1; }};
        prompter.shown.clear();
        if (cancel) {
            // One file was written, and the cancel message is followed by what was saved.
            EXPECT_EQ(MergeRepeatedFiles(out, job, hooks), 1);
            EXPECT_EQ(Shown(), std::vector<std::string>{"併合を中止しました。" + told});
        } else {
            try {
                MergeRepeatedFiles(out, job, hooks);
                ADD_FAILURE() << "no error for the file gone";
            } catch (const core::FileError& e) {
                // The reason first, naming the file gone, then what was written.
                const std::string what = e.what();
                // The FileError text starts with the open failure naming redo02.sdf. It ends with
                // the note on m_01.sdf.
                EXPECT_EQ(what.rfind("ファイルを開けませんでした。\n" + dir.Path("redo02.sdf") + "\n", 0), 0u)
                    << what;
                EXPECT_TRUE(what.ends_with(told)) << what;
            }
        }
        EXPECT_TRUE(fs::exists(dir.Path("m_01.sdf")));
        EXPECT_FALSE(fs::exists(dir.Path("m_02.sdf")));
    }
}

} // namespace
