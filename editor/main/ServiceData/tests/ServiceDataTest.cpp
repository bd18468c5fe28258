#include "editor/main/ServiceData/tests/ServiceTestSupport.h"

#include "editor/main/ServiceData/ServiceCommon.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/testing/OutputOnDisk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace servicedata;
using namespace servicedata::testing;

namespace {

core::TDateTime At(int y, int m, int d, int h = 0, int n = 0) {
    return core::EncodeDateTime(y, m, d, h, n);
}

TEST(JpDateStrToDateTime, ReadsPartsWithOrWithoutBlanks) {
    struct Case {
        const char* text;
        core::TDateTime expected;
    } cases[] = {
        {"2020年 1月 1日 24時", At(2020, 1, 2)},
        {"2020年1月1日24時", At(2020, 1, 2)},
        {"2020年 3月", At(2020, 3, 1)},
        {"2019年12月31日 5時30分", At(2019, 12, 31, 5, 30)},
        {" 2021年 2月 3日 4時 5分 6秒", At(2021, 2, 3, 4, 5) + 6 / 86400.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(JpDateStrToDateTime(c.text), c.expected, 1e-9) << c.text;
    EXPECT_THROW(JpDateStrToDateTime("2020/1/1"), core::ConversionError);
    EXPECT_THROW(JpDateStrToDateTime("2020年 13月"), core::RangeError);
}

TEST(SplitBlankFields, RunsOfNonBlanksUpToTheLimit) {
    EXPECT_EQ(SplitBlankFields("  0  12 1.5   x "), (std::vector<std::string>{"0", "12", "1.5", "x"}));
    EXPECT_EQ(SplitBlankFields("a b c d", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitBlankFields("   ").empty());
}

// ---- JMA weather ----------------------------------------------------------

const char* kWeatherHead = "データ種別,地点名,期間区分,表示期間\n"
                           "地上観測,東京,時別値,2020年 1月 1日 1時～2020年 1月 1日 3時\n";

TEST(ConvertJMAWeatherData, DirectionsScalesAndMissingValues) {
    ServiceFixture f;
    const std::string file =
        f.Write("w.csv", std::string(kWeatherHead) + "年月日時,\"気温(℃)\",風向(方位),気圧(hPa)\n"
                                                     "2020/1/1 1:00,12.34,N,1013.2\n"
                                                     "2020/1/1 2:00,5.6,NNW,1012\n"
                                                     "2020/1/1 3:00,×,静穏,1011.5\n"
                                                     "\n"
                                                     "ignored after the empty line,1,N,1\n");
    ASSERT_TRUE(ConvertJMAWeatherData(file, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.Comment, "データ：地上観測,観測地点：東京");
    EXPECT_EQ(f.sdf.Nch, 3);
    EXPECT_EQ(f.sdf.NS, 3);
    EXPECT_EQ(f.sdf.ChItem[0], "気温");
    EXPECT_EQ(f.sdf.ChScale[0], "℃");
    EXPECT_FLOAT_EQ(f.sdf.A[0], 0.01f);
    EXPECT_EQ(f.sdf.ChItem[1], "風向");
    EXPECT_EQ(f.sdf.ChScale[1], "deg");
    EXPECT_FLOAT_EQ(f.sdf.A[1], 0.1f);
    EXPECT_FLOAT_EQ(f.sdf.A[2], 0.1f);
    EXPECT_EQ(f.sdf.DataInt[0][0], 1234);
    EXPECT_EQ(f.sdf.DataInt[0][1], 560);
    EXPECT_TRUE(f.Missing(0, 2));
    EXPECT_EQ(f.sdf.DataInt[1][0], 0);
    EXPECT_EQ(f.sdf.DataInt[1][1], 3375);
    EXPECT_TRUE(f.Missing(1, 2)); // 静穏 is no compass point
    EXPECT_EQ(f.sdf.DataInt[2][2], 10115);
    EXPECT_NEAR(f.sdf.StartTime, At(2020, 1, 1, 1), 1e-9);
    EXPECT_EQ(f.sdf.DT, 1);
    EXPECT_EQ(f.sdf.SampInterUnit, 4);
    EXPECT_EQ(f.sdf.Iteration, 1);
    EXPECT_EQ(f.sdf.BurstInterval, 0);
    EXPECT_EQ(f.sdf.EditFileName, f.dir.Path("w.sdf"));
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(ConvertJMAWeatherData, RefusalsNameTheirReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* message; // part of the message shown
    } cases[] = {
        {"no_labels", "a,b,c,d\n", "気象庁の気象観測データではありません"},
        {"daily",
         "データ種別,地点名,期間区分,表示期間\n地上観測,東京,日別値,2020年 1月 1日～2020年 1月 2日\n",
         "時別値以外のデータには対応していません。"},
        {"too_large",
         "データ種別,地点名,期間区分,表示期間\n地上観測,東京,時別値,2020年 1月 1日 1時～2020年 1月 1日 1時\n"
         "年月日時,気圧(hPa)\nx,1013.25\n",
         "気圧"},
        {"no_data", std::string(kWeatherHead) + "年月日時,気圧(hPa)\n", "ファイルが異常です。"},
        {"no_period", "データ種別,地点名,期間区分,表示期間\n地上観測,東京,時別値,昨日\n",
         "ファイルが異常です。"},
    };
    for (const auto& c : cases) {
        ServiceFixture f;
        const std::string file = f.Write(std::string(c.name) + ".csv", c.text);
        EXPECT_FALSE(ConvertJMAWeatherData(file, f.sdf, f.ctx)) << c.name;
        ASSERT_EQ(f.prompter.shown.size(), 1u) << c.name;
        EXPECT_NE(f.LastMessage().find(c.message), std::string::npos) << c.name << ": " << f.LastMessage();
    }
}

// Fewer hours than the display period announces: the user is asked before
// anything is read; no keeps the older output, yes converts what is there.
TEST(ConvertJMAWeatherData, FewerHoursThanThePeriodAreAskedAboutFirst) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ServiceFixture f;
        const std::string file =
            f.Write("w.csv", std::string(kWeatherHead) +
                                 "年月日時,気圧(hPa)\n2020/1/1 1:00,1013.2\n2020/1/1 2:00,1012.5\n");
        f.prompter.Answer(yes ? core::mrYes : core::mrNo);
        EXPECT_EQ(ConvertJMAWeatherData(file, f.sdf, f.ctx), yes);
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(
            f.prompter.shown[0].text,
            "表示期間（2020年 1月 1日 1時～2020年 1月 1日 3時）は3時間分ですが、データは2行しかありません。\n"
            "ファイルが途中で切れている可能性があります。このまま変換しますか。\n" +
                file);
        if (yes) {
            EXPECT_EQ(f.sdf.NS, 2);
        }
    }
}

// A file of the layout JMA's download page writes now is refused, and the
// message says which layout the command reads and where such a file goes.
TEST(ConvertJMAWeatherData, TodaysDownloadLayoutIsPointedToTheTimeStampedImport) {
    const std::string today = "ダウンロードした時刻：2024/05/01 12:00:00\n\n,東京,東京,東京,東京\n"
                              "年月日時,気温(℃),気温(℃),気温(℃),風向\n,,品質情報,均質番号,\n"
                              "2024/4/1 1:00:00,12.3,8,1,北西\n";
    for (const bool download : {true, false}) {
        ServiceFixture f;
        const std::string file =
            f.Write(download ? "data.csv" : "other.csv", download ? today : std::string("a,b,c,d\n"));
        EXPECT_FALSE(ConvertJMAWeatherData(file, f.sdf, f.ctx));
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        const std::string m = f.LastMessage();
        EXPECT_NE(m.find("「データ種別,地点名,期間区分,表示期間」の見出し"), std::string::npos) << m;
        EXPECT_NE(m.find("時刻付カンマ区切りファイル"), std::string::npos) << m;
        EXPECT_EQ(m.find("このファイルは気象庁の現在のダウンロード形式です。") != std::string::npos, download)
            << m;
        EXPECT_NE(m.find(file), std::string::npos) << m;
        EXPECT_EQ(m.find(file), m.rfind(file)) << m;
        EXPECT_FALSE(std::filesystem::exists(f.dir.Path("data.sdf")));
    }
}

// ---- JMA tide -------------------------------------------------------------

TEST(ConvertJMATideData, DaysWithoutLinesAreMissingAndTheDatumIsAdded) {
    ServiceFixture f;
    f.datumAnswer = "100";
    const std::string file =
        f.Write("tide.txt", TideLine(20, 5, 1, "TK", 10) + TideLine(20, 5, 2, "TK", 50, "  x") +
                                TideLine(20, 5, 4, "TK", 90));
    ASSERT_TRUE(ConvertJMATideData(file, f.sdf, f.ctx));
    ASSERT_EQ(f.inputBoxes, std::vector<std::string>{"観測地点(東京)における観測基準面"});
    EXPECT_EQ(f.sdf.Comment, "気象庁観測潮位（観測地点：東京）");
    EXPECT_EQ(f.sdf.NS, 96);
    EXPECT_EQ(f.sdf.ChItem[0], "tide");
    EXPECT_EQ(f.sdf.ChScale[0], "cm");
    EXPECT_EQ(f.sdf.DataInt[0][0], 1100); // (10 + 100) cm at 0.1 cm
    EXPECT_EQ(f.sdf.DataInt[0][24], 1500);
    EXPECT_TRUE(f.Missing(0, 29)); // the unreadable 05 o'clock field
    for (int s = 48; s < 72; ++s)
        EXPECT_TRUE(f.Missing(0, s)) << s;
    EXPECT_EQ(f.sdf.DataInt[0][72], 1900);
    EXPECT_EQ(f.sdf.DataInt[0][95], 2130);
    EXPECT_NEAR(f.sdf.StartTime, At(2020, 5, 1), 1e-9);
    EXPECT_EQ(f.sdf.DT, 1);
    EXPECT_EQ(f.sdf.SampInterUnit, 4);
}

TEST(ConvertJMATideData, CenturiesAndUnknownStations) {
    for (auto [yy, year] : {std::pair{60, 2060}, std::pair{61, 1961}}) {
        ServiceFixture f;
        ASSERT_TRUE(ConvertJMATideData(f.Write("t.txt", TideLine(yy, 1, 1, "ZZ", 0)), f.sdf, f.ctx));
        EXPECT_EQ(core::DecodeDateTime(f.sdf.StartTime).year, year);
        EXPECT_EQ(f.sdf.Comment, "気象庁観測潮位（観測地点：不明）");
        EXPECT_EQ(f.inputBoxes, std::vector<std::string>{"観測地点(不明)における観測基準面"});
    }
}

TEST(ConvertJMATideData, StationChangesAndDatesGoingBackStopTheFile) {
    {
        ServiceFixture f;
        const std::string file = f.Write("s.txt", TideLine(20, 5, 1, "TK", 0) + TideLine(20, 5, 2, "TK", 0) +
                                                      TideLine(20, 5, 3, "OS", 0));
        EXPECT_FALSE(ConvertJMATideData(file, f.sdf, f.ctx));
        EXPECT_EQ(f.LastMessage(),
                  "3行目のデータで観測地点が変わりました。\nここで変換を終了します。\n" + file);
    }
    {
        ServiceFixture f;
        const std::string file = f.Write("b.txt", TideLine(20, 5, 4, "TK", 0) + TideLine(20, 5, 2, "TK", 0));
        EXPECT_FALSE(ConvertJMATideData(file, f.sdf, f.ctx));
        EXPECT_NE(f.LastMessage().find("2行目"), std::string::npos) << f.LastMessage();
    }
    {
        ServiceFixture f; // 3276.7 cm is the largest tide the file can hold
        f.datumAnswer = "3200";
        EXPECT_FALSE(ConvertJMATideData(f.Write("r.txt", TideLine(20, 5, 1, "TK", 90)), f.sdf, f.ctx));
        EXPECT_NE(f.LastMessage().find("tide"), std::string::npos);
    }
}

// A last day's line without its line end, cut inside its date (or before
// it): its hours are whole, its day kept where one date only can begin as
// the columns left do after the day before, else the line is left out and
// told, the days before converted.
TEST(ConvertJMATideData, ALastDayCutInsideItsDateIsKeptWhereOnlyOneDateFits) {
    const struct {
        int firstMonth, firstDay; // of the two whole days before, in 2020
        std::string last;         // what the last line holds of its date and symbol
        int keptMonth, keptDay;   // 0: left out
        const char* quoted;       // told of a line left out
    } cases[] = {
        {5, 29, "20 5", 5, 31, ""},   // May 31 is the only May day after the 30th
        {5, 29, "20 53", 5, 31, ""},  // the 30th or the 31st: after the 30th
        {12, 29, "201", 12, 31, ""},  // October to December: after 30 December
        {5, 1, "20 5 3T", 5, 3, ""},  // the date whole, the symbol cut
        {5, 1, "20 5", 0, 0, "20 5"}, // any day from the 3rd
        {5, 1, "20 5 ", 0, 0, "20 5"}, {5, 1, "20 ", 0, 0, "20"},
        {4, 28, "2", 0, 0, "2"},       {5, 1, "", 0, 0, "113"}, // cut right after its hours: no date at all
        {5, 1, "-", 0, 0, "-"},                                 // no date begins so
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        ServiceFixture f;
        const int d = c.firstDay;
        const core::TDateTime firstDate = At(2020, c.firstMonth, d);
        const auto line = [](core::TDateTime t) {
            const core::DateTimeParts p = core::DecodeDateTime(t);
            return TideLine(p.year % 100, p.month, p.day, "TK", 90);
        };
        const std::string day3 = line(firstDate + 2);
        const std::string text = line(firstDate) + line(firstDate + 1) + day3.substr(0, 72) + c.last;
        const std::string file = f.Write("tide.txt", text);
        ASSERT_TRUE(ConvertJMATideData(file, f.sdf, f.ctx)) << f.LastMessage();
        EXPECT_NEAR(f.sdf.StartTime, firstDate, 1e-9);
        if (c.keptMonth > 0) {
            EXPECT_TRUE(f.prompter.shown.empty()) << f.LastMessage();
            const int32_t at = core::RoundToInteger(At(2020, c.keptMonth, c.keptDay) - firstDate) * 24;
            ASSERT_EQ(f.sdf.NS, at + 24);
            for (int h = 0; h < 24; ++h)
                EXPECT_EQ(f.sdf.DataInt[0][static_cast<std::size_t>(at + h)], (90 + h) * 10) << h;
            continue;
        }
        EXPECT_EQ(f.sdf.NS, 48) << "a day whose place is not sure was stored";
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        // What was cut is named as the date it is (or what stands before it),
        // never as a value, before the datum question and at the end alike.
        const std::string cutAt =
            (c.last.empty() ? "日付の前の「" : "日付が「") + std::string(c.quoted) + "」で切れていて、";
        EXPECT_EQ(f.LastMessage(), "3行目（ファイルの最後の行）は" + cutAt +
                                       "何日の値か分からないため、この日の値は保存しません（その前の日までを"
                                       "変換します）。\n" +
                                       core::kWholeOnceLineEndAdded + "\n" + file);
        EXPECT_EQ(f.ctx.Found.CutNote,
                  "3行目（ファイルの最後の行）は" + cutAt +
                      "何日の値か分からないため、この日の値は保存していません（その前の日"
                      "までを変換しました）。\n" +
                      core::kWholeOnceLineEndAdded);
        EXPECT_EQ(core::CutValueText(f.ctx.Found), f.ctx.Found.CutNote);
        EXPECT_TRUE(f.ctx.Found.CutValue.empty());
        EXPECT_EQ(f.ctx.Found.CutLine, 3);
        EXPECT_EQ(f.inputBoxes.size(), 1u); // the datum asked for the days converted
    }
}

// ---- JODC coastal weather -------------------------------------------------

TEST(ConvertJODCCoastalWeather, GapsLettersAndDirections) {
    ServiceFixture f;
    const std::string file = f.Write("c.txt", "LTF001,2020/05/01,00:00,B,1013,10,N,5.2,3,1.5,2\n"
                                              "LTF001,2020/05/01,03:00,RS,1012,10,C,5.0,3,1.5,2\n"
                                              "LTF001,2020/05/01,09:00,C,1011,10,XX,4.0,3,1.5,2\n");
    ASSERT_TRUE(ConvertJODCCoastalWeather(file, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.Comment, "沿岸海上気象データ,地点コード:LTF001");
    EXPECT_EQ(f.sdf.Nch, 8);
    EXPECT_EQ(f.sdf.NS, 4);
    EXPECT_EQ(f.sdf.DT, 3);
    EXPECT_EQ(f.sdf.SampInterUnit, 4);
    EXPECT_EQ(f.sdf.DataInt[0][0], 1); // B
    EXPECT_EQ(f.sdf.DataInt[0][1], 9); // RS
    EXPECT_EQ(f.sdf.DataInt[0][3], 3); // C
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE(f.Missing(c, 2)) << c; // 06 o'clock
    EXPECT_EQ(f.sdf.ChItem[3], "風向");
    EXPECT_EQ(f.sdf.DataInt[3][0], 0);
    EXPECT_EQ(f.sdf.DataInt[3][1], 0); // calm
    EXPECT_TRUE(f.Missing(3, 3));      // an unknown direction is not north
    EXPECT_EQ(f.sdf.DataInt[4][0], 52);
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(ConvertJODCCoastalWeather, EmptyColumnsLeaveTheirChannelOut) {
    ServiceFixture f;
    const std::string file = f.Write("c.txt", "TOKY1,2020/05/01,00:00,B,,10\nTOKY1,2020/05/01,01:00,B,,12\n");
    ASSERT_TRUE(ConvertJODCCoastalWeather(file, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.Nch, 2);
    EXPECT_EQ(f.sdf.ChItem[0], "天候コード");
    EXPECT_EQ(f.sdf.ChItem[1], "視程");
    EXPECT_EQ(f.sdf.DataInt[1][1], 12);
    EXPECT_EQ(f.sdf.DT, 1);
}

// A short last line with its line end is a cut file, refused; without its
// line end its doubtful last value is stored missing and told, the rest of
// the line kept; a short line inside the file is a line of fewer items.
TEST(ConvertJODCCoastalWeather, OnlyAShortLastLineIsACutFile) {
    const std::string full = "LTF001,2020/05/01,00:00,B,1013,10,N,5.2,3,1.5,2\n";
    const struct {
        std::string tail;
        bool converted;
        bool told;
    } cases[] = {
        {"LTF001,2020/05/01,03:00,RS,10", true, true},
        {"LTF001,2020/05/01,03:00,RS,10\n", false, true},
        {"LTF001,2020/05/01,03:00,RS\nLTF001,2020/05/01,06:00,B,1011,10,N,5.2,3,1.5,2\n", true, false},
    };
    for (const auto& c : cases) {
        ServiceFixture f;
        const std::string file = f.Write("c.txt", full + c.tail);
        EXPECT_EQ(ConvertJODCCoastalWeather(file, f.sdf, f.ctx), c.converted) << c.tail;
        if (!c.told) {
            EXPECT_TRUE(f.prompter.shown.empty()) << c.tail;
            continue;
        }
        if (!c.converted) {
            EXPECT_EQ(f.LastMessage(), detail::CutLineMessage(2, file));
            continue;
        }
        EXPECT_EQ(f.LastMessage(), core::DoubtfulLastValueText(2, "10") + "\n" + file);
        EXPECT_EQ(f.sdf.DataInt[0][1], 9);             // "RS" of the weather codes
        EXPECT_EQ(f.sdf.DataInt[1][1], core::ErrCode); // the pressure "10" of "10xx"
    }
}

TEST(ConvertJODCCoastalWeather, LineErrorsAndUnknownStations) {
    {
        ServiceFixture f; // equal times in lines 1 and 2
        const std::string file = f.Write("e.txt", "LTF1,2020/05/01,00:00,B\nLTF1,2020/05/01,00:00,B\n");
        EXPECT_FALSE(ConvertJODCCoastalWeather(file, f.sdf, f.ctx));
        EXPECT_EQ(f.LastMessage(),
                  "ファイル：" + file +
                      "\n2行のデータ変換でエラー発生\nLTF1,2020/05/01,00:00,B\n中止します。");
    }
    {
        ServiceFixture f; // a number that does not parse
        EXPECT_FALSE(
            ConvertJODCCoastalWeather(f.Write("n.txt", "LTF1,2020/05/01,00:00,B,abc\n"), f.sdf, f.ctx));
        EXPECT_NE(f.LastMessage().find("1行のデータ変換でエラー発生"), std::string::npos);
    }
    {
        ServiceFixture f; // more than 11 fields
        EXPECT_FALSE(ConvertJODCCoastalWeather(f.Write("m.txt", "LTF1,2020/05/01,00:00,B,1,1,N,1,1,1,1,1\n"),
                                               f.sdf, f.ctx));
        EXPECT_NE(f.LastMessage().find("データ変換でエラー発生"), std::string::npos);
    }
    {
        ServiceFixture f; // an unknown station, answered No
        f.prompter.Answer(core::mrNo);
        EXPECT_FALSE(ConvertJODCCoastalWeather(f.Write("u.txt", "XYZ,2020/05/01,00:00,B\n"), f.sdf, f.ctx));
        EXPECT_EQ(f.LastMessage(), "地点コードはXYZです。\n大丈夫ですか。");
    }
}

// ---- fishing-port wave database --------------------------------------------

TEST(ConvertFishingPortWaveData, HeadingsHoursAndThePortName) {
    ServiceFixture f;
    const std::string file =
        f.Write("p.csv", "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m),有義波周期(s),波向(deg)\n"
                         ",2020,1,1,23,1.23,8.5,90\n"
                         ",2020,1,1,24,1.5,9.0,100\n"
                         ",2020,1,2,2,x,9.1,110\n");
    ASSERT_TRUE(ConvertFishingPortWaveData(file, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.Comment, "漁港波浪データベース／漁港名：銚子");
    EXPECT_EQ(f.sdf.Nch, 3);
    EXPECT_EQ(f.sdf.NS, 4);
    EXPECT_EQ(f.sdf.ChItem[0], "有義波高");
    EXPECT_EQ(f.sdf.ChScale[0], "m");
    EXPECT_FLOAT_EQ(f.sdf.A[0], 0.01f);
    EXPECT_FLOAT_EQ(f.sdf.A[1], 0.1f);
    EXPECT_EQ(f.sdf.DataInt[0][0], 123);
    EXPECT_EQ(f.sdf.DataInt[0][1], 150); // hour 24 is 00:00 of the next day
    EXPECT_TRUE(f.Missing(0, 2));
    EXPECT_TRUE(f.Missing(0, 3)); // "x"
    EXPECT_EQ(f.sdf.DataInt[2][3], 110);
    EXPECT_NEAR(f.sdf.StartTime, At(2020, 1, 1, 23), 1e-9);
    EXPECT_EQ(f.sdf.EditFileName, f.dir.Path("Wave_銚子.sdf"));
}

TEST(ConvertFishingPortWaveData, PortNamesStayInsideTheFolder) {
    for (auto [port, expected] : {std::pair{"../x", "Wave_x.sdf"}, std::pair{"a/b\\c", "Wave_abc.sdf"},
                                  std::pair{"..", "Wave_src.sdf"}}) {
        ServiceFixture f;
        const std::string file =
            f.Write("src.csv", std::string("(") + port + "),年,月,日,時,水温(℃)\n,2020,1,1,1,12.5\n");
        ASSERT_TRUE(ConvertFishingPortWaveData(file, f.sdf, f.ctx)) << port;
        EXPECT_EQ(f.sdf.EditFileName, f.dir.Path(expected)) << port;
    }
}

TEST(ConvertFishingPortWaveData, RefusalsAndTheLineWhereCountingStops) {
    {
        ServiceFixture f; // not a fishing-port table: no message
        EXPECT_FALSE(ConvertFishingPortWaveData(f.Write("a.csv", "a,b,c,d,e,f\n"), f.sdf, f.ctx));
        EXPECT_TRUE(f.prompter.shown.empty());
    }
    {
        ServiceFixture f;
        EXPECT_FALSE(ConvertFishingPortWaveData(
            f.Write("b.csv", "(x),年,月,日,時,風速(m/s)\n,2020,1,1,1,1\n"), f.sdf, f.ctx));
        EXPECT_EQ(f.LastMessage(), "風速は登録されていない項目です。");
    }
    {
        ServiceFixture f; // a line back at the start ends the series there, with a warning
        const std::string file = f.Write(
            "c.csv", "(x),年,月,日,時,水位(m)\n,2020,1,1,1,1\n,2020,1,1,2,2\n,2020,1,1,1,3\n,2020,1,1,5,4\n");
        ASSERT_TRUE(ConvertFishingPortWaveData(file, f.sdf, f.ctx));
        EXPECT_EQ(f.sdf.NS, 2);
        EXPECT_NE(f.LastMessage().find("4行目"), std::string::npos) << f.LastMessage();
    }
}

// A last line without its line end whose last value may have been cut
// ("9." of "9.1", the direction after "9.1,", "11" of "110") has that value
// and those it lacks stored missing, the rest kept, and told: never a period
// of 9.0 s stored for 9.1, nor 11 degrees for 110; a direction of 110 has no
// longer one and is whole. A short last line with its line end is refused,
// an older output beside staying.
TEST(ConvertFishingPortWaveData, ADoubtfulLastValueIsStoredMissing) {
    const std::string head = "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m),有義波周期(s),波向(deg)\n"
                             ",2020,1,1,23,1.23,8.5,90\n";
    const struct {
        const char* last;
        const char* value; // told; empty: whole
        int16_t period, direction;
    } cases[] = {
        {",2020,1,2,1,1.6,9.", "9.", core::ErrCode, core::ErrCode},
        {",2020,1,2,1,1.6,9.1,", "9.1,", 91, core::ErrCode},
        {",2020,1,2,1,1.6,9.1,11", "11", 91, core::ErrCode},
        {",2020,1,2,1,1.6,9.1,110", "", 91, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        ServiceFixture f;
        const std::string file = f.Write("p.csv", head + c.last);
        ASSERT_TRUE(ConvertFishingPortWaveData(file, f.sdf, f.ctx));
        if (*c.value) {
            EXPECT_EQ(f.LastMessage(), core::DoubtfulLastValueText(3, c.value) + "\n" + file);
        } else {
            EXPECT_TRUE(f.prompter.shown.empty());
        }
        EXPECT_EQ(f.sdf.DataInt[0][2], 160); // the height, kept
        EXPECT_EQ(f.sdf.DataInt[1][2], c.period);
        EXPECT_EQ(f.sdf.DataInt[2][2], c.direction);
    }
    ServiceFixture f;
    const std::string file = f.Write("p.csv", head + ",2020,1,2,1,1.6\n");
    // The output is named for the port: an older one beside is said to stay.
    const std::string older = f.Write("Wave_銚子.sdf", "an older output");
    EXPECT_FALSE(ConvertFishingPortWaveData(file, f.sdf, f.ctx));
    EXPECT_EQ(f.LastMessage(), core::CutLineRefusal(3, file, older));
    EXPECT_EQ(testfiles::ReadAll(older), "an older output");
}

// A last line without its line end cut while written, inside its last value
// with every field there ("1011" of "1011.5"): the JMA weather, JODC coastal
// and NOWPHAS converters store that value missing, keep the rest and tell
// it naming the line; the same text whole, with or without its line end,
// converts alike.
TEST(ServiceConverters, ADoubtfulLastValueIsStoredMissingAndTold) {
    const struct {
        const char* name;
        bool (*convert)(const std::string&, core::SDFdata&, TServiceContext&);
        std::string text; // whole, without its last line end
        int line;
    } cases[] = {
        {"w.csv", &ConvertJMAWeatherData,
         std::string(kWeatherHead) +
             "年月日時,気圧(hPa)\n2020/1/1 1:00,1013.2\n2020/1/1 2:00,1012.5\n2020/1/1 3:00,1011.5",
         6},
        // A class of two digits has no longer one of a digit: whole.
        {"c.txt", &ConvertJODCCoastalWeather,
         "LTF001,2020/05/01,00:00,B,1013,10,N,5.2,3,1.5,2\nLTF001,2020/05/01,03:00,RS,1012,10,C,5.0,3,1.5,25",
         2},
        // (A direction of three digits: cut by two, what is left is a digit.)
        {"h301a.txt", &ConvertNowphasData,
         CodeLine("301", "八戸") + Record("2020050100", kFields) + "2020050102" +
             "  0 120 1.23 6.5 1.80 7.2 2.30 7.8 3.10 8.1 190",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFixture whole;
        ASSERT_TRUE(c.convert(whole.Write(c.name, c.text + "\n"), whole.sdf, whole.ctx));
        ServiceFixture f;
        const std::string file = f.Write(c.name, c.text.substr(0, c.text.size() - 2));
        ASSERT_TRUE(c.convert(file, f.sdf, f.ctx)) << f.LastMessage();
        const std::string told = f.LastMessage();
        EXPECT_EQ(told.rfind(std::to_string(c.line) + "行目（ファイルの最後の行）の最後の値「", 0), 0u)
            << told;
        EXPECT_NE(told.find(core::kWholeOnceLineEndAdded), std::string::npos) << told;
        EXPECT_EQ(told.substr(told.size() - file.size()), file) << told;
        EXPECT_EQ(f.prompter.progressOpen.back(), false) << "told over an open progress window";
        // No stored sample differs from the whole file's; one is missing.
        ASSERT_EQ(f.sdf.NS, whole.sdf.NS);
        int missing = 0;
        for (int ch = 0; ch < whole.sdf.Nch; ++ch)
            for (int32_t s = 0; s < whole.sdf.NS; ++s) {
                const int16_t v = f.sdf.DataInt[static_cast<std::size_t>(ch)][static_cast<std::size_t>(s)];
                if (v == whole.sdf.DataInt[static_cast<std::size_t>(ch)][static_cast<std::size_t>(s)])
                    continue;
                EXPECT_EQ(v, core::ErrCode) << "channel " << ch << ", sample " << s;
                ++missing;
            }
        EXPECT_GE(missing, 1);
        // Whole without its line end: converted alike, nothing told.
        ServiceFixture unended;
        ASSERT_TRUE(c.convert(unended.Write(c.name, c.text), unended.sdf, unended.ctx))
            << unended.LastMessage();
        EXPECT_TRUE(unended.prompter.shown.empty()) << unended.LastMessage();
        EXPECT_EQ(unended.sdf.NS, whole.sdf.NS);
        for (int ch = 0; ch < whole.sdf.Nch; ++ch)
            EXPECT_EQ(unended.sdf.DataInt[static_cast<std::size_t>(ch)],
                      whole.sdf.DataInt[static_cast<std::size_t>(ch)]);
    }
}

// A last line without its line end cut inside the time that places its
// values: where the time places them (the fishing port, JODC coastal) no
// one can say when they were observed, so the line is left out, the lines
// before converted, and told; where a line's place is its order (JMA
// weather, whose time column is not read), its hour is kept with every
// value missing, told as a doubtful last value.
TEST(ServiceConverters, ALastLineCutInsideItsTimeIsLeftOutOrKeptMissing) {
    const struct {
        const char* name;
        bool (*convert)(const std::string&, core::SDFdata&, TServiceContext&);
        std::string text;
        int32_t ns;         // samples converted
        const char* quoted; // what is told of the line
        bool leftOut;
    } cases[] = {
        {"p.csv", &ConvertFishingPortWaveData,
         "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m)\n,2020,1,1,23,1.23\n,2020,1,2,", 1, "2,", true},
        {"p.csv", &ConvertFishingPortWaveData,
         "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m)\n,2020,1,1,23,1.23\n,2020,1,2,1", 1, "1", true},
        {"c.txt", &ConvertJODCCoastalWeather,
         "LTF001,2020/05/01,00:00,B,1013,10,N,5.2,3,1.5,2\nLTF001,2020/05/01,03:0", 1, "03:0", true},
        {"w.csv", &ConvertJMAWeatherData,
         std::string(kWeatherHead) +
             "年月日時,気圧(hPa)\n2020/1/1 1:00,1013.2\n2020/1/1 2:00,1012.5\n2020/1/1 3:",
         3, "2020/1/1 3:", false},
        {"w.csv", &ConvertJMAWeatherData,
         std::string(kWeatherHead) +
             "年月日時,気圧(hPa)\n2020/1/1 1:00,1013.2\n2020/1/1 2:00,1012.5\n2020/1/1 3:00,",
         3, "2020/1/1 3:00,", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ServiceFixture f;
        const std::string file = f.Write(c.name, c.text);
        ASSERT_TRUE(c.convert(file, f.sdf, f.ctx)) << f.LastMessage();
        EXPECT_EQ(f.sdf.NS, c.ns);
        const int line = static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n')) + 1;
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        if (c.leftOut) {
            const std::string told = std::to_string(line) + "行目（ファイルの最後の行）は「" + c.quoted +
                                     "」で切れていて、この行の値がいつのものか分からないため、この行は";
            EXPECT_EQ(f.LastMessage().rfind(told + "保存しません（その前の行までを変換します）。", 0), 0u)
                << f.LastMessage();
            // The end message says it in the same words, never calling the
            // time a value.
            EXPECT_EQ(core::CutValueText(f.ctx.Found).rfind(told + "保存していません", 0), 0u)
                << core::CutValueText(f.ctx.Found);
            EXPECT_TRUE(f.ctx.Found.CutValue.empty());
        } else {
            EXPECT_EQ(f.LastMessage(), core::DoubtfulLastValueText(line, c.quoted) + "\n" + file);
            for (int ch = 0; ch < f.sdf.Nch; ++ch)
                EXPECT_TRUE(f.Missing(ch, c.ns - 1)) << ch;
            EXPECT_EQ(f.ctx.Found.CutValue, c.quoted);
        }
        EXPECT_EQ(f.ctx.Found.CutLine, line);
    }
}

} // namespace

namespace {

// A file with its heading and no data line writes nothing: the refusal names
// the file once and says that the older output beside it stays, byte for
// byte.
TEST(ServiceConverters, AFileWithoutDataNamesItselfAndKeepsTheOlderOutput) {
    const struct {
        const char* name;
        bool (*convert)(const std::string&, core::SDFdata&, TServiceContext&);
        std::string text;
        const char* output; // beside the source
    } cases[] = {
        {"w.csv", &ConvertJMAWeatherData, std::string(kWeatherHead) + "年月日時,気圧(hPa)\n", "w.sdf"},
        {"p.csv", &ConvertFishingPortWaveData, "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m)\n",
         "Wave_銚子.sdf"},
        {"c.txt", &ConvertJODCCoastalWeather, "\n", "c.sdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFixture f;
        const std::string file = f.Write(c.name, c.text);
        const std::string older = (f.dir.dir / c.output).string();
        testfiles::PutOlderOutput(older);
        EXPECT_FALSE(c.convert(file, f.sdf, f.ctx));
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.LastMessage(),
                  "ファイルが異常です。\n" + file +
                      "\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + older);
        EXPECT_TRUE(testfiles::TellsWhatIsOnDisk({f.LastMessage()}, older, testfiles::kOlderOutput,
                                                 testfiles::SeriesOnDisk(older, testfiles::kOlderOutput)));
    }
}

} // namespace
