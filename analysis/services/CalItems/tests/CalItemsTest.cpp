/*
 * Tests the calculated-item table and its helpers. The fixture builds a two-channel data object;
 * each case publishes a grid through Set and then reads values back through CalItemValue, checking
 * how missing samples spread to the items and which formulas are refused. Separate tests check
 * that ".tfm" text survives a write and read unchanged, that damaged files are rejected, and how
 * rows are added, deleted and pasted in the grid.
 */
#include "analysis/services/CalItems/CalItems.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using calitems::CalItems;
using calitems::Grid;

namespace {

// Two channels of 4 samples: X1 with A = 0.1, X2 with A = 1.
struct Fixture : ::testing::Test {
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    // cal keeps a reference to sdf, so changes made in SetUp, or later inside a test, are what the
    // next evaluation reads.
    CalItems cal{sdf};

    void SetUp() override {
        sdf.Nch = 2;
        sdf.NS = 4;
        sdf.A[0] = 0.1f;
        sdf.A[1] = 1.0f;
        sdf.ChItem[0] = "U";
        sdf.ChItem[1] = "W";
        sdf.DataInt.assign(2, std::vector<int16_t>(4, 0));
        // With A = 0.1 the X1 values are 10, 0, missing and 5. X2 has A = 1, so it reads 1, 2, 3
        // and missing. ErrCode marks a raw sample as missing.
        sdf.DataInt[0] = {100, 0, core::ErrCode, 50};
        sdf.DataInt[1] = {1, 2, 3, core::ErrCode};
    }
    // resize(1) keeps only the header, so AppendRow numbers the new rows V1, V2, ... in order.
    // Each formula goes into the formula cell of the row just added.
    Grid Rows(std::initializer_list<std::string> formulas) {
        Grid g = calitems::DefaultGrid();
        g.resize(1);
        for (const std::string& f : formulas) {
            calitems::AppendRow(g);
            g.back()[calitems::colFormula] = f;
        }
        return g;
    }
};

TEST_F(Fixture, ValuesTable) {
    ASSERT_EQ(cal.Set(Rows({"X1*2", "X0", "V1+1", "LN(X1)", "V1+X2", "X2"}), prompter).kind,
              CalItems::SetResult::Set);
    ASSERT_EQ(cal.NumberOfCalItems(), 6);
    const double M = core::MissingValue;
    const struct {
        int k, i;
        double v;
    } cases[] = {
        {0, 0, 20}, // X1*2 with A 0.1, raw 100
        {0, 2, M},  // raw -32768
        {1, 0, 1},  // X0 at index 0
        {1, 3, 4},  //
        {2, 0, 21}, // V1+1 is X1*2+1
        {2, 2, M},  // the channel reached through V1 is missing
        {3, 1, M},  // LN(0)
        {3, 0, 2.302585092994046},
        {4, 3, M}, // V1 fine, X2 missing
        {5, 2, 3}, // X2 stays valid where X1 is missing
    };
    // The tolerance is absolute near zero and relative for large values. For v = 20 it allows
    // 2.1e-4, which covers the rounding of the single-precision A of 0.1.
    for (const auto& c : cases)
        EXPECT_NEAR(cal.CalItemValue(c.k, c.i), c.v, 1e-5 * (1 + std::fabs(c.v))) << c.k << "," << c.i;
    // No message is expected, because every formula in the grid is accepted.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Fixture, RowsBelowAFailingRowStayValid) {
    // Row 1 fails at sample 1 (LN(0)); row 2 does not name it.
    ASSERT_EQ(cal.Set(Rows({"LN(X1)", "X2*10"}), prompter).kind, CalItems::SetResult::Set);
    EXPECT_EQ(cal.CalItemValue(0, 1), core::MissingValue);
    // Sample 1 of X2 is raw 2 with A = 1, so X2*10 gives 20 even though row 1 is missing at the
    // same sample.
    EXPECT_EQ(cal.CalItemValue(1, 1), 20);
}

TEST_F(Fixture, AliasesAndQuotes) {
    // Lower-case names and quotes are accepted. With two channels the first item becomes X3, so v1
    // is stored as X3. At sample 0 V1 = 10 + 1 = 11, and doubled it gives 22.
    ASSERT_EQ(cal.Set(Rows({"'a1 + a2'", "v1*2"}), prompter).kind, CalItems::SetResult::Set);
    EXPECT_EQ(cal.Item(0).Eq, "X1+X2");
    EXPECT_EQ(cal.Item(1).Eq, "X3*2");
    EXPECT_NEAR(cal.CalItemValue(1, 0), 2 * (10 + 1), 1e-5);
}

TEST_F(Fixture, RefusedFormulas) {
    const struct {
        std::vector<std::string> rows;
        std::string message;
        int row;
    } cases[] = {
        {{"V2", "X1"}, "定義されていない変数が含まれています。\n修正して下さい。", 1},
        {{"X1", "V2"}, "定義されていない変数が含まれています。\n修正して下さい。", 2},
        {{"X3"}, "計算式が不正です。", 1},
        {{"X1*-X2"}, "計算式が不正です。", 1},
        {{"X1(X2)"}, "計算式が不正です。", 1},
        {{"X1", "", "X2"}, "計算式が不正です。", 2},
    };
    for (const auto& c : cases) {
        // Cleared so that shown.back() is this case's message and not one left from the previous
        // case.
        prompter.shown.clear();
        Grid g = calitems::DefaultGrid();
        g.resize(1);
        for (const auto& f : c.rows) {
            calitems::AppendRow(g);
            g.back()[calitems::colFormula] = f;
        }
        const auto r = cal.Set(g, prompter);
        EXPECT_EQ(r.kind, CalItems::SetResult::Refused) << c.rows[0];
        EXPECT_EQ(r.row, c.row) << c.rows[0];
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown.back().text, c.message);
        // A refused grid publishes nothing, so the count stays 0.
        EXPECT_EQ(cal.NumberOfCalItems(), 0);
    }
    Grid g = Rows({"X1"});
    // With no room for even one row, Set throws instead of returning Refused.
    cal.ItemLimit = 0; // no room left in the channel list
    g[1][calitems::colA] = "1";
    EXPECT_THROW(cal.Set(g, prompter), core::RangeError);
    cal.ItemLimit = 1;
    // "abc" is not a number and "1e400" is too large for a double; both throw, and the count stays
    // 0.
    for (const char* bad : {"abc", "1e400"}) {
        g[1][calitems::colA] = bad;
        EXPECT_THROW(cal.Set(g, prompter), core::ConversionError) << bad;
        EXPECT_EQ(cal.NumberOfCalItems(), 0);
    }
}

TEST_F(Fixture, PlaceholderReleasesAndLayoutChangeGivesMissing) {
    ASSERT_EQ(cal.Set(Rows({"X1"}), prompter).kind, CalItems::SetResult::Set);
    sdf.Nch = 1; // another layout shown with the table still set
    // With the table still set, a channel that no longer exists gives the missing value rather
    // than an error.
    EXPECT_EQ(cal.CalItemValue(0, 0), core::MissingValue);
    sdf.Nch = 2;
    // A grid whose only row still holds the placeholder formula releases the table. After that,
    // item 0 lies outside the table and raises RangeError.
    EXPECT_EQ(cal.Set(calitems::DefaultGrid(), prompter).kind, CalItems::SetResult::Released);
    EXPECT_EQ(cal.NumberOfCalItems(), 0);
    EXPECT_THROW(cal.CalItemValue(0, 0), core::RangeError);
}

TEST(Tfm, JapaneseNamesRoundTripBytewise) {
    Grid g = calitems::DefaultGrid();
    g[1] = {"V1", "流速", "cm/s", "0.01", "0", "SQRT(X1^2+X2^2)"};
    calitems::AppendRow(g);
    g[2] = {"V2", "水温（補正）", "℃", "0.001", "-5", "V1*2"};
    testfiles::TempDir tmp("tfm");
    const std::string path = tmp.Path("items.tfm");
    calitems::WriteTfm(path, g);
    const std::string bytes = testfiles::ReadAll(path);
    // The file starts with the row count and uses CR LF line ends. Names are written in CP932, and
    // writing the grid read back gives identical bytes.
    EXPECT_EQ(bytes.substr(0, 3), "2\r\n");
    EXPECT_NE(bytes.find(core::Utf8ToCp932("水温（補正）") + "\r\n"), std::string::npos);
    const Grid back = calitems::ReadTfm(path);
    EXPECT_EQ(back, g);
    calitems::WriteTfm(path, back);
    EXPECT_EQ(testfiles::ReadAll(path), bytes);
}

TEST(Tfm, DamagedFiles) {
    EXPECT_THROW(calitems::ParseTfm(""), core::FormatError);
    EXPECT_THROW(calitems::ParseTfm("abc\r\n"), core::FormatError);
    EXPECT_THROW(calitems::ParseTfm("1000000000\r\n"), core::FormatError);
    // LF-only line ends are read too. A count of 2 gives the header plus two rows, and lines the
    // file lacks read as empty cells.
    const Grid g = calitems::ParseTfm("2\nName\n");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1][1], "Name");
    EXPECT_EQ(g[2][5], "");
    EXPECT_THROW(calitems::ReadTfm("/nonexistent/x.tfm"), core::FileError);
}

TEST(GridRules, RowsAndPaste) {
    Grid g = calitems::DefaultGrid();
    calitems::AppendRow(g);
    EXPECT_EQ(g[2], (calitems::GridRow{"V2", "名称 2", "", "1", "0", "ここに式を入力して下さい"}));
    g[1][1] = "first";
    // Deleting row 1 moves row 2 up and renumbers it V1, while its name "名称 2" stays as it was.
    calitems::DeleteRow(g, 1);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1][0], "V1");
    EXPECT_EQ(g[1][1], "名称 2");
    // Deleting the only row resets it to a fresh row 1.
    calitems::DeleteRow(g, 1);
    EXPECT_EQ(g[1], calitems::NewRow(1));

    const calitems::Block b = {{"a", "b"}, {"c", "d"}};
    // One cell: the whole block from there on, clipped to 6 x 3.
    auto one = calitems::PastePlan(b, {5, 2, 5, 2}, 6, 3);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Text, "a");
    // A 3 x 3 selection: the block repeated.
    auto many = calitems::PastePlan(b, {1, 1, 3, 3}, 6, 10);
    ASSERT_EQ(many.size(), 9u);
    EXPECT_EQ(many[2].Text, "a"); // (3,1)
    EXPECT_EQ(many[4].Text, "d"); // (2,2)
    EXPECT_EQ(many[8].Text, "a"); // (3,3)
}

} // namespace
