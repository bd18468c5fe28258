/*
 * Drives the TFrmExcel sheet dialog against small xlsx workbooks written to a scratch folder. The
 * tests check how it picks a sheet, fills its string grid from the used range, reports progress,
 * runs modally and writes sheets back out. Each workbook is built by Xlsx from fixture sheets
 * whose rows are made with Inline, so every text cell carries its own string. A modal run is ended
 * by a zero-delay single-shot timer queued before the call that shows the dialog, so its lambda
 * runs inside the dialog's event loop. RecordingProgress takes the place of the progress window so
 * its captions and final visibility can be checked.
 */
#include "core/testing/MemoryBudget.h"
#include "core/ui/SheetView.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmExcel.h"
#include "core/workbook/tests/XlsxFixture.h"

#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/workbook/Workbook.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Only dereferences qApp, so the QApplication must exist before any test calls it.
QApplication& App() {
    return *qApp;
} // created by the GUI test main()

// Records the captions and whether the window was left open.
struct RecordingProgress : core::ProgressSink {
    // Appends each caption in call order and marks the window shown. Hide clears the flag, so
    // shown being false at the end means Hide came after the last Reset.
    void Reset(const std::string& caption) override {
        captions.push_back(caption);
        shown = true;
    }
    void BarPosition(int) override {}
    // Never reports a cancel, so a load always runs to its end.
    bool IsCancelled() const override { return false; }
    void Hide() override { shown = false; }
    std::vector<std::string> captions;
    bool shown = false;
};

// Writes the sheets, in the order given and with names that may repeat, into one workbook at
// ScratchDir/name and returns that full path.
std::string Xlsx(const std::string& name, const std::vector<fixture::Sheet>& sheets) {
    std::string path = fixture::ScratchDir() + "/" + name;
    fixture::WriteZip(path, fixture::MinimalXlsx(sheets));
    return path;
}

// The text is pasted into the XML as it is, so it must not hold markup characters. The ref, such
// as "C5", alone places the cell.
std::string Inline(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Sheets 0 and 2 share the name "Same". Combo index 2 and the text "second" show that the later
// one is chosen. The progress captions come in order, first opening and then reading, and a name
// no sheet has makes LoadExcelSheet return false.
TEST(TFrmExcel, LoadExcelSheetTakesTheLaterOfEqualNames) {
    App();
    std::string path = Xlsx(
        "same.xlsx", {{"Same", "<row r=\"1\">" + Inline("A1", "first") + "</row>"},
                      {"Other", ""},
                      {"Same", "<row r=\"1\">" + Inline("A1", "second") + Inline("B1", "x") + "</row>"}});
    RecordingProgress progress;
    TFrmExcel form(nullptr, &progress, nullptr);
    ASSERT_TRUE(form.LoadExcelSheet(path, "Same"));
    EXPECT_EQ(form.ComboBoxSheet->currentIndex(), 2);
    EXPECT_EQ(form.StringGrid1->Cells(0, 0), QString("second"));
    EXPECT_EQ(form.windowTitle(), QString("エクセル・シートの選択－same.xlsx"));
    EXPECT_EQ(progress.captions,
              (std::vector<std::string>{"ファイルを開いています...", "シートの読み込み中..."}));
    EXPECT_FALSE(progress.shown);
    EXPECT_FALSE(form.LoadExcelSheet(path, "None"));
}

// The used range starts at C5, so grid cell (0,0) is C5. Columns C..D and rows 5..6 give a 2×2
// grid.
TEST(TFrmExcel, UsedRangeFromC5FillsTheGridFromItsFirstCell) {
    App();
    std::string path =
        Xlsx("c5.xlsx", {{"S", "<row r=\"5\">" + Inline("C5", "c5") + Inline("D5", "d5") +
                                   "</row>"
                                   "<row r=\"6\"><c r=\"C6\"><v>3.14159265358979</v></c></row>"}});
    TFrmExcel form(nullptr, nullptr, nullptr);
    ASSERT_TRUE(form.LoadExcelSheet(path, "S"));
    EXPECT_EQ(form.StringGrid1->ColCount(), 2);
    EXPECT_EQ(form.StringGrid1->RowCount(), 2);
    EXPECT_EQ(form.StringGrid1->Cells(0, 0), QString("c5"));
    EXPECT_EQ(form.StringGrid1->Cells(0, 1), QString("3.14159265358979"));
    EXPECT_EQ(form.EditRowCount->text(), QString("2"));
    TStringGrid other;
    // Read through ReadExcelSheet with these arguments, the number lands at (0,1) rounded to six
    // decimals. The dialog's own grid keeps the full stored text.
    ASSERT_TRUE(form.ReadExcelSheet(other, 1, 1, true));
    EXPECT_EQ(other.Cells(0, 1), QString("3.141593"));
}

TEST(TFrmExcel, ShowExcelDataOfOneCellThenUpdateTheSheet) {
    App();
    std::string path = Xlsx("one.xlsx", {{"S", "<row r=\"1\">" + Inline("A1", "only") + "</row>"}});
    TFrmExcel form(nullptr, nullptr, nullptr);
    // Before the read button the grid is the bare 1×1 cell with no fixed rows or columns. After
    // it, a header row and a header column labelled C1 and R1 are added, which makes the grid 2×2
    // with the data at (1,1).
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_EQ(form.StringGrid1->ColCount(), 1);
        EXPECT_EQ(form.StringGrid1->RowCount(), 1);
        EXPECT_EQ(form.StringGrid1->FixedCols(), 0);
        EXPECT_EQ(form.StringGrid1->FixedRows(), 0);
        QTest::mouseClick(form.ButtonReadExcelSheet, Qt::LeftButton);
        EXPECT_EQ(form.StringGrid1->ColCount(), 2);
        EXPECT_EQ(form.StringGrid1->RowCount(), 2);
        EXPECT_EQ(form.StringGrid1->Cells(1, 0), QString("C1"));
        EXPECT_EQ(form.StringGrid1->Cells(0, 1), QString("R1"));
        EXPECT_EQ(form.StringGrid1->Cells(1, 1), QString("only"));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(form.ShowExcelData(path));

    // A rejected run returns false, yet the grid keeps what the previous run put there, header
    // labels included.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    EXPECT_FALSE(form.ShowExcelDataWithIndex(path));
    EXPECT_EQ(form.StringGrid1->Cells(1, 0), QString("C1"));
}

// Two cells far apart make a used range of 48 million cells: the dialog
// shows them through a view of the cells present, in the memory of a few
// cells; a string grid, which needs an item per cell, refuses the range
// with a message instead.
TEST(TFrmExcel, TwoFarApartCellsAreShownWithoutACellItemPerCellOfTheRange) {
    App();
    std::string path =
        Xlsx("corners.xlsx", {{"S", "<row r=\"1\">" + Inline("A1", "near") + "</row><row r=\"3000\">" +
                                        Inline("XFD3000", "far") + "</row>"}});
    TFrmExcel form(nullptr, nullptr, nullptr);
    form.resize(498, 316);
    {
        // The limit is 64 MiB (64 << 20 bytes). Row 3000 and column XFD (16384), each plus one
        // header line, give the 3001×16385 counts. Scrolling to the far corner and repainting must
        // also stay under the limit.
        testfiles::MemoryBudget budget(64u << 20);
        QTimer::singleShot(0, &form, [&form] {
            EXPECT_EQ(form.StringGrid1->RowCount(), 3001);
            EXPECT_EQ(form.StringGrid1->ColCount(), 16385);
            EXPECT_EQ(form.StringGrid1->Cells(1, 1), QString("near"));
            EXPECT_EQ(form.StringGrid1->Cells(16384, 3000), QString("far"));
            EXPECT_EQ(form.StringGrid1->Cells(0, 3000), QString("R3000"));
            form.StringGrid1->scrollTo(form.StringGrid1->model()->index(3000, 16384));
            form.StringGrid1->repaint();
            QTest::keyClick(form.BitBtnOK, Qt::Key_Return);
        });
        EXPECT_TRUE(form.ShowExcelDataWithIndex(path));
        EXPECT_LT(budget.Peak(), 64u << 20);
    }
    TStringGrid other;
    try {
        // Copying the whole range into a plain TStringGrid throws RangeError, whose text gives the
        // size as rows × columns. The target grid is left with no rows.
        form.ReadExcelSheet(other, 0, 0, true);
        ADD_FAILURE() << "a string grid of 48 million cells";
    } catch (const core::RangeError& e) {
        EXPECT_NE(std::string(e.what()).find("3001行×16385列"), std::string::npos) << e.what();
    }
    EXPECT_EQ(other.RowCount(), 0);
}

TEST(TFrmExcel, AMissingWorkbookRaisesAndHidesTheProgress) {
    App();
    RecordingProgress progress;
    TFrmExcel form(nullptr, &progress, nullptr);
    // The progress window is hidden even though SetExcelFile leaves by an exception.
    EXPECT_THROW(form.SetExcelFile(fixture::ScratchDir() + "/missing.xlsx"), core::FileError);
    EXPECT_FALSE(progress.shown);
}

TEST(TFrmExcel, SaveAsExcelSheetAndSaveExcelFromSDF) {
    App();
    std::string dir = fixture::ScratchDir();
    core::SDFdata sdf;
    sdf.Comment = "memo";
    sdf.Nch = 1;
    sdf.NS = 2;
    sdf.DT = 1;
    sdf.SampInterUnit = 2;
    sdf.StartTime = 45000;
    sdf.ChItem[0] = "P";
    sdf.ChScale[0] = "kPa";
    sdf.A[0] = 1;
    sdf.ReserveMemArea();
    // The second sample is the error code, so the export has one ordinary and one error value.
    sdf.DataInt[0] = {5, core::ErrCode};
    core::ScriptedPrompter prompter;
    TFrmExcel form(&sdf, nullptr, &prompter);
    ASSERT_TRUE(form.SaveExcelFromSDFAs(dir + "/burst.xls"));
    EXPECT_EQ(prompter.shown.size(), 1u); // written as .xlsx under the .xls name, said once

    TStringGrid table;
    table.SetColCount(3);
    table.SetRowCount(2);
    table.SetCell(1, 0, "h");
    table.SetCell(2, 1, "2.5");
    std::string book = dir + "/table.xlsx";
    auto w = workbook::NewWorkbook();
    w->AddSheet();
    w->SaveAs(book);
    // The block taken starts at grid column 1, row 0, which lands at sheet cell (0,0). "h" stays
    // text and "2.5" becomes a number. The sheet "T" is added after the existing Sheet1, and the
    // prompter count stays at 1, so this save asks nothing.
    ASSERT_TRUE(form.SaveAsExcelSheet(table, 1, 0, 2, 1, book, "T"));
    auto r = workbook::OpenWorkbook(book);
    ASSERT_EQ(r->SheetNames(), (std::vector<std::string>{"Sheet1", "T"}));
    workbook::SheetData t = r->ReadSheet(1);
    EXPECT_EQ(t.At(0, 0).text, "h");
    EXPECT_EQ(t.At(1, 1).number, 2.5);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

} // namespace
