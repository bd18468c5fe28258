/*
 * Tests combinesdf::TCombineSDF without a window, on series files written into a temporary
 * directory, with a scripted prompter that answers Yes and records each message shown.
 * CheckCombineFile lists inputs and asks or refuses while listing; WriteCombinedFile then merges
 * them onto the first file's time base, with missing samples set to core::ErrCode. Tests call
 * Clear before listing again on the same job. Japanese messages are compared in full or by prefix,
 * and an existing output is checked to survive a failure or a kill byte for byte.
 */
#include "editor/main/CombineSDF/CombineSDF.h"

#include "core/CutShort.h"
#include "core/DateTime.h"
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

// One second as a fraction of a day, the unit of the start times: 45000 + 500 * kSec is shown
// below as 00:08:20.
constexpr double kSec = 1.0 / 86400;
// The value every missing output sample holds.
constexpr int16_t kMiss = core::ErrCode;

class CombineTest : public ::testing::Test {
  protected:
    testfiles::TempDir dir{"combinesdf"};
    core::SDFdata shared;
    // Answers Yes to each question unless a test queues another answer; all shown texts collect in
    // prompter.shown.
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
    // The job shares the fixture's data object, prompter and progress, so members must stay
    // declared in this order.
    combinesdf::TCombineSDF job{shared, prompter, progress};

    std::string Add(const std::string& name, const Series& s) {
        const std::string p = dir.Path(name);
        WriteSeries(p, s);
        return p;
    }
    // True when any shown message contains part, so a test can match the start of a longer text.
    bool Shown(const std::string& part) const {
        for (const auto& m : prompter.shown)
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Gathers channels from all listed files in list order: ordinary ones are indices 0 to Nch-1,
    // burst ones Nch to Nch+Nch2-1.
    std::vector<combinesdf::TChannel> Items(bool burst) const {
        std::vector<combinesdf::TChannel> out;
        for (const auto& f : job.Files())
            for (int i = burst ? f.Nch : 0; i < (burst ? f.Nch + f.Nch2 : f.Nch); ++i)
                out.push_back(f.Channels[i]);
        return out;
    }
    // Writes every listed channel unedited, titled "merged"; the default allowance is 0.1.
    combinesdf::TWriteResult Write(const std::string& out, double allowance = 0.1) {
        return job.WriteCombinedFile(out, "merged", Items(false), Items(true), allowance);
    }
    // Returns the first NS samples of channel c in block (burst) block of the written file, after
    // checking that it opens and the block loads.
    std::vector<int16_t> Channel(const std::string& out, int c, int block = 0) {
        core::SDFdata r;
        EXPECT_TRUE(testfiles::OpenSeries(r, out));
        EXPECT_TRUE(r.LoadBlockData(block));
        return std::vector<int16_t>(r.DataInt[c].begin(), r.DataInt[c].begin() + r.NS);
    }
};

// Sample q of every burst reads base + q, so an output value shows which input sample landed
// where: sample 500 of b below reads 10000.
Series OneBurst(int ns, double start, int16_t base, const std::string& item) {
    Series s;
    s.NS = ns;
    s.Start = start;
    s.Items = {item};
    s.Raw = [base](int, int, int q) { return static_cast<int16_t>(base + q); };
    return s;
}

// A full disk or a kill part way leaves an older output byte for byte and
// nothing beside it; the full disk is told in Japanese with the name.
TEST_F(CombineTest, FullDiskOrKillLeavesTheOlderOutputWhole) {
    const std::string out = dir.Path("out.tsd");
    testfiles::WriteAll(out, "previous output");
    Series a = OneBurst(200, 45000, 0, "a"), b = OneBurst(200, 45000, 1000, "b");
    a.Iteration = b.Iteration = 6;
    job.CheckCombineFile({Add("a.sdf", a), Add("b.sdf", b)});
    ASSERT_EQ(job.NumLoadFile(), 2);
    const auto full = testfiles::RunInChild(
        [&] {
            // Exit codes tell the parent which check failed: 1 for no failure or no message, 2 for
            // a message not starting with the Japanese text, the output path and a newline.
            if (Write(out) != combinesdf::TWriteResult::Failed || prompter.shown.empty()) return 1;
            const std::string m = prompter.shown.back().text;
            return m.rfind("ファイルに書き込めませんでした。\n" + out + "\n", 0) == 0 ? 0 : 2;
        },
        3000);
    ASSERT_TRUE(full.exited);
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");

    // KillingProgress(3) ends this child part way through writing, so returning 2 is never
    // reached; the parent expects SIGKILL.
    const auto killed = testfiles::RunInChild([&] {
        testfiles::KillingProgress killing(3);
        combinesdf::TCombineSDF k(shared, prompter, killing);
        k.CheckCombineFile({dir.Path("a.sdf"), dir.Path("b.sdf")});
        k.WriteCombinedFile(out, "merged", Items(false), Items(true), 0.1);
        return 2;
    });
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    // Only a.sdf, b.sdf and out.tsd remain, so neither child left a temporary file beside the
    // output.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir), fs::directory_iterator()), 3);
}

// A file of a header without channels or samples that counts thousands of
// bursts holds no data: it is not merged, so its bursts add nothing. So is
// one whose channel has no samples, merged first or alone.
TEST_F(CombineTest, AFileWithoutChannelsIsNotMergedWhateverBurstsItCounts) {
    // Items, units and both scale vectors are emptied together so the header declares no channel
    // at all.
    Series none;
    none.Items = {};
    none.Units = {};
    none.A = {};
    none.B = {};
    none.NS = 0;
    none.Iteration = 3000;
    Series noSamples;
    noSamples.NS = 0;
    noSamples.Iteration = 3000;
    Series b = OneBurst(10, 45000, 7, "b");
    // Each empty variant is tried as both .sdf and .tsd, always listed first, ahead of a 10-sample
    // file.
    for (const auto& [variant, ext] : {std::pair{&none, ".sdf"}, std::pair{&none, ".tsd"},
                                       std::pair{&noSamples, ".sdf"}, std::pair{&noSamples, ".tsd"}}) {
        SCOPED_TRACE(std::string(ext) + (variant == &noSamples ? " without samples" : " without channels"));
        job.Clear();
        prompter.shown.clear();
        const std::string empty = Add(std::string("none") + ext, *variant);
        job.CheckCombineFile({empty, Add("b.sdf", b)});
        // The empty file is refused with a message naming it, leaving only b listed.
        ASSERT_EQ(job.NumLoadFile(), 1);
        EXPECT_TRUE(Shown("結合するデータがありません。\n" + empty));
        const std::string out = dir.Path("out.tsd");
        ASSERT_EQ(Write(out), combinesdf::TWriteResult::Written);
        core::SDFdata r;
        ASSERT_TRUE(testfiles::OpenSeries(r, out));
        // The 3000 bursts the empty file counted do not set the output's count, and the output
        // stays small.
        EXPECT_EQ(r.Iteration, 1);
        EXPECT_LT(fs::file_size(out), 1000u);
    }
}

TEST_F(CombineTest, ALaterFileFillsTheOutputFromItsStartAfterTheQuestion) {
    job.CheckCombineFile({Add("a.sdf", OneBurst(1000, 45000, 0, "a")),
                          Add("b.sdf", OneBurst(1000, 45000 + 500 * kSec, 10000, "b"))});
    ASSERT_EQ(job.NumLoadFile(), 2);
    // The one question is the differing start, with b's start shown as 00:08:20.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "計測開始時刻（2023/03/15 00:08:20）が異なります。\n結合しますか。");
    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Write(out), combinesdf::TWriteResult::Written);
    const auto a = Channel(out, 0), b = Channel(out, 1);
    ASSERT_EQ(b.size(), 1000u);
    EXPECT_EQ(a[999], 999);
    // b starts 500 s late, so output samples 0 to 499 are missing and its sample 0 (10000) lands
    // at 500; b's last 500 samples fall past the 1000-sample output, so b[999] is 10499.
    EXPECT_EQ(b[499], kMiss);
    EXPECT_EQ(b[500], 10000);
    EXPECT_EQ(b[999], 10499);
    EXPECT_TRUE(Shown("結合したファイルを保存しました。\n出力ファイルに1バーストを保存しました。\n" + out));

    // Starts ignored: no question, both from output sample 0.
    job.Clear();
    prompter.shown.clear();
    // With starts ignored, b's sample 0 goes to output sample 0 and its last sample, 10999, to
    // 999.
    job.IgnoreTime = true;
    job.CheckCombineFile({dir.Path("a.sdf"), dir.Path("b.sdf")});
    EXPECT_EQ(prompter.shown.size(), 0u);
    ASSERT_EQ(Write(out), combinesdf::TWriteResult::Written);
    EXPECT_EQ(Channel(out, 1)[0], 10000);
    EXPECT_EQ(Channel(out, 1)[999], 10999);
}

TEST_F(CombineTest, FilesThatCannotShareTheTimeBaseAreRefused) {
    // A three-burst file; each case differs from it in one field, which a burst file must share.
    Series bursts = OneBurst(10, 45000, 0, "a");
    bursts.Iteration = 3;
    Series laterStart = bursts, otherNS = bursts, otherDT = bursts, otherInterval = bursts;
    laterStart.Start += 1 * kSec;
    otherNS.NS = 12;
    otherDT.DT = 2;
    otherInterval.BurstInterval = 2;
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {Add("start.sdf", laterStart), "バースト記録方式では計測開始時刻は同じでなければ、結合できません。"},
        {Add("ns.sdf", otherNS),
         "サンプル数（12）が異なります。\nバースト記録方式ではサンプル数も同じでなければ"},
        {Add("dt.sdf", otherDT), "バースト記録方式では計測時間間隔も同じでなければ、結合できません。"},
        {Add("interval.sdf", otherInterval), "バースト時間間隔が異なります。結合できません。"},
        {Add("apart.sdf", OneBurst(1000, 45000 + 1500 * kSec, 0, "x")),
         "計測期間に同じ時間帯がないため、結合できません。"},
    };
    const std::string first = Add("first.sdf", bursts);
    const std::string single = Add("single.sdf", OneBurst(1000, 45000, 0, "s"));
    for (const auto& c : cases) {
        job.Clear();
        prompter.shown.clear();
        const bool apart = c.name.find("apart") != std::string::npos;
        // The apart case is paired with the single-burst 1000-sample file: it starts 1500 s later,
        // after those samples end, so no sample times overlap.
        job.CheckCombineFile({apart ? single : first, c.name});
        EXPECT_EQ(job.NumLoadFile(), 1) << c.name;
        EXPECT_TRUE(Shown(c.message)) << c.name;
    }
}

TEST_F(CombineTest, CoarserSamplingFillsEverySecondSampleAndFewerBurstsLeaveMissingBursts) {
    Series a = OneBurst(10, 45000, 0, "a");
    a.Iteration = 3;
    // Three Yes answers let these files through: different sample counts, sampling interval and
    // burst counts.
    Series b = OneBurst(5, 45000, 100, "b"); // one burst at 2 s
    b.DT = 2;
    Series c = OneBurst(10, 45000, 300, "c"); // two bursts
    c.Iteration = 2;
    job.CheckCombineFile({Add("a.sdf", a), Add("b.tsd", b), Add("c.sdf", c)});
    ASSERT_EQ(job.NumLoadFile(), 3);
    EXPECT_TRUE(Shown("サンプル数が異なりますが、結合しますか。"));
    EXPECT_TRUE(Shown("計測時間間隔が異なります。結合しますか。"));
    EXPECT_TRUE(Shown("バースト観測回数が異なりますが、結合しますか。"));
    const std::string out = dir.Path("out.tsd");
    ASSERT_EQ(Write(out), combinesdf::TWriteResult::Written);
    // b's five 2 s samples land on every second 1 s output sample; the rest are missing.
    EXPECT_EQ(Channel(out, 1, 0),
              (std::vector<int16_t>{100, kMiss, 101, kMiss, 102, kMiss, 103, kMiss, 104, kMiss}));
    // b has one burst, so output burst 1 is missing; c has two, so burst 2 is missing for c while
    // a still fills all three.
    EXPECT_EQ(Channel(out, 1, 1), std::vector<int16_t>(10, kMiss));
    EXPECT_EQ(Channel(out, 2, 1)[9], 309);
    EXPECT_EQ(Channel(out, 2, 2), std::vector<int16_t>(10, kMiss));
    EXPECT_EQ(Channel(out, 0, 2)[9], 9);
}

// The start carries a fraction of a second; the output must keep it exactly and place every one of
// b's samples without a gap.
TEST_F(CombineTest, HalfSecondSamplingFromAFractionalSecondKeepsEverySample) {
    Series a = OneBurst(1000, core::EncodeDateTime(2024, 5, 1, 12, 30, 15, 250), 0, "a");
    a.DT = 500;
    a.SampUnit = 1;
    Series b = a;
    b.Items = {"b"};
    job.CheckCombineFile({Add("a.sdf", a), Add("b.sdf", b)});
    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Write(out), combinesdf::TWriteResult::Written);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    EXPECT_DOUBLE_EQ(r.StartTime, a.Start);
    const auto v = Channel(out, 1);
    EXPECT_EQ(std::count(v.begin(), v.end(), kMiss), 0);
    EXPECT_EQ(v[999], 999);
}

// 600 plus 400 items is 1000, one over the 999 the output can hold.
TEST_F(CombineTest, SixHundredAndFourHundredItemsAreRefusedWithTheLimit) {
    auto wide = [](int n, const std::string& prefix) {
        Series s = OneBurst(2, 45000, 0, prefix);
        s.Items.clear();
        for (int i = 0; i < n; ++i)
            s.Items.push_back(prefix + std::to_string(i));
        s.Units.assign(s.Items.size(), "m");
        s.A.assign(s.Items.size(), 1.0f);
        s.B.assign(s.Items.size(), 0.0f);
        return s;
    };
    // Listing accepts both files; the limit is only checked when writing.
    job.CheckCombineFile({Add("a.sdf", wide(600, "a")), Add("b.sdf", wide(400, "b"))});
    ASSERT_EQ(job.NumLoadFile(), 2);
    const std::string out = dir.Path("out.sdf");
    EXPECT_EQ(Write(out), combinesdf::TWriteResult::Failed);
    EXPECT_TRUE(Shown("併合ファイルの項目数が保存上限(999)を超えています。"));
    // Refused before any output is created.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(job.TooManyItems(999));
}

// A listed input whose name is DummyFile.sdf is read but not written to; b's sample 3 reads 50 +
// 3.
TEST_F(CombineTest, AnInputNamedLikeAnOldTemporaryFileStaysIntact) {
    const std::string dummy = Add("DummyFile.sdf", OneBurst(10, 45000, 0, "a"));
    const std::string before = testfiles::ReadAll(dummy);
    job.CheckCombineFile({dummy, Add("b.sdf", OneBurst(10, 45000, 50, "b"))});
    ASSERT_EQ(Write(dir.Path("out.sdf")), combinesdf::TWriteResult::Written);
    EXPECT_EQ(testfiles::ReadAll(dummy), before);
    EXPECT_EQ(Channel(dir.Path("out.sdf"), 1)[3], 53);
}

// Text inputs: old version refused; values rounded half to even and tested
// after rounding, the range question once per block in the merging's words.
TEST_F(CombineTest, TextInputsFollowTheMergingRules) {
    const std::string v1 = dir.Path("old.tsd");
    testfiles::WriteAll(
        v1, "Time Series Data Text Format Ver.1\r\nc\r\n2023/03/15 00:00:00\r\n1000\r\n3\r\n1\r\n0\r\n"
            "x\r\nm\r\n1\r\n2\r\n3\r\n");
    job.CheckCombineFile({Add("a.sdf", OneBurst(3, 45000, 0, "a")), v1});
    EXPECT_EQ(job.NumLoadFile(), 1);
    EXPECT_TRUE(Shown("バージョンが古すぎます。最新のバージョンに変換して下さい。"));

    const std::string v2 = dir.Path("range.tsd");
    // Ver.2 text with one channel x and one burst channel k, three samples and one burst value in
    // each of two blocks.
    testfiles::WriteAll(
        v2, "Time Series Data Text Format Ver.2\r\nc\r\n2023/03/15 00:00:00\r\n1 sec\r\n2\r\n1 min\r\n"
            "1,1\r\n3\r\n1,1\r\n0,0\r\nx,k\r\nm,m\r\n"
            "No.1\r\n2.5\r\n3.5\r\n32767.5\r\n40000\r\n"
            "No.2\r\n-2.5\r\n=\r\n1e6\r\n7\r\n");
    Series a = OneBurst(3, 45000, 0, "a");
    a.Iteration = 2;
    job.Clear();
    prompter.shown.clear();
    job.CheckCombineFile({Add("a.sdf", a), v2});
    ASSERT_EQ(job.NumLoadFile(), 2);
    const std::string out = dir.Path("out.sdf");
    ASSERT_EQ(Write(out), combinesdf::TWriteResult::Written);
    int questions = 0;
    for (const auto& m : prompter.shown)
        if (m.text == "単精度整数を超えるデータを発見しました。\nエラーデータに変換しますか。") ++questions;
    EXPECT_EQ(questions, 2); // once in each block
    // Half to even: 2.5 gives 2 and 3.5 gives 4; 32767.5 rounds to 32768, over the 16-bit limit,
    // so it becomes missing.
    EXPECT_EQ(Channel(out, 1, 0), (std::vector<int16_t>{2, 4, kMiss}));
    // -2.5 gives -2, "=" reads as missing and 1e6 is out of range.
    EXPECT_EQ(Channel(out, 1, 1), (std::vector<int16_t>{-2, kMiss, kMiss}));
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    ASSERT_TRUE(r.LoadBlockData(0));
    EXPECT_EQ(r.DataInt2[0], kMiss); // the per-burst 40000 as well
    ASSERT_TRUE(r.LoadBlockData(1));
    EXPECT_EQ(r.DataInt2[0], 7);
}

// A file cut short inside its bursts is refused as it is added, and one cut
// after it was listed is refused when the merged file is written: no burst
// is padded with missing values into an output larger than the inputs.
TEST_F(CombineTest, FilesCutShortAreRefusedNotPadded) {
    Series a = OneBurst(10, 45000, 0, "a");
    a.Iteration = 3;
    Series b = a;
    b.Items = {"b"};
    const std::string fa = Add("a.sdf", a);
    const std::string fb = Add("b.sdf", b);
    const std::string out = dir.Path("out.sdf");
    testfiles::WriteAll(out, "previous output");
    // Cuts b inside its bursts; the same cut is applied before listing and again after.
    const auto cut = [&] { fs::resize_file(fb, fs::file_size(fb) - 30); }; // 1.5 of 3 bursts of 20 bytes

    cut();
    job.CheckCombineFile({fa, fb});
    EXPECT_EQ(job.NumLoadFile(), 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    // b is refused while listing with the cut-short text for the file plus "cannot combine".
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(fb, 3, 1) + "\n結合できません。");

    // b is rewritten whole so a second job lists both, then cut again before writing.
    WriteSeries(fb, b);
    combinesdf::TCombineSDF listed(shared, prompter, progress);
    listed.CheckCombineFile({fa, fb});
    ASSERT_EQ(listed.NumLoadFile(), 2);
    cut();
    prompter.shown.clear();
    // An explicit channel list with no burst channels; the cut is found while writing, so the
    // write fails and the existing output is kept.
    EXPECT_EQ(listed.WriteCombinedFile(out, "", {{"a", "m", 0.01f, 0}, {"b", "m", 0.01f, 0}}, {}, 0.1),
              combinesdf::TWriteResult::Failed);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(fb, 3, 1) + "\n結合できません。");
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
}

// Cancels at the first progress report above 0 percent, after writing has begun.
struct CancelOnSecondBurst : core::NullProgress {
    void BarPosition(int percent) override {
        if (percent > 0) cancelled = true;
    }
};

TEST_F(CombineTest, CancelOrAReadFailureLeaveNoOutputAndTheOldOneIntact) {
    Series a = OneBurst(10, 45000, 0, "a");
    a.Iteration = 4;
    const std::string out = dir.Path("out.sdf");
    testfiles::WriteAll(out, "previous output");
    const std::string fa = Add("a.sdf", a);
    Series t = a;
    t.Items = {"t"};
    const std::string ft = Add("t.tsd", t);
    // Sorted names of every file in the directory, to show that cancel or failure leaves no
    // temporary file.
    const auto names = [&] {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir.dir))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto before = names();

    CancelOnSecondBurst cancel;
    combinesdf::TCombineSDF cancelling(shared, prompter, cancel);
    // The text input t.tsd is merged with a.sdf so cancelling happens with both formats open.
    cancelling.CheckCombineFile({fa, ft});
    ASSERT_EQ(cancelling.NumLoadFile(), 2);
    EXPECT_EQ(cancelling.WriteCombinedFile(out, "", {{"a", "m", 0.01f, 0}, {"t", "m", 0.01f, 0}}, {}, 0.1),
              combinesdf::TWriteResult::Cancelled);
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    EXPECT_EQ(names(), before);

    std::string text = testfiles::ReadAll(ft);
    // Renumbering block 3's header in the text file makes its block data unreadable while its
    // header still lists.
    text.replace(text.find("No.3\r\n"), 6, "No.7\r\n");
    testfiles::WriteAll(ft, text);
    job.CheckCombineFile({fa, ft});
    prompter.shown.clear();
    EXPECT_EQ(Write(out), combinesdf::TWriteResult::Failed);
    EXPECT_TRUE(
        testfiles::ToldOnce(prompter, "データの読み込みでエラーが発生しました。", "ブロックデータ異常", ft));
    EXPECT_EQ(testfiles::ReadAll(out), "previous output");
    EXPECT_EQ(names(), before);
}

} // namespace
