/*
 * Builds small xlsx packages in a scratch directory from fixture parts, opens them with
 * OpenWorkbook, and checks the SheetData that ReadSheet returns: sheet order, cell kinds, date
 * detection through styles, the used range and its sparse storage. Several cases tamper with the
 * package, with forged entry sizes, padding that unpacks to 96 MiB, or one long shared string
 * named by thousands of cells. These run under a MemoryBudget whose Peak must stay below a bound,
 * and expect a FormatError. Fixture .xls files from WORKBOOK_FIXTURES cover the older format,
 * including damaged ones that must end in an error rather than a crash.
 */
#include "core/workbook/Readers.h"
#include "core/workbook/Workbook.h"
#include "core/workbook/tests/XlsxFixture.h"

#include "core/testing/MemoryBudget.h"
#include "core/workbook/CellText.h"

#include "core/DateTime.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace workbook;

namespace {

// Relationship namespace; the Type attributes below append /worksheet or /chartsheet to it.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Builds a styles part whose cellXfs order is what a cell's s attribute indexes, so s="1" picks
// the second xf given; numFmts holds the custom formats those xf entries name by numFmtId.
std::string Styles(const std::string& numFmts, const std::string& xfs) {
    return R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           "<numFmts>" +
           numFmts +
           "</numFmts>"
           R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
           "<cellXfs>" +
           xfs + "</cellXfs></styleSheet>";
}

// Writes the parts as a zip under the scratch directory and returns its path for OpenWorkbook.
std::string MakeXlsx(const std::string& name, const fixture::Parts& parts) {
    std::string path = fixture::ScratchDir() + "/" + name;
    fixture::WriteZip(path, parts);
    return path;
}

TEST(XlsxReader, ListsWorksheetsInWorkbookOrderWithoutChartSheets) {
    // Relationship ids deliberately out of order, a chart sheet in between.
    fixture::Parts parts = fixture::MinimalXlsx({{"Zeta", ""}, {"Alpha", ""}, {"データ", ""}});
    // Rewrites three parts: workbook.xml lists Zeta, a chart sheet, Alpha and データ with
    // relationship ids out of ascending order, one relationship uses an absolute /xl/ target, and
    // sheet2.xml (Alpha's) gets one value.
    for (auto& [name, xml] : parts) {
        if (name == "xl/workbook.xml")
            xml =
                R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
                kRel +
                R"("><sheets><sheet name="Zeta" sheetId="1" r:id="rId12"/><sheet name="Chart1" sheetId="4" r:id="rId99"/>)"
                R"(<sheet name="Alpha" sheetId="2" r:id="rId10"/><sheet name="データ" sheetId="3" r:id="rId11"/></sheets></workbook>)";
        if (name == "xl/_rels/workbook.xml.rels")
            xml = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                  R"(<Relationship Id="rId10" Type=")" +
                  kRel +
                  R"(/worksheet" Target="worksheets/sheet2.xml"/>)"
                  R"(<Relationship Id="rId11" Type=")" +
                  kRel +
                  R"(/worksheet" Target="/xl/worksheets/sheet3.xml"/>)"
                  R"(<Relationship Id="rId12" Type=")" +
                  kRel +
                  R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
                  R"(<Relationship Id="rId99" Type=")" +
                  kRel + R"(/chartsheet" Target="chartsheets/sheet1.xml"/></Relationships>)";
        // The row says r="1" but the cell says B2; the expected firstRow of 2 shows that the cell
        // reference places the value.
        if (name == "xl/worksheets/sheet2.xml")
            xml =
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="B2"><v>2</v></c></row></sheetData></worksheet>)";
    }
    auto book = OpenWorkbook(MakeXlsx("order.xlsx", parts));
    // The order follows the sheet elements in workbook.xml, not the rId numbers, and the chart
    // sheet is left out.
    EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"Zeta", "Alpha", "データ"}));
    SheetData alpha = book->ReadSheet(1); // sheet2.xml through the absolute and relative targets
    EXPECT_EQ(alpha.firstRow, 2);
    EXPECT_EQ(alpha.firstCol, 2);
    EXPECT_EQ(alpha.At(0, 0).number, 2);
    // With the chart sheet left out only indices 0 to 2 exist, so 3 is out of range.
    EXPECT_THROW(book->ReadSheet(3), core::RangeError);
}

TEST(XlsxReader, CellKindsStringsNumbersBooleansDatesAndErrors) {
    // A plain string, one split over two rich-text runs that must be joined into "rich", and one
    // with a phonetic run that must be left out.
    const std::string sst =
        "<si><t>plain</t></si>"
        "<si><r><t>ri</t></r><r><t>ch</t></r></si>"
        "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>";
    // xf indices 0 to 4 map to number formats 0, 14, 164, 165 and 166, so s="3" selects the
    // quoted-d format and s="4" the [$-411] era format.
    const std::string styles = Styles(
        R"(<numFmt numFmtId="164" formatCode="yyyy/mm/dd hh:mm"/>)"
        R"(<numFmt numFmtId="165" formatCode="0.00&quot;d&quot;"/>)"
        R"(<numFmt numFmtId="166" formatCode="[$-411]ge.m.d"/>)",
        R"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/>)");
    // Row 1 holds the text sources (shared, inline, formula result), row 2 other kinds and a
    // styled empty cell, and row 3 date serials through styles plus an ISO date with t="d".
    const std::string data =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
        R"(<c r="D1" t="inlineStr"><is><t>inline</t></is></c><c r="E1" t="str"><f>A1</f><v>formula text</v></c></row>)"
        R"(<row r="2"><c r="A2"><v>1.5</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#N/A</v></c>)"
        R"(<c r="D2" s="3"><v>2.5</v></c><c r="E2" s="1"/></row>)"
        R"(<row r="3"><c r="A3" s="1"><v>45306</v></c><c r="B3" s="2"><v>45306.5</v></c><c r="C3" s="4"><v>45306</v></c>)"
        R"(<c r="D3" t="d"><v>2024-01-15T06:00:00</v></c><c r="E3" s="1"><v>1</v></c></row>)";
    auto book = OpenWorkbook(MakeXlsx("kinds.xlsx", fixture::MinimalXlsx({{"S", data}}, sst, styles)));
    SheetData s = book->ReadSheet(0);
    ASSERT_EQ(s.rowCount, 3);
    ASSERT_EQ(s.colCount, 5);
    EXPECT_EQ(s.At(0, 0).text, "plain");
    EXPECT_EQ(s.At(0, 1).text, "rich");
    EXPECT_EQ(s.At(0, 2).text, "東京"); // the phonetic reading is no part of the text
    EXPECT_EQ(s.At(0, 3).text, "inline");
    EXPECT_EQ(s.At(0, 4).text, "formula text");
    EXPECT_EQ(s.At(1, 0).kind, CellKind::Float);
    EXPECT_EQ(s.At(1, 0).number, 1.5);
    EXPECT_EQ(s.At(1, 1).kind, CellKind::Bool);
    EXPECT_EQ(s.At(1, 1).integer, 1);
    EXPECT_EQ(s.At(1, 2).kind, CellKind::Error);
    EXPECT_EQ(s.At(1, 3).kind, CellKind::Float); // "d" in quotes is no day field
    EXPECT_TRUE(s.At(1, 4).IsEmpty());           // styled but without a value
    const double jan15 = core::EncodeDateTime(2024, 1, 15);
    EXPECT_EQ(s.At(2, 0).kind, CellKind::Date);
    // Serial 45306 under built-in format 14 reads as a Date equal to EncodeDateTime(2024, 1, 15);
    // 45306.5 under the custom yyyy/mm/dd hh:mm format adds noon.
    EXPECT_DOUBLE_EQ(s.At(2, 0).number, jan15);
    EXPECT_EQ(s.At(2, 1).kind, CellKind::Date);
    EXPECT_DOUBLE_EQ(s.At(2, 1).number, jan15 + 0.5);
    EXPECT_EQ(s.At(2, 2).kind, CellKind::Date);
    // The t="d" cell carries 2024-01-15T06:00:00 as text, which becomes the same day plus 0.25 (6
    // of 24 hours).
    EXPECT_DOUBLE_EQ(s.At(2, 3).number, jan15 + 0.25);
    EXPECT_DOUBLE_EQ(s.At(2, 4).number, core::EncodeDateTime(1900, 1, 1)); // serial 1 is 1 January 1900
}

TEST(XlsxReader, UsedRangeStartsAtTheFirstFilledCell) {
    // C5 and E7 span rows 5 to 7 and columns C to E, a 3x3 range whose middle stays empty.
    const std::string data =
        R"(<row r="5"><c r="C5"><v>1</v></c></row><row r="7"><c r="E7"><v>9</v></c></row>)";
    auto book = OpenWorkbook(MakeXlsx("c5.xlsx", fixture::MinimalXlsx({{"S", data}})));
    SheetData s = book->ReadSheet(0);
    EXPECT_EQ(s.firstRow, 5);
    EXPECT_EQ(s.firstCol, 3);
    EXPECT_EQ(s.rowCount, 3);
    EXPECT_EQ(s.colCount, 3);
    EXPECT_EQ(s.At(0, 0).number, 1);
    EXPECT_EQ(s.At(2, 2).number, 9); // the bottom-right corner is inside the range
    EXPECT_TRUE(s.At(1, 1).IsEmpty());
}

// Two cells at opposite corners of a sheet span 49 million cells: memory
// follows the two cells, not the range, and so does the grid made of it.
TEST(XlsxReader, FarApartCellsTakeTheMemoryOfTwoCells) {
    // XFD is column 16384, so A1 and XFD3000 bound 3000 x 16384 = 49,152,000 cells, of which
    // present must hold only the two filled ones.
    const std::string data =
        R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="3000"><c r="XFD3000" t="inlineStr"><is><t>far</t></is></c></row>)";
    auto book = OpenWorkbook(MakeXlsx("corners.xlsx", fixture::MinimalXlsx({{"S", data}})));
    // The budget starts after opening, so it measures ReadSheet and SheetToGrid; even at one byte
    // per cell a dense range would exceed 16 MiB.
    testfiles::MemoryBudget budget(16u << 20);
    SheetData s = book->ReadSheet(0);
    EXPECT_EQ(s.rowCount, 3000);
    EXPECT_EQ(s.colCount, 16384);
    EXPECT_EQ(s.present.size(), 2u);
    EXPECT_EQ(s.At(0, 0).number, 1);
    EXPECT_EQ(s.At(2999, 16383).text, "far");
    EXPECT_TRUE(s.At(1500, 8000).IsEmpty());
    GridTable g = SheetToGrid(s, 1, 1, false);
    // The fixed counts of 1 are kept and no labels are added, so grid coordinates match the
    // sheet-relative ones and Cell(16383, 2999) is the far corner.
    EXPECT_EQ(g.Cell(16383, 2999), "far");
    EXPECT_LT(budget.Peak(), 16u << 20);
}

// A package that states a part far larger than it holds is refused without
// setting aside the stated size.
TEST(XlsxReader, PartSizesAreNotTakenOnTrust) {
    fixture::Parts parts = fixture::MinimalXlsx({{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}});
    const std::string path = MakeXlsx("stated.xlsx", parts);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The uncompressed size of every entry in the central directory: 1 GiB - 1.
    for (std::size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4) {
        const uint32_t huge = (1u << 30) - 1;
        std::memcpy(&bytes[at + 24], &huge, 4);
    }
    { std::ofstream(path, std::ios::binary) << bytes; }
    // The budget starts after the file is rewritten, so only opening and reading count, against a
    // stated size of about 1 GiB.
    testfiles::MemoryBudget budget(64u << 20);
    // Either OpenWorkbook or ReadSheet may throw; both sit in one block so the refusal is not tied
    // to either.
    EXPECT_THROW(
        {
            auto book = OpenWorkbook(path);
            book->ReadSheet(0);
        },
        core::FormatError);
    EXPECT_LT(budget.Peak(), 64u << 20);
}

// A small package that unpacks to far more than its cells need (a
// decompression bomb): the reading stops at a size that follows the cells
// found and the packed size, with a message that says why, in a small
// memory budget.
TEST(XlsxReader, PartsThatUnpackFarBeyondTheirCellsAreRefused) {
    // 96 MiB of spaces exceeds the 64 MiB budget by itself, so reading a whole padded part into
    // memory would break the bound.
    const std::string padding(96u << 20, ' ');
    const std::string cells = R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)";
    // One case pads the sheet after its cells, the other pads the one shared string that the sheet
    // names.
    const struct {
        const char* name;
        fixture::Parts parts;
    } cases[] = {
        {"sheet.xlsx", fixture::MinimalXlsx({{"S", cells + padding}})},
        {"strings.xlsx", fixture::MinimalXlsx({{"S", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"}},
                                              "<si><t>" + padding + "</t></si>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeXlsx(c.name, c.parts);
        testfiles::MemoryBudget budget(64u << 20);
        try {
            auto book = OpenWorkbook(path);
            book->ReadSheet(0);
            ADD_FAILURE() << "read";
        } catch (const core::FormatError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("展開後の大きさ"), std::string::npos) << m;
            EXPECT_NE(m.find(path), std::string::npos) << m;
        }
        EXPECT_LT(budget.Peak(), 64u << 20);
    }
    // The same cells without the padding read as usual.
    auto book = OpenWorkbook(MakeXlsx("plain.xlsx", fixture::MinimalXlsx({{"S", cells}})));
    // Without padding the same cells read back, so the refusal comes from the padding alone.
    EXPECT_EQ(book->ReadSheet(0).At(0, 1).number, 2);
}

// A small package whose cells all name one long shared string would take
// a copy of it per cell: the cells found are held to a memory bound and the
// sheet is refused when it is reached, long before memory runs out.
TEST(XlsxReader, CellsTakingFarMoreMemoryThanThePackageAreRefused) {
    std::string cells;
    // 12000 rows, each with one cell without a reference naming shared string 0 of 32000
    // characters; a copy per cell would total 12000 x 32000 = 384,000,000 bytes, about 366 MiB.
    for (int r = 1; r <= 12000; ++r)
        cells += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
    const std::string path =
        MakeXlsx("strings-bomb.xlsx",
                 fixture::MinimalXlsx({{"S", cells}}, "<si><t>" + std::string(32000, 'x') + "</t></si>"));
    // 512 MiB is only the ceiling; the tighter check is a Peak under 300 MiB once the sheet has
    // been refused.
    testfiles::MemoryBudget budget(512u << 20);
    try {
        OpenWorkbook(path)->ReadSheet(0);
        ADD_FAILURE() << "read";
    } catch (const core::FormatError& e) {
        const std::string m = e.what();
        // The message must hold the phrase saying the sheet is too large to read, and the path.
        EXPECT_NE(m.find("シートが大きすぎて読めません"), std::string::npos) << m;
        EXPECT_NE(m.find(path), std::string::npos) << m;
    }
    EXPECT_LT(budget.Peak(), 300u << 20);
}

TEST(XlsxReader, CellsWithoutReferencesFollowEachOtherAndEmptySheetIsA1) {
    // Cells without r take the next column of their row, and rows follow each other; the bare <c/>
    // still takes a column, which puts 4 at (1, 1).
    const std::string data = R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c/><c><v>4</v></c></row>)";
    auto book = OpenWorkbook(MakeXlsx("norefs.xlsx", fixture::MinimalXlsx({{"S", data}, {"Empty", ""}})));
    SheetData s = book->ReadSheet(0);
    EXPECT_EQ(s.rowCount, 2);
    EXPECT_EQ(s.colCount, 2);
    EXPECT_EQ(s.At(1, 1).number, 4);
    SheetData e = book->ReadSheet(1);
    // A sheet with no cells still reports a 1x1 range at A1, with that cell empty.
    EXPECT_EQ(e.rowCount, 1);
    EXPECT_EQ(e.colCount, 1);
    EXPECT_TRUE(e.At(0, 0).IsEmpty());
}

TEST(XlsxReader, Date1904System) {
    fixture::Parts parts = fixture::MinimalXlsx({{"S", R"(<row r="1"><c r="A1" s="1"><v>0</v></c></row>)"}},
                                                "", Styles("", R"(<xf numFmtId="0"/><xf numFmtId="14"/>)"));
    for (auto& [name, xml] : parts)
        if (name == "xl/workbook.xml")
            xml.replace(xml.find("<sheets>"), 8, "<workbookPr date1904=\"1\"/><sheets>");
    auto book = OpenWorkbook(MakeXlsx("1904.xlsx", parts));
    // Under the 1904 system serial 0 is 1 January 1904.
    EXPECT_DOUBLE_EQ(book->ReadSheet(0).At(0, 0).number, core::EncodeDateTime(1904, 1, 1));
}

TEST(XlsxReader, RefusesDamagedOrMissingFiles) {
    std::string dir = fixture::ScratchDir();
    // A missing file gives a FileError; files that exist but are no readable workbook give a
    // FormatError.
    EXPECT_THROW(OpenWorkbook(dir + "/missing.xlsx"), core::FileError);
    std::ofstream(dir + "/text.xlsx") << "not a zip";
    EXPECT_THROW(OpenWorkbook(dir + "/text.xlsx"), core::FormatError);
    // No table.csv is written here, yet a FormatError is expected rather than the FileError of a
    // missing file.
    EXPECT_THROW(OpenWorkbook(dir + "/table.csv"), core::FormatError);
    fixture::WriteZip(dir + "/nobook.xlsx", {{"hello.txt", "x"}});
    // A zip without workbook parts is refused at open, while the broken packages below open and
    // fail only in ReadSheet.
    EXPECT_THROW(OpenWorkbook(dir + "/nobook.xlsx"), core::FormatError);
    auto book = OpenWorkbook(MakeXlsx(
        "badsst.xlsx", fixture::MinimalXlsx({{"S", R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)"}})));
    EXPECT_THROW(book->ReadSheet(0), core::FormatError);
    auto bad = OpenWorkbook(
        MakeXlsx("badxml.xlsx", fixture::MinimalXlsx({{"S", R"(<row r="1"><c r="A1"><v>1</v></row>)"}})));
    EXPECT_THROW(bad->ReadSheet(0), core::FormatError);
    // A1 and XFD1048576 span the whole sheet, 1048576 x 16384 cells; unlike the 3000-row corners
    // above, this range is refused.
    auto huge = OpenWorkbook(MakeXlsx(
        "huge.xlsx",
        fixture::MinimalXlsx(
            {{"S",
              R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"}})));
    EXPECT_THROW(huge->ReadSheet(0), core::FormatError);
}

TEST(IsDateFormat, BuiltInIdsAndFormatCodes) {
    // Built-in ids are judged by id alone: 14, 22, 31 and 57 are dates; 0, 2 and 49 are not. For
    // custom id 164 the code decides: [h] counts, while colour brackets, quoted or
    // backslash-escaped letters, the E of scientific notation and a date found only in a later
    // ;-section do not. A [$-411] prefix before an era date still counts.
    struct Case {
        int id;
        const char* code;
        bool date;
    } cases[] = {
        {0, "", false},           {14, "", true},
        {22, "", true},           {2, "", false},
        {31, "", true},           {49, "", false},
        {57, "", true},           {164, "yyyy/m/d", true},
        {164, "hh:mm", true},     {164, "[h]", true},
        {164, "0.00", false},     {164, "[Red]0.0", false},
        {164, "\"day\"0", false}, {164, "General", false},
        {164, "0.00E+00", false}, {164, "0;[Red]yyyy", false},
        {164, "\\d0", false},     {164, "[$-411]ge.m.d", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDateFormat(c.id, c.code), c.date) << c.id << " " << c.code;
}

TEST(XlsReader, SheetsUsedRangeAndValuesOfAnOldWorkbook) {
    // A three-sheet fixture in the older binary format; its second sheet's range also starts at
    // C5.
    auto book = OpenWorkbook(std::string(WORKBOOK_FIXTURES) + "/three-sheets.xls");
    EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"first", "second", "データ"}));
    SheetData s = book->ReadSheet(1);
    EXPECT_EQ(s.firstRow, 5);
    EXPECT_EQ(s.firstCol, 3);
    EXPECT_EQ(s.rowCount, 3);
    EXPECT_EQ(s.colCount, 3);
    EXPECT_EQ(s.At(0, 0).text, "head");
    EXPECT_DOUBLE_EQ(s.At(0, 1).number, 3.14159265358979);
    // The older format may hold 12345 as an integer or a float, so both kinds are accepted and
    // compared as a double.
    EXPECT_TRUE(s.At(1, 0).kind == CellKind::Integer || s.At(1, 0).kind == CellKind::Float);
    EXPECT_EQ(s.At(1, 0).kind == CellKind::Integer ? static_cast<double>(s.At(1, 0).integer)
                                                   : s.At(1, 0).number,
              12345);
    EXPECT_EQ(s.At(1, 1).kind, CellKind::Date);
    EXPECT_DOUBLE_EQ(s.At(1, 1).number, core::EncodeDateTime(2024, 1, 15));
    // The last cell of the 3x3 range carries a time, 12:30 on the same day.
    EXPECT_DOUBLE_EQ(s.At(2, 2).number, core::EncodeDateTime(2024, 1, 15, 12, 30));
    EXPECT_EQ(book->ReadSheet(2).At(0, 0).text, "日本語");
    EXPECT_THROW(OpenWorkbook(std::string(WORKBOOK_FIXTURES) + "/missing.xls"), core::FileError);
}

// A file named .xls that is no workbook is refused in Japanese, naming the
// file once, without the library's own code.
TEST(XlsReader, AFileThatIsNoWorkbookIsRefusedInJapanese) {
    const std::string path = ::testing::TempDir() + "not-a-book.xls";
    std::ofstream(path, std::ios::binary) << "this is not a workbook\r\n";
    try {
        (void)OpenWorkbook(path);
        ADD_FAILURE() << "opened";
    } catch (const core::FormatError& e) {
        const std::string what = e.what();
        // The path must appear exactly once, which holds when find and rfind agree and find
        // succeeds; "(-" would be a negative library code in parentheses.
        EXPECT_NE(what.find("Excelファイル（.xls）として読めません"), std::string::npos) << what;
        EXPECT_EQ(what.find(path), what.rfind(path)) << what;
        EXPECT_NE(what.find(path), std::string::npos) << what;
        EXPECT_EQ(what.find("(-"), std::string::npos) << what;
    }
    // Removes the file so that later runs start without it.
    std::remove(path.c_str());
}

// Damaged workbooks that make the .xls library read past its buffers or claim
// sheets of hundreds of megabytes: each gives the suite's own error (or its
// sheets), and this process goes on with the next one.
TEST(XlsReader, DamagedWorkbooksEndInAnErrorNotACrash) {
    const std::string dir = std::string(WORKBOOK_FIXTURES) + "/damaged/";
    // Each damaged fixture may fail at opening or on any one sheet; only FormatError is caught, so
    // any other exception or a crash fails the test.
    for (const char* name : {"overread-1.xls", "overread-2.xls", "overread-3.xls", "huge-claim-2.xls"}) {
        SCOPED_TRACE(name);
        try {
            auto book = OpenWorkbook(dir + name);
            for (int i = 0; i < static_cast<int>(book->SheetNames().size()); ++i) {
                try {
                    (void)book->ReadSheet(i);
                } catch (const core::FormatError&) {
                }
            }
        } catch (const core::FormatError&) {
        }
    }
    // The good workbook still reads after them.
    EXPECT_EQ(OpenWorkbook(std::string(WORKBOOK_FIXTURES) + "/three-sheets.xls")->SheetNames().size(), 3u);
}

} // namespace
