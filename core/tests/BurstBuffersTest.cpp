// The burst buffers as the readers leave them: the header readers do not
// zero-fill the channels, the burst readers grow them as they read, and
// whatever way a read ends every per-sample channel holds NS defined
// samples (file values, missing marks for a block cut short, zeros where a
// failed read never reached, as buffers set up for writing hold).
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace core;
using testfiles::ReadAll;
using testfiles::WriteAll;

namespace {

int16_t Sample(int burst, int c, int s) {
    return static_cast<int16_t>((burst * 7919 + c * 1009 + s * 31) % 60000 - 30000);
}

// A file of `bursts` bursts of ns samples in nch channels (and one per-burst value).
void WriteSeries(const std::string& path, int nch, int32_t ns, int bursts) {
    testfiles::Series w;
    w.Comment = "buffers";
    w.Start = 44000;
    w.NS = ns;
    w.Iteration = bursts;
    w.BurstInterval = ns;
    w.BurstUnit = 2; // sec
    w.Items.clear();
    for (int c = 0; c <= nch; ++c)
        w.Items.push_back("c" + std::to_string(c));
    w.Units.assign(w.Items.size(), "V");
    w.A.assign(w.Items.size(), 0.5f);
    w.B.assign(w.Items.size(), 1.0f);
    w.Nch2 = 1;
    w.Raw = [](int b, int c, int s) { return Sample(b, c, s); };
    w.Raw2 = [](int b, int) { return static_cast<int16_t>(b - 5); };
    testfiles::WriteSeries(path, w);
}

void ExpectBurst(const SDFdata& d, int burst, const char* what) {
    SCOPED_TRACE(what);
    for (int c = 0; c < d.Nch; ++c) {
        ASSERT_EQ(d.DataInt[c].size(), static_cast<std::size_t>(d.NS)) << "channel " << c;
        for (int32_t s = 0; s < d.NS; ++s)
            ASSERT_EQ(d.DataInt[c][s], Sample(burst, c, s)) << "channel " << c << " sample " << s;
    }
    EXPECT_EQ(d.DataInt2[0], burst - 5);
}

} // namespace

// Writers fill a burst by index: the buffers they set up hold NS samples,
// the new ones 0, whatever the object held before.
TEST(BurstBuffers, WritersGetZeroedBuffersOfTheBurstsLength) {
    SDFdata d;
    d.Nch = 2;
    d.NS = 5;
    d.ReserveMemArea();
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(d.DataInt[c], std::vector<int16_t>(5, 0));
    d.DataInt[0][4] = 9;
    d.NS = 8;
    d.ReserveMemArea();
    EXPECT_EQ(d.DataInt[0], (std::vector<int16_t>{0, 0, 0, 0, 9, 0, 0, 0}));
    d.NS = 3;
    d.ReserveMemArea();
    EXPECT_EQ(d.DataInt[1].size(), 3u);
}

// Bursts of files of different lengths, both kinds, read one after the
// other by one object: a longer burst grows the channels as it is read,
// slices of many chunks included; a shorter one shrinks them.
TEST(BurstBuffers, ReadsGrowAndShrinkTheChannelsToEachBurst) {
    testfiles::TempDir tmp("burst-grow");
    struct File {
        const char* name;
        int nch;
        int32_t ns;
    };
    // 3 channels of 400000 samples span several 1 MiB slices.
    const File files[] = {{"small.sdf", 3, 10},      {"large.sdf", 3, 400000}, {"mid.tsd", 2, 1000},
                          {"large2.sdf", 1, 700000}, {"mid.sdf", 5, 4097},     {"large.tsd", 3, 30000}};
    for (const File& f : files)
        WriteSeries(tmp.Path(f.name), f.nch, f.ns, 2);
    SDFdata d;
    for (const File& f : files) {
        ASSERT_TRUE(d.ExecLoadHeader(tmp.Path(f.name))) << f.name;
        d.SDFfile = tmp.Path(f.name);
        ASSERT_TRUE(d.LoadBlockData(1)) << f.name;
        ExpectBurst(d, 1, f.name);
        ASSERT_TRUE(d.LoadBlockData(0)) << f.name;
        ExpectBurst(d, 0, f.name);
    }
}

// Every channel count is taken apart right, eight channels at a time and the
// rest one by one, with sample counts that leave a partial group of eight
// samples, into channels that grow (the first burst) and in place (the next).
TEST(BurstBuffers, EveryChannelCountIsTakenApartIntoItsChannels) {
    testfiles::TempDir tmp("burst-channels");
    for (const int nch : {1, 2, 3, 7, 8, 9, 12, 15, 16, 17, 24, 31}) {
        for (const int32_t ns : {1, 7, 8, 61, 20011}) {
            const std::string path = tmp.Path("c" + std::to_string(nch) + "-" + std::to_string(ns) + ".sdf");
            WriteSeries(path, nch, ns, 2);
            SDFdata d;
            ASSERT_TRUE(d.ExecLoadHeader(path)) << path;
            d.SDFfile = path;
            ASSERT_TRUE(d.LoadBlockData(0)) << path;
            ExpectBurst(d, 0, path.c_str());
            ASSERT_TRUE(d.LoadBlockData(1)) << path;
            ExpectBurst(d, 1, path.c_str());
        }
    }
}

// Reading a header leaves the shown burst as it is, whatever the other
// file's layout; only a burst read changes the buffers, and says so.
TEST(BurstBuffers, AHeaderReadLeavesTheSamplesAlone) {
    testfiles::TempDir tmp("burst-header");
    WriteSeries(tmp.Path("shown.sdf"), 3, 5000, 2);
    WriteSeries(tmp.Path("other.sdf"), 2, 10, 1);
    WriteSeries(tmp.Path("long.tsd"), 4, 9000, 1);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(tmp.Path("shown.sdf")));
    d.SDFfile = tmp.Path("shown.sdf");
    ASSERT_TRUE(d.LoadSDFData(1));
    const auto samples = d.DataInt;
    const auto perBurst = d.DataInt2;
    const uint64_t changes = d.BurstBufferChanges();
    for (const char* other : {"other.sdf", "long.tsd"}) {
        ASSERT_TRUE(d.ExecLoadHeader(tmp.Path(other))) << other;
        EXPECT_EQ(d.BurstBufferChanges(), changes) << other;
        EXPECT_TRUE(d.DataInt == samples) << other;
        EXPECT_EQ(d.DataInt2, perBurst) << other;
    }
    d.SDFfile = tmp.Path("long.tsd");
    ASSERT_TRUE(d.LoadTSDData(0));
    EXPECT_GT(d.BurstBufferChanges(), changes);
    ExpectBurst(d, 0, "long.tsd");
}

// A header read leaves the buffers short of the new burst; a burst
// written then gets zeros where the buffers hold nothing, in either format.
TEST(BurstBuffers, WritingAfterAHeaderReadWritesZerosPastTheBuffers) {
    testfiles::TempDir tmp("burst-write-short");
    WriteSeries(tmp.Path("short.sdf"), 2, 10, 1);
    WriteSeries(tmp.Path("long.sdf"), 3, 400, 1);
    for (const char* out : {"out.sdf", "out.tsd"}) {
        SCOPED_TRACE(out);
        SDFdata d;
        ASSERT_TRUE(d.ExecLoadHeader(tmp.Path("short.sdf")));
        d.SDFfile = tmp.Path("short.sdf");
        ASSERT_TRUE(d.LoadSDFData(0));
        ASSERT_TRUE(d.ExecLoadHeader(tmp.Path("long.sdf")));
        ASSERT_EQ(d.DataInt[0].size(), 10u);
        d.EditFileName = tmp.Path(out);
        ASSERT_EQ(d.SaveHeader(flkdSDF), mrOk);
        ASSERT_TRUE(d.WriteBlockData(0));
        d.CommitSave();
        SDFdata r;
        ASSERT_TRUE(r.ExecLoadHeader(tmp.Path(out)));
        r.SDFfile = tmp.Path(out);
        ASSERT_TRUE(r.LoadBlockData(0));
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(r.DataInt[c].size(), 400u);
            for (int32_t s = 0; s < 400; ++s)
                ASSERT_EQ(r.DataInt[c][s], c < 2 && s < 10 ? Sample(0, c, s) : 0) << c << " " << s;
        }
    }
}

// A read that fails leaves no channel short of the burst: the samples it
// did not reach are 0, as in buffers set up for a writer, and the samples
// of an earlier burst that it did not overwrite stay.
TEST(BurstBuffers, AFailedReadLeavesEveryChannelWholeAndDefined) {
    testfiles::TempDir tmp("burst-fail");
    WriteSeries(tmp.Path("short.sdf"), 2, 4, 1);
    WriteSeries(tmp.Path("gone.sdf"), 2, 50000, 1);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(tmp.Path("short.sdf")));
    d.SDFfile = tmp.Path("short.sdf");
    ASSERT_TRUE(d.LoadSDFData(0));
    ExpectBurst(d, 0, "short");

    // The burst is asked of a file that is not there (the header read held
    // its own file, which a removal of its name does not take away).
    ASSERT_TRUE(d.ExecLoadHeader(tmp.Path("gone.sdf")));
    std::filesystem::remove(tmp.Path("gone.sdf"));
    d.SDFfile = tmp.Path("never.sdf");
    EXPECT_THROW(d.LoadSDFData(0), FileError);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(d.DataInt[c].size(), 50000u);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(d.DataInt[c][s], Sample(0, c, s));
        for (int s = 4; s < 50000; ++s)
            ASSERT_EQ(d.DataInt[c][s], 0) << "channel " << c << " sample " << s;
    }
}

// Text blocks that end early or hold a value the user will not turn into a
// missing one: the samples read stay, the rest is 0, every channel whole.
TEST(BurstBuffers, TextReadsThatStopEarlyLeaveTheRestZero) {
    testfiles::TempDir tmp("burst-tsd");
    const std::string head = "Time Series Data Text Format Ver.2\r\nc\r\n2020/01/01 00:00:00 000\r\n1 sec\r\n"
                             "1\r\n0 sec\r\n2,0\r\n6\r\n1,1\r\n0,0\r\na,b\r\nu,u\r\nNo.1\r\n";
    struct Case {
        const char* name;
        std::string lines;
        int answer;       // to the out-of-range question
        int readLines;    // lines read whole
        bool firstOfNext; // the next line's first value read too
    };
    const Case cases[] = {
        {"ends.tsd", "1,2\r\n3,4\r\n5,6\r\n", mrYes, 3, false},
        {"refused.tsd", "1,2\r\n3,4\r\n5,99999\r\n7,8\r\n9,10\r\n11,12\r\n", mrNo, 2, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteAll(tmp.Path(k.name), head + k.lines);
        ScriptedPrompter prompter{k.answer};
        SDFdata d;
        d.SetPrompter(&prompter);
        ASSERT_TRUE(d.ExecLoadHeader(tmp.Path(k.name)));
        d.SDFfile = tmp.Path(k.name);
        EXPECT_FALSE(d.LoadTSDData(0));
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(d.DataInt[c].size(), 6u);
            for (int s = 0; s < 6; ++s)
                EXPECT_EQ(d.DataInt[c][s], s < k.readLines || (s == k.readLines && c == 0 && k.firstOfNext)
                                               ? 2 * s + c + 1
                                               : 0)
                    << "channel " << c << " sample " << s;
        }
    }
}

// A burst of many slices is written in the file's order: sample by
// sample, the channels of each sample together, then the per-burst value;
// for channel counts in whole groups of eight, below and beyond, and
// burst lengths in and out of whole runs of eight samples.
TEST(BurstBuffers, ALongBurstIsWrittenSampleBySample) {
    testfiles::TempDir tmp("burst-write");
    const struct {
        int nch;
        int32_t ns; // several slices of 1 MiB
    } cases[] = {{1, 600000},
                 {3, 400000},
                 {8, 100000},
                 {11, 100000},
                 {17, 70000},
                 // samples left over after whole runs of eight, and fewer than eight
                 {8, 100003},
                 {16, 70001},
                 {9, 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.nch);
        const std::string p = tmp.Path("long" + std::to_string(k.nch) + ".sdf");
        WriteSeries(p, k.nch, k.ns, 2);
        const std::string bytes = ReadAll(p);
        const std::size_t block = (static_cast<std::size_t>(k.ns) * k.nch + 1) * 2;
        const std::size_t start = 256 + (static_cast<std::size_t>(k.nch + 1) * 32 + 255) / 256 * 256;
        ASSERT_EQ(bytes.size(), start + 2 * block);
        for (int b = 0; b < 2; ++b) {
            const char* at = bytes.data() + start + b * block;
            for (int32_t s = 0; s < k.ns; ++s)
                for (int c = 0; c < k.nch; ++c) {
                    int16_t v;
                    std::memcpy(&v, at + (static_cast<std::size_t>(s) * k.nch + c) * 2, 2);
                    ASSERT_EQ(v, Sample(b, c, s)) << "burst " << b << " sample " << s << " channel " << c;
                }
            int16_t perBurst;
            std::memcpy(&perBurst, at + block - 2, 2);
            EXPECT_EQ(perBurst, b - 5);
        }
    }
}

// A burst made a slice at a time (one channel straight into the slice
// written, several through a stage) is the file the whole burst gives,
// byte for byte, SDF and TSD; a slice refused stops the write.
TEST(BurstBuffers, ABurstMadeASliceAtATimeIsTheWholeBurstsFile) {
    testfiles::TempDir tmp("burst-slices");
    for (const char* ext : {".sdf", ".tsd"})
        for (const auto& [nch, ns] : {std::pair{1, 1'300'000}, std::pair{3, 400'000}}) {
            if (std::string(ext) == ".tsd" && ns > 500'000)
                continue; // the text path is the same for any length
            SCOPED_TRACE(std::string(ext) + " " + std::to_string(nch));
            const std::string whole = tmp.Path("whole" + std::to_string(nch) + ext);
            WriteSeries(whole, nch, ns, 1);
            for (const bool refuse : {false, true}) {
                SDFdata d;
                ASSERT_TRUE(d.ExecLoadHeader(whole));
                d.DataInt2.assign(1, -5); // burst 0's per-burst value
                d.EditFileName = tmp.Path(std::string("sliced") + ext);
                SaveSession save(d);
                ASSERT_EQ(d.SaveHeader(std::string(ext) == ".sdf" ? flkdSDF : flkdTSD), mrOk);
                std::size_t slices = 0;
                const bool written =
                    d.WriteBlockFrom(0, [&](std::size_t from, std::size_t count, int16_t* const* channels) {
                        if (refuse && ++slices == 2) return false;
                        for (int c = 0; c < nch; ++c)
                            for (std::size_t s = 0; s < count; ++s)
                                channels[c][s] = Sample(0, c, static_cast<int>(from + s));
                        return true;
                    });
                EXPECT_EQ(written, !refuse);
                if (refuse) continue;
                save.Commit();
                EXPECT_TRUE(ReadAll(d.EditFileName) == ReadAll(whole));
            }
        }
}

// A block cut short by the end of the file reads as missing samples.
TEST(BurstBuffers, ABlockCutShortReadsAsMissing) {
    testfiles::TempDir tmp("burst-cut");
    const std::string p = tmp.Path("cut.sdf");
    WriteSeries(p, 2, 300000, 2);
    std::string bytes = ReadAll(p);
    // The second block: 200001 whole samples and half a value more.
    const std::size_t keep = 512 + 1200002 + 2 * 2 * 200001;
    bytes.resize(keep + 1);
    WriteAll(p, bytes);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(p));
    d.SDFfile = p;
    ASSERT_TRUE(d.LoadSDFData(1));
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(d.DataInt[c].size(), 300000u);
        for (int s = 0; s < 300000; ++s)
            ASSERT_EQ(d.DataInt[c][s], s < 200001 ? Sample(1, c, s) : ErrCode) << c << " " << s;
    }
    EXPECT_EQ(d.DataInt2[0], ErrCode);
}
