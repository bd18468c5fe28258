/*
 * Tests the whole join job on real files written to a temporary directory. Each case adds files,
 * analyses them with given reading conditions, answers the save questions through a scripted
 * prompter, and then writes. It checks the output's header, size and raw values, and the messages
 * shown. The fixture's Save helper keeps the order the job needs: AnalyseLinkFiles, then
 * PrepareSave, which must report Write, then WriteLinkedFile. Several cases also check that a
 * cancelled, failed or refused save leaves an older output and the directory exactly as they were.
 */
#include "editor/main/LinkSDF/LinkSDF.h"

#include "core/CutShort.h"
#include "core/SDFHeader.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/testing/ToldOnce.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testfiles::Series;
using testfiles::WriteSeries;

namespace {

// Date-times count in days, so a minute and a second are these fractions of a day.
constexpr double kMin = 1.0 / 1440;
constexpr double kSec = 1.0 / 86400;
constexpr int16_t kMiss = core::ErrCode;

class LinkTest : public ::testing::Test {
  protected:
    testfiles::TempDir dir{"linksdf"};
    core::SDFdata shared;
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
    linksdf::TLinkSDF job{shared, prompter, progress};

    std::string Add(const std::string& name, const Series& s) {
        const std::string p = dir.Path(name);
        WriteSeries(p, s);
        return p;
    }
    bool Shown(const std::string& part) const {
        for (const auto& m : prompter.shown)
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Analyses, answers the save questions with `answers` and writes.
    linksdf::TWriteResult Save(const std::string& out, std::vector<int> answers = {},
                               const linksdf::TLinkSettings& s = {}) {
        // Answers are queued only after analysis, so they meet the questions PrepareSave and
        // WriteLinkedFile ask, in the order those questions come.
        EXPECT_TRUE(job.AnalyseLinkFiles(s));
        for (int a : answers)
            prompter.Answer(a);
        bool enable = false;
        if (job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable) !=
            linksdf::TSaveStep::Write)
            return linksdf::TWriteResult::Failed;
        return job.WriteLinkedFile(out, "joined");
    }
};

Series Bursts(double start, int n, int fileNo) {
    Series s;
    s.Start = 45000 + start;
    s.Iteration = n;
    s.NS = 10;
    // A value spells out where it came from, so file 1, burst 2, sample 3 reads 10203.
    s.Raw = [fileNo](int b, int, int q) { return static_cast<int16_t>(fileNo * 10000 + b * 100 + q); };
    return s;
}

TEST_F(LinkTest, HourlyFilesAreJoinedOnTheBurstGridWithAGapOfMissingBursts) {
    // Added out of time order, so the plan's order {1, 2, 0} shows sorting by start, and row 1
    // (a.sdf, the earliest) becomes the parent.
    job.AddLinkFiles({Add("c.sdf", Bursts(3.0 / 24, 60, 2)), Add("a.sdf", Bursts(0, 60, 0)),
                      Add("b.sdf", Bursts(1.0 / 24, 60, 1))});
    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Save(out), linksdf::TWriteResult::Written);
    EXPECT_EQ(job.Plan.order, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(job.RowIsParent(1));

    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    EXPECT_EQ(r.Iteration, 240);
    // SDF pads the stored comment with spaces, so trailing spaces are cut before comparing.
    EXPECT_EQ(r.Comment.substr(0, r.Comment.find_last_not_of(" ") + 1), "joined"); // SDF pads the comment
    // Header records plus exactly 240 blocks: nothing is appended beyond the burst grid.
    EXPECT_EQ(fs::file_size(out), r.NRecPm() * 256u + 240u * r.LRecBlock());
    auto block = [&](int b) {
        EXPECT_TRUE(r.LoadBlockData(b));
        return std::vector<int16_t>(r.DataInt[0].begin(), r.DataInt[0].begin() + 10);
    };
    EXPECT_EQ(block(0)[3], 3);
    EXPECT_EQ(block(59)[9], 5909);
    EXPECT_EQ(block(60)[0], 10000);
    EXPECT_EQ(block(119)[1], 15901);
    // c.sdf starts at hour 3, so the hour after b.sdf's last burst (blocks 120 to 179) is filled
    // with missing bursts.
    for (int b : {120, 150, 179})
        EXPECT_EQ(block(b), std::vector<int16_t>(10, kMiss)) << b;
    EXPECT_EQ(block(180)[2], 20002);
    EXPECT_EQ(block(239)[0], 25900);
    EXPECT_TRUE(Shown("連結ファイルを保存しました。"));
}

TEST_F(LinkTest, StartOffTheGridWithinTheToleranceLinksBeyondItDoesNot) {
    const struct {
        // An offset given in burst intervals; the file starts at 60 minutes plus this offset, that
        // is just past the parent's last burst.
        double off; // burst intervals off the parent's grid
        bool linkable;
    } cases[] = {{0.04, true}, {0.06, false}, {-0.04, true}};
    for (const auto& c : cases) {
        job.Clear();
        prompter.shown.clear();
        // The job is cleared and the same names are rewritten for each case, so each case analyses
        // only its own pair.
        job.AddLinkFiles({Add("p.sdf", Bursts(0, 60, 0)), Add("q.sdf", Bursts((60 + c.off) * kMin, 10, 1))});
        ASSERT_TRUE(job.AnalyseLinkFiles({}));
        EXPECT_EQ(job.RowLinkable(1), c.linkable) << c.off;
        const std::string out = dir.Path("out.sdf");
        ASSERT_EQ(Save(out, {core::mrYes}), linksdf::TWriteResult::Written);
        core::SDFdata r;
        ASSERT_TRUE(testfiles::OpenSeries(r, out));
        // A linkable file adds its 10 bursts after the parent's 60; an unlinkable one is left out,
        // and a message counts it.
        EXPECT_EQ(r.Iteration, c.linkable ? 70 : 60) << c.off;
        EXPECT_EQ(Shown("1個のファイルが連結できません。"), !c.linkable);
    }
}

TEST_F(LinkTest, EqualStartTimesNameBothFilesAndPlaceNothing) {
    const std::string a = Add("a.sdf", Bursts(0, 3, 0)), b = Add("b.tsd", Bursts(0, 3, 1));
    job.AddLinkFiles({a, b});
    EXPECT_FALSE(job.AnalyseLinkFiles({}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    // One message names both files in the order they were added, and the failed analysis leaves
    // nothing placed.
    EXPECT_EQ(prompter.shown[0].text, a + "と" + b + "\nの計測開始時刻は同じです。");
    EXPECT_EQ(job.LinkableCount(), 0);
    EXPECT_FALSE(job.Analysed());
}

TEST_F(LinkTest, ChannelsMeetByItemAndUnitAndSaveAllItemsAppendsTheRest) {
    Series p = Bursts(0, 3, 0);
    p.Items = {"u", "v"};
    p.Units = {"cm/s", "cm/s"};
    p.A = {0.1f, 0.1f};
    p.B = {0, 0};
    p.Raw = [](int, int c, int q) { return static_cast<int16_t>(c * 100 + q); };
    Series s = Bursts(3 * kMin, 2, 1);
    s.Items = {"v", "u", "T", "u"};
    // A channel is matched by item together with unit, so this "u" in m/s counts as a separate
    // channel and not as the parent's u.
    s.Units = {"cm/s", "cm/s", "degC", "m/s"}; // "u" in m/s is another channel
    s.A = {0.1f, 0.1f, 0.01f, 0.1f};
    s.B = {0, 0, 0, 0};
    s.Raw = [](int, int c, int q) { return static_cast<int16_t>(1000 + c * 100 + q); };
    job.AddLinkFiles({Add("p.sdf", p), Add("s.sdf", s)});

    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Save(out), linksdf::TWriteResult::Written);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    ASSERT_EQ(r.Nch, 2);
    ASSERT_TRUE(r.LoadBlockData(3));
    // Block 3 is the second file's first burst. u comes from its channel 1 as 1000 + 100 + 4,
    // unchanged because both scales are 0.1.
    EXPECT_EQ(r.DataInt[0][4], 1104); // u from the second file's channel 1
    EXPECT_EQ(r.DataInt[1][4], 1004); // v from its channel 0

    linksdf::TLinkSettings all;
    all.SaveAllItems = true;
    // The same files saved again with every item: the unmatched T and "u" in m/s follow the
    // parent's two channels.
    ASSERT_EQ(Save(out, {}, all), linksdf::TWriteResult::Written);
    core::SDFdata q;
    ASSERT_TRUE(testfiles::OpenSeries(q, out));
    ASSERT_EQ(q.Nch, 4);
    EXPECT_EQ(q.ChItem[2], "T");
    EXPECT_EQ(q.ChScale[3], "m/s");
    ASSERT_TRUE(q.LoadBlockData(0));
    // The parent holds no T, so its bursts are missing there, while its own u keeps raw 0 × 100 +
    // 1 = 1.
    EXPECT_EQ(q.DataInt[2][0], kMiss); // the parent has no T
    EXPECT_EQ(q.DataInt[0][1], 1);
    ASSERT_TRUE(q.LoadBlockData(4));
    // Block 4 is the second file's second burst: T is channel 2, giving 1000 + 200 + 5, and the
    // m/s u is channel 3, giving 1305.
    EXPECT_EQ(q.DataInt[2][5], 1205);
    EXPECT_EQ(q.DataInt[3][5], 1305);
}

// Single-burst files in interval mode: a file at twice the output interval
// leaves a missing sample between two of its samples, one at half the
// interval loses every second sample.
TEST_F(LinkTest, IntervalModePlacesSamplesOnTheOutputGrid) {
    Series p;
    p.NS = 10;
    p.Raw = [](int, int, int q) { return static_cast<int16_t>(q); };
    Series twice;
    // Starts just after the parent's 10 one-second samples, with samples every 2 s at 10, 12, …,
    // 18 s.
    twice.Start = p.Start + 10 * kSec;
    twice.NS = 5;
    twice.DT = 2;
    twice.Raw = [](int, int, int q) { return static_cast<int16_t>(100 + q); };
    Series half;
    // Starts at 20 s with samples every 0.5 s, so only its even samples fall on whole seconds.
    half.Start = p.Start + 20 * kSec;
    half.NS = 10;
    half.DT = 500;
    half.SampUnit = 1; // msec
    half.Raw = [](int, int, int q) { return static_cast<int16_t>(200 + q); };
    job.AddLinkFiles({Add("p.sdf", p), Add("twice.sdf", twice), Add("half.sdf", half)});
    const std::string out = dir.Path("out.sdf");
    // The queued yes answers the question about saving in interval mode, whose message is checked
    // next.
    ASSERT_EQ(Save(out, {core::mrYes}), linksdf::TWriteResult::Written);
    EXPECT_TRUE(Shown("インターバル記録方式で保存します。"));

    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    ASSERT_EQ(r.Iteration, 1);
    ASSERT_EQ(r.NS, 26); // to the half file's last sample at 24.5 s
    // The size is header records plus 26 samples × 1 channel × 2 bytes.
    EXPECT_EQ(fs::file_size(out), r.NRecPm() * 256u + 26u * 1 * 2);
    ASSERT_TRUE(r.LoadBlockData(0));
    // Index 19 follows twice's last sample at 18 s and is missing. The half file's odd samples lie
    // between grid points and are dropped. Index 25 is counted into the length but left missing.
    const std::vector<int16_t> expected{0,   1,     2,     3,   4,     5,   6,     7,    8,
                                        9,   100,   kMiss, 101, kMiss, 102, kMiss, 103,  kMiss,
                                        104, kMiss, 200,   202, 204,   206, 208,   kMiss};
    EXPECT_EQ(std::vector<int16_t>(r.DataInt[0].begin(), r.DataInt[0].begin() + 26), expected);
}

// Long files are read in slices: values across slice ends, reordered and
// rescaled channels, and a file at twice the interval.
TEST_F(LinkTest, IntervalModeKeepsValuesAcrossSlicesOfLongFiles) {
    // Longer than 65536, so the indices checked around 65536 cross the slices the job reads in.
    constexpr int kLong = 70000;
    Series p;
    p.NS = kLong;
    p.Items = {"u", "v"};
    p.Units = {"m", "m"};
    p.A = {0.1f, 0.1f};
    p.B = {0, 0};
    p.Raw = [](int, int c, int q) { return static_cast<int16_t>(q % 30000 + c); };
    Series s = p;
    s.Start = p.Start + kLong * kSec;
    s.Items = {"v", "u"};
    // The second file swaps the items and halves the scale of v, so mapping and rescaling both act
    // inside each slice.
    s.A = {0.05f, 0.1f};
    Series t = p;
    t.Start = s.Start + kLong * kSec;
    t.DT = 2;
    t.NS = kLong / 2;
    job.AddLinkFiles({Add("p.sdf", p), Add("s.sdf", s), Add("t.sdf", t)});
    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Save(out, {core::mrYes}), linksdf::TWriteResult::Written);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    // The third file's last sample lands at 2 × 70000 + 2 × 34999 = 3 × 70000 − 2, giving this
    // length.
    ASSERT_EQ(r.NS, 3 * kLong - 1);
    ASSERT_TRUE(r.LoadBlockData(0));
    for (int q : {0, 65535, 65536, 69999}) {
        EXPECT_EQ(r.DataInt[0][q], q % 30000) << q;
        EXPECT_EQ(r.DataInt[1][q], q % 30000 + 1) << q;
        // The second file: its "v" (A 0.05) half in the output's 0.1, its "u" as it is.
        const int raw = q % 30000;
        // Output v takes the second file's channel 0, whose raw value times 0.05 over the output's
        // 0.1 is half, then rounded.
        EXPECT_EQ(r.DataInt[1][kLong + q], core::RoundToInteger(raw / 2.0L)) << q;
        EXPECT_EQ(r.DataInt[0][kLong + q], raw + 1) << q;
    }
    for (int q : {0, 32767, 32768, 34999}) {
        EXPECT_EQ(r.DataInt[0][2 * kLong + 2 * q], q % 30000) << q;
        // The guard skips the odd slot after the third file's last sample, which lies beyond the
        // output's end.
        if (2 * kLong + 2 * q + 1 < r.NS) {
            EXPECT_EQ(r.DataInt[0][2 * kLong + 2 * q + 1], kMiss) << q;
        }
    }
}

TEST_F(LinkTest, IntervalModeFromAnEarlierStartBeginsWithMissingSamplesAndNo1) {
    Series p;
    p.NS = 4;
    p.A = {0.5f};
    p.Raw = [](int, int, int q) { return static_cast<int16_t>(q + 1); };
    Series s = p;
    s.Start = p.Start + 4 * kSec;
    job.AddLinkFiles({Add("p.tsd", p), Add("s.sdf", s)});
    linksdf::TLinkSettings set;
    set.SetStartTime = true;
    // The output starts 3 s before the parent, so it opens with three missing samples.
    set.StartTime = p.Start - 3 * kSec;
    const std::string out = dir.Path("out.tsd");
    ASSERT_EQ(Save(out, {core::mrYes}, set), linksdf::TWriteResult::Written);
    const std::string text = testfiles::ReadAll(out);
    // After No.1 come three "=" lines, the parent's raw 1 to 4 at 0.5 each, then the next file's
    // first value.
    EXPECT_NE(text.find("\r\nNo.1\r\n=\r\n=\r\n=\r\n0.5\r\n1\r\n1.5\r\n2\r\n0.5\r\n"), std::string::npos)
        << text;
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    // 3 leading missing samples plus 4 + 4 from the files.
    EXPECT_EQ(r.NS, 11);
    EXPECT_DOUBLE_EQ(r.StartTime, set.StartTime);
}

TEST_F(LinkTest, BurstModeRescalesToTheOutputChannelAndCountsValuesBeyond16Bits) {
    Series p = Bursts(0, 3, 0);
    p.A = {0.1f};
    Series fine = Bursts(3 * kMin, 2, 1);
    // fine's raw q × 1111 at 0.01 is q × 11.11, which at the output's 0.1 is q × 111.1, always
    // within 16 bits for q up to 9.
    fine.A = {0.01f};
    fine.Raw = [](int, int, int q) { return static_cast<int16_t>(q * 1111); };
    Series coarse = Bursts(5 * kMin, 2, 2);
    // coarse's raw 1000 + q at 10 is 10000 + 10 q, more than 100000 steps of 0.1, so each of its 2
    // bursts × 10 samples goes missing: 20 in all.
    coarse.A = {10.0f};
    coarse.Raw = [](int, int, int q) { return static_cast<int16_t>(1000 + q); };
    job.AddLinkFiles({Add("p.sdf", p), Add("fine.sdf", fine), Add("coarse.sdf", coarse)});

    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Save(out), linksdf::TWriteResult::Written);
    EXPECT_EQ(job.OutOfRange, 20);
    EXPECT_TRUE(Shown("20個の値を欠測にしました。"));
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    // 3 parent bursts, then fine at 3 minutes and coarse at 5 minutes, 2 bursts each.
    ASSERT_EQ(r.Iteration, 7);
    ASSERT_TRUE(r.LoadBlockData(3));
    for (int q = 0; q < 10; ++q)
        EXPECT_NEAR(r.Value(0, q), q * 11.11, 0.05) << q;
    ASSERT_TRUE(r.LoadBlockData(6));
    EXPECT_EQ(std::vector<int16_t>(r.DataInt[0].begin(), r.DataInt[0].end()),
              std::vector<int16_t>(10, kMiss));

    // Text output: each value as its source wrote it.
    const std::string tsd = dir.Path("out.tsd");
    ASSERT_EQ(Save(tsd), linksdf::TWriteResult::Written);
    const std::string text = testfiles::ReadAll(tsd);
    // Unlike the SDF output, the text keeps fine's values at its own precision and shows coarse's
    // missing values as "=".
    EXPECT_NE(text.find("No.4\r\n0\r\n11.11\r\n22.22\r\n"), std::string::npos);
    EXPECT_NE(text.find("No.6\r\n=\r\n=\r\n"), std::string::npos);
}

// A progress sink that cancels when the third file begins.
struct CancelAtThirdFile : core::NullProgress {
    int files = 0;
    // Counts the per-file comments and sets the inherited cancelled flag on the third one.
    void SetComment(const std::string&) override {
        if (++files == 3) cancelled = true;
    }
};

TEST_F(LinkTest, CancelOrAnUnreadableBlockLeaveNoOutputAndTheOldOneIntact) {
    const std::string out = dir.Path("out.sdf");
    testfiles::WriteAll(out, "previous output");
    job.AddLinkFiles({Add("a.sdf", Bursts(0, 3, 0)), Add("b.sdf", Bursts(3 * kMin, 3, 1)),
                      Add("c.sdf", Bursts(6 * kMin, 3, 2))});
    const auto before = FilesInDir();

    CancelAtThirdFile cancel;
    // A second job with the cancelling progress; the fixture's job keeps the ordinary one for the
    // damaged-file case.
    linksdf::TLinkSDF cancelling(shared, prompter, cancel);
    cancelling.AddLinkFiles({dir.Path("a.sdf"), dir.Path("b.sdf"), dir.Path("c.sdf")});
    ASSERT_TRUE(cancelling.AnalyseLinkFiles({}));
    bool enable = false;
    ASSERT_EQ(cancelling.PrepareSave(1, 3, enable), linksdf::TSaveStep::Write);
    EXPECT_EQ(cancelling.WriteLinkedFile(out, ""), linksdf::TWriteResult::Cancelled);
    // Neither the older output nor a leftover file in the directory may show that a cancelled
    // write started.
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    EXPECT_EQ(FilesInDir(), before);

    // A text file whose second block is damaged.
    Series t = Bursts(9 * kMin, 3, 3);
    const std::string tsd = Add("d.tsd", t);
    std::string text = testfiles::ReadAll(tsd);
    // Renames the second block's header line, so the reader meets a block numbered out of
    // sequence.
    text.replace(text.find("No.2\r\n"), 6, "No.9\r\n");
    testfiles::WriteAll(tsd, text);
    job.AddLinkFiles({tsd});
    prompter.shown.clear();
    // Runs on the fixture's job, which already holds a, b and c, so d.tsd joins them and the read
    // error occurs during writing.
    EXPECT_EQ(Save(out), linksdf::TWriteResult::Failed);
    // One message: what the reader found in which file, and what to do.
    EXPECT_TRUE(
        testfiles::ToldOnce(prompter, "データの読み込みでエラーが発生しました。", "ブロックデータ異常", tsd));
    EXPECT_TRUE(Shown("修正してから連結して下さい。"));
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    auto withD = before;
    withD.push_back("d.tsd");
    std::sort(withD.begin(), withD.end());
    // The only file that may have appeared is the damaged source the test wrote.
    EXPECT_EQ(FilesInDir(), withD);
}

// A full disk or a kill part way leaves an older output byte for byte and
// nothing else beside it; the full disk is told in Japanese with the name.
TEST_F(LinkTest, FullDiskOrKillLeavesTheOlderOutputWhole) {
    const std::string out = dir.Path("out.sdf");
    testfiles::WriteAll(out, "previous output");
    job.AddLinkFiles({Add("a.sdf", Bursts(0, 60, 0)), Add("b.sdf", Bursts(1.0 / 24, 60, 1))});
    const auto before = FilesInDir();
    const auto full = testfiles::RunInChild(
        [&] {
            // The child returns 0 only when the save failed and the last message begins with the
            // write failure, the output's path and a line break; any other outcome gives a nonzero
            // code the parent test catches.
            if (Save(out) != linksdf::TWriteResult::Failed || prompter.shown.empty()) return 1;
            const std::string m = prompter.shown.back().text;
            return m.rfind("ファイルに書き込めませんでした。\n" + out + "\n", 0) == 0 ? 0 : 2;
        },
        2000);
    ASSERT_TRUE(full.exited);
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    EXPECT_EQ(FilesInDir(), before);

    const auto killed = testfiles::RunInChild([&] {
        // Kills the child part way through writing, so the final return runs only if the write
        // survived.
        testfiles::KillingProgress killing(3);
        linksdf::TLinkSDF k(shared, prompter, killing);
        k.AddLinkFiles({dir.Path("a.sdf"), dir.Path("b.sdf")});
        if (!k.AnalyseLinkFiles({})) return 1;
        bool enable = false;
        if (k.PrepareSave(k.Plan.BurstInterval_New, k.Plan.BurstInterUnit_New, enable) !=
            linksdf::TSaveStep::Write)
            return 1;
        k.WriteLinkedFile(out, "");
        return 2;
    });
    // Even after a hard kill the older output stays byte for byte and no partial file remains
    // beside it.
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    EXPECT_EQ(FilesInDir(), before);
}

// Two files of a header alone that announce 32767 bursts of half a million
// samples each: neither is linkable (each reported once as damaged), so no
// plan of 32 GiB is made and nothing is written.
TEST_F(LinkTest, FilesHoldingFewerBurstsThanAnnouncedAreNotLinked) {
    std::vector<std::string> files;
    for (const char* name : {"a.sdf", "b.sdf"}) {
        Series x;
        // The second file starts one day later, so the two starts differ.
        x.Start = 45000 + (name[0] == 'b' ? 1.0 : 0.0);
        x.NS = 524288;
        x.Iteration = 32767;
        x.BurstUnit = 4;
        x.Items = {"p"};
        x.A = {1};
        // Only the header is written, so neither file holds the bursts it announces.
        testfiles::WriteSeriesHeader(dir.Path(name), x);
        files.push_back(dir.Path(name));
    }
    job.AddLinkFiles(files);
    // Both are refused as they are added, and neither header counts as read.
    EXPECT_EQ(job.UnlinkableCount(), 2);
    for (const auto& row : job.Rows())
        EXPECT_FALSE(row.HeaderRead);
    ASSERT_EQ(prompter.shown.size(), 2u);
    for (const auto& m : prompter.shown)
        EXPECT_NE(m.text.find("ファイルが途中で切れています"), std::string::npos) << m.text;
    EXPECT_FALSE(job.AnalyseLinkFiles({}));
    // Analysing them again repeats no message and reports failure, so nothing is planned or
    // written.
    EXPECT_EQ(prompter.shown.size(), 2u); // said once, when the files were added
    EXPECT_FALSE(fs::exists(dir.Path("out.sdf")));
}

// A file joined is whole or not joined at all: one cut at a burst's end,
// inside a burst or inside its last value, or an old-format header holding
// no burst, is told in the shared wording as it is added and never padded
// into the output; an older output beside them stays.
TEST_F(LinkTest, OnlyWholeFilesAreJoined) {
    const std::string first = Add("a.sdf", Bursts(0, 3, 1));
    const std::uintmax_t size = fs::file_size(first);
    // One burst of 10 samples of a single 16-bit channel.
    const std::uintmax_t block = 10 * 2;
    const struct {
        const char* name;
        std::uintmax_t size; // of b.sdf, 3 bursts announced
        int whole;
    } cases[] = {
        {"whole", size, 3},
        {"cut_at_burst_end", size - block, 2},
        {"cut_inside_burst", size - block - 7, 1},
        {"cut_inside_last_value", size - 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        job.Clear();
        const std::string second = Add("b.sdf", Bursts(3 * kMin, 3, 2));
        fs::resize_file(second, c.size);
        job.AddLinkFiles({first, second});
        ASSERT_EQ(job.Rows().size(), 2u);
        EXPECT_TRUE(job.Rows()[0].HeaderRead);
        EXPECT_EQ(job.Rows()[1].HeaderRead, c.whole == 3);
        if (c.whole == 3) {
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            // The shared wording names the file, the bursts it announces and the bursts it holds
            // whole.
            EXPECT_EQ(prompter.shown[0].text, core::CutShortText(second, 3, c.whole));
        }
    }
    // An old-format header announcing two bursts and holding none: updated
    // as it is, and refused as the same bytes of the current format are.
    job.Clear();
    prompter.shown.clear();
    Series old = Bursts(6 * kMin, 2, 3);
    const std::string none = dir.Path("old.sdf");
    testfiles::WriteSeriesHeader(none, old);
    std::string bytes = testfiles::ReadAll(none);
    bytes[40] = '3';
    testfiles::WriteAll(none, bytes);
    job.AddLinkFiles({none});
    ASSERT_EQ(job.Rows().size(), 1u);
    EXPECT_FALSE(job.Rows()[0].HeaderRead);
    ASSERT_EQ(prompter.shown.size(), 2u); // the cut told once, then the update asked about
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(none, 2, 0));
    EXPECT_EQ(prompter.shown[1].text, "データの形式が旧式です。更新してよろしいですか。\n" + none);
    // The refused file keeps its size, so nothing is padded or written into it.
    EXPECT_EQ(fs::file_size(none), bytes.size());
}

TEST_F(LinkTest, SingleBurstParentWrittenInBurstsPlacesFilesByTheEnteredInterval) {
    Series p;
    p.NS = 10;
    p.BurstInterval = 1;
    p.BurstUnit = 3;
    Series same = p;
    same.Start = p.Start + 2 * kMin;
    same.Raw = [](int, int, int q) { return static_cast<int16_t>(500 + q); };
    Series shorter = p;
    shorter.Start = p.Start + 3 * kMin;
    shorter.NS = 8;
    job.AddLinkFiles({Add("p.sdf", p), Add("same.sdf", same), Add("short.sdf", shorter)});
    ASSERT_TRUE(job.AnalyseLinkFiles({}));
    // Each file is a single 10-sample burst; joined as one continuous burst they all fit, even the
    // 8-sample one.
    EXPECT_EQ(job.LinkableCount(), 3); // as one continuous burst all three fit

    prompter.Answer(core::mrNo);  // not in interval mode
    // The first answer declines interval mode. The second accepts going on once the shorter file
    // no longer matches the others' sample count as a burst.
    prompter.Answer(core::mrYes); // go on without the shorter file
    bool enable = false;
    // Burst interval 1 in unit 3, the one-minute interval against which the files' minute offsets
    // are placed.
    ASSERT_EQ(job.PrepareSave(1, 3, enable), linksdf::TSaveStep::Write);
    EXPECT_TRUE(
        Shown("ファイルshort.sdf\nバースト記録がある場合に計測の時間間隔または回数が異なっています。"));
    EXPECT_FALSE(job.RowLinkable(2));
    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(job.WriteLinkedFile(out, ""), linksdf::TWriteResult::Written);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    ASSERT_EQ(r.Iteration, 3);
    EXPECT_EQ(r.BurstInterval, 1);
    EXPECT_EQ(r.BurstInterUnit, 3);
    ASSERT_TRUE(r.LoadBlockData(1));
    // Burst 1 is the minute between the parent and same.sdf that no file covers.
    EXPECT_EQ(r.DataInt[0][0], kMiss);
    ASSERT_TRUE(r.LoadBlockData(2));
    // same.sdf lands at burst 2 with raw 500 + 3, and short.sdf at minute 3 is left out, so only 3
    // bursts are written.
    EXPECT_EQ(r.DataInt[0][3], 503);
}

TEST_F(LinkTest, BurstsLongerThanTheEnteredIntervalReturnToTheDialog) {
    Series p;
    // At one sample per second a burst lasts two minutes, longer than the one-minute interval
    // entered below.
    p.NS = 120; // two minutes of samples
    p.BurstInterval = 3;
    Series s = p;
    s.Start = p.Start + 5 * kMin;
    job.AddLinkFiles({Add("p.sdf", p), Add("s.sdf", s)});
    ASSERT_TRUE(job.AnalyseLinkFiles({}));
    prompter.Answer(core::mrNo);
    bool enable = false;
    // StayOpen with enable set returns to the dialog for a new interval, and nothing is written.
    EXPECT_EQ(job.PrepareSave(1, 3, enable), linksdf::TSaveStep::StayOpen);
    EXPECT_TRUE(enable);
    EXPECT_TRUE(Shown("バースト記録時間間隔が短すぎます。\n修正してから連結して下さい。"));
}

TEST_F(LinkTest, OutputsBeyondTheLimitsAreRefusedBeforeWriting) {
    Series p;
    p.NS = 2;
    Series s = p;
    s.Start = p.Start + 2 * kSec;
    for (int i = 0; i < 600; ++i)
        p.Items.push_back("a" + std::to_string(i));
    for (int i = 0; i < 400; ++i)
        s.Items.push_back("b" + std::to_string(i));
    for (Series* x : {&p, &s}) {
        // Drops the series' default first item, leaving 600 and 400 named items that together make
        // 1000 output channels.
        x->Items.erase(x->Items.begin());
        x->Units.assign(x->Items.size(), "m");
        x->A.assign(x->Items.size(), 1.0f);
        x->B.assign(x->Items.size(), 0.0f);
    }
    job.AddLinkFiles({Add("p.sdf", p), Add("s.sdf", s)});
    linksdf::TLinkSettings all;
    all.SaveAllItems = true;
    ASSERT_TRUE(job.AnalyseLinkFiles(all));
    EXPECT_EQ(job.Plan.Channels.size(), 1000u);
    prompter.Answer(core::mrYes);
    bool enable = false;
    // 1000 interval items exceed the save limit of 999, so the save stops before writing.
    EXPECT_EQ(job.PrepareSave(1, 3, enable), linksdf::TSaveStep::StayOpen);
    EXPECT_TRUE(Shown("インターバル記録項目数が保存上限(999)を超えています。"));

    // A sampling interval of 0 cannot make a time grid.
    prompter.shown.clear();
    linksdf::TLinkSettings zero;
    zero.GivenSampInterval = true;
    zero.DT = 0;
    // A given sampling interval of 0 fails the analysis itself, before any save is prepared.
    EXPECT_FALSE(job.AnalyseLinkFiles(zero));
    EXPECT_TRUE(Shown("計測時間間隔の異常です。"));
}

// An interval join spans its files, whatever their date: the end of the
// join is the latest end of the files, not a fixed day of the calendar, and
// before 1899-12-30 (where a later time of a day is a smaller date-time) the
// files keep their order and places.
TEST_F(LinkTest, AnIntervalJoinSpansItsFilesWhateverTheirDate) {
    // 1899 lies just before the day-count's origin and 1880 well before it; both test the join
    // across dates that count as negative.
    const int years[] = {1899, 1999, 1880};
    for (int year : years) {
        SCOPED_TRACE(year);
        job.Clear();
        Series p;
        p.Start = core::EncodeDateTime(year, 12, 20, 0, 0, 0);
        p.NS = 60;
        p.Raw = [](int, int, int q) { return static_cast<int16_t>(q); };
        Series s = p;
        s.Start = core::EncodeDateTime(year, 12, 20, 0, 1, 0);
        s.Raw = [](int, int, int q) { return static_cast<int16_t>(1000 + q); };
        const std::string y = std::to_string(year);
        job.AddLinkFiles({Add("p" + y + ".sdf", p), Add("s" + y + ".sdf", s)});
        ASSERT_TRUE(job.AnalyseLinkFiles({}));
        prompter.Answer(core::mrYes); // interval record
        bool enable = false;
        ASSERT_EQ(job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable),
                  linksdf::TSaveStep::Write);
        // 60 samples from the parent plus 60 from the file starting one minute later.
        ASSERT_EQ(job.Plan.NS_New, 120);
        const std::string out = dir.Path("out" + y + ".sdf");
        ASSERT_EQ(job.WriteLinkedFile(out, "joined"), linksdf::TWriteResult::Written);
        // The size planned before writing matches the written file byte for byte.
        EXPECT_EQ(fs::file_size(out), job.PlannedBytes(true));
        core::SDFdata r;
        ASSERT_TRUE(testfiles::OpenSeries(r, out));
        EXPECT_EQ(r.NS, 120);
        EXPECT_EQ(fs::file_size(out), r.NRecPm() * 256u + 120u * 2);
        EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", r.StartTime), y + "/12/20 00:00:00");
        ASSERT_TRUE(r.LoadBlockData(0));
        EXPECT_EQ(r.DataInt[0][0], 0);
        EXPECT_EQ(r.DataInt[0][59], 59);
        EXPECT_EQ(r.DataInt[0][60], 1000);
        EXPECT_EQ(r.DataInt[0][119], 1059);
    }
}

// A join whose gaps make it far larger than its files is asked about with
// its size before anything is written, and refused when the target's disk
// cannot hold it; the older output stays either way.
TEST_F(LinkTest, AJoinFarLargerThanItsFilesIsAskedAboutOrRefusedBeforeWriting) {
    Series p;
    p.Start = core::EncodeDateTime(2000, 1, 1, 0, 0, 0);
    p.NS = 60;
    Series s = p;
    // 200 days of one-second samples is 200 × 86400 = 17,280,000, plus the second file's 60.
    s.Start = p.Start + 200; // days: 17,280,060 samples of one second
    job.AddLinkFiles({Add("p.sdf", p), Add("s.sdf", s)});
    const std::string out = dir.Path("out.sdf");
    testfiles::WriteAll(out, "older");
    const struct {
        uint64_t freeBytes;
        int answer;
        linksdf::TWriteResult result;
        const char* shown;
        bool asked;
    } cases[] = {
        {1ull << 30, core::mrNo, linksdf::TWriteResult::Cancelled, "連結ファイルの大きさは約32 MBになります",
         true},
        {10u << 20, core::mrYes, linksdf::TWriteResult::Failed, "保存先の空き容量が足りません。", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        prompter.shown.clear();
        // Stands in for the disk query and checks it is asked about the target's path.
        job.FreeBytes = [&](const std::string& output) {
            EXPECT_EQ(output, out);
            return c.freeBytes;
        };
        ASSERT_TRUE(job.AnalyseLinkFiles({}));
        prompter.Answer(core::mrYes); // interval record
        bool enable = false;
        ASSERT_EQ(job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable),
                  linksdf::TSaveStep::Write);
        EXPECT_EQ(job.Plan.NS_New, 17280060);
        EXPECT_EQ(job.PlannedBytes(true), job.Plan.NS_New * 2u + core::SDFHeaderRecords(1, 0) * 256u);
        prompter.Answer(c.answer);
        EXPECT_EQ(job.WriteLinkedFile(out, "joined"), c.result);
        EXPECT_TRUE(Shown(c.shown));
        EXPECT_EQ(Shown(linksdf::kPlannedSizeQuestion), c.asked);
        EXPECT_EQ(testfiles::ReadAll(out), "older");
        // In either case the older output stays and nothing else appears beside the sources.
        EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"out.sdf", "p.sdf", "s.sdf"}));
    }
}

} // namespace
