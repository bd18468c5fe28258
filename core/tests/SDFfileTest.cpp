/*
 * Exercises SDFdata's reading and writing of burst-interval SDF files against real files in a
 * temporary directory. It covers the byte layout of version-4 files, round trips of header and
 * blocks, the extended comment placed after the last block, and header rewrites in place. It also
 * covers CP932 channel names, refusal of damaged headers, and the update of version 1 to 3 files
 * to version 4. A fixture fills every burst with values that encode burst, channel and sample, so
 * a misplaced byte shows up as a wrong value. Writes run SaveHeader (or BeginSave), then one write
 * per burst, then CommitSave; reads run ExecLoadHeader, set SDFfile, then load blocks by index.
 */
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/ShortAnsiString.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace core;
using testfiles::ReadAll;
using testfiles::WriteAll;
namespace fs = std::filesystem;

namespace {

// Fixture owning one writer SDFdata wired to a prompter that answers yes, plus a private directory
// for each test.
class SDFfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name joins the process id and test name so concurrent runs and different
        // tests never share files; removing it first clears leftovers from an interrupted run.
        dir = fs::temp_directory_path() / ("sdf_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        d.SetPrompter(&prompter);
        d.SetProgress(&progress);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // memcpy reads a field at any byte offset, such as the odd offset 223, without an unaligned
    // access; values are taken in host byte order.
    template <typename T> static T At(const std::string& bytes, std::size_t off) {
        T v;
        std::memcpy(&v, bytes.data() + off, sizeof v);
        return v;
    }

    // Header of 3 + 2 channels, NS = 1000, 6 bursts; every sample encodes
    // its burst, channel and index.
    void FillHeader(SDFdata& x, int bursts = 6) {
        x.Comment = "test";
        x.StartTime = EncodeDateTime(2020, 1, 1);
        x.Nch = 3;
        x.Nch2 = 2;
        x.NS = 1000;
        x.DT = 100;
        x.SampInterUnit = 1;
        x.Iteration = static_cast<int16_t>(bursts);
        x.BurstInterval = 1;
        x.BurstInterUnit = 4;
        for (int i = 0; i < 5; ++i) {
            x.ChItem[i] = "item" + std::to_string(i);
            x.ChScale[i] = "cm";
            x.A[i] = 0.5f;
            x.B[i] = 1.0f;
        }
        x.ReserveMemArea();
    }
    // Burst 5, channel 1, sample 0 gives 5300; for bursts up to 9 the value stays below 10000,
    // inside int16, and each channel and sample-mod-300 pair differs.
    static int16_t Sample(int burst, int c, int s) {
        return static_cast<int16_t>(burst * 1000 + c * 300 + s % 300);
    }
    void FillBurst(SDFdata& x, int burst) {
        for (int c = 0; c < x.Nch; ++c)
            for (int s = 0; s < x.NS; ++s)
                x.DataInt[c][s] = Sample(burst, c, s);
        // Per-burst values are negative so they can't be mistaken for samples: burst 5 gives -5
        // and -15.
        for (int k = 0; k < x.Nch2; ++k)
            x.DataInt2[k] = static_cast<int16_t>(-burst - 10 * k);
    }
    // bursts is the count the header declares, written how many blocks are actually stored; EXPECT
    // is used because gtest's ASSERT macros only work in functions returning void.
    std::string WriteFile(const std::string& name, int bursts = 6, int written = 6) {
        std::string p = Path(name);
        FillHeader(d, bursts);
        d.EditFileName = p;
        EXPECT_EQ(d.SaveHeader(flkdSDF), mrOk);
        for (int i = 0; i < written; ++i) {
            FillBurst(d, i);
            EXPECT_TRUE(d.WriteSDFData(i));
        }
        d.CommitSave();
        return p;
    }

    fs::path dir;
    ScriptedPrompter prompter{mrYes};
    NullProgress progress;
    SDFdata d;
};

// One block is 3 channels x 1000 samples x 2 bytes plus 2 per-burst values x 2 bytes = 6004 bytes,
// so 6 bursts after the 512-byte header give 36536.
TEST_F(SDFfileTest, LayoutOfAVersion4File) {
    std::string p = WriteFile("layout.sdf");
    std::string bytes = ReadAll(p);
    ASSERT_EQ(bytes.size(), 36536u);
    EXPECT_EQ(bytes.substr(0, 41), "Standard Burst-Interval Data Format Ver.4");
    EXPECT_EQ(bytes[40], '4');
    EXPECT_EQ(bytes.substr(41, 9), std::string(9, ' '));
    // Header fields: Nch at 210, Nch2 at 212, NS at 214, sample unit byte at 222, Iteration at
    // 223, AddrExt at 238 (zero when no extended comment).
    EXPECT_EQ(At<int16_t>(bytes, 210), 3);
    EXPECT_EQ(At<int16_t>(bytes, 212), 2);
    EXPECT_EQ(At<int32_t>(bytes, 214), 1000);
    EXPECT_EQ(static_cast<uint8_t>(bytes[222]), 1);
    EXPECT_EQ(At<int16_t>(bytes, 223), 6);
    EXPECT_EQ(At<int64_t>(bytes, 238), 0);
    EXPECT_EQ(bytes.substr(246, 10), std::string(10, ' '));
    // Channel records and padding up to the first block at 512.
    EXPECT_EQ(bytes.substr(256, 16), "item0" + std::string(11, ' '));
    EXPECT_EQ(bytes.substr(272, 8), "cm      ");
    EXPECT_FLOAT_EQ(At<float>(bytes, 280), 0.5f);
    // Five 32-byte channel records (16 name, 8 unit, two floats) end at 416, leaving 96 blanks
    // before 512.
    EXPECT_EQ(bytes.substr(256 + 5 * 32, 512 - 256 - 5 * 32), std::string(512 - 256 - 160, ' '));
    // Block 5 at 512 + 5 * 6004: sample 0 of channels 0..2, then sample 1.
    EXPECT_EQ(At<int16_t>(bytes, 30532), Sample(5, 0, 0));
    EXPECT_EQ(At<int16_t>(bytes, 30534), Sample(5, 1, 0));
    EXPECT_EQ(At<int16_t>(bytes, 30538), Sample(5, 0, 1));
    EXPECT_EQ(At<int16_t>(bytes, 30532 + 6000), -5); // per-burst values after the samples
}

TEST_F(SDFfileTest, ReadsBackHeaderTableAndBursts) {
    std::string p = WriteFile("round.sdf");
    SDFdata r;
    r.SetPrompter(&prompter);
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.Comment, "test" + std::string(156, ' ')); // trailing blanks stay
    EXPECT_EQ(r.Nch, 3);
    EXPECT_EQ(r.Nch2, 2);
    EXPECT_EQ(r.NS, 1000);
    EXPECT_EQ(r.DT, 100);
    EXPECT_EQ(r.SampInterUnit, 1);
    EXPECT_EQ(r.Iteration, 6);
    EXPECT_EQ(r.BurstInterval, 1);
    EXPECT_EQ(r.BurstInterUnit, 4);
    EXPECT_DOUBLE_EQ(r.StartTime, EncodeDateTime(2020, 1, 1));
    EXPECT_EQ(r.ChItem[4], "item4");
    EXPECT_EQ(r.ChScale[4], "cm");
    EXPECT_DOUBLE_EQ(r.SamplingInterval, 0.1); // shown in seconds
    EXPECT_EQ(r.EditSIntText, "0.1");
    r.SDFfile = p;
    // Blocks are loaded out of order to show each load seeks by burst index rather than reading
    // on.
    for (int b : {3, 0, 5}) {
        ASSERT_TRUE(r.LoadBlockData(b));
        for (int c = 0; c < 3; ++c)
            for (int s : {0, 1, 299, 999})
                ASSERT_EQ(r.DataInt[c][s], Sample(b, c, s)) << b << " " << c << " " << s;
        EXPECT_EQ(r.DataInt2[1], -b - 10);
    }
    std::vector<double> ch(1000);
    ASSERT_TRUE(r.LoadSDFChData(2, 1, ch));
    // Values come back scaled as raw x A + B: (2000 + 300 + 7) x 0.5 + 1.0.
    EXPECT_DOUBLE_EQ(ch[7], Sample(2, 1, 7) * 0.5 + 1.0);
    std::vector<double> shortBuf(10);
    // A buffer shorter than NS is refused rather than partly filled.
    EXPECT_THROW(r.LoadSDFChData(2, 1, shortBuf), RangeError);
    EXPECT_THROW(r.LoadSDFChData(2, 3, ch), RangeError); // per-burst channel
}

TEST_F(SDFfileTest, ExtensionTestIgnoresCase) {
    std::string p = WriteFile("lower.sdf");
    std::string upper = Path("UPPER.SdF");
    fs::copy_file(p, upper);
    SDFdata r;
    // Preset to another kind to show that loading sets the kind from the extension, whatever its
    // letter case.
    r.isFileKind = flkdTSD;
    EXPECT_TRUE(r.ExecLoadHeader(upper));
    EXPECT_EQ(r.isFileKind, flkdSDF);
}

TEST_F(SDFfileTest, ExtendedCommentFollowsTheLastBlock) {
    // 160 bytes fill the header's comment field exactly; 161 forces the extended comment, stored
    // after the last block as a 16-bit length and the bytes, with its offset at 238.
    for (int len : {160, 161}) {
        std::string p = Path("comment" + std::to_string(len) + ".sdf");
        FillHeader(d);
        d.Comment = std::string(static_cast<std::size_t>(len), 'c');
        d.EditFileName = p;
        ASSERT_EQ(d.SaveHeader(flkdSDF), mrOk);
        for (int i = 0; i < 6; ++i) {
            FillBurst(d, i);
            d.WriteSDFData(i);
        }
        d.CommitSave();
        std::string bytes = ReadAll(p);
        if (len == 160) {
            EXPECT_EQ(d.AddrExt, 0);
            EXPECT_EQ(bytes.size(), 36536u);
        } else {
            EXPECT_EQ(d.AddrExt, 36536);
            EXPECT_EQ(At<int64_t>(bytes, 238), 36536);
            ASSERT_EQ(bytes.size(), 36536u + 2 + 161);
            EXPECT_EQ(At<uint16_t>(bytes, 36536), 161);
            EXPECT_EQ(bytes.substr(36538), std::string(161, 'c'));
        }
        SDFdata r;
        ASSERT_TRUE(r.ExecLoadHeader(p));
        EXPECT_EQ(r.Comment, d.Comment);
    }
}

TEST_F(SDFfileTest, AddrExtOfBlanksOrBeyondTheEndIsIgnored) {
    std::string p = WriteFile("blank.sdf");
    std::string bytes = ReadAll(p);
    // Blanks in the AddrExt field read as no extended comment.
    bytes[238] = ' ';
    bytes[239] = ' ';
    WriteAll(p, bytes);
    SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.AddrExt, 0);

    // An offset of 2^30 lies beyond the file: AddrExt is kept as read, but the comment falls back
    // to the header field.
    int64_t beyond = 1 << 30;
    std::memcpy(bytes.data() + 238, &beyond, 8);
    WriteAll(p, bytes);
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.AddrExt, beyond);
    EXPECT_EQ(r.Comment.substr(0, 4), "test");
}

TEST_F(SDFfileTest, ShortRunRewritesHeaderInPlace) {
    // The header declares 10 bursts but only 7 are written, so the header must be rewritten with
    // Iteration 7.
    std::string p = WriteFile("short.sdf", 10, 7);
    d.Comment = std::string(200, 'x'); // long comment must move to the new end
    std::string before = ReadAll(p);
    d.Iteration = 7;
    ASSERT_TRUE(d.SaveSDFHeader(p));
    std::string after = ReadAll(p);
    // 512 + 7 x 6004 = 42540, where the rewritten extended comment begins.
    const std::size_t blocksEnd = 512 + 7 * 6004;
    EXPECT_EQ(after.substr(512, blocksEnd - 512), before.substr(512, blocksEnd - 512));
    EXPECT_EQ(At<int16_t>(after, 223), 7);
    EXPECT_EQ(At<int64_t>(after, 238), static_cast<int64_t>(blocksEnd));
    EXPECT_EQ(At<uint16_t>(after, blocksEnd), 200);
    SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.Iteration, 7);
    EXPECT_EQ(r.Comment, std::string(200, 'x'));
}

// A one-burst record of a day at one minute that stores no burst interval:
// the reader lengthens it to one day in memory, and rewriting the file (its
// header, its burst, a copy's header) writes the stored fields back.
TEST_F(SDFfileTest, RewritesKeepTheBurstIntervalAOneBurstFileStores) {
    testfiles::Series s;
    s.NS = 1440;
    s.DT = 60;
    s.SampUnit = 2;
    s.BurstInterval = 0;
    s.BurstUnit = 2;
    for (const std::string name : {"day.sdf", "day.tsd"}) {
        SCOPED_TRACE(name);
        const std::string p = Path(name);
        testfiles::WriteSeries(p, s);
        const std::string before = ReadAll(p);
        SDFdata r;
        ASSERT_TRUE(testfiles::OpenSeries(r, p));
        // A stored interval of 0 is read as 1 in unit code 5.
        EXPECT_EQ(r.BurstInterval, 1);
        EXPECT_EQ(r.BurstInterUnit, 5); // days, in memory only
        r.ReserveMemArea();
        ASSERT_TRUE(r.LoadBlockData(0));
        const bool sdf = testfiles::IsSdfPath(p);
        if (sdf) {
            ASSERT_TRUE(r.ReplaceSDFHeader(p));
            // Rewriting the header puts the stored 0 back, so the file matches byte for byte.
            EXPECT_EQ(ReadAll(p), before);
            const std::string copy = Path("day-1.sdf");
            fs::copy_file(p, copy, fs::copy_options::overwrite_existing);
            ASSERT_TRUE(r.ReplaceSDFHeader(copy));
            EXPECT_EQ(ReadAll(copy), before);
        }
        // A burst written back in place, as the data editor does.
        r.SaveFileName = p;
        r.BeginSave(p, sdf);
        if (sdf) {
            ASSERT_TRUE(r.WriteSDFData(0));
        } else {
            ASSERT_TRUE(r.SaveTSDHeader(p));
            ASSERT_TRUE(r.WriteTSDData(0));
        }
        r.CommitSave();
        EXPECT_EQ(ReadAll(p), before);
        // An interval the user set is written as set.
        r.BurstInterval = 2;
        r.BurstInterUnit = 5;
        if (sdf) {
            ASSERT_TRUE(r.ReplaceSDFHeader(p));
        } else {
            ASSERT_TRUE(r.SaveTSDHeader(p));
            ASSERT_TRUE(r.WriteTSDData(0));
        }
        SDFdata back;
        ASSERT_TRUE(testfiles::OpenSeries(back, p));
        EXPECT_EQ(back.BurstInterval, 2);
        EXPECT_EQ(back.BurstInterUnit, 5);
    }
}

TEST_F(SDFfileTest, BlocksOutOfOrderAndRewritten) {
    std::string p = Path("order.sdf");
    FillHeader(d, 3);
    d.EditFileName = p;
    ASSERT_EQ(d.SaveHeader(flkdSDF), mrOk);
    // Blocks written in the order 2, 0, 1 land at their own offsets.
    for (int i : {2, 0, 1}) {
        FillBurst(d, i);
        d.WriteSDFData(i);
    }
    FillBurst(d, 4);
    d.WriteSDFData(1); // written twice: the later contents stay
    d.CommitSave();
    SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(p));
    r.SDFfile = p;
    r.LoadSDFData(1);
    EXPECT_EQ(r.DataInt[0][5], Sample(4, 0, 5));
    r.LoadSDFData(2);
    EXPECT_EQ(r.DataInt[2][5], Sample(2, 2, 5));
}

TEST_F(SDFfileTest, BlockCutShortReadsAsMissing) {
    std::string p = WriteFile("cut.sdf");
    // 100 bytes of block 5 hold 50 values. With 3 channels interleaved, element 49 is sample 16 of
    // channel 1 and element 50 is sample 16 of channel 2.
    fs::resize_file(p, 512 + 5 * 6004 + 100); // 50 values of block 5 remain
    SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(p));
    r.SDFfile = p;
    ASSERT_TRUE(r.LoadSDFData(5));
    EXPECT_EQ(r.DataInt[0][0], Sample(5, 0, 0));
    EXPECT_EQ(r.DataInt[1][16], Sample(5, 1, 16)); // element 49
    EXPECT_EQ(r.DataInt[2][16], ErrCode);          // element 50
    EXPECT_EQ(r.DataInt2[0], ErrCode);
    // Wholly beyond the end: the file is damaged, not a burst of missing samples.
    EXPECT_THROW(r.LoadSDFData(9), FormatError);
    // Only whole blocks count: (36536 - 6004 + 100 - 512) / 6004 rounds down to 5.
    EXPECT_EQ(r.BurstsInFile(), 5); // whole ones
}

TEST_F(SDFfileTest, JapaneseNamesRoundTripAndAreCutOnCharacterBoundaries) {
    FillHeader(d, 1);
    d.ChItem[0] = "水位計測チャンネル";                // 9 double-byte characters = 18 bytes
    d.ChItem[1] = "aあいうえおかきくけこさしすせそた"; // 1 + 32 bytes
    d.ChScale[0] = "℃";
    d.ChItem[2] = "sixteen bytes  x "; // 16 bytes + blank: cut, trailing blank dropped
    std::string p = Path("names.sdf");
    d.EditFileName = p;
    ASSERT_EQ(d.SaveHeader(flkdSDF), mrOk);
    d.CommitSave();
    std::string bytes = ReadAll(p);
    // The 18-byte name is cut to 16 bytes, which ends on the boundary after 8 double-byte
    // characters.
    EXPECT_EQ(bytes.substr(256, 16), Utf8ToCp932("水位計測チャンネル").substr(0, 16));
    // 1 + 7 x 2 = 15 bytes; the next character would straddle byte 16, so it is dropped and a
    // blank pads the field.
    EXPECT_EQ(bytes.substr(256 + 32, 16), Utf8ToCp932("aあいうえおかき") + " ");
    SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.ChItem[0], "水位計測チャンネ");
    EXPECT_EQ(r.ChItem[1], "aあいうえおかき");
    EXPECT_EQ(r.ChScale[0], "℃");
    EXPECT_EQ(r.ChItem[2], "sixteen bytes  x");
    // Written back, the name is the same CP932 bytes.
    r.EditFileName = Path("names2.sdf");
    ASSERT_EQ(r.SaveHeader(flkdSDF), mrOk);
    r.CommitSave();
    EXPECT_EQ(ReadAll(Path("names2.sdf")).substr(256, 64), bytes.substr(256, 64));
}

TEST_F(SDFfileTest, NulInItemFieldLeavesUnitEmpty) {
    std::string p = WriteFile("nul.sdf");
    std::string bytes = ReadAll(p);
    // A NUL at byte 3 of the item field ends the whole record's text, so its unit reads empty too;
    // other channels are untouched.
    bytes[256 + 3] = '\0';
    WriteAll(p, bytes);
    SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.ChItem[0], "ite");
    EXPECT_EQ(r.ChScale[0], "");
    EXPECT_EQ(r.ChScale[1], "cm");
}

TEST_F(SDFfileTest, WrongSignatureIsRefusedWithMessage) {
    std::string p = Path("text.sdf");
    WriteAll(p, "this is no sdf file at all");
    SDFdata r;
    r.SetPrompter(&prompter);
    EXPECT_FALSE(r.ExecLoadHeader(p));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "フォーマットが違います。\n" + p);
    // A missing file throws instead of returning false with a message.
    EXPECT_THROW(r.ExecLoadHeader(Path("missing.sdf")), FileError);
}

TEST_F(SDFfileTest, UntrustedHeadersAreRefused) {
    std::string p = WriteFile("bad.sdf");
    const std::string good = ReadAll(p);
    // Each case patches one field of a good file. Nch2 998 with Nch 3 totals 1001 channels. NS
    // 0x40000000 makes a block of 3 x 2^30 x 2 bytes.
    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
    } cases[] = {
        {"version 5", 40, "5"},
        {"version 0", 40, "0"},
        {"unit code 9", 222, "\x09"},
        {"burst unit code 200", 229, "\xC8"},
        {"Nch 1000", 210, std::string("\xE8\x03", 2)},
        {"negative Nch2", 212, std::string("\xFF\xFF", 2)},
        {"Nch2 998 (1001 in all)", 212, std::string("\xE6\x03", 2)},
        {"negative NS", 214, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"block over 2 GiB", 214, std::string("\x00\x00\x00\x40", 4)},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        WriteAll(p, bytes);
        SDFdata r;
        r.SetPrompter(&prompter);
        EXPECT_THROW(r.ExecLoadHeader(p), FormatError) << c.what;
        // The file is unchanged even for version 0, so no update is attempted before the header is
        // refused.
        EXPECT_EQ(ReadAll(p), bytes) << c.what; // nothing written
    }
    std::string bytes = good;
    // A version character that is not a digit fails in conversion rather than as a format error.
    bytes[40] = 'x';
    WriteAll(p, bytes);
    EXPECT_THROW(d.ExecLoadHeader(p), ConversionError);
    // 300 bytes end inside the channel table, which starts at 256.
    WriteAll(p, good.substr(0, 300)); // channel table cut short
    EXPECT_THROW(d.ExecLoadHeader(p), FormatError);
}

// Hand-built old files: header fields at the version's offsets, blocks
// padded to whole 256-byte records, 32767 as the missing value.
std::string OldFile(int version, int16_t nch, int32_t ns, int32_t dt, int16_t iteration, int32_t bi,
                    const std::vector<std::vector<int16_t>>& blocks, uint8_t sunit = 1, uint8_t bunit = 4) {
    // Version 1 has no unit bytes: Iteration sits at 222 and the interval at 224. Versions 2 and 3
    // put the sample unit at 222, Iteration at 223, the interval at 225, the burst unit at 229 and
    // the start at 230. Both layouts reach 256.
    std::string h = "Standard Burst-Interval Data Format Ver.";
    h += static_cast<char>('0' + version);
    h.append(9, ' ');
    std::string comment = "old file";
    h += comment + std::string(160 - comment.size(), ' ');
    auto put = [&](auto v) { h.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(nch);
    put(int16_t(0));
    put(ns);
    put(dt);
    double start = 43831.25;
    if (version == 1) {
        put(iteration);
        put(bi);
        put(start);
        h.append(20, '\0');
    } else {
        put(sunit);
        put(iteration);
        put(bi);
        put(bunit);
        put(start);
        h.append(18, '\0');
    }
    for (int c = 0; c < nch; ++c) {
        std::string name = "ch" + std::to_string(c);
        h += name + std::string(16 - name.size(), ' ') + "V       ";
        put(1.0f);
        put(0.0f);
    }
    // Pads the header to a multiple of 256 bytes, adding nothing when already aligned: 2 channels
    // give 320 bytes, padded to 512.
    h.append(256 - (h.size() % 256 == 0 ? 256 : h.size() % 256), ' ');
    for (const auto& b : blocks) {
        std::string block(reinterpret_cast<const char*>(b.data()), b.size() * 2);
        // Blocks are padded with 0x55 bytes to a 256-byte multiple, so reading the padding as
        // samples would show wrong values.
        block.append((256 - block.size() % 256) % 256, '\x55');
        h += block;
    }
    return h;
}

TEST_F(SDFfileTest, Version1IsUpdatedToVersion4) {
    std::string p = Path("v1.sdf");
    // 2 channels x 3 samples, 2 bursts; 32767 marks missing.
    WriteAll(p, OldFile(1, 2, 3, 100, 2, 3600000, {{1, 2, 3, 32767, 5, 6}, {7, 8, 9, 10, 32767, 12}}));
    SDFdata r;
    r.SetPrompter(&prompter);
    r.SetProgress(&progress);
    ASSERT_TRUE(r.ExecLoadHeader(p));
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The question names the file it would rewrite.
    EXPECT_EQ(prompter.shown[0].text, "データの形式が旧式です。更新してよろしいですか。\n" + p);
    EXPECT_EQ(r.DT, 100);
    EXPECT_EQ(r.SampInterUnit, 1);
    // The version-1 interval of 3600000 comes back as 1 in unit code 4.
    EXPECT_EQ(r.BurstInterval, 1);
    EXPECT_EQ(r.BurstInterUnit, 4);
    std::string bytes = ReadAll(p);
    EXPECT_EQ(bytes[40], '4');
    // The updated file has a 512-byte header and two unpadded blocks of 2 x 3 x 2 bytes.
    EXPECT_EQ(bytes.size(), 512u + 2 * 12);
    r.SDFfile = p;
    r.LoadSDFData(0);
    EXPECT_EQ(r.DataInt[0][0], 1);
    EXPECT_EQ(r.DataInt[1][1], ErrCode);
    r.LoadSDFData(1);
    EXPECT_EQ(r.DataInt[0][2], ErrCode);
    EXPECT_EQ(r.DataInt[1][2], 12);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary left
}

TEST_F(SDFfileTest, Versions2And3WithPaddedBlocksReadRight) {
    for (int version : {2, 3}) {
        std::string p = Path("v" + std::to_string(version) + ".sdf");
        // One channel of 5 samples makes 10-byte blocks padded to 256, so block 1 must be read at
        // offset 256 past the header.
        WriteAll(p, OldFile(version, 1, 5, 2, 2, 30, {{1, 2, 3, 4, 32767}, {6, 7, 8, 9, 10}}, 2, 3));
        SDFdata r;
        r.SetPrompter(&prompter);
        r.SetProgress(&progress);
        ASSERT_TRUE(r.ExecLoadHeader(p)) << version;
        EXPECT_EQ(r.DT, 2);
        EXPECT_EQ(r.SampInterUnit, 2);
        EXPECT_EQ(r.BurstInterval, 30);
        EXPECT_EQ(r.BurstInterUnit, 3);
        EXPECT_EQ(r.ChItem[0], "ch0");
        r.SDFfile = p;
        r.LoadSDFData(1);
        EXPECT_EQ(r.DataInt[0][0], 6);
        EXPECT_EQ(r.DataInt[0][4], 10);
        r.LoadSDFData(0);
        EXPECT_EQ(r.DataInt[0][4], ErrCode);
    }
}

TEST_F(SDFfileTest, RefusedOrCancelledUpdateLeavesTheOldFile) {
    std::string p = Path("v2.sdf");
    const std::string old =
        OldFile(2, 1, 5, 2, 3, 30, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {1, 1, 1, 1, 1}}, 2, 3);
    WriteAll(p, old);
    // Answering no must leave the file as it was and load nothing.
    ScriptedPrompter no(mrNo);
    SDFdata r;
    r.SetPrompter(&no);
    EXPECT_FALSE(r.ExecLoadHeader(p));
    EXPECT_EQ(ReadAll(p), old);

    NullProgress cancelling;
    // Cancelling at the first progress step must also leave the file and no temporary beside it.
    cancelling.cancelAtStep = 1;
    r.SetPrompter(&prompter);
    r.SetProgress(&cancelling);
    EXPECT_FALSE(r.ExecLoadHeader(p));
    EXPECT_EQ(ReadAll(p), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// An update killed half way leaves the old file and no copy beside it.
TEST_F(SDFfileTest, AKilledUpdateLeavesTheOldFileAndNothingBesideIt) {
    std::string p = Path("v2.sdf");
    const std::string old =
        OldFile(2, 1, 5, 2, 3, 30, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {1, 1, 1, 1, 1}}, 2, 3);
    WriteAll(p, old);
    // The update runs in a child process that is killed partway through; the parent then checks
    // what is left on disk.
    const auto end = testfiles::RunInChild([&] {
        testfiles::KillingProgress killing(2);
        SDFdata r;
        r.SetPrompter(&prompter);
        r.SetProgress(&killing);
        r.ExecLoadHeader(p);
        return 0;
    });
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_EQ(ReadAll(p), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A short string is a 16-bit count, low byte first, followed by that many bytes.
TEST(ShortAnsiString, CountThenBytes) {
    std::ostringstream out;
    WriteShortAnsiString(out, "abc");
    EXPECT_EQ(out.str(), std::string("\x03\x00"
                                     "abc",
                                     5));
    std::istringstream in(std::string("\x05\x00"
                                      "ab\0cd",
                                      7));
    std::string s;
    // The count says 5, but reading stops at the NUL, leaving "ab".
    ReadShortAnsiString(in, s);
    EXPECT_EQ(s, "ab");
    std::ostringstream big;
    // 65536 bytes don't fit the 16-bit count.
    EXPECT_THROW(WriteShortAnsiString(big, std::string(65536, 'x')), RangeError);
}

} // namespace
