/*
 * Tests the text and file forms of the summary table: heading titles with units, value formatting
 * with = for missing, file information fields, and one row per burst or per item. It also checks
 * the CP932 CSV file with CRLF line ends and the workbook with its memo and data sheets. Symbols
 * names the forty waves W0 to W39, so headings are predictable.
 */
#include "analysis/main/batch/SummaryTable.h"

#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/TimeUnits.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

namespace {

using namespace batch;

std::array<std::string, 40> Symbols() {
    std::array<std::string, 40> s;
    for (int w = 0; w < 40; ++w)
        s[w] = "W" + std::to_string(w);
    return s;
}

// Counts comma-separated fields, ignoring any quoting.
int CountFields(const std::string& line) {
    return 1 + static_cast<int>(std::count(line.begin(), line.end(), ','));
}

TEST(SummaryTable, OneRowPerBurstWithFileNameAndStartTime) {
    TableLayout layout;
    layout.fileName = true;
    layout.startTime = true;
    StatChoice c;
    c.Mean = true;
    const std::vector<ItemName> items{{"Temp", "degC"}, {"Sal", ""}};
    EXPECT_EQ(HeaderLine(layout, c, items, "s", Symbols()),
              "DataFile,Start Time,Mean of Temp (degC),Mean of Sal");

    ItemValues temp, sal;
    temp.Mean = 12.3456;
    sal.Mean = core::MissingValue;
    const std::string info = FileInfoText(layout, "A01.sdf", "", 0, core::EncodeDateTime(2024, 5, 1));
    const auto lines = BurstLines(
        layout, info, {ItemRowText(layout, c, items[0], temp), ItemRowText(layout, c, items[1], sal)});
    ASSERT_EQ(lines.size(), 1u);
    // The start time is written as year/month/day hours:minutes:seconds, and a missing mean as =.
    EXPECT_EQ(lines[0], "A01.sdf,2024/05/01 00:00:00,12.3456,=");
}

TEST(SummaryTable, OneRowPerItemGivesOneTitleSetAndALinePerItem) {
    TableLayout layout;
    layout.fileName = true;
    layout.rowPerItem = true;
    StatChoice c;
    c.N = true;
    c.Max = true;
    const std::vector<ItemName> items{{"u", "cm/s"}, {"v", "cm/s"}, {"Sal", ""}};
    // With a row per item, the heading has one Item column and bare statistic names, and each item
    // gets its own line repeating the file information.
    EXPECT_EQ(HeaderLine(layout, c, items, "s", Symbols()), "DataFile,Item,N,Max");
    ItemValues v;
    v.N = 10;
    v.Max = 2.5;
    std::vector<std::string> rows;
    for (const auto& it : items)
        rows.push_back(ItemRowText(layout, c, it, v));
    const auto lines = BurstLines(layout, "B.sdf", rows);
    ASSERT_EQ(lines.size(), 3u);
    // The item column holds the title with its unit in parentheses, or the title alone when the
    // unit is empty.
    EXPECT_EQ(lines[0], "B.sdf,u (cm/s),10,2.5");
    EXPECT_EQ(lines[2], "B.sdf,Sal,10,2.5");
}

TEST(SummaryTable, TitlesAndUnits) {
    TableLayout layout;
    StatChoice c;
    c.Min = true;
    c.Var = true;
    // Var. squares the unit, so with no unit it is shown as (^2).
    EXPECT_EQ(HeaderLine(layout, c, {{"Sal", ""}}, "s", Symbols()), "Min of Sal,Var. of Sal (^2)");

    struct Case {
        std::string unit, t, plus;
    } cases[] = {
        {"cm/s", "s", "Amp_plus of X (cm)"},
        {"m", "s", "Amp_plus of X (m*s)"},
        {"cm/s", "sec", "Amp_plus of X (cm/s*sec)"},
    };
    // Amp_plus multiplies the unit by the time unit: cm/s times s cancels to cm, while with sec
    // nothing is cancelled.
    for (const auto& k : cases) {
        StatChoice a;
        a.AmpPlus = true;
        EXPECT_EQ(HeaderLine(layout, a, {{"X", k.unit}}, k.t, Symbols()), k.plus) << k.unit << " " << k.t;
    }
    StatChoice w;
    w.waves[0] = true;  // height
    w.waves[3] = true;  // slope
    w.waves[4] = true;  // period
    w.waves[15] = true; // ratio
    w.Tp = true;
    w.StHmax = true;
    // Wave 3 divides the unit by seconds, wave 4 is in seconds, wave 15 has no unit, and Tp and
    // St_Hmax are in seconds.
    EXPECT_EQ(HeaderLine(layout, w, {{"H", "m"}}, "s", Symbols()),
              "W0 of H (m),W3 of H (m/s),W4 of H (s),W15 of H,Tp of H (s),St_Hmax of H (s)");
    EXPECT_EQ(SecondsUnitText(true), "s");
    EXPECT_EQ(SecondsUnitText(false), "sec");
}

TEST(SummaryTable, MissingValuesAndIntegers) {
    TableLayout layout;
    StatChoice c;
    c.N = true;
    c.SD = true;
    c.Nw = true;
    c.StHmax = true;
    ItemValues v;
    v.N = core::ErrCode;
    v.SD = 1.0 / 3.0;
    v.Nw = 7;
    v.StHmax = 0;
    // SD keeps seven significant digits and Nw prints as an integer, while an N of ErrCode and a
    // St_Hmax of 0 both print as =.
    EXPECT_EQ(ItemRowText(layout, c, {"x", ""}, v), "=,0.3333333,7,=");
}

TEST(SummaryTable, MemoStaysOneField) {
    TableLayout layout;
    layout.memo = true;
    layout.burstId = true;
    // The memo is put in single quotes with inner quotes doubled, line breaks turned into spaces
    // and its comma replaced, so it stays one field.
    const std::string info = FileInfoText(layout, "", "a,b 'q'\r\nnext\nend", 2, 0);
    EXPECT_EQ(CountFields(info), 2) << info;
    EXPECT_EQ(info, "'a\xEF\xBC\x8C"
                    "b ''q'' next end',2");
}

TEST(SummaryTable, NoFileInformationStartsWithTheValue) {
    TableLayout layout;
    // Without file information a line starts directly with the first value, with no leading comma.
    const auto lines = BurstLines(layout, "", {"1.5"});
    EXPECT_EQ(lines[0], "1.5");
}

TEST(SummaryTable, FileIsCp932WithCrLf) {
    testfiles::TempDir dir;
    const std::string path = dir.Path("s.csv");
    SummaryFile f(path, "Mean of 水温 (℃)");
    f.Append({"1,2", "3,4"});
    f.Close();
    EXPECT_EQ(f.DataLines(), 2);
    const std::string bytes = testfiles::ReadAll(path);
    // Every line, the heading included, ends in CRLF and is stored in CP932; ReadTableLines
    // converts it back to UTF-8.
    EXPECT_EQ(bytes, core::Utf8ToCp932("Mean of 水温 (℃)") + "\r\n1,2\r\n3,4\r\n");
    const auto back = ReadTableLines(path);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], "Mean of 水温 (℃)");
}

TEST(SummaryTable, WorkbookHasMemoAndDataWithNumbersAndEmptyCells) {
    testfiles::TempDir dir;
    const std::string path = dir.Path("s.xlsx");
    auto book = workbook::NewWorkbook();
    FillSummaryBook(*book, {"DataFile,Mean of T", "A01.sdf,12.5", "A02.sdf,="}, "line one\nline two");
    book->SaveAs(path);

    auto r = workbook::OpenWorkbook(path);
    ASSERT_GE(r->SheetNames().size(), 2u);
    EXPECT_EQ(r->SheetNames()[0], "memo");
    EXPECT_EQ(r->SheetNames()[1], "data");
    const auto memo = r->ReadSheet(0);
    // Each memo line gets its own row on the memo sheet.
    EXPECT_EQ(memo.At(1, 0).text, "line two");
    const auto data = r->ReadSheet(1);
    EXPECT_EQ(data.At(0, 1).text, "Mean of T");
    EXPECT_EQ(data.At(1, 0).kind, workbook::CellKind::Text);
    const auto& num = data.At(1, 1);
    EXPECT_TRUE(num.kind == workbook::CellKind::Float || num.kind == workbook::CellKind::Integer);
    EXPECT_DOUBLE_EQ(num.kind == workbook::CellKind::Float ? num.number : static_cast<double>(num.integer),
                     12.5);
    // A = value leaves its cell empty, while numbers become numeric cells and file names become
    // text.
    EXPECT_TRUE(data.At(2, 1).IsEmpty());
}

} // namespace
