#include "acquisition/ApmFile.h"
#include "core/Cp932.h"

#include <gtest/gtest.h>

namespace dravelin {
namespace {

// A parameter file as the program writes it: CP932, CR LF, keys with blanks.
std::string CraftedApm() {
    std::string t =
        "[Main Form]\r\nLeft=12\r\nTop=34\r\nWidth=1100\r\nHeight=760\r\nPanel Width=420\r\n\r\n"
        "[Channel Table]\r\nWidth of Column 1=101\r\nWidth of Column 2=51\r\nWidth of Column 3=71\r\n"
        "Width of Column 4=72\r\nWidth of Column 5=73\r\n\r\n"
        "[Device]\r\nName=AIO000\r\nRange ID=16\r\nInput Mode ID=1\r\n\r\n"
        "[Options]\r\nEnding Sound=/home/user/sounds/end.wav\r\n\r\n"
        "[Common]\r\nTrigger ID=2\r\nTrigger Channel=2\r\nTrigger Level=0.5\r\nWait "
        "Time=1.5\r\nIteration=3\r\n"
        "Burst Interval=10\r\nBurst Interval Unit=0\r\nSampling Interval=50\r\nSampling Interval Unit=1\r\n"
        "Sample Size=1024\r\nNumber Of Channels=2\r\nNumber of Memo Lines=2\r\n"
        "Memo Line0=東京湾 波浪観測\r\nMemo Line1=センサー No.2 (水深 5m)\r\nNumber of Graphs=2\r\n\r\n"
        "[Channel 1]\r\nItem=水位\r\nScale=cm\r\nA=0.1\r\nB=-5\r\nChart_No=1\r\n\r\n"
        "[Channel 2]\r\nItem=Flow U\r\nScale=cm/s\r\nA=1\r\nB=0\r\nChart_No=2\r\n\r\n"
        "[File]\r\nApplication Soft=/opt/suite/Velmora9\r\nData "
        "Path=/data/観測/\r\nFilename=ADdata.tsd\r\nFileType=1\r\n";
    return core::Utf8ToCp932(t);
}

TEST(ApmFile, RoundTripsByteForByte) {
    const std::string bytes = CraftedApm();
    core::IniFile in;
    in.Parse(bytes);
    TApmParameters p;
    LoadApm(in, p, 32);
    EXPECT_EQ(p.RangeID, 16);
    EXPECT_EQ(p.NumberOfChannels, 2);
    ASSERT_EQ(p.Memo.size(), 2u);
    EXPECT_EQ(p.Memo[0], "東京湾 波浪観測");
    EXPECT_EQ(p.Channels[0].Item, "水位");
    EXPECT_EQ(p.DataPath, "/data/観測/");

    core::IniFile fresh; // written from nothing, key by key
    SaveApm(fresh, p);
    EXPECT_EQ(fresh.ToText(), bytes);
    core::IniFile over; // written over the file it came from
    over.Parse(bytes);
    SaveApm(over, p);
    EXPECT_EQ(over.ToText(), bytes);
}

TEST(ApmFile, ChannelCountIsClampedToTheDevice) {
    core::IniFile ini;
    ini.WriteInteger("Common", "Number Of Channels", 99);
    struct Case {
        int maxChannels, expected;
    } cases[] = {{0, 32}, {32, 32}, {16, 16}};
    for (const auto& c : cases) {
        TApmParameters p;
        LoadApm(ini, p, c.maxChannels);
        EXPECT_EQ(p.NumberOfChannels, c.expected) << c.maxChannels;
    }
    ini.WriteInteger("Common", "Number Of Channels", -3);
    TApmParameters p;
    LoadApm(ini, p, 32);
    EXPECT_EQ(p.NumberOfChannels, 1);
}

TEST(ApmFile, MissingAndMalformedEntriesKeepTheCurrentValues) {
    core::IniFile ini;
    ini.WriteString("Device", "Range ID", "31");  // beyond the list
    ini.WriteString("Common", "Trigger ID", "x"); // not a number
    ini.WriteInteger("Common", "Number Of Channels", 1);
    ini.WriteString("Channel 1", "Item", "Depth");
    TApmParameters p;
    p.RangeID = 4;
    p.TriggerID = 1;
    p.SampleSize = "2048";
    p.Channels[1].Item = "kept";
    p.EndingSound = "old.wav";
    LoadApm(ini, p, 32);
    EXPECT_EQ(p.RangeID, 4);
    EXPECT_EQ(p.TriggerID, 1);
    EXPECT_EQ(p.SampleSize, "2048");
    EXPECT_EQ(p.Channels[0].Item, "Depth");
    EXPECT_EQ(p.Channels[1].Item, "kept"); // rows beyond the channel count are not read
    EXPECT_EQ(p.EndingSound, "");          // this one defaults to empty
    EXPECT_EQ(p.NumberOfGraphs, 1);
}

// Window sizes and the graph count from a damaged file stay within what a
// screen and the window hold: the window's arithmetic on them (width less
// panel width) must not overflow.
TEST(ApmFile, SizesAndGraphCountAreHeldToTheirRanges) {
    core::IniFile ini;
    ini.WriteInteger("Main Form", "Width", -2147483647);
    ini.WriteInteger("Main Form", "Panel Width", 2147483647);
    ini.WriteInteger("Main Form", "Left", 2147483647);
    ini.WriteInteger("Channel Table", "Width of Column 3", -9);
    ini.WriteInteger("Common", "Number of Graphs", 2000000000);
    TApmParameters p;
    LoadApm(ini, p, 32);
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.PanelWidth, 100000);
    EXPECT_EQ(p.Left, 100000);
    EXPECT_EQ(p.ColumnWidth[2], 0);
    EXPECT_EQ(p.NumberOfGraphs, 16);
}

// Every number outside its setting's range is told, with the range and the
// value used; numbers within range, missing keys and texts that are no
// number are not.
TEST(ApmFile, NumbersOutOfRangeAreTold) {
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        const char* label; // empty: nothing to tell
        int low, high, used;
    };
    const Case cases[] = {
        {"Common", "Number Of Channels", "999", "計測チャンネル数", 1, 32, 32},
        {"Common", "Number Of Channels", "-3", "計測チャンネル数", 1, 32, 1},
        {"Common", "Number Of Channels", "32", "", 0, 0, 0},
        {"Common", "Number of Graphs", "40", "グラフ数", 1, 16, 16},
        {"Common", "Number of Graphs", "0", "グラフ数", 1, 16, 1},
        {"Common", "Trigger Channel", "33", "トリガーチャンネル", 1, 32, 32},
        {"Device", "Range ID", "31", "入力レンジ", 0, 30, 4},
        {"Device", "Input Mode ID", "-1", "入力モード", 0, 1, 0},
        {"Common", "Trigger ID", "3", "計測開始条件", 0, 2, 0},
        {"Common", "Burst Interval Unit", "7", "バースト時間間隔の単位", 0, 2, 2},
        {"Common", "Sampling Interval Unit", "3", "サンプリング間隔の単位", 0, 2, 1},
        {"File", "FileType", "5", "保存形式", 0, 2, 0},
        {"Common", "Trigger ID", "x", "", 0, 0, 0}, // no number: kept without a word
        {"Main Form", "Width", "-5", "", 0, 0, 0},  // window sizes are only held to the screen
    };
    for (const Case& c : cases) {
        core::IniFile ini;
        ini.WriteString(c.section, c.key, c.text);
        TApmParameters p;
        p.RangeID = 4;
        std::vector<TApmOutOfRange> told;
        LoadApm(ini, p, 0, &told);
        const std::string what = std::string(c.key) + "=" + c.text;
        if (!*c.label) {
            EXPECT_TRUE(told.empty()) << what;
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << what;
        EXPECT_EQ(told[0].Label, c.label) << what;
        EXPECT_EQ(std::to_string(told[0].Read), c.text) << what;
        EXPECT_EQ(told[0].Low, c.low) << what;
        EXPECT_EQ(told[0].High, c.high) << what;
        EXPECT_EQ(told[0].Used, c.used) << what;
    }
    // The channel count is held to the device.
    core::IniFile ini;
    ini.WriteInteger("Common", "Number Of Channels", 20);
    TApmParameters p;
    std::vector<TApmOutOfRange> told;
    LoadApm(ini, p, 16, &told);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].High, 16);
    EXPECT_EQ(p.NumberOfChannels, 16);
}

} // namespace
} // namespace dravelin
