// Labels, point names and the two CSV layouts of the period statistics.
#include "analysis/methods/MonthlyAna/PeriodOutput.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

using namespace monthlyana;

namespace {

// The missing marker; both CSV layouts write it as "=".
constexpr double kMiss = core::MissingValue;

// Each TStat is given as {mean, upper, lower}, and the error columns are lower minus mean and
// upper minus mean: {2, 3, 1} gives "-1,1", while {-5, -5, -5} gives "0,0".
TEST(PeriodOutput, MonthlyNormalMeansWithSD) {
    std::vector<std::vector<TStat>> st(1, std::vector<TStat>(12));
    st[0][0] = {2, 3, 1};
    st[0][1] = {-5, -5, -5}; // negative and without spread: still a number
    st[0][11] = {0.123456, 0.123456 + 0.05, 0.123456 - 0.05};
    const std::string csv = NormalValuesCsv({"Mean[水温] (C)"}, puMonth, ebSD, st);
    std::string expect = "Month,Mean[水温] (C),-SD,SD\r\n1,2,-1,1\r\n2,-5,0,0\r\n";
    // Slots 3 to 11 stay default-constructed, and each prints "=" in all three columns.
    for (int m = 3; m <= 11; ++m)
        expect += std::to_string(m) + ",=,=,=\r\n";
    // 0.123456 prints with five significant digits as 0.12346, and its bars as ±0.05.
    expect += "12,0.12346,-0.05,0.05\r\n";
    EXPECT_EQ(csv, expect);

    // Slots with a missing mean are dropped: X keeps the zero-based slot index (0, 1, 11), and Lo
    // and Hi cover the error bars, -5 from the lowest bar and 3 from upper of January.
    const auto pts = NormalValuePoints(puMonth, ebSD, false, st);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].X, (std::vector<double>{0, 1, 11}));
    EXPECT_EQ(pts[0].Labels, (std::vector<std::string>{"1月", "2月", "12月"}));
    EXPECT_DOUBLE_EQ(pts[0].Lo, -5);
    EXPECT_DOUBLE_EQ(pts[0].Hi, 3);
    // Without error bars the range is that of the means.
    EXPECT_DOUBLE_EQ(NormalValuePoints(puMonth, ebNone, true, st)[0].Hi, 2);
    // The third argument chooses English labels when true and Japanese ones when false.
    EXPECT_EQ(NormalValuePoints(puMonth, ebNone, true, st)[0].Labels[2], "Dec");
    // ebSE changes only the error column names in the header.
    EXPECT_EQ(NormalValuesCsv({"a"}, puMonth, ebSE, st).substr(0, 14), "Month,a,-SE,SE");
}

TEST(PeriodOutput, YearlyMaximaInEnglish) {
    const std::vector<TPeriodKey> years = {{2019, 1, 1, 0, 0}, {2020, 1, 1, 0, 0}, {2021, 1, 1, 0, 0}};
    const std::vector<std::vector<double>> x = {{3.25, kMiss, 1.5}};
    // A missing year keeps its CSV row, written as "=".
    EXPECT_EQ(PeriodSeriesCsv({"Max[h] (m)"}, years, puYear, x),
              "Year,Max[h] (m)\r\n2019,3.25\r\n2020,=\r\n2021,1.5\r\n");
    // The missing year gives no point, while 2021 keeps its period index 2 as X.
    const auto pts = PeriodSeriesPoints(years, puYear, true, x);
    EXPECT_EQ(pts[0].Labels, (std::vector<std::string>{"2019", "2021"}));
    EXPECT_EQ(pts[0].X, (std::vector<double>{0, 2}));
    EXPECT_EQ(PeriodSeriesPoints(years, puYear, false, x)[0].Labels[0], "2019年");

    // An all-missing chart has no point and no range.
    EXPECT_FALSE(PeriodSeriesPoints(years, puYear, true, {{kMiss, kMiss, kMiss}})[0].Any);
}

// Each unit's CSV row key and its Japanese and English point labels.
TEST(PeriodOutput, KeysAndLabelsByUnit) {
    struct Case {
        TPeriodUnit unit;
        TPeriodKey key;
        const char *row, *ja, *en;
    } cases[] = {
        {puMonth, {2020, 3, 1, 0, 0}, "2020,3", "2020年3月", "Mar 2020"},
        {puTenDays, {2020, 3, 21, 0, 2}, "2020,3,3", "2020年3月下旬", "2020/3/E"},
        {puDay, {2020, 3, 5, 0, 0}, "2020/3/5", "2020/03/05", "2020/03/05"},
        {puHour, {2020, 3, 5, 7, 0}, "2020/3/5 7:00", "2020/03/05 07:00", "2020/03/05 07:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodRowKey(c.key, c.unit), c.row);
        EXPECT_EQ(PeriodPointLabel(c.key, c.unit, false), c.ja);
        EXPECT_EQ(PeriodPointLabel(c.key, c.unit, true), c.en);
    }
    // The header has one column per comma-separated field of the row key: three for ten-day
    // periods.
    EXPECT_EQ(PeriodHeader(puTenDays), "Year,Month,10-day");
    EXPECT_EQ(PeriodHeader(puHour), "Hour");

    // Daily slots: 1 January and 31 January.
    EXPECT_EQ(SlotRowKey(0, puDay), "1,1");
    // Slots are zero-based days of the year: 30 is 31 January, 364 is 31 December.
    EXPECT_EQ(SlotRowKey(30, puDay), "1,31");
    EXPECT_EQ(SlotRowKey(364, puDay), "12,31");
    EXPECT_EQ(SlotPointLabel(0, puDay, false), "1/1");
    EXPECT_EQ(SlotPointLabel(0, puDay, true), "1/1");
    EXPECT_EQ(SlotPointLabel(30, puDay, false), "1/31");
    // Only the English daily label puts the day first.
    EXPECT_EQ(SlotPointLabel(30, puDay, true), "31/1");
    // Ten-day slots run three per month, so slot 5 is the last part of February.
    EXPECT_EQ(SlotRowKey(5, puTenDays), "2,3");
    EXPECT_EQ(SlotPointLabel(5, puTenDays, false), "2月下旬");
    EXPECT_EQ(SlotPointLabel(5, puTenDays, true), "2/E");
    EXPECT_EQ(SlotHeader(puDay), "Month,Day");
}

TEST(PeriodOutput, ChartLabels) {
    // Exceedance labels use the threshold text "20", and the quantile label uses the q text "0.9".
    const TLabelTexts t{false, "20", "0.9"};
    EXPECT_EQ(ChartLabel(stNonExceed, "水温", "C", t), "Pr[水温 < 20 C]");
    EXPECT_EQ(ChartLabel(stExceed, "水温", "C", t), "Pr[水温 > 20 C]");
    EXPECT_EQ(ChartLabel(stMax, "水温", "C", t), "Max[水温] (C)");
    // The SD label has no space before the unit bracket, unlike the Max label.
    EXPECT_EQ(ChartLabel(stSD, "水温", "C", t), "SD[水温](C)");
    EXPECT_EQ(ChartLabel(stQuantile, "水温", "C", t), "Q0.9[水温] (C)");
}

TEST(PeriodOutput, FileNameAndWriting) {
    std::array<bool, kNumStatKinds> st{};
    st[stMax] = st[stMean] = true;
    // Directory and stem are kept, a prefix from the normal-value flag, unit and chosen statistics
    // goes before the stem, and .sdf becomes .csv.
    EXPECT_EQ(DefaultOutputName("/data/obs 1.sdf", true, puMonth, st), "/data/平年月最大・平均obs 1.csv");
    EXPECT_EQ(DefaultOutputName("/data/obs.sdf", false, puHour, st), "/data/時最大・平均obs.csv");

    testfiles::TempDir tmp{"period-csv"};
    const std::string path = (tmp.dir / "out.csv").string();
    WriteCsvFile(path, "Month,Mean[水温] (C)\r\n");
    // The file holds the text converted from UTF-8 to CP932.
    EXPECT_EQ(testfiles::ReadAll(path), core::Utf8ToCp932("Month,Mean[水温] (C)\r\n"));
    // A folder that does not exist: the error names the file.
    const std::string bad = (tmp.dir / "none" / "out.csv").string();
    // A write into a missing folder raises core::FileError whose message contains the full path.
    try {
        WriteCsvFile(bad, "x");
        ADD_FAILURE() << "no error";
    } catch (const core::FileError& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
}

} // namespace
