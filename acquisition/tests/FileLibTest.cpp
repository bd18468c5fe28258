/*
 * Tests the acquisition file writer against fixed bytes and against the suite's own file core, for
 * the binary SDF record, the TSD text record and the workbook output. Each test builds a FileLib
 * with Record, fills Data burst by burst with FillBurst, and calls WriteBurstSDF or WriteBurstTSD
 * once per burst, which writes to the file that Recording() names. On a stop, FinishStoppedFile
 * trims the header to the bursts actually taken, and PutInPlace then moves the recording onto
 * FileName. Results are checked through raw bytes read with Bytes and At, or by reading them back
 * with core::SDFdata.
 */
#include "acquisition/FileLib.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/SeriesReadBack.h"
#include "core/TimeUnits.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using dravelin::FileLib;

namespace {

// Gives each test an emptied folder, named after the test, under one temporary root that is
// created on the first call. Every call wipes that folder again, so anything a test wrote there
// before a second call is gone.
std::string Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per process, removed when the tests end.
    static const testfiles::TempDir root("acquisition_files_tests");
    std::filesystem::path dir = root.dir / info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Returns the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads a T at a byte offset in native byte order. memcpy allows the odd offsets the header uses,
// such as 223. There is no bounds check, so off + sizeof(T) must not exceed b.size().
template <typename T> T At(const std::string& b, std::size_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

// A record of nch channels, ns samples, burst k holding raw k*100 + s*nch + c.
FileLib Record(const std::string& file, int nch, int ns, int iterations) {
    // Physical value = raw * A + B, so channel c reads raw * 0.01 + c; raw 100 on channel 0 gives
    // 1. DT 100 with unit 1 and interval 10 with unit 3 print as "100 msec" and "10 min" in the
    // text header. ReserveData runs after Nch and NS are set, and tests then index Data as
    // [sample][channel].
    FileLib f;
    f.FileName = file;
    f.Comment = "run 1";
    f.Nch = static_cast<int16_t>(nch);
    f.NS = ns;
    f.DT = 100;
    f.SampInterUnit = 1;
    f.Iteration = static_cast<int16_t>(iterations);
    f.BurstInterval = 10;
    f.BurstInterUnit = 3;
    f.StartTime = core::EncodeDateTime(2024, 1, 15, 10, 20, 30, 250);
    for (int c = 0; c < nch; ++c) {
        f.ChItem[c] = "ch" + std::to_string(c + 1);
        f.ChScale[c] = "V";
        f.A[c] = 0.01f;
        f.B[c] = static_cast<float>(c);
    }
    f.ReserveData();
    return f;
}

// Example: burst 1, sample 3, channel 2 of three channels gives 100 + 9 + 2 = 111.
void FillBurst(FileLib& f, int k) {
    for (int s = 0; s < f.NS; ++s)
        for (int c = 0; c < f.Nch; ++c)
            f.Data[s][c] = static_cast<int16_t>(k * 100 + s * f.Nch + c);
}

// The loop indexes five-entry tables, so it relies on kLastAcqTimeUnit being at most 4. days is
// the factor in seconds divided by 86400.
TEST(AcqTimeUnits, FirstFiveRowsOfTheSuiteTableAndNoOther) {
    const char* items[] = {"usec", "msec", "sec", "min", "hr"};
    const double seconds[] = {1e-6, 1e-3, 1, 60, 3600};
    for (int u = 0; u <= dravelin::kLastAcqTimeUnit; ++u) {
        EXPECT_STREQ(core::TimeUnitAt(u).item, items[u]);
        EXPECT_DOUBLE_EQ(static_cast<double>(core::TimeUnitAt(u).factor), seconds[u]);
        EXPECT_DOUBLE_EQ(static_cast<double>(core::TimeUnitAt(u).days), seconds[u] / 86400);
    }
    // "days" and beyond are not acquisition units: the text writer refuses them.
    FileLib f;
    f.FileName = "/nonexistent/unused.tsd";
    f.NS = 1;
    f.ReserveData();
    f.SampInterUnit = 5;
    // The test expects a RangeError, not a FileError, although the folder does not exist: the unit
    // is rejected before any write to the path.
    EXPECT_THROW(f.WriteBurstTSD(0), core::RangeError);
}

// The header takes NRecPm records of 256 bytes: a 256-byte fixed part plus 32 bytes per channel,
// rounded up. Eight channels need exactly 512 bytes (2 records), nine need 544 (3) and one needs
// 288 (2). One burst block holds NS * Nch int16 values.
TEST(SDFWriter, GoldenHeaderBytesForEightAndNineChannels) {
    struct Case {
        int nch;
        int nrecpm;
    } cases[] = {{8, 2}, {9, 3}, {1, 2}};
    for (const auto& cs : cases) {
        std::string file = Scratch() + "/h" + std::to_string(cs.nch) + ".sdf";
        FileLib f = Record(file, cs.nch, 4, 5);
        f.ChItem[0] = "水位計の測定値ABCDEF"; // 20 CP932 bytes: cut to 16 on a character boundary
        f.ChScale[0] = "ｍ";
        f.WriteBurstSDF(0);
        SCOPED_TRACE(cs.nch);
        EXPECT_EQ(f.NRecPm, cs.nrecpm);
        EXPECT_EQ(f.LRecBlock, 4 * cs.nch * 2);
        std::string b = Bytes(f.Recording());
        // After the first burst the file is the header followed directly by one data block.
        ASSERT_EQ(b.size(), static_cast<std::size_t>(cs.nrecpm * 256 + f.LRecBlock));
        EXPECT_EQ(b.substr(0, 50), "Standard Burst-Interval Data Format Ver.4         ");
        EXPECT_EQ(b.substr(50, 160), "run 1" + std::string(155, ' '));
        EXPECT_EQ(At<int16_t>(b, 210), cs.nch);
        EXPECT_EQ(At<int16_t>(b, 212), 0);
        EXPECT_EQ(At<int32_t>(b, 214), 4);
        EXPECT_EQ(At<int32_t>(b, 218), 100);
        // Unit bytes sit at odd offsets, which makes Iteration start at 223 and StartTime at 230.
        EXPECT_EQ(At<uint8_t>(b, 222), 1);
        EXPECT_EQ(At<int16_t>(b, 223), 5);
        EXPECT_EQ(At<int32_t>(b, 225), 10);
        EXPECT_EQ(At<uint8_t>(b, 229), 3);
        EXPECT_EQ(At<double>(b, 230), f.StartTime);
        // Zero here: the five-character comment fits the 160-byte field, so no extended comment
        // follows the data.
        EXPECT_EQ(At<int64_t>(b, 238), 0);
        EXPECT_EQ(b.substr(246, 10), std::string(10, ' '));
        std::string item = core::Utf8ToCp932("水位計の測定値AB"); // 14 + 2 bytes
        // Each 32-byte channel entry holds a 16-byte item, an 8-byte scale, then A and B as
        // floats.
        EXPECT_EQ(b.substr(256, 16), item);
        EXPECT_EQ(b.substr(272, 8), core::Utf8ToCp932("ｍ") + std::string(6, ' '));
        EXPECT_EQ(At<float>(b, 280), 0.01f);
        EXPECT_EQ(At<float>(b, 284), 0.0f);
        if (cs.nch > 1) {
            EXPECT_EQ(b.substr(256 + 32, 16), "ch2" + std::string(13, ' '));
        }
        // Spaces fill from the end of the channel table to the end of the last header record. With
        // eight channels tableEnd is 512, so the fill is empty.
        const std::size_t tableEnd = 256 + 32 * static_cast<std::size_t>(cs.nch);
        EXPECT_EQ(b.substr(tableEnd, cs.nrecpm * 256 - tableEnd),
                  std::string(cs.nrecpm * 256 - tableEnd, ' '));
    }
}

TEST(SDFWriter, ExtendedCommentBeforeAndAfterStopAndTheFileCoreReadsIt) {
    std::string file = Scratch() + "/ext.sdf";
    FileLib f = Record(file, 2, 3, 10);
    // 161 characters is one more than the comment field holds, which pushes the comment behind the
    // data.
    f.Comment = std::string(161, 'c');
    for (int k = 0; k < 2; ++k) {
        FillBurst(f, k);
        f.WriteBurstSDF(k);
    }
    const int64_t nrec = 256 * 2, block = 3 * 2 * 2;
    // While recording, the comment address lies past room for all ten planned bursts: 512 + 10 *
    // 12 = 632.
    EXPECT_EQ(f.AddrExt, nrec + 10 * block);
    EXPECT_EQ(At<int64_t>(Bytes(f.Recording()), 238), nrec + 10 * block);

    // Stop in the third burst after one sample.
    FillBurst(f, 2);
    // Three bursts are counted, with one sample taken in the third. The check below expects that
    // burst padded with ErrCode from sample 1 on.
    f.FinishStoppedFile(dravelin::ftSDF, true, 1, 3);
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    EXPECT_EQ(f.Iteration, 3);
    // The address moves down to 512 + 3 * 12 = 548.
    EXPECT_EQ(f.AddrExt, nrec + 3 * block);
    std::string b = Bytes(file);
    EXPECT_EQ(At<int16_t>(b, 223), 3);
    EXPECT_EQ(At<int64_t>(b, 238), nrec + 3 * block);
    // Two bytes precede the comment text, so the file ends at 548 + 2 + 161.
    EXPECT_EQ(b.size(), static_cast<std::size_t>(nrec + 3 * block + 2 + 161)); // no stale comment behind

    // The core reader's DataInt is indexed [channel][sample], the transpose of FileLib's Data.
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(file));
    EXPECT_EQ(sdf.Comment, std::string(161, 'c'));
    EXPECT_EQ(sdf.Iteration, 3);
    EXPECT_EQ(sdf.Nch, 2);
    EXPECT_EQ(sdf.NS, 3);
    EXPECT_EQ(sdf.DT, 100);
    EXPECT_EQ(sdf.SampInterUnit, 1);
    EXPECT_EQ(sdf.ChItem[1], "ch2");
    EXPECT_EQ(sdf.B[1], 1.0f);
    EXPECT_EQ(sdf.StartTime, f.StartTime);
    sdf.SDFfile = file;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(sdf.LoadSDFData(k));
        for (int s = 0; s < 3; ++s)
            for (int c = 0; c < 2; ++c) {
                int16_t expected =
                    (k == 2 && s >= 1) ? core::ErrCode : static_cast<int16_t>(k * 100 + s * 2 + c);
                EXPECT_EQ(sdf.DataInt[c][s], expected) << k << " " << s << " " << c;
            }
    }
}

// Feeds the same header and samples to core::SDFdata's own writer and expects identical files. The
// CP932 comment exceeds 160 bytes, so the extended-comment path is compared as well.
TEST(SDFWriter, SameBytesAsTheFileCoreWritesAndBlocksInSampleOrder) {
    const std::string dir = Scratch();
    FileLib f = Record(dir + "/acq.sdf", 3, 4, 2);
    f.Comment = "潮位観測 " + std::string(180, 'c'); // an extended comment
    f.ChItem[1] = "流速の東西成分ABCDEFGH";
    for (int k = 0; k < 2; ++k) {
        FillBurst(f, k);
        f.WriteBurstSDF(k);
    }

    // Nch2 is set to 0 to match the zero the acquisition header writes at offset 212.
    core::SDFdata d;
    d.Comment = f.Comment;
    d.StartTime = f.StartTime;
    d.Nch = f.Nch;
    d.Nch2 = 0;
    d.NS = f.NS;
    d.DT = f.DT;
    d.SampInterUnit = f.SampInterUnit;
    d.Iteration = f.Iteration;
    d.BurstInterval = f.BurstInterval;
    d.BurstInterUnit = f.BurstInterUnit;
    for (int c = 0; c < f.Nch; ++c) {
        d.ChItem[c] = f.ChItem[c];
        d.ChScale[c] = f.ChScale[c];
        d.A[c] = f.A[c];
        d.B[c] = f.B[c];
    }
    d.ReserveMemArea();
    const std::string coreFile = dir + "/core.sdf";
    ASSERT_TRUE(d.SaveSDFHeader(coreFile));
    d.SaveFileName = coreFile;
    for (int k = 0; k < 2; ++k) {
        for (int s = 0; s < d.NS; ++s)
            for (int c = 0; c < d.Nch; ++c)
                d.DataInt[c][s] = static_cast<int16_t>(k * 100 + s * d.Nch + c);
        ASSERT_TRUE(d.WriteSDFData(k));
    }
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);

    const std::string b = Bytes(f.FileName);
    EXPECT_EQ(b, Bytes(coreFile));
    // The file ends with the comment: AddrExt, then two bytes, then the CP932 comment bytes.
    ASSERT_EQ(b.size(), static_cast<std::size_t>(f.AddrExt) + 2 + core::Utf8ToCp932(f.Comment).size());
    // With three channels the header is 2 records (352 bytes rounded up to 512). Within a block,
    // values run sample by sample with channels interleaved: burst k, sample s, channel c sits at
    // 512 + k * 24 + (s * 3 + c) * 2.
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 4; ++s)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(At<int16_t>(b, static_cast<std::size_t>(512 + k * f.LRecBlock + (s * 3 + c) * 2)),
                          k * 100 + s * 3 + c);
}

TEST(SDFWriter, RecordingOverALongerOldFileLeavesNoOldTail) {
    std::string file = Scratch() + "/over.sdf";
    // A 100000-byte file stands at the target. The size check below shows it is replaced, not
    // partly overwritten.
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    FileLib f = Record(file, 3, 4, 2);
    for (int k = 0; k < 2; ++k) {
        FillBurst(f, k);
        f.WriteBurstSDF(k);
    }
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    EXPECT_EQ(Bytes(file).size(), static_cast<std::size_t>(f.NRecPm * 256 + 2 * f.LRecBlock));
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader(file));
    sdf.SDFfile = file;
    EXPECT_EQ(sdf.Iteration, 2);
    // The reader keeps the field's space padding for a comment that fits.
    EXPECT_EQ(sdf.Comment, "run 1" + std::string(155, ' '));
    ASSERT_TRUE(sdf.LoadSDFData(1));
    // Burst 1, sample 3, channel 2 of three channels: 100 + 9 + 2 = 111.
    EXPECT_EQ(sdf.DataInt[2][3], 100 + 3 * 3 + 2);
}

TEST(SDFWriter, StopBeforeAnyBurstLeavesAnOlderFileAlone) {
    std::string file = Scratch() + "/old.sdf";
    std::ofstream(file, std::ios::binary) << "older record";
    FileLib f = Record(file, 1, 2, 5);
    f.BeginRecording(dravelin::ftSDF);
    // A stop with no burst taken leaves Iteration at 0. Nothing is placed and the recording file
    // is removed.
    f.FinishStoppedFile(dravelin::ftSDF, false, 0, 0);
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    EXPECT_EQ(f.Iteration, 0);
    EXPECT_EQ(Bytes(file), "older record");
    // An empty target shows PutInPlace moved nothing onto FileName.
    EXPECT_TRUE(f.Placed().target.empty());
    // The empty recording went with the record: only the older file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SDFWriter, HeaderFailureIsReportedWithItsReason) {
    // A missing folder fails at the header, and the error text names the output path with ENOENT.
    FileLib f = Record(Scratch() + "/no/such/folder/x.sdf", 1, 2, 1);
    try {
        f.WriteBurstSDF(0);
        ADD_FAILURE() << "no error";
    } catch (const core::FileError& e) {
        EXPECT_EQ(std::string(e.what()), core::WriteFailureText(Scratch() + "/no/such/folder/x.sdf", ENOENT));
    }
    const std::string dir = Scratch();
    FileLib g = Record(dir + "/x.sdf", 1, 2, 3);
    g.RescueFolder = dir + "/rescue";
    std::filesystem::create_directory(g.RescueFolder);
    FillBurst(g, 0);
    g.WriteBurstSDF(0);
    const std::string recording = g.Recording();
    std::filesystem::remove(recording);
    // Puts a directory where the recording was, so the next burst's write fails with EISDIR.
    std::filesystem::create_directory(recording); // another hand's folder in its place
    FillBurst(g, 1);
    try {
        g.WriteBurstSDF(1);
        ADD_FAILURE() << "no error";
    } catch (const core::FileError& e) {
        EXPECT_EQ(std::string(e.what()), core::WriteFailureText(recording, EISDIR));
        // What the recording held, and this burst, went on elsewhere: its
        // descriptor kept it readable.
        EXPECT_EQ(g.Recording(), dir + "/rescue/x.recording-" + std::to_string(::getpid()) + "-0.sdf");
        // The rescued file, named with the process id under RescueFolder, holds both bursts: the
        // one already written and the failed one.
        EXPECT_EQ(core::ReadBackSeries(g.Recording(), true).bursts, 2);
        const std::string kept = g.KeptText(e.what());
        // The expected text carries the burst count 2, the rescue path and the output path on
        // separate lines.
        EXPECT_EQ(kept, "記録していたファイルがなくなったため、記録した2バーストは次のファイルに"
                        "移して残しました。\n" +
                            g.Recording() + "\n出力ファイルは保存していません。\n" + dir + "/x.sdf");
    }
}

TEST(TSDWriter, BytesOfAHeaderAndTwoBursts) {
    std::string file = Scratch() + "/two.tsd";
    // Data is set by hand: sample 0 is {100, 3} and sample 1 of burst 0 is {ErrCode, -2}.
    FileLib f = Record(file, 2, 2, 2);
    f.ChItem[0] = "水位";
    f.ChScale[1] = "m/s";
    f.B[1] = -5.5f;
    f.Data[0] = {100, 3};
    f.Data[1] = {core::ErrCode, -2};
    f.WriteBurstTSD(0);
    f.Data[1] = {7, 8};
    f.WriteBurstTSD(1);
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    // Header lines in order: title, quoted comment, start time cut to the second, sampling
    // interval, Iteration, burst interval, channel count with a 0, NS, then the A, B, item and
    // scale lists. Each value prints as raw * A + B: 3 * 0.01 - 5.5 = -5.47, and ErrCode on
    // channel 0 prints as -327.68.
    std::string expected = "Time Series Data Text Format Ver.2\r\n"
                           "'run 1'\r\n"
                           "2024/01/15 10:20:30\r\n"
                           "100 msec\r\n"
                           "2\r\n"
                           "10 min\r\n"
                           "2,0\r\n"
                           "2\r\n"
                           "0.01,0.01\r\n"
                           "0,-5.5\r\n" +
                           core::Utf8ToCp932("'水位','ch2'") +
                           "\r\n"
                           "'V','m/s'\r\n"
                           "No.1\r\n"
                           "1,-5.47\r\n"
                           "-327.68,-5.52\r\n"
                           "No.2\r\n"
                           "1,-5.47\r\n"
                           "0.07,-5.42\r\n";
    EXPECT_EQ(Bytes(file), expected);
}

TEST(TSDWriter, StopInBurstThreeOfTenRewritesTheHeaderAndKeepsThreeBlocks) {
    std::string dir = Scratch();
    std::string file = dir + "/stop.tsd";
    FileLib f = Record(file, 2, 2, 10);
    for (int k = 0; k < 2; ++k) {
        FillBurst(f, k);
        f.WriteBurstTSD(k);
    }
    FillBurst(f, 2);
    // Two complete bursts, then one sample of the third, with ten planned.
    f.FinishStoppedFile(dravelin::ftTSD, true, 1, 3);
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    EXPECT_EQ(f.FileName, file);
    std::string text = Bytes(file);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (std::size_t eol; (eol = text.find("\r\n", pos)) != std::string::npos; pos = eol + 2)
        lines.push_back(text.substr(pos, eol - pos));
    // The text ends with CRLF, so no unterminated last line is dropped by the split.
    EXPECT_EQ(pos, text.size());
    // 12 header lines plus 3 bursts of one "No." line and two sample lines.
    ASSERT_EQ(lines.size(), 12u + 3 * 3);
    // The fifth line is Iteration, rewritten from 10 to 3.
    EXPECT_EQ(lines[4], "3");
    EXPECT_EQ(lines[12], "No.1");
    EXPECT_EQ(lines[13], "0,1.01");
    EXPECT_EQ(lines[15], "No.2");
    EXPECT_EQ(lines[18], "No.3");
    // Burst 2, sample 0: 200 * 0.01 = 2 and 201 * 0.01 + 1 = 3.01.
    EXPECT_EQ(lines[19], "2,3.01");
    // The padding is ErrCode scaled like any value: -327.68 + 1 on channel 1.
    EXPECT_EQ(lines[20], "-327.68,-326.68"); // padded from the interrupted sample on
    // Only the record is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);
}

TEST(TSDWriter, CommentOfSeveralLinesShiftsTheHeaderAndSurvivesAStop) {
    std::string file = Scratch() + "/memo.tsd";
    FileLib f = Record(file, 2, 2, 4);
    // Both the CRLF and the bare LF are written as CRLF inside the quotes. This adds two header
    // lines, which the rewrite after a stop has to step over.
    f.Comment = "line one\r\nline two\nline three";
    FillBurst(f, 0);
    f.WriteBurstTSD(0);
    // One complete burst and no partial one, so Iteration becomes 1 and only block No.1 stays.
    f.FinishStoppedFile(dravelin::ftTSD, false, 0, 1);
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    std::string text = Bytes(file);
    const std::string head = "Time Series Data Text Format Ver.2\r\n'line one\r\nline two\r\nline "
                             "three'\r\n2024/01/15 10:20:30\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\r\n1\r\n10 min\r\n"),
              std::string::npos); // Iteration lowered to 1, two lines further down
    EXPECT_NE(text.find("\r\nNo.1\r\n0,1.01\r\n0.02,1.03\r\n"), std::string::npos);
    EXPECT_EQ(text.find("No.2"), std::string::npos);
}

// The recorded text file keeps its own form (start time to the second,
// comment and names in single quotes, a comment of several lines) and the
// file core, which every reader of the suite goes through, reads it whole.
TEST(TSDWriter, TheSuitesReaderReadsTheRecordedFile) {
    // Channel 0 of sample 1 is ErrCode in both bursts.
    std::string file = Scratch() + "/read.tsd";
    FileLib f = Record(file, 2, 3, 2);
    f.Comment = "line one\r\nline two";
    f.ChItem[0] = "水位";
    for (int k = 0; k < 2; ++k) {
        FillBurst(f, k);
        f.Data[1][0] = core::ErrCode;
        f.WriteBurstTSD(k);
    }
    core::ScriptedPrompter prompter;
    f.PutInPlace(prompter);
    core::SDFdata r;
    r.SetPrompter(&prompter);
    ASSERT_TRUE(r.ExecLoadHeader(file));
    r.SDFfile = file;
    EXPECT_EQ(r.isFileKind, core::flkdTSD);
    // The text file stores the start time only to the second, so the 250 ms from Record cannot
    // come back.
    EXPECT_EQ(r.Comment, "line one\rline two"); // the lines as the reader joins them
    EXPECT_NEAR(r.StartTime, core::EncodeDateTime(2024, 1, 15, 10, 20, 30), 1e-9);
    EXPECT_EQ(r.Nch, 2);
    EXPECT_EQ(r.NS, 3);
    EXPECT_EQ(r.Iteration, 2);
    EXPECT_EQ(r.DT, 100);
    EXPECT_EQ(r.SampInterUnit, 1);
    EXPECT_EQ(r.ChItem[0], "水位");
    EXPECT_EQ(r.ChItem[1], "ch2");
    EXPECT_EQ(r.ChScale[0], "V");
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(r.LoadTSDData(k)) << k;
        EXPECT_EQ(r.DataInt[0][0], k * 100);
        EXPECT_EQ(r.DataInt[0][1], core::ErrCode); // written as -327.68, read back as missing
        // Sample 2, channel 1 of two channels: k * 100 + 2 * 2 + 1.
        EXPECT_EQ(r.DataInt[1][2], k * 100 + 5);
    }
    // The message is built only when the check fails, that is, when shown has an entry, so front()
    // is valid there.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
}

// The data sheet has a name row, a scale row and one row per sample, which gives 2 + 3 = 5 rows.
// The Time column holds dates in days: sample 1 is StartTime + 0.1 s / 86400.
TEST(WorkbookWriter, SingleBurstAsMemoAndDataSheets) {
    std::string dir = Scratch();
    FileLib f = Record(dir + "/rec.XLSX", 2, 3, 1);
    f.A[1] = 1.0f / 3.0f;
    FillBurst(f, 0);
    f.Data[1][0] = core::ErrCode;
    core::ScriptedPrompter prompter;
    f.SaveExcelBook(prompter);
    EXPECT_TRUE(prompter.shown.empty()); // ".XLSX" is an .xlsx name
    auto book = workbook::OpenWorkbook(f.FileName);
    ASSERT_EQ(book->SheetNames(), (std::vector<std::string>{"memo", "data", "Sheet3"}));
    EXPECT_EQ(book->ReadSheet(0).At(0, 0).text, "run 1");
    workbook::SheetData d = book->ReadSheet(1);
    ASSERT_EQ(d.rowCount, 5);
    EXPECT_EQ(d.At(0, 0).text, "Time");
    EXPECT_EQ(d.At(0, 2).text, "ch2");
    EXPECT_EQ(d.At(1, 2).text, "V");
    EXPECT_EQ(d.At(3, 0).kind, workbook::CellKind::Date);
    EXPECT_NEAR(d.At(3, 0).number, f.StartTime + 0.1 / 86400, 1e-9);
    EXPECT_EQ(d.At(2, 1).number, 0);
    EXPECT_TRUE(d.At(3, 1).IsEmpty());    // missing sample
    // Channel 2 uses A = 1/3 and B = 1. Sample 2 has raw 5, giving 5/3 + 1, rounded to 5
    // significant digits. Sample 0 has raw 1, giving 1.3333.
    EXPECT_EQ(d.At(4, 2).number, 2.6667); // 5 significant digits of 5 / 3 + 1
    EXPECT_EQ(d.At(2, 2).number, 1.3333);

    // A ".xls" name: told once, written in the .xlsx format all the same.
    f.FileName = dir + "/rec.xls";
    f.SaveExcelBook(prompter);
    f.FileName = dir + "/rec2.xls";
    f.SaveExcelBook(prompter);
    // Two saves under ".xls" names raise only one prompt.
    EXPECT_EQ(prompter.shown.size(), 1u);
    std::filesystem::copy_file(dir + "/rec2.xls", dir + "/rec2-copy.xlsx");
    // The copy under an .xlsx name opens as a workbook with the same data sheet, so the ".xls"
    // file holds .xlsx content.
    EXPECT_EQ(workbook::OpenWorkbook(dir + "/rec2-copy.xlsx")->ReadSheet(1).At(0, 0).text, "Time");
}

} // namespace
