/*
 * Drives the table-import commands of a started Quillon5App end to end. The fixture builds a
 * temporary tree for each test with bin and data folders, starts the app on it with a scripted
 * prompter, and replaces the main window's file chooser before firing a menu action by id. The
 * modal dialogs are answered by ordered ModalDriver steps. Those dialogs are the table dialog
 * TFrmCommaData and the header dialog TFrmSDFdata, and each step acts only when its own dialog is
 * the active modal widget. Results are checked by reading bursts back from the written SDF files,
 * by looking for leftover .$$$ files, and by the texts the prompter recorded.
 */
#include "core/Cp932.h"
#include "core/tables/TableImport.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmCommaData.h"
#include "core/ui/TFrmSDFdata.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TableCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id plus the current test name gives each test and each run its own folder,
        // for example quillon_tables_1234_EmptyCsvIsRefusedAndWritesNothing.
        root_ =
            fs::temp_directory_path() / (std::string("quillon_tables_") + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier run with the same pid and test left behind before the folders
        // are made again.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "data");
        // Both folders point at bin, so whatever the app keeps under them stays inside the
        // temporary tree and goes with it in TearDown.
        services_.ProgramDir = (root_ / "bin").string();
        services_.SettingsDir = (root_ / "bin").string();
        services_.Prompter = &prompter_;
        // The app is built only after services_ is filled, because it takes the services at
        // construction; SettingsFileRoundTripsThroughTheDialog builds a second app from the same
        // services_.
        app_ = std::make_unique<Quillon5App>(services_);
    }
    void TearDown() override {
        // The app is destroyed before the tree it was given is deleted.
        app_.reset();
        fs::remove_all(root_);
    }
    // Writes text to data/<name> and returns the full path, which tests hand to Trigger as a
    // chosen file.
    std::string Data(const std::string& name, const std::string& text) {
        const fs::path p = root_ / "data" / name;
        testfiles::WriteAll(p, text);
        return p.string();
    }
    // Makes the main window's file dialog return files and report acceptance, refreshes menu
    // enablement, then fires the action. If the action is missing or disabled, the assert fails
    // the test and names the id. The tests check results right after trigger() returns.
    void Trigger(const std::string& id, std::vector<std::string> files) {
        // files is captured by value, so the chooser still holds the list after Trigger returns.
        app_->Form1->ChooseFiles = [files](const quillon::TDialogState&, std::vector<std::string>& out) {
            out = files;
            return true;
        };
        // UpdateMenus runs before the lookup so the enabled state checked below is current.
        app_->Form1->UpdateMenus();
        QAction* a = app_->Form1->Action(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // The driver steps use this to wait until their own dialog is the one running modally.
    bool Modal(QWidget* w) const { return QApplication::activeModalWidget() == w; }
    // Lists the .$$$ files in data. Bursts wait in such a file beside the input while the header
    // dialog is open, so an empty list means none was left behind.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> t;
        for (const auto& e : fs::directory_iterator(root_ / "data"))
            if (e.path().string().ends_with(".$$$")) t.push_back(e.path().string());
        return t;
    }
    // Loads the header of file, then burst b, and returns the first NS raw 16-bit values of
    // channel ch. A failed load is reported with the file's path.
    static std::vector<int16_t> Burst(const std::string& file, int b, int ch) {
        core::SDFdata r;
        EXPECT_TRUE(r.ExecLoadHeader(file)) << file;
        r.SDFfile = file;
        EXPECT_TRUE(r.LoadSDFData(b));
        return std::vector<int16_t>(r.DataInt[ch].begin(), r.DataInt[ch].begin() + r.NS);
    }

    fs::path root_;
    core::ScriptedPrompter prompter_;
    AppServices services_;
    std::unique_ptr<Quillon5App> app_;
};

// Three CSV files are converted in one batch. The first two are confirmed by hand, auto mode is
// ticked on the second, and the third passes with no dialog answered.
TEST_F(TableCommands, ExcelCsvBatchConvertsFilesTheLaterOnesInAutoMode) {
    const std::string a = Data("a.csv", "1,10\r\n2,20\r\n3,30\r\n");
    const std::string b = Data("b.csv", "4,40\r\n5,50\r\n6,60\r\n");
    const std::string c = Data("c.csv", "7,70\r\n");
    TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
    TFrmSDFdata& header = *app_->Objects.Find<TFrmSDFdata>();
    form.EditStartTime->setText("2020/01/01 00:00:00");
    ModalDriver driver({
        [&] {
            if (!Modal(&form)) return false;
            EXPECT_FALSE(form.CheckBoxAutoMode->isVisible()); // not for the first file
            // Cells takes (column, row). Row 3 is a.csv's third line, 3,30, and column 2 is its
            // second field, so row 0 and column 0 of the grid are not file data.
            EXPECT_EQ(form.StringGrid1->Cells(2, 3), QString("30"));
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            return true;
        },
        [&] {
            if (!Modal(&header)) return false;
            EXPECT_FALSE(app_->FrmSDFdata.isAutoMode);
            QTest::mouseClick(header.BitBtn1, Qt::LeftButton);
            return true;
        },
        [&] {
            // The title check tells b.csv's dialog from a.csv's, since the same form object is
            // shown for each file.
            if (!Modal(&form) || !form.windowTitle().contains("b.csv")) return false;
            EXPECT_TRUE(form.CheckBoxAutoMode->isVisible());
            form.CheckBoxAutoMode->setChecked(true);
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            return true; // the header dialog confirms itself
        },
    });
    // The third file converts by itself; nothing is clicked.
    Trigger("ConvertExcelOrCsvTable", {a, b, c});
    EXPECT_TRUE(driver.Done());
    // Channel 0 is the first field and channel 1 the second: a.sdf's channel 1 holds 10, 20, 30
    // and b.sdf's channel 0 holds 4, 5, 6. c.sdf, converted unattended, gets its single row's 70.
    EXPECT_EQ(Burst((root_ / "data" / "c.sdf").string(), 0, 1), (std::vector<int16_t>{70}));
    EXPECT_EQ(Burst((root_ / "data" / "a.sdf").string(), 0, 1), (std::vector<int16_t>{10, 20, 30}));
    EXPECT_EQ(Burst((root_ / "data" / "b.sdf").string(), 0, 0), (std::vector<int16_t>{4, 5, 6}));
    // The batch is over: the next header dialog waits for the user.
    EXPECT_FALSE(app_->FrmSDFdata.isAutoMode);
    // No temporary burst file survives the batch.
    EXPECT_TRUE(TempFiles().empty());
    // One box at the end names the three outputs; none stopped the run before.
    ASSERT_FALSE(prompter_.shown.empty());
    // Builds the closing text: for each output, the one-burst-saved line and its path, with a
    // newline between outputs.
    std::string expected;
    for (const char* name : {"a.sdf", "b.sdf", "c.sdf"})
        expected += std::string(expected.empty() ? "" : "\n") + "出力ファイルに1バーストを保存しました。\n" +
                    (root_ / "data" / name).string();
    EXPECT_EQ(prompter_.shown.back().text, expected);
    // Every box before the last must lack the saved wording, so no per-file success message
    // interrupted the batch.
    for (std::size_t k = 0; k + 1 < prompter_.shown.size(); ++k)
        EXPECT_EQ(prompter_.shown[k].text.find("保存しました"), std::string::npos) << prompter_.shown[k].text;
}

// A space-delimited file is split into bursts of 2 samples, and the conversion is then cancelled
// at the header dialog.
TEST_F(TableCommands, CancelledHeaderDialogLeavesNoTemporaryFile) {
    const std::string f = Data("s.txt", "1 2\r\n3 4\r\n5 6\r\n");
    TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
    TFrmSDFdata& header = *app_->Objects.Find<TFrmSDFdata>();
    form.EditStartTime->setText("2020/01/01 00:00:00");
    ModalDriver driver({
        [&] {
            if (!Modal(&form)) return false;
            EXPECT_EQ(form.StringGrid1->Cells(2, 2), QString("4"));
            // With burst mode on and 2 samples per burst, the three lines become bursts that are
            // held in a temporary file while the header dialog is open.
            form.CheckBoxBurst->setChecked(true);
            form.EditNS->setText("2");
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            return true;
        },
        [&] {
            if (!Modal(&header)) return false;
            EXPECT_EQ(TempFiles().size(), 1u); // the bursts wait beside the input
            // BitBtn2 cancels the header dialog. The temporary file must then be removed and no
            // s.sdf written.
            QTest::mouseClick(header.BitBtn2, Qt::LeftButton);
            return true;
        },
    });
    Trigger("ConvertSpaceDelimited", {f});
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_FALSE(fs::exists(root_ / "data" / "s.sdf"));
}

TEST_F(TableCommands, TabFileDialogClosedWithoutConversionLeavesNothing) {
    const std::string f = Data("t.tsv", "1\t2\r\n3\t4\r\n");
    TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
    ModalDriver driver({[&] {
        if (!Modal(&form)) return false;
        EXPECT_TRUE(form.windowTitle().startsWith("タブ区切りファイルの読み込み"));
        // reject() closes the table dialog unconfirmed, so no header dialog follows and the driver
        // needs a single step.
        form.reject();
        return true;
    }});
    Trigger("ConvertTabDelimited", {f});
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(fs::exists(root_ / "data" / "t.sdf"));
}

// Two time-stamped layouts. The program's own (item line, unit line, scale line, then timed rows)
// is converted unattended. The logger file's layout is guessed by the dialog.
TEST_F(TableCommands, TimeStampedCsvFilesOwnAndAnyLayout) {
    const std::string own = Data("own.csv", "Time,V\r\n,m\r\n,0.5\r\n2020/01/01 00:00:00,1\r\n"
                                            "2020/01/01 00:00:02,2\r\n2020/01/01 00:00:04,3\r\n");
    app_->FrmSDFdata.isAutoMode = true; // the header dialog confirms itself
    Trigger("ConvertTimedCsv", {own});
    // Reset at once, so later dialogs in this test wait for clicks.
    app_->FrmSDFdata.isAutoMode = false;
    // With scale 0.5 from the third line, values 1, 2, 3 are stored as raw 2, 4, 6.
    EXPECT_EQ(Burst((root_ / "data" / "own.sdf").string(), 0, 0), (std::vector<int16_t>{2, 4, 6}));

    // Three lines precede the data, so the dialog should propose skipping 3. Stamps one minute
    // apart give an interval of 1 min, and the Depth(m) heading gives unit m.
    std::string logger = "Logger X\r\nSerial 12\r\nDate Time,Temp(C),Depth(m)\r\n";
    for (int k = 0; k < 4; ++k)
        logger += "2021/03/01 00:0" + std::to_string(k) + ":00," + std::to_string(10 + k) + ",5\r\n";
    const std::string any = Data("logger.csv", logger);
    TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
    TFrmSDFdata& header = *app_->Objects.Find<TFrmSDFdata>();
    ModalDriver driver({
        [&] {
            if (!Modal(&form)) return false;
            EXPECT_EQ(form.EditSkip->text(), QString("3"));
            EXPECT_EQ(form.EdtDT->text(), QString("1"));
            EXPECT_EQ(form.ComboBoxSamplingIntervalUnit->currentText(), QString("min"));
            EXPECT_EQ(form.StringGridPrm->Cells(1, 0), QString("Date Time"));
            EXPECT_EQ(form.StringGridPrm->Cells(2, 1), QString("Temp"));
            EXPECT_EQ(form.StringGridPrm->Cells(3, 2), QString("m"));
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            return true;
        },
        [&] {
            if (!Modal(&header)) return false;
            QTest::mouseClick(header.BitBtn1, Qt::LeftButton);
            return true;
        },
    });
    Trigger("ConvertTimedCsv", {any});
    EXPECT_TRUE(driver.Done());
    // Channel 0 is the temperature column; its four rows come back as raw 10 to 13.
    EXPECT_EQ(Burst((root_ / "data" / "logger.sdf").string(), 0, 0), (std::vector<int16_t>{10, 11, 12, 13}));
}

TEST_F(TableCommands, TimeStampedRowsWithoutHeadingsGoToTheTableDialog) {
    // Ten rows (and three) with no heading line: nothing is taken for
    // items, units or scales; the time-stamp table reader takes every row.
    for (int n : {10, 3}) {
        std::string text;
        for (int k = 0; k < n; ++k)
            text += "2021/03/01 00:00:0" + std::to_string(k) + "," + std::to_string(k + 1) + ".5,10\r\n";
        const std::string f = Data("rows" + std::to_string(n) + ".csv", text);
        TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
        // opened shows that the table dialog appeared, rather than the file being refused or
        // converted without it.
        bool opened = false;
        ModalDriver driver({[&] {
            if (!Modal(&form)) return false;
            opened = true;
            // With no heading line nothing is skipped, and stamps one second apart give 1 sec.
            EXPECT_EQ(form.EditSkip->text(), QString("0"));
            EXPECT_EQ(form.EdtDT->text(), QString("1"));
            EXPECT_EQ(form.ComboBoxSamplingIntervalUnit->currentText(), QString("sec"));
            form.reject();
            return true;
        }});
        // Cleared on each pass so the empty check below covers only this file.
        prompter_.shown.clear();
        Trigger("ConvertTimedCsv", {f});
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(opened) << n;
        // No message at all: the rows were neither refused nor reported as converted.
        EXPECT_TRUE(prompter_.shown.empty()) << n;
        EXPECT_FALSE(fs::exists(root_ / "data" / ("rows" + std::to_string(n) + ".sdf"))) << n;
    }
}

// Tests the parameter grid's read flags and its copy and tiled paste, on a four-field CSV that
// Button2 previews outside any command.
TEST_F(TableCommands, GridsReadFlagsAndTiledPaste) {
    TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
    // The importer is set up directly instead of through a command; Button2 then loads the file
    // into the grids.
    form.Importer().PresentFile = Data("g.csv", "a,b,c,d\r\n1,2,3,4\r\n");
    form.Importer().FileType = tables::ftCSV;
    form.show();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    TStringGrid& prm = *form.StringGridPrm;
    // Four fields plus a leading column give 5 columns.
    ASSERT_EQ(prm.ColCount(), 5);

    // Unset read on two columns, then a click on one header sets it again.
    prm.setRangeSelected(QTableWidgetSelectionRange(1, 2, 1, 3), true);
    // The range is row 1, columns 2 to 3. UnsetRead1 marks both columns No in row 0, and
    // StringGrid1 follows for column 3.
    form.UnsetRead1->trigger();
    EXPECT_EQ(prm.Cells(2, 0), QString("No"));
    EXPECT_EQ(prm.Cells(3, 0), QString("No"));
    EXPECT_EQ(form.StringGrid1->Cells(3, 0), QString("No"));
    // A click on the row-0 cell of column 3 turns its flag back to Yes.
    QTest::mouseClick(prm.viewport(), Qt::LeftButton, {}, prm.visualItemRect(prm.item(0, 3)).center());
    EXPECT_EQ(prm.Cells(3, 0), QString("Yes"));

    // Copy a 2 × 2 block, paste it tiled into 4 columns × 3 rows.
    prm.SetCell(1, 1, "a");
    prm.SetCell(2, 1, "b");
    prm.SetCell(1, 2, "c");
    prm.SetCell(2, 2, "d");
    prm.setFocus();
    prm.clearSelection();
    // Rows 1 to 2 and columns 1 to 2 select the block a b / c d.
    prm.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    form.Copy1->trigger();
    // Cells are separated by tabs and rows by CRLF, with no line end after the last row.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("a\tb\r\nc\td"));
    EXPECT_TRUE(form.Paste1->isEnabled());
    prm.clearSelection();
    // The target is rows 2 to 4 and columns 1 to 4: twice the block's width and one and a half
    // times its height.
    prm.setRangeSelected(QTableWidgetSelectionRange(2, 1, 4, 4), true);
    form.Paste1->trigger();
    // The block repeats across and down. The third row starts over with a b, so the last repeat is
    // cut to the selection.
    const char* expect[3][4] = {{"a", "b", "a", "b"}, {"c", "d", "c", "d"}, {"a", "b", "a", "b"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(prm.Cells(c + 1, r + 2), QString(expect[r][c])) << r << "," << c;
    form.hide();
}

// Settings are saved to a file from one app and loaded by a newly constructed one.
TEST_F(TableCommands, SettingsFileRoundTripsThroughTheDialog) {
    TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
    form.Importer().PresentFile = Data("g.csv", "1,2,3\r\n4,5,6\r\n");
    form.show();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    form.Memo1->setPlainText("観測点 A");
    form.EdtDT->setText("5");
    form.ComboBoxSamplingIntervalUnit->setCurrentIndex(3);
    form.EditSkip->setText("1");
    form.StringGridPrm->SetCell(2, 1, "水温");
    form.StringGridPrm->SetCell(2, 3, "0.01");
    const std::string saved = (root_ / "data" / "layout.txt").string();
    // Saving is handed layout.txt, yet the file read afterwards is layout.tfp, so the settings end
    // up under the .tfp name. Loading is handed layout.tfp directly.
    form.ChooseSettingsFile = [&](bool save, const std::string&, std::string& path) {
        path = save ? saved : (root_ / "data" / "layout.tfp").string();
        return true;
    };
    QTest::mouseClick(form.BitBtn6, Qt::LeftButton);
    const std::string bytes = testfiles::ReadAll(root_ / "data" / "layout.tfp");
    EXPECT_NE(bytes.find(core::Utf8ToCp932("Line 1=観測点 A") + "\r\n"), std::string::npos);
    form.hide();

    // A fresh program loads it back.
    const auto chooser = form.ChooseSettingsFile;
    app_.reset();
    app_ = std::make_unique<Quillon5App>(services_);
    TFrmCommaData& fresh = *app_->Objects.Find<TFrmCommaData>();
    fresh.Importer().PresentFile = (root_ / "data" / "g.csv").string();
    fresh.ChooseSettingsFile = chooser;
    fresh.show();
    QTest::mouseClick(fresh.Button2, Qt::LeftButton);
    // BitBtn2 loads the settings through the chooser, which returns layout.tfp.
    QTest::mouseClick(fresh.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(fresh.Memo1->toPlainText(), QString("観測点 A"));
    EXPECT_EQ(fresh.EdtDT->text(), QString("5"));
    EXPECT_EQ(fresh.ComboBoxSamplingIntervalUnit->currentIndex(), 3);
    EXPECT_EQ(fresh.EditSkip->text(), QString("1"));
    EXPECT_EQ(fresh.StringGridPrm->Cells(2, 1), QString("水温"));
    EXPECT_EQ(fresh.StringGridPrm->Cells(2, 3), QString("0.01"));
    EXPECT_EQ(fresh.StringGrid1->Cells(1, 1), QString("4")); // the preview skips a line now
    // Skip 1 makes row 1 the file's second line, 4,5,6. Its 5 with scale 0.01 shows as 500.
    EXPECT_EQ(fresh.StringGrid1->Cells(2, 1), QString("500"));
    fresh.hide();
}

// An empty CSV file gives no file of 0 channels and 0 samples: the user is
// told there is nothing to convert, by the file's name.
TEST_F(TableCommands, EmptyCsvIsRefusedAndWritesNothing) {
    {
        const std::string f = Data("e.csv", "");
        TFrmCommaData& form = *app_->Objects.Find<TFrmCommaData>();
        form.EditStartTime->setText("2020/01/01 00:00:00");
        // Counts the earlier messages so the checks below look only at new ones.
        const auto before = prompter_.shown.size();
        ModalDriver driver({[&] {
            if (!Modal(&form)) return false;
            // The start time field shows the whole time, not its last digits.
            EXPECT_GE(form.EditStartTime->width(),
                      form.EditStartTime->fontMetrics().horizontalAdvance("2020/01/01 00:00:00.000"));
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            // If the click left the dialog open, rejecting it lets the command finish.
            if (form.isVisible()) form.reject();
            return true;
        }});
        // Should a header dialog come up (an output about to be written), it
        // is closed, so that the test ends.
        auto watching = std::make_shared<bool>(true);
        TFrmSDFdata* header = app_->Objects.Find<TFrmSDFdata>();
        WhenShown([watching, header](QWidget* w) { return *watching && w == header; },
                  [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        Trigger("ConvertExcelOrCsvTable", {f});
        *watching = false;
        EXPECT_TRUE(driver.Done());
        EXPECT_FALSE(fs::exists(root_ / "data" / "e.sdf"));
        EXPECT_TRUE(TempFiles().empty());
        ASSERT_GT(prompter_.shown.size(), before);
        const auto& m = prompter_.shown.back();
        EXPECT_EQ(m.type, core::MsgType::Error);
        // Either refusal wording is accepted, provided it begins the text; rfind at position 0 is
        // a prefix test.
        EXPECT_TRUE(m.text.rfind(tables::kMsgNoColumn, 0) == 0 || m.text.rfind(tables::kMsgNoData, 0) == 0)
            << m.text;
        // The message also names the file's path.
        EXPECT_NE(m.text.find(f), std::string::npos) << m.text;
    }
}

} // namespace
