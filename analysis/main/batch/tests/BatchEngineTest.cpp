/*
 * Tests the batch engine, from the range check and the per-item statistics up to whole runs over
 * temporary series files. The Batch fixture opens the first file into a shared series object. It
 * wires the context with the real zero-crossing engine, the smoothing service, a scripted prompter
 * and a counting progress window. It then selects N and Mean of the first item, with file names,
 * into a CSV. Each whole-run test calls RunBatch and reads back the table lines and the messages
 * shown. The teardown checks that no message appeared while the progress window was open.
 */
#include "analysis/main/batch/BatchEngine.h"
#include "analysis/main/batch/ZeroCrossRun.h"

#include "analysis/numerics/PeakStat.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/testing/WindowProgress.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>

namespace {

using namespace batch;

// Each case gives the all-data flag, the range method, the two entries, the burst length and the
// expected zero-based range or message; with all data set the entries are ignored, so "x" and "y"
// still give 0..99.
TEST(BatchRange, Table) {
    struct Case {
        bool all;
        RangeMethod m;
        std::string a, b;
        int32_t NS;
        bool ok;
        int32_t first, last;
        std::string message;
    } cases[] = {
        {true, RangeMethod::Numbers, "x", "y", 100, true, 0, 99, ""},
        {false, RangeMethod::Numbers, "0", "10", 100, false, 0, 0,
         "最初のデータ番号は1～9整数にして下さい。"},
        {false, RangeMethod::Numbers, "5", "5", 100, false, 0, 0, "最初のデータ番号は1～4整数にして下さい。"},
        {false, RangeMethod::Numbers, "2", "101", 100, false, 0, 0,
         "最後のデータ番号は3～100整数にして下さい。"},
        {false, RangeMethod::Numbers, "1", "100", 100, true, 0, 99, ""},
        {false, RangeMethod::Numbers, "11", "20", 100, true, 10, 19, ""},
        {false, RangeMethod::LeftOut, "0", "0", 100, true, 0, 99, ""},
        {false, RangeMethod::LeftOut, "1", "1", 100, true, 1, 98, ""},
        {false, RangeMethod::LeftOut, "-1", "0", 100, false, 0, 0, "最初のデータ数は0～99整数にして下さい。"},
        {false, RangeMethod::LeftOut, "50", "49", 100, false, 0, 0,
         "最初のデータ数は0～50整数にして下さい。"},
        {false, RangeMethod::LeftOut, "0", "-1", 100, false, 0, 0, "最後のデータ数は0～99整数にして下さい。"},
    };
    // With Numbers the entries are one-based and the first must lie below the last: 11 and 20 give
    // 10..19, and 5/5 limits the first to 1..4. With LeftOut they count samples dropped at each
    // end: 1 and 1 of 100 give 1..98, and a last of 49 caps the first at 50 so one sample remains.
    for (const auto& k : cases) {
        RangeSettings r{k.all, k.m, k.a, k.b};
        const auto c = CheckRange(r, k.NS);
        EXPECT_EQ(c.ok, k.ok) << k.a << "/" << k.b;
        EXPECT_EQ(c.message, k.message) << k.a << "/" << k.b;
        if (k.ok) {
            EXPECT_EQ(c.FirstData, k.first) << k.a << "/" << k.b;
            EXPECT_EQ(c.LastData, k.last) << k.a << "/" << k.b;
        }
    }
    // The hint follows the method: one-based numbers up to NS, or counts from 0 to NS - 1.
    EXPECT_EQ(RangeHint(RangeMethod::Numbers, 100), "1～100間の整数を入力");
    EXPECT_EQ(RangeHint(RangeMethod::LeftOut, 100), "0～99間の整数を入力");
}

// SD divides by n - 1: the squared deviations of 1..5 sum to 10, so the variance is 10 / 4 = 2.5.
TEST(BatchValues, MeanAndSdOfARamp) {
    ValueSettings s;
    s.stats.Mean = true;
    s.stats.SD = true;
    s.stats.N = true;
    std::vector<double> d{1, 2, 3, 4, 5};
    numerics::PeakStat engine;
    bool failed = false;
    const auto v = ComputeItemValues(s, d, ZeroCrossWith(engine), failed);
    EXPECT_EQ(v.N, 5);
    EXPECT_DOUBLE_EQ(v.Mean, 3.0);
    EXPECT_NEAR(v.SD, std::sqrt(2.5), 1e-12);
}

TEST(BatchValues, PeakPeriodOfASine) {
    const double dt = 0.5;
    std::vector<double> d(256);
    // A period of 8 s at 0.5 s steps is 16 samples, so 256 samples hold 16 whole cycles and the
    // DFT line sits exactly on bin 16, a period of 256 * 0.5 / 16 = 8 s.
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = std::sin(2 * M_PI * i * dt / 8.0);
    ValueSettings s;
    s.DTsec = dt;
    s.smoothing = SpecSmoothing::None;
    EXPECT_NEAR(PeakPeriod(s, d), 8.0, 1e-9);
    s.smoothing = SpecSmoothing::Triangle;
    EXPECT_NEAR(PeakPeriod(s, d), 8.0, 1e-9);
    // A rectangular average spreads one spectral line evenly over three
    // bins; the first of them wins.
    s.smoothing = SpecSmoothing::Rect;
    // Bin 15 of 256 samples at 0.5 s is a period of 256 * 0.5 / 15 = 128 / 15 s.
    EXPECT_NEAR(PeakPeriod(s, d), 128.0 / 15, 1e-9);

    s.spMethod = SpecMethod::MEM;
    s.smoothing = SpecSmoothing::None;
    s.Fmin = 1.0 / 30;
    s.Fmax = 1.0 / 2;
    // MEM is checked in frequency, with a tolerance of one step of the 128-step grid between Fmin
    // and Fmax.
    const double step = (s.Fmax - s.Fmin) / 128;
    // A pure sine is predicted exactly by a second-order fit; a little noise
    // keeps the fit an ordinary one, as with measured data.
    uint32_t seed = 12345;
    for (double& x : d) {
        // A fixed linear congruential generator gives the same noise on every run; the top 24 of
        // 32 bits are scaled to [0, 1) and centred, so each sample moves by at most 0.025.
        seed = seed * 1664525u + 1013904223u;
        x += 0.05 * (static_cast<double>(seed >> 8) / (1u << 24) - 0.5);
    }
    const double tp = PeakPeriod(s, d);
    EXPECT_NEAR(1.0 / tp, 1.0 / 8, step);

    std::vector<double> flat(64, 1.0);
    s.spMethod = SpecMethod::DFT;
    // A constant series holds nothing but its mean, and the period then comes back as a value of
    // at least 3.0e38.
    EXPECT_GE(PeakPeriod(s, flat), 3.0e38);
}

// Cancels when IsCancelled has been asked `after` times, and lets the test
// look at the files while the run goes on.
class CountingProgress : public testfiles::WindowProgress {
  public:
    // Counts how often a progress window is opened, so a test can see it hidden and shown again.
    void Reset(const std::string& caption) override {
        WindowProgress::Reset(caption);
        ++opened;
    }
    int opened = 0;
    // A negative `after` never cancels; otherwise the ask numbered `after` and each later one
    // report cancellation, and onAsk runs on every ask before the answer.
    bool IsCancelled() const override {
        ++asked;
        if (onAsk) onAsk();
        return after >= 0 && asked >= after;
    }
    mutable int asked = 0;
    int after = -1;
    std::function<void()> onAsk;
};

// A workbook writer whose save always throws a file error, so a run fails at the conversion step;
// SheetCount starts at one sheet and every other call does nothing.
class ThrowingBook : public workbook::WorkbookWriter {
  public:
    int SheetCount() const override { return n; }
    int AddSheet() override { return ++n; }
    void SetSheetName(int, const std::string&) override {}
    std::string SheetName(int) const override { return {}; }
    void SetCell(int, int, int, const workbook::CellValue&) override {}
    void SetNumberFormat(int, int, int, int, int, const std::string&) override {}
    void SetColumnWidth(int, int, double) override {}
    void SetRowHeight(int, int, double) override {}
    void AutoFitColumn(int, int) override {}
    void AutoFitColumns(int) override {}
    void AutoFitRow(int, int) override {}
    void Activate(int) override {}
    void SaveAs(const std::string&) override { throw core::FileError("disk full"); }
    int n = 1;
};

// Records the messages that stood over the open progress window.
class WatchingPrompter : public core::ScriptedPrompter {
  public:
    explicit WatchingPrompter(const testfiles::WindowProgress& progress) : progress_(progress) {}
    // Only messages shown while the progress window is open are recorded; the scripted answer is
    // returned either way.
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        if (progress_.open) overProgress.push_back(text);
        return ScriptedPrompter::MessageDlg(text, type, buttons);
    }
    std::vector<std::string> overProgress;

  private:
    const testfiles::WindowProgress& progress_;
};

struct Batch : ::testing::Test {
    testfiles::TempDir dir{"batch"};
    CountingProgress progress;
    WatchingPrompter prompter{progress};
    core::SDFdata sdf;
    numerics::PeakStat engine;
    methods::MethodMenu menu{prompter};
    smoothing::SmoothingService smooth{sdf, &menu};
    BatchSettings s;
    BatchContext ctx;
    // Counts calls of the context's Restore hook; one run is expected to call it once.
    int restored = 0;

    std::string File(const std::string& name, testfiles::Series series) {
        const std::string p = dir.Path(name);
        testfiles::WriteSeries(p, series);
        return p;
    }
    // Item Temp holds raw 100 * (q + 1) + b, which at A = 0.01 is q + 1 + 0.01 b for sample q of
    // burst b, so a 10-sample burst 0 averages 5.5 and burst 1 averages 5.51; Sal is a constant 5.
    static testfiles::Series Ramp(int NS, int bursts = 1) {
        testfiles::Series r;
        r.NS = NS;
        r.Iteration = bursts;
        r.Items = {"Temp", "Sal"};
        r.Units = {"degC", ""};
        r.A = {0.01f, 0.01f};
        r.B = {0, 0};
        r.Raw = [](int b, int c, int q) { return static_cast<int16_t>(c == 0 ? 100 * (q + 1) + b : 500); };
        return r;
    }
    // The first file gives the layout, and the item and pretreatment lists are sized to its
    // channels so they line up with layoutItems by index.
    void Open(const std::vector<std::string>& files) {
        ASSERT_TRUE(testfiles::OpenSeries(sdf, files[0]));
        ctx.sdf = &sdf;
        ctx.files = files;
        ctx.zeroCross = ZeroCrossWith(engine);
        ctx.waveSymbols = WaveSymbols(engine);
        ctx.smoothing = &smooth;
        ctx.prompter = &prompter;
        ctx.progress = &progress;
        ctx.layoutItems.clear();
        for (int c = 0; c < sdf.Nch; ++c)
            ctx.layoutItems.push_back({sdf.ChItem[c], sdf.ChScale[c]});
        ctx.Restore = [this] { ++restored; };
        s.items.assign(ctx.layoutItems.size(), false);
        s.items[0] = true;
        s.pretreat.assign(ctx.layoutItems.size(), false);
        s.stats.N = true;
        s.stats.Mean = true;
        s.layout.fileName = true;
        s.output = dir.Path("summary.csv");
    }
    // Every run hides its progress window before it tells anything.
    void TearDown() override {
        EXPECT_EQ(prompter.overProgress, std::vector<std::string>{});
        EXPECT_FALSE(progress.open);
    }
    std::vector<std::string> Lines() { return ReadTableLines(s.output); }
    // True when any shown message contains the given text.
    bool Asked(const std::string& part) const {
        for (const auto& m : prompter.shown)
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
};

// Burst ID appears although only fileName was set, with A01 holding two bursts; the single-burst
// runs below have no such column.
TEST_F(Batch, WritesOneRowPerBurstOfEveryFile) {
    Open({File("A01.sdf", Ramp(10, 2)), File("A02.sdf", Ramp(10))});
    const auto out = RunBatch(s, ctx);
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(out.lines, 3);
    EXPECT_EQ(restored, 1);
    const auto l = Lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], "DataFile,Burst ID,N of Temp,Mean of Temp (degC)");
    EXPECT_EQ(l[1], "A01.sdf,0,10,5.5");
    EXPECT_EQ(l[2], "A01.sdf,1,10,5.51");
    EXPECT_EQ(l[3], "A02.sdf,0,10,5.5");
    // The closing message counts data rows, three here, not files.
    EXPECT_EQ(prompter.shown.back().text, "出力ファイルに3バーストを保存しました。\n" + s.output);
}

// A file cut short in its third burst of five: the batch says once that it
// is damaged and gives rows for its two whole bursts, none for the part of
// the third or the bursts that are not there.
TEST_F(Batch, AFileCutShortGivesRowsForTheBurstsItHolds) {
    const std::string a = File("a.sdf", Ramp(10, 5));
    const std::string b = File("b.sdf", Ramp(10));
    core::SDFdata probe;
    ASSERT_TRUE(testfiles::OpenSeries(probe, a));
    // The file is cut to NRecPm() records of 256 bytes plus two burst blocks and four bytes, which
    // the expectations read as two whole bursts and part of a third.
    std::filesystem::resize_file(a, probe.NRecPm() * 256u + 2 * probe.LRecBlock() + 4);
    Open({a, b});
    const auto out = RunBatch(s, ctx);
    EXPECT_TRUE(out.saved);
    const auto l = Lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2], "a.sdf,1,10,5.51");
    EXPECT_EQ(l[3], "b.sdf,0,10,5.5");
    int told = 0;
    for (const auto& m : prompter.shown)
        told += m.text == core::CutShortText(a, 5, 2) + "\nファイルにある2バーストだけを処理します。";
    EXPECT_EQ(told, 1);
    EXPECT_EQ(progress.opened, 2); // hidden under the cut's message, open again for b.sdf
    EXPECT_FALSE(Asked("データ異常が再検出されました"));
    EXPECT_EQ(prompter.shown.back().text, "出力ファイルに3バーストを保存しました。\n" + s.output);
}

TEST_F(Batch, DifferentLengthAdoptedWithYes) {
    Open({File("a.sdf", Ramp(10)), File("b.sdf", Ramp(12)), File("c.sdf", Ramp(14))});
    // One Yes answers for every file of a different length: b and c are both kept, averaging 6.5
    // and 7.5 over ramps 1..12 and 1..14, and the question is counted once.
    prompter.Answer(core::mrYes);
    RunBatch(s, ctx);
    const auto l = Lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2], "b.sdf,12,6.5");
    EXPECT_EQ(l[3], "c.sdf,14,7.5");
    int asked = 0;
    for (const auto& m : prompter.shown)
        asked += m.text.find("サンプル数の異なるファイル") != std::string::npos;
    EXPECT_EQ(asked, 1);
}

TEST_F(Batch, DifferentLengthSkippedWithNo) {
    Open(
        {File("a.sdf", Ramp(10)), File("b.sdf", Ramp(12)), File("c.sdf", Ramp(14)), File("d.sdf", Ramp(10))});
    // No drops b and c without asking again, while d, of the first file's length, is kept.
    prompter.Answer(core::mrNo);
    RunBatch(s, ctx);
    const auto l = Lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1], "a.sdf,10,5.5");
    EXPECT_EQ(l[2], "d.sdf,10,5.5");
}

TEST_F(Batch, CancelAfterSecondBurstKeepsTheRows) {
    Open({File("a.sdf", Ramp(10, 5)), File("b.sdf", Ramp(10))});
    // The run stops on the second cancellation check, and the rows written by then are still
    // saved: two rows under the heading.
    progress.after = 2;
    const auto out = RunBatch(s, ctx);
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(Batch, ExistingOutputIsIntactUntilTheRunEnds) {
    Open({File("a.sdf", Ramp(10, 3))});
    testfiles::WriteAll(s.output, "old\r\n");
    bool intact = true;
    // Every cancellation check during the run reads the old file back, so it must stay unchanged
    // until the finished table is put in place.
    progress.onAsk = [&] { intact = intact && testfiles::ReadAll(s.output) == "old\r\n"; };
    prompter.Answer(core::mrYes); // overwrite
    RunBatch(s, ctx);
    EXPECT_TRUE(intact);
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(prompter.shown.back().text,
              "出力ファイルに3バーストを保存しました（同名の以前のファイルを置き換えました）。\n" + s.output);

    // "No" leaves it and runs nothing.
    testfiles::WriteAll(s.output, "old\r\n");
    prompter.Answer(core::mrNo);
    const auto out = RunBatch(s, ctx);
    // Declining to overwrite returns before anything runs.
    EXPECT_FALSE(out.started);
    EXPECT_EQ(testfiles::ReadAll(s.output), "old\r\n");
}

TEST_F(Batch, LayoutMismatchAsksOnceThenCounts) {
    auto other = Ramp(10, 2);
    other.Items = {"Temp", "Cond"};
    auto third = Ramp(10);
    third.Units = {"K", ""};
    // b differs in an item name and c in a unit; one Yes goes on for both, and their three bursts,
    // two from b and one from c, count as failed while only a's row is written.
    Open({File("a.sdf", Ramp(10)), File("b.sdf", other), File("c.sdf", third)});
    prompter.Answer(core::mrYes);
    const auto out = RunBatch(s, ctx);
    EXPECT_EQ(out.failedBursts, 3);
    EXPECT_EQ(out.filesWithFailures, 2);
    int asked = 0;
    for (const auto& m : prompter.shown)
        asked += m.text.find("でデータ異常が再検出されました。") != std::string::npos;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(prompter.shown.back().text, "出力ファイルに1バーストを保存しました。\n" + s.output +
                                              "\n3中2個のファイルがデータ異常のため処理されませんでした。");
    EXPECT_EQ(Lines().size(), 2u);
}

// One calculated item: twice the first channel, or a value too large for
// its scale when `huge` is set.
class DoubleTemp : public velmora::CalItemSource {
  public:
    explicit DoubleTemp(const core::SDFdata& sdf, bool huge) : sdf_(sdf), huge_(huge) {}
    int NumberOfCalItems() const override { return 1; }
    velmora::TCalItem Item(int) const override {
        velmora::TCalItem it;
        it.Title = "T2";
        it.Scale = "degC";
        it.A = 0.01;
        it.B = 0;
        return it;
    }
    // At A = 0.01 a value of 1e6 would need a raw count of 1e8, far beyond 16 bits, so sample 3 is
    // out of range when huge is set.
    double CalItemValue(int, int i) const override { return huge_ && i == 3 ? 1e6 : 2 * sdf_.Value(0, i); }

  private:
    const core::SDFdata& sdf_;
    bool huge_;
};

TEST_F(Batch, CalculatedItemsGoThroughSixteenBits) {
    DoubleTemp cal(sdf, false);
    Open({File("a.sdf", Ramp(10)), File("b.sdf", Ramp(10))});
    ctx.cal = &cal;
    ctx.layoutItems.push_back({"T2", "degC"});
    // The third entry selects the calculated item appended after the file's two channels.
    s.items = {false, false, true};
    s.pretreat = {false, false, false};
    RunBatch(s, ctx);
    const auto l = Lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "DataFile,N of T2,Mean of T2 (degC)");
    // Twice the 1..10 ramp averages 11 after passing through the item's 16-bit scale.
    EXPECT_EQ(l[2], "b.sdf,10,11");
}

TEST_F(Batch, CalculatedItemOutOfRangeAsksOnceThenStoresMissing) {
    DoubleTemp cal(sdf, true);
    Open({File("a.sdf", Ramp(10)), File("b.sdf", Ramp(10))});
    ctx.cal = &cal;
    ctx.layoutItems.push_back({"T2", "degC"});
    s.items = {false, false, true};
    s.pretreat = {false, false, false};
    prompter.Answer(core::mrYes);
    RunBatch(s, ctx);
    int asked = 0;
    for (const auto& m : prompter.shown)
        asked += m.text.find("計算項目T2の計算で範囲外のデータが発生しました。") != std::string::npos;
    EXPECT_EQ(asked, 1);
    const auto l = Lines();
    ASSERT_EQ(l.size(), 3u);
    // Answering Yes stores sample 3 as missing, so N is 9 in each file.
    EXPECT_EQ(l[1].substr(0, 8), "a.sdf,9,");
    EXPECT_EQ(l[2].substr(0, 8), "b.sdf,9,");

    // "No" ends the run there before its first line: no table of headings
    // alone replaces the older one, which stays byte for byte, and the run
    // says so.
    const std::string older = testfiles::ReadAll(s.output);
    // Answers are used in order: Yes to overwrite the first table, then No to the out-of-range
    // question.
    prompter.Answer(core::mrYes); // overwrite
    prompter.Answer(core::mrNo);
    const auto out = RunBatch(s, ctx);
    EXPECT_EQ(out.lines, 0);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(testfiles::ReadAll(s.output), older);
    EXPECT_EQ(prompter.shown.back().text,
              "出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + s.output);
}

TEST_F(Batch, NoItemIsRefused) {
    Open({File("a.sdf", Ramp(10))});
    s.items.assign(s.items.size(), false);
    // With no item selected, the run refuses before it creates any output file.
    const auto out = RunBatch(s, ctx);
    EXPECT_FALSE(out.started);
    EXPECT_TRUE(Asked("解析項目が選択されていません。"));
    EXPECT_FALSE(core::FileExists(s.output));
}

// Alternating 0 and 10 with a few missing samples.
testfiles::Series Square(int missingEvery) {
    testfiles::Series r;
    r.NS = 40;
    r.Items = {"x"};
    r.Units = {"m"};
    r.A = {0.01f};
    r.B = {0};
    r.Raw = [missingEvery](int, int, int q) {
        if (q > 0 && q < 39 && q % missingEvery == 0) return core::ErrCode;
        return static_cast<int16_t>(q % 2 ? 1000 : 0);
    };
    return r;
}

TEST_F(Batch, PretreatmentReplacingOnlyMissingKeepsValidSamples) {
    Open({File("a.sdf", Square(10))});
    menu.Settings.Method = methods::smMovingAverage;
    s.pretreat[0] = true;
    s.maxMissingPercent = "50";
    s.stats = {};
    s.stats.Min = true;
    s.stats.Max = true;
    s.stats.N = true;
    s.stats.RMS = true;
    s.replaceMissingOnly = true;
    RunBatch(s, ctx);
    const std::string kept = Lines()[1];
    // Only the three gaps are filled, so N, Min and Max come out 40, 0 and 10; the RMS of half 0
    // and half 10 is near sqrt(50) = 7.07, hence the leading 7.
    EXPECT_EQ(kept.substr(0, 15), "a.sdf,40,0,10,7") << kept;

    s.replaceMissingOnly = false;
    prompter.Answer(core::mrYes); // overwrite
    RunBatch(s, ctx);
    const std::string smoothed = Lines()[1];
    // Smoothing every sample, not just the gaps, changes the 0/10 values and so the row.
    EXPECT_NE(smoothed, kept);
}

TEST_F(Batch, ChannelOverTheMissingShareIsMissing) {
    Open({File("a.sdf", Square(2))});
    s.pretreat[0] = true;
    // Nineteen of 40 samples are missing, 47.5 percent, which is over the 5 percent limit.
    s.maxMissingPercent = "5";
    RunBatch(s, ctx);
    // The over-limit channel gives an N of 0, and its mean is written as =.
    EXPECT_EQ(Lines()[1], "a.sdf,0,=");
}

TEST_F(Batch, WorkbookOutput) {
    Open({File("a.sdf", Ramp(10))});
    s.excel = true;
    s.output = dir.Path("sum.xlsx");
    s.bookMemo = "memo text";
    std::string opened;
    // The Yes answer to the question about opening the book makes the run call OpenDocument with
    // the saved path.
    ctx.OpenDocument = [&](const std::string& p) { opened = p; };
    prompter.Answer(core::mrYes); // open it
    const auto out = RunBatch(s, ctx);
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(opened, s.output);
    EXPECT_EQ(prompter.shown.back().text, "出力ファイルに1バーストを保存しました。\n" + s.output);
    auto r = workbook::OpenWorkbook(s.output);
    ASSERT_GE(r->SheetNames().size(), 2u);
    // The memo sheet comes first and the data sheet second.
    EXPECT_EQ(r->SheetNames()[0], "memo");
    const auto data = r->ReadSheet(1);
    EXPECT_EQ(data.At(0, 0).text, "DataFile");
    const auto& n = data.At(1, 1);
    EXPECT_TRUE(n.kind == workbook::CellKind::Integer || n.kind == workbook::CellKind::Float);
    EXPECT_EQ(n.kind == workbook::CellKind::Integer ? static_cast<double>(n.integer) : n.number, 10.0);
    // No temporary table is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.dir))
        files += e.path().extension() == ".$$$";
    EXPECT_EQ(files, 0);
}

TEST_F(Batch, FailedConversionKeepsTheTableAsCsv) {
    Open({File("a.sdf", Ramp(10))});
    s.excel = true;
    s.output = dir.Path("sum.xlsx");
    // The factory supplies a writer whose save throws, so the table is kept as sum.csv and the
    // usual saved messages are not shown.
    ctx.NewBook = [] { return std::make_unique<ThrowingBook>(); };
    const auto out = RunBatch(s, ctx);
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(out.savedPath, dir.Path("sum.csv"));
    EXPECT_FALSE(core::FileExists(s.output));
    EXPECT_EQ(ReadTableLines(out.savedPath).size(), 2u);
    EXPECT_TRUE(Asked("sum.csv"));
    EXPECT_FALSE(Asked("ファイルに保存しました。"));
    EXPECT_FALSE(Asked("出力ファイルに"));
}

TEST_F(Batch, XlsTargetIsToldOnce) {
    Open({File("a.sdf", Ramp(10))});
    workbook::XlsNotice notice;
    // One notice object shared by both runs shows its text only once; the second run needs an
    // overwrite answer because the first wrote the file.
    ctx.xlsNotice = &notice;
    s.excel = true;
    s.output = dir.Path("sum.xls");
    RunBatch(s, ctx);
    prompter.Answer(core::mrYes); // overwrite
    RunBatch(s, ctx);
    int told = 0;
    for (const auto& m : prompter.shown)
        told += m.text == workbook::XlsNotice::Text();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(core::FileExists(s.output));
}

} // namespace
