// The TSD writer and the SDF header writer shared by the programs, with the
// options in which the acquisition program's files differ.
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/SDFHeader.h"
#include "core/TSDWriter.h"
#include "core/TimeUnits.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace core;
using testfiles::ReadAll;
using testfiles::WriteAll;

namespace {

// The header fields HeaderFieldsOf takes, with values that show each form: a comment of two lines,
// a double-byte name, a negative offset, and missing samples in both tables.
struct Record {
    std::string Comment = "line one\nline two";
    int16_t Nch = 2, Nch2 = 1, Iteration = 2;
    int32_t NS = 2, DT = 250, BurstInterval = 30;
    uint8_t SampInterUnit = 1, BurstInterUnit = 3;
    // 40 milliseconds: the suite form writes them as "040", the acquisition form drops them.
    double StartTime = EncodeDateTime(2023, 7, 1, 12, 0, 5, 40);
    std::array<std::string, 3> ChItem = {"水位", "u", "batt"};
    std::array<std::string, 3> ChScale = {"cm", "m/s", "V"};
    std::array<float, 3> A = {0.1f, 0.01f, 0.5f};
    std::array<float, 3> B = {0, -1.5f, 0};
    // [sample][channel]; -32768 is missing
    int16_t Data[2][2] = {{120, ErrCode}, {-5, 300}};
    // The per-burst value is missing in both blocks: "=" in the suite form.
    int16_t Data2[1] = {ErrCode};
};

std::string WriteTsd(const std::string& path, const Record& r, const TSDTextOptions& o) {
    // The header, then two blocks of the same samples, so both blocks' texts are alike.
    WriteTSDHeader(path, HeaderFieldsOf(r), o);
    for (int k = 0; k < 2; ++k)
        AppendTSDBlock(
            path, k, {r.NS, r.Nch, r.Nch2, r.A, r.B}, [&](int32_t s, int c) { return r.Data[s][c]; },
            [&](int i) { return r.Data2[i]; }, o);
    return ReadAll(path);
}

TEST(TSDWriter, TheProgramsFormAndTheAcquisitionForm) {
    testfiles::TempDir tmp("tsd-writer");
    const Record r;
    const std::string block = "12,=\r\n-0.5,1.5\r\n=\r\n";
    // 250 with unit 1 reads "250 msec", 30 with unit 3 "30 min"; 120 × 0.1 is 12, -5 × 0.1 is -0.5
    // and 300 × 0.01 - 1.5 is 1.5.
    const std::string suite = "Time Series Data Text Format Ver.2\r\n"
                              "line one\r\nline two\r\n"
                              "2023/07/01 12:00:05 040\r\n"
                              "250 msec\r\n2\r\n30 min\r\n2,1\r\n2\r\n"
                              "0.1,0.01,0.5\r\n0,-1.5,0\r\n" +
                              Utf8ToCp932("水位") + ",u,batt\r\ncm,m/s,V\r\nNo.1\r\n" + block + "No.2\r\n" +
                              block;
    EXPECT_EQ(WriteTsd(tmp.Path("suite.tsd"), r, {}), suite);

    // Quoted texts, whole seconds, the missing marker as the number it scales to.
    const std::string acqBlock = "12,-329.18\r\n-0.5,1.5\r\n-16384\r\n";
    // The missing marker scaled: -32768 × 0.01 - 1.5 is -329.18 and, for the per-burst channel of
    // scale 0.5, -32768 × 0.5 is -16384.
    const std::string acquisition = "Time Series Data Text Format Ver.2\r\n"
                                    "'line one\r\nline two'\r\n"
                                    "2023/07/01 12:00:05\r\n"
                                    "250 msec\r\n2\r\n30 min\r\n2,1\r\n2\r\n"
                                    "0.1,0.01,0.5\r\n0,-1.5,0\r\n" +
                                    Utf8ToCp932("'水位'") + ",'u','batt'\r\n'cm','m/s','V'\r\nNo.1\r\n" +
                                    acqBlock + "No.2\r\n" + acqBlock;
    EXPECT_EQ(WriteTsd(tmp.Path("acq.tsd"), r, AcquisitionTSDText()), acquisition);
}

TEST(TSDWriter, BlocksNeedAWrittenHeaderAndTablesLongEnough) {
    testfiles::TempDir tmp("tsd-writer");
    Record r;
    const auto sample = [&](int32_t s, int c) { return r.Data[s][c]; };
    const auto perBurst = [&](int i) { return r.Data2[i]; };
    EXPECT_THROW(AppendTSDBlock(tmp.Path("none.tsd"), 0, {r.NS, r.Nch, r.Nch2, r.A, r.B}, sample, perBurst),
                 FileError);
    // Without a header the block is refused and no file is made.
    EXPECT_FALSE(FileExists(tmp.Path("none.tsd")));
    WriteAll(tmp.Path("h.tsd"), "header\r\n");
    // Three per-sample channels and one per-burst channel need four scales; only three are given.
    EXPECT_THROW(AppendTSDBlock(tmp.Path("h.tsd"), 0, {r.NS, 3, 1, r.A, r.B}, sample, perBurst), RangeError);
    EXPECT_THROW(AppendTSDBlock(tmp.Path("h.tsd"), -1, {r.NS, r.Nch, r.Nch2, r.A, r.B}, sample, perBurst),
                 RangeError);
    // Refused blocks add nothing to the file.
    EXPECT_EQ(ReadAll(tmp.Path("h.tsd")), "header\r\n");
    {
        // A line beyond the block's channels is refused, before it is written.
        TSDBlockAppender a(tmp.Path("h.tsd"), 0, {r.NS, r.Nch, r.Nch2, r.A, r.B}, {});
        const int16_t line[3] = {1, 2, 3};
        EXPECT_THROW(a.AddLine(0, line, 4), RangeError);
        EXPECT_THROW(a.AddLine(2, line, 2), RangeError);
        EXPECT_THROW(a.AddLine(-1, line, 1), RangeError);
        // Accepted: one value from channel 2, the per-burst one, whose scale 0.5 turns 1 into
        // "0.5"; "No.1" comes before it.
        a.AddLine(2, line, 1);
        a.Close();
    }
    EXPECT_EQ(ReadAll(tmp.Path("h.tsd")), "header\r\nNo.1\r\n0.5\r\n");
    r.SampInterUnit = 9;
    // Unit 9 has no text, so the header cannot be formed.
    EXPECT_THROW(TSDHeaderText(HeaderFieldsOf(r)), RangeError);
}

// A long block formats each raw value once and reuses the text: every one of
// the 65536 raw values of a channel (twice, in two orders) gives the same
// bytes as formatting it directly, for a scale with awkward digits.
TEST(TSDWriter, LongBlocksReuseTheTextOfEachRawValue) {
    testfiles::TempDir tmp("tsd-cache");
    Record r;
    r.Nch = 1;
    r.Nch2 = 0;
    // 131072 samples: raw -32768 up to 32767, then 32767 down to -32768, each raw value twice.
    r.NS = 2 * 65536;
    r.A[0] = 0.0123457f;
    r.B[0] = -3.3f;
    const std::string path = tmp.Path("long.tsd");
    WriteTSDHeader(path, HeaderFieldsOf(r), {});
    const auto raw = [](int32_t s, int) {
        return static_cast<int16_t>(s < 65536 ? s - 32768 : 32767 - (s - 65536));
    };
    AppendTSDBlock(path, 0, {r.NS, 1, 0, r.A, r.B}, raw, [](int) { return int16_t{0}; });
    std::string expected = "No.1\r\n";
    for (int32_t s = 0; s < r.NS; ++s) {
        const int16_t v = raw(s, 0);
        expected +=
            v == ErrCode
                ? std::string("=")
                : FormatGeneral(static_cast<long double>(v) * r.A[0] + static_cast<long double>(r.B[0]), 7);
        expected += "\r\n";
    }
    const std::string text = ReadAll(path);
    ASSERT_GE(text.size(), expected.size());
    // Only the file's tail is compared; the header comes before it.
    EXPECT_TRUE(text.compare(text.size() - expected.size(), expected.size(), expected) == 0);
}

// The texts kept from one block serve the next only with the same scale
// and offset: blocks of other coefficients are formatted with their own.
TEST(TSDWriter, KeptTextsFollowTheScaleOfEachBlock) {
    testfiles::TempDir tmp("tsd-cache-scales");
    Record r;
    r.Nch = 1;
    r.Nch2 = 0;
    r.NS = 8192;
    const std::string path = tmp.Path("scales.tsd");
    WriteTSDHeader(path, HeaderFieldsOf(r), {});
    const auto raw = [](int32_t s, int) { return static_cast<int16_t>(s * 7 - 20000); };
    const std::array<float, 3> scales = {0.5f, 0.25f, 0.5f};
    // Block 3 has block 1's scale but its own offset, so a text kept from block 1 would be wrong
    // there.
    const std::array<float, 3> offsets = {0, 0, 1e-3f};
    std::string expected;
    for (int k = 0; k < 3; ++k) {
        const std::array<float, 1> a = {scales[k]}, b = {offsets[k]};
        AppendTSDBlock(path, k, {r.NS, 1, 0, a, b}, raw, [](int) { return int16_t{0}; });
        expected += "No." + std::to_string(k + 1) + "\r\n";
        for (int32_t s = 0; s < r.NS; ++s)
            expected += FormatGeneral(
                            static_cast<long double>(raw(s, 0)) * a[0] + static_cast<long double>(b[0]), 7) +
                        "\r\n";
    }
    const std::string text = ReadAll(path);
    ASSERT_GE(text.size(), expected.size());
    EXPECT_TRUE(text.compare(text.size() - expected.size(), expected.size(), expected) == 0);
}

TEST(SDFHeaderWriter, InPlaceKeepsTheBlocksFreshStartsANewFile) {
    testfiles::TempDir tmp("sdf-header");
    Record r;
    // 170 characters do not fit in the 512-byte header, so the comment goes after the blocks.
    r.Comment = std::string(170, 'k'); // an extended comment after the last block
    const std::string path = tmp.Path("h.sdf");
    WriteAll(path, std::string(2000, 'x'));
    const EncodedSDFHeader e = WriteSDFHeader(path, HeaderFieldsOf(r));
    EXPECT_EQ(e.NRecPm, 2u);
    // (2 × 2 + 1) × 2 = 10 bytes a block; two blocks place the extended comment at 512 + 20 = 532.
    EXPECT_EQ(e.LRecBlock, (2u * 2 + 1) * 2);
    EXPECT_EQ(e.AddrExt, 512 + 2 * 10);
    std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 2000u); // in place: nothing cut
    EXPECT_EQ(bytes.substr(0, 512), e.Bytes);
    EXPECT_EQ(bytes.substr(532, 2 + 170), e.Extended);
    // Past 532 + 2 + 170 = 704 the old bytes stay.
    EXPECT_EQ(bytes.substr(704), std::string(2000 - 704, 'x'));

    const EncodedSDFHeader f = WriteSDFHeader(path, HeaderFieldsOf(r), SDFHeaderWrite::Fresh);
    bytes = ReadAll(path);
    // A fresh write cuts the file to 704 bytes, leaving the 20 block bytes as zeros.
    EXPECT_EQ(bytes.size(), 532u + 2 + 170); // the gap before the comment reads as zeros
    EXPECT_EQ(bytes.substr(0, 512), f.Bytes);
    EXPECT_EQ(bytes.substr(512, 20), std::string(20, '\0'));
    EXPECT_EQ(bytes.substr(532), f.Extended);

    // A missing folder is a FileError.
    EXPECT_THROW(WriteSDFHeader(tmp.Path("no/such/folder.sdf"), HeaderFieldsOf(r)), FileError);
}

} // namespace
