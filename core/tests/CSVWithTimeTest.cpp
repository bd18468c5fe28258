/*
 * Checks the CSV export with a time column: how each row's time stamp looks for a given sampling
 * step, the three heading rows (names, units, coefficient A), scaled values with empty cells for
 * missing samples, and the errors that leave an earlier file untouched. Each test gets its own
 * empty temporary folder. Export saves into that folder and splits the file into CRLF-ended lines.
 * OneChannel builds a one-channel record whose values equal their sample index.
 */
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/SDFdata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace core;
namespace fs = std::filesystem;

namespace {

class CSVWithTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs and tests that happen at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("csv_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left behind by an earlier run that stopped before TearDown.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> Export(SDFdata& x) {
        std::string p = (dir / "out.csv").string();
        EXPECT_TRUE(x.SaveDataInCSVWithTime(p));
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // The split below drops any text after the last CRLF, so this check makes sure the file
        // ends exactly at a line break.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        std::vector<std::string> lines;
        std::size_t pos = 0, q;
        while ((q = text.find("\r\n", pos)) != std::string::npos) {
            lines.push_back(text.substr(pos, q - pos));
            pos = q + 2;
        }
        return lines;
    }
    static void OneChannel(SDFdata& x, int dt, uint8_t unit, int ns = 3) {
        x.StartTime = EncodeDateTime(2020, 1, 1);
        x.Nch = 1;
        x.Nch2 = 0;
        x.NS = ns;
        x.DT = dt;
        x.SampInterUnit = unit;
        x.ChItem[0] = "h";
        x.ChScale[0] = "m";
        x.A[0] = 1;
        x.B[0] = 0;
        // Must follow Nch and NS, because the DataInt rows it sizes are written right below.
        x.ReserveMemArea();
        for (int s = 0; s < ns; ++s)
            x.DataInt[0][s] = static_cast<int16_t>(s);
    }

    fs::path dir;
};

TEST_F(CSVWithTimeTest, StampFormFollowsTheStep) {
    struct Case {
        int dt;
        uint8_t unit;
        const char* second; // stamp of sample 1
    };
    // With three samples there are three heading rows and three data rows, so lines[4] is sample
    // 1, whose value is 1. For example, a step of 36 in unit 4 lands 1.5 days after the start and
    // shows the time, while 24 lands on a whole day and shows the date alone.
    const Case cases[] = {
        {100, 1, "2020/01/01 00:00:00.100"},
        {1, 5, "2020/01/02"},
        {36, 4, "2020/01/02 12:00:00"},
        {1, 4, "2020/01/01 01:00:00"},
        {24, 4, "2020/01/02"},
        {1, 2, "2020/01/01 00:00:01"},
        {0, 2, "2020/01/01"},
        {1, 6, "2020/01/08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dt) + " " + TimeUnitTable[c.unit].item);
        SDFdata x;
        OneChannel(x, c.dt, c.unit);
        auto lines = Export(x);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[4], std::string(c.second) + ",1");
    }
}

TEST_F(CSVWithTimeTest, HeadingsValuesAndMissingSamples) {
    SDFdata x;
    x.StartTime = EncodeDateTime(2020, 1, 1);
    x.Nch = 3;
    x.Nch2 = 1; // per-burst channels are not written
    x.NS = 2;
    x.DT = 1;
    x.SampInterUnit = 3;
    const char* items[] = {"水位", "b", "c", "k"};
    const float a[] = {1, 1e-9f, 0.123456f, 1}, b[] = {12345.6f, 0, 0, 0};
    // Four entries fill Nch + Nch2, so the per-burst channel "k" is also set up, even though it is
    // not exported.
    for (int i = 0; i < 4; ++i) {
        x.ChItem[i] = items[i];
        x.ChScale[i] = i == 1 ? "" : "cm";
        x.A[i] = a[i];
        x.B[i] = b[i];
    }
    x.ReserveMemArea();
    x.DataInt[0] = {0, ErrCode};
    x.DataInt[1] = {12345, 1};
    x.DataInt[2] = {ErrCode, 10};
    auto lines = Export(x);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Time," + Utf8ToCp932("水位") + ",b,c");
    EXPECT_EQ(lines[1], ",cm,,cm");
    // Values keep five significant digits. Sample 0 of channel 0 is 0·1 + 12345.6, written as
    // 12346. ErrCode cells stay empty.
    EXPECT_EQ(lines[2], ",1,1E-09,0.12346");
    EXPECT_EQ(lines[3], "2020/01/01 00:00:00,12346,1.2345E-05,");
    EXPECT_EQ(lines[4], "2020/01/01 00:01:00,,1E-09,1.2346");
}

TEST_F(CSVWithTimeTest, NoChannelsGivesStampsOnly) {
    SDFdata x;
    OneChannel(x, 1, 2, 2);
    // Nch is cleared after the memory is reserved, so only the "Time" heading, two empty heading
    // rows and the stamps remain.
    x.Nch = 0;
    auto lines = Export(x);
    const std::vector<std::string> want = {"Time", "", "", "2020/01/01 00:00:00", "2020/01/01 00:00:01"};
    EXPECT_EQ(lines, want);
}

TEST_F(CSVWithTimeTest, BadUnitRaisesAndKeepsThePreviousFile) {
    SDFdata x;
    OneChannel(x, 1, 2);
    std::string p = (dir / "out.csv").string();
    std::ofstream(p, std::ios::binary) << "previous";
    // The unit is outside TimeUnitTable, so the export must fail before it touches the earlier
    // file.
    x.SampInterUnit = 9;
    EXPECT_THROW(x.SaveDataInCSVWithTime(p), RangeError);
    std::ifstream in(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "previous");
    x.SampInterUnit = 2;
    EXPECT_THROW(x.SaveDataInCSVWithTime((dir / "no_dir" / "x.csv").string()), FileError);
}

} // namespace
