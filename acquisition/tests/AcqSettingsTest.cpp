/*
 * Checks the settings check, which turns the window's form into a run's header and plan, along
 * with ComputeDisplayUnit and OutputPath. CheckParameters either fills TAcqHeader and TAcqPlan or
 * returns a TCheckResult with a message, a page and, for a channel cell, its row and column. Most
 * forms come from SmallRun with one setting changed.
 */
#include "acquisition/AcqSettings.h"
#include "acquisition/tests/AcqTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace dravelin {
namespace {

using testing::SmallRun;

// Each case gives a sample count, an interval and its unit index (0 µs, 1 ms, 2 s going by the
// notes), and expects a unit and a step, the step being the interval in that unit. For example,
// 512 × 100 ms = 51.2 s is under 10 min, so it shows in seconds with a step of 0.1.
TEST(DisplayUnit, LargestUnitInWhichTheBurstLastsTen) {
    struct Case {
        int32_t ns, dt;
        int unit;
        double step;
        const char* name;
    } cases[] = {
        {512, 100, 1, 0.1, "sec"},        // 51.2 s
        {36000, 1, 2, 1.0 / 3600, "hr"},  // 10 h stays in hours
        {360000, 1, 2, 1.0 / 3600, "hr"}, // 100 h: no unit beyond hours
        {600, 1, 2, 1.0 / 60, "min"},     // exactly 10 min
        {599, 1, 2, 1.0, "sec"},          // just under 10 min
        {5, 1, 1, 1.0, "msec"},           // shorter than 10 units: the sampling unit
        {1000, 50, 0, 0.05, "msec"},      // 50 ms of 50 us samples
    };
    for (const auto& c : cases) {
        // Preset to -1 so that a step the call leaves unset can't match any expected one.
        double step = -1;
        std::string unit;
        ComputeDisplayUnit(c.ns, c.dt, c.unit, step, unit);
        EXPECT_EQ(unit, c.name) << c.ns << " x " << c.dt;
        EXPECT_NEAR(step, c.step, 1e-12) << c.ns << " x " << c.dt;
    }
}

TEST(CheckParameters, FillsHeaderAndPlan) {
    // Three channels of 512 samples every 100 ms, 4 bursts 10 s apart; row 1, the second channel,
    // gets its own name, unit and factors.
    TAcqForm f = SmallRun("a.sdf", 3, 512, 100, 4, 10);
    f.DataPath = "/data/";
    f.MemoLines = {"line 1", "行2"};
    f.Rows[1] = {"Wave", "cm", "0.5", "-2"};
    TAcqHeader h;
    TAcqPlan p;
    ASSERT_TRUE(CheckParameters(f, h, p).Ok);
    EXPECT_EQ(h.FileName, "/data/a.sdf");
    EXPECT_EQ(h.Nch, 3);
    EXPECT_EQ(h.NS, 512);
    EXPECT_EQ(h.Iteration, 4);
    EXPECT_EQ(h.DT, 100);
    EXPECT_EQ(h.SampInterUnit, 1);
    // Header unit codes differ from the form's indexes: the ms index 1 stays 1, but the burst
    // unit's seconds index 0 becomes 2.
    EXPECT_EQ(h.BurstInterUnit, 2);
    // Memo lines are joined with CR LF, and non-ASCII text is kept as it is.
    EXPECT_EQ(h.Comment, "line 1\r\n行2");
    EXPECT_EQ(h.ChItem[1], "Wave");
    EXPECT_EQ(h.ChScale[1], "cm");
    EXPECT_FLOAT_EQ(h.A[1], 0.5f);
    EXPECT_FLOAT_EQ(h.B[1], -2.f);
    EXPECT_EQ(h.Data.size(), 512u * 3);
    // A 10 s burst interval becomes 10000 ms, 100 ms of sampling becomes 100000 µs, and a 51.2 s
    // burst is shown in seconds.
    EXPECT_DOUBLE_EQ(p.BurstIntervalMs, 10000);
    EXPECT_FLOAT_EQ(p.AiDT, 100000.f);
    EXPECT_EQ(p.TriggerKind, 0);
    EXPECT_EQ(p.DisplayUnit, "sec");
}

TEST(CheckParameters, UnitsAndStartConditions) {
    TAcqHeader h;
    TAcqPlan p;
    TAcqForm f = SmallRun("a.sdf", 1, 10, 5, 1, 2);
    // The same header and plan are reused by each of the three checks below.
    f.SampUnitIndex = 0;  // sec
    f.BurstUnitIndex = 1; // min
    f.WaitTimeText = "1.5";
    ASSERT_TRUE(CheckParameters(f, h, p).Ok);
    // Seconds are header code 2: 5 s is 5e6 µs, 2 min is 120000 ms and the 1.5 s wait is 1500 ms.
    EXPECT_EQ(h.SampInterUnit, 2);
    EXPECT_FLOAT_EQ(p.AiDT, 5e6f);
    EXPECT_DOUBLE_EQ(p.BurstIntervalMs, 120000);
    EXPECT_EQ(p.WaitTimeMs, 1500);

    f.SampUnitIndex = 2; // μs
    f.TriggerChoice = tcTtl;
    ASSERT_TRUE(CheckParameters(f, h, p).Ok);
    EXPECT_EQ(h.SampInterUnit, 0);
    EXPECT_FLOAT_EQ(p.AiDT, 5.f);
    EXPECT_EQ(p.TriggerKind, 1);
    EXPECT_EQ(p.WaitTimeMs, 0); // only an elapsed-time start waits

    f.TriggerChoice = tcLevel;
    f.TriggerLevelText = "0.25";
    ASSERT_TRUE(CheckParameters(f, h, p).Ok);
    EXPECT_EQ(p.TriggerKind, 3);
    EXPECT_EQ(p.TriggerChannel, 0);
    EXPECT_FLOAT_EQ(p.TriggerLevel, 0.25f);
}

// The limit on samples × channels is 53687091: 32 × 1000 passes, and one channel of 53687092
// samples is refused.
TEST(CheckParameters, BurstSizeLimitIsCheckedIn64Bits) {
    TAcqHeader h;
    TAcqPlan p;
    EXPECT_TRUE(CheckParameters(SmallRun("a.sdf", 32, 1000, 1, 1, 1), h, p).Ok);
    TAcqHeader refused;
    TCheckResult r = CheckParameters(SmallRun("a.sdf", 1, 53687092, 1, 1, 1), refused, p);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message,
              "サンプリング数が多過ぎます。\nサンプリング個数×チャンネル数を53687091以下にして下さい。");
    // 2^31 / 32 + 1 samples of 32 channels would wrap a 32-bit product
    r = CheckParameters(SmallRun("a.sdf", 32, 67108865, 1, 1, 1), refused, p);
    // 67108865 × 32 = 2147483680, which is 2^31 + 32; only a 64-bit product keeps it above the
    // limit.
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("53687091"), std::string::npos);
    EXPECT_TRUE(refused.Data.empty()); // nothing allocated for a refused run
}

// Each case breaks one rule of a valid two-channel form and expects the message and the page
// index; the workbook case expects -1.
TEST(CheckParameters, Refusals) {
    struct Case {
        const char* what;
        void (*change)(TAcqForm&);
        const char* message;
        int page;
    } cases[] = {
        {"workbook with 2 bursts",
         [](TAcqForm& f) {
             f.FileType = ftExcel;
             f.FileNameText = "a.xlsx";
             f.IterationText = "2";
         },
         "この形式はバースト記録回数が1以外では利用できません。", -1},
        {"trigger channel beyond the channels",
         [](TAcqForm& f) {
             f.TriggerChoice = tcLevel;
             // Only two channels are measured, so channel 3 is out of range.
             f.TriggerChannel = 3;
         },
         "トリガーチャンネルは計測チャンネルでなければなりません。\nトリガーチャンネルか計測チャンネル数を変"
         "更して下さい。",
         1},
        {"burst interval not an integer", [](TAcqForm& f) { f.BurstIntervalText = "1.5"; },
         "バースト時間間隔は0以上の整数で設定して下さい。", 1},
        {"sampling interval not an integer", [](TAcqForm& f) { f.SIntervalText = "abc"; },
         "サンプリング時間間隔は1以上の整数で設定して下さい。", 1},
        {"sampling interval zero", [](TAcqForm& f) { f.SIntervalText = "0"; },
         "サンプリング時間間隔は1以上の整数で設定して下さい。", 1},
        {"sample count zero", [](TAcqForm& f) { f.NSText = "0"; },
         "サンプリング個数は1以上の整数で設定して下さい。", 1},
        {"burst count beyond 16 bits", [](TAcqForm& f) { f.IterationText = "40000"; },
         "バースト記録回数は1から32767までの整数で設定して下さい。", 1},
        {"negative wait", [](TAcqForm& f) { f.WaitTimeText = "-1"; }, "計測待ち時間が間違っています。", 1},
    };
    for (const auto& c : cases) {
        TAcqForm f = SmallRun("a.sdf", 2, 100, 10, 1, 1);
        c.change(f);
        TAcqHeader h;
        TAcqPlan p;
        TCheckResult r = CheckParameters(f, h, p);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_EQ(r.Message, c.message) << c.what;
        EXPECT_EQ(r.Page, c.page) << c.what;
    }
}

// The file a run writes: a name in the chosen folder, a name typed in full
// that file itself (never joined onto the folder), a name with a folder of
// its own below the chosen one, and with no folder chosen the working
// folder's file.
TEST(OutputPath, ANameTypedInFullIsThatFile) {
    const std::string working = std::filesystem::current_path().string();
    const struct {
        const char* dataPath;
        const char* name;
        std::string file;
    } cases[] = {
        {"/tmp/a/", "t.tsd", "/tmp/a/t.tsd"},
        {"/tmp/a/", "/tmp/b/t.tsd", "/tmp/b/t.tsd"},
        {"/tmp/a/", "/tmp/b/../c/t.tsd", "/tmp/c/t.tsd"},
        {"", "/tmp/b/t.tsd", "/tmp/b/t.tsd"},
        {"/tmp/a/", "sub/t.tsd", "/tmp/a/sub/t.tsd"},
        {"", "t.tsd", working + "/t.tsd"},
    };
    // The third case shows that a full name is normalized, its .. dropped together with the folder
    // before it.
    for (const auto& c : cases)
        EXPECT_EQ(OutputPath(c.dataPath, c.name), c.file) << c.dataPath << " + " << c.name;
    // The check of a run writes there too.
    TAcqForm f = SmallRun("/tmp/b/t.sdf", 1, 100, 1, 1, 1);
    f.DataPath = "/tmp/a/";
    TAcqHeader h;
    TAcqPlan p;
    ASSERT_TRUE(CheckParameters(f, h, p).Ok);
    EXPECT_EQ(h.FileName, "/tmp/b/t.sdf");
}

TEST(CheckParameters, BadChannelCellIsMarked) {
    TAcqForm f = SmallRun("a.sdf", 3, 100, 10, 1, 1);
    // Rows[2] is the third channel and B is its fourth field; the result names page 2, grid row 3
    // and column 4.
    f.Rows[2].B = "x";
    TAcqHeader h;
    TAcqPlan p;
    TCheckResult r = CheckParameters(f, h, p);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "チャンネルパラメータが間違っています。");
    EXPECT_EQ(r.Page, 2);
    EXPECT_EQ(r.Row, 3);
    EXPECT_EQ(r.Col, 4);
    EXPECT_EQ(h.ChItem[0], "Ch.1"); // the header is left as it was
}

} // namespace
} // namespace dravelin
