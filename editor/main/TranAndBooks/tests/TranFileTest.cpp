/*
 * Tests the reading and conversion of CADMAS-SURF ".tran" text through ReadTranFile, TranComment
 * and ConvertTranFile. TranText builds the text, and the fixture's Write stores it in a temporary
 * folder. The fixture's prompter, attached in SetUp, records every message. Reading tests check
 * the header fields, channel names, units and scales, and the raw 16-bit samples. Refusal tests
 * check that a FormatError's message contains the line, channel or keyword expected. Conversion
 * tests check the boxes shown and read trandata.sdf back from beside the source.
 */
#include "editor/main/TranAndBooks/TranFile.h"

#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/SourceReport.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace tranbooks;
using testfiles::TempDir;
using testfiles::WriteAll;

namespace {

// A ".tran" text: the given header lines numbered from 1, a column
// heading, then `n` lines at times t0 + i * step with the given values.
std::string TranText(const std::vector<std::string>& headers, int n, double step,
                     const std::vector<std::string>& values, int timeDecimals = 4) {
    // Every row repeats the same values, and the time of row i is i × step, so the first row is
    // always at 0.
    std::ostringstream out;
    for (std::size_t j = 0; j < headers.size(); ++j)
        out << "  " << j + 1 << "  " << headers[j] << "\n";
    // The heading line has TIME, then one VALUEj per header line.
    out << "    TIME";
    for (std::size_t j = 0; j < headers.size(); ++j)
        out << "   VALUE" << j + 1;
    out << "\n";
    out.setf(std::ios::fixed);
    // Times are printed in fixed notation with timeDecimals places; for example, step 0.01 with 2
    // decimals prints row 999 as 9.99.
    out.precision(timeDecimals);
    for (int i = 0; i < n; ++i) {
        out << "  " << i * step;
        for (const std::string& v : values)
            out << "  " << v;
        out << "\n";
    }
    return out.str();
}

class TranFileTest : public ::testing::Test {
  protected:
    TempDir dir{"tran-test"};
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    void SetUp() override { sdf.SetPrompter(&prompter); }
    // Every call with the default name rewrites the same data.tran.
    std::string Write(const std::string& text, const std::string& name = "data.tran") {
        const std::string p = dir.Path(name);
        WriteAll(p, text);
        return p;
    }
};

TEST_F(TranFileTest, IntervalAndUnitFromTheLastTime) {
    struct Case {
        int n;
        double step;
        int decimals;
        int32_t dt;
        uint8_t unit;
    } cases[] = {
        {1000, 0.01, 2, 10, 1},     // 0.00 .. 9.99 s: 10 msec
        {1000, 1.0, 0, 1, 2},       // 0 .. 999 s: 1 sec
        {200, 0.0125, 4, 12500, 0}, // 12.5 msec is no whole msec: usec
    };
    for (const Case& c : cases) {
        // One water-level channel whose value is always 0.5.
        const std::string fl = Write(TranText({"W-LEVEL  1  12"}, c.n, c.step, {"0.5"}, c.decimals));
        ReadTranFile(sdf, fl);
        EXPECT_EQ(sdf.NS, c.n);
        EXPECT_EQ(sdf.DT, c.dt) << c.step;
        EXPECT_EQ(sdf.SampInterUnit, c.unit) << c.step;
        EXPECT_EQ(sdf.Iteration, 1);
        EXPECT_EQ(sdf.Nch2, 0);
    }
}

TEST_F(TranFileTest, ChannelsFromTheHeaderKinds) {
    const std::string fl =
        Write(TranText({"W-LEVEL  1  12", "POINT  U  3  7", "POINT  W  3  7", "POINT  P  3  7"}, 3, 0.1,
                       {"-0.25", "1.5", "-0.002", "20000"}));
    ReadTranFile(sdf, fl);
    ASSERT_EQ(sdf.Nch, 4);
    // The expected items: W-LEVEL "1 12" becomes "η_12", while POINT kinds U, W and P become Vx,
    // Vz and P over their indices.
    EXPECT_EQ(sdf.ChItem[0], "η_12");
    EXPECT_EQ(sdf.ChScale[0], "m");
    EXPECT_EQ(sdf.ChItem[1], "Vx(3_7)");
    EXPECT_EQ(sdf.ChItem[2], "Vz(3_7)");
    EXPECT_EQ(sdf.ChScale[2], "m/s");
    EXPECT_EQ(sdf.ChItem[3], "P(3_7)");
    EXPECT_EQ(sdf.ChScale[3], "MPa");
    // Pressures are stored in MPa with A = 2e-5, so 20000 Pa becomes raw 1000 (1000 × 2e-5 =
    // 0.02). Other channels keep A = 0.001, so -0.25 m becomes -250.
    EXPECT_FLOAT_EQ(sdf.A[3], 2e-5f);
    EXPECT_FLOAT_EQ(sdf.A[0], 0.001f);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(sdf.DataInt[0][s], -250);
        EXPECT_EQ(sdf.DataInt[1][s], 1500);
        EXPECT_EQ(sdf.DataInt[2][s], -2);
        EXPECT_EQ(sdf.DataInt[3][s], 1000); // 20000 Pa = 0.02 MPa
    }
    // Every kind is known, so no message is shown.
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(sdf.Comment, "Time-series data computed using CADMAS-SURF. The original data is '" + fl + "'.");
}

TEST_F(TranFileTest, ThreeDimensionalPointsKeepEveryIndex) {
    const std::string fl = Write(
        TranText({"POINT  P  250  3  1", "POINT  P  250  3  2", "POINT  U  250  3  2", "W-LEVEL  1  12  4"},
                 3, 0.1, {"1", "2", "0.5", "0.25"}));
    ReadTranFile(sdf, fl);
    ASSERT_EQ(sdf.Nch, 4);
    EXPECT_EQ(sdf.ChItem[0], "P(250_3_1)");
    EXPECT_EQ(sdf.ChItem[1], "P(250_3_2)");
    EXPECT_EQ(sdf.ChItem[2], "Vx(250_3_2)");
    EXPECT_EQ(sdf.ChItem[3], "η_12_4");
}

// Rows written at uneven times (as the three-dimensional model does) are
// refused at the first row off the even axis; nothing is spread evenly.
TEST_F(TranFileTest, UnevenStepsAreRefusedAtTheFirstRowThatDeparts) {
    auto rows = [](const std::vector<std::string>& times) {
        std::string t = "  1  W-LEVEL  1  12\n    TIME   VALUE1\n";
        for (const auto& x : times)
            t += "  " + x + "  0.5\n";
        return t;
    };
    const struct {
        std::vector<std::string> times;
        const char* needle; // empty: converted
    } cases[] = {
        {{"0.000", "0.034", "0.100", "0.470", "0.600"},
         "行 4: 時刻 0.034 秒が、時間間隔 0.15 秒の等間隔の時刻 0.15 秒"},
        {{"0.5", "1.0", "1.5"}, "行 3: 最初の行の時刻が0秒ではありません（0.5秒）"},
        {{"0.000", "0.033", "0.067", "0.100"}, ""},       // 1/30 s written to 3 decimals
        {{"0.0000E+00", "0.2500E-01", "0.5000E-01"}, ""}, // exponent form
        {{"0", "1", "2", "3", "5", "5"}, "行 7: 時刻 5 秒が、時間間隔 1 秒の等間隔の時刻 4 秒"},
    };
    for (const auto& c : cases) {
        const std::string fl = Write(rows(c.times));
        const std::string needle = c.needle;
        try {
            ReadTranFile(sdf, fl);
            EXPECT_TRUE(needle.empty()) << c.times[1];
        } catch (const core::FormatError& e) {
            EXPECT_FALSE(needle.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
        }
    }
}

TEST_F(TranFileTest, UnknownKindKeepsItsColumnAndIsToldOnce) {
    const std::string fl =
        Write(TranText({"FOO  X  1  2", "POINT  Q  4  5", "W-LEVEL  1  3"}, 2, 1.0, {"0.001", "2", "3"}));
    ReadTranFile(sdf, fl);
    ASSERT_EQ(sdf.Nch, 3);
    EXPECT_EQ(sdf.ChItem[0], "FOO(X_1_2)");
    EXPECT_EQ(sdf.ChItem[1], "POINT(Q_4_5)");
    EXPECT_EQ(sdf.ChScale[1], "");
    // 0.001 with the default A = 0.001 is raw 1. The unknown POINT gets no unit, and 2 becomes raw
    // 2000.
    EXPECT_EQ(sdf.DataInt[0][1], 1);
    EXPECT_EQ(sdf.DataInt[1][0], 2000);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find(kMsgTranUnknownKind), std::string::npos);
}

TEST_F(TranFileTest, QuotesInTheSourceNameAreDoubled) {
    EXPECT_EQ(TranComment("/a/it's.tran"),
              "Time-series data computed using CADMAS-SURF. The original data is '/a/it''s.tran'.");
}

TEST_F(TranFileTest, BadFilesAreRefusedWithTheirLineAndChannel) {
    struct Case {
        std::string text;
        std::string needle;
    } cases[] = {
        {TranText({"W-LEVEL  1  1"}, 1, 1.0, {"1"}), "2"},                     // one data line
        {TranText({"W-LEVEL  1  1"}, 0, 1.0, {"1"}), "2"},                     // none
        {"TIME VALUE\n0 1\n1 2\n", "見出し"},                                  // no header line
        {TranText({"W-LEVEL  1  1", "W-LEVEL  1  2"}, 3, 1.0, {"1"}), "行 4"}, // a value short
        {TranText({"W-LEVEL  1  1"}, 3, 1.0, {"abc"}), "チャンネル 1"},        // not a number
        {TranText({"W-LEVEL  1  1"}, 3, 1.0, {"40"}), "行 3"},                 // 40 m: outside 16 bits
        {TranText({"W-LEVEL  1  1"}, 3, 0.0, {"1"}), "時間間隔"},              // all at time 0
    };
    for (const Case& c : cases) {
        const std::string fl = Write(c.text);
        try {
            ReadTranFile(sdf, fl);
            ADD_FAILURE() << c.text.substr(0, 80);
        } catch (const core::FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
}

TEST_F(TranFileTest, MoreThan999HeaderLinesAreRefused) {
    // The empty value list gives data rows that hold only their times.
    std::vector<std::string> headers(1000, "W-LEVEL  1  1");
    const std::string fl = Write(TranText(headers, 2, 1.0, {}));
    EXPECT_THROW(ReadTranFile(sdf, fl), core::FormatError);
}

TEST_F(TranFileTest, ConvertOverAnOlderTrandataSaysItReplacedIt) {
    const std::string out = dir.Path("trandata.sdf");
    testfiles::WriteAll(out, "an older file");
    const std::string fl = Write(TranText({"W-LEVEL  1  2"}, 3, 0.05, {"0.125"}));
    ASSERT_TRUE(ConvertTranFile(sdf, fl));
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The replacement of the older file is told in the information box itself.
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Information);
    EXPECT_EQ(prompter.shown[0].text,
              std::string(kMsgTranSaved) +
                  "\n出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えまし"
                  "た）。\n" +
                  out);
}

TEST_F(TranFileTest, ConvertWritesTrandataBesideTheSourceAndReadsBack) {
    // 20000 Pa becomes 0.02 MPa in the last of the five samples, and a step of 0.05 s is stored as
    // DT 50 msec.
    const std::string fl = Write(TranText({"POINT  P  3  7", "W-LEVEL  1  2"}, 5, 0.05, {"20000", "0.125"}));
    ASSERT_TRUE(ConvertTranFile(sdf, fl));
    const std::string out = dir.Path("trandata.sdf");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text,
              std::string(kMsgTranSaved) + "\n出力ファイルに1バーストを保存しました。\n" + out);
    ASSERT_TRUE(std::filesystem::exists(out));

    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(out));
    back.SDFfile = out;
    EXPECT_EQ(back.Nch, 2);
    EXPECT_EQ(back.NS, 5);
    EXPECT_EQ(back.DT, 50);
    EXPECT_EQ(back.SampInterUnit, 1);
    EXPECT_EQ(back.ChItem[0], "P(3_7)");
    EXPECT_EQ(back.ChScale[0], "MPa");
    ASSERT_TRUE(back.LoadBlockData(0));
    EXPECT_NEAR(back.Value(0, 4), 0.02, 1e-9);
    EXPECT_NEAR(back.Value(1, 0), 0.125, 1e-6);
}

TEST_F(TranFileTest, ConvertOfABadFileSaysSoAndWritesNothing) {
    const std::string fl = Write("garbage\n");
    // One box names the bad file, and no trandata.sdf is created.
    EXPECT_FALSE(ConvertTranFile(sdf, fl));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find(fl), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("trandata.sdf")));
}

// A last line without its line end was cut while written, perhaps inside
// its last value ("0.5" of "0.5125"): refused naming the line and the file,
// an older output kept and told so; the same line with its line end converts.
// A last line without its line end cut inside its last value: the row is
// kept, that value missing; told before the header dialog, and the end
// names the line and the value with what replaced the older output; the
// whole file converts whole.
TEST_F(TranFileTest, ADoubtfulLastValueIsStoredMissingAndTold) {
    std::string text = TranText({"W-LEVEL  1  12"}, 3, 0.05, {"0.5125"});
    const std::string older = dir.Path("trandata.sdf");
    WriteAll(older, "older output");
    const std::string cut = Write(text.substr(0, text.size() - 4));
    EXPECT_TRUE(ConvertTranFile(sdf, cut));
    // The first box comes before the header dialog; the second ends the conversion as a warning
    // that also reports the replaced output.
    ASSERT_EQ(prompter.shown.size(), 2u);
    const std::string& before = prompter.shown[0].text;
    EXPECT_EQ(before.rfind("5行目（ファイルの最後の行）の最後の値「", 0), 0u) << before;
    EXPECT_TRUE(before.ends_with(std::string(core::kWholeOnceLineEndAdded) + "\n" + cut)) << before;
    const std::string& told = prompter.shown[1].text;
    EXPECT_EQ(told.rfind("5行目（ファイルの最後の行）の最後の値「", 0), 0u) << told;
    EXPECT_NE(told.find(core::kWholeOnceLineEndAdded), std::string::npos) << told;
    EXPECT_NE(told.find("同名の以前のファイルを置き換えました"), std::string::npos) << told;
    EXPECT_EQ(prompter.shown[1].type, core::MsgType::Warning);
    ASSERT_EQ(sdf.NS, 3);
    // Sample 2 is the row that was cut, and its value is stored as ErrCode.
    EXPECT_EQ(sdf.DataInt[0][2], core::ErrCode);
    prompter.shown.clear();
    // The same text with its line end rewrites data.tran and converts with no missing value.
    EXPECT_TRUE(ConvertTranFile(sdf, Write(text)));
    EXPECT_EQ(sdf.NS, 3);
    EXPECT_NE(sdf.DataInt[0][2], core::ErrCode);
}

} // namespace
