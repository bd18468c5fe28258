// A recording never costs an older file or what was recorded: each run
// records beside its output and puts the recording in place at its end;
// faults staged in a forked child (a full disk as a file-size limit, a
// read-only folder or file system, a folder removed, a kill) leave the older
// file byte for byte and what was recorded on disk under the name the box
// gives.
#include "acquisition/Acquisition.h"
#include "acquisition/FileLibWriter.h"
#include "acquisition/SimulatedAio.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/SeriesReadBack.h"
#include "core/SourceReport.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/ReadBackFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace dravelin {
namespace {

using testing::RecordingView;
using testing::SmallRun;
namespace fs = std::filesystem;

const std::string kOlder = "an older file of this name, kept byte for byte\n";

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The recordings in `dir` (any of this name's), sorted.
std::vector<std::string> RecordingsIn(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".recording-") != std::string::npos)
            found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// What a child told through a pipe, and how it ended.
struct ChildRun {
    std::string told;
    testfiles::ChildEnd end;
};

// Runs `body` in a forked child (with a file-size limit if >= 0) and gives
// back the text it returned; a child killed on the way tells what it wrote
// before.
ChildRun RunReporting(const std::function<std::string(int out)>& body, int64_t fileSizeLimit = -1) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    ChildRun run;
    run.end = testfiles::RunInChild(
        [&] {
            ::close(fds[0]);
            const std::string text = body(fds[1]);
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fds[1]);
            return 0;
        },
        fileSizeLimit);
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        run.told.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    return run;
}

// The writer of the program, which a test may kill before it puts its
// recording in place.
class KillableWriter : public TBurstWriter {
  public:
    void WriteBurst(TAcqHeader& h, int k) override { inner.WriteBurst(h, k); }
    void FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) override {
        inner.FinishStoppedFile(h, reading, sampleCount, burstCount);
    }
    void NewRun(const TAcqHeader& h) override { inner.NewRun(h); }
    void PutInPlace() override {
        if (killBeforePlacing) ::raise(SIGKILL);
        inner.PutInPlace();
    }
    void ReadBack(core::SourceReport& r, int64_t paddedFrom) const override { inner.ReadBack(r, paddedFrom); }
    std::string KeptText(const std::string& what) const override { return inner.KeptText(what); }

    bool killBeforePlacing = false;
    core::ScriptedPrompter prompter;
    TFileLibWriter inner{prompter};
};

class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("dravelin_rec_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all); // reachable by the unprivileged user of a child
        acq.Now = [] { return core::EncodeDateTime(2024, 5, 6, 7, 8, 9); };
        acq.SetWriter(&writer);
        dev.SamplesPerPoll = 250;
        ASSERT_TRUE(acq.SetUpDevice(TSimulatedAio::kDeviceName, 0, 0));
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::all, ec);
        fs::remove_all(dir, ec);
    }

    // 1 channel of 1000 samples (2000 bytes a burst in an SDF file), one
    // burst a minute; a workbook holds one burst.
    bool Prepare(const std::string& file, int type, int intervalSec = 60) {
        TAcqForm f = SmallRun(file, 1, 1000, 10, type == ftExcel ? 1 : 3, intervalSec);
        f.FileType = type;
        const TCheckResult r = CheckParameters(f, acq.Header, acq.Plan);
        EXPECT_TRUE(r.Ok) << r.Message;
        return r.Ok;
    }
    void RunUntilIdle() {
        for (int i = 0; i < 100000 && acq.Running(); ++i) {
            clock.Advance(100);
            acq.Tick();
        }
    }
    template <typename Pred> void RunUntil(Pred pred) {
        for (int i = 0; i < 100000 && acq.Running() && !pred(); ++i) {
            clock.Advance(100);
            acq.Tick();
        }
    }
    // What the view showed, for a child to tell its parent.
    std::string Told() const {
        std::string t;
        for (const std::string& e : view.errors)
            t += "error:" + e + "\x1f";
        return t + "panel0:" + view.Panel(0) + "\x1fpanel1:" + view.Panel(1);
    }

    fs::path dir;
    TManualClock clock;
    TSimulatedAio dev{clock};
    RecordingView view;
    TAcquisition acq{dev, clock, view};
    KillableWriter writer;
};

const char* Ext(int type) {
    return type == ftSDF ? ".sdf" : type == ftTSD ? ".tsd" : ".xlsx";
}

TEST_F(Recording, TheOlderFileStaysUntilTheRecordingIsPutInPlace) {
    for (const int type : {ftSDF, ftTSD, ftExcel}) {
        SCOPED_TRACE(type);
        const std::string file = (dir / (std::string("rec") + Ext(type))).string();
        std::ofstream(file, std::ios::binary) << kOlder;
        ASSERT_TRUE(Prepare(file, type));
        ASSERT_TRUE(acq.Start());
        // The recording is there from the start, beside the output, under
        // this process's name and the extension of the format it holds.
        const std::vector<std::string> recs = RecordingsIn(dir);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0], (dir / ("rec.recording-" + std::to_string(::getpid()) + "-0" +
                                   (type == ftTSD ? ".tsd" : ".sdf")))
                               .string());
        RunUntil([&] { return acq.BurstCount() == 1 && acq.State() == TAcquisition::TState::BetweenBursts; });
        if (type != ftExcel) {
            // A burst written: the recording holds it, the older file is as it was.
            EXPECT_EQ(core::ReadBackSeries(recs[0], type == ftSDF).bursts, 1);
            EXPECT_EQ(Bytes(file), kOlder);
        }
        RunUntilIdle();
        ASSERT_FALSE(acq.Running());
        ASSERT_FALSE(view.saved.empty());
        EXPECT_TRUE(view.saved.back().Whole()) << RunSavedText(view.saved.back());
        EXPECT_TRUE(view.saved.back().ReplacedOlder);
        EXPECT_EQ(view.saved.back().Written, type == ftExcel ? 1 : 3);
        EXPECT_NE(Bytes(file), kOlder);
        EXPECT_TRUE(RecordingsIn(dir).empty());
    }
}

// A run that fails to write: the box says why, where what was recorded is
// (read from the disk) and that the older file stays; the status line tells
// the failure.
TEST_F(Recording, AFullDiskKeepsTheOlderFileAndTheRecordedBursts) {
    struct Case {
        int type;
        int64_t limit; // bytes a file may grow to
        int64_t kept;  // whole bursts the recording keeps
    };
    // SDF: 512 + 2000 bytes a burst; TSD: about 6000 a burst; the workbook
    // is recorded as an SDF file first and fails as the workbook is written.
    for (const Case& c : {Case{ftSDF, 3500, 1}, Case{ftTSD, 8000, 1}, Case{ftExcel, 3500, 1}}) {
        SCOPED_TRACE(c.type);
        const std::string file = (dir / (std::string("full") + Ext(c.type))).string();
        std::ofstream(file, std::ios::binary) << kOlder;
        ASSERT_TRUE(Prepare(file, c.type));
        const ChildRun run = RunReporting(
            [&](int) {
                if (!acq.Start()) return "not started:" + Told();
                RunUntilIdle();
                return Told();
            },
            c.limit);
        ASSERT_TRUE(run.end.exited);
        EXPECT_EQ(Bytes(file), kOlder);
        const std::vector<std::string> recs = RecordingsIn(dir);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(core::ReadBackSeries(recs[0], c.type != ftTSD).bursts, c.kept);
        const std::string box = run.told.substr(0, run.told.find('\x1f'));
        EXPECT_NE(box.find("error:ファイルに書き込めませんでした。"), std::string::npos) << box;
        EXPECT_NE(box.find(core::SystemErrorText(EFBIG)), std::string::npos) << box;
        EXPECT_NE(box.find("記録した1バーストは"), std::string::npos) << box;
        EXPECT_NE(box.find(recs[0]), std::string::npos) << box;
        EXPECT_NE(box.find("出力ファイルは保存していません（同名の以前のファイルはそのままです）。"),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find(file), std::string::npos) << box;
        EXPECT_NE(run.told.find("panel0:保存できませんでした\x1fpanel1:" + core::SystemErrorText(EFBIG)),
                  std::string::npos)
            << run.told;
        EXPECT_EQ(run.told.find("正常終了"), std::string::npos) << run.told;
        fs::remove(recs[0]);
    }
}

// A folder another hand removes mid-burst takes the recording's name with
// it: what the recording held (its descriptor still reads it) and the burst
// being written go to a recording in the home folder, which the box names.
TEST_F(Recording, AFolderRemovedMidBurstMovesTheRecordingHome) {
    const fs::path home = dir / "home";
    fs::create_directories(home);
    writer.inner.Lib().RescueFolder = home.string();
    for (const int type : {ftSDF, ftTSD, ftExcel}) {
        SCOPED_TRACE(type);
        const fs::path sub = dir / ("gone" + std::to_string(type));
        fs::create_directories(sub);
        const std::string file = (sub / (std::string("g") + Ext(type))).string();
        std::ofstream(file, std::ios::binary) << kOlder;
        ASSERT_TRUE(Prepare(file, type));
        view.errors.clear();
        ASSERT_TRUE(acq.Start());
        const int burst = type == ftExcel ? 1 : 2;
        RunUntil([&] { return acq.BurstCount() == burst && acq.SampleCount() == 500; });
        const std::vector<std::string> recs = RecordingsIn(sub);
        ASSERT_EQ(recs.size(), 1u);
        fs::remove_all(sub);
        RunUntilIdle();
        ASSERT_FALSE(acq.Running());
        const std::vector<std::string> moved = RecordingsIn(home);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(fs::path(moved[0]).filename(), fs::path(recs[0]).filename());
        EXPECT_EQ(core::ReadBackSeries(moved[0], type != ftTSD).bursts, burst);
        ASSERT_EQ(view.errors.size(), 1u);
        EXPECT_EQ(view.errors[0], core::WriteFailureText(recs[0], ENOENT) +
                                      "\n記録していたファイルがなくなったため、記録した" +
                                      std::to_string(burst) + "バーストは次のファイルに移して残しました。\n" +
                                      moved[0] + "\n出力ファイルは保存していません。\n" + file);
        EXPECT_EQ(view.Panel(0), "保存できませんでした");
        fs::remove(moved[0]);
    }
}

// Drops this child's root rights where it has them, so that a folder's
// permission bits hold for it.
bool ActAsAnotherUser(const std::string& file) {
    if (::geteuid() != 0) return true;
    return ::chown(file.c_str(), 65534, 65534) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Mounts `dir` read-only for this child alone; false where it may not.
bool MountReadOnly(const fs::path& dir) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    return ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// A folder that cannot be written refuses the start, with the reason, before
// anything is recorded: nothing is lost and nothing left.
TEST_F(Recording, AReadOnlyFolderOrFileSystemRefusesTheStart) {
    struct Case {
        const char* name;
        bool fileSystem;
        int code;
    };
    for (const Case& c :
         {Case{"read-only folder", false, EACCES}, Case{"read-only file system", true, EROFS}}) {
        for (const int type : {ftSDF, ftTSD, ftExcel}) {
            SCOPED_TRACE(std::string(c.name) + " " + Ext(type));
            const std::string file = (dir / (std::string("ro") + Ext(type))).string();
            std::ofstream(file, std::ios::binary) << kOlder;
            ASSERT_TRUE(Prepare(file, type));
            const ChildRun run = RunReporting([&](int) -> std::string {
                if (c.fileSystem) {
                    if (!MountReadOnly(dir)) return "skip";
                } else {
                    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
                    if (!ActAsAnotherUser(file)) return "skip";
                }
                const bool started = acq.Start();
                return std::string(started ? "started" : "refused") + "\x1f" + Told();
            });
            fs::permissions(dir, fs::perms::all);
            if (run.told == "skip") {
                std::cout << "[  SKIPPED ] " << c.name << ": not staged here\n";
                continue;
            }
            ASSERT_TRUE(run.end.exited) << run.told;
            EXPECT_EQ(run.told, "refused\x1f"
                                "error:" +
                                    core::WriteFailureText(file, c.code) +
                                    "\n計測を開始しませんでした。\x1fpanel0:計測を開始できません\x1fpanel1:" +
                                    core::SystemErrorText(c.code));
            // Never "a read-only file": the place is read-only.
            EXPECT_EQ(run.told.find("読み取り専用のファイル"), std::string::npos);
            EXPECT_EQ(Bytes(file), kOlder);
            EXPECT_TRUE(RecordingsIn(dir).empty());
        }
    }
}

// A kill mid-burst (or before the workbook is written) leaves the older
// file and the recording; the next start in that folder names the
// recording with what it holds, and no later save removes it.
TEST_F(Recording, AKillLeavesTheRecordingWhichTheNextStartNames) {
    for (const int type : {ftSDF, ftTSD, ftExcel}) {
        SCOPED_TRACE(type);
        const fs::path sub = dir / ("kill" + std::to_string(type));
        fs::create_directories(sub);
        const std::string file = (sub / (std::string("k") + Ext(type))).string();
        std::ofstream(file, std::ios::binary) << kOlder;
        ASSERT_TRUE(Prepare(file, type));
        const ChildRun run = RunReporting([&](int) -> std::string {
            if (!acq.Start()) return "not started";
            if (type == ftExcel) {
                writer.killBeforePlacing = true;
                RunUntilIdle();
            } else {
                RunUntil([&] { return acq.BurstCount() == 2 && acq.SampleCount() == 500; });
                ::raise(SIGKILL);
            }
            return "not killed";
        });
        ASSERT_EQ(run.end.signal, SIGKILL) << run.told;
        EXPECT_EQ(Bytes(file), kOlder);
        const std::vector<std::string> recs = RecordingsIn(sub);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(core::ReadBackSeries(recs[0], type != ftTSD).bursts, 1);
        const std::string held = Bytes(recs[0]);

        // The next start names it, once; it stays through the whole run.
        writer.prompter.shown.clear();
        ASSERT_TRUE(Prepare(file, type));
        ASSERT_TRUE(acq.Start());
        ASSERT_EQ(writer.prompter.shown.size(), 1u);
        EXPECT_EQ(writer.prompter.shown[0].text, LeftRecordingsText({{recs[0], 1}}));
        EXPECT_NE(writer.prompter.shown[0].text.find(recs[0] + "（1バースト）"), std::string::npos);
        RunUntilIdle();
        EXPECT_EQ(Bytes(recs[0]), held);
        EXPECT_NE(Bytes(file), kOlder);
        ASSERT_TRUE(Prepare(file, type));
        ASSERT_TRUE(acq.Start());
        RunUntilIdle();
        EXPECT_EQ(Bytes(recs[0]), held);
        EXPECT_EQ(writer.prompter.shown.size(), 1u); // told once
    }
}

// An SDF recording under a .tsd or .xlsx name is refused before it starts,
// with the reason; the read-back reads the format written.
TEST_F(Recording, TheNameFollowsTheFormat) {
    struct Case {
        int type;
        const char* name;
        bool ok;
    };
    for (const Case& c :
         {Case{ftSDF, "t_whole.tsd", false}, Case{ftSDF, "x_whole.xlsx", false}, Case{ftSDF, "none", false},
          Case{ftTSD, "a.sdf", false}, Case{ftExcel, "b.sdf", false}, Case{ftSDF, "A.SDF", true},
          Case{ftTSD, "a.tsd", true}, Case{ftExcel, "b.xls", true}}) {
        SCOPED_TRACE(c.name);
        TAcqForm f = SmallRun((dir / c.name).string(), 1, 10, 10, 1, 60);
        f.FileType = c.type;
        const TCheckResult r = CheckParameters(f, acq.Header, acq.Plan);
        EXPECT_EQ(r.Ok, c.ok);
        if (c.ok) continue;
        EXPECT_EQ(r.Page, 3);
        EXPECT_EQ(r.Message.rfind("ファイル名の拡張子が保存形式と合いません。", 0), 0u) << r.Message;
        EXPECT_NE(r.Message.find((dir / c.name).string()), std::string::npos) << r.Message;
    }

    // An SDF file placed under another name is read back as the SDF it is.
    FileLib lib;
    static_cast<TAcqFileHeader&>(lib) = acq.Header;
    lib.FileName = (dir / "t_whole.tsd").string();
    lib.Iteration = 2;
    lib.ReserveData();
    lib.WriteBurstSDF(0);
    lib.WriteBurstSDF(1);
    core::ScriptedPrompter prompter;
    lib.PutInPlace(prompter);
    core::SourceReport report;
    report.Output = lib.FileName;
    report.Announced = report.Held = 2;
    ASSERT_FALSE(lib.Placed().target.empty());
    report.Placed(lib.Placed(), core::ReadBackSeries(lib.Placed().target, lib.PlacedSDF()));
    EXPECT_EQ(report.Written, 2);
    EXPECT_TRUE(report.Whole()) << core::SourceReportText(report);
}

// A recording removed, emptied or made unreadable right after it was put in
// place, at the run's end or at a stop: the box says it could not be read
// back, why, and names it; no count, and no word of success on the status
// line either.
TEST_F(Recording, AnOutputThatCannotBeReadBackIsToldSo) {
    for (const int type : {ftSDF, ftTSD, ftExcel}) {
        for (const bool stopped : {false, true}) {
            if (type == ftExcel && stopped) continue; // a workbook stopped in its one burst is not placed
            for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults()) {
                SCOPED_TRACE(std::string(Ext(type)) + (stopped ? " stopped, " : " whole, ") + fault.name);
                const std::string file = (dir / (std::string("gone") + Ext(type))).string();
                std::ofstream(file, std::ios::binary) << kOlder;
                ASSERT_TRUE(Prepare(file, type));
                view.saved.clear();
                {
                    // The output alone: a stopped TSD recording is committed
                    // in its own place before it is put in place.
                    testfiles::FaultBeforeReadBack injected(fault, file);
                    ASSERT_TRUE(acq.Start());
                    if (stopped) {
                        RunUntil([&] { return acq.BurstCount() == 1 && acq.SampleCount() >= 500; });
                        acq.RequestStop();
                    }
                    RunUntilIdle();
                }
                ASSERT_FALSE(acq.Running());
                ASSERT_EQ(view.saved.size(), 1u);
                const core::SourceReport& r = view.saved.back();
                EXPECT_FALSE(r.Whole());
                EXPECT_EQ(r.Unread, fault.reason);
                EXPECT_TRUE(testfiles::TellsItCouldNotReadBack({RunSavedText(r)}, file, fault.reason));
                EXPECT_EQ(view.Panel(0), "保存した出力ファイルを読み直せませんでした");
                EXPECT_EQ(view.Panel(1), fault.reason);
                EXPECT_TRUE(RecordingsIn(dir).empty());
                testfiles::ClearFault(file);
                std::error_code ec;
                fs::remove(file, ec);
            }
        }
    }
}

// Each burst goes on with the signal where the clock has gone: the second
// burst starts 7 s later (not a whole period of any channel), not at
// phase 0.
TEST_F(Recording, EachBurstContinuesTheSignal) {
    const std::string file = (dir / "phase.sdf").string();
    ASSERT_TRUE(Prepare(file, ftSDF, 7));
    ASSERT_TRUE(acq.Start());
    RunUntilIdle();
    ASSERT_EQ(dev.SamplingStarts.size(), 3u);
    EXPECT_DOUBLE_EQ(dev.SamplingStarts[1] - dev.SamplingStarts[0], 7000);
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(file));
    sdf.SDFfile = file;
    sdf.ReserveMemArea();
    ASSERT_TRUE(sdf.LoadSDFData(1));
    // Channel 1 at 0.1 Hz: the first sample of burst 2, 7 s on.
    const double t = dev.SamplingStarts[1] * 1e-3;
    EXPECT_EQ(sdf.DataInt[0][0], static_cast<int16_t>(std::lround(TSimulatedAio::Volts(0, t) * 1000)));
    EXPECT_EQ(sdf.DataInt[0][3], static_cast<int16_t>(std::lround(TSimulatedAio::Volts(0, t + 0.03) * 1000)));
    ASSERT_TRUE(sdf.LoadSDFData(0));
    const std::vector<int16_t> first(sdf.DataInt[0].begin(), sdf.DataInt[0].begin() + 1000);
    ASSERT_TRUE(sdf.LoadSDFData(1));
    EXPECT_FALSE(std::equal(first.begin(), first.end(), sdf.DataInt[0].begin())); // no restart at phase 0
}

} // namespace
} // namespace dravelin
