/*
 * Tests the ADCP table conversion: cell reading, the sampling interval taken from the first two
 * data rows, channel naming and scaling, the table layouts 0 to 3, and refusals of bad rows and
 * oversized records. Grid and DirSpeedTable build a grid in the sheet reader's layout. Layers
 * builds settings from a layout number and a layer count. Each test then calls ConvertToSDF with a
 * ScriptedPrompter and checks either the SDFdata it fills or the exact message it raises.
 */
#include "editor/importers/ADCP/Adcp.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"
#include "core/testing/ErrorMessage.h"
#include "core/testing/MemoryBudget.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace adcp;

using testfiles::ErrorMessage;

namespace {

// A grid as the sheet reader lays it out: label column 0 and label row 0,
// sheet cell (c, r) from 1. rows[r - 1][c - 1] is the cell text.
workbook::GridTable Grid(const std::vector<std::vector<std::string>>& rows) {
    // Row 0 and column 0 are left as labels, so cell text starts at (1, 1), as the converter
    // expects.
    workbook::GridTable g;
    g.fixedCols = g.fixedRows = 1;
    g.rowCount = static_cast<int>(rows.size()) + 1;
    g.colCount = 1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // colCount follows the longest row. Ragged rows leave the missing cells of shorter rows
        // empty.
        g.colCount = std::max(g.colCount, static_cast<int>(rows[r].size()) + 1);
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            g.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    }
    return g;
}

// Layout 0: one comment row, one heading row, then rows of time, temperature
// and per layer direction, speed, vertical speed.
std::vector<std::vector<std::string>> DirSpeedTable(const std::vector<std::string>& times, int layers) {
    // The first row's empty middle cell shows that the comment drops empty cells (see the Comment
    // check below).
    std::vector<std::vector<std::string>> rows{{"station A", "", "deployed"}, {"time", "temp"}};
    for (const auto& t : times) {
        // 15.2 is the temperature. Each layer then takes direction 90, speed 10 + layer index and
        // vertical speed 1.5, so layers can be told apart by speed.
        std::vector<std::string> row{t, "15.2"};
        for (int i = 0; i < layers; ++i) {
            row.push_back("90");
            row.push_back(std::to_string(10 + i));
            row.push_back("1.5");
        }
        rows.push_back(row);
    }
    return rows;
}

Settings Layers(int layout, int nl) {
    Settings s;
    s.layout = layout;
    s.NL = nl;
    return s;
}

} // namespace

// With error code 999.9, both "999.9" and "1999.95" read as missing, and so does text that is not
// a number. With no error code, 999.9 is a plain value. HeightText writes 0 and 2.5 without
// trailing zeros.
TEST(AdcpCells, ErrorCodeAndNumbers) {
    EXPECT_TRUE(core::IsMissing(CellValue("999.9", "999.9")));
    EXPECT_TRUE(core::IsMissing(CellValue("1999.95", "999.9")));
    EXPECT_TRUE(core::IsMissing(CellValue("abc", "999.9")));
    EXPECT_TRUE(core::IsMissing(CellValue("", "")));
    EXPECT_DOUBLE_EQ(CellValue("999.9", ""), 999.9);
    EXPECT_EQ(HeightText(0), "0");
    EXPECT_EQ(HeightText(2.5), "2.5");
}

// Only the first two times set DT: one hour gives 1 in unit 4, one minute gives 1 in unit 3, and
// 90 s gives 90 in unit 2. A 10.5 s step and a zero step are refused.
TEST(AdcpConvert, IntervalOfTheFirstTwoRows) {
    const struct {
        std::string t0, t1;
        int dt, unit;
        bool refused;
    } cases[] = {
        {"2023/04/01 00:00:00", "2023/04/01 01:00:00", 1, 4, false},
        {"2023/04/01 00:00:00", "2023/04/01 00:01:00", 1, 3, false},
        {"2023/04/01 00:00:00", "2023/04/01 00:01:30", 90, 2, false},
        {"2023/04/01 00:00:00.000", "2023/04/01 00:00:10.500", 0, 0, true},
        {"2023/04/01 00:00:00", "2023/04/01 00:00:00", 0, 0, true},
    };
    for (const auto& c : cases) {
        core::SDFdata sdf;
        core::ScriptedPrompter p;
        // Two rows at the given times make a record of exactly two samples in one burst.
        const auto g = Grid(DirSpeedTable({c.t0, c.t1}, 1));
        if (c.refused) {
            EXPECT_EQ(ErrorMessage([&] { ConvertToSDF(g, Layers(0, 1), p, sdf); }),
                      "時間間隔が不明です。データ変換ができません。")
                << c.t1;
            continue;
        }
        ASSERT_TRUE(ConvertToSDF(g, Layers(0, 1), p, sdf)) << c.t1;
        EXPECT_EQ(sdf.DT, c.dt) << c.t1;
        EXPECT_EQ(sdf.SampInterUnit, c.unit) << c.t1;
        EXPECT_EQ(sdf.NS, 2);
        EXPECT_EQ(sdf.BurstInterval, 0);
    }
}

TEST(AdcpConvert, DirectionsSpeedsGapsAndNames) {
    // The times are 0, 10 and 30 min apart. The interval is 10 min, so the record holds four
    // samples and the one at 00:20 has no row.
    auto rows = DirSpeedTable({"2023/04/01 00:00:00", "2023/04/01 00:10:00", "2023/04/01 00:30:00"}, 2);
    rows[3][3] = "999.9"; // speed of layer 0 in the second profile
    rows.push_back({});   // trailing empty rows are not data
    rows.push_back({"", "", ""});
    core::SDFdata sdf;
    core::ScriptedPrompter p;
    Settings s = Layers(0, 2);
    // Direction 90 becomes 82, which is the angle th below.
    s.correctAngle = true; // -8 degrees: every direction turns 8 degrees anticlockwise
    ASSERT_TRUE(ConvertToSDF(Grid(rows), s, p, sdf));
    // One temperature channel plus U, V and W for each of the 2 layers gives 7 channels. Names
    // carry the layer height, 2 and 4 with these settings.
    EXPECT_EQ(sdf.Nch, 7);
    EXPECT_EQ(sdf.NS, 4);
    EXPECT_EQ(sdf.ChItem[0], "Temp");
    EXPECT_EQ(sdf.ChItem[1], "U_2");
    EXPECT_EQ(sdf.ChItem[3], "W_2");
    EXPECT_EQ(sdf.ChItem[4], "U_4");
    EXPECT_EQ(sdf.ChScale[1], "cm/s");
    // 15.2 at scale 0.1 gives 152.
    EXPECT_EQ(sdf.DataInt[0][0], 152);
    const double th = 82 * M_PI / 180;
    // Channel 4 is U of layer 1, whose speed is 11, so U = 11·sin 82° / 0.1 in raw units.
    EXPECT_EQ(sdf.DataInt[4][0], std::lround(11 * std::sin(th) / 0.1));
    EXPECT_EQ(sdf.DataInt[5][0], std::lround(11 * std::cos(th) / 0.1));
    // Only the horizontal components follow a missing speed. W of that layer (1.5, raw 15) and the
    // other layer's U stay valid.
    EXPECT_EQ(sdf.DataInt[1][1], core::ErrCode); // missing speed: only E, N of that layer
    EXPECT_EQ(sdf.DataInt[2][1], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[3][1], 15);
    EXPECT_NE(sdf.DataInt[4][1], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[1][2], core::ErrCode); // no profile at 00:20
    EXPECT_NE(sdf.DataInt[1][3], core::ErrCode);
    EXPECT_EQ(sdf.Comment, "station A\tdeployed");

    // With z0 = 0 the first layer is named by height 0.
    Settings z = Layers(0, 1);
    z.z0 = 0;
    core::SDFdata sdf0;
    ASSERT_TRUE(ConvertToSDF(Grid(rows), z, p, sdf0));
    EXPECT_EQ(sdf0.ChItem[1], "U_0");
    EXPECT_EQ(sdf0.ChItem[3], "W_0");
}

// Layout 1 spreads the date over five columns and adds a depth column. Its velocity is given as
// east, north and vertical components.
TEST(AdcpConvert, DateColumnsEastNorth) {
    std::vector<std::vector<std::string>> rows{{"note"},
                                               {"y", "m", "d", "h", "n", "depth", "temp", "e", "n", "w"}};
    rows.push_back({"2023", "4", "1", "0", "0", "12.5", "15", "3", "-4", "0.2"});
    rows.push_back({"2023", "4", "1", "1", "0", "12.5", "15", "3", "", "0.2"});
    core::SDFdata sdf;
    core::ScriptedPrompter p;
    // Depth, temperature, U, V and W make Nch 5.
    Settings s = Layers(1, 1);
    // In m/s the velocity scale becomes 0.001, so 3 m/s is stored as 3000 and -4 as -4000.
    s.metresPerSecond = true;
    ASSERT_TRUE(ConvertToSDF(Grid(rows), s, p, sdf));
    EXPECT_EQ(sdf.Nch, 5);
    EXPECT_EQ(sdf.ChItem[0], "Depth");
    EXPECT_FLOAT_EQ(sdf.A[2], 0.001f);
    EXPECT_EQ(sdf.DataInt[0][0], 125);
    EXPECT_EQ(sdf.DataInt[2][0], 3000);
    EXPECT_EQ(sdf.DataInt[3][0], -4000);
    EXPECT_EQ(sdf.DataInt[2][1], core::ErrCode); // a missing north makes both missing
    EXPECT_EQ(sdf.DataInt[4][1], 200);
    // The first row's time 2023-04-01 00:00 becomes StartTime.
    EXPECT_EQ(sdf.StartTime, core::EncodeDateTime(2023, 4, 1));
}

// The extra column "x" triggers a question. Yes gives false and nothing converted; No goes on.
// Layout 2 has no temperature channel, so two layers make 4 channels.
TEST(AdcpConvert, ColumnsOfLayoutsTwoAndThree) {
    // Time, speeds of 2 layers, directions of 2 layers, one extra column.
    std::vector<std::vector<std::string>> rows{{"c"}, {"h"}};
    rows.push_back({"2023/04/01 00:00:00", "10", "20", "0", "90", "x"});
    rows.push_back({"2023/04/01 00:05:00", "10", "20", "180", "270", "x"});
    const auto g = Grid(rows);
    core::SDFdata sdf;
    core::ScriptedPrompter yes;
    yes.Answer(core::mrYes);
    EXPECT_FALSE(ConvertToSDF(g, Layers(2, 2), yes, sdf));
    ASSERT_EQ(yes.shown.size(), 1u);
    core::ScriptedPrompter no;
    no.Answer(core::mrNo);
    ASSERT_TRUE(ConvertToSDF(g, Layers(2, 2), no, sdf));
    EXPECT_EQ(sdf.Nch, 4);
    // Direction 0 with speed 10 is east 0 and north 100, so channels run east then north for each
    // layer.
    EXPECT_EQ(sdf.DataInt[0][0], 0); // layer 0 northward
    EXPECT_EQ(sdf.DataInt[1][0], 100);
    EXPECT_EQ(sdf.DataInt[2][0], 200); // layer 1 eastward
    EXPECT_EQ(sdf.DataInt[3][0], 0);
    // Direction 180 turns layer 0's north component to -100.
    EXPECT_EQ(sdf.DataInt[1][1], -100);

    core::ScriptedPrompter no2;
    no2.Answer(core::mrNo);
    // Three layers, or layout 0 with two layers, need more columns than the five data columns the
    // grid has.
    EXPECT_EQ(ErrorMessage([&] { ConvertToSDF(g, Layers(3, 3), no2, sdf); }),
              "層データ数が足りません。層数は間違っていませんか。");
    core::ScriptedPrompter none;
    EXPECT_EQ(ErrorMessage([&] { ConvertToSDF(g, Layers(0, 2), none, sdf); }),
              "層データ数が足りません。層数は間違っていませんか。");
    // 500 layers must raise some error; its wording is not checked.
    EXPECT_NE(ErrorMessage([&] { ConvertToSDF(g, Layers(2, 500), none, sdf); }), "(no error)");
}

TEST(AdcpConvert, RowErrorsAndSingleRows) {
    auto rows = DirSpeedTable({"2023/04/01 00:00:00", "2023/04/01 00:10:00", "2023/04/01 00:20:00"}, 1);
    // At scale 0.1 a speed of 5000 needs the raw value 50000, which no 16-bit sample holds. The
    // error names sheet row 4, the third data row after the comment and heading rows.
    rows[3][3] = "5000"; // 50000 raw: beyond 16 bits
    core::SDFdata sdf;
    core::ScriptedPrompter p;
    try {
        ConvertToSDF(Grid(rows), Layers(0, 1), p, sdf);
        FAIL();
    } catch (const RowError& e) {
        EXPECT_EQ(e.Row(), 4);
        EXPECT_STREQ(e.what(), "4行でエラー発生。変換に失敗しました。");
    }
    auto one = DirSpeedTable({"2023/04/01 00:00:00", "2023/04/01 00:10:00"}, 1);
    // A first-column text that is not a time must raise some error.
    one[3][0] = "later";
    EXPECT_NE(ErrorMessage([&] { ConvertToSDF(Grid(one), Layers(0, 1), p, sdf); }), "(no error)");
}

// Three profiles whose last time is years after the first two a second
// apart: a burst of a hundred million samples for three rows is refused
// before its memory is set aside.
TEST(AdcpConvert, TimesFarApartInAFewRowsAreRefused) {
    auto rows = DirSpeedTable({"2023/04/01 00:00:00", "2023/04/01 00:00:01", "2026/05/01 00:00:00"}, 4);
    core::SDFdata sdf;
    core::ScriptedPrompter p;
    // The budget caps memory at 32 MiB. The refusal must come before any sample storage reaches
    // it.
    testfiles::MemoryBudget budget(32u << 20);
    const std::string m = ErrorMessage([&] { ConvertToSDF(Grid(rows), Layers(0, 4), p, sdf); });
    EXPECT_EQ(m.rfind("データの時間範囲がデータの行数（3行）に比べて長すぎます。", 0), 0u) << m;
    EXPECT_LT(budget.Peak(), 32u << 20);
    // Gaps within reason still convert.
    auto gaps = DirSpeedTable({"2023/04/01 00:00:00", "2023/04/01 00:00:01", "2023/04/01 00:30:00"}, 1);
    EXPECT_TRUE(ConvertToSDF(Grid(gaps), Layers(0, 1), p, sdf));
    // Times 1 s apart spanning 30 min give 1800 steps, so 1801 samples, with every gap kept as
    // missing.
    EXPECT_EQ(sdf.NS, 1801);
}
