// Damaged and hostile files, each a few hundred bytes built here: the
// readers give a FormatError naming the file, or the sound result, within a
// small memory budget.
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace core;
using testfiles::ReadAll;
using testfiles::WriteAll;

namespace {

constexpr std::size_t kBudget = 64u << 20;

// An SDF header of the given version with one 32-byte record per channel,
// padded to whole 256-byte records, followed by `data`.
struct SdfFields {
    int version = 4;
    int16_t nch = 1, nch2 = 0, iteration = 1;
    int32_t ns = 4, dt = 1, bi = 0;
    uint8_t sunit = 2, bunit = 2;
    double start = 45474.5;
};

std::string SdfBytes(const SdfFields& f, const std::string& data = {}) {
    std::string h = "Standard Burst-Interval Data Format Ver.";
    h += static_cast<char>('0' + f.version);
    h.append(9, ' ');
    h.append(160, ' ');
    auto put = [&](auto v) { h.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(f.nch);
    put(f.nch2);
    put(f.ns);
    put(f.dt);
    if (f.version == 1) {
        put(f.iteration);
        put(f.bi);
        put(f.start);
    } else {
        put(f.sunit);
        put(f.iteration);
        put(f.bi);
        put(f.bunit);
        put(f.start);
    }
    h.resize(256, ' ');
    for (int c = 0; c < f.nch + f.nch2 && c < 8; ++c) {
        h += "ch" + std::to_string(c) + std::string(14 - std::to_string(c).size(), ' ') + "V       ";
        put(1.0f);
        put(0.0f);
    }
    h.resize(h.size() + (256 - h.size() % 256) % 256, ' ');
    return h + data;
}

class DamagedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d.SetPrompter(&prompter);
        d.SetProgress(&progress);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string p = dir.Path(name);
        WriteAll(p, bytes);
        return p;
    }
    // Reads the header under the memory budget; the FormatError must name the file.
    void ExpectRefused(const std::string& p) {
        testfiles::MemoryBudget budget(kBudget);
        try {
            d.ExecLoadHeader(p);
            ADD_FAILURE() << p << " was read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
        }
        EXPECT_LT(budget.Peak(), kBudget);
    }

    testfiles::TempDir dir{"damaged"};
    ScriptedPrompter prompter{mrYes};
    NullProgress progress;
    SDFdata d;
};

TEST_F(DamagedFilesTest, SdfHeadersThatClaimWhatTheFileDoesNotHold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        SdfFields f;
    } cases[] = {
        {"huge_ns.sdf", {.nch = 1, .ns = 1 << 29}}, // a 1 GiB block in a 512-byte file
        {"huge_block_no_bursts.sdf", {.nch = 8, .iteration = 0, .ns = 200000}},
        {"nan_start.sdf", {.start = nan}},
        {"far_start.sdf", {.start = 1e12}},
        {"infinite_start.sdf", {.start = -std::numeric_limits<double>::infinity()}},
        {"huge_ns_v2.sdf", {.version = 2, .nch = 2, .ns = 1 << 28}},
        // Samples of no channel: nothing in the file, yet a text copy would
        // write a line for each.
        {"no_channels_huge_ns.sdf", {.nch = 0, .iteration = 32767, .ns = 1 << 30}},
        {"burst_values_only_huge_ns.sdf", {.nch = 0, .nch2 = 2, .ns = 1 << 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = SdfBytes(c.f);
        bytes.resize(512, '\0');
        ExpectRefused(Write(c.name, bytes));
    }
}

TEST_F(DamagedFilesTest, SmallBlocksOfAHeaderAloneStillRead) {
    // A file cut after its header (a writer that stopped) opens: its first
    // burst reads as missing samples. The later bursts it announces are not
    // there, and reading one reports the damaged file.
    const std::string p = Write("header_only.sdf", SdfBytes({.nch = 2, .iteration = 3, .ns = 100}));
    testfiles::MemoryBudget budget(kBudget);
    ASSERT_TRUE(d.ExecLoadHeader(p));
    EXPECT_EQ(d.BurstsInFile(), 0);
    d.SDFfile = p;
    ASSERT_TRUE(d.LoadSDFData(0));
    EXPECT_EQ(d.DataInt[1][99], ErrCode);
    EXPECT_THROW(d.LoadSDFData(1), FormatError);
}

// 32767 bursts of 524288 samples announced by a 512-byte file: each block
// is 1 MiB, so the header passes, but no work is sized by the bursts that
// are not there.
TEST_F(DamagedFilesTest, BurstsTheFileDoesNotHoldAreReportedNotRead) {
    std::string bytes = SdfBytes({.nch = 1, .iteration = 32767, .ns = 524288});
    ASSERT_EQ(bytes.size(), 512u);
    const std::string p = Write("many_bursts.sdf", bytes);
    testfiles::MemoryBudget budget(kBudget);
    ASSERT_TRUE(d.ExecLoadHeader(p));
    EXPECT_EQ(d.Iteration, 32767);
    EXPECT_EQ(d.BurstsInFile(), 0);
    d.SDFfile = p;
    ASSERT_TRUE(d.LoadSDFData(0));
    for (int b : {1, 2, 32766}) {
        try {
            d.LoadSDFData(b);
            ADD_FAILURE() << "burst " << b << " was read";
        } catch (const FormatError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("ファイルが途中で切れています"), std::string::npos) << m;
            EXPECT_NE(m.find(p), std::string::npos) << m;
        }
    }
    std::vector<double> ch(524288);
    EXPECT_THROW(d.LoadSDFChData(5, 0, ch), FormatError);
    // Work that goes on with what exists has nothing to go on with.
    prompter.shown.clear();
    EXPECT_FALSE(d.CutToBurstsInFile(p));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("32767"), std::string::npos);
    EXPECT_FALSE(d.CheckBurstsInFile(p));
}

// The bursts a cut file holds are its whole ones, the count every tool
// uses; the part of the next one is still read where it is shown.
TEST_F(DamagedFilesTest, AFileCutShortHoldsItsWholeBursts) {
    // 2 channels × 100 samples = 400 bytes a block; 2.5 blocks of 5 are there.
    const std::string p =
        Write("cut.sdf", SdfBytes({.nch = 2, .iteration = 5, .ns = 100}, std::string(1000, '\1')));
    ASSERT_TRUE(d.ExecLoadHeader(p));
    EXPECT_EQ(d.BurstsInFile(), 2);
    d.SDFfile = p;
    ASSERT_TRUE(d.LoadSDFData(2)); // the part of block 2 that is there
    EXPECT_EQ(d.DataInt[0][0], 0x0101);
    EXPECT_EQ(d.DataInt[1][99], ErrCode);
    EXPECT_THROW(d.LoadSDFData(3), FormatError);
    prompter.shown.clear();
    EXPECT_TRUE(d.CutToBurstsInFile(p));
    EXPECT_EQ(d.Iteration, 2);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, CutShortText(p, 5, 2) + "\nファイルにある2バーストだけを処理します。");
    EXPECT_TRUE(d.CheckBurstsInFile(p));
    // One value short of the last burst: that burst is not whole.
    const std::string q = Write("cut_in_last_value.sdf",
                                SdfBytes({.nch = 2, .iteration = 5, .ns = 100}, std::string(1999, '\1')));
    ASSERT_TRUE(d.ExecLoadHeader(q));
    EXPECT_EQ(d.BurstsInFile(), 4);
    EXPECT_EQ(CutShortSDFMessage(d, q), CutShortText(q, 5, 4));
}

// One file cut short is described in one wording whichever path meets it:
// the check before whole bursts are read, a burst read beyond the end, and
// work that goes on with the bursts there.
TEST_F(DamagedFilesTest, ACutFileIsToldInOneWording) {
    // 400-byte blocks, 3 announced; 1.5 blocks there.
    const std::string p =
        Write("cut3.sdf", SdfBytes({.nch = 2, .iteration = 3, .ns = 100}, std::string(600, '\1')));
    ASSERT_TRUE(d.ExecLoadHeader(p));
    d.SDFfile = p;
    const std::string said = CutShortText(p, 3, 1);
    EXPECT_EQ(said,
              "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは1バーストです。\n" + p);
    EXPECT_EQ(CutShortSDFMessage(d, p), said);
    try {
        d.LoadSDFData(2);
        ADD_FAILURE() << "burst 3 was read";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), said);
    }
    EXPECT_EQ(SDFdata::MissingBurstsMessage(p, 3, 1), said);
    EXPECT_EQ(CutShortSDFMessage(d, Write("whole.sdf", SdfBytes({.nch = 2, .iteration = 3, .ns = 100},
                                                                std::string(1200, '\1')))),
              "");
}

// A damaged old file that announces far more bursts than it holds: the cut
// is told first, then the update is asked about; agreed, it copies what the
// file holds under the count the header announces; refused, the file stays
// as it was.
TEST_F(DamagedFilesTest, OldFileUpdateCopiesOnlyTheBlocksItHolds) {
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        // 2 channels × 100 samples: one block is 400 bytes, 512 with its padding;
        // the file holds one whole block and half of the next.
        std::string data(512 + 256, '\0');
        for (int i = 0; i < 200; ++i) { // block 0 whole
            const int16_t v = static_cast<int16_t>(i == 5 ? 32767 : i);
            std::memcpy(&data[static_cast<std::size_t>(2 * i)], &v, 2);
        }
        for (int i = 0; i < 128; ++i) { // the first half of block 1
            const int16_t v = static_cast<int16_t>(1000 + i);
            std::memcpy(&data[static_cast<std::size_t>(512 + 2 * i)], &v, 2);
        }
        // One minute between bursts: milliseconds in version 1, units after it.
        SdfFields f{.version = version,
                    .nch = 2,
                    .iteration = 32000,
                    .ns = 100,
                    .dt = 1,
                    .bi = 1,
                    .sunit = 2,
                    .bunit = 3};
        if (version == 1) {
            f.dt = 1000;
            f.bi = 60000;
        }
        const std::string old = SdfBytes(f, data);
        ASSERT_LT(old.size(), 2000u);
        const std::string p = Write("v" + std::to_string(version) + ".sdf", old);

        ScriptedPrompter refuse(mrYes);
        refuse.Answer(mrOk); // the cut, told
        refuse.Answer(mrNo); // no update
        d.SetPrompter(&refuse);
        EXPECT_FALSE(d.ExecLoadHeader(p));
        EXPECT_EQ(ReadAll(p), old);
        ASSERT_EQ(refuse.shown.size(), 2u);
        // The half of block 1 there: 64 samples of burst 2, which the update keeps.
        EXPECT_EQ(refuse.shown[0].text, CutShortText(p, 32000, 1, 64));
        EXPECT_EQ(refuse.shown[0].type, MsgType::Warning);
        EXPECT_EQ(refuse.shown[1].text, "データの形式が旧式です。更新してよろしいですか。\n" + p);

        prompter.shown.clear();
        d.SetPrompter(&prompter);
        {
            testfiles::MemoryBudget budget(kBudget);
            ASSERT_TRUE(d.ExecLoadHeader(p));
        }
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[0].text, CutShortText(p, 32000, 1, 64));
        EXPECT_EQ(d.Iteration, 32000); // as announced: the cut stays visible
        const std::string now = ReadAll(p);
        // One whole version-4 block and the part of the next the old file
        // held, nothing padded: the file stays as cut as it was.
        EXPECT_EQ(now.size(), 512u + 400 + 256);
        EXPECT_EQ(d.BurstsInFile(), 1);
        EXPECT_EQ(CutShortSDFMessage(d, p), CutShortText(p, 32000, 1));
        d.SDFfile = p;
        ASSERT_TRUE(d.LoadSDFData(1));
        EXPECT_EQ(d.DataInt[0][2], 1004);     // the part the file holds
        EXPECT_EQ(d.DataInt[0][64], ErrCode); // beyond it: missing
        ASSERT_TRUE(d.LoadSDFData(0));
        EXPECT_EQ(d.DataInt[1][2], ErrCode); // 32767 of the old file
    }
}

// The update of an old file keeps what it holds and nothing more: whole,
// cut at a block's end, inside a block (also inside burst 3 of 5), inside
// the last value, holding no block. A cut is told first, in the words of a
// cut file, and counted in whole bursts; the header keeps its count, so the
// file is cut in the new format too and every check of a cut file sees it.
TEST_F(DamagedFilesTest, OldFileUpdateKeepsWhatTheFileHoldsAndNoMore) {
    // 2 channels × 100 samples: 400 bytes a block, 512 with its padding.
    const struct {
        const char* name;
        std::size_t data; // bytes after the header in the old file
        int iteration;    // announced, before and after the update
        std::size_t size; // of the updated file
        int whole;
        int part; // whole samples of the burst after the whole ones, told with the cut
    } cases[] = {
        {"whole", 3 * 512, 3, 512 + 1200, 3, 0},
        {"cut_at_block_end", 2 * 512, 3, 512 + 800, 2, 0},
        {"cut_inside_block", 2 * 512 + 100, 3, 512 + 800 + 100, 2, 25},
        {"cut_inside_burst_3_of_5", 2 * 512 + 100, 5, 512 + 800 + 100, 2, 25},
        {"cut_inside_last_value", 2 * 512 + 399, 3, 512 + 800 + 396, 2, 99},
        {"no_block", 0, 3, 512, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data(c.data, '\0');
        for (std::size_t i = 0; i + 1 < c.data; i += 2)
            data[i] = static_cast<char>(i / 2 % 100);
        const std::string p = Write(
            std::string(c.name) + ".sdf",
            SdfBytes({.version = 3, .nch = 2, .iteration = static_cast<int16_t>(c.iteration), .ns = 100},
                     data));
        ScriptedPrompter yes(mrYes);
        d.SetPrompter(&yes);
        ASSERT_TRUE(d.ExecLoadHeader(p));
        const bool cut = c.whole < c.iteration;
        ASSERT_EQ(yes.shown.size(), cut ? 2u : 1u); // nothing asked after the update question
        if (cut) {
            EXPECT_EQ(yes.shown[0].text, CutShortText(p, c.iteration, c.whole, c.part));
        }
        EXPECT_EQ(yes.shown.back().text, "データの形式が旧式です。更新してよろしいですか。\n" + p);
        EXPECT_EQ(yes.shown.back().buttons, Buttons::YesNo);
        EXPECT_EQ(d.CutToldOnRead(p), cut);
        EXPECT_EQ(d.Iteration, c.iteration);
        EXPECT_EQ(ReadAll(p).size(), c.size);
        EXPECT_EQ(d.BurstsInFile(), c.whole);
        EXPECT_EQ(CutShortSDFMessage(d, p), cut ? CutShortText(p, c.iteration, c.whole) : "");
        // Read again, as another tool would: the same count.
        SDFdata again;
        ASSERT_TRUE(again.ExecLoadHeader(p));
        EXPECT_EQ(again.BurstsInFile(), c.whole);
        d.SetPrompter(&prompter);
    }
}

TEST_F(DamagedFilesTest, TsdHeadersThatClaimWhatTheFileDoesNotHold) {
    const std::string head =
        "Time Series Data Text Format Ver.2\r\nc\r\n2024/07/01 00:00:00 000\r\n1 sec\r\n1\r\n0 sec\r\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"huge_ns.tsd", head + "1,0\r\n1000000000\r\n1\r\n0\r\na\r\nu\r\n"},
        {"huge_ns_ten_channels.tsd",
         head + "10,0\r\n20000000\r\n1,1,1,1,1,1,1,1,1,1\r\n0,0,0,0,0,0,0,0,0,0\r\na\r\nu\r\n"},
        {"huge_ns_v1.tsd", "Time Series Data Text Format Ver.1\r\nc\r\n2024/07/01 "
                           "00:00:00\r\n100\r\n500000000\r\n1,1\r\n0,0\r\na,b\r\nu,v\r\n"},
        {"no_start_time.tsd", "Time Series Data Text Format Ver.2\r\nc\r\n2024-07-01\r\n1 sec\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.text.size(), 200u);
        ExpectRefused(Write(c.name, c.text));
    }
}

TEST_F(DamagedFilesTest, StartTimesOutsideTheCalendarAreNotWritten) {
    d.Nch = 1;
    d.NS = 1;
    d.Iteration = 1;
    d.ReserveMemArea();
    for (double t : {std::numeric_limits<double>::quiet_NaN(), 1e12, -1e12}) {
        d.StartTime = t;
        EXPECT_FALSE(d.SaveTSDHeader(dir.Path("bad.tsd"))) << t;
        EXPECT_FALSE(d.SaveSDFHeader(dir.Path("bad.sdf"))) << t;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("bad.tsd")));
}

} // namespace
