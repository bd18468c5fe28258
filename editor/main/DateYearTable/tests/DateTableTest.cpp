#include "editor/main/DateYearTable/DateTable.h"
#include "core/testing/MemoryBudget.h"

#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/SourceReport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quillon;

namespace {

core::TDateTime At(int y, int m, int d, int h = 0, int n = 0) {
    return core::EncodeDateTime(y, m, d, h, n);
}

// Day of the year from 0.
int DayIndex(int y, int m, int d) {
    return static_cast<int>(At(y, m, d) - At(y, 1, 1));
}

// The table as the files hold it: CP932.
TDateTable Csv(const std::string& text, TPeriod p) {
    std::istringstream in(core::Utf8ToCp932(text));
    TDateTable t;
    core::NullProgress progress;
    EXPECT_TRUE(ReadCSVTable(in, "tbl.csv", p, t, progress));
    return t;
}

// A month-day table of one year, cell (month m, day d) holding m * 100 + d
// on every line, whether the day exists or not.
std::string MonthDayCsv(const std::string& title) {
    std::string s = title + "\n日,1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月\n";
    for (int d = 1; d <= 31; ++d) {
        s += std::to_string(d);
        for (int m = 1; m <= 12; ++m)
            s += "," + std::to_string(m * 100 + d);
        s += "\n";
    }
    return s;
}

// A ten-day table of the given years (header cells as given), every period
// holding `value(year column, period)`.
template <class F> std::string TenDayCsv(const std::vector<std::string>& years, F value) {
    std::string s = "月,旬";
    for (const auto& y : years)
        s += "," + y;
    s += "\n";
    const char* parts[] = {"上旬", "中旬", "下旬"};
    for (int i = 0; i < 36; ++i) {
        s += (i % 3 == 0 ? std::to_string(i / 3 + 1) : std::string()) + "," + parts[i % 3];
        for (std::size_t c = 0; c < years.size(); ++c)
            s += "," + value(static_cast<int>(c), i);
        s += "\n";
    }
    return s;
}

TTableSeries Settings(core::TDateTime start, core::TDateTime last) {
    TTableSeries s;
    s.StartTime = start;
    s.LastTime = last;
    s.Item = "T";
    s.Unit = "degC";
    return s;
}

TEST(YearFromTextTest, FourCharactersBeforeTheFirstYearMarkOrTheWholeText) {
    struct Case {
        const char* text;
        int year;
    } cases[] = {
        {"2001年", 2001}, {"観測2003年度", 2003}, {"西暦1999年 1月", 1999}, {"1987", 1987}, {"", 2000},
        {"平成年", 2000}, {"abc", 2000},          {" 2010 ", 2010}};
    for (const Case& c : cases)
        EXPECT_EQ(YearFromText(c.text), c.year) << c.text;
}

TEST(DateTableTest, MonthDayTableSkipsDaysThatDoNotExist) {
    for (int year : {2003, 2004}) {
        const TDateTable t =
            Csv(MonthDayCsv("気温 " + std::to_string(year) + "年,,観測所A"), TPeriod::OneDay);
        EXPECT_EQ(t.Yr1, year);
        EXPECT_EQ(t.Memo, "Original file:tbl.csv;気温 " + std::to_string(year) + "年;観測所A");
        ASSERT_EQ(t.RowCount(), 32);
        EXPECT_EQ(t.ColCount, 13);

        core::SDFdata out;
        core::ScriptedPrompter prompter;
        ASSERT_TRUE(BuildSeries(t, Settings(At(year, 1, 1, 10), At(year, 12, 31, 10)), out, prompter));
        const int days = core::IsLeapYear(year) ? 366 : 365;
        ASSERT_EQ(out.NS, days);
        EXPECT_EQ(out.Nch, 1);
        EXPECT_EQ(out.ChItem[0], "T");
        // Every sample is its own day's cell: no skipped cell lands anywhere.
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= core::DaysInMonth(year, m); ++d)
                ASSERT_EQ(out.DataInt[0][DayIndex(year, m, d)], m * 100 + d) << year << "/" << m << "/" << d;
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST(DateTableTest, TheObservationTimeNeverMovesADay) {
    // Year and month-day table observed at 15:00: 1 January stays at sample 0.
    // Its 366 rows hold 29 February, which 2001 skips.
    std::string s = "月,日,2001年\n";
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= core::DaysInMonth(2000, m); ++d)
            s += std::to_string(m) + "," + std::to_string(d) + "," + std::to_string(m * 100 + d) + "\n";
    const TDateTable t = Csv(s, TPeriod::YearDay);
    EXPECT_EQ(t.RowCount(), 367);
    core::SDFdata out;
    core::ScriptedPrompter prompter;
    ASSERT_TRUE(BuildSeries(t, Settings(At(2001, 1, 1, 15), At(2001, 12, 31, 15)), out, prompter));
    ASSERT_EQ(out.NS, 365);
    EXPECT_EQ(out.DataInt[0][0], 101);
    EXPECT_EQ(out.DataInt[0][DayIndex(2001, 2, 28)], 228);
    EXPECT_EQ(out.DataInt[0][DayIndex(2001, 3, 1)], 301);
    EXPECT_EQ(out.DataInt[0][364], 1231);
    EXPECT_EQ(out.BurstInterUnit, 8);
    EXPECT_EQ(out.SampInterUnit, 5);
}

TEST(DateTableTest, TenDayPeriodsCoverTheirDaysAndFebruaryFollowsTheYear) {
    // Columns in reverse order: the table's range is still 2003 to 2004.
    const TDateTable t =
        Csv(TenDayCsv({"2004年", "2003年", ""},
                      [](int c, int i) { return c == 2 ? std::string() : std::to_string(1000 * c + i); }),
            TPeriod::TenDay);
    EXPECT_EQ(t.Yr1, 2003);
    EXPECT_EQ(t.Yr2, 2004);
    core::SDFdata out;
    core::ScriptedPrompter prompter;
    ASSERT_TRUE(BuildSeries(t, Settings(At(2003, 1, 1, 10), At(2004, 12, 31, 10)), out, prompter));
    ASSERT_EQ(out.NS, 365 + 366);
    EXPECT_EQ(out.ChItem[0], "T_旬平均");
    const auto& ch = out.DataInt[0];
    const int y2004 = 365;
    // February's last part: 8 days in 2003, 9 in 2004 (period 5).
    for (int d = 21; d <= 28; ++d)
        EXPECT_EQ(ch[DayIndex(2003, 2, d)], 1000 + 5);
    EXPECT_EQ(ch[DayIndex(2003, 3, 1)], 1000 + 6);
    for (int d = 21; d <= 29; ++d)
        EXPECT_EQ(ch[y2004 + DayIndex(2004, 2, d)], 5);
    EXPECT_EQ(ch[y2004 + DayIndex(2004, 2, 20)], 4);
    EXPECT_EQ(ch[0], 1000);
    EXPECT_EQ(ch[y2004 + 365], 35);
    for (int16_t v : ch)
        EXPECT_NE(v, core::ErrCode);
}

TEST(DateTableTest, PredictionsStartAtEachYearsFirstOfJanuary) {
    // 2001 and 2003 without 2002: 2002 keeps missing predictions.
    const TDateTable t =
        Csv(TenDayCsv({"2001", "2003"}, [](int c, int) { return std::to_string(c == 0 ? 120 : 340); }),
            TPeriod::TenDay);
    TTableSeries s = Settings(At(2001, 1, 1, 10), At(2003, 12, 31, 10));
    s.Predict = true;
    core::SDFdata out;
    core::ScriptedPrompter prompter;
    ASSERT_TRUE(BuildSeries(t, s, out, prompter));
    ASSERT_EQ(out.Nch, 2);
    EXPECT_EQ(out.ChItem[1], "T_日予測");
    ASSERT_EQ(out.NS, 365 * 3);
    const auto& p = out.DataInt[1];
    EXPECT_EQ(p[0], 120);
    EXPECT_EQ(p[364], 120);
    EXPECT_EQ(p[365], core::ErrCode);
    EXPECT_EQ(p[729], core::ErrCode);
    EXPECT_EQ(p[730], 340);
    EXPECT_EQ(p[1094], 340);
    EXPECT_EQ(out.DataInt[0][365], core::ErrCode); // no 2002 column
}

TEST(DateTableTest, ScaleAndPrecisionQuestions) {
    struct Case {
        const char* cell;
        std::vector<int> answers;
        bool built;
        std::vector<const char*> asked;
        int16_t stored;
    } cases[] = {
        {"12.345", {core::mrNo}, true, {kMsgPrecision}, 12},
        {"12.345", {core::mrYes}, false, {kMsgPrecision}, 0},
        // Ignore goes on, so the second cell warns again.
        {"40000", {core::mrIgnore, core::mrIgnore}, true, {kMsgScaleOver, kMsgScaleOver}, core::ErrCode},
        {"40000", {core::mrYes}, false, {kMsgScaleOver}, 0},
        {"12.004", {}, true, {}, 12},
        {"n/a", {}, true, {}, core::ErrCode},
    };
    for (const Case& c : cases) {
        // Two such cells: the precision question comes once.
        std::string s = "月,日,2001年\n1,1," + std::string(c.cell) + "\n1,2," + c.cell + "\n";
        const TDateTable t = Csv(s, TPeriod::YearDay);
        core::SDFdata out;
        core::ScriptedPrompter prompter(core::mrCancel);
        for (int a : c.answers)
            prompter.Answer(a);
        std::vector<std::pair<int, int>> selected;
        const bool built = BuildSeries(t, Settings(At(2001, 1, 1), At(2001, 1, 5)), out, prompter,
                                       [&](int col, int row) { selected.emplace_back(col, row); });
        EXPECT_EQ(built, c.built) << c.cell;
        std::vector<std::string> asked;
        for (const auto& q : prompter.shown)
            asked.push_back(q.text);
        EXPECT_EQ(asked, std::vector<std::string>(c.asked.begin(), c.asked.end())) << c.cell;
        if (!c.asked.empty()) {
            EXPECT_EQ(selected.front(), (std::pair<int, int>{2, 1}));
            EXPECT_EQ(prompter.shown[0].buttons,
                      asked[0] == kMsgScaleOver ? core::Buttons::YesIgnore : core::Buttons::YesNo);
        }
        if (c.built) {
            EXPECT_EQ(out.DataInt[0][0], c.stored) << c.cell;
            EXPECT_EQ(out.DataInt[0][1], c.stored) << c.cell;
        }
    }
}

TEST(DateTableTest, YearRowAboveTheHeaderAndBadMonths) {
    const std::string s = "観測所,B\n,年,2005年,2006年\n(単位)\n月,日,,\n1,1,5,6\n,2,7,8\nx,3,9,9\n";
    TDateTable t = Csv(s, TPeriod::YearDay);
    EXPECT_EQ(t.Memo, "Original file:tbl.csv;観測所;B");
    EXPECT_EQ(t.Cell(2, 0), "2005年");
    EXPECT_EQ(t.Cell(3, 0), "2006年");
    EXPECT_EQ(t.Cell(0, 2), "1"); // an empty month takes the one above
    EXPECT_EQ(t.Yr1, 2005);
    EXPECT_EQ(t.Yr2, 2006);
    core::SDFdata out;
    core::ScriptedPrompter prompter;
    EXPECT_THROW(BuildSeries(t, Settings(At(2005, 1, 1), At(2006, 12, 31)), out, prompter),
                 core::ConversionError);
    t.Cells[3][0] = "1";
    ASSERT_TRUE(BuildSeries(t, Settings(At(2005, 1, 1), At(2006, 12, 31)), out, prompter));
    EXPECT_EQ(out.DataInt[0][1], 7);
    EXPECT_EQ(out.DataInt[0][365 + 1], 8);

    std::istringstream none("a,b\n1,2\n");
    core::NullProgress progress;
    EXPECT_FALSE(ReadCSVTable(none, "x.csv", TPeriod::TenDay, t, progress));
}

TEST(DateTableTest, SheetTablesFindTheirHeaderByKind) {
    workbook::SheetData sheet;
    sheet.rowCount = 5;
    sheet.colCount = 6;
    sheet.Set(0, 0, workbook::CellValue::Text("旬別水温"));
    // The header search ends a row before two empty cells in a row.
    sheet.Set(0, 3, workbook::CellValue::Text("月"));
    sheet.Set(1, 0, workbook::CellValue::Text("月"));
    sheet.Set(1, 1, workbook::CellValue::Text("旬"));
    sheet.Set(1, 2, workbook::CellValue::Int(2001));
    sheet.Set(1, 3, workbook::CellValue::Text("2002年"));
    sheet.Set(2, 0, workbook::CellValue::Int(1));
    sheet.Set(2, 1, workbook::CellValue::Text("上"));
    sheet.Set(2, 2, workbook::CellValue::Float(10.5));
    sheet.Set(2, 3, workbook::CellValue::Int(11));
    sheet.Set(3, 1, workbook::CellValue::Text("中"));
    sheet.Set(3, 5, workbook::CellValue::Int(99)); // beyond the header's width
    sheet.Set(4, 1, workbook::CellValue::Text("下"));
    TDateTable t;
    ASSERT_TRUE(ReadSheetTable(sheet, "b.xlsx", TPeriod::TenDay, t));
    EXPECT_EQ(t.Memo, "Original file:b.xlsx;旬別水温");
    EXPECT_EQ(t.ColCount, 4);
    EXPECT_EQ(t.Yr1, 2001);
    EXPECT_EQ(t.Yr2, 2002);
    EXPECT_EQ(t.Cell(2, 1), "10.5");
    EXPECT_EQ(t.Cell(0, 2), "1");
    EXPECT_EQ(t.Cell(1, 3), "下");

    TDateTable none;
    EXPECT_FALSE(ReadSheetTable(sheet, "b.xlsx", TPeriod::YearDay, none));
    EXPECT_FALSE(ReadSheetTable(sheet, "b.xlsx", TPeriod::OneDay, none));
}

// The same table in a sheet whose used range a far cell stretches to the
// last column: the rows are read as the cells they hold, within a small
// memory budget.
TEST(DateTableTest, AFarCellDoesNotMakeEveryRowAsWideAsTheSheet) {
    workbook::SheetData sheet;
    sheet.rowCount = 3000;
    sheet.colCount = 16384;
    sheet.Set(0, 0, workbook::CellValue::Text("月"));
    sheet.Set(0, 1, workbook::CellValue::Text("旬"));
    sheet.Set(0, 2, workbook::CellValue::Int(2001));
    sheet.Set(1, 0, workbook::CellValue::Int(1));
    sheet.Set(1, 1, workbook::CellValue::Text("上"));
    sheet.Set(1, 2, workbook::CellValue::Float(10.5));
    sheet.Set(2999, 16383, workbook::CellValue::Text("far"));
    testfiles::MemoryBudget budget(32u << 20);
    TDateTable t;
    ASSERT_TRUE(ReadSheetTable(sheet, "far.xlsx", TPeriod::TenDay, t));
    EXPECT_EQ(t.Cell(2, 1), "10.5");
    EXPECT_EQ(t.Yr1, 2001);
    EXPECT_LT(budget.Peak(), 32u << 20);
}

} // namespace

// A last line without its line end was cut while written: its last value is
// left out (never stored as the shorter number) and kept for the report.
TEST(ReadCSVTableTest, CutLastLineLeavesItsLastValueOut) {
    const struct {
        TPeriod period;
        std::string whole, cut, value;
        int col, row;
    } cases[] = {
        {TPeriod::TenDay, "月,旬,2001,2002\n1,上旬,10.5,20.5\n,中旬,27.5,37.5\n",
         "月,旬,2001,2002\n1,上旬,10.5,20.5\n,中旬,27.5,3", "3", 3, 2},
        {TPeriod::YearDay, "月,日,2001\n1,1,5.5\n1,2,112.3\n", "月,日,2001\n1,1,5.5\n1,2,11", "11", 2, 2},
    };
    for (const auto& c : cases) {
        const TDateTable whole = Csv(c.whole, c.period);
        EXPECT_EQ(whole.CutValue, "");
        const TDateTable cut = Csv(c.cut, c.period);
        EXPECT_EQ(cut.CutValue, c.value);
        EXPECT_EQ(cut.CutLine, 3); // the file's line, the header counted
        EXPECT_EQ(cut.Cell(c.col, c.row), "");
        EXPECT_EQ(cut.Cell(c.col - 1, c.row), whole.Cell(c.col - 1, c.row));
    }
}

// Before a table is used: a doubtful last value (stored missing) is told
// first, naming the line, the value (the line's other cells are kept) and
// the file once, and asks nothing; a table short of rows asks, telling the
// doubtful value in the same question; a whole table of every row says
// nothing; "No" ends the read.
TEST(ConfirmTableReadTest, TheDoubtfulValueIsToldFirstAndOnce) {
    std::string full = "月,旬,2001\n";
    const char* parts[] = {"上旬", "中旬", "下旬"};
    for (int i = 0; i < 36; ++i)
        full += std::to_string(i / 3 + 1) + "," + parts[i % 3] + "," + std::to_string(10 + i) + ".5\n";
    const std::string fewer = "表のデータが3行しかありません（36行の表です）。\n";
    const std::string maybeCut =
        "ファイルが途中で切れている可能性があります。このまま読み込みますか。\nt.csv";
    const struct {
        const char* name;
        std::string text;
        std::string said; // empty: nothing
        bool asked;
    } cases[] = {
        {"whole", full, "", false},
        {"cut inside the last of every row", full.substr(0, full.size() - 3),
         core::DoubtfulLastValueText(37, "45") + "\nt.csv", false},
        {"short", "月,旬,2001\n1,上旬,10.5\n,中旬,27.5\n,下旬,37.5\n", fewer + maybeCut, true},
        {"short and cut", "月,旬,2001\n1,上旬,10.5\n,中旬,27.5\n,下旬,3",
         core::DoubtfulLastValueText(4, "3") + "\n" + fewer + maybeCut, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(core::Utf8ToCp932(c.text));
        core::NullProgress progress;
        TDateTable t;
        ASSERT_TRUE(ReadCSVTable(in, "t.csv", TPeriod::TenDay, t, progress));
        for (const int answer : {core::mrYes, core::mrNo}) {
            core::ScriptedPrompter p(answer);
            const bool read = ConfirmTableRead(t, "t.csv", p);
            if (c.said.empty()) {
                EXPECT_TRUE(read);
                EXPECT_TRUE(p.shown.empty());
                continue;
            }
            ASSERT_EQ(p.shown.size(), 1u);
            EXPECT_EQ(p.shown[0].text, c.said);
            EXPECT_EQ(p.shown[0].buttons, c.asked ? core::Buttons::YesNo : core::Buttons::Ok);
            EXPECT_EQ(read, !c.asked || answer == core::mrYes);
        }
    }
}
