/*
 * Tests the join writer and its helpers. Rescale turns one raw value into an output channel's
 * value, or missing. ChannelConversions pairs each output channel with a file channel through the
 * plan's mapping. MissingLine and JoinedText build the text pieces. TJoinWriter fills a burst or
 * interval output from AddFile and pads whatever no file reached up to the announced size in
 * Finish.
 */
#include "editor/main/LinkSDF/JoinWriter.h"

#include "core/SDFHeader.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using linksdf::TConv;
using linksdf::TOutChannel;
// The reserved raw value of a missing sample, against which every missing output value is
// compared.
constexpr int16_t kMiss = core::ErrCode;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The raw values of an SDF output after its header.
std::vector<int16_t> Body(const std::string& path, const linksdf::TLinkPlan& plan) {
    const std::string all = FileText(path);
    // The header takes SDFHeaderRecords(interval channels, burst channels) records of 256 bytes.
    // The 16-bit values follow it, and an odd trailing byte is dropped by the division.
    const std::size_t start =
        static_cast<std::size_t>(core::SDFHeaderRecords(static_cast<int>(plan.Channels.size()),
                                                        static_cast<int>(plan.BurstChannels.size()))) *
        256;
    // A file shorter than its header yields an empty vector, so the comparison fails rather than
    // reading past the data.
    if (all.size() < start) return {};
    std::vector<int16_t> v((all.size() - start) / 2);
    std::memcpy(v.data(), all.data() + start, v.size() * 2);
    return v;
}

TEST(JoinValues, ARawValueReachesItsOutputChannelRescaledOrMissing) {
    struct Case {
        const char* name;
        int16_t raw;
        TConv conv;
        TOutChannel out;
        int16_t want;
        bool ok;
        long long counted;
    };
    // Worked through the cases: 16 × 0.01 = 0.16, which over the output's 0.1 is 1.6 and rounds to
    // 2. 100 × 1 + 5 = 105, and less the output's offset 100 that gives 5. 30000 × 1 / 0.5 =
    // 60000, which does not fit 16 bits, so it becomes missing and counts once.
    const Case cases[] = {
        {"same scale passes unchanged", 1234, {0, true, 0.01f, 0}, {"x", "m", 0.01f, 0}, 1234, true, 0},
        {"missing stays missing", kMiss, {0, false, 0.01f, 0}, {"x", "m", 0.1f, 0}, kMiss, false, 0},
        {"no channel of the file goes there", 5, {-1, false, 1, 0}, {"x", "m", 1, 0}, kMiss, false, 0},
        {"rescaled and rounded", 16, {0, false, 0.01f, 0}, {"x", "m", 0.1f, 0}, 2, true, 0},
        {"rescaled below zero", -16, {0, false, 0.01f, 0}, {"x", "m", 0.1f, 0}, -2, true, 0},
        {"offsets of both sides", 100, {0, false, 1, 5}, {"x", "m", 1, 100}, 5, true, 0},
        {"beyond 16 bits is missing and counted",
         30000,
         {0, false, 1, 0},
         {"x", "m", 0.5f, 0},
         kMiss,
         false,
         1},
        {"below 16 bits is missing and counted",
         -30000,
         {0, false, 1, 0},
         {"x", "m", 0.5f, 0},
         kMiss,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long long counted = 0;
        // Starts the flag opposite to the expected result, so each case proves that Rescale sets
        // it either way rather than leaving it alone.
        bool ok = !c.ok;
        EXPECT_EQ(linksdf::Rescale(c.raw, c.conv, c.out, counted, ok), c.want);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(counted, c.counted);
    }
}

TEST(JoinValues, ChannelsOfAFileMeetTheOutputsByThePlansMapping) {
    linksdf::TLinkPlan plan;
    plan.Channels = {{"u", "m/s", 1, 0}, {"v", "m/s", 0.5f, 0}};
    plan.BurstChannels = {{"t", "C", 1, 0}};
    core::SDFdata r;
    r.Nch = 2;
    r.Nch2 = 1;
    r.A[0] = 0.5f; // its u goes to the output's v, of the same scale
    r.A[1] = 1;    // its second channel goes nowhere
    r.A[2] = 2;    // its burst channel, of another scale
    r.B[2] = 3;
    // The mapping {1, -1, 0} is indexed by the file's channels: interval channels first, then
    // burst channels. The result is indexed by the output's channels. Output u gets no source,
    // output v takes file channel 0 at an equal scale, and output t takes the file's burst channel
    // with the coefficients stored after its Nch interval entries.
    const std::vector<TConv> conv = linksdf::ChannelConversions(plan, {1, -1, 0}, r);
    ASSERT_EQ(conv.size(), 3u);
    EXPECT_EQ(conv[0].src, -1);
    EXPECT_EQ(conv[1].src, 0);
    EXPECT_TRUE(conv[1].same);
    EXPECT_EQ(conv[2].src, 0); // the first of the file's burst channels
    EXPECT_FALSE(conv[2].same);
    EXPECT_EQ(conv[2].a, 2);
    EXPECT_EQ(conv[2].b, 3);
}

TEST(JoinText, MissingLinesAndTheClosingMessage) {
    // One "=" per value joined by commas and ended by CRLF, replacing whatever the line held. Zero
    // values leave a bare CRLF.
    const std::pair<int, const char*> lines[] = {{0, "\r\n"}, {1, "=\r\n"}, {3, "=,=,=\r\n"}};
    std::string line = "left over";
    for (const auto& [n, want] : lines) {
        linksdf::MissingLine(line, n);
        EXPECT_EQ(line, want) << n;
    }
    // With no value out of range only the saved message is given; any count appends a second line
    // with that number.
    EXPECT_EQ(linksdf::JoinedText(0), "連結ファイルを保存しました。");
    EXPECT_EQ(linksdf::JoinedText(7),
              "連結ファイルを保存しました。\n出力チャンネルの範囲（16ビット）を超えた7"
              "個の値を欠測にしました。");
}

class JoinWriterTest : public ::testing::Test {
  protected:
    testfiles::TempDir dir{"joinwriter"};
    core::NullProgress progress;
    long long outOfRange = 0;

    // An output file holding a header line, as the save session leaves it.
    std::string Output(const std::string& name) {
        const std::string p = dir.Path(name);
        // SDF outputs start empty, while text outputs already hold one header line, which the
        // expected text below keeps in front.
        std::ofstream(p, std::ios::binary) << (testfiles::IsSdfPath(p) ? "" : "header\r\n");
        return p;
    }
};

TEST_F(JoinWriterTest, WhatNoFileReachesIsMissingToTheAnnouncedSize) {
    linksdf::TLinkPlan plan;
    plan.Channels = {{"u", "m", 1, 0}, {"v", "m", 1, 0}};
    plan.BurstChannels = {{"t", "C", 1, 0}};
    plan.NS_New = 2;
    plan.Iteration_New = 2;
    {
        const std::string out = Output("bursts.sdf");
        linksdf::TJoinWriter w(plan, out, true, progress, outOfRange);
        w.Finish();
        // Two bursts, each of 2 channels × 2 samples plus 1 burst value, give 2 × 5 = 10 missing
        // values.
        EXPECT_EQ(Body(out, plan), std::vector<int16_t>(2 * (2 * 2 + 1), kMiss));
    }
    {
        const std::string out = Output("bursts.tsd");
        linksdf::TJoinWriter w(plan, out, false, progress, outOfRange);
        w.Finish();
        // Each burst is a "No.n" line, then one line per sample for the interval channels, then
        // one line for the burst channel.
        EXPECT_EQ(FileText(out), "header\r\nNo.1\r\n=,=\r\n=,=\r\n=\r\nNo.2\r\n=,=\r\n=,=\r\n=\r\n");
    }
    plan.BurstChannels.clear();
    plan.NS_New = 3;
    plan.Iteration_New = 1;
    {
        const std::string out = Output("interval.sdf");
        linksdf::TJoinWriter w(plan, out, true, progress, outOfRange);
        w.Finish();
        // Without burst channels a single burst of 3 samples × 2 channels gives 6 missing values.
        EXPECT_EQ(Body(out, plan), std::vector<int16_t>(3 * 2, kMiss));
    }
    {
        const std::string out = Output("interval.tsd");
        linksdf::TJoinWriter w(plan, out, false, progress, outOfRange);
        w.Finish();
        EXPECT_EQ(FileText(out), "header\r\nNo.1\r\n=,=\r\n=,=\r\n=,=\r\n");
    }
}

TEST_F(JoinWriterTest, AFilesBurstsLandFromItsFirstBlockAsFarAsTheOutputReaches) {
    testfiles::Series s;
    s.NS = 3;
    s.Iteration = 2; // raw values 100 b + s
    const std::string source = dir.Path("source.sdf");
    testfiles::WriteSeries(source, s);

    struct Case {
        const char* name;
        int bursts;     // of the output
        int firstBlock; // of the file in the output
        float outA;     // scale of the output channel
        std::vector<int16_t> want;
    };
    // The source burst b holds 100 b + s. With 4 output bursts and the file from block 1, block 0
    // and block 3 stay missing. With 2 bursts only the file's first fits. At 0.03, 1 and 100
    // become 0.33 and 33.3 times their source step of 0.01, rounding to 0 and 33, while 101
    // becomes 33.67 and rounds to 34.
    const Case cases[] = {
        {"between missing bursts",
         4,
         1,
         0.01f,
         {kMiss, kMiss, kMiss, 0, 1, 2, 100, 101, 102, kMiss, kMiss, kMiss}},
        {"cut by the output's end", 2, 1, 0.01f, {kMiss, kMiss, kMiss, 0, 1, 2}},
        {"rescaled to the output's channel", 2, 0, 0.03f, {0, 0, 1, 33, 34, 34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linksdf::TLinkPlan plan;
        plan.Channels = {{"ch", "m", c.outA, 0}};
        plan.NS_New = 3;
        plan.Iteration_New = c.bursts;
        plan.order = {0};
        plan.FLOK = {1};
        // The file's single channel goes to output channel 0, and the file begins at the case's
        // block.
        plan.PosCh = {{0}};
        plan.StartBlockNo = {c.firstBlock};

        core::ScriptedPrompter prompter;
        core::SDFdata r;
        r.SetPrompter(&prompter);
        r.SetProgress(&progress);
        ASSERT_TRUE(r.ExecLoadHeader(source));
        r.SDFfile = source;
        const std::string out = Output("joined.sdf");
        linksdf::TJoinWriter w(plan, out, true, progress, outOfRange);
        std::string wrong;
        EXPECT_TRUE(w.AddFile(0, r, wrong)) << wrong;
        w.Finish();
        EXPECT_EQ(Body(out, plan), c.want);
    }
    // None of these values leaves 16 bits, so the shared counter stays at zero across all cases.
    EXPECT_EQ(outOfRange, 0);
}

} // namespace
