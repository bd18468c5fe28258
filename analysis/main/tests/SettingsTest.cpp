/*
 * Tests reading and writing the main settings, graph formats and analysis parameters through
 * core::IniFile, plus fitting a window into the desktop and resolving the program folder.
 * Round-trip tests write, turn the ini into text, parse it again and read it back, which checks
 * both the key names and the values. Reads fill an existing object, so tests preset fields to see
 * which ones a read keeps and which it resets.
 */
#include "analysis/main/Settings.h"

#include "analysis/main/ProgramLocation.h"
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velmora;

namespace {

// Returns a fresh IniFile built from the given text only.
core::IniFile Parsed(const std::string& text) {
    core::IniFile ini;
    ini.Parse(text);
    return ini;
}

// The count key is only an upper bound: 25 entries yield 20. In the gap case reading stops at File
// 2's empty value, so it keeps 2 even though File 3 is set. The preset "stale" entry must
// disappear, which shows the list is replaced, not appended to.
TEST(MainIni, RecentListIsCutAtTwentyAndAtTheFirstEmptyEntry) {
    std::string many = "[File]\r\nNumber of Listed Files=25\r\n";
    for (int i = 0; i < 25; ++i)
        many += "File " + std::to_string(i) + "=/d/f" + std::to_string(i) + ".sdf\r\n";
    std::string gap = "[File]\r\nNumber of Listed Files=5\r\nFile 0=/a.sdf\r\nFile 1=/b.sdf\r\nFile "
                      "2=\r\nFile 3=/c.sdf\r\n";
    struct Case {
        std::string text;
        std::size_t expected;
    } cases[] = {{many, 20}, {gap, 2}, {"[File]\r\nNumber of Listed Files=-3\r\n", 0}, {"", 0}};
    for (const Case& c : cases) {
        TMainIniSettings s;
        s.ListedFile = {"stale"};
        CalItemsFields cal;
        ReadMainIni(Parsed(c.text), s, cal, "/prog/");
        EXPECT_EQ(s.ListedFile.size(), c.expected) << c.text;
    }
}

// A window that fits is moved, not resized: left 2500 with width 1000 becomes 1920 − 1000 = 920,
// and a negative left or top becomes 0. A larger window is cut to the desktop at 0,0.
TEST(MainIni, WindowOnAMissingMonitorComesBackInsideTheDesktop) {
    const TScreenRect desk{0, 0, 1920, 1080};
    struct Case {
        TScreenRect in, out;
    } cases[] = {
        {{-1800, -50, 1000, 700}, {0, 0, 1000, 700}},    // monitor left of the main one
        {{2500, 200, 1000, 700}, {920, 200, 1000, 700}}, // monitor right of it
        {{100, 100, 4000, 3000}, {0, 0, 1920, 1080}},    // larger than the desktop
        {{100, 100, 800, 600}, {100, 100, 800, 600}},    // already inside
    };
    for (const Case& c : cases) {
        const TScreenRect r = FitIntoDesktop(c.in, desk);
        EXPECT_EQ(r.Left, c.out.Left);
        EXPECT_EQ(r.Top, c.out.Top);
        EXPECT_EQ(r.Width, c.out.Width);
        EXPECT_EQ(r.Height, c.out.Height);
    }
}

// The width key is written as spelt. Row 0 of the grid is not counted, so three rows give two
// items, and reading rebuilds all three rows. Paths with spaces or non-ASCII characters come back
// unchanged.
TEST(MainIni, RoundTripKeepsTheMisspeltWidthKeyAndTheCalculatedItems) {
    TMainIniSettings s;
    s.Window = {10, 20, 1234, 567};
    s.ListedFile = {"/data/a b.sdf", "/data/水位.tsd"};
    s.EditGraphCount = "250";
    CalItemsFields cal;
    cal.OpenDialog1Dir = "/open/";
    cal.SaveDialog1Dir = "/save/";
    cal.StringGrid1.resize(3);
    cal.StringGrid1[1] = {"V1", "Speed", "m/s", "0.001", "0", "sqrt(X1^2+X2^2)"};
    cal.StringGrid1[2] = {"V2", "Dir", "deg", "0.01", "0", "atan2(X1,X2)"};
    core::IniFile ini;
    WriteMainIni(ini, s, cal);
    const std::string text = ini.ToText();
    EXPECT_NE(text.find("Widht=1234\r\n"), std::string::npos);
    EXPECT_NE(text.find("Number of Items=2\r\n"), std::string::npos);

    TMainIniSettings back;
    CalItemsFields cal2;
    ReadMainIni(Parsed(text), back, cal2, "/prog/");
    EXPECT_EQ(back.Window.Width, 1234);
    EXPECT_EQ(back.Window.Left, 10);
    EXPECT_EQ(back.ListedFile, s.ListedFile);
    EXPECT_EQ(back.EditGraphCount, "250");
    EXPECT_EQ(cal2.OpenDialog1Dir, "/open/");
    ASSERT_EQ(cal2.StringGrid1.size(), 3u);
    EXPECT_EQ(cal2.StringGrid1[2], cal.StringGrid1[2]);
}

// With zero items the grid still gets a header row and a row named V1. Folders absent from the
// file take the program folder passed last.
TEST(MainIni, CalculatedItemGridHasAtLeastTwoRowsAndFoldersDefaultToProgramDir) {
    TMainIniSettings s;
    CalItemsFields cal;
    ReadMainIni(Parsed("[Calculated Items]\r\nNumber of Items=0\r\n"), s, cal, "/prog/");
    EXPECT_EQ(cal.StringGrid1.size(), 2u);
    EXPECT_EQ(cal.StringGrid1[1][0], "V1");
    EXPECT_EQ(cal.OpenDialog1Dir, "/prog/");
    EXPECT_EQ(cal.SaveDialog1Dir, "/prog/");
}

// Each axis gets distinct values, so any swap between axes fails the final equality check.
TEST(GraphFormat, RoundTripKeepsEveryAxisOnItsOwnAxis) {
    TGraphFormat g;
    for (int i = 0; i < 4; ++i) {
        TAxisFormat& a = g.Axes[static_cast<std::size_t>(i)];
        a.TitleFont = {"Font" + std::to_string(i), 11 + i, static_cast<TColor>(0x10 * (i + 1))};
        a.LabelsFont = {"Label" + std::to_string(i), 7 + i, static_cast<TColor>(0x1000 * (i + 1))};
        a.TickLength = 3 + i;
        a.TickWidth = 1 + i;
        a.TickColor = static_cast<TColor>(0x20 + i);
        a.TickInnerLength = i;
        a.TickInnerWidth = 2 + i;
        a.TickInnerColor = static_cast<TColor>(0x30 + i);
        a.MinorTickCount = 4 + i;
        a.MinorTickLength = 5 + i;
        a.MinorTickWidth = 6 + i;
        a.MinorTickColor = static_cast<TColor>(0x40 + i);
    }
    g.Title = {"Title", 16, clBlue};
    g.Legend.CustomPosition = true;
    g.Legend.Left = 30;
    g.Legend.Top = 40;
    g.Legend.MaxNumRows = 3;
    g.Legend.Alignment = laRight;
    core::IniFile ini;
    WriteGraphFormat(ini, g);
    // Files already written pair sections by position: "LeftAxis" holds the bottom axis.
    EXPECT_EQ(ini.ReadString("LeftAxis", "Title Font Name", ""), "Font0");
    EXPECT_EQ(ini.ReadString("BottomAxis", "Title Font Name", ""), "Font3");
    EXPECT_EQ(ini.Sections()[1], "LeftAxis");

    TGraphFormat back;
    ReadGraphFormat(Parsed(ini.ToText()), back);
    EXPECT_EQ(back, g);
}

// With no CustomPosition key the legend turns automatic, so Left is not read.
TEST(GraphFormat, MissingCustomPositionTurnsTheLegendBackToAutomatic) {
    TGraphFormat g;
    g.Legend.CustomPosition = true;
    g.Legend.Left = 30;
    g.Legend.MaxNumRows = 2;
    ReadGraphFormat(Parsed("[Legend]\r\nLeft=80\r\nAlignment=7\r\n"), g);
    EXPECT_FALSE(g.Legend.CustomPosition);
    EXPECT_EQ(g.Legend.Left, 30);         // read only for a custom position
    EXPECT_EQ(g.Legend.Alignment, laTop); // out-of-range value keeps the alignment
}

// A graph format from a damaged or hand-made file: a value outside what its
// dialog allows leaves the value as it was (two thousand million minor
// ticks would stop the program at its next repaint).
TEST(GraphFormat, ValuesOutsideTheirDialogsRangesKeepTheFormat) {
    // Values under [LeftAxis] land on Axes[axBottom]. Out-of-range title and axis font sizes
    // become the sizes a missing key gives (14, 10, 8). Other refused values keep what they had:
    // the legend's font size 11 and frame width 2, and Left and Top at 0.
    TGraphFormat g;
    g.Axes[axBottom].MinorTickCount = 4;
    g.Axes[axBottom].TickLength = 6;
    g.Legend.FontSize = 11;
    g.Legend.FrameWidth = 2;
    const std::string text = "[Title]\r\nFont Size=2000000000\r\n"
                             "[LeftAxis]\r\nMinorTickCount=2000000000\r\nTickLength=-5\r\n"
                             "Title Font Size=0\r\nLabels Font Size=99999\r\nMinorTickWidth=1000\r\n"
                             "[Legend]\r\nCustomPosition=1\r\nLeft=500\r\nTop=-1\r\nMaxNumRows=-3\r\n"
                             "Font Size=-2\r\nFrame Width=2147483647\r\n";
    ReadGraphFormat(Parsed(text), g);
    EXPECT_EQ(g.Axes[axBottom].MinorTickCount, 4);
    EXPECT_EQ(g.Axes[axBottom].TickLength, 6);
    EXPECT_EQ(g.Axes[axBottom].MinorTickWidth, 1);
    EXPECT_EQ(g.Title.Size, 14);
    EXPECT_EQ(g.Axes[axBottom].TitleFont.Size, 10);
    EXPECT_EQ(g.Axes[axBottom].LabelsFont.Size, 8);
    EXPECT_EQ(g.Legend.Left, 0);
    EXPECT_EQ(g.Legend.Top, 0);
    EXPECT_EQ(g.Legend.MaxNumRows, 0);
    EXPECT_EQ(g.Legend.FontSize, 11);
    EXPECT_EQ(g.Legend.FrameWidth, 2);
    // In range, they are taken.
    ReadGraphFormat(Parsed("[LeftAxis]\r\nMinorTickCount=100\r\n"), g);
    // 100 replaces the 4 that the refused value left in place.
    EXPECT_EQ(g.Axes[axBottom].MinorTickCount, 100);
}

// Missing font sizes reset even over a preset 20, while a missing tick length leaves the preset 9.
TEST(GraphFormat, MissingKeysTakeTheNamedSizeDefaults) {
    TGraphFormat g;
    g.Axes[axLeft].TitleFont.Size = 20;
    g.Axes[axLeft].TickLength = 9;
    ReadGraphFormat(Parsed(""), g);
    EXPECT_EQ(g.Title.Size, 14);
    EXPECT_EQ(g.Axes[axLeft].TitleFont.Size, 10);
    EXPECT_EQ(g.Axes[axLeft].LabelsFont.Size, 8);
    EXPECT_EQ(g.Axes[axLeft].TickLength, 9);
}

// These defaults differ from the sizes read for missing keys: axis titles 12 and labels 10 here,
// against 10 and 8 on read. Setting defaults also overwrites a changed font name.
TEST(GraphFormat, Defaults) {
    TGraphFormat g;
    g.Legend.CustomPosition = true;
    g.Axes[axTop].LabelsFont.Name = "Courier";
    SetDefaultGraphFormat(g);
    EXPECT_EQ(g.Title.Size, 14);
    EXPECT_EQ(g.Axes[axTop].TitleFont.Size, 12);
    EXPECT_EQ(g.Axes[axTop].LabelsFont.Size, 10);
    EXPECT_EQ(g.Axes[axTop].LabelsFont.Name, "Arial");
    EXPECT_FALSE(g.Legend.CustomPosition);
    EXPECT_EQ(g.Legend.Alignment, laTop);
    EXPECT_EQ(g.Legend.FontSize, 10);
}

// The section "[FrmWave.WaveVelMethod]" shows ZeroUp=0 and SortItem=2. Only record 5 fits that,
// being odd and 5 mod 3 = 2. False is written as 0.
TEST(AnalysisParameters, RoundTripOfTheSixRecordsAndThePeriodWindow) {
    TAnalysisParameters p;
    for (std::size_t i = 0; i < 6; ++i) {
        p.Wave[i].ZeroUp = i % 2 == 0;
        p.Wave[i].SortItem = static_cast<std::uint8_t>(i % 3);
        p.Wave[i].SetZeroLevel = true;
        p.Wave[i].PeakKind = 1;
        p.Wave[i].ZeroLevel = 0.125 * static_cast<double>(i);
        p.Wave[i].HmaxOption = i == 5;
    }
    p.MonthlyTickFontSize = 11;
    p.MonthlyTitleFontSize = 15;
    p.MonthlyGrid = true;
    core::IniFile ini;
    WriteAnalysisParameters(ini, p);
    const std::string text = ini.ToText();
    EXPECT_NE(text.find("[FrmMothlyAna]\r\n"), std::string::npos);
    EXPECT_NE(text.find("[FrmWave.WaveVelMethod]\r\nZeroUp=0\r\nSortItem=2\r\n"), std::string::npos);
    TAnalysisParameters back;
    ReadAnalysisParameters(Parsed(text), back);
    EXPECT_EQ(back, p);
}

// The temporary folder's name varies with the random seed, and the folder is removed at the end.
// When the program's folder is missing, the second argument's folder is used and created.
TEST(ProgramLocationTest, FallsBackToTheUserFolderWhenTheProgramFolderIsNotWritable) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() /
        ("velmora-loc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(root / "bin");
    const ProgramLocation here =
        ResolveProgramLocation((root / "bin" / "Velmora9").string(), (root / "cfg").string());
    EXPECT_EQ(here.ProgramDir, (root / "bin").string() + "/");
    EXPECT_EQ(here.FileWithExt(".ini"), (root / "bin" / "Velmora9.ini").string());

    const ProgramLocation away =
        ResolveProgramLocation((root / "nowhere" / "Velmora9").string(), (root / "cfg").string());
    EXPECT_EQ(away.ProgramDir, (root / "cfg").string() + "/");
    EXPECT_TRUE(fs::is_directory(root / "cfg"));
    fs::remove_all(root);
}

} // namespace
