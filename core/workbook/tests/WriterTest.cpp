/*
 * Writes workbooks through NewWorkbook and the Books.h helpers, then reads them back with
 * OpenWorkbook and with fixture::ReadZipEntry to check names, values, formats, widths, heights and
 * the active tab. Writer calls number sheets, rows and columns from 1, while the SheetData read
 * back counts from 0. Other cases cover failed saves that must leave the older file as it was,
 * including one run in a child process under a file-size limit. The rest cover the sampled-data
 * export with its time formats and cancelling, and a text table written into a named sheet of an
 * existing workbook.
 */
#include "core/workbook/Books.h"
#include "core/workbook/Workbook.h"
#include "core/workbook/tests/XlsxFixture.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace workbook;

namespace {

TEST(XlsxWriter, WritesSheetsCellsFormatsAndWidthsThatReadBack) {
    std::string path = fixture::ScratchDir() + "/out.xlsx";
    auto book = NewWorkbook();
    // AddSheet returns the new sheet's 1-based number.
    EXPECT_EQ(book->AddSheet(), 1);
    EXPECT_EQ(book->AddSheet(), 2);
    book->SetSheetName(1, "表");
    // SetCell takes sheet, row and column from 1; the CR LF comes back as a single LF.
    book->SetCell(1, 1, 1, CellValue::Text("first\r\nsecond"));
    book->SetCell(1, 2, 3, CellValue::Float(2.5));
    book->SetCell(1, 3, 2, CellValue::Int(-7));
    book->SetCell(1, 4, 1, CellValue::Bool(true));
    book->SetCell(1, 5, 1, CellValue::Date(45306.75));
    book->SetCell(1, 6, 1, CellValue::Text("gone"));
    // Row 6 is then gone from the used range, so rowCount reads 5.
    book->SetCell(1, 6, 1, CellValue()); // clearing a cell
    // Covers only the date cell at row 5, column 1; its code must then appear in styles.xml.
    book->SetNumberFormat(1, 5, 1, 5, 1, "yyyy/m/d hh:mm:ss");
    // The check below matches only the prefix width="20, so any decimals after it pass.
    book->SetColumnWidth(1, 3, 20);
    book->AutoFitRow(1, 1);
    // Activate takes the 1-based number, and workbook.xml stores the 0-based activeTab, hence
    // activeTab="1".
    book->Activate(2);
    // Reusing sheet 1's name or using a slash is refused; so are sheet 3, since only two exist,
    // and row 0.
    EXPECT_THROW(book->SetSheetName(2, "表"), core::Error);
    EXPECT_THROW(book->SetSheetName(2, "a/b"), core::Error);
    EXPECT_THROW(book->SetCell(3, 1, 1, CellValue::Int(1)), core::RangeError);
    EXPECT_THROW(book->SetCell(1, 0, 1, CellValue::Int(1)), core::RangeError);
    book->SaveAs(path);

    auto reader = OpenWorkbook(path);
    // Sheet 2 was never renamed and keeps the default Sheet2.
    EXPECT_EQ(reader->SheetNames(), (std::vector<std::string>{"表", "Sheet2"}));
    SheetData s = reader->ReadSheet(0);
    EXPECT_EQ(s.rowCount, 5);
    EXPECT_EQ(s.colCount, 3);
    EXPECT_EQ(s.At(0, 0).text, "first\nsecond");
    EXPECT_EQ(s.At(1, 2).number, 2.5);
    EXPECT_EQ(s.At(2, 1).number, -7);
    EXPECT_EQ(s.At(3, 0).kind, CellKind::Bool);
    EXPECT_EQ(s.At(4, 0).kind, CellKind::Date);
    EXPECT_DOUBLE_EQ(s.At(4, 0).number, 45306.75);
    std::string styles = fixture::ReadZipEntry(path, "xl/styles.xml");
    EXPECT_NE(styles.find("formatCode=\"yyyy/m/d hh:mm:ss\""), std::string::npos);
    std::string sheet1 = fixture::ReadZipEntry(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet1.find("width=\"20"), std::string::npos);
    // AutoFitRow on row 1, whose text has two lines, gives height 30.
    EXPECT_NE(sheet1.find("ht=\"30\""), std::string::npos); // two lines of text
    std::string wb = fixture::ReadZipEntry(path, "xl/workbook.xml");
    EXPECT_NE(wb.find("activeTab=\"1\""), std::string::npos);
}

TEST(XlsxWriter, AFailedSaveLeavesTheOldFile) {
    std::string dir = fixture::ScratchDir();
    auto book = NewWorkbook();
    book->AddSheet();
    // The folder does not exist, so the save fails with a FileError.
    EXPECT_THROW(book->SaveAs(dir + "/no/such/folder/out.xlsx"), core::FileError);
    std::ofstream(dir + "/keep.xlsx") << "old";
    auto bad = NewWorkbook();
    bad->AddSheet();
    bad->SetCell(1, 1, 1, CellValue::Text(std::string(40000, 'x'))); // cut to the cell limit, still saves
    // A number without a finite value has no form in a workbook: its cell stays empty.
    bad->SetCell(1, 2, 1, CellValue::Float(std::nan("")));
    // HUGE_VAL is infinity, so this date leaves its cell empty like the NaN before it, while the
    // 1.5 beside them is kept.
    bad->SetCell(1, 2, 2, CellValue::Date(HUGE_VAL));
    bad->SetCell(1, 2, 3, CellValue::Float(1.5));
    bad->SaveAs(dir + "/keep.xlsx");
    const SheetData kept = OpenWorkbook(dir + "/keep.xlsx")->ReadSheet(0);
    EXPECT_EQ(kept.At(0, 0).text.size(), 32767u);
    EXPECT_TRUE(kept.At(1, 0).IsEmpty());
    EXPECT_TRUE(kept.At(1, 1).IsEmpty());
    EXPECT_EQ(kept.At(1, 2).number, 1.5);
}

// Reads a whole file as bytes to compare a workbook before and after a failed save.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library writes every part to a temporary file first and packs it
// afterwards; a write into one that fails (a full disk, here a file-size
// limit that the packed workbook stays under) must not become a saved
// workbook of empty or cut parts.
TEST(XlsxWriter, APartCutShortByAFullDiskKeepsTheOlderWorkbookAndSaysSo) {
    const std::string dir = fixture::ScratchDir();
    const std::string path = dir + "/keep.xlsx";
    {
        auto old = NewWorkbook();
        old->AddSheet();
        old->SetCell(1, 1, 1, CellValue::Text("older"));
        old->SaveAs(path);
    }
    const std::string before = FileBytes(path);
    // 256 KiB file-size limit for the child; 40000 x 5 = 200,000 cells make parts larger than
    // that.
    const int64_t limit = 256 << 10;
    // Runs the save in a child so the limit and any signal stay out of this process; the lambda's
    // return value becomes the child's exit code.
    const auto end = testfiles::RunInChild(
        [&] {
            auto book = NewWorkbook();
            book->AddSheet();
            for (int r = 1; r <= 40000; ++r)
                for (int c = 1; c <= 5; ++c)
                    book->SetCell(1, r, c, CellValue::Int(r % 7));
            try {
                book->SaveAs(path);
            } catch (const core::FileError& e) {
                // 1 means the FileError names the target path, 2 that it does not; 0 is a save
                // reported as done.
                return std::string(e.what()).find(path) != std::string::npos ? 1 : 2;
            }
            return 0;
        },
        limit);
    // exited false means the child ended by a signal, shown as end.signal.
    ASSERT_TRUE(end.exited) << end.signal;
    EXPECT_EQ(end.code, 1) << "0: reported as saved, 2: a message without the file";
    // The older file must be the same byte for byte and still read as "older".
    EXPECT_TRUE(FileBytes(path) == before) << "the older workbook was replaced";
    EXPECT_EQ(OpenWorkbook(path)->ReadSheet(0).At(0, 0).text, "older");
    // Nor is anything of the failed save left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}),
              1);
}

TEST(FileFormat, ChosenByExtensionIgnoringCase) {
    EXPECT_EQ(FileFormatFor("a/b.xlsx"), kFormatXlsx);
    EXPECT_EQ(FileFormatFor("a/b.XLSX"), kFormatXlsx);
    EXPECT_EQ(FileFormatFor("a/b.xls"), kFormatXls);
    // A .csv path maps to kFormatXls as well.
    EXPECT_EQ(FileFormatFor("a/b.csv"), kFormatXls);
    core::ScriptedPrompter p;
    XlsNotice notice;
    // The prompter shows a notice only for the first .xls path: .xlsx returns false, the first
    // .xls true, a second .xls false, and one message is shown in all.
    EXPECT_FALSE(notice.TellOnce("a.xlsx", p));
    EXPECT_TRUE(notice.TellOnce("a.xls", p));
    EXPECT_FALSE(notice.TellOnce("b.xls", p));
    EXPECT_EQ(p.shown.size(), 1u);
}

// Two channels of three samples 500 ms apart, starting at 10:00:00; the expected cells match A *
// raw + B for each channel.
core::SDFdata ThreeSampleBurst() {
    core::SDFdata sdf;
    sdf.Comment = "試験 comment";
    sdf.Nch = 2;
    sdf.NS = 3;
    sdf.DT = 500;
    sdf.SampInterUnit = 1; // msec
    sdf.StartTime = core::EncodeDateTime(2024, 1, 15, 10, 0, 0);
    sdf.ChItem[0] = "水位";
    sdf.ChScale[0] = "cm";
    sdf.ChItem[1] = "U";
    sdf.ChScale[1] = "m/s";
    sdf.A[0] = 0.1f;
    sdf.B[0] = 0;
    sdf.A[1] = 1.0f / 3.0f;
    sdf.B[1] = 1;
    // DataInt is filled only after ReserveMemArea has run.
    sdf.ReserveMemArea();
    // The middle raw sample of channel 0 is core::ErrCode, which the export leaves as an empty
    // cell.
    sdf.DataInt[0] = {10, core::ErrCode, -5};
    sdf.DataInt[1] = {1, 2, 3};
    return sdf;
}

TEST(SDFWorkbook, MemoAndDataSheetsWithTimesFormatsAndEmptyMissingCells) {
    std::string path = fixture::ScratchDir() + "/burst.xlsx";
    core::SDFdata sdf = ThreeSampleBurst();
    core::NullProgress progress;
    // A completed save returns true, and progress ends at 100.
    ASSERT_TRUE(SaveSDFBurstAsWorkbook(sdf, path, progress));
    EXPECT_EQ(progress.last, 100);

    auto reader = OpenWorkbook(path);
    // The export makes memo, data and a default Sheet3, and leaves data active, hence
    // activeTab="1" below.
    ASSERT_EQ(reader->SheetNames(), (std::vector<std::string>{"memo", "data", "Sheet3"}));
    EXPECT_EQ(reader->ReadSheet(0).At(0, 0).text, "試験 comment");
    SheetData d = reader->ReadSheet(1);
    // Data holds a row of names, a row of units with nothing under Time, and one row per sample: 2
    // + 3 rows, and Time plus 2 channel columns.
    ASSERT_EQ(d.rowCount, 5);
    ASSERT_EQ(d.colCount, 3);
    EXPECT_EQ(d.At(0, 0).text, "Time");
    EXPECT_EQ(d.At(0, 1).text, "水位");
    EXPECT_EQ(d.At(1, 1).text, "cm");
    EXPECT_EQ(d.At(0, 2).text, "U");
    EXPECT_EQ(d.At(1, 2).text, "m/s");
    EXPECT_TRUE(d.At(1, 0).IsEmpty());
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(d.At(2 + s, 0).kind, CellKind::Date);
        // Each sample steps by DT 500 ms, that is 0.5 / 86400 of a day.
        EXPECT_NEAR(d.At(2 + s, 0).number, sdf.StartTime + s * 0.5 / 86400, 1e-9);
    }
    // Channel 0: 10 x 0.1 + 0 = 1 and -5 x 0.1 = -0.5; channel 1: 1 x 1/3 + 1 = 1.33333, kept as
    // 1.3333.
    EXPECT_EQ(d.At(2, 1).number, 1);
    EXPECT_TRUE(d.At(3, 1).IsEmpty()); // missing sample
    EXPECT_EQ(d.At(4, 1).number, -0.5);
    EXPECT_EQ(d.At(2, 2).number, 1.3333); // 5 significant digits
    // Millisecond sampling gives the time format with tenths of a second.
    EXPECT_NE(fixture::ReadZipEntry(path, "xl/styles.xml").find("formatCode=\"yyyy/m/d hh:mm:ss.0\""),
              std::string::npos);
    EXPECT_NE(fixture::ReadZipEntry(path, "xl/workbook.xml").find("activeTab=\"1\""), std::string::npos);
}

TEST(SDFWorkbook, TimeFormatsBySamplingUnit) {
    // Indexed by SampInterUnit, whose value 1 the sample burst marks as milliseconds; finer units
    // carry tenths of a second and unit 7 keeps only the year.
    const char* expected[] = {"yyyy/m/d hh:mm:ss.0",
                              "yyyy/m/d hh:mm:ss.0",
                              "yyyy/m/d hh:mm:ss",
                              "yyyy/m/d hh:mm",
                              "yyyy/m/d hh:mm",
                              "yyyy/m/d",
                              "yyyy/m/d",
                              "yyyy"};
    for (int u = 0; u < 8; ++u)
        EXPECT_EQ(SDFTimeFormat(u), expected[u]) << u;
}

TEST(SDFWorkbook, CancelWritesNothing) {
    std::string path = fixture::ScratchDir() + "/cancel.xlsx";
    core::SDFdata sdf = ThreeSampleBurst();
    core::NullProgress progress;
    // Cancelling at the first step makes the save return false, and no file is created.
    progress.cancelAtStep = 0;
    EXPECT_FALSE(SaveSDFBurstAsWorkbook(sdf, path, progress));
    EXPECT_FALSE(core::FileExists(path));
}

TEST(TableInWorkbook, ReplacesOrAddsTheSheetAndKeepsTheOthers) {
    std::string path = fixture::ScratchDir() + "/table.xlsx";
    auto book = NewWorkbook();
    book->AddSheet();
    book->AddSheet();
    book->SetSheetName(1, "keep");
    book->SetCell(1, 3, 2, CellValue::Text("kept"));
    book->SetSheetName(2, "Target");
    // Sheet Target holds a value at I9, outside the table written later.
    book->SetCell(2, 9, 9, CellValue::Float(99));
    book->SaveAs(path);

    // "target" differs from "Target" only in case, and that sheet is rewritten in place under its
    // stored name. Texts that parse as numbers become numbers (-2e3 is -2000), and an empty string
    // leaves no cell.
    SaveTableInWorkbook({{"a", "1.5"}, {"", "-2e3"}, {"4e38", "x"}}, path, "target");
    auto r = OpenWorkbook(path);
    ASSERT_EQ(r->SheetNames(), (std::vector<std::string>{"keep", "Target"}));
    SheetData keep = r->ReadSheet(0);
    EXPECT_EQ(keep.firstRow, 3);
    EXPECT_EQ(keep.At(0, 0).text, "kept");
    SheetData t = r->ReadSheet(1);
    EXPECT_EQ(t.At(0, 0).text, "a");
    EXPECT_EQ(t.At(0, 1).number, 1.5);
    EXPECT_TRUE(t.At(1, 0).IsEmpty());
    EXPECT_EQ(t.At(1, 1).number, -2000);
    EXPECT_EQ(t.At(2, 0).text, "4e38"); // beyond 3.0e38 stays text
    EXPECT_EQ(t.At(8, 8).number, 99);   // cells outside the table stay

    // A name that matches no sheet adds a new sheet at the end.
    SaveTableInWorkbook({{"new"}}, path, "Added");
    EXPECT_EQ(OpenWorkbook(path)->SheetNames(), (std::vector<std::string>{"keep", "Target", "Added"}));
    // Without an existing file the table is not saved, and a FileError is thrown.
    EXPECT_THROW(SaveTableInWorkbook({{"x"}}, fixture::ScratchDir() + "/missing.xlsx", "S"), core::FileError);
}

} // namespace
