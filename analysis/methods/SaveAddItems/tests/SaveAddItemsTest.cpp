// Files with added items on fixtures written by the file core: channel
// tables, values, coefficient changes, cancels and run-ending errors.
#include "analysis/methods/SaveAddItems/SaveAddItems.h"

#include "analysis/main/Channels.h"
#include "analysis/methods/DirectVel/DirectVel.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/CutShort.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace saveadd;

namespace {

// "2P" = 2 × channel 0 of the shared object's burst, stored with A = 0.01.
class TwiceP : public velmora::CalItemSource {
  public:
    // Holds a reference to the shared object, so each value is read from whatever burst the run
    // has loaded into it at the time of the call.
    explicit TwiceP(const core::SDFdata& d) : d_(d) {}
    int NumberOfCalItems() const override { return 1; }
    // The coefficient comes from the public field A, so a test can change how the item is stored;
    // the name "2P" and unit "kPa" are what the output tables are checked against.
    velmora::TCalItem Item(int) const override { return {"2P", "kPa", "2*X1", A, 0}; }
    double CalItemValue(int, int i) const override {
        const double v = d_.Value(0, i);
        // A missing P stays missing instead of being doubled; e.g. raw 1107 at A 0.01 is 11.07
        // kPa, returned as 22.14.
        return v < core::MissingValueLimit ? 2 * v : core::MissingValue;
    }
    double A = 0.01;

  private:
    const core::SDFdata& d_;
};

// Each test gets a fresh temporary folder, a scripted prompter that records every box and replays
// the answers set for it, and a shared object that the run reads each file into.
struct SaveAdd : ::testing::Test {
    testfiles::TempDir tmp{"saveadd"};
    core::ScriptedPrompter prompter;
    core::SDFdata shared;
    TwiceP cal{shared};
    std::string X = (tmp.dir / "X.sdf").string();

    // P (raw base + 100 × burst + sample), T, and a per-burst flag.
    testfiles::Series Fixture(float aP = 0.01f, int base = 1000) {
        testfiles::Series s;
        s.NS = 100;
        s.Iteration = 2;
        s.Items = {"P", "T", "flag"};
        s.Units = {"kPa", "C", "-"};
        s.A = {aP, 0.1f, 1.0f};
        s.B = {0.0f, 0.0f, 0.0f};
        s.Nch2 = 1;
        s.Raw = [base](int b, int c, int q) {
            // P is base + 100 × burst + sample, so burst 1, sample 7 is raw 1107 with the default
            // base; every other channel is 200 + sample, the same in every burst.
            return static_cast<int16_t>(c == 0 ? base + b * 100 + q : 200 + q);
        };
        return s;
    }
    // Wires the run to the shared object, the calculated item and the prompter; smoothing adds 1
    // and differentiation multiplies by 10, so the output shows which routine touched a channel.
    TSaveAddServices Services() {
        TSaveAddServices x;
        x.In = &shared;
        x.CalItems = &cal;
        x.Prompter = &prompter;
        x.SmoothedSuffix = "_MA";
        x.SetSmoothingParameters = [](int) { return true; };
        // Stand-ins that show which routine ran: +1 and × 10.
        x.ExecSmoothing = [](std::span<double> d) {
            for (double& v : d)
                if (v < core::MissingValueLimit) v += 1;
            return true;
        };
        x.ExecDifferential = [](std::span<double> d) {
            for (double& v : d)
                v = v < core::MissingValueLimit ? v * 10 : 0;
            return true;
        };
        return x;
    }
    // The default choice keeps P and T and writes X-1.sdf beside the source.
    TSaveAddSettings Settings() {
        TSaveAddSettings s;
        s.EditPath = (tmp.dir / "X-1.sdf").string();
        s.Observed = {true, true};
        return s;
    }
    bool Run(TSaveAddRun& run, const std::vector<std::string>& files) {
        // The first file's header is loaded before SetOutputChannels, which is given the number of
        // files and works from what the shared object holds; a failure at either step ends the run
        // without saving.
        if (!shared.ExecLoadHeader(files[0])) return false;
        shared.SDFfile = files[0];
        if (!run.SetOutputChannels(static_cast<int>(files.size()))) return false;
        return run.SaveFilesWithAddedItems(files);
    }
    static core::SDFdata Read(const std::string& path) {
        core::SDFdata r;
        EXPECT_TRUE(testfiles::OpenSeries(r, path)) << path;
        // Reserved before the tests call LoadBlockData on the returned copy.
        r.ReserveMemArea();
        return r;
    }
    // Files in the folder, so that no temporary file is left behind.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.dir))
            names.push_back(e.path().filename().string());
        // Sorted so the comparison does not depend on the order in which the directory is listed.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SaveAdd, SeparateFileWithCalculatedAndDifferentiatedItems) {
    testfiles::WriteSeries(X, Fixture());
    TSaveAddSettings s = Settings();
    s.Observed = {true, false};
    s.CalItems = {true};
    // The smoothed flags cover the observed channels first and the calculated items after them.
    s.Smoothed = {true, false, false}; // P, T, then the calculated item
    s.Differentiate = true;
    TSaveAddRun run(s, Services());
    // With a single file, the name OutputName gives equals EditPath as set.
    EXPECT_EQ(run.OutputName(X, 1), (tmp.dir / "X-1.sdf").string());
    ASSERT_TRUE(Run(run, {X}));
    EXPECT_TRUE(prompter.shown.empty());

    core::SDFdata r = Read((tmp.dir / "X-1.sdf").string());
    ASSERT_EQ(r.Nch, 3);
    ASSERT_EQ(r.Nch2, 1);
    EXPECT_EQ(r.Iteration, 2);
    const struct {
        const char *item, *unit;
        float a;
    } expect[] = {
        {"P", "kPa", 0.01f}, {"2P", "kPa", 0.01f}, {"(d/dt)P", "kPa/s", 0.01f}, {"flag", "-", 1.0f}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(r.ChItem[c], expect[c].item);
        EXPECT_EQ(r.ChScale[c], expect[c].unit);
        EXPECT_EQ(r.A[c], expect[c].a);
    }
    ASSERT_TRUE(r.LoadBlockData(1));
    // Burst 1, sample 7: P is raw 1107; 2P is 22.14 kPa, stored at A 0.01 as 2214; the derivative
    // of 11.07 kPa times 10 is 110.7, stored as 11070.
    EXPECT_EQ(r.DataInt[0][7], 1107);
    EXPECT_EQ(r.DataInt[1][7], 2214);
    EXPECT_EQ(r.DataInt[2][7], 11070); // × 10 by the derivative's stand-in
    EXPECT_EQ(r.DataInt2[0], 1010);    // the flag of burst 1
    // Only the source and the output remain, so nothing temporary is left in the folder.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"X-1.sdf", "X.sdf"}));
}

TEST_F(SaveAdd, CancelInTheFirstBurstLeavesTheSourceInBothModes) {
    testfiles::WriteSeries(X, Fixture());
    const std::string before = testfiles::ReadAll(X);
    for (bool overwrite : {false, true}) {
        TSaveAddSettings s = Settings();
        s.Overwrite = overwrite;
        TSaveAddServices x = Services();
        // Cancelled from the first poll, no burst is written: in both modes nothing is asked, the
        // source keeps its bytes, and neither an output nor a temporary file appears.
        x.IsCancelled = [] { return true; };
        TSaveAddRun run(s, x);
        EXPECT_FALSE(Run(run, {X}));
        EXPECT_TRUE(prompter.shown.empty()); // nothing written yet: no question
        EXPECT_EQ(testfiles::ReadAll(X), before) << overwrite;
        EXPECT_EQ(Listing(), std::vector<std::string>{"X.sdf"}) << overwrite;
    }
    // A cancel in the second burst asks; Yes keeps the first burst.
    TSaveAddServices x = Services();
    int polls = 0;
    // The first poll returns false and every later one true, so one burst is done before the
    // cancel.
    x.IsCancelled = [&polls] { return ++polls > 1; };
    TSaveAddRun run(Settings(), x);
    prompter.Answer(core::mrYes);
    EXPECT_FALSE(Run(run, {X}));
    ASSERT_EQ(prompter.shown.size(), 2u); // the question, then what was kept
    EXPECT_EQ(prompter.shown[0].text, "処理を中止します。処理済みデータを保存しますか。");
    EXPECT_EQ(Read((tmp.dir / "X-1.sdf").string()).Iteration, 1);
}

// A cancel after a burst was written: a separate output keeps the bursts
// done when asked to and says so in the one wording, over an older file of
// its name; No, or the source itself as the output, keeps the older file
// whole and says nothing was saved.
TEST_F(SaveAdd, CancelAfterABurstSaysWhatWasKept) {
    testfiles::WriteSeries(X, Fixture());
    const std::string before = testfiles::ReadAll(X);
    const std::string out = (tmp.dir / "X-1.sdf").string();
    const struct {
        const char* name;
        bool overwrite;
        int answer;
        // -1 marks the cases where the older output must survive untouched.
        int keptBursts; // -1: nothing kept
    } cases[] = {
        {"separate, Yes", false, core::mrYes, 1},
        {"separate, No", false, core::mrNo, -1},
        {"overwrite", true, core::mrYes, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::WriteAll(out, "an older output");
        prompter.shown.clear();
        TSaveAddSettings s = Settings();
        s.Overwrite = c.overwrite;
        TSaveAddServices x = Services();
        int polls = 0;
        x.IsCancelled = [&polls] { return ++polls > 1; };
        TSaveAddRun run(s, x);
        prompter.Answer(c.answer);
        EXPECT_FALSE(Run(run, {X}));
        ASSERT_FALSE(prompter.shown.empty());
        const auto& told = prompter.shown.back();
        EXPECT_EQ(told.type, core::MsgType::Warning);
        const std::string target = c.overwrite ? X : out;
        if (c.keptBursts > 0) {
            // One of two bursts is kept, reported in the wording used for cut sources too.
            EXPECT_EQ(told.text, "変換を中止しました。\n" + core::PartialOutputMessage(out, 1, 2, true));
            EXPECT_EQ(Read(out).Iteration, 1);
        } else {
            EXPECT_EQ(told.text,
                      "変換を中止しました。\n出力ファイルは保存していません（同名の以前のファイルはそ"
                      "のままです）。\n" +
                          target);
            EXPECT_EQ(testfiles::ReadAll(out), "an older output");
        }
        // The question comes only where a part may be kept.
        EXPECT_EQ(prompter.shown.size(), c.overwrite ? 1u : 2u);
        EXPECT_EQ(testfiles::ReadAll(X), before);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"X-1.sdf", "X.sdf"}));
    }
}

TEST_F(SaveAdd, RunEndingErrorLeavesTheSourceInOverwriteMode) {
    testfiles::WriteSeries(X, Fixture());
    const std::string before = testfiles::ReadAll(X);
    // In burst 0, P is 10 kPa, so 2P is 20 kPa, which at A 0.0001 would need raw 200000, far
    // beyond the 16-bit range.
    cal.A = 0.0001; // 2P does not fit 16 bits
    TSaveAddSettings s = Settings();
    s.Overwrite = true;
    s.CalItems = {true};
    TSaveAddRun run(s, Services());
    // No ends the run at the first out-of-range value, before the source is replaced.
    prompter.Answer(core::mrNo);
    EXPECT_FALSE(Run(run, {X}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "計算項目2Pの計算で範囲外のデータが発生しました。\n"
              "計算項目の係数A,Bの値を修正する必要があります。\nこのまま続けますか。");
    EXPECT_EQ(testfiles::ReadAll(X), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{"X.sdf"});

    // Yes writes it missing, and the answer holds for the rest of the run.
    TSaveAddRun again(s, Services());
    prompter.Answer(core::mrYes);
    EXPECT_TRUE(Run(again, {X}));
    // Two boxes in all, although every sample of 2P is out of range: after Yes the question is not
    // repeated.
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(again.isIgnoredErrors);
    core::SDFdata r = Read(X);
    ASSERT_EQ(r.Nch, 3);
    ASSERT_TRUE(r.LoadBlockData(0));
    // Channel 2 is 2P after P and T, written as the error code.
    EXPECT_EQ(r.DataInt[2][0], core::ErrCode);
}

TEST_F(SaveAdd, DifferingCoefficientsAskOnceAndYesRecodes) {
    const std::string X2 = (tmp.dir / "Y.sdf").string(), X3 = (tmp.dir / "Z.sdf").string();
    testfiles::WriteSeries(X, Fixture(0.01f));
    // Y and Z store P at A 0.1 from raw 4000 up, which is 400 kPa and more, while X, the first
    // file, has A 0.01.
    testfiles::WriteSeries(X2, Fixture(0.1f, 4000)); // P ten times coarser
    testfiles::WriteSeries(X3, Fixture(0.1f, 4000));
    const std::string out = (tmp.dir / "out").string();
    std::filesystem::create_directory(out);
    TSaveAddSettings s = Settings();
    // A trailing separator makes EditPath a folder: each output is named after its source inside
    // it, as Y-1.sdf below.
    s.EditPath = out + "/";
    TSaveAddRun run(s, Services());
    prompter.Answer(core::mrYes);
    ASSERT_TRUE(Run(run, {X, X2, X3}));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNoCancel);
    EXPECT_EQ(prompter.shown[0].text.substr(0, prompter.shown[0].text.find('\n')),
              "観測項目の係数値が異なります。");
    // Raw 4000.. × 10 does not fit 16 bits: every sample of P in Y and Z
    // (2 files × 2 bursts × 100) is counted.
    EXPECT_EQ(run.NErr_conv, 400u);
    EXPECT_EQ(prompter.shown[1].text,
              "係数A, Bの変更により、データの整数化で400個の変換エラーが発生しました。");
    core::SDFdata r = Read(out + "/Y-1.sdf");
    EXPECT_EQ(r.A[0], 0.01f);
    ASSERT_TRUE(r.LoadBlockData(0));
    // Recoded to X's A 0.01, Y's first P sample of 400 kPa would need raw 40000 and is written as
    // the error code; T, with equal coefficients in every file, keeps its raw 200.
    EXPECT_EQ(r.DataInt[0][0], core::ErrCode);
    EXPECT_EQ(r.DataInt[1][0], 200);

    // No keeps each file's own coefficients.
    TSaveAddRun keep(s, Services());
    prompter.shown.clear();
    prompter.Answer(core::mrNo);
    ASSERT_TRUE(Run(keep, {X, X2}));
    // No gives only the question: with each file's own coefficients there are no conversion errors
    // to report.
    EXPECT_EQ(prompter.shown.size(), 1u);
    core::SDFdata k = Read(out + "/Y-1.sdf");
    EXPECT_EQ(k.A[0], 0.1f);
    ASSERT_TRUE(k.LoadBlockData(0));
    EXPECT_EQ(k.DataInt[0][0], 4000);
}

TEST_F(SaveAdd, SmoothedOnlyBelowTheMissingShare) {
    // Either 4 or 5 of P's 100 samples are missing; the run smooths with 4 and writes a missing
    // value with 5.
    for (int missing : {4, 5}) {
        testfiles::Series f = Fixture();
        f.Raw = [missing](int, int c, int q) {
            return c == 0 && q < missing ? core::ErrCode : static_cast<int16_t>(100 + q);
        };
        testfiles::WriteSeries(X, f);
        TSaveAddSettings s = Settings();
        // Only the smoothed P is written, named with the _MA suffix set in Services.
        s.Observed = {false, false};
        s.Smoothed = {true};
        TSaveAddRun run(s, Services());
        ASSERT_TRUE(Run(run, {X}));
        core::SDFdata r = Read((tmp.dir / "X-1.sdf").string());
        EXPECT_EQ(r.ChItem[0], "P_MA");
        ASSERT_TRUE(r.LoadBlockData(0));
        EXPECT_EQ(r.DataInt[0][50], missing == 5 ? core::ErrCode : 250) << missing; // 1.50 kPa + 1
    }
}

TEST_F(SaveAdd, ChannelLayoutMustMatchTheFirstFile) {
    const std::string Y = (tmp.dir / "Y.sdf").string();
    testfiles::WriteSeries(X, Fixture());
    testfiles::Series other = Fixture();
    // Only a unit differs, and that already counts as a different channel layout.
    other.Units = {"Pa", "C", "-"};
    testfiles::WriteSeries(Y, other);
    TSaveAddSettings s = Settings();
    // Without a trailing separator the folder still receives the outputs, named X-1.sdf and so on.
    s.EditPath = tmp.dir.string();
    TSaveAddRun run(s, Services());
    EXPECT_FALSE(Run(run, {X, Y}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, Y + "のチャンネル情報が異なるため、処理を中止します。");
    // Files before the mismatch keep their output: X's stays, and Y gets none.
    EXPECT_TRUE(std::filesystem::exists(tmp.dir / "X-1.sdf"));
    EXPECT_FALSE(std::filesystem::exists(tmp.dir / "Y-1.sdf"));
}

TEST_F(SaveAdd, PrincipalAxisTowardsSouthWest) {
    // East and north velocities along the north-east line.
    testfiles::Series f = Fixture();
    f.Items = {"Ve", "Vn"};
    f.Units = {"cm/s", "cm/s"};
    f.A = {0.1f, 0.1f};
    f.B = {0, 0};
    f.Nch2 = 0;
    // Ve and Vn carry the same wave of ±500 raw, ±50 cm/s at A 0.1, so the motion lies on the
    // north-east line.
    f.Raw = [](int, int, int q) { return static_cast<int16_t>(std::lround(500 * std::sin(q * 0.3))); };
    testfiles::WriteSeries(X, f);
    directvel::Vtheta v;
    v.ComboBoxVeast = {{"Ve", "Vn"}, 0};
    v.ComboBoxVnorth = {{"Ve", "Vn"}, 1};
    // Index -1 chooses no vertical channel.
    v.ComboBoxVup = {{"Ve", "Vn"}, -1};
    v.Settings.EditAngleShore =
        methods::RealSetting::FromText("45"); // offshore to the north-east: the axis points south-west
    TSaveAddSettings s = Settings();
    // The velocity along the principal axis is added as Up, and Ang_p, one angle per burst, lands
    // in Nch2.
    s.PrincipalVel = s.AngP = true;
    TSaveAddServices x = Services();
    x.Vtheta = &v;
    TSaveAddRun run(s, x);
    ASSERT_TRUE(Run(run, {X}));
    core::SDFdata r = Read((tmp.dir / "X-1.sdf").string());
    ASSERT_EQ(r.Nch, 3);
    ASSERT_EQ(r.Nch2, 1);
    EXPECT_EQ(r.ChItem[2], "Up");
    EXPECT_EQ(r.ChScale[2], "cm/s");
    EXPECT_EQ(r.ChItem[3], "Ang_p");
    EXPECT_EQ(r.ChScale[3], "deg");
    ASSERT_TRUE(r.LoadBlockData(0));
    EXPECT_EQ(r.DataInt2[0], -1350);
    // The fluctuation along the south-west axis: minus √2 × the east one.
    double mean = 0;
    for (int i = 0; i < r.NS; ++i)
        mean += r.Value(0, i) / r.NS;
    // Along the south-west unit vector (−1/√2, −1/√2), equal east and north parts v project to −√2
    // × v; the tolerance allows for the 0.1 cm/s steps of the stored values.
    EXPECT_NEAR(r.Value(2, 5), -std::sqrt(2.0) * (r.Value(0, 5) - mean), 0.11);
}

TEST_F(SaveAdd, DepthAndMeanDepthInCentimetres) {
    // A still surface 5 m above a pressure sensor 1 m above the bed.
    testfiles::Series f = Fixture();
    f.Items = {"P"};
    f.Units = {"g/cm2"};
    f.A = {0.1f};
    f.B = {0};
    f.Nch2 = 0;
    f.NS = 64;
    // Per the comment above, this reading stands for 5 m of water over a sensor 1 m above the bed,
    // so the depth checked below is 600 cm.
    f.Raw = [](int, int, int) { return static_cast<int16_t>(5125); }; // 512.5 g/cm2
    testfiles::WriteSeries(X, f);
    numerics::TWaveProcessing method, velMethod{false, 0, 1, true, 0, true};
    unitwave::WaveAnalysis wave(prompter, method, velMethod);
    wave.Settings.ComboBoxInputItem = 0;
    wave.Settings.CheckBoxRemoveTrend = false;
    wave.Settings.Edith_pres = methods::RealSetting::FromText("1");
    wave.Settings.RadioGroupOutputEtaUnit = 1; // cm
    // Without RecordMWL the full depth is one channel, d_cal; with it, eta_cal holds the deviation
    // from the mean, and the mean depth goes to Nch2 as d_mean.
    for (bool record : {false, true}) {
        TSaveAddSettings s = Settings();
        s.Observed = {false};
        s.Elevation = true;
        s.RecordMWL = record;
        TSaveAddServices x = Services();
        x.Wave = &wave;
        TSaveAddRun run(s, x);
        ASSERT_TRUE(Run(run, {X}));
        core::SDFdata r = Read((tmp.dir / "X-1.sdf").string());
        ASSERT_EQ(r.Nch, 1);
        EXPECT_EQ(r.ChItem[0], record ? "eta_cal" : "d_cal");
        EXPECT_EQ(r.ChScale[0], "cm");
        ASSERT_TRUE(r.LoadBlockData(1));
        if (record) {
            EXPECT_EQ(r.B[0], 0.0f); // stored about the mean, without the offset
            EXPECT_NEAR(r.Value(0, 10), 0.0, 0.02);
            ASSERT_EQ(r.Nch2, 1);
            EXPECT_EQ(r.ChItem[1], "d_mean");
            EXPECT_EQ(r.ChScale[1], "cm");
            EXPECT_NEAR(core::PhysicalValue(r.DataInt2[0], r.A[1], r.B[1]), 600.0, 0.02);
        } else {
            EXPECT_EQ(r.Nch2, 0);
            EXPECT_NEAR(r.Value(0, 10), 600.0, 0.02);
        }
    }
}

// A source cut short, with an older output beside it: whole, cut at a burst
// boundary, inside a burst and inside its last value. The cut is told once
// with what was written; the output holds the whole bursts there and no
// more; over the source itself a cut file is not rewritten.
TEST_F(SaveAdd, SourceCutShortGivesOnlyItsWholeBursts) {
    testfiles::Series f = Fixture();
    f.Iteration = 3;
    testfiles::WriteSeries(X, f);
    const auto full = static_cast<std::uintmax_t>(testfiles::ReadAll(X).size());
    // One burst on disk is 100 samples of 2 channels plus 1 Nch2 value, 2 bytes each, 402 bytes;
    // the header is whatever remains after three of them.
    const std::uintmax_t block = (100 * 2 + 1) * 2;
    const std::uintmax_t header = full - 3 * block;
    const std::string out = (tmp.dir / "X-1.sdf").string();
    // Cut inside a burst means 100 bytes into the third burst; cut inside the last value means one
    // byte short of whole; both hold 2 bursts.
    const struct {
        const char* name;
        std::uintmax_t size;
        int held;
    } cases[] = {
        {"whole", full, 3},
        {"cut_at_burst_end", header + 2 * block, 2},
        {"cut_inside_burst", header + 2 * block + 100, 2},
        {"cut_inside_last_value", full - 1, 2},
    };
    for (const auto& c : cases) {
        for (bool overwrite : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? " overwrite" : ""));
            testfiles::WriteSeries(X, f);
            std::filesystem::resize_file(X, c.size);
            const std::string source = testfiles::ReadAll(X);
            testfiles::WriteAll(out, "an older output");
            prompter.shown.clear();
            TSaveAddSettings s = Settings();
            s.Overwrite = overwrite;
            TSaveAddServices x = Services();
            // -2 stays only if ConfirmHeader is never called; otherwise it holds the burst count
            // the header announces.
            int confirmed = -2; // the bursts the header shown to confirm holds
            x.ConfirmHeader = [&confirmed](TOutHeader& h) {
                confirmed = h.Bursts;
                return true;
            };
            TSaveAddRun run(s, x);
            // A cut file to be rewritten in place is refused before the header is asked about.
            const bool refused = overwrite && c.held < 3;
            EXPECT_EQ(Run(run, {X}), !refused);
            EXPECT_EQ(confirmed, refused ? -2 : c.held);
            // A run that ends closes with one box, as the dialog does.
            if (!refused) TellRunEnd(prompter, run.Saved);
            const std::string cut = core::CutShortText(X, 3, c.held);
            ASSERT_EQ(prompter.shown.size(), 1u);
            if (c.held == 3) {
                EXPECT_EQ(prompter.shown[0].type, core::MsgType::Information);
                EXPECT_EQ(prompter.shown[0].text,
                          "保存を終了しました。\n" + core::SourceOutputText(run.Saved.at(0)));
                EXPECT_NE(prompter.shown[0].text.find("3バーストを保存しました"), std::string::npos);
            } else {
                EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
                EXPECT_EQ(prompter.shown[0].text,
                          overwrite ? cut + "\n出力ファイルは保存していません。\n途中で切れたファイルには上書"
                                            "き保存しません。"
                                    : "保存を終了しました。\n" + cut + "\n" +
                                          core::PartialOutputMessage(out, 2, 3, true));
            }
            if (overwrite) {
                EXPECT_EQ(testfiles::ReadAll(out), "an older output");
                if (c.held < 3) {
                    EXPECT_EQ(testfiles::ReadAll(X), source);
                    EXPECT_TRUE(run.Written.empty());
                } else {
                    EXPECT_EQ(Read(X).Iteration, 3);
                }
            } else {
                EXPECT_EQ(testfiles::ReadAll(X), source);
                core::SDFdata r = Read(out);
                EXPECT_EQ(r.Iteration, c.held);
                // The written output is itself whole, so checking it for a cut gives no message.
                EXPECT_EQ(core::CutShortSDFMessage(r, out), "");
                ASSERT_TRUE(r.LoadBlockData(c.held - 1));
                // This is the last sample of the last held burst, 1000 + 100 × (held − 1) + 99,
                // e.g. 1199 when two bursts are held.
                EXPECT_EQ(r.DataInt[0][99], 1000 + (c.held - 1) * 100 + 99);
            }
            EXPECT_EQ(Listing(), (std::vector<std::string>{"X-1.sdf", "X.sdf"}));
        }
    }
}

TEST(ConvertToRaw, RangeAndMissing) {
    // (12.34 − 0) / 0.1 = 123.4, which rounds to 123.
    EXPECT_EQ(ConvertToRaw(0, 0.1, 12.34), 123);
    // (−0.25 − 1) / 0.5 = −2.5, which rounds to −3.
    EXPECT_EQ(ConvertToRaw(1, 0.5, -0.25), -3); // half away from zero
    // 5000 / 0.1 = 50000 exceeds the 16-bit range, so the error code is returned.
    EXPECT_EQ(ConvertToRaw(0, 0.1, 5000), core::ErrCode);
    // An A of zero gives the error code rather than a division.
    EXPECT_EQ(ConvertToRaw(0, 0, 1), core::ErrCode);
    EXPECT_EQ(ConvertToRaw(0, 1, core::MissingValue), core::ErrCode);
}

} // namespace
