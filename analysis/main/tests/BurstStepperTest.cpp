// Replay state, burst start times, per-burst values and which bursts a
// file holds.
#include "analysis/main/BurstStepper.h"
#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/SDFdata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

std::vector<int> Drain(BurstReplay& r) {
    std::vector<int> out;
    while (auto b = r.Next())
        out.push_back(*b);
    return out;
}

TEST(BurstReplay, RunsForwardOrBackwardToTheEndAndStopsWhenAsked) {
    BurstReplay r;
    r.Start(2, 4);
    EXPECT_TRUE(r.isPlay);
    EXPECT_EQ(Drain(r), (std::vector<int>{2, 3, 4}));
    EXPECT_FALSE(r.isPlay);

    r.Start(2, 0);
    EXPECT_EQ(Drain(r), (std::vector<int>{2, 1, 0}));

    r.Start(0, 9);
    EXPECT_EQ(r.Next(), 0);
    EXPECT_EQ(r.Next(), 1);
    r.Stop();
    EXPECT_EQ(r.Next(), std::nullopt);
    EXPECT_FALSE(r.isPlay);

    r.Start(5, 5); // a one-burst range shows that burst once
    EXPECT_EQ(Drain(r), (std::vector<int>{5}));
}

core::SDFdata TwoPerBurstChannels() {
    core::SDFdata d;
    d.Nch = 1;
    d.Nch2 = 2;
    d.NS = 4;
    d.DT = 1;
    d.Iteration = 3;
    d.BurstInterval = 30;
    d.BurstInterUnit = 3; // min
    d.StartTime = core::EncodeDateTime(2024, 5, 6, 7, 0, 0);
    d.ChItem[1] = "Temp";
    d.ChScale[1] = "degC";
    d.A[1] = 0.01f;
    d.ChItem[2] = "Sal";
    d.ChScale[2] = "psu";
    d.A[2] = 0.001f;
    d.B[2] = 30;
    d.ReserveMemArea();
    return d;
}

TEST(BurstDisplay, StartTimeStepsByTheBurstIntervalAndMissingValuesShowAsEquals) {
    core::SDFdata d = TwoPerBurstChannels();
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", BurstStartTime(d, 2)),
              "2024/05/06 08:00:00.000");
    d.DataInt2[0] = 1850;
    d.DataInt2[1] = core::ErrCode;
    EXPECT_EQ(PerBurstValuesText(d), "Temp:18.5 degC, Sal:= psu");
    d.DataInt2[1] = 1234;
    EXPECT_EQ(PerBurstValuesText(d), "Temp:18.5 degC, Sal:31.234 psu");
    d.Nch2 = 0;
    EXPECT_EQ(PerBurstValuesText(d), "");
}

TEST(BurstsInFile, ABurstCutShortIsPresentOneBeyondTheEndIsNot) {
    const std::string path =
        (fs::temp_directory_path() / ("bursts-" + std::to_string(::getpid()) + ".sdf")).string();
    core::SDFdata d = TwoPerBurstChannels();
    d.EditFileName = path;
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(d.WriteSDFData(b));
    d.CommitSave();
    d.SDFfile = path;
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(SdfBurstPresent(d, b)) << b;
    EXPECT_FALSE(SdfBurstPresent(d, 3));
    EXPECT_FALSE(SdfBurstPresent(d, -1));
    // Cut in the middle of burst 1.
    fs::resize_file(path, d.NRecPm() * 256 + d.LRecBlock() + d.LRecBlock() / 2);
    EXPECT_TRUE(SdfBurstPresent(d, 1));
    EXPECT_FALSE(SdfBurstPresent(d, 2));
    fs::remove(path);
    EXPECT_FALSE(SdfBurstPresent(d, 0));
}

// A burst cut by the end of the file: how many of its samples are there,
// when its data end, and the words shown when it is stepped into.
TEST(BurstsInFile, APartlyPresentBurstSaysWhatIsThere) {
    const std::string path =
        (fs::temp_directory_path() / ("part-" + std::to_string(::getpid()) + ".sdf")).string();
    core::SDFdata d = TwoPerBurstChannels();
    d.SampInterUnit = 2; // sec
    d.EditFileName = path;
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(d.WriteSDFData(b));
    d.CommitSave();
    // Cut in the middle of burst 1: 3 of its 4 samples are there.
    fs::resize_file(path, d.NRecPm() * 256 + d.LRecBlock() + d.LRecBlock() / 2);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(path));
    r.SDFfile = path;
    EXPECT_EQ(SdfSamplesPresent(r, 0), 4);
    EXPECT_EQ(SdfSamplesPresent(r, 1), 3);
    EXPECT_EQ(SdfSamplesPresent(r, 2), 0);
    EXPECT_EQ(PartBurstText(r, 0), "");
    EXPECT_EQ(PartBurstText(r, 1),
              core::CutShortText(path, 3, 1) +
                  "\nバースト2は4サンプルのうち初めの3サンプルだけがあり、それを表示します。");
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", SdfDataEnd(r, 1)), "2024/05/06 07:30:02.000");
    // A count corrected after stepping past the data is of the whole bursts:
    // the cut burst is said and left out, and one burst stays at least.
    EXPECT_EQ(UncountedPartText(r),
              "バースト2は4サンプルのうち初めの3サンプルだけのため、変更後の回数1には含めません。");
    const struct { int firstUnread, count; } counts[] = {{3, 1}, {2, 1}, {1, 1}, {0, 1}};
    for (const auto& c : counts)
        EXPECT_EQ(CorrectedBurstCount(r, c.firstUnread), c.count) << c.firstUnread;
    // Cut at the end of burst 1: nothing partly there to say.
    fs::resize_file(path, d.NRecPm() * 256 + 2 * d.LRecBlock());
    ASSERT_TRUE(r.ExecLoadHeader(path));
    EXPECT_EQ(UncountedPartText(r), "");
    EXPECT_EQ(CorrectedBurstCount(r, 3), 2);
    EXPECT_EQ(CorrectedBurstCount(r, 1), 1);
    // Only part of burst 0: no whole burst, the count stays one.
    fs::resize_file(path, d.NRecPm() * 256 + d.LRecBlock() / 2);
    ASSERT_TRUE(r.ExecLoadHeader(path));
    EXPECT_EQ(UncountedPartText(r), "");
    EXPECT_EQ(CorrectedBurstCount(r, 3), 1);
    fs::remove(path);
}

TEST(BurstsInFile, FirstUnreadableBurstLooksFromTheStartOfTheGap) {
    auto upTo = [](int n) { return [n](int b) { return b < n; }; };
    EXPECT_EQ(FirstUnreadableBurst(1, 9, upTo(4)), 4);
    EXPECT_EQ(FirstUnreadableBurst(1, 9, upTo(1)), 1);
    EXPECT_EQ(FirstUnreadableBurst(1, 9, upTo(100)), 9); // only the asked burst is missing
    EXPECT_EQ(FirstUnreadableBurst(3, 3, upTo(0)), 3);
}

} // namespace
