// Damaged and hostile files, each a few hundred bytes built here: the
// readers give a FormatError naming the file, or the sound result, within a
// small memory budget.
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/SDFHeader.h"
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
    float a = 1, b = 0;  // of the last channel (the others: 1 and 0)
    int64_t addrExt = 0; // version 4: written when not 0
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
        if (f.addrExt != 0) put(f.addrExt);
    }
    h.resize(256, ' ');
    const int channels = f.nch + f.nch2;
    for (int c = 0; c < channels && c < 8; ++c) {
        h += "ch" + std::to_string(c) + std::string(14 - std::to_string(c).size(), ' ') + "V       ";
        put(c + 1 == channels ? f.a : 1.0f);
        put(c + 1 == channels ? f.b : 0.0f);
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

// The values that measure the samples: a coefficient that is no finite
// number, a sampling interval of 0 or less and a negative burst interval
// are refused naming the field and the file, in either kind; a coefficient
// A of 0 is asked about once. What the writers of the suite write (a burst
// interval of 0, B of 0) opens without a word.
TEST_F(DamagedFilesTest, HeadersWhoseScalesOrIntervalsMeasureNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string tsdHead = "Time Series Data Text Format Ver.2\r\nc\r\n2024/07/01 00:00:00 000\r\n";
    const auto tsd = [&](const std::string& dt, const std::string& bi, const std::string& a,
                         const std::string& b) {
        return tsdHead + dt + "\r\n2\r\n" + bi + "\r\n2,0\r\n2\r\n1," + a + "\r\n0," + b +
               "\r\nu,v\r\nm,m\r\nNo.1\r\n1,2\r\n3,4\r\nNo.2\r\n5,6\r\n7,8\r\n";
    };
    const std::string data(16, '\0');
    const struct {
        const char* name;
        std::string bytes;
        const char* field; // named in the refusal; nullptr: the file opens
    } cases[] = {
        {"nan_a.sdf", SdfBytes({.nch = 2, .ns = 2, .a = nan}, data), "チャンネル2「ch1」の係数A"},
        {"inf_a.sdf", SdfBytes({.nch = 2, .ns = 2, .a = inf}, data), "チャンネル2「ch1」の係数A"},
        {"minus_inf_b.sdf", SdfBytes({.nch = 2, .ns = 2, .b = -inf}, data), "チャンネル2「ch1」の係数B"},
        {"nan_b.sdf", SdfBytes({.nch = 2, .ns = 2, .b = nan}, data), "係数B"},
        {"zero_dt.sdf", SdfBytes({.nch = 2, .ns = 2, .dt = 0}, data), "サンプリング間隔"},
        {"negative_dt.sdf", SdfBytes({.nch = 2, .ns = 2, .dt = -1}, data), "サンプリング間隔"},
        {"negative_bi.sdf", SdfBytes({.nch = 2, .iteration = 2, .ns = 1, .bi = -5}, data), "バースト間隔"},
        {"negative_address.sdf", SdfBytes({.nch = 2, .ns = 2, .addrExt = -1}, data), "拡張コメントの位置"},
        {"nan_a.tsd", tsd("1 sec", "1 min", "nan", "0"), "チャンネル2の係数A"},
        {"inf_a.tsd", tsd("1 sec", "1 min", "1e39", "0"), "チャンネル2「v」の係数A"},
        {"inf_b.tsd", tsd("1 sec", "1 min", "1", "-1e39"), "チャンネル2「v」の係数B"},
        {"zero_dt.tsd", tsd("0 sec", "1 min", "1", "0"), "サンプリング間隔"},
        {"negative_dt.tsd", tsd("-2 msec", "1 min", "1", "0"), "サンプリング間隔"},
        {"negative_bi.tsd", tsd("1 sec", "-1 min", "1", "0"), "バースト間隔"},
        // As written: one burst or bursts back to back, and offsets of 0.
        {"whole.sdf", SdfBytes({.nch = 2, .iteration = 2, .ns = 1, .bi = 0}, data), nullptr},
        {"whole.tsd", tsd("1 sec", "0 sec", "1", "0"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Write(c.name, c.bytes);
        prompter.shown.clear();
        testfiles::MemoryBudget budget(kBudget);
        if (!c.field) {
            EXPECT_TRUE(d.ExecLoadHeader(p));
            EXPECT_TRUE(prompter.shown.empty());
            continue;
        }
        try {
            d.ExecLoadHeader(p);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
            EXPECT_EQ(what.find(p), what.rfind(p)) << what;
            EXPECT_NE(what.find(p), std::string::npos) << what;
        }
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST_F(DamagedFilesTest, AScaleOfZeroIsAskedAboutOnceAFile) {
    const std::string data(16, '\0');
    const std::string tsd =
        "Time Series Data Text Format Ver.2\r\nc\r\n2024/07/01 00:00:00 000\r\n1 sec\r\n1\r\n"
        "0 sec\r\n2,0\r\n1\r\n1,0\r\n0,2.5\r\nu,v\r\nm,m\r\nNo.1\r\n1,=\r\n";
    for (const std::string& p : {Write("zero_a.sdf", SdfBytes({.nch = 2, .ns = 2, .a = 0, .b = 2.5f}, data)),
                                 Write("zero_a.tsd", tsd)}) {
        SCOPED_TRACE(p);
        prompter.shown.clear();
        prompter.Answer(mrNo);
        EXPECT_FALSE(d.ExecLoadHeader(p));
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string& asked = prompter.shown[0].text;
        EXPECT_NE(asked.find("チャンネル2「"), std::string::npos) << asked;
        EXPECT_NE(asked.find("係数Aが0"), std::string::npos) << asked;
        EXPECT_NE(asked.find(p), std::string::npos) << asked;
        EXPECT_EQ(prompter.shown[0].buttons, Buttons::YesNo);
        // Yes: read, and the same file is not asked about again.
        prompter.Answer(mrYes);
        ASSERT_TRUE(d.ExecLoadHeader(p));
        EXPECT_EQ(d.A[1], 0.0f);
        EXPECT_EQ(d.B[1], 2.5f);
        EXPECT_TRUE(d.ExecLoadHeader(p));
        EXPECT_EQ(prompter.shown.size(), 2u);
    }
}

// One huge field or comment line costs the reading of its bytes, not their
// memory, and a message quotes a few dozen characters of it.
TEST_F(DamagedFilesTest, OneHugeLineIsKeptToWhatItCanHold) {
    constexpr std::size_t kHuge = 8u << 20;
    constexpr std::size_t kSmall = 2u << 20; // a quarter of the line
    const std::string head =
        "Time Series Data Text Format Ver.2\r\nc\r\n2024/07/01 00:00:00 000\r\n1 sec\r\n1\r\n"
        "0 sec\r\n1,0\r\n3\r\n1\r\n0\r\nu\r\nm\r\nNo.1\r\n1\r\n";
    const struct {
        const char* name;
        std::string field;
    } refused[] = {
        {"letters.tsd", std::string(kHuge, 'x')},
        {"digits.tsd", std::string(kHuge, '1')},
        {"blanks_then_a_number.tsd", std::string(kHuge, ' ') + "2"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string p = Write(c.name, head + c.field + "\r\n3\r\n");
        ASSERT_TRUE(d.ExecLoadHeader(p));
        d.SDFfile = p;
        for (int ch : {-1, 0}) { // the burst, then the channel alone
            testfiles::MemoryBudget budget(kSmall);
            try {
                std::vector<double> values(3);
                if (ch < 0)
                    d.LoadTSDData(0);
                else
                    d.LoadTSDChData(0, 0, values);
                ADD_FAILURE() << "read";
            } catch (const ConversionError& e) {
                const std::string what = e.what();
                EXPECT_LT(what.size(), 200u) << what.substr(0, 300);
                EXPECT_NE(what.find("…"), std::string::npos) << what;
                EXPECT_NE(what.find(p), std::string::npos) << what;
                EXPECT_NE(what.find("15行目"), std::string::npos) << what;
            }
            EXPECT_LT(budget.Peak(), kSmall);
        }
    }
    // Fields past the channels' are passed over without being kept.
    {
        const std::string p = Write("long_tail.tsd", head + "2," + std::string(kHuge, 'x') + "\r\n3\r\n");
        ASSERT_TRUE(d.ExecLoadHeader(p));
        d.SDFfile = p;
        testfiles::MemoryBudget budget(kSmall);
        ASSERT_TRUE(d.LoadTSDData(0));
        EXPECT_EQ(d.DataInt[0][0], 1);
        EXPECT_EQ(d.DataInt[0][1], 2);
        EXPECT_EQ(d.DataInt[0][2], 3);
        EXPECT_LT(budget.Peak(), kSmall);
    }
    // A comment line is kept to the comment's field, never splitting a
    // double-byte character, and the bursts after it are found.
    {
        const std::string wide = Utf8ToCp932("あ"); // two bytes
        std::string comment;
        while (comment.size() < kHuge)
            comment += wide;
        std::string text = head;
        text.replace(text.find("\r\nc\r\n") + 2, 1, comment);
        const std::string p = Write("huge_comment.tsd", text + "2\r\n3\r\n");
        testfiles::MemoryBudget budget(kSmall);
        ASSERT_TRUE(d.ExecLoadHeader(p));
        const std::string stored = Utf8ToCp932(d.Comment);
        EXPECT_EQ(stored.size(), kCommentFieldBytes - 1); // whole characters only
        EXPECT_EQ(stored.substr(stored.size() - 2), wide);
        d.SDFfile = p;
        ASSERT_TRUE(d.LoadTSDData(0));
        EXPECT_EQ(d.DataInt[0][2], 3);
        EXPECT_LT(budget.Peak(), kSmall);
    }
}

} // namespace
