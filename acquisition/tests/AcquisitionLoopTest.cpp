/*
 * Drives TAcquisition by hand against the simulated device on a manual clock and checks what
 * reaches the device, the view and the file. The fixture builds the clock, device, recording view,
 * acquisition and a writer that wraps the file library writer and advances the clock 2 s per
 * written burst. Writes therefore use up time on the same clock that schedules bursts. Each test
 * prepares a form through CheckParameters into the acquisition's Header and Plan, calls Start,
 * then ticks with RunUntilIdle or RunUntil, advancing the clock before each tick. Several tests
 * stop runs with RequestStop at different stages, each in its own temporary folder.
 */
#include "acquisition/Acquisition.h"
#include "acquisition/FileLibWriter.h"
#include "acquisition/SimulatedAio.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "core/SDFdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dravelin {
namespace {

using testing::RecordingView;
using testing::SmallRun;
namespace fs = std::filesystem;

// Writes through the file writers and takes `writeMs` of the driven clock.
class SlowWriter : public TBurstWriter {
  public:
    SlowWriter(TManualClock& clock, double writeMs) : clock_(clock), writeMs_(writeMs) {}
    // The clock moves only after the burst is on disk, so the acquisition sees the write's time at
    // its next tick.
    void WriteBurst(TAcqHeader& h, int k) override {
        written.push_back(k);
        inner.WriteBurst(h, k);
        clock_.Advance(writeMs_);
    }
    // Counted so that a stop before any burst can be shown to finish no file.
    void FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) override {
        ++finishes;
        inner.FinishStoppedFile(h, reading, sampleCount, burstCount);
    }
    void NewRun(const TAcqHeader& h) override { inner.NewRun(h); }
    void PutInPlace() override { inner.PutInPlace(); }
    void ReadBack(core::SourceReport& r, int64_t paddedFrom) const override { inner.ReadBack(r, paddedFrom); }
    std::string KeptText(const std::string& what) const override { return inner.KeptText(what); }
    std::vector<int> written;
    int finishes = 0;
    // Declared before inner, which takes it, since members are built in declaration order.
    core::ScriptedPrompter prompter;
    TFileLibWriter inner{prompter};

  private:
    TManualClock& clock_;
    double writeMs_;
};

class AcquisitionLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        // Named by process id and test name so that concurrent test processes and tests don't
        // share a folder; it is emptied first in case an earlier run left it.
        dir = fs::temp_directory_path() / ("dravelin_loop_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A fixed start time, checked later against the SDF header's StartTime.
        acq.Now = [] { return core::EncodeDateTime(2024, 5, 6, 7, 8, 9); };
        acq.SetWriter(&writer);
        ASSERT_TRUE(acq.SetUpDevice(TSimulatedAio::kDeviceName, 0, 0));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string File(const char* name) const { return (dir / name).string(); }

    bool Prepare(const TAcqForm& f) {
        // Checks straight into the acquisition's Header and Plan; a refusal fails the test and
        // prints its message.
        TCheckResult r = CheckParameters(f, acq.Header, acq.Plan);
        EXPECT_TRUE(r.Ok) << r.Message;
        return r.Ok;
    }
    // Advances the clock by stepMs before every tick until the run ends.
    void RunUntilIdle(double stepMs, int maxTicks = 100000) {
        // maxTicks bounds a run that would never end; the assert then fails instead of hanging.
        for (int i = 0; i < maxTicks && acq.Running(); ++i) {
            clock.Advance(stepMs);
            acq.Tick();
        }
        ASSERT_FALSE(acq.Running());
    }
    template <typename Pred> void RunUntil(Pred pred, double stepMs, int maxTicks = 100000) {
        // Stops when the predicate holds or the run ends; the predicate must hold in the end.
        for (int i = 0; i < maxTicks && acq.Running() && !pred(); ++i) {
            clock.Advance(stepMs);
            acq.Tick();
        }
        ASSERT_TRUE(pred());
    }
    // Sample `sample` of channel `channel` in burst `burst` (from 0), sampled
    // every aiDTus microseconds from that burst's start on the clock.
    int16_t Expected(int channel, long sample, double aiDTus, int burst = 0) const {
        // SamplingStarts are clock milliseconds, hence the 1e-3 to get seconds; for example,
        // sample 3 at 100000 µs adds 0.3 s.
        const double t =
            dev.SamplingStarts.at(static_cast<std::size_t>(burst)) * 1e-3 + sample * aiDTus * 1e-6;
        // Volts × 1000, rounded: thousandths of a volt as the record's int16.
        return static_cast<int16_t>(std::lround(TSimulatedAio::Volts(channel, t) * 1000));
    }

    fs::path dir;
    // Members are built in declaration order: dev, acq and writer take references to members above
    // them, so this order must stay.
    TManualClock clock;
    TSimulatedAio dev{clock};
    RecordingView view;
    TAcquisition acq{dev, clock, view};
    SlowWriter writer{clock, 2000};
};

TEST_F(AcquisitionLoop, BurstsKeepTheirScheduleWhileWritingTakesTime) {
    // 100 samples every 10 ms: each burst lasts 1 s, each write 2 s.
    ASSERT_TRUE(Prepare(SmallRun(File("s.sdf"), 1, 100, 10, 3, 10)));
    ASSERT_TRUE(acq.Start());
    // 50 ms steps; the starts still land at 0, 10000 and 20000 ms although each write takes 2 s of
    // the 10 s interval.
    RunUntilIdle(50);
    ASSERT_EQ(dev.StartTimes.size(), 3u);
    EXPECT_DOUBLE_EQ(dev.StartTimes[0] - acq.StartTick(), 0);
    EXPECT_DOUBLE_EQ(dev.StartTimes[1] - acq.StartTick(), 10000);
    EXPECT_DOUBLE_EQ(dev.StartTimes[2] - acq.StartTick(), 20000);
    EXPECT_EQ(writer.written, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view.endings, 1);
    EXPECT_EQ(view.Panel(0), "保存しました");
    EXPECT_TRUE(acq.DeviceInitialized()); // closed and set up again after the last burst
    // The whole run tells its file once, with its bursts.
    ASSERT_EQ(view.saved.size(), 1u);
    EXPECT_TRUE(view.saved[0].Whole());
    EXPECT_EQ(RunSavedText(view.saved[0]), "出力ファイルに3バーストを保存しました。\n" + File("s.sdf"));

    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(File("s.sdf")));
    EXPECT_EQ(sdf.Iteration, 3);
    EXPECT_EQ(sdf.StartTime, core::EncodeDateTime(2024, 5, 6, 7, 8, 9));
}

TEST_F(AcquisitionLoop, ShortIntervalStartsEachBurstAfterTheWrite) {
    // With a burst interval of 0, each next burst is already overdue once the previous one is
    // written.
    ASSERT_TRUE(Prepare(SmallRun(File("s.sdf"), 1, 100, 10, 3, 0)));
    ASSERT_TRUE(acq.Start());
    RunUntilIdle(50);
    ASSERT_EQ(dev.StartTimes.size(), 3u);
    // 1 s of sampling, 2 s of writing, then the overdue burst starts at once
    EXPECT_NEAR(dev.StartTimes[1] - dev.StartTimes[0], 3000, 100);
    EXPECT_NEAR(dev.StartTimes[2] - dev.StartTimes[1], 3000, 100);
}

TEST_F(AcquisitionLoop, RecordedSamplesAreThousandthsOfTheSignal) {
    dev.SamplesPerPoll = 7;
    // Three channels, 40 samples every 100 ms, so Expected gets 100000 µs.
    ASSERT_TRUE(Prepare(SmallRun(File("v.sdf"), 3, 40, 100, 1, 1)));
    ASSERT_TRUE(acq.Start());
    RunUntilIdle(10);
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(File("v.sdf")));
    sdf.SDFfile = File("v.sdf");
    sdf.ReserveMemArea();
    ASSERT_TRUE(sdf.LoadSDFData(0));
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 40; ++s)
            ASSERT_EQ(sdf.DataInt[c][s], Expected(c, s, 100000)) << c << "," << s;
    // sample 3 of channel 2 at 0.3 s: 2 V × sin(2π × 0.3 Hz × 0.3 s) = 1.0717 V
    EXPECT_EQ(sdf.DataInt[2][3], 1072);
    // 40 samples arrive 7 at a time
    ASSERT_EQ(view.arrived.size(), 6u);
    // Five full batches of 7 reach sample 35, leaving 5.
    EXPECT_EQ(view.arrived.back().first, 35);
    EXPECT_EQ(view.arrived.back().count, 5);
}

TEST_F(AcquisitionLoop, StopInSecondBurstLeavesTwoBurstsTheSecondPadded) {
    // Two channels of 50 samples every 10 ms, 10 per poll; the run is stopped once 20 samples of
    // the second burst are in.
    dev.SamplesPerPoll = 10;
    ASSERT_TRUE(Prepare(SmallRun(File("p.sdf"), 2, 50, 10, 5, 1)));
    // An older file of the same name, so the report tells that it was replaced.
    std::ofstream(File("p.sdf")) << "an older file";
    ASSERT_TRUE(acq.Start());
    RunUntil([&] { return acq.BurstCount() == 2 && acq.SampleCount() == 20; }, 100);
    acq.RequestStop();
    EXPECT_TRUE(acq.Running()); // Stop only sets the flag
    // The next tick ends the run and writes the partial burst.
    acq.Tick();
    EXPECT_FALSE(acq.Running());
    // The status keeps its short state; the report says what the file
    // holds and what it replaced.
    EXPECT_EQ(view.Panel(0), "変換中止");
    ASSERT_EQ(view.saved.size(), 1u);
    EXPECT_EQ(RunSavedText(view.saved[0]),
              "計測を中止しました。\n出力ファイルには5バーストのうち初めの2バーストを保存しました。"
              "2バースト目は50サンプルのうち初めの20サンプルだけで、残りを欠測値としました"
              "（同名の以前のファイルを置き換えました）。\n" +
                  File("p.sdf"));
    EXPECT_TRUE(acq.DeviceInitialized());
    EXPECT_TRUE(dev.IsOpen());

    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(File("p.sdf")));
    EXPECT_EQ(sdf.Iteration, 2);
    sdf.SDFfile = File("p.sdf");
    sdf.ReserveMemArea();
    ASSERT_TRUE(sdf.LoadSDFData(1));
    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 20; ++s)
            EXPECT_EQ(sdf.DataInt[c][s], Expected(c, s, 10000, 1));
        // From sample 20 on, every value is the missing-data code.
        for (int s = 20; s < 50; ++s)
            EXPECT_EQ(sdf.DataInt[c][s], core::ErrCode);
    }
    // NRecPm × 256 bytes plus exactly two burst blocks, so the file holds no space for the three
    // bursts never recorded.
    EXPECT_EQ(fs::file_size(File("p.sdf")), sdf.NRecPm() * 256u + 2u * sdf.LRecBlock());
}

TEST_F(AcquisitionLoop, StopInSecondBurstOfATextRecord) {
    dev.SamplesPerPoll = 10;
    // One channel of 30 samples, stopped after 10 samples of burst 2.
    TAcqForm f = SmallRun(File("p.tsd"), 1, 30, 10, 5, 1);
    f.FileType = ftTSD;
    ASSERT_TRUE(Prepare(f));
    ASSERT_TRUE(acq.Start());
    RunUntil([&] { return acq.BurstCount() == 2 && acq.SampleCount() == 10; }, 100);
    acq.RequestStop();
    acq.Tick();
    ASSERT_FALSE(acq.Running());
    std::ifstream in(File("p.tsd"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // CR is stripped so lines compare the same whether the file uses CR LF or LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[4], "2"); // bursts in the file
    std::vector<std::size_t> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("No.", 0) == 0) blocks.push_back(i);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(lines[blocks[1]], "No.2");
    // The second block's 30 sample lines, padding included, end the file.
    EXPECT_EQ(lines.size(), blocks[1] + 1 + 30);
    // Line blocks[1] + 10 is sample 9, the last one recorded.
    EXPECT_EQ(lines[blocks[1] + 10], std::to_string(Expected(0, 9, 10000, 1)));
    EXPECT_EQ(lines[blocks[1] + 11], "-32768"); // padded from the interrupted sample on
    EXPECT_EQ(lines.back(), "-32768");
}

TEST_F(AcquisitionLoop, StopBeforeAPendingWriteKeepsThatBurst) {
    // One poll of 50 fills a whole burst, so the run reaches WritePending after burst 2 with all
    // its samples.
    dev.SamplesPerPoll = 50;
    ASSERT_TRUE(Prepare(SmallRun(File("w.sdf"), 1, 50, 10, 5, 1)));
    ASSERT_TRUE(acq.Start());
    RunUntil([&] { return acq.State() == TAcquisition::TState::WritePending && acq.BurstCount() == 2; }, 100);
    acq.RequestStop();
    acq.Tick();
    EXPECT_FALSE(acq.Running());
    // The pending burst is still written before the run ends.
    EXPECT_EQ(writer.written, (std::vector<int>{0, 1}));
    ASSERT_EQ(view.saved.size(), 1u);
    EXPECT_EQ(RunSavedText(view.saved[0]),
              "計測を中止しました。\n出力ファイルには5バーストのうち初めの2バーストを保存しました。\n" +
                  File("w.sdf"));
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(File("w.sdf")));
    EXPECT_EQ(sdf.Iteration, 2);
    sdf.SDFfile = File("w.sdf");
    sdf.ReserveMemArea();
    ASSERT_TRUE(sdf.LoadSDFData(1));
    EXPECT_EQ(sdf.DataInt[0][49], Expected(0, 49, 10000, 1));
}

TEST_F(AcquisitionLoop, StopDuringTheInitialWaitWritesNoFile) {
    TAcqForm f = SmallRun(File("n.sdf"), 1, 10, 10, 2, 1);
    f.WaitTimeText = "5";
    ASSERT_TRUE(Prepare(f));
    ASSERT_TRUE(acq.Start());
    EXPECT_EQ(acq.State(), TAcquisition::TState::Waiting);
    // Twenty ticks of 100 ms: 2 s of the 5 s wait pass, so 3 s remain on the countdown.
    for (int i = 0; i < 20; ++i) {
        clock.Advance(100);
        acq.Tick();
    }
    EXPECT_EQ(view.Panel(1), "開始まであと00:00:03");
    acq.RequestStop();
    acq.Tick();
    EXPECT_FALSE(acq.Running());
    // No burst started, no file was finished and none was created.
    EXPECT_TRUE(dev.StartTimes.empty());
    EXPECT_EQ(writer.finishes, 0);
    EXPECT_FALSE(fs::exists(File("n.sdf")));
}

TEST_F(AcquisitionLoop, StopDuringASecondRunsWaitLeavesTheFirstFile) {
    dev.SamplesPerPoll = 10;
    ASSERT_TRUE(Prepare(SmallRun(File("r.sdf"), 1, 10, 10, 1, 1)));
    ASSERT_TRUE(acq.Start());
    RunUntilIdle(10);
    auto bytes = [&] {
        std::ifstream in(File("r.sdf"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = bytes();

    // Second run on the same file with a 2 s wait, stopped 0.5 s in; r.sdf must keep the first
    // run's bytes.
    TAcqForm f = SmallRun(File("r.sdf"), 1, 10, 10, 3, 1);
    f.WaitTimeText = "2";
    ASSERT_TRUE(Prepare(f));
    ASSERT_TRUE(acq.Start());
    clock.Advance(500);
    acq.Tick();
    acq.RequestStop();
    acq.Tick();
    EXPECT_FALSE(acq.Running());
    EXPECT_EQ(bytes(), first);
    // Nothing of the second run was saved, and the first file stays.
    ASSERT_EQ(view.saved.size(), 2u);
    EXPECT_EQ(
        RunSavedText(view.saved[1]),
        "計測を中止しました。\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" +
            File("r.sdf"));
}

TEST_F(AcquisitionLoop, WaitBeforeTheFirstBurst) {
    TAcqForm f = SmallRun(File("t.sdf"), 1, 10, 10, 1, 1);
    f.WaitTimeText = "1.5";
    ASSERT_TRUE(Prepare(f));
    // The clock before Start; the first burst must begin exactly 1500 ms later, which 10 ms steps
    // reach.
    const double t0 = clock.NowMs();
    ASSERT_TRUE(acq.Start());
    RunUntilIdle(10);
    ASSERT_EQ(dev.StartTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(dev.StartTimes[0] - t0, 1500);
    EXPECT_TRUE(view.ShowedState("計測待ち"));
}

TEST_F(AcquisitionLoop, FailingBurstStartEndsTheRunLikeStop) {
    dev.SamplesPerPoll = 10;
    // The first StartAi goes through and the later ones fail with code 7, so only the first burst
    // is sampled.
    dev.InjectFailure("StartAi", 7, /*skip=*/1, /*times=*/1000);
    ASSERT_TRUE(Prepare(SmallRun(File("f.sdf"), 1, 10, 10, 5, 1)));
    ASSERT_TRUE(acq.Start());
    // The run must end on its own here, with no RequestStop.
    RunUntilIdle(100, 1000);
    EXPECT_EQ(acq.BurstCount(), 1);
    EXPECT_EQ(view.Panel(1), "変換開始エラー 7 : Simulated failure");
    EXPECT_TRUE(acq.DeviceInitialized()); // Start is usable again
    // One finish call closes the file with the single burst it has.
    EXPECT_EQ(writer.finishes, 1);
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(File("f.sdf")));
    EXPECT_EQ(sdf.Iteration, 1);
}

TEST_F(AcquisitionLoop, FailedPollIsRetried) {
    dev.SamplesPerPoll = 5;
    dev.InjectFailure("GetAiSamplingCount", 9, 1);
    ASSERT_TRUE(Prepare(SmallRun(File("q.sdf"), 1, 10, 10, 1, 1)));
    ASSERT_TRUE(acq.Start());
    clock.Advance(10);
    acq.Tick(); // 5 samples
    acq.Tick(); // fails
    EXPECT_EQ(view.Panel(1), "メモリ内格納サンプリング数の取得エラー 9 : Simulated failure");
    // A failed poll leaves the run going, and the next tick polls again.
    EXPECT_TRUE(acq.Running());
    RunUntilIdle(10);
    EXPECT_EQ(writer.written, (std::vector<int>{0}));
}

TEST_F(AcquisitionLoop, TriggerWaitIsShownUntilTheConditionIsMet) {
    // TriggerPolls 3 keeps the trigger condition unmet for the first ticks below.
    dev.TriggerPolls = 3;
    dev.SamplesPerPoll = 10;
    TAcqForm f = SmallRun(File("g.sdf"), 1, 10, 10, 1, 1);
    f.TriggerChoice = tcTtl;
    ASSERT_TRUE(Prepare(f));
    ASSERT_TRUE(acq.Start());
    clock.Advance(10);
    acq.Tick();
    EXPECT_EQ(view.Panel(0), "トリガー待ち");
    // The burst is already counted while its trigger is still awaited.
    EXPECT_EQ(acq.BurstCount(), 1);
    acq.Tick();
    EXPECT_EQ(view.Panel(0), "トリガー待ち");
    EXPECT_TRUE(view.arrived.empty());
    RunUntilIdle(10);
    EXPECT_TRUE(view.ShowedState("1回目計測中"));
    // 10 samples per poll fill the 10-sample burst in one arrival.
    EXPECT_EQ(view.arrived.size(), 1u);
}

TEST_F(AcquisitionLoop, SamplingConditionsInOrderAndRefused) {
    TAcqForm f = SmallRun(File("c.sdf"), 2, 10, 10, 1, 1);
    f.TriggerChoice = tcLevel;
    ASSERT_TRUE(Prepare(f));
    // Cleared so that only the calls made by SetSamplingConditions are compared.
    dev.Calls.clear();
    ASSERT_TRUE(acq.SetSamplingConditions());
    // With a level start, SetAiStartLevelEx comes just before SetAiStartTrigger.
    EXPECT_EQ(dev.Calls,
              (std::vector<std::string>{"SetAiChannels", "SetAiMemoryType", "SetAiClockType",
                                        "SetAiSamplingClock", "SetAiStartLevelEx", "SetAiStartTrigger",
                                        "SetAiStopTrigger", "SetAiStopTimes", "SetAiEvent"}));
    EXPECT_EQ(dev.Channels(), 2);
    // The 10 ms interval reaches the device as 10000 µs, and start trigger 3 is the plan's
    // TriggerKind for a level start.
    EXPECT_FLOAT_EQ(dev.SamplingClock(), 10000.f);
    EXPECT_EQ(dev.StartTrigger(), 3);

    dev.InjectFailure("SetAiStopTimes", 4);
    // A failing setter makes Start refuse, and the run never begins.
    EXPECT_FALSE(acq.Start());
    EXPECT_FALSE(acq.Running());
    EXPECT_EQ(view.Panel(1), "サンプリング回数設定エラー 4 : Simulated failure");
}

TEST(DeviceSetUp, SearchOpenRangesAndChannelLimits) {
    TManualClock clock;
    TSimulatedAio dev(clock);
    RecordingView view;
    TAcquisition acq(dev, clock, view);
    // The simulated device is the only one found.
    auto found = acq.SearchDevices();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name, "AIO000");

    // An unknown name leaves no device set up.
    EXPECT_FALSE(acq.SetUpDevice("AIO999", 0, 0));
    EXPECT_EQ(view.Panel(1), "デバイス未設定");
    EXPECT_FALSE(acq.DeviceInitialized());

    // Range 28 reaches the device as code 100 and counts as current; input method 1 gives a limit
    // of 16 channels, method 0 below gives 32.
    ASSERT_TRUE(acq.SetUpDevice("AIO000", 28, 1)); // 0 - +20mA, differential
    EXPECT_EQ(dev.Range(), 100);
    EXPECT_TRUE(view.isCurrent);
    EXPECT_EQ(view.limit, 16);
    EXPECT_EQ(view.Panel(1), "正常終了");
    // Range 16 becomes code 51, a voltage range.
    ASSERT_TRUE(acq.SetRange(16));
    EXPECT_EQ(dev.Range(), 51);
    EXPECT_FALSE(view.isCurrent);
    EXPECT_EQ(view.Panel(1), "0 - +5Vに設定");
    ASSERT_TRUE(acq.SetInputMethod(0));
    EXPECT_EQ(view.limit, 32);

    // A failed reset leaves the device not initialized even after the earlier set-up.
    dev.InjectFailure("ResetDevice", 3);
    EXPECT_FALSE(acq.SetUpDevice("AIO000", 0, 0));
    EXPECT_EQ(view.Panel(1), "リセットエラー 3 : Simulated failure");
    EXPECT_FALSE(acq.DeviceInitialized());
}

} // namespace
} // namespace dravelin
