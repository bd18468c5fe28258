#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/WorkTeam.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace core;
using testfiles::ReadAll;
using testfiles::WriteAll;
namespace fs = std::filesystem;

namespace {

const char kNoData[] = "データがありません。";
const char kBlockError[] = "ブロックデータ異常";
const char kShortData[] = "データが足りません。";
const char kOutOfRange[] = "単精度整数を超えるデータを発見しました。\nエラーデータに変換してよろしいですか。";
const char kWrongFormat[] = "フォーマットが違います。";

// The header lines of a version-2 file of one burst of ns samples in nch
// channels, with the scales and names given as their lines, and its "No.1".
std::vector<std::string> OneBurstHeader(int nch, int ns, const std::string& a, const std::string& b,
                                        const std::string& names, const std::string& units) {
    return {"Time Series Data Text Format Ver.2",
            "c",
            "2020/01/01 00:00:00 000",
            "1 sec",
            "1",
            "0 sec",
            std::to_string(nch) + ",0",
            std::to_string(ns),
            a,
            b,
            names,
            units,
            "No.1"};
}

// The header lines of a version-2 file of `bursts` bursts of ns samples in
// two channels of factor 1 and offset 0, an hour apart, without "No.1".
std::vector<std::string> TwoChannelHeader(int bursts, int ns) {
    return {"Time Series Data Text Format Ver.2",
            "c",
            "2020/01/01 00:00:00 000",
            "1 sec",
            std::to_string(bursts),
            "1 hr",
            "2,0",
            std::to_string(ns),
            "1,1",
            "0,0",
            "a,b",
            "u,u"};
}

class TSDfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tsd_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        d.SetPrompter(&prompter);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t pos = 0, p;
        while ((p = text.find("\r\n", pos)) != std::string::npos) {
            out.push_back(text.substr(pos, p - pos));
            pos = p + 2;
        }
        if (pos < text.size()) out.push_back(text.substr(pos));
        return out;
    }
    // A version-2 file from its lines, joined by CR LF.
    std::string TsdFile(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines)
            text += l + "\r\n";
        std::string p = Path(name);
        WriteAll(p, text);
        return p;
    }
    // Reads the header and makes the file the one that block reads open.
    void Open(const std::string& p) {
        ASSERT_TRUE(d.ExecLoadHeader(p));
        d.SDFfile = p;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown)
            out.push_back(s.text);
        return out;
    }

    // 2 per-sample + 1 per-burst channel, NS = 3, 3 bursts.
    void FillHeader(SDFdata& x) {
        x.Comment = "site A";
        x.StartTime = EncodeDateTime(2020, 1, 2, 3, 4, 5, 678);
        x.Nch = 2;
        x.Nch2 = 1;
        x.NS = 3;
        x.DT = 500;
        x.SampInterUnit = 1;
        x.Iteration = 3;
        x.BurstInterval = 10;
        x.BurstInterUnit = 3;
        const char* items[] = {"水位", "流速", "電圧"};
        const char* units[] = {"cm", "m/s", "V"};
        const float a[] = {0.5f, 0.01f, 2.0f}, b[] = {1.0f, -5.0f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            x.ChItem[i] = items[i];
            x.ChScale[i] = units[i];
            x.A[i] = a[i];
            x.B[i] = b[i];
        }
        x.ReserveMemArea();
    }
    static int16_t Sample(int burst, int c, int s) {
        return static_cast<int16_t>(burst * 1000 + c * 100 + s - 1500);
    }
    // d's header and three bursts written as a TSD file at p.
    void WriteThreeBursts(const std::string& p) {
        d.EditFileName = p;
        ASSERT_EQ(d.SaveHeader(flkdTSD), mrOk);
        for (int i = 0; i < 3; ++i) {
            FillBurst(d, i);
            ASSERT_TRUE(d.WriteTSDData(i));
        }
        d.CommitSave();
    }
    // A comment as the reader gives it: its lines joined by CR.
    static std::string JoinedByCR(std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\r");
        return text;
    }
    void FillBurst(SDFdata& x, int burst) {
        for (int c = 0; c < x.Nch; ++c)
            for (int s = 0; s < x.NS; ++s)
                x.DataInt[c][s] = Sample(burst, c, s);
        x.DataInt2[0] = static_cast<int16_t>(-7 * burst);
    }

    fs::path dir;
    ScriptedPrompter prompter{mrYes};
    SDFdata d;
};

TEST_F(TSDfileTest, LayoutOfAVersion2File) {
    FillHeader(d);
    std::string p = Path("layout.tsd");
    d.EditFileName = p;
    ASSERT_EQ(d.SaveHeader(flkdTSD), mrOk);
    EXPECT_EQ(d.SavedKind, flkdTSD);
    for (int i = 0; i < 3; ++i) {
        FillBurst(d, i);
        if (i == 1) d.DataInt[1][2] = ErrCode;
        ASSERT_TRUE(d.WriteBlockData(i));
    }
    d.CommitSave();
    std::string text = ReadAll(p);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 12u + 3 * 5);
    const std::vector<std::string> header = {"Time Series Data Text Format Ver.2",
                                             "site A",
                                             "2020/01/02 03:04:05 678",
                                             "500 msec",
                                             "3",
                                             "10 min",
                                             "2,1",
                                             "3",
                                             "0.5,0.01,2",
                                             "1,-5,0",
                                             Utf8ToCp932("水位,流速,電圧"),
                                             "cm,m/s,V"};
    for (std::size_t i = 0; i < header.size(); ++i)
        EXPECT_EQ(lines[i], header[i]) << "line " << i + 1;
    EXPECT_EQ(lines[12], "No.1");
    EXPECT_EQ(lines[13], "-749,-19"); // -1500 * 0.5 + 1, -1400 * 0.01 - 5
    EXPECT_EQ(lines[16], "0");        // per-burst value
    EXPECT_EQ(lines[17], "No.2");
    EXPECT_EQ(lines[20], "-248,=");
    EXPECT_EQ(lines[22], "No.3"); // line 23
}

TEST_F(TSDfileTest, SdfToTsdToSdfKeepsEverything) {
    // An SDF file with missing samples and Japanese names.
    SDFdata src;
    FillHeader(src);
    src.Comment = "往復 test";
    src.EditFileName = Path("orig.sdf");
    ASSERT_EQ(src.SaveHeader(flkdSDF), mrOk);
    for (int i = 0; i < 3; ++i) {
        FillBurst(src, i);
        src.DataInt[0][i] = ErrCode;
        if (i == 2) src.DataInt2[0] = ErrCode;
        ASSERT_TRUE(src.WriteBlockData(i));
    }
    src.CommitSave();

    auto copy = [&](const std::string& from, const std::string& to) {
        SDFdata x;
        x.SetPrompter(&prompter);
        ASSERT_TRUE(x.ExecLoadHeader(from));
        x.SDFfile = from;
        x.EditFileName = to;
        ASSERT_EQ(x.SaveHeader(flkdSDF), mrOk); // the name's extension decides
        for (int i = 0; i < x.Iteration; ++i) {
            ASSERT_TRUE(x.LoadBlockData(i));
            ASSERT_TRUE(x.WriteBlockData(i));
        }
        x.CommitSave();
    };
    copy(Path("orig.sdf"), Path("mid.tsd"));
    copy(Path("mid.tsd"), Path("back.sdf"));
    EXPECT_TRUE(prompter.shown.empty());

    SDFdata a, b;
    ASSERT_TRUE(a.ExecLoadHeader(Path("orig.sdf")));
    ASSERT_TRUE(b.ExecLoadHeader(Path("back.sdf")));
    EXPECT_EQ(b.Comment, a.Comment);
    EXPECT_DOUBLE_EQ(b.StartTime, a.StartTime);
    EXPECT_EQ(b.Nch, a.Nch);
    EXPECT_EQ(b.Nch2, a.Nch2);
    EXPECT_EQ(b.NS, a.NS);
    EXPECT_EQ(b.DT, a.DT);
    EXPECT_EQ(b.SampInterUnit, a.SampInterUnit);
    EXPECT_EQ(b.Iteration, a.Iteration);
    EXPECT_EQ(b.BurstInterval, a.BurstInterval);
    EXPECT_EQ(b.BurstInterUnit, a.BurstInterUnit);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.ChItem[i], a.ChItem[i]);
        EXPECT_EQ(b.ChScale[i], a.ChScale[i]);
        EXPECT_EQ(b.A[i], a.A[i]);
        EXPECT_EQ(b.B[i], a.B[i]);
    }
    EXPECT_EQ(ReadAll(Path("back.sdf")), ReadAll(Path("orig.sdf")));
}

TEST_F(TSDfileTest, ValuesRoundHalfToEvenAndFieldsMayBeMissing) {
    std::string p =
        TsdFile("round.tsd", {"Time Series Data Text Format Ver.2", "c", "2020/01/01 00:00:00 000", "1 sec",
                              "1", "0 sec", "4,0", "4", "1,1,1,1", "0,0,0,0", "a,b,c,d", "u,u,u,u", "No.1",
                              "2.5,3.5,-2.5,1.5", "1.5,=,,2", "+7, 8 ,-0.4", "1,2,3,4"});
    Open(p);
    // A short line is missing at its end, not the previous line's values.
    ASSERT_TRUE(d.LoadTSDData(0));
    const int16_t want[4][4] = {{2, 4, -2, 2}, {2, ErrCode, ErrCode, 2}, {7, 8, 0, ErrCode}, {1, 2, 3, 4}};
    for (int s = 0; s < 4; ++s)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(d.DataInt[c][s], want[s][c]) << "sample " << s << " channel " << c;
    EXPECT_TRUE(prompter.shown.empty());
}

// Lines that leave out the fields after the first are valid at any length:
// a long burst of them is not taken for a damaged file, as a short one is not.
TEST_F(TSDfileTest, LongBurstsOfShortLinesRead) {
    for (const int ns : {1000, 300000}) {
        SCOPED_TRACE(ns);
        std::vector<std::string> lines = OneBurstHeader(4, ns, "1,1,1,1", "0,0,0,0", "a,b,c,d", "u,u,u,u");
        lines.insert(lines.end(), static_cast<std::size_t>(ns), "7");
        Open(TsdFile("short_lines.tsd", lines));
        ASSERT_TRUE(d.LoadTSDData(0));
        for (const int s : {0, ns / 2, ns - 1}) {
            EXPECT_EQ(d.DataInt[0][s], 7);
            EXPECT_EQ(d.DataInt[3][s], ErrCode);
        }
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST_F(TSDfileTest, OutOfRangeValuesAskOnceACall) {
    std::string p = TsdFile("range.tsd", {"Time Series Data Text Format Ver.2",
                                          "c",
                                          "2020/01/01 00:00:00",
                                          "1 sec",
                                          "2",
                                          "1 min",
                                          "2,1",
                                          "3",
                                          "1,0.01,1",
                                          "0,0,0",
                                          "a,b,k",
                                          "u,u,u",
                                          "No.1",
                                          "32767.5,400",
                                          "-32768.5,1",
                                          "5,-400",
                                          "70000",
                                          "No.2",
                                          "1,2",
                                          "2,3",
                                          "3,4",
                                          "1"});
    Open(p);
    prompter.Answer(mrYes);
    ASSERT_TRUE(d.LoadTSDData(0)); // no exception for 32767.5
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, kOutOfRange);
    EXPECT_EQ(prompter.shown[0].type, MsgType::Warning);
    EXPECT_EQ(prompter.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_EQ(d.DataInt[0][0], ErrCode);
    EXPECT_EQ(d.DataInt[1][0], ErrCode);
    EXPECT_EQ(d.DataInt[0][1], -32768); // -32768.5 rounds to even, inside the range
    EXPECT_EQ(d.DataInt[1][1], 100);
    EXPECT_EQ(d.DataInt[1][2], ErrCode);
    EXPECT_EQ(d.DataInt2[0], ErrCode); // the per-burst line without a second question

    // The next call asks again; No ends the read.
    prompter.Answer(mrNo);
    EXPECT_FALSE(d.LoadTSDData(0));
    EXPECT_EQ(prompter.shown.size(), 2u);
    ASSERT_TRUE(d.LoadTSDData(1));
    EXPECT_EQ(d.DataInt[1][2], 400);
    EXPECT_EQ(d.DataInt2[0], 1);
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST_F(TSDfileTest, PerBurstLineAsksToo) {
    std::string p =
        TsdFile("burst.tsd", {"Time Series Data Text Format Ver.2", "c", "2020/01/01 00:00:00", "1 sec", "1",
                              "0 sec", "1,1", "1", "1,1", "0,0", "a,k", "u,u", "No.1", "1", "40000"});
    Open(p);
    prompter.Answer(mrNo);
    EXPECT_FALSE(d.LoadTSDData(0));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, kOutOfRange);
}

TEST_F(TSDfileTest, ThreeLineCommentReadsJoinedByCRAndBlocksAreFound) {
    FillHeader(d);
    d.Comment = "first\r\nsecond\nthird";
    std::string p = Path("comment.tsd");
    ASSERT_NO_FATAL_FAILURE(WriteThreeBursts(p));
    auto lines = Lines(ReadAll(p));
    EXPECT_EQ(lines[1], "first");
    EXPECT_EQ(lines[2], "second");
    EXPECT_EQ(lines[3], "third");

    SDFdata r;
    r.SetPrompter(&prompter);
    ASSERT_TRUE(r.ExecLoadHeader(p));
    EXPECT_EQ(r.Comment, "first\rsecond\rthird");
    EXPECT_EQ(r.StartTime, d.StartTime);
    EXPECT_TRUE(r.SDFfile.empty()); // the header reader leaves that to the caller
    r.SDFfile = p;
    for (int i : {2, 0, 1}) {
        ASSERT_TRUE(r.LoadTSDData(i));
        EXPECT_EQ(r.DataInt[1][2], Sample(i, 1, 2));
        EXPECT_EQ(r.DataInt2[0], -7 * i);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// A field that is no number is refused naming the file and its line,
// counted as a text editor counts them (CR LF, LF or a lone CR ends one):
// in a later burst after a comment of three lines, in the per-burst line,
// read as a channel alone, in files of other line ends, in a version 1 file.
TEST_F(TSDfileTest, AFieldThatIsNoNumberIsRefusedNamingItsLine) {
    FillHeader(d);
    d.Comment = "first\r\nsecond\nthird";
    const std::string p = Path("named.tsd");
    ASSERT_NO_FATAL_FAILURE(WriteThreeBursts(p));
    const std::string written = ReadAll(p);
    // The text with field 0 of the line `after` lines past `label` spoilt.
    const auto spoilt = [](std::string text, const std::string& label, int after) {
        std::size_t at = text.find(label);
        for (int k = 0; k < after; ++k)
            at = text.find('\n', at) + 1;
        text.replace(at, text.find_first_of(",\r\n", at) - at, "x9x");
        return text;
    };
    const auto lineOf = [](const std::string& text) {
        const std::size_t at = text.find("x9x");
        int64_t line = 1;
        for (std::size_t i = 0; i < at; ++i)
            line += text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n');
        return line;
    };
    const auto withEnds = [](std::string text, const std::string& end) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n') continue;
            out += text[i] == '\n' ? end : std::string(1, text[i]);
        }
        return out;
    };
    const std::string v1 = "Time Series Data Text Format Ver.1\r\nold\r\n2019/05/01 10:00:00\r\n250\r\n3\r\n"
                           "1,1\r\n0,0\r\na,b\r\nu,u\r\n1,2\r\n5,6\r\n7,8\r\n";
    const struct {
        const char* name;
        std::string text;
        int burst;
        int channel; // read as that channel alone; -1: the burst
    } cases[] = {
        {"later_burst", spoilt(written, "No.3", 2), 2, -1},
        {"per_burst_line", spoilt(written, "No.2", 4), 1, -1},
        {"channel_alone", spoilt(written, "No.3", 2), 2, 0},
        {"lf_ends", withEnds(spoilt(written, "No.3", 3), "\n"), 2, -1},
        {"cr_ends", withEnds(spoilt(written, "No.2", 1), "\r"), 1, -1},
        {"version_1", spoilt(v1, "u,u", 2), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(p, c.text);
        SDFdata r;
        r.SetPrompter(&prompter);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        r.SDFfile = p;
        std::string error;
        try {
            std::vector<double> channel(static_cast<std::size_t>(r.NS));
            if (c.channel < 0)
                (void)r.LoadTSDData(c.burst);
            else
                (void)r.LoadTSDChData(c.burst, static_cast<int16_t>(c.channel), channel);
        } catch (const ConversionError& e) {
            error = e.what();
        }
        EXPECT_EQ(error,
                  "'x9x' は数値ではありません（" + p + "、" + std::to_string(lineOf(c.text)) + "行目）");
    }
}

// A comment line that holds a date, or even a start time, is still a
// comment: only a line of the start-time form that the interval line
// follows is the start time.
TEST_F(TSDfileTest, CommentLinesThatLookLikeDatesRoundTrip) {
    const std::vector<std::string> comments = {"2024-07-01", "2024/07/01", "2024/07/01 09:00\r\nsurvey 2",
                                               "measured\r\n2023/12/31 23:59:59 000\r\nby boat"};
    for (const auto& comment : comments) {
        SCOPED_TRACE(comment);
        FillHeader(d);
        d.Comment = comment;
        std::string p = Path("dated.tsd");
        ASSERT_NO_FATAL_FAILURE(WriteThreeBursts(p));
        SDFdata r;
        r.SetPrompter(&prompter);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        EXPECT_EQ(r.Comment, JoinedByCR(comment));
        EXPECT_EQ(r.StartTime, d.StartTime);
        EXPECT_EQ(r.NS, 3);
        r.SDFfile = p;
        ASSERT_TRUE(r.LoadTSDData(2));
        EXPECT_EQ(r.DataInt[1][2], Sample(2, 1, 2));
        EXPECT_TRUE(prompter.shown.empty());
    }
}

// A last line without its line end is whole when it has the fields and the
// form of the line above it (a whole number cannot show a cut): read as with
// its line end. One cut while written (short of its value's digits) is not
// taken, and the burst it ends is short of data.
TEST_F(TSDfileTest, LinesMayEndInLFOrCR) {
    std::string text =
        "Time Series Data Text Format Ver.2\nline one\rline two\r\n2020/01/01 00:00:00\n1 sec\n2\n5 "
        "sec\n1,0\n2\n1\n0\na\nu\nNo.1\n1\n2\rNo.2\r3\r4";
    std::string p = Path("mixed.tsd");
    WriteAll(p, text + "\r");
    Open(p);
    EXPECT_EQ(d.Comment, "line one\rline two");
    ASSERT_TRUE(d.LoadTSDData(1));
    EXPECT_EQ(d.DataInt[0][0], 3);
    EXPECT_EQ(d.DataInt[0][1], 4);
    ASSERT_TRUE(d.LoadTSDData(0));
    EXPECT_EQ(d.DataInt[0][1], 2);
    EXPECT_TRUE(prompter.shown.empty());

    // Without its last line end, "4" may be "40" cut: missing, and said.
    WriteAll(p, text);
    Open(p);
    ASSERT_TRUE(d.LoadTSDData(1));
    EXPECT_EQ(d.DataInt[0][0], 3);
    EXPECT_EQ(d.DataInt[0][1], ErrCode);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, DoubtfulLastValueText(19, "4") + "\n" + p);

    // Cut after the sign of "-4": missing, and said.
    text.back() = '-';
    WriteAll(p, text);
    prompter.shown.clear();
    Open(p);
    EXPECT_TRUE(d.LoadTSDData(1));
    EXPECT_EQ(d.DataInt[0][0], 3);
    EXPECT_EQ(d.DataInt[0][1], ErrCode);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, DoubtfulLastValueText(19, "-") + "\n" + p);
    ASSERT_TRUE(d.LoadTSDData(0));
    EXPECT_EQ(d.DataInt[0][1], 2);
}

TEST_F(TSDfileTest, WhatTheOtherProgramsWriteReadsRight) {
    // Quoted comment and names, a start time without milliseconds, and the
    // missing marker written as the number -32768 × A + B.
    std::string p =
        TsdFile("quoted.tsd", {"Time Series Data Text Format Ver.2", "'quoted comment'", "'second'",
                               "2021/06/30 12:34:56", "100 msec", "1", "0 sec", "2,0", "2", "0.01,2", "0,10",
                               "'ch1','ch2'", "'V',mA", "No.1", "-327.68,-65526", "1,12"});
    Open(p);
    EXPECT_EQ(d.Comment, "quoted comment\rsecond");
    EXPECT_EQ(d.StartTime, EncodeDateTime(2021, 6, 30, 12, 34, 56));
    EXPECT_EQ(d.ChItem[0], "ch1");
    EXPECT_EQ(d.ChItem[1], "ch2");
    EXPECT_EQ(d.ChScale[0], "V");
    EXPECT_EQ(d.ChScale[1], "mA");
    EXPECT_EQ(d.DT, 100);
    EXPECT_EQ(d.SampInterUnit, 1);
    ASSERT_TRUE(d.LoadTSDData(0));
    EXPECT_EQ(d.DataInt[0][0], ErrCode);
    EXPECT_EQ(d.DataInt[1][0], ErrCode);
    EXPECT_EQ(d.DataInt[0][1], 100);
    EXPECT_EQ(d.DataInt[1][1], 1);
    std::vector<double> ch(2);
    ASSERT_TRUE(d.LoadTSDChData(0, 1, ch));
    EXPECT_EQ(ch[0], MissingValue);
    EXPECT_EQ(ch[1], 12.0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TSDfileTest, StartTimeWithMillisecondsIsReadWhole) {
    std::string p = TsdFile("ms.tsd", {"Time Series Data Text Format Ver.2", "", "2021/06/30 12:34:56 250",
                                       "1 sec", "1", "0 sec", "1,0", "1", "1", "0", "a", "u"});
    Open(p);
    EXPECT_EQ(d.Comment, "");
    EXPECT_EQ(d.StartTime, EncodeDateTime(2021, 6, 30, 12, 34, 56, 250));
}

TEST_F(TSDfileTest, OnlyPerBurstChannels) {
    std::string p = TsdFile("nch0.tsd", {"Time Series Data Text Format Ver.2",
                                         "c",
                                         "2020/01/01 00:00:00",
                                         "1 sec",
                                         "2",
                                         "1 hr",
                                         "0,2",
                                         "2",
                                         "0.5,1",
                                         "0,1",
                                         "p,q",
                                         "u,v",
                                         "No.1",
                                         "",
                                         "",
                                         "1,3",
                                         "No.2",
                                         "",
                                         "",
                                         "2,4"});
    Open(p);
    EXPECT_EQ(d.Nch, 0);
    EXPECT_EQ(d.Nch2, 2);
    EXPECT_EQ(d.A[0], 0.5f);
    EXPECT_EQ(d.B[1], 1.0f);
    EXPECT_EQ(d.ChItem[1], "q");
    EXPECT_EQ(d.ChScale[1], "v");
    ASSERT_TRUE(d.LoadTSDData(1));
    EXPECT_EQ(d.DataInt2[0], 4);
    EXPECT_EQ(d.DataInt2[1], 3);
}

TEST_F(TSDfileTest, Version1File) {
    std::string p = Path("v1.tsd");
    WriteAll(p, "Time Series Data Text Format Ver.1\r\nold\r\n2019/05/01 10:00:00\r\n250\r\n2\r\n1,1,1,1\r\n"
                "0,0,0,0\r\na,b,c,d\r\nu,u,u,u\r\n1,2,3,4\r\n5,6,7,8\r\n");
    Open(p);
    EXPECT_EQ(d.Nch, 4);
    EXPECT_EQ(d.Nch2, 0);
    EXPECT_EQ(d.Iteration, 1);
    EXPECT_EQ(d.DT, 250);
    EXPECT_EQ(d.SampInterUnit, 1);
    EXPECT_EQ(d.NS, 2);
    // 3 × 250 ms is no whole number of seconds: the burst interval stays as set.
    EXPECT_EQ(d.BurstInterval, 0);
    EXPECT_EQ(d.BurstInterUnit, 2);
    ASSERT_TRUE(d.LoadTSDData(5)); // the burst number is not used
    EXPECT_EQ(d.DataInt[3][1], 8);
}

// The lines of a valid two-channel header, for tests that spoil one.
std::vector<std::string> ValidHeaderLines() {
    return {"Time Series Data Text Format Ver.2",
            "c",
            "2020/01/01 00:00:00",
            "1 sec",
            "2",
            "1 min",
            "1,0",
            "2",
            "1",
            "0",
            "a",
            "u"};
}

// Deep inside a large block, a value out of range or the end of the file
// asks and tells exactly as in a small one, and the values around them
// read as written.
TEST_F(TSDfileTest, LargeBlocksAskAndTellAsSmallOnes) {
    SDFdata w;
    w.Comment = "large";
    w.StartTime = EncodeDateTime(2022, 1, 2, 3, 4, 5, 0);
    w.Nch = 2;
    w.Nch2 = 0;
    w.NS = 40000;
    w.DT = 1;
    w.SampInterUnit = 1;
    w.Iteration = 1;
    w.BurstInterval = 60;
    w.BurstInterUnit = 2;
    for (int c = 0; c < 2; ++c) {
        w.ChItem[c] = "c" + std::to_string(c);
        w.ChScale[c] = "u";
        w.A[c] = 0.5f;
        w.B[c] = 0;
    }
    w.ReserveMemArea();
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < w.NS; ++s)
            w.DataInt[c][s] = static_cast<int16_t>(s % 30000 - 15000 + c);
    const std::string p = Path("large.tsd");
    w.EditFileName = p;
    ASSERT_EQ(w.SaveHeader(flkdTSD), mrOk);
    ASSERT_TRUE(w.WriteTSDData(0));
    w.CommitSave();
    const std::string written = ReadAll(p);
    const std::size_t first = written.find("No.1\r\n") + 6;
    // The start of data line `s` of the block.
    auto lineAt = [&](int s) {
        std::size_t at = first;
        for (int k = 0; k < s; ++k)
            at = written.find("\r\n", at) + 2;
        return at;
    };
    const int deep = 31234;
    const std::size_t at = lineAt(deep), next = written.find("\r\n", at);
    struct Case {
        const char* name;
        std::string text;
        bool read;
        std::vector<std::string> messages;
        int16_t deepValue;
    };
    std::string outOfRange = written;
    outOfRange.replace(at, next - at, "99999999,1e1");
    std::string exponent = written;
    exponent.replace(at, next - at, "  2.5E+01 ,=");
    const Case cases[] = {
        {"out_of_range", outOfRange, true, {kOutOfRange}, ErrCode},
        {"exponent_and_missing", exponent, true, {}, 50},
        {"cut_short",
         written.substr(0, at),
         false,
         {std::string(kShortData) + "\n" + Path("cut_short.tsd")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        const std::string q = Path(std::string(c.name) + ".tsd");
        WriteAll(q, c.text);
        SDFdata r;
        r.SetPrompter(&prompter);
        ASSERT_TRUE(r.ExecLoadHeader(q));
        r.SDFfile = q;
        EXPECT_EQ(r.LoadTSDData(0), c.read);
        EXPECT_EQ(Messages(), c.messages);
        if (!c.read) continue;
        for (int s = 0; s < w.NS; ++s) {
            if (s == deep) continue;
            ASSERT_EQ(r.DataInt[0][s], w.DataInt[0][s]) << "sample " << s;
            ASSERT_EQ(r.DataInt[1][s], w.DataInt[1][s]) << "sample " << s;
        }
        EXPECT_EQ(r.DataInt[0][deep], c.deepValue);
        EXPECT_EQ(r.DataInt[1][deep], c.name == std::string("out_of_range") ? 20 : ErrCode);
    }
}

TEST_F(TSDfileTest, BlockReaderFailures) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int block;
        const char* message;
    };
    const std::vector<std::string> head = ValidHeaderLines();
    auto with = [&](std::vector<std::string> tail) {
        auto l = head;
        l.insert(l.end(), tail.begin(), tail.end());
        return l;
    };
    const Case cases[] = {
        {"wrong_no", with({"No.2", "1", "2"}), 0, kBlockError},
        {"cut_inside", with({"No.1", "1"}), 0, kShortData},
        {"beyond_end", with({"No.1", "1", "2"}), 1, kNoData},
        {"far_beyond_end", with({"No.1", "1", "2"}), 5, kNoData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        std::string p = TsdFile(std::string(c.name) + ".tsd", c.lines);
        Open(p);
        EXPECT_FALSE(d.LoadTSDData(c.block));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, std::string(c.message) + "\n" + p); // names the file
        EXPECT_EQ(prompter.shown[0].type, MsgType::Error);
    }
}

TEST_F(TSDfileTest, TrailingBlankOnTheFirstLinePassesTheHeaderButNotTheBlocks) {
    std::string p =
        TsdFile("blank.tsd", {"Time Series Data Text Format Ver.2 ", "c", "2020/01/01 00:00:00", "1 sec", "1",
                              "0 sec", "1,0", "1", "1", "0", "a", "u", "No.1", "1"});
    Open(p);
    EXPECT_FALSE(d.LoadTSDData(0));
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoData + ("\n" + p)});
}

TEST_F(TSDfileTest, WrongFilesAreRefusedAndLeaveTheObject) {
    FillHeader(d);
    WriteAll(Path("other.tsd"), "Some Other Text\r\n");
    WriteAll(Path("ver3.tsd"), "Time Series Data Text Format Ver.3\r\n");
    WriteAll(Path("empty.tsd"), "");
    for (const char* name : {"other.tsd", "ver3.tsd", "empty.tsd"}) {
        prompter.shown.clear();
        EXPECT_FALSE(d.ReadTSDParameters(Path(name))) << name;
        EXPECT_EQ(Messages(), std::vector<std::string>{kWrongFormat + ("\n" + Path(name))}) << name;
    }
    EXPECT_EQ(d.Nch, 2);
    EXPECT_EQ(d.Comment, "site A");
    EXPECT_THROW(d.ReadTSDParameters(Path("missing.tsd")), FileError);
}

TEST_F(TSDfileTest, BadHeadersRaise) {
    FillHeader(d);
    auto header = [](std::vector<std::pair<int, std::string>> change) {
        std::vector<std::string> l = ValidHeaderLines();
        for (auto& [i, t] : change)
            l[static_cast<std::size_t>(i)] = t;
        return l;
    };
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("iter.tsd", header({{4, "40000"}}))), RangeError);
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("ns.tsd", header({{7, "x"}}))), ConversionError);
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("a.tsd", header({{8, "1.x"}}))), ConversionError);
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("unit.tsd", header({{3, "1 fortnight"}}))), RangeError);
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("nch.tsd", header({{6, "1000,0"}}))), RangeError);
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("fewA.tsd", header({{6, "2,0"}}))), FormatError);
    auto cut = header({});
    cut.resize(9);
    EXPECT_THROW(d.ReadTSDParameters(TsdFile("cut.tsd", cut)), FormatError);
    EXPECT_EQ(d.Nch, 2); // nothing taken from a header that failed
    EXPECT_EQ(d.NS, 3);
}

// Old files were written in CP932: a message quoting a line of one shows
// the line as written, not its bytes.
TEST_F(TSDfileTest, MessagesQuoteHeaderLinesDecoded) {
    const struct {
        int line;
        std::string text; // UTF-8, written in CP932
        std::string message;
    } cases[] = {
        {3, "1 　設置", "サンプリング間隔の行 '1 　設置' に時間単位がありません"},
        {5, "10 分間", "バースト間隔の行 '10 分間' に時間単位がありません"},
        {7, "３個", "データ個数：'３個' は整数ではありません"},
        {8, "一", "チャンネル1の係数A：'一' は数値ではありません"},
        // Each names its field and the file.
        {7, "99999999999", "データ個数：'99999999999' は整数ではありません"},
        {5, "x min", "バースト間隔：'x' は整数ではありません"},
        {9, "nan", "チャンネル1の係数B：'nan' は数値ではありません"},
        // A line of a thousand characters is quoted by its first ones.
        {7, std::string(1000, '7'), "'" + std::string(40, '7') + "…' は整数ではありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> l = ValidHeaderLines();
        l[static_cast<std::size_t>(c.line)] = Utf8ToCp932(c.text);
        const std::string p = TsdFile("decoded.tsd", l);
        try {
            d.ReadTSDParameters(p);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_NE(what.find(p), std::string::npos) << what;
            EXPECT_EQ(what.find(p), what.rfind(p)) << what;
            EXPECT_LT(what.size(), 200u) << what;
        }
    }
}

TEST_F(TSDfileTest, ChannelReadGivesValuesAsWritten) {
    std::string p = TsdFile("ch.tsd", {"Time Series Data Text Format Ver.2",
                                       "c",
                                       "2020/01/01 00:00:00",
                                       "1 sec",
                                       "2",
                                       "1 min",
                                       "2,0",
                                       "3",
                                       "0.1,1",
                                       "0,0",
                                       "a,b",
                                       "u,u",
                                       "No.1",
                                       "1,2",
                                       "3,4",
                                       "5,6",
                                       "No.2",
                                       "1.23456,=",
                                       "7",
                                       "9.87654,8"});
    Open(p);
    std::vector<double> ch(3);
    ASSERT_TRUE(d.LoadTSDChData(1, 0, ch));
    EXPECT_DOUBLE_EQ(ch[0], 1.23456);
    EXPECT_EQ(ch[1], 7.0);
    EXPECT_DOUBLE_EQ(ch[2], 9.87654);
    ASSERT_TRUE(d.LoadTSDChData(1, 1, ch));
    EXPECT_EQ(ch[0], MissingValue);
    EXPECT_EQ(ch[1], MissingValue); // short line
    EXPECT_EQ(ch[2], 8.0);
    std::vector<double> tooShort(2);
    EXPECT_THROW(d.LoadTSDChData(0, 0, tooShort), RangeError);
    EXPECT_THROW(d.LoadTSDChData(0, 1000, ch), RangeError);
}

TEST_F(TSDfileTest, BlocksAreFoundAgainAfterTheFileGrows) {
    FillHeader(d);
    std::string p = Path("grow.tsd");
    d.EditFileName = p;
    ASSERT_EQ(d.SaveHeader(flkdTSD), mrOk);
    FillBurst(d, 0);
    ASSERT_TRUE(d.WriteTSDData(0));
    d.CommitSave();

    SDFdata r;
    r.SetPrompter(&prompter);
    ASSERT_TRUE(r.ExecLoadHeader(p));
    r.SDFfile = p;
    ASSERT_TRUE(r.LoadTSDData(0));
    EXPECT_FALSE(r.LoadTSDData(1));
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoData + ("\n" + p)});
    for (int i = 1; i < 3; ++i) {
        FillBurst(d, i);
        ASSERT_TRUE(d.WriteTSDData(i));
    }
    for (int i : {2, 1, 0, 2}) {
        ASSERT_TRUE(r.LoadTSDData(i));
        EXPECT_EQ(r.DataInt[0][1], Sample(i, 0, 1));
    }
}

TEST_F(TSDfileTest, WritingNeedsTheHeaderFirst) {
    FillHeader(d);
    d.SaveFileName = Path("nothing.tsd");
    EXPECT_THROW(d.WriteTSDData(0), FileError);
    EXPECT_FALSE(fs::exists(Path("nothing.tsd")));
    EXPECT_FALSE(d.SaveTSDHeader(Path("no_such_dir/x.tsd")));
}

// A failed header write answers false but keeps the system's reason for the
// caller's message; the next success clears it.
TEST_F(TSDfileTest, AFailedHeaderWriteKeepsTheSystemsReason) {
    FillHeader(d);
    const std::string missing = Path("no_such_dir/x");
    for (bool sdf : {false, true}) {
        SCOPED_TRACE(sdf ? "sdf" : "tsd");
        const std::string name = missing + (sdf ? ".sdf" : ".tsd");
        EXPECT_FALSE(sdf ? d.SaveSDFHeader(name) : d.SaveTSDHeader(name));
        // The reason as the user reads it, without the name again.
        EXPECT_EQ(d.HeaderWriteError(), "ファイルまたはフォルダーがありません。");
        const std::string m = d.HeaderWriteFailure(name);
        EXPECT_EQ(m.rfind("ファイルに書き込めませんでした。\n" + name + "\n", 0), 0u) << m;
        EXPECT_TRUE(sdf ? d.SaveSDFHeader(Path("ok.sdf")) : d.SaveTSDHeader(Path("ok.tsd")));
        EXPECT_TRUE(d.HeaderWriteError().empty());
    }
}

TEST_F(TSDfileTest, AFailedHeaderWriteKeepsThePreviousFile) {
    FillHeader(d);
    std::string p = Path("keep.tsd");
    WriteAll(p, "previous");
    d.SampInterUnit = 9; // no such unit: the header cannot be written
    EXPECT_FALSE(d.SaveTSDHeader(p));
    EXPECT_EQ(ReadAll(p), "previous");
    int files = 0;
    for (auto& e : fs::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary file left behind
}

// One channel's scale and the texts of its column in a one-burst TSD file.
struct TextColumn {
    float a, b;
    std::vector<std::string> fields;
};

// The lines of a one-burst TSD file of these columns; a column shorter
// than the longest ends in missing values ("=").
std::vector<std::string> ColumnsFile(const std::vector<TextColumn>& columns) {
    const int nch = static_cast<int>(columns.size());
    std::size_t lines = 0;
    for (const auto& c : columns)
        lines = std::max(lines, c.fields.size());
    std::string as, bs, names;
    for (int c = 0; c < nch; ++c) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(columns[c].a));
        as += (c ? "," : "") + std::string(buf);
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(columns[c].b));
        bs += (c ? "," : "") + std::string(buf);
        names += c ? ",x" : "x";
    }
    std::vector<std::string> file = OneBurstHeader(nch, static_cast<int>(lines), as, bs, names, names);
    for (std::size_t i = 0; i < lines; ++i) {
        std::string l;
        for (int c = 0; c < nch; ++c) {
            const auto& f = columns[static_cast<std::size_t>(c)].fields;
            l += (c ? "," : "") + (i < f.size() ? f[i] : "=");
        }
        file.push_back(l);
    }
    return file;
}

// Every value read equals strtold's value with (x - B) / A rounded in 80
// bits; one beyond the 16-bit range is missing.
void ExpectExtendedConversion(const SDFdata& d, const std::vector<TextColumn>& columns) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        ASSERT_EQ(d.A[c], columns[c].a);
        const auto& f = columns[c].fields;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const long double x = std::strtold(f[i].c_str(), nullptr);
            const double r = std::nearbyint(static_cast<double>((x - d.B[c]) / d.A[c]));
            const int16_t want =
                std::isfinite(r) && r >= -32768.0 && r <= 32767.0 ? static_cast<int16_t>(r) : ErrCode;
            ASSERT_EQ(d.DataInt[c][i], want) << "channel " << c << " text '" << f[i] << "'";
        }
    }
}

// Values read as the extended-precision conversion gives them: every text
// the writer makes of a raw value, halves between raw values written with
// 7, 17 and 21 digits and a hair to either side, the range limits, and
// numbers no double holds; each against strtold with (x - B) / A rounded.
TEST_F(TSDfileTest, ValuesReadExactlyAsTheExtendedConversionGivesThem) {
    std::vector<TextColumn> columns = {
        {1, 0, {}},        {0.1f, 0, {}},   {0.01f, -5, {}},  {0.0123457f, -3.3f, {}}, {3.0517578e-5f, 0, {}},
        {0.7f, 0.35f, {}}, {1e-30f, 0, {}}, {-2.5f, 1e6f, {}}};
    auto text = [](const char* format, long double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, v);
        return std::string(buf);
    };
    for (TextColumn& c : columns) {
        const long double a = c.a, b = c.b;
        auto& f = c.fields;
        for (int r = -32768; r < 32768; r += 13)
            f.push_back(FormatGeneral(r * a + b, 7));
        for (int r = -32769; r < 32768; r += 997) {
            const long double half = (r + 0.5L) * a + b;
            for (const char* format : {"%.7Lg", "%.17Lg", "%.21Lg"})
                f.push_back(text(format, half));
            f.push_back(text("%.21Lg", half * (1 + 1e-16L)));
            f.push_back(text("%.21Lg", half * (1 - 1e-16L)));
            f.push_back(text("%.21Lg", half + 1e-13L * a));
        }
        for (const char* t : {"-0", "+3.5", "2.5000000000000001", "1e-320", "-1e-400", "1e400", "32767.5",
                              "-32768.5", "-32767.5", "32766.5", "0.35", "1.05",
                              "123456789012345678901234567890", "inf", "-nan", " 2.5 ", "4.5"})
            f.push_back(t);
    }
    Open(TsdFile("tricky.tsd", ColumnsFile(columns)));
    ASSERT_TRUE(d.LoadTSDData(0));
    EXPECT_EQ(Messages(), std::vector<std::string>{kOutOfRange}); // asked once, answered Yes
    ExpectExtendedConversion(d, columns);
}

// Plain decimals as the writers give them (no exponent, at most 15 digits)
// read as the extended-precision conversion gives them: halves between raw
// values with as many decimals as fit and with 7, a unit of the last
// decimal to either side, and the values themselves.
TEST_F(TSDfileTest, PlainNumbersNearHalvesReadAsTheExtendedConversionGivesThem) {
    std::vector<TextColumn> columns = {
        {1, 0, {}},        {0.1f, 0, {}},     {0.01f, -5, {}},          {0.0123457f, -3.3f, {}},
        {0.7f, 0.35f, {}}, {-2.5f, 1e6f, {}}, {3.0517578e-5f, 0.5f, {}}};
    auto fixed = [](long double v, int decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*Lf", decimals, v);
        return std::string(buf);
    };
    for (TextColumn& c : columns) {
        const long double a = c.a, b = c.b;
        for (int r = -32769; r < 32768; r += 7) {
            const long double half = (r + 0.5L) * a + b;
            const long double big = std::fabs(half);
            const int whole = big < 1 ? 1 : static_cast<int>(std::floor(std::log10(big))) + 1;
            const int most = 15 - whole;
            const long double unit = std::pow(10.0L, -most);
            for (const std::string& t :
                 {fixed(half, most), fixed(half, std::min(most, 7)), fixed(half + unit, most),
                  fixed(half - unit, most), fixed(r * a + b, std::min(most, 7))})
                c.fields.push_back(t);
        }
    }
    Open(TsdFile("plain.tsd", ColumnsFile(columns)));
    ASSERT_TRUE(d.LoadTSDData(0));
    ExpectExtendedConversion(d, columns);
}

// Long blocks with missing samples read back as written, in any order of
// bursts, whether lines end in CR LF, LF or CR and whether the file's last
// line has its end or not (lines also straddle the reader's buffer).
TEST_F(TSDfileTest, LongBlocksRoundTripWhateverTheLineEnds) {
    SDFdata w;
    w.Comment = "long";
    w.StartTime = EncodeDateTime(2021, 5, 6, 7, 8, 9, 0);
    w.Nch = 3;
    w.Nch2 = 0;
    w.NS = 30000;
    w.DT = 1;
    w.SampInterUnit = 1;
    w.Iteration = 3;
    w.BurstInterval = 60;
    w.BurstInterUnit = 2;
    const float a[] = {0.01f, 0.0123457f, 2.5f}, b[] = {-5, -3.3f, 1e4f};
    for (int c = 0; c < 3; ++c) {
        w.ChItem[c] = "c" + std::to_string(c);
        w.ChScale[c] = "u";
        w.A[c] = a[c];
        w.B[c] = b[c];
    }
    w.ReserveMemArea();
    auto raw = [](int burst, int c, int s) {
        if ((s + c) % 101 == burst) return ErrCode;
        return static_cast<int16_t>((s * (2 * c + 3) * 7919 + burst * 17) % 65535 - 32767);
    };
    const std::string p = Path("long.tsd");
    w.EditFileName = p;
    ASSERT_EQ(w.SaveHeader(flkdTSD), mrOk);
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < w.NS; ++s)
                w.DataInt[c][s] = raw(k, c, s);
        ASSERT_TRUE(w.WriteTSDData(k));
    }
    w.CommitSave();
    const std::string written = ReadAll(p);
    ASSERT_EQ(written.substr(written.size() - 2), "\r\n");
    auto withEnds = [&](const std::string& end) {
        std::string t;
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') {
                t += end;
                ++i;
            } else {
                t += written[i];
            }
        }
        return t;
    };
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        for (bool lastEnd : {true, false}) {
            SCOPED_TRACE(testing::Message() << "line end " << end.size() << (end[0] == '\r' ? " CR" : " LF")
                                            << (lastEnd ? ", last line ended" : ", last line open"));
            std::string text = withEnds(end);
            if (!lastEnd) text.resize(text.size() - end.size());
            // The writer's file is whole, with its last line end or without it.
            const std::string q = Path("ends.tsd");
            WriteAll(q, text);
            SDFdata r;
            r.SetPrompter(&prompter);
            ASSERT_TRUE(r.ExecLoadHeader(q));
            r.SDFfile = q;
            EXPECT_EQ(r.TSDBurstsHeld(), 3);
            for (int k : {2, 0, 1, 2, 1}) {
                ASSERT_TRUE(r.LoadTSDData(k)) << "burst " << k;
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(r.DataInt[c].size(), 30000u);
                    for (int s = 0; s < 30000; ++s)
                        ASSERT_EQ(r.DataInt[c][s], raw(k, c, s))
                            << "burst " << k << " channel " << c << " sample " << s;
                }
            }
        }
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// A field's raw value and its value by channel as the reader has always
// given them: blanks around it ignored, "=" or nothing missing, otherwise
// strtold's value with (x - B) / A rounded in 80 bits, halves to even, and
// a value beyond the 16-bit range missing (the question answered Yes); by
// channel the value as written unless it stands for the missing raw value.
int16_t ReferenceRaw(std::string field, float a, float b) {
    while (!field.empty() && field.front() == ' ')
        field.erase(0, 1);
    while (!field.empty() && field.back() == ' ')
        field.pop_back();
    if (field.empty() || field == "=") return ErrCode;
    const long double x = std::strtold(field.c_str(), nullptr);
    const double r = std::nearbyint(static_cast<double>((x - b) / a));
    return std::isfinite(r) && r >= -32768.0 && r <= 32767.0 ? static_cast<int16_t>(r) : ErrCode;
}

double ReferenceValue(const std::string& field, float a, float b) {
    if (field.empty() || field == "=") return MissingValue;
    const long double x = std::strtold(field.c_str(), nullptr);
    return std::nearbyint(static_cast<double>((x - b) / a)) == -32768.0 ? MissingValue
                                                                        : static_cast<double>(x);
}

// The fields of the data lines of a one-burst version-2 file, by channel.
std::vector<std::vector<std::string>> DataFields(const std::string& text, std::size_t nch) {
    std::vector<std::vector<std::string>> columns(nch);
    const std::size_t first = text.find("\r\nNo.1\r\n");
    std::istringstream lines(text.substr(first + 8));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t c = 0, from = 0;
        for (;;) {
            const std::size_t comma = line.find(',', from);
            if (c < nch) columns[c++].push_back(line.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        while (c < nch)
            columns[c++].push_back("");
    }
    return columns;
}

// Every text the writer makes of a raw value, with scales that give plain
// decimals of every length, exponents both ways, negative scales and large
// offsets, and a file whose comment and names are double-byte text, reads
// back as the reader has always read it: whole bursts and by channel.
TEST_F(TSDfileTest, EveryValueTheWriterWritesReadsAsBefore) {
    const float a[] = {1, 0.01f, 0.001f, 3.0517578e-5f, 1e-7f, 1000, -0.5f, 0.0123457f, 0.25f};
    const float b[] = {0, -3.5f, 0, 0, 0, 0, 2.25f, 1e6f, -8192};
    constexpr int nch = 9;
    SDFdata w;
    w.Comment = "観測点Ａ\r\n第２行 'の' メモ";
    w.StartTime = EncodeDateTime(2024, 2, 29, 23, 59, 58, 999);
    w.Nch = nch;
    w.NS = 65536;
    w.DT = 1;
    w.SampInterUnit = 2;
    w.Iteration = 1;
    w.BurstInterval = 1;
    w.BurstInterUnit = 5;
    for (int c = 0; c < nch; ++c) {
        w.ChItem[c] = "水位" + std::to_string(c);
        w.ChScale[c] = "ｃｍ";
        w.A[c] = a[c];
        w.B[c] = b[c];
    }
    w.ReserveMemArea();
    // Every raw value in every channel, each channel in an order of its own.
    for (int c = 0; c < nch; ++c)
        for (int s = 0; s < w.NS; ++s)
            w.DataInt[c][s] = static_cast<int16_t>((s * (2 * c + 1) + c * 4099) % 65536 - 32768);
    const std::string p = Path("every.tsd");
    w.EditFileName = p;
    ASSERT_EQ(w.SaveHeader(flkdTSD), mrOk);
    ASSERT_TRUE(w.WriteTSDData(0));
    w.CommitSave();
    const auto fields = DataFields(ReadAll(p), nch);
    // The forms the writer gives are all there.
    const auto any = [&](auto pred) {
        for (const auto& col : fields)
            for (const auto& f : col)
                if (pred(f)) return true;
        return false;
    };
    EXPECT_TRUE(any([](const std::string& f) { return f.find("E-") != std::string::npos; }));
    EXPECT_TRUE(any([](const std::string& f) {
        return f.find('E') != std::string::npos && f.find("E-") == std::string::npos;
    }));
    EXPECT_TRUE(any([](const std::string& f) { return f == "="; }));
    EXPECT_TRUE(any([](const std::string& f) { return f.size() >= 9 && f.find('E') == std::string::npos; }));

    Open(p);
    EXPECT_EQ(d.Comment, JoinedByCR(w.Comment));
    EXPECT_EQ(d.ChItem[8], "水位8");
    EXPECT_EQ(d.ChScale[0], "ｃｍ");
    ASSERT_TRUE(d.LoadTSDData(0));
    std::vector<double> channel(static_cast<std::size_t>(d.NS));
    for (int c = 0; c < nch; ++c) {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        ASSERT_EQ(fields[c].size(), 65536u);
        for (int s = 0; s < d.NS; ++s)
            ASSERT_EQ(d.DataInt[c][s], ReferenceRaw(fields[c][s], a[c], b[c]))
                << "text '" << fields[c][s] << "'";
        ASSERT_TRUE(d.LoadTSDChData(0, static_cast<int16_t>(c), channel));
        for (int s = 0; s < d.NS; ++s)
            ASSERT_EQ(channel[s], ReferenceValue(fields[c][s], a[c], b[c]))
                << "text '" << fields[c][s] << "'";
    }
}

// Value forms other programs and hands write: exponents of every shape,
// signs, leading zeros, points at either end, many digits, blanks around a
// value and missing values as "=" or nothing; line by line, a short line
// included, they read as the reader has always read them.
TEST_F(TSDfileTest, ValueFormsReadAsBefore) {
    const std::vector<std::string> forms = {"1.234568E08",
                                            "1E-05",
                                            "-2.5E-07",
                                            "1e3",
                                            "1E+03",
                                            "-1.5e-3",
                                            "+3.5",
                                            "-0",
                                            "0",
                                            ".5",
                                            "5.",
                                            "-.5",
                                            "00012.5",
                                            "-000.25",
                                            "123.456789012345678901",
                                            "-98765.43210987654321",
                                            "0.0001234568",
                                            "-1234567",
                                            "12345678",
                                            "9.999999E06",
                                            " 7 ",
                                            " -2.25",
                                            "=",
                                            "",
                                            "32767",
                                            "-32768",
                                            "327.67",
                                            "-327.68",
                                            "1e-320"};
    const float a[] = {1, 0.01f, 1e-5f};
    const float b[] = {0, 0, -0.5f};
    std::vector<std::string> lines = {"Time Series Data Text Format Ver.2",
                                      "\x8a\xcf\x91\xaa\x93\x5f", // CP932 text
                                      "2020/01/01 00:00:00 000",
                                      "1 sec",
                                      "1",
                                      "0 sec",
                                      "3,0",
                                      std::to_string(forms.size() + 1),
                                      "1,0.01,1E-05",
                                      "0,0,-0.5",
                                      "\x90\x85\x88\xca,b,c",
                                      "cm,\x81\x8e,m",
                                      "No.1"};
    std::vector<std::vector<std::string>> fields(3);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // Each form in each channel, in turn.
        const std::string f[3] = {forms[i], forms[(i + 7) % forms.size()], forms[(i + 13) % forms.size()]};
        lines.push_back(f[0] + "," + f[1] + "," + f[2]);
        for (int c = 0; c < 3; ++c)
            fields[c].push_back(f[c]);
    }
    lines.push_back("4.5"); // a short line: the fields not there are missing
    fields[0].push_back("4.5");
    fields[1].push_back("");
    fields[2].push_back("");
    Open(TsdFile("forms.tsd", lines));
    EXPECT_EQ(d.Comment, "観測点");
    EXPECT_EQ(d.ChItem[0], "水位");
    EXPECT_EQ(d.ChScale[1], "℃");
    ASSERT_TRUE(d.LoadTSDData(0));
    std::vector<double> channel(static_cast<std::size_t>(d.NS));
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        for (int s = 0; s < d.NS; ++s)
            EXPECT_EQ(d.DataInt[c][s], ReferenceRaw(fields[c][s], a[c], b[c]))
                << "text '" << fields[c][s] << "'";
        ASSERT_TRUE(d.LoadTSDChData(0, static_cast<int16_t>(c), channel));
        for (int s = 0; s < d.NS; ++s)
            EXPECT_EQ(channel[s], ReferenceValue(fields[c][s], a[c], b[c]))
                << "text '" << fields[c][s] << "'";
    }
}

// A block of several megabytes, which is read in pieces on several
// threads, with texts of other forms scattered through it: its first and
// last lines, one line in 37 and runs of them.
struct ScatteredBlock {
    static constexpr int kChannels = 3;
    static constexpr float kA[kChannels] = {1, 0.01f, 1e-5f};
    static constexpr float kB[kChannels] = {0, -3.5f, -0.5f};
    int ns = 0;
    std::vector<std::string> fields[kChannels]; // by sample
    std::vector<std::string> lines;             // the file's

    ScatteredBlock(int samples, const std::vector<std::string>& others) : ns(samples) {
        lines = {"Time Series Data Text Format Ver.2",
                 "c",
                 "2020/01/01 00:00:00 000",
                 "1 sec",
                 "1",
                 "0 sec",
                 "3,0",
                 std::to_string(ns),
                 "1,0.01,1E-05",
                 "0,-3.5,-0.5",
                 "a,b,c",
                 "u,u,u",
                 "No.1"};
        std::size_t k = 0;
        for (int s = 0; s < ns; ++s) {
            const bool other = s % 37 == 0 || s == ns - 1 || (s >= 5000 && s < 5100);
            std::string line;
            for (int c = 0; c < kChannels; ++c) {
                std::string f;
                if (other) {
                    f = others[(k + 7 * static_cast<std::size_t>(c)) % others.size()];
                } else {
                    const auto raw =
                        static_cast<int>(static_cast<int64_t>(s) * (2 * c + 5) * 7919 % 65535) - 32767;
                    f = FormatGeneral(static_cast<long double>(raw) * kA[c] + kB[c], 7);
                }
                fields[c].push_back(f);
                line += (c ? "," : "") + f;
            }
            if (other) ++k;
            lines.push_back(line);
        }
    }
    // Field `text` in channel 0 of sample s, in the file and in fields.
    void Put(int s, const std::string& text) {
        fields[0][static_cast<std::size_t>(s)] = text;
        lines[13 + static_cast<std::size_t>(s)] = text + "," + fields[1][static_cast<std::size_t>(s)] + "," +
                                                  fields[2][static_cast<std::size_t>(s)];
    }
};

// Small pieces read by a few threads, so that a block of a few thousand
// lines is read as a long one is on any machine; the defaults again after.
struct SmallPieces {
    explicit SmallPieces(const SDFdata::TsdPieces& p) { SDFdata::SetTsdPieces(p); }
    ~SmallPieces() { SDFdata::SetTsdPieces({}); }
    SmallPieces(const SmallPieces&) = delete;
    SmallPieces& operator=(const SmallPieces&) = delete;
};

// Texts of every form the reader takes, as it has always read them,
// wherever they stand in a block: in a block of a few lines and scattered
// through one of several megabytes or one read in small pieces. Some lie
// beyond a channel's range: asked once a block, answered Yes, they read as
// missing.
TEST_F(TSDfileTest, TrickyValuesReadAlikeInSmallAndLargeBlocks) {
    const std::vector<std::string> tricky = {"-0",
                                             "+0",
                                             "+3.5",
                                             "-12.25",
                                             "32767",
                                             "-32768",
                                             "327.67",
                                             "-327.68",
                                             "2.5",
                                             "3.5",
                                             "-2.5",
                                             "0.005",
                                             "0.015",
                                             "123.456789012345678901",
                                             "-0.00001234567890123456",
                                             "-000.25",
                                             "0.000000000000001",
                                             "1.5E+02",
                                             "-2.5e-3",
                                             "1E-05",
                                             "1e3",
                                             ".5",
                                             "5.",
                                             "-.5",
                                             "00012.5",
                                             " 7 ",
                                             "\t-8\t",
                                             " \t9.25",
                                             "=",
                                             " = ",
                                             "",
                                             "1e-320"};
    const ScatteredBlock large(150000, tricky);
    const ScatteredBlock small(40, tricky);
    const ScatteredBlock some(3000, tricky); // read in small pieces
    for (const ScatteredBlock* block : {&small, &large, &some}) {
        SCOPED_TRACE(testing::Message() << block->ns << " samples");
        std::optional<SmallPieces> pieces;
        if (block == &some) pieces.emplace(SDFdata::TsdPieces{64, 300, 3});
        prompter.shown.clear();
        SDFdata r;
        r.SetPrompter(&prompter);
        const std::string p = TsdFile(std::to_string(block->ns) + ".tsd", block->lines);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        r.SDFfile = p;
        ASSERT_TRUE(r.LoadTSDData(0));
        EXPECT_EQ(Messages(), std::vector<std::string>{kOutOfRange});
        for (int c = 0; c < ScatteredBlock::kChannels; ++c)
            for (int s = 0; s < block->ns; ++s)
                ASSERT_EQ(r.DataInt[c][s],
                          ReferenceRaw(block->fields[c][s], ScatteredBlock::kA[c], ScatteredBlock::kB[c]))
                    << "channel " << c << " sample " << s << " text '" << block->fields[c][s] << "'";
    }
}

// In a block read in pieces on several threads (one of several megabytes,
// and a small one in pieces of a few lines to a few hundred), what stops
// the reading or asks stops and asks at the first such line in the file's
// order, with the message a block read line by line gives, naming the
// file and the line: the samples before it read, the rest 0.
TEST_F(TSDfileTest, LargeBlocksRefuseAndAskAtTheFirstLineInOrder) {
    struct Case {
        const char* name;
        // Samples of a block of 150000 given other texts (scaled to the block).
        std::vector<std::pair<int, std::string>> put;
        int answer;                          // to the out-of-range question
        std::pair<int, std::string> refused; // the sample and text refused (-1: none)
        std::vector<std::string> messages;
        bool read;
        int readUpTo; // samples from this one on are 0 (150000: all read)
    };
    const Case cases[] = {
        {"no_number", {{70001, "abc"}}, mrYes, {70001, "abc"}, {}, false, 70001},
        {"in_the_last_piece", {{149990, "abc"}}, mrYes, {149990, "abc"}, {}, false, 149990},
        {"first_of_three_in_other_pieces",
         {{90000, "abc"}, {50000, "1x"}, {120000, "--1"}},
         mrYes,
         {50000, "1x"},
         {},
         false,
         50000},
        {"two_points", {{37 * 40 + 1, "1..2"}}, mrYes, {37 * 40 + 1, "1..2"}, {}, false, 37 * 40 + 1},
        {"out_of_range_refused",
         {{60000, "99999"}, {100000, "abc"}},
         mrNo,
         {-1, ""},
         {kOutOfRange},
         false,
         60000},
        {"refused_before_no_number",
         {{100000, "99999"}, {60000, "abc"}},
         mrNo,
         {60000, "abc"},
         {},
         false,
         60000},
        {"out_of_range_twice",
         {{30000, "99999"}, {140000, "-99999"}},
         mrYes,
         {-1, ""},
         {kOutOfRange},
         true,
         150000},
    };
    const struct {
        int ns;
        SDFdata::TsdPieces pieces; // pieceBytes 0: as the program reads
    } layouts[] = {
        {150000, {16384, 0, 0}}, {3000, {64, 100, 3}}, {3000, {64, 1000, 4}}, {3000, {256, 4096, 2}}};
    const std::string path = Path("refused.tsd");
    for (const auto& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.ns << " samples in pieces of " << layout.pieces.pieceBytes);
        std::optional<SmallPieces> small;
        if (layout.pieces.pieceBytes > 0) small.emplace(layout.pieces);
        const ScatteredBlock plain(layout.ns, {"=", " -0.5 ", "-3.5E-01"});
        const auto scaled = [&](int s) {
            return static_cast<int>(static_cast<int64_t>(s) * layout.ns / 150000);
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            ScatteredBlock block = plain;
            for (const auto& [s, text] : k.put)
                block.Put(scaled(s), text);
            std::string text;
            for (const auto& l : block.lines)
                text += l + "\r\n";
            WriteAll(path, text);
            ScriptedPrompter asked{k.answer};
            SDFdata r;
            r.SetPrompter(&asked);
            ASSERT_TRUE(r.ExecLoadHeader(path));
            r.SDFfile = path;
            std::string error;
            bool read = false;
            try {
                read = r.LoadTSDData(0);
            } catch (const ConversionError& e) {
                error = e.what();
            }
            // Sample s is on line 14 + s: 12 header lines and "No.1" before it.
            const std::string refused =
                k.refused.first < 0 ? std::string()
                                    : "'" + k.refused.second + "' は数値ではありません（" + path + "、" +
                                          std::to_string(14 + scaled(k.refused.first)) + "行目）";
            EXPECT_EQ(error, refused);
            EXPECT_EQ(read, k.read);
            std::vector<std::string> messages;
            for (const auto& m : asked.shown)
                messages.push_back(m.text);
            EXPECT_EQ(messages, k.messages);
            const int readUpTo = scaled(k.readUpTo);
            for (int c = 0; c < ScatteredBlock::kChannels; ++c) {
                ASSERT_EQ(r.DataInt[c].size(), static_cast<std::size_t>(layout.ns));
                for (int s = 0; s < block.ns; ++s) {
                    // The failing field is in channel 0: nothing of its line is read.
                    const int16_t want =
                        s < readUpTo
                            ? ReferenceRaw(block.fields[c][s], ScatteredBlock::kA[c], ScatteredBlock::kB[c])
                            : int16_t{0};
                    ASSERT_EQ(r.DataInt[c][s], want) << "channel " << c << " sample " << s;
                }
            }
        }
    }
}

// One object reads, on several threads, blocks of other lengths and
// channel counts one after another: whatever its channels held before
// (longer, shorter, or some longer than others), each read gives every
// sample of its own file and channels of its own length. Eight channels
// and more go to their arrays eight at a time, the rest one by one.
TEST_F(TSDfileTest, BlocksReadOnSeveralThreadsOverChannelsHeldBefore) {
    const struct {
        int ns, nch, seed;
    } reads[] = {{5000, 3, 1}, {2000, 3, 2}, {6000, 2, 3},  {6000, 3, 4},
                 {7000, 1, 5}, {3001, 8, 6}, {2999, 11, 7}, {4003, 16, 8}};
    const float a[] = {1, 0.01f, 1e-5f}, b[] = {0, -3.5f, -0.5f};
    const char* aText[] = {"1", "0.01", "1E-05"};
    const char* bText[] = {"0", "-3.5", "-0.5"};
    const SmallPieces pieces({64, 300, 3});
    SDFdata r;
    r.SetPrompter(&prompter);
    for (const auto& k : reads) {
        SCOPED_TRACE(testing::Message() << k.ns << " samples of " << k.nch << " channels");
        const auto raw = [&](int s, int c) {
            return static_cast<int16_t>((s * (2 * c + 5) + k.seed * 1009) % 60000 - 30000);
        };
        std::string as, bs, names, units;
        for (int c = 0; c < k.nch; ++c) {
            const std::string sep = c ? "," : "";
            as += sep + aText[c % 3];
            bs += sep + bText[c % 3];
            names += sep + "ch" + std::to_string(c);
            units += sep + "u";
        }
        std::vector<std::string> lines = OneBurstHeader(k.nch, k.ns, as, bs, names, units);
        for (int s = 0; s < k.ns; ++s) {
            std::string line;
            for (int c = 0; c < k.nch; ++c)
                line += (c ? "," : "") +
                        FormatGeneral(static_cast<long double>(raw(s, c)) * a[c % 3] + b[c % 3], 7);
            lines.push_back(line);
        }
        const std::string p = TsdFile("held" + std::to_string(k.seed) + ".tsd", lines);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        r.SDFfile = p;
        ASSERT_TRUE(r.LoadTSDData(0));
        for (int c = 0; c < k.nch; ++c) {
            ASSERT_EQ(r.DataInt[c].size(), static_cast<std::size_t>(k.ns)) << "channel " << c;
            for (int s = 0; s < k.ns; ++s)
                ASSERT_EQ(r.DataInt[c][s], raw(s, c)) << "channel " << c << " sample " << s;
        }
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// Lines that the quick reading leaves (blanks before the value) among
// plain ones, read on several threads: where such a line runs past a
// piece, the lines up to the next piece are read one by one from the
// file, and a later run of them starts after a seek beyond what the
// line reader held. Every line gives its own value, none the bytes the
// reader held from an earlier place.
TEST_F(TSDfileTest, LinesPaddedWithBlanksAmongPlainOnesReadTheirOwnValuesOnSeveralThreads) {
    const struct {
        std::size_t pieceBytes;
        int every, blanks;
        const char* lineEnd;
    } cases[] = {{1000, 7, 30, "\n"}, {300, 7, 120, "\r\n"}, {3000, 13, 250, "\n"}, {1000, 61, 120, "\n"}};
    const int ns = 20000;
    const auto raw = [](int s) { return static_cast<int16_t>((s * 7919) % 20000 - 10000); };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "pieces of " << k.pieceBytes << " bytes, every " << k.every
                                        << "th line after " << k.blanks << " blanks");
        const SmallPieces pieces({64, k.pieceBytes, 3});
        std::string text;
        for (const std::string& l : OneBurstHeader(1, ns, "1", "0", "x", "u"))
            text += l + "\r\n";
        for (int s = 0; s < ns; ++s)
            text += std::string(s % k.every == 0 ? static_cast<std::size_t>(k.blanks) : 0, ' ') +
                    std::to_string(raw(s)) + k.lineEnd;
        const std::string p = Path("padded.tsd");
        WriteAll(p, text);
        ASSERT_NO_FATAL_FAILURE(Open(p));
        ASSERT_TRUE(d.LoadTSDData(0));
        ASSERT_EQ(d.DataInt[0].size(), static_cast<std::size_t>(ns));
        for (int s = 0; s < ns; ++s)
            ASSERT_EQ(d.DataInt[0][static_cast<std::size_t>(s)], raw(s)) << "line " << s;
        EXPECT_TRUE(prompter.shown.empty());
    }
}

// Objects on several threads read long blocks at the same time, over and
// over, each of its own file and channel count, each on threads of its
// own: every read gives exactly its own file's samples, and says nothing.
TEST_F(TSDfileTest, BlocksReadAtOnceOnSeveralThreadsGiveEachItsOwnSamples) {
    const struct {
        int ns, nch, seed;
    } files[] = {{5000, 3, 11}, {7000, 2, 12}, {3000, 1, 13}, {6000, 3, 14}};
    const SmallPieces pieces({64, 300, 3});
    const auto raw = [](int s, int c, int seed) {
        return static_cast<int16_t>((s * (2 * c + 7) + seed * 997) % 60000 - 30000);
    };
    std::vector<std::string> paths;
    for (const auto& k : files) {
        std::vector<std::string> lines =
            OneBurstHeader(k.nch, k.ns, "1,0.01,1E-05", "0,-3.5,-0.5", "a,b,c", "u,u,u");
        const float a[] = {1, 0.01f, 1e-5f}, b[] = {0, -3.5f, -0.5f};
        for (int s = 0; s < k.ns; ++s) {
            std::string line;
            for (int c = 0; c < k.nch; ++c)
                line += (c ? "," : "") +
                        FormatGeneral(static_cast<long double>(raw(s, c, k.seed)) * a[c] + b[c], 7);
            lines.push_back(line);
        }
        paths.push_back(TsdFile("atonce" + std::to_string(k.seed) + ".tsd", lines));
    }
    constexpr int kReads = 12;
    std::vector<std::string> wrong(std::size(files));
    std::vector<std::thread> readers;
    for (std::size_t f = 0; f < std::size(files); ++f)
        readers.emplace_back([&, f] {
            const auto& k = files[f];
            ScriptedPrompter quiet;
            for (int n = 0; n < kReads && wrong[f].empty(); ++n) {
                SDFdata r;
                r.SetPrompter(&quiet);
                if (!r.ExecLoadHeader(paths[f])) {
                    wrong[f] = "header";
                    break;
                }
                r.SDFfile = paths[f];
                if (!r.LoadTSDData(0)) {
                    wrong[f] = "block";
                    break;
                }
                for (int c = 0; c < k.nch && wrong[f].empty(); ++c) {
                    if (r.DataInt[c].size() != static_cast<std::size_t>(k.ns))
                        wrong[f] = "channel " + std::to_string(c) + " length";
                    for (int s = 0; s < k.ns && wrong[f].empty(); ++s)
                        if (r.DataInt[c][s] != raw(s, c, k.seed))
                            wrong[f] = "read " + std::to_string(n) + " channel " + std::to_string(c) +
                                       " sample " + std::to_string(s);
                }
            }
            if (wrong[f].empty() && !quiet.shown.empty()) wrong[f] = quiet.shown.front().text;
        });
    for (auto& t : readers)
        t.join();
    for (std::size_t f = 0; f < std::size(files); ++f)
        EXPECT_EQ(wrong[f], "") << paths[f];
}

// Bursts read on several threads one right after another, on the team
// kept from the burst before and then by another object on the team kept
// from the first object's read, with members that spin before they sleep
// and with members that sleep at once: each burst gives its own samples.
// A burst whose reading is refused or stopped on the way leaves the team
// as it was: the burst after it reads right.
TEST_F(TSDfileTest, BurstsReadRightAfterOneAnotherOnTheKeptTeam) {
    constexpr int kNs = 4000, kBursts = 3, kAt = 2500; // kAt: a sample of burst 1 made wrong
    std::vector<std::string> lines = TwoChannelHeader(kBursts, kNs);
    const auto raw = [](int b, int s, int c) {
        return static_cast<int16_t>((s * (c + 3) + b * 7001) % 20000 - 10000);
    };
    for (int b = 0; b < kBursts; ++b) {
        lines.push_back("No." + std::to_string(b + 1));
        for (int s = 0; s < kNs; ++s)
            lines.push_back(std::to_string(raw(b, s, 0)) + "," + std::to_string(raw(b, s, 1)));
    }
    const std::size_t wrongLine = 12 + (kNs + 1) + 1 + kAt;
    const struct {
        const char* name;
        std::string wrong; // the text of sample kAt of burst 1 ("": as written)
        int answer;        // to the out-of-range question
        bool refused, read;
    } files[] = {
        {"plain", "", mrYes, false, true},
        {"refused", "1,x2", mrYes, true, false},
        {"stopped", "99999,1", mrNo, false, false},
    };
    const SmallPieces pieces({64, 300, 3});
    struct Spin {
        explicit Spin(std::chrono::microseconds spin) { WorkTeam::SetSpin(spin); }
        ~Spin() { WorkTeam::SetSpin(WorkTeam::kSpin); }
    };
    for (const auto spin : {std::chrono::microseconds(0), WorkTeam::kSpin}) {
        const Spin spinning(spin);
        for (const auto& f : files) {
            SCOPED_TRACE(testing::Message() << f.name << ", spinning " << spin.count() << " us");
            std::vector<std::string> text = lines;
            if (!f.wrong.empty()) text[wrongLine] = f.wrong;
            const std::string p = TsdFile(std::string(f.name) + ".tsd", text);
            const auto check = [&](const SDFdata& r, int b) {
                for (int c = 0; c < 2; ++c) {
                    ASSERT_EQ(r.DataInt[c].size(), static_cast<std::size_t>(kNs)) << "channel " << c;
                    for (int s = 0; s < kNs; ++s)
                        ASSERT_EQ(r.DataInt[c][s], raw(b, s, c))
                            << "burst " << b << " channel " << c << " sample " << s;
                }
            };
            ScriptedPrompter asked{f.answer};
            SDFdata r;
            r.SetPrompter(&asked);
            ASSERT_TRUE(r.ExecLoadHeader(p));
            r.SDFfile = p;
            ASSERT_TRUE(r.LoadTSDData(0));
            ASSERT_NO_FATAL_FAILURE(check(r, 0));
            bool refused = false, read = false;
            try {
                read = r.LoadTSDData(1);
            } catch (const ConversionError&) {
                refused = true;
            }
            EXPECT_EQ(refused, f.refused);
            EXPECT_EQ(read, f.read);
            if (read) {
                ASSERT_NO_FATAL_FAILURE(check(r, 1));
            }
            ASSERT_TRUE(r.LoadTSDData(2));
            ASSERT_NO_FATAL_FAILURE(check(r, 2));
            SDFdata next;
            next.SetPrompter(&asked);
            ASSERT_TRUE(next.ExecLoadHeader(p));
            next.SDFfile = p;
            for (const int b : {2, 0}) {
                ASSERT_TRUE(next.LoadTSDData(b));
                ASSERT_NO_FATAL_FAILURE(check(next, b));
            }
            EXPECT_EQ(asked.shown.size(), f.answer == mrNo ? 1u : 0u);
        }
    }
}

} // namespace

namespace {

class TSDWriteBackTest : public TSDfileTest {};

// What the writer puts in a file reads back as it was: comment lines that
// are a start time followed by an interval line, and texts that begin or end
// with a quote, are written enclosed in quotes.
TEST_F(TSDWriteBackTest, CommentsAndNamesThatWouldMisleadTheReaderReadBackAsWritten) {
    const struct {
        std::string comment, item;
    } cases[] = {
        {"site\r\n2023/12/31 23:59:59 000\r\n500 msec", "水位"},
        {"2023/12/31 23:59:59 000\r\n1 sec\r\n2024/01/01 00:00:00 000\r\n2 sec", "a"},
        {"'quoted'", "'item'"},
        {"first\r\n'second", "x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        FillHeader(d);
        d.Comment = c.comment;
        d.ChItem[0] = c.item;
        const std::string p = Path("back.tsd");
        ASSERT_NO_FATAL_FAILURE(WriteThreeBursts(p));
        SDFdata r;
        r.SetPrompter(&prompter);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        EXPECT_EQ(r.Comment, JoinedByCR(c.comment));
        EXPECT_EQ(r.ChItem[0], c.item);
        EXPECT_EQ(r.StartTime, d.StartTime);
        EXPECT_EQ(r.Iteration, 3);
        EXPECT_EQ(r.DT, 500);
        r.SDFfile = p;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(r.LoadTSDData(i));
            EXPECT_EQ(r.DataInt[1][2], Sample(i, 1, 2));
            EXPECT_EQ(r.DataInt2[0], -7 * i);
        }
        EXPECT_TRUE(prompter.shown.empty());
    }
}

// What the text form cannot hold is refused with the reason, and no file
// is left behind.
TEST_F(TSDWriteBackTest, NamesWithLineBreaksAndScalesThatAreNoNumberAreRefused) {
    const struct {
        const char* what;
        void (*spoil)(SDFdata&);
        const char* reason;
    } cases[] = {
        {"CR in a name", [](SDFdata& x) { x.ChItem[1] = "a\rb"; }, "改行かカンマ"},
        {"LF in a unit", [](SDFdata& x) { x.ChScale[2] = "m\n"; }, "改行かカンマ"},
        {"comma in a name", [](SDFdata& x) { x.ChItem[0] = "u,v"; }, "改行かカンマ"},
        {"NaN scale", [](SDFdata& x) { x.A[0] = std::nanf(""); }, "NaN"},
        {"infinite offset", [](SDFdata& x) { x.B[2] = -std::numeric_limits<float>::infinity(); }, "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FillHeader(d);
        c.spoil(d);
        const std::string p = Path("refused.tsd");
        d.EditFileName = p;
        EXPECT_EQ(d.SaveHeader(flkdTSD), mrCancel);
        EXPECT_FALSE(fs::exists(p));
        const std::string m = d.HeaderWriteFailure(p);
        EXPECT_NE(m.find(c.reason), std::string::npos) << m;
        EXPECT_NE(m.find("TSD形式では保存できません"), std::string::npos) << m;
    }
}

} // namespace

// A burst cut by the end of the file (after whole lines, or inside a line
// that then has no line end) is there as far as its lines go: read line by
// line or in small pieces on several threads, its samples up to there as
// written, the values of a line cut inside that may be cut and the rest
// missing; a part burst's reading says nothing (its caller tells how much
// is there).
TEST_F(TSDfileTest, ABurstCutByTheEndReadsAsFarAsItsWholeLines) {
    constexpr int kNs = 3000;
    std::vector<std::string> lines = TwoChannelHeader(2, kNs);
    for (int b = 0; b < 2; ++b) {
        lines.push_back("No." + std::to_string(b + 1));
        for (int s = 0; s < kNs; ++s)
            lines.push_back(std::to_string(b * 100 + s % 1000) + "," + std::to_string(-(s % 700)));
    }
    const std::size_t burst1 = 12 + 1 + kNs + 1; // its first data line
    const struct {
        const char* name;
        int whole;     // whole lines of burst 1 left
        bool partLine; // and the start of the next one, without its line end
        bool pieces;
    } cases[] = {
        {"after whole lines", 1800, false, false},      {"after whole lines, in pieces", 1800, false, true},
        {"inside a line, in pieces", 1800, true, true}, {"inside its last line", kNs - 1, true, false},
        {"inside its first line", 0, true, false},      {"at its No. line", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SmallPieces> pieces;
        if (c.pieces) pieces.emplace(SDFdata::TsdPieces{64, 300, 3});
        std::string text;
        for (std::size_t k = 0; k < burst1 + static_cast<std::size_t>(c.whole); ++k)
            text += lines[k] + "\r\n";
        if (c.partLine) text += lines[burst1 + static_cast<std::size_t>(c.whole)].substr(0, 3);
        const std::string p = Path("cut.tsd");
        WriteAll(p, text);
        prompter.shown.clear();
        SDFdata r;
        r.SetPrompter(&prompter);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        r.SDFfile = p;
        // A line cut inside is held, its values that may be cut missing:
        // the burst's last one makes it whole.
        const int held = c.whole + (c.partLine ? 1 : 0);
        EXPECT_EQ(r.TSDBurstsHeld(), held == kNs ? 2 : 1);
        prompter.shown.clear();
        ASSERT_EQ(r.TSDSamplesHeld(1), held);
        EXPECT_EQ(r.TSDSamplesHeld(0), kNs);
        if (held > 0) {
            ASSERT_TRUE(r.LoadTSDPartBurst(1, held));
            for (int s = 0; s < kNs; ++s) {
                ASSERT_EQ(r.DataInt[0][s], s < c.whole ? 100 + s % 1000 : ErrCode) << s;
                ASSERT_EQ(r.DataInt[1][s], s < c.whole ? -(s % 700) : ErrCode) << s;
            }
        }
        EXPECT_TRUE(Messages().empty()) << Messages().front();
    }
}

namespace {

// A series for the tests of a last line without its line end: written by
// the project's writer, or a crafted text in its place.
struct UnendedCase {
    const char* name;
    int nch, nch2, ns, bursts;
    std::vector<float> a, b; // per-sample channels, then per-burst ones
    // Raw value of channel c at sample s of burst k (s unused for a
    // per-burst channel, c >= nch).
    std::function<int16_t(int k, int c, int s)> raw;
    std::size_t keepOfLast;                // characters of the last value left by a cut inside it
    bool bareTold;                         // without its last line end, its last value is doubtful
    bool cutTold;                          // and so is what a cut inside it leaves
    std::vector<std::string> crafted = {}; // the file's lines, not the writer's
};

// How a file ends: whole with its last CR LF or without it, cut inside its
// last value, cut at the line boundary before its last line (with the line
// end before it, or without that too).
enum class Ending { Whole, WholeBare, CutInsideLast, CutAtLine, CutAtLineBare };

const char* EndingName(Ending e) {
    switch (e) {
    case Ending::Whole:
        return "whole";
    case Ending::WholeBare:
        return "whole without its last line end";
    case Ending::CutInsideLast:
        return "cut inside its last value";
    case Ending::CutAtLine:
        return "cut before its last line";
    case Ending::CutAtLineBare:
        return "cut before its last line and that line end";
    }
    return "";
}

std::string Ended(std::string text, Ending e, std::size_t keepOfLast) {
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    text.resize(text.size() - 2);
    const std::size_t lastLine = text.rfind("\r\n") + 2;
    switch (e) {
    case Ending::Whole:
        return text + "\r\n";
    case Ending::WholeBare:
        return text;
    case Ending::CutInsideLast: {
        const std::size_t comma = text.rfind(',');
        const std::size_t value = comma == std::string::npos || comma < lastLine ? lastLine : comma + 1;
        EXPECT_LT(keepOfLast, text.size() - value) << "not a cut";
        return text.substr(0, value + keepOfLast);
    }
    case Ending::CutAtLine:
        return text.substr(0, lastLine);
    case Ending::CutAtLineBare:
        return text.substr(0, lastLine - 2);
    }
    return text;
}

// The burst's samples as read: per-sample channels, then per-burst values.
std::vector<std::vector<int16_t>> BurstRead(const SDFdata& r) {
    std::vector<std::vector<int16_t>> out;
    for (int c = 0; c < r.Nch; ++c)
        out.emplace_back(r.DataInt[c].begin(), r.DataInt[c].begin() + r.NS);
    out.emplace_back(r.DataInt2.begin(), r.DataInt2.begin() + r.Nch2);
    return out;
}

// A file read to its end as a user's reading reads it: the bursts it holds
// whole, then what there is of a burst it ends inside.
struct EndRead {
    int held = 0;                  // bursts held whole
    bool lost = false;             // a sample of the whole file missing
    bool differs = false;          // a sample stored other than the whole file's
    bool failed = false;           // a whole burst refused
    std::vector<std::string> said; // every message
};

EndRead ReadToTheEnd(const std::string& path, const std::vector<std::vector<std::vector<int16_t>>>& whole,
                     ScriptedPrompter& prompter) {
    EndRead e;
    prompter.shown.clear();
    SDFdata r;
    r.SetPrompter(&prompter);
    if (!r.ExecLoadHeader(path)) {
        e.failed = true;
        return e;
    }
    r.SDFfile = path;
    e.held = r.TSDBurstsHeld();
    for (int k = 0; k < r.Iteration && static_cast<std::size_t>(k) < whole.size(); ++k) {
        if (k < e.held) {
            if (!r.LoadTSDData(k)) e.failed = true;
        } else {
            const int64_t samples = r.TSDSamplesHeld(k);
            if (samples == 0) {
                e.lost = true;
                continue;
            }
            (void)r.LoadTSDData(k);
            if (!r.LoadTSDPartBurst(k, samples)) e.failed = true;
        }
        const auto got = BurstRead(r);
        const auto& want = whole[static_cast<std::size_t>(k)];
        for (std::size_t c = 0; c < want.size(); ++c)
            for (std::size_t s = 0; s < want[c].size(); ++s) {
                if (got[c][s] == want[c][s]) continue;
                if (got[c][s] == ErrCode)
                    e.lost = true;
                else
                    e.differs = true;
            }
    }
    for (const auto& m : prompter.shown)
        e.said.push_back(m.text);
    return e;
}

} // namespace

// A file whose last line has no line end reads as with it where its last
// value cannot go on into another value of its channel ("=", 3.500305 of
// 7 digits, 5.00 of a writer of two decimals); where it can (12.3 may be
// 12.31 cut, 8 may be 8.25 of a scale of 0.25) that value is missing and
// said, the other values of the line kept. A file cut inside its last value
// keeps no shorter number: what is left reads as the whole value's sample
// (3.5003 of 3.500305) or is missing and said (5 of 5.00 may be 5.01). A file cut
// before its last line reads as far as its whole lines go and is told.
// Files of the project's writer and crafted ones alike.
TEST_F(TSDfileTest, ALastLineWithoutItsLineEndIsWholeWhenItIsAndCutWhenItIs) {
    const float dravelin = 10.0f / 32768.0f;
    const UnendedCase cases[] = {
        {"one burst, a last value with fewer decimals (scale 0.01)",
         2,
         0,
         4,
         1,
         {0.01f, 0.01f},
         {0, 0},
         [](int, int c, int s) {
             return static_cast<int16_t>(c == 0 ? 1222 + s : s == 3 ? 1230 : 1226 + s);
         },
         3, // "12." of "12.3"
         true,
         true},
        {"three bursts, Dravelin's scale and an offset",
         1,
         0,
         5,
         3,
         {dravelin},
         {-1.5f},
         [](int, int, int s) { return static_cast<int16_t>(16380 + s); },
         2, // "3." of "3.5" under "3.499695"
         true,
         true},
        {"a cut the scale tells",
         2,
         0,
         4,
         2,
         {dravelin, dravelin},
         {0, -1.5f},
         [](int k, int c, int s) {
             return static_cast<int16_t>(c == 0 ? 16000 + s + k : s == 3 ? 16385 : 16381 + s);
         },
         6, // "3.5003" of "3.500305": the same sample
         false,
         false},
        {"a missing last value",
         2,
         0,
         3,
         2,
         {0.01f, 0.5f},
         {0, 1},
         [](int k, int c, int s) {
             return c == 1 && s == 2 ? ErrCode : static_cast<int16_t>(100 * k + 10 * c + s);
         },
         0,
         false,
         true},
        {"values per burst last, one burst",
         2,
         1,
         3,
         1,
         {0.01f, 0.01f, 0.1f},
         {0, 0, 0},
         [](int, int c, int s) {
             return static_cast<int16_t>(c == 2 ? 125 : c == 0 ? 1222 + s : 1226 + s);
         },
         3, // "12." of "12.5"
         false,
         true},
        {"values per burst last, three bursts",
         2,
         2,
         3,
         3,
         {0.01f, 0.01f, 0.1f, 0.01f},
         {0, 0, 0, -3},
         [](int k, int c, int s) {
             if (c == 2) return static_cast<int16_t>(100 + k);
             if (c == 3) return static_cast<int16_t>(k == 2 ? 1250 : 1234 + k); // "9.5" under "9.35"
             return static_cast<int16_t>(1000 * c + 7 * s + k);
         },
         2,
         true,
         true},
        {"a crafted file of the writer's values",
         2,
         0,
         3,
         1,
         {1, 0.25f},
         {0, 0},
         {},
         0,
         true,
         true,
         {"Time Series Data Text Format Ver.2", "c", "2020/01/01 00:00:00 000", "1 sec", "1", "0 sec", "2,0",
          "3", "1,0.25", "0,0", "a,b", "u,u", "No.1", "120,7.25", "121,7.75", "122,8"}}, // "8" under "7.75"
        {"another writer's fixed decimals off the scale",
         2,
         0,
         3,
         1,
         {dravelin, dravelin},
         {0, 0},
         {},
         1,
         false,
         true, // "5" may be "5.01" cut
         {"Time Series Data Text Format Ver.2", "c", "2020/01/01 00:00:00 000", "1 sec", "1", "0 sec", "2,0",
          "3", "0.0003051758,0.0003051758", "0,0", "a,b", "u,u", "No.1", "4.97,4.98", "4.98,4.99",
          "4.99,5.00"}}, // "5" of "5.00"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Path("written.tsd");
        if (c.crafted.empty()) {
            SDFdata w;
            w.Comment = "end";
            w.StartTime = EncodeDateTime(2022, 3, 4, 5, 6, 7, 0);
            w.Nch = static_cast<int16_t>(c.nch);
            w.Nch2 = static_cast<int16_t>(c.nch2);
            w.NS = c.ns;
            w.DT = 1;
            w.SampInterUnit = 1;
            w.Iteration = static_cast<int16_t>(c.bursts);
            w.BurstInterval = 1;
            w.BurstInterUnit = 3;
            for (int k = 0; k < c.nch + c.nch2; ++k) {
                w.ChItem[k] = "c" + std::to_string(k);
                w.ChScale[k] = "u";
                w.A[k] = c.a[k];
                w.B[k] = c.b[k];
            }
            w.ReserveMemArea();
            w.EditFileName = p;
            ASSERT_EQ(w.SaveHeader(flkdTSD), mrOk);
            for (int k = 0; k < c.bursts; ++k) {
                for (int ch = 0; ch < c.nch; ++ch)
                    for (int s = 0; s < c.ns; ++s)
                        w.DataInt[ch][s] = c.raw(k, ch, s);
                for (int ch = 0; ch < c.nch2; ++ch)
                    w.DataInt2[ch] = c.raw(k, c.nch + ch, 0);
                ASSERT_TRUE(w.WriteTSDData(k));
            }
            w.CommitSave();
        } else {
            TsdFile("written.tsd", c.crafted);
        }
        const std::string written = ReadAll(p);
        std::vector<std::vector<std::vector<int16_t>>> bursts; // as the whole file reads
        std::vector<std::vector<double>> lastByChannel;
        for (const Ending e : {Ending::Whole, Ending::WholeBare, Ending::CutInsideLast, Ending::CutAtLine,
                               Ending::CutAtLineBare}) {
            SCOPED_TRACE(EndingName(e));
            const std::string q = Path("ends.tsd");
            WriteAll(q, Ended(written, e, c.keepOfLast));
            if (e == Ending::Whole) {
                prompter.shown.clear();
                SDFdata r;
                r.SetPrompter(&prompter);
                ASSERT_TRUE(r.ExecLoadHeader(q));
                r.SDFfile = q;
                EXPECT_EQ(r.TSDBurstsHeld(), c.bursts);
                for (int k = 0; k < c.bursts; ++k) {
                    ASSERT_TRUE(r.LoadTSDData(k)) << "burst " << k;
                    bursts.push_back(BurstRead(r));
                }
                for (int16_t ch = 0; ch < c.nch; ++ch) {
                    std::vector<double> values(static_cast<std::size_t>(c.ns));
                    ASSERT_TRUE(r.LoadTSDChData(c.bursts - 1, ch, values)) << "channel " << ch;
                    lastByChannel.push_back(values);
                }
                EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
                continue;
            }
            const EndRead got = ReadToTheEnd(q, bursts, prompter);
            EXPECT_FALSE(got.failed) << ::testing::PrintToString(got.said);
            EXPECT_FALSE(got.differs);
            const bool unended = e == Ending::WholeBare || e == Ending::CutInsideLast;
            const bool told = e == Ending::WholeBare       ? c.bareTold
                              : e == Ending::CutInsideLast ? c.cutTold
                                                           : true;
            // Only the end of the file loses samples, and a loss is told.
            if (!told) {
                EXPECT_FALSE(got.lost);
            }
            EXPECT_EQ(got.held, unended ? c.bursts : c.bursts - 1);
            EXPECT_EQ(got.said.empty(), !told) << ::testing::PrintToString(got.said);
            for (const auto& m : got.said) {
                EXPECT_EQ(m.find("行末がありません") != std::string::npos, unended) << m;
                if (unended) {
                    EXPECT_NE(m.find("改行を加えると"), std::string::npos) << m;
                }
            }
            if (e != Ending::WholeBare || told) continue;
            // A value read whole reads so channel by channel too.
            SDFdata r;
            r.SetPrompter(&prompter);
            ASSERT_TRUE(r.ExecLoadHeader(q));
            r.SDFfile = q;
            for (int16_t ch = 0; ch < c.nch; ++ch) {
                std::vector<double> values(static_cast<std::size_t>(c.ns));
                ASSERT_TRUE(r.LoadTSDChData(c.bursts - 1, ch, values)) << "channel " << ch;
                EXPECT_EQ(values, lastByChannel[static_cast<std::size_t>(ch)]) << "channel " << ch;
            }
        }
    }
}

// A value cut where what is left is still one the writer writes (12.3 of
// 12.34, a scale of 0.01) cannot be told from one written so (12.30, whose
// trailing zero the writer drops): whether or not it is the last line the
// header announces, it is stored missing and said, the burst otherwise
// whole; a last value that no other value of the scale goes on from
// (12.33) is whole.
TEST_F(TSDfileTest, AValueCutWhereItIsStillOneOfTheScaleIsMissingAndTold) {
    const struct {
        const char* name;
        int16_t lastRaw; // of burst 2's last sample
        bool cutTo12_3;  // its "12.34" cut to "12.3"
        bool thirdBurst; // the header announces a third burst, not in the file
        bool doubtful;   // its last value stored missing, and said
    } cases[] = {
        {"cut, as the announced last line", 1234, true, false, true},
        {"whole, as the announced last line", 1230, false, false, true},
        {"cut, in a file ending early", 1234, true, true, true},
        {"whole, in a file ending early", 1230, false, true, true},
        {"whole and of the same form, in a file ending early", 1233, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDFdata w;
        w.StartTime = EncodeDateTime(2022, 3, 4, 5, 6, 7, 0);
        w.Nch = 1;
        w.NS = 3;
        w.DT = 1;
        w.SampInterUnit = 1;
        w.Iteration = 3;
        w.BurstInterval = 1;
        w.BurstInterUnit = 3;
        w.ChItem[0] = "h";
        w.ChScale[0] = "m";
        w.A[0] = 0.01f;
        w.B[0] = 0;
        w.ReserveMemArea();
        const std::string p = Path("scale.tsd");
        w.EditFileName = p;
        ASSERT_EQ(w.SaveHeader(flkdTSD), mrOk);
        for (int k = 0; k < 3; ++k) {
            for (int s = 0; s < 3; ++s)
                w.DataInt[0][s] = static_cast<int16_t>(k == 1 && s == 2 ? c.lastRaw : 1221 + s);
            ASSERT_TRUE(w.WriteTSDData(k));
        }
        w.CommitSave();
        // Up to burst 2's last value, the burst count 2 unless a third is announced.
        std::vector<std::string> lines = Lines(ReadAll(p));
        lines.resize(12 + 2 * 4);
        ASSERT_EQ(lines[4], "3");
        if (!c.thirdBurst) lines[4] = "2";
        ASSERT_EQ(lines.back(), FormatGeneral(c.lastRaw * static_cast<long double>(0.01f), 7));
        if (c.cutTo12_3) lines.back().pop_back();
        std::string text;
        for (const auto& l : lines)
            text += l + "\r\n";
        text.resize(text.size() - 2);
        WriteAll(p, text);
        prompter.shown.clear();
        SDFdata r;
        r.SetPrompter(&prompter);
        ASSERT_TRUE(r.ExecLoadHeader(p));
        r.SDFfile = p;
        EXPECT_EQ(r.Iteration, c.thirdBurst ? 3 : 2);
        EXPECT_EQ(r.TSDBurstsHeld(), 2);
        EXPECT_EQ(r.TSDSamplesHeld(1), 3);
        // (Counting the bursts held looks for the third one announced.)
        prompter.shown.clear();
        EXPECT_TRUE(r.LoadTSDData(1));
        ASSERT_EQ(Messages().size(), c.doubtful ? 1u : 0u) << ::testing::PrintToString(Messages());
        EXPECT_EQ(r.DataInt[0][0], 1221);
        EXPECT_EQ(r.DataInt[0][1], 1222);
        EXPECT_EQ(r.DataInt[0][2], c.doubtful ? ErrCode : c.lastRaw);
        if (c.doubtful) {
            EXPECT_EQ(prompter.shown[0].type, MsgType::Warning);
            EXPECT_EQ(Messages()[0], DoubtfulLastValueText(20, "12.3") + "\n" + p);
        }
    }
}

namespace {

// The writers of the table below: the suite's own, one of fixed decimals,
// one of exponents.
enum class TextWriter { Suite, FixedDecimals, Exponents };

// A file of two bursts of three samples, its last value `lastRaw` of its
// last channel on scale a, the values above it a step or more below.
std::string TableFile(TextWriter w, int nch, float a, int decimals, int16_t lastRaw,
                      const std::string& path) {
    const auto raw = [&](int k, int c, int s) {
        if (c == nch - 1) return static_cast<int16_t>(lastRaw - (1 - k) * 7 - (2 - s));
        return static_cast<int16_t>(100 * c + 10 * k + s - 150);
    };
    SDFdata h;
    h.Comment = "end";
    h.StartTime = EncodeDateTime(2022, 3, 4, 5, 6, 7, 0);
    h.Nch = static_cast<int16_t>(nch);
    h.NS = 3;
    h.DT = 1;
    h.SampInterUnit = 1;
    h.Iteration = 2;
    h.BurstInterval = 1;
    h.BurstInterUnit = 3;
    for (int c = 0; c < nch; ++c) {
        h.ChItem[c] = "c" + std::to_string(c);
        h.ChScale[c] = "u";
        h.A[c] = a;
        h.B[c] = 0;
    }
    h.ReserveMemArea();
    h.EditFileName = path;
    EXPECT_EQ(h.SaveHeader(flkdTSD), mrOk);
    for (int k = 0; k < 2; ++k) {
        for (int c = 0; c < nch; ++c)
            for (int s = 0; s < 3; ++s)
                h.DataInt[c][s] = raw(k, c, s);
        EXPECT_TRUE(h.WriteTSDData(k));
    }
    h.CommitSave();
    std::string text = ReadAll(path);
    if (w == TextWriter::Suite) return text;
    // Another writer: the same header, its own values.
    text.resize(text.find("No.1\r\n"));
    for (int k = 0; k < 2; ++k) {
        text += "No." + std::to_string(k + 1) + "\r\n";
        for (int s = 0; s < 3; ++s) {
            for (int c = 0; c < nch; ++c) {
                char buf[64];
                const double x = raw(k, c, s) * static_cast<double>(a);
                if (w == TextWriter::Exponents)
                    std::snprintf(buf, sizeof buf, "%.6E", x);
                else
                    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
                text += (c > 0 ? "," : "") + std::string(buf);
            }
            text += "\r\n";
        }
    }
    return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t p = text.find(from, at);
        out += text.substr(at, p - at);
        if (p == std::string::npos) return out;
        out += to;
        at = p + from.size();
    }
}

} // namespace

// Every ending of a whole file reads as the file with its CR LF, without a
// word: LF or CR alone, no final line end after a last value that cannot
// go on, blank lines, blanks or an end-of-file mark after the last line or
// right after its last value. A file cut after any character of its last
// value, or at a line boundary, stores no sample other than the whole
// file's: what may be cut is missing, and told. Files of the suite's
// writer and of two others, of 1 and 8 channels, on five scales.
TEST_F(TSDfileTest, EveryEndingOfAWholeFileReadsAsItAndNoCutStoresAnotherNumber) {
    const struct {
        float a;
        int decimals;    // of the writer of fixed decimals
        int16_t lastRaw; // a last value nothing goes on from
    } scales[] = {
        {1, 0, 9271}, {0.01f, 2, 9271}, {0.001f, 3, 1411}, {2.5e-05f, 6, 493}, {1000.0f / 1023, 4, 100},
    };
    int doubtfulCuts = 0;
    for (const TextWriter w : {TextWriter::Suite, TextWriter::FixedDecimals, TextWriter::Exponents})
        for (const int nch : {1, 8})
            for (const auto& sc : scales) {
                SCOPED_TRACE(::testing::Message() << "writer " << static_cast<int>(w) << ", " << nch
                                                  << " channels, scale " << sc.a);
                const std::string p = Path("table.tsd");
                const std::string whole = TableFile(w, nch, sc.a, sc.decimals, sc.lastRaw, p);
                WriteAll(p, whole);
                std::vector<std::vector<std::vector<int16_t>>> bursts;
                {
                    prompter.shown.clear();
                    SDFdata r;
                    r.SetPrompter(&prompter);
                    ASSERT_TRUE(r.ExecLoadHeader(p));
                    r.SDFfile = p;
                    for (int k = 0; k < 2; ++k) {
                        ASSERT_TRUE(r.LoadTSDData(k));
                        bursts.push_back(BurstRead(r));
                    }
                    ASSERT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
                    ASSERT_NE(bursts[1][static_cast<std::size_t>(nch - 1)][2], ErrCode);
                }
                const std::string bare = whole.substr(0, whole.size() - 2);
                const struct {
                    const char* name;
                    std::string text;
                } endings[] = {
                    {"LF", Replaced(whole, "\r\n", "\n")},
                    {"CR", Replaced(whole, "\r\n", "\r")},
                    {"no final line end", bare},
                    {"blank lines after", whole + "\r\n\r\n"},
                    {"blanks after", whole + "  \t "},
                    {"blanks right after the value", bare + "  "},
                    {"end mark after the line end", whole + "\x1a"},
                    {"end mark right after the value", bare + "\x1a"},
                    {"LF, blank lines and an end mark", Replaced(whole, "\r\n", "\n") + "\n \n\x1a"},
                };
                for (const auto& e : endings) {
                    SCOPED_TRACE(e.name);
                    WriteAll(p, e.text);
                    const EndRead got = ReadToTheEnd(p, bursts, prompter);
                    EXPECT_EQ(got.held, 2);
                    EXPECT_FALSE(got.failed || got.lost || got.differs);
                    EXPECT_TRUE(got.said.empty()) << ::testing::PrintToString(got.said);
                }
                // Cuts after each character of the last value, and at the line boundaries.
                const std::size_t lastLine = bare.rfind("\r\n") + 2;
                const std::size_t comma = bare.rfind(',');
                const std::size_t value =
                    comma == std::string::npos || comma < lastLine ? lastLine : comma + 1;
                std::vector<std::size_t> cuts = {lastLine, lastLine - 2};
                for (std::size_t n = value + 1; n < bare.size(); ++n)
                    cuts.push_back(n);
                for (const std::size_t n : cuts) {
                    const std::string text = bare.substr(0, n);
                    SCOPED_TRACE("cut to ..." +
                                 text.substr(text.size() - std::min<std::size_t>(text.size(), 12)));
                    WriteAll(p, text);
                    const EndRead got = ReadToTheEnd(p, bursts, prompter);
                    EXPECT_FALSE(got.failed) << ::testing::PrintToString(got.said);
                    EXPECT_FALSE(got.differs);
                    if (got.lost) {
                        ++doubtfulCuts;
                        ASSERT_FALSE(got.said.empty());
                        for (const auto& m : got.said)
                            EXPECT_EQ(m.find("\\x1A"), std::string::npos) << m;
                    }
                    // Inside the last value the line's other values are kept: the burst is held.
                    if (n > value) {
                        EXPECT_EQ(got.held, 2);
                    }
                }
            }
    EXPECT_GT(doubtfulCuts, 100);
}

// A last value of a hundred megabytes of digits without a line end is no
// number, refused as such, quoted shortly; no cut is said.
TEST_F(TSDfileTest, AHugeLastValueWithoutItsLineEndIsNoNumber) {
    std::string text =
        "Time Series Data Text Format Ver.2\r\nc\r\n2020/01/01 00:00:00 000\r\n1 sec\r\n1\r\n0 "
        "sec\r\n1,0\r\n2\r\n1\r\n0\r\na\r\nu\r\nNo.1\r\n5\r\n";
    text.append(std::size_t{100} << 20, '7');
    const std::string p = Path("huge.tsd");
    WriteAll(p, text);
    text.clear();
    text.shrink_to_fit();
    Open(p);
    // What is kept of the line follows what a number can be, not the line.
    testfiles::MemoryBudget budget(8u << 20);
    try {
        (void)d.LoadTSDData(0);
        ADD_FAILURE() << "read: " << ::testing::PrintToString(Messages());
    } catch (const ConversionError& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("は数値ではありません"), std::string::npos) << said.substr(0, 300);
        EXPECT_LT(said.size(), 200u + p.size());
    }
    EXPECT_LT(budget.Peak(), 8u << 20);
    for (const auto& m : Messages())
        EXPECT_EQ(m.find("行末"), std::string::npos) << m;
}
