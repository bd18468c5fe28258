/*
 * Exercises the time-stamped CSV readers. ReadCSVWithTime reads a file with name, unit and scale
 * heading lines and writes an .sdf beside it. ReadTimeCsvChecked loads into memory and writes only
 * to a given output name. CheckTimeCsvHeadings checks the heading lines on their own.
 * FindAnyTimeLayout and ApplyAnyTimeLayout handle logger files that the fixed layout refuses. Each
 * case writes files into a temporary directory and runs a reader against a scripted prompter. It
 * then compares the recorded messages, the err code, any .sdf left behind and the samples in the
 * fixture's SDFdata. The prompter answers Yes to any question unless a case scripts otherwise.
 */
#include "core/tables/CsvTimeReaders.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/QuotedText.h"
#include "core/SourceReport.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace tables;
namespace fs = std::filesystem;

class CsvTimeReaders : public ::testing::Test {
  protected:
    // Routing the data object's messages through the scripted prompter records them in
    // prompter.shown, where each case inspects them.
    CsvTimeReaders() { sdf.SetPrompter(&prompter); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string p = dir.Path(name);
        testfiles::WriteAll(p, text);
        return p;
    }
    // A file with one channel: "Time,V", unit, scale a, then stamps every
    // `step` seconds from 2020/01/01 00:00:00 with the values given.
    std::string OwnCsv(const std::string& name, const std::vector<std::string>& values, int step = 1,
                       const std::string& a = "1") {
        // The layout has a names line, then a unit line and a scale line, both opening with an
        // empty time cell. The scale line carries A. Stamps follow: with step 60 they read
        // 00:00:00, 00:01:00 and so on.
        std::string s = "Time,V\r\n,m\r\n," + a + "\r\n";
        // TDateTime counts days, so k * step seconds is divided by 86400. For example, k = 2 with
        // step 60 adds 120/86400 of a day.
        for (std::size_t k = 0; k < values.size(); ++k)
            s += core::FormatDateTime("yyyy/mm/dd hh:nn:ss",
                                      core::EncodeDateTime(2020, 1, 1) + k * step / 86400.0) +
                 "," + values[k] + "\r\n";
        return Write(name, s);
    }
    // Rows "2021/03/01 00:0k:00,v,10" with v = 1.5, 2.5, ... and no heading line.
    static std::string HeadlessRows(int n) {
        std::string s;
        for (int k = 0; k < n; ++k)
            s += "2021/03/01 00:0" + std::to_string(k) + ":00," + std::to_string(k + 1) + ".5,10\r\n";
        return s;
    }
    // Returns "" when nothing was shown, so a silent refusal compares equal to an empty expected
    // message.
    std::string FirstMessage() const { return prompter.shown.empty() ? "" : prompter.shown[0].text; }

    testfiles::TempDir dir{"csvtime"};
    core::ScriptedPrompter prompter{core::mrYes};
    core::SDFdata sdf;
};

TEST_F(CsvTimeReaders, OwnCsvFilesRoundTrip) {
    // Two sample intervals round-trip: DT 1 in unit 2, and DT 100 in unit 1.
    const struct {
        int32_t dt;
        uint8_t unit;
    } cases[] = {{1, 2}, {100, 1}};
    for (const auto& c : cases) {
        core::SDFdata w;
        w.Nch = 2;
        w.NS = 5;
        w.DT = c.dt;
        w.SampInterUnit = c.unit;
        w.StartTime = core::EncodeDateTime(2021, 6, 1, 12);
        w.ChItem[0] = "水温";
        w.ChScale[0] = "℃";
        w.ChItem[1] = "Depth";
        w.ChScale[1] = "m";
        w.A[0] = 0.01f;
        w.A[1] = 1;
        w.ReserveMemArea();
        for (int s = 0; s < 5; ++s) {
            w.DataInt[0][s] = static_cast<int16_t>(1000 + s);
            w.DataInt[1][s] = static_cast<int16_t>(-s);
        }
        // A missing sample is written as ErrCode and must come back as ErrCode, so a gap survives
        // the trip through CSV text.
        w.DataInt[1][2] = core::ErrCode;
        const std::string csv = dir.Path("own" + std::to_string(c.dt) + ".csv");
        ASSERT_TRUE(w.SaveDataInCSVWithTime(csv));

        // err starts at 9, a value no reader sets, so the check below proves the reader wrote it.
        uint8_t err = 9;
        prompter.shown.clear();
        ASSERT_TRUE(ReadCSVWithTime(csv, err, sdf, prompter)) << FirstMessage();
        EXPECT_EQ(err, kCsvOk);
        const std::string out = core::ChangeFileExt(csv, ".sdf");
        EXPECT_EQ(FirstMessage(),
                  std::string(kMsgSaved) + "\n出力ファイルに1バーストを保存しました。\n" + out);
        core::SDFdata r;
        ASSERT_TRUE(r.ExecLoadHeader(out));
        r.SDFfile = out;
        ASSERT_TRUE(r.LoadSDFData(0));
        EXPECT_EQ(r.DT, c.dt);
        EXPECT_EQ(r.SampInterUnit, c.unit);
        EXPECT_EQ(r.NS, 5);
        EXPECT_EQ(r.ChItem[0], "水温");
        EXPECT_EQ(r.ChScale[0], "℃");
        EXPECT_FLOAT_EQ(r.A[0], 0.01f);
        EXPECT_EQ(r.B[0], 0);
        // The tolerance is 1e-9 days, which is under a tenth of a millisecond.
        EXPECT_NEAR(r.StartTime, w.StartTime, 1e-9);
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(r.DataInt[0][s], 1000 + s);
        EXPECT_EQ(r.DataInt[1][2], core::ErrCode);
        EXPECT_EQ(r.DataInt[1][4], -4);
    }
}

// Values 100000..100100 cannot be stored as 16-bit samples with A = 1. The reader puts B at their
// midpoint, 100050, so (100000 - 100050) / 1 = -50 and (100100 - 100050) / 1 = 50.
TEST_F(CsvTimeReaders, OffsetCentresValuesThatDoNotFit) {
    std::vector<std::string> v;
    for (int k = 0; k <= 100; ++k)
        v.push_back(std::to_string(100000 + k));
    uint8_t err = 9;
    ASSERT_TRUE(ReadCSVWithTime(OwnCsv("wide.csv", v), err, sdf, prompter));
    EXPECT_FLOAT_EQ(sdf.B[0], 100050.0f);
    EXPECT_EQ(sdf.DataInt[0][0], -50);
    EXPECT_EQ(sdf.DataInt[0][100], 50);

    // An all-missing channel gets no offset.
    ASSERT_TRUE(ReadCSVWithTime(OwnCsv("empty.csv", {"", "x", ""}), err, sdf, prompter));
    EXPECT_EQ(sdf.B[0], 0);
    EXPECT_EQ(sdf.DataInt[0][1], core::ErrCode);
}

TEST_F(CsvTimeReaders, FailuresWriteNothing) {
    const struct {
        const char* name;
        std::string text;
        uint8_t err;
        std::string message;
    } cases[] = {
        {"range.csv", "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,0\r\n2020/01/01 00:00:01,70000\r\n", kCsvOk,
         std::string("Vのデータが表示できる範囲を超えました。\n分解能をチェックしてください。")},
        {"unequal.csv",
         "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:10,1\r\n2020/01/01 00:00:20,1\r\n"
         "2020/01/01 00:00:31,1\r\n",
         kCsvStructure, kMsgUnequalSteps},
        {"equal.csv", "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:00,1\r\n",
         kCsvStructure, kMsgUnequalSteps},
        {"falling.csv", "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:10,1\r\n2020/01/01 00:00:00,1\r\n",
         kCsvStructure, kMsgUnequalSteps},
        {"badstamp.csv",
         "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,1\r\nxx,1\r\n2020/01/01 "
         "00:00:03,1\r\n",
         kCsvStructure, kMsgUnequalSteps},
        {"zeroA.csv", "Time,V\r\n,m\r\n,0\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,1\r\n", kCsvOk,
         kMsgBadResolution},
        {"fields.csv", "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,1,2\r\n",
         kCsvStructure, "項目数が異なるため，読込みを終了します。"},
        {"onerow.csv", "Time,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n", kCsvStructure,
         "データが1行しかないため，時間間隔が分かりません。"},
        {"names.csv", "Logger\r\nSite\r\nTime,Temp(C)\r\n2020/01/01 00:00:00,1\r\n", kCsvNoHeader, ""},
        // Rows with time stamps are data wherever they stand: no heading
        // lines, or the scale line missing, is not this layout.
        {"headless.csv", HeadlessRows(10), kCsvNoHeader, ""},
        {"threerows.csv", HeadlessRows(3), kCsvNoHeader, ""},
        {"noscales.csv", "Time,Level\r\n,m\r\n" + HeadlessRows(5), kCsvNoHeader, ""},
        {"nounits.csv", "Time,Level\r\n" + HeadlessRows(5), kCsvNoHeader, ""},
    };
    for (const auto& c : cases) {
        prompter.shown.clear();
        uint8_t err = 9;
        const std::string f = Write(c.name, c.text);
        EXPECT_FALSE(ReadCSVWithTime(f, err, sdf, prompter)) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        // Every refusal names the file.
        EXPECT_EQ(FirstMessage(), c.message.empty() ? "" : c.message + "\n" + f) << c.name;
        // A failure never leaves an .sdf behind, whatever its cause.
        EXPECT_FALSE(fs::exists(core::ChangeFileExt(f, ".sdf"))) << c.name;
    }
    uint8_t err = 9;
    // A file that does not exist is refused, but err stays kCsvOk, unlike a structural refusal.
    EXPECT_FALSE(ReadCSVWithTime(dir.Path("none.csv"), err, sdf, prompter));
    EXPECT_EQ(err, kCsvOk);
}

// Rows with no heading lines are refused without a message, leaving them for FindAnyTimeLayout.
// That reader finds no heading lines, two data columns (the value and the constant 10), no names,
// and a start time written with milliseconds.
TEST_F(CsvTimeReaders, HeadlessRowsGoToTheTimeStampReaderWhole) {
    const std::string f = Write("rows.csv", HeadlessRows(10));
    uint8_t err = 9;
    EXPECT_FALSE(ReadCSVWithTime(f, err, sdf, prompter));
    EXPECT_EQ(err, kCsvNoHeader);
    EXPECT_TRUE(prompter.shown.empty());
    TAnyTimeLayout l;
    ASSERT_TRUE(FindAnyTimeLayout(f, l, prompter));
    EXPECT_EQ(l.headerLines, 0);
    EXPECT_EQ(l.Nch, 2);
    EXPECT_FALSE(l.haveNames);
    EXPECT_EQ(l.startTime, "2021/03/01 00:00:00.000");

    // Heading lines without a data row are said, not passed over.
    const std::string heads = Write("heads.csv", "Time,V\r\n,m\r\n,1\r\n");
    // Heading lines with no data row after them are a structural error that the user is told
    // about, not a silent kCsvNoHeader.
    EXPECT_FALSE(ReadCSVWithTime(heads, err, sdf, prompter));
    EXPECT_EQ(err, kCsvStructure);
    EXPECT_EQ(FirstMessage(), "見出しの行の後にデータの行がありません。\n" + heads);
}

TEST_F(CsvTimeReaders, HeadingsCheckedBeforeAnythingIsAsked) {
    const std::string rows = HeadlessRows(4);
    const struct {
        const char* name;
        std::string text;
        int line; // the heading line said to be missing; 0: the layout is refused
        bool bad;
    } cases[] = {
        {"ok.csv", "Time,Level\r\n,m\r\n,0.1\r\n" + rows, 0, false},
        {"noscales.csv", "Time,Level\r\n,m\r\n" + rows, 3, true},
        {"twolines.csv", "Time,Level\r\n,m\r\n", 3, true},
        {"nounits.csv", "Time,Level\r\n" + rows, 0, true},
        {"rows.csv", rows, 0, true},
    };
    for (const auto& c : cases) {
        prompter.shown.clear();
        const std::string f = Write(c.name, c.text);
        EXPECT_EQ(CheckTimeCsvHeadings(f, prompter), !c.bad) << c.name;
        if (!c.bad) {
            EXPECT_TRUE(prompter.shown.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_EQ(FirstMessage(),
                  c.line == 3 ? MissingHeadingMessage(3, f) : std::string(kMsgNotTimeCsv) + "\n" + f)
            << c.name;
    }
    EXPECT_EQ(MissingHeadingMessage(3, "a.csv"),
              "3行目に分解能の行がありません（時刻で始まる行はデータ行です）。\na.csv");

    // The reader itself refuses the same file and leaves the first sample
    // where it is: nothing is taken for scales.
    prompter.shown.clear();
    const std::string f = Write("noscales2.csv", "Time,Level\r\n,m\r\n" + rows);
    // The reader runs the same check first, so it refuses with the same missing-line message
    // instead of reading the first data row as scales.
    EXPECT_FALSE(ReadTimeCsvChecked(f, "", sdf, prompter));
    EXPECT_EQ(FirstMessage(), MissingHeadingMessage(3, f));
}

TEST_F(CsvTimeReaders, AnyTimeLayoutOfALoggerFile) {
    // The file has three heading lines: a logger name, a serial and column names such as
    // "Temp(C)". Five rows follow, one minute apart.
    std::string s = "Logger X\r\nSerial 12\r\nDate Time,Temp(C),Depth(m)\r\n";
    for (int k = 0; k < 5; ++k)
        s += "2021/03/01 00:0" + std::to_string(k) + ":00,12.3,5.0\r\n";
    TAnyTimeLayout l;
    ASSERT_TRUE(FindAnyTimeLayout(Write("logger.csv", s), l, prompter));
    EXPECT_EQ(l.headerLines, 3);
    // Only the first heading line becomes the memo. The names split into item and unit at the
    // parentheses.
    EXPECT_EQ(l.memo, std::vector<std::string>{"Logger X"});
    EXPECT_EQ(l.items, (std::vector<std::string>{"Temp", "Depth"}));
    EXPECT_EQ(l.units, (std::vector<std::string>{"C", "m"}));
    // A one-minute step reads as value 1 in unit 3. Without bursts NS is 0, and the one time
    // column serves as both Coldate and Coltime.
    EXPECT_EQ(l.samplingValue, 1);
    EXPECT_EQ(l.samplingUnit, 3);
    EXPECT_FALSE(l.burst);
    EXPECT_EQ(l.NS, 0);
    EXPECT_EQ(l.Coldate, 0);
    EXPECT_EQ(l.Coltime, 0);
    EXPECT_EQ(l.startTime, "2021/03/01 00:00:00.000");

    core::SDFdata other;
    // The layout is applied into an importer over a separate SDFdata. The importer skips the three
    // heading lines, and the time column 0 is not read as data.
    TTableImporter importer(other, prompter);
    TTableDialog d;
    ApplyAnyTimeLayout(l, importer, d);
    EXPECT_EQ(importer.SkipRow, 3);
    EXPECT_EQ(d.samplesPerBurst, "0");
    EXPECT_EQ(d.samplingInterval, "1");
    EXPECT_FALSE(importer.isItem[0]);
    EXPECT_EQ(importer.ChItem[1], "Depth");
}

TEST_F(CsvTimeReaders, AnyTimeBurstsAndTwoTimeColumns) {
    // Rows every second in bursts of 600 every 30 minutes, date and time apart.
    std::string s = "date,time,v\r\n";
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 600; ++k) {
            // Rows come in bursts of 600, one per second, with bursts 1800 s apart. Each stamp is
            // shifted 5 ms so it carries milliseconds. Date and time sit in separate columns.
            const double t = core::EncodeDateTime(2022, 2, 3) + (b * 1800 + k) / 86400.0 + 0.005 / 86400;
            s += core::FormatDateTime("yyyy/mm/dd", t) + "," + core::FormatDateTime("hh:nn:ss.zzz", t) +
                 ",1\r\n";
        }
    TAnyTimeLayout l;
    ASSERT_TRUE(FindAnyTimeLayout(Write("bursts.csv", s), l, prompter));
    // The time column is column 1, so one value column remains. A 1800 s burst spacing reads as
    // value 30 in unit 3.
    EXPECT_EQ(l.Coltime, 1);
    EXPECT_EQ(l.Nch, 1);
    EXPECT_EQ(l.NS, 600);
    EXPECT_TRUE(l.burst);
    EXPECT_EQ(l.burstValue, 30);
    EXPECT_EQ(l.burstUnit, 3);
    EXPECT_EQ(l.startTime, "2022/02/03 00:00:00.005");
    // Parsing the reported start text gives back the first stamp, 5 ms past midnight, within 1e-10
    // days.
    EXPECT_NEAR(ParseDateTimeSeconds(l.startTime), core::EncodeDateTime(2022, 2, 3) + 0.005 / 86400, 1e-10);
}

TEST_F(CsvTimeReaders, AnyTimeWithoutStamps) {
    TAnyTimeLayout l;
    const std::string plain = Write("plain.csv", "a,b\r\n1,2\r\n");
    // A file without stamps is told and named. A missing file is refused silently. A single
    // stamped row raises ConversionError instead of returning false.
    EXPECT_FALSE(FindAnyTimeLayout(plain, l, prompter));
    EXPECT_EQ(FirstMessage(), std::string(kMsgNoTimeCode) + "\n" + plain);
    prompter.shown.clear();
    EXPECT_FALSE(FindAnyTimeLayout(dir.Path("none.csv"), l, prompter));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_THROW(FindAnyTimeLayout(Write("single.csv", "2020/01/01 00:00:00,1\r\n"), l, prompter),
                 core::ConversionError);
}

} // namespace

namespace {

using namespace tables;

// Velmora9's reader: the heading check, loading without output, and writing.
TEST_F(CsvTimeReaders, CheckedReaderLoadsOrWrites) {
    // The stamps are 60 s apart with scale 0.5, so 1.5 / 0.5 = 3 and 2.5 / 0.5 = 5.
    const std::string csv = OwnCsv("checked.csv", {"1.5", "2", "2.5"}, 60, "0.5");
    // An empty output name only loads: no message, no edit file name and no .sdf.
    ASSERT_TRUE(ReadTimeCsvChecked(csv, "", sdf, prompter)) << FirstMessage();
    EXPECT_TRUE(prompter.shown.empty()); // no dialog, no message
    EXPECT_EQ(sdf.NS, 3);
    EXPECT_EQ(sdf.Nch, 1);
    EXPECT_EQ(sdf.DT, 1);
    EXPECT_EQ(sdf.EditFileName, "");
    EXPECT_EQ(sdf.DataInt[0][0], 3);
    EXPECT_EQ(sdf.DataInt[0][2], 5);
    EXPECT_FALSE(fs::exists(core::ChangeFileExt(csv, ".sdf")));

    const std::string out = dir.Path("checked_out.sdf");
    // Given an output name, the reader writes that file and still shows no saved message.
    ASSERT_TRUE(ReadTimeCsvChecked(csv, out, sdf, prompter)) << FirstMessage();
    EXPECT_TRUE(prompter.shown.empty()); // no saved message
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    EXPECT_EQ(r.NS, 3);
}

TEST_F(CsvTimeReaders, CheckedReaderRefusesOtherLayouts) {
    const struct {
        const char* text;
        const char* message; // followed by the file's name; none refuses silently
    } cases[] = {
        {"Date,V\r\n,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,2\r\n", kMsgNotTimeCsv},
        {"Time,V\r\nx,m\r\n,1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,2\r\n", kMsgNotTimeCsv},
        {"Time,V\r\n,m\r\n1\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,2\r\n", kMsgBadResolution},
        {"Time,V\r\n,m\r\n,abc\r\n2020/01/01 00:00:00,1\r\n2020/01/01 00:00:01,2\r\n", kMsgBadResolution},
    };
    int n = 0;
    for (const auto& c : cases) {
        prompter.shown.clear();
        const std::string csv = Write("refused" + std::to_string(n++) + ".csv", c.text);
        EXPECT_FALSE(ReadTimeCsvChecked(csv, "", sdf, prompter)) << c.text;
        EXPECT_EQ(FirstMessage(), std::string(c.message) + "\n" + csv) << c.text;
    }
    EXPECT_FALSE(ReadTimeCsvChecked(dir.Path("missing.csv"), "", sdf, prompter));
}

// A last line without its line end whose last value may have been cut while
// written ("...,10" of "...,10.5,100", "...,4.5,10" of "...,4.5,100") is
// read with that value missing, and the values it lacks: never stored as 10,
// the rest of the row kept, told before anything else with the line and
// the value; cut inside its time, the row is left out and told as a time
// that places nothing (never as a value), before and at the end, the file
// named once.
TEST_F(CsvTimeReaders, ADoubtfulLastValueIsStoredMissingAndTold) {
    const std::string head = "Time,V,W\r\n,m,m\r\n,0.1,1\r\n2021/03/01 00:00:00,1.5,100\r\n"
                             "2021/03/01 00:00:30,2.5,100\r\n2021/03/01 00:01:00,3.5,100\r\n";
    const std::string timeCut =
        "7行目（ファイルの最後の行）は時刻が「2021/03/01 00:01:3」で切れていて、この行の値が"
        "いつのものか分からないため、この行は";
    const struct {
        const char* last;
        const char* value;      // told as a doubtful value; empty: told in `time`'s words
        std::string ahead, end; // the time's words, before and once saved
        int ns;
        int16_t v, w; // the last row's samples
    } cases[] = {
        {"2021/03/01 00:01:30,10", "10", "", "", 4, core::ErrCode, core::ErrCode},
        {"2021/03/01 00:01:30,4.5,10", "10", "", "", 4, 45, core::ErrCode},
        {"2021/03/01 00:01:30,4.5,", "4.5,", "", "", 4, 45, core::ErrCode},
        {"2021/03/01 00:01:3", "", timeCut + "保存しません（その前の行までを変換します）。",
         timeCut + "保存していません（その前の行までを変換しました）。", 3, 35, 100},
        {"2021/03/01 00:01:30, 4.", "4.", "", "", 4, core::ErrCode, core::ErrCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        prompter.shown.clear();
        const std::string csv = Write("cut.csv", head + c.last);
        ASSERT_TRUE(ReadTimeCsvChecked(csv, "", sdf, prompter));
        ASSERT_EQ(prompter.shown.size(), 1u);
        core::SourceReport told;
        told.CutValue = c.value;
        told.CutLine = 7;
        // CutValueAlone matches the cases where the row was kept. For a cut time stamp the row is
        // dropped and the words come from the case's ahead text instead.
        told.CutValueAlone = c.ns == 4;
        const std::string ahead =
            *c.value ? core::CutValueText(told) : c.ahead + "\n" + core::kWholeOnceLineEndAdded;
        EXPECT_EQ(FirstMessage(), ahead + "\n" + csv);
        // TimeCsvDoubtfulEndText gives the same words as the reader showed.
        EXPECT_EQ(TimeCsvDoubtfulEndText(csv), FirstMessage());
        ASSERT_EQ(sdf.NS, c.ns);
        EXPECT_EQ(sdf.DataInt[0][static_cast<std::size_t>(c.ns - 1)], c.v);
        EXPECT_EQ(sdf.DataInt[1][static_cast<std::size_t>(c.ns - 1)], c.w);
        // Row 6's sample of 35 shows the earlier rows are read the same in every case.
        EXPECT_EQ(sdf.DataInt[0][2], 35);
        // Only the cut-time case goes on to the saving reader. It shows two messages, and the last
        // one opens with the time words in their finished form, names the file once and reports no
        // success.
        if (*c.value) continue;
        // Once saved: the same words done, the file named once, no success.
        prompter.shown.clear();
        uint8_t err = 0;
        ASSERT_TRUE(ReadCSVWithTime(csv, err, sdf, prompter));
        ASSERT_EQ(prompter.shown.size(), 2u);
        const std::string end = prompter.shown.back().text;
        EXPECT_EQ(end.rfind(c.end + "\n" + core::kWholeOnceLineEndAdded + "\n" + csv + "\n", 0), 0u) << end;
        EXPECT_EQ(end.find(csv), end.rfind(csv)) << end;
        EXPECT_EQ(sdf.NS, 3);
    }
}

// Values that are no number ("abc", "1e999", beyond a double) are stored
// missing and told once, naming the first one's line and value (quoted,
// never the whole line) and how many more there are; blank cells are
// missing values and told nothing.
TEST_F(CsvTimeReaders, ValuesThatAreNoNumberAreToldWithTheirLine) {
    const std::string head = "Time,V,W\r\n,m,m\r\n,0.1,1\r\n2021/03/01 00:00:00,1.5,100\r\n";
    const struct {
        std::string rows;
        std::string told; // empty: nothing
    } cases[] = {
        {"2021/03/01 00:00:30,abc,100\r\n2021/03/01 00:01:00,3.5,1e999\r\n",
         "5行目の値「abc」は数値ではないため、欠測としました。数値でない値はほかに1個あり、いずれも欠測としま"
         "した。"},
        {"2021/03/01 00:00:30,2.5,1e999\r\n2021/03/01 00:01:00,3.5,100\r\n",
         "5行目の値「1e999」は数値ではないため、欠測としました。"},
        {"2021/03/01 00:00:30,,100\r\n2021/03/01 00:01:00,3.5, \r\n", ""},
        {"2021/03/01 00:00:30," + std::string(5000, 'x') + ",100\r\n2021/03/01 00:01:00,3.5,100\r\n",
         "5行目の値「" + std::string(core::kQuotedChars, 'x') + "…」は数値ではないため、欠測としました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.substr(0, 60));
        prompter.shown.clear();
        const std::string csv = Write("nan.csv", head + c.rows);
        uint8_t err = 0;
        ASSERT_TRUE(ReadCSVWithTime(csv, err, sdf, prompter)) << FirstMessage();
        ASSERT_EQ(sdf.NS, 3);
        // 1.5 / 0.1 = 15, so the first row is unaffected in every case.
        EXPECT_EQ(sdf.DataInt[0][0], 15);
        if (c.told.empty()) {
            // With nothing to tell, the only message is the saved report.
            ASSERT_EQ(prompter.shown.size(), 1u); // what was saved
            continue;
        }
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(FirstMessage(), c.told + "\n" + csv);
        // The quote is cut, so even the 5000-character case stays short.
        EXPECT_LT(FirstMessage().size(), 400u);
    }
}

// A line of megabytes is no row: refused naming the file and the line in a
// short message, without holding the line (memory in proportion to what
// is kept, not to the line).
TEST_F(CsvTimeReaders, AHugeLineIsRefusedShortWithoutHoldingIt) {
    const std::size_t huge = 16u << 20;
    std::string csv;
    {
        std::string text = "Time,V,W\r\n,m,m\r\n,0.1,1\r\n2021/03/01 00:00:00,1.5,100\r\n"
                           "2021/03/01 00:00:30,";
        text.append(huge, '9');
        text += ",100\r\n2021/03/01 00:01:00,3.5,100\r\n";
        csv = Write("huge.csv", text);
    }
    // The budget allows six longest text lines, far below the 16 MiB line. Holding the line would
    // exceed it.
    testfiles::MemoryBudget budget(6 * core::kLongestTextLine);
    uint8_t err = 0;
    EXPECT_FALSE(ReadCSVWithTime(csv, err, sdf, prompter));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(FirstMessage(), core::TooLongLineText(5) + "\n" + csv);
    EXPECT_LT(FirstMessage().size(), 200u);
    EXPECT_LT(budget.Peak(), 6 * core::kLongestTextLine);
}

} // namespace
