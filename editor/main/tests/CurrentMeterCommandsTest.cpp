// The JODC and ADCP commands driven through Quillon5's menu like a user:
// files chosen, questions answered, buttons clicked, files read back.
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmExcel.h"
#include "core/ui/TFrmSDFdata.h"
#include "core/workbook/Workbook.h"
#include "editor/importers/ADCP/TFrmADCPdata.h"
#include "editor/importers/JODC/JodcBatch.h"
#include "editor/importers/JODC/TFrmJODCdata.h"
#include "editor/importers/JODC/tests/JodcFixture.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/ModalAnswer.h"

#include "core/DateTime.h"
#include "core/ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a temporary tree. bin/reference holds lookup workbooks beside the program, and
// data holds the inputs and outputs. The app is built only when a test calls Start, so a test can
// write files under bin before the app exists.
class CurrentMeterCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests out of each other's
        // folders. remove_all first clears anything left by an earlier run with the same name.
        root_ =
            fs::temp_directory_path() / (std::string("quillon_current_") + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin" / "reference");
        fs::create_directories(root_ / "data");
        // The program and settings directories both point at bin, so reference workbooks are found
        // there and settings stay inside the temporary tree.
        services_.ProgramDir = (root_ / "bin").string();
        services_.SettingsDir = (root_ / "bin").string();
        // Every message box the app shows goes to prompter_. It records each box (its text and
        // buttons) in shown, and Answer sets the replies it gives.
        services_.Prompter = &prompter_;
    }
    void TearDown() override {
        app_.reset();
        fs::remove_all(root_);
    }
    Quillon5App& Start() {
        // The app is constructed from services_, so those fields must be complete before this
        // call. A second Start would replace, and so destroy, the first app.
        app_ = std::make_unique<Quillon5App>(services_);
        return *app_;
    }
    // Swaps the file chooser so the command gets these files without a dialog, refreshes the menus
    // and fires the action as a menu click would. An ASSERT inside a void helper only returns from
    // the helper, so the calling test carries on after a failure.
    void Trigger(const std::string& id, std::vector<std::string> files) {
        // files is captured by value, so the chooser stays valid after Trigger returns.
        app_->Form1->ChooseFiles = [files](const quillon::TDialogState&, std::vector<std::string>& out) {
            out = files;
            return true;
        };
        app_->Form1->UpdateMenus();
        QAction* a = app_->Form1->Action(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // A JODC file of two hourly records on the given day of April 2023.
    std::string JodcFile(const std::string& name, int day) {
        jodctest::Fixture f;
        // Each stamp is twelve characters plus the terminator, which fits in sixteen.
        char start[16], end[16];
        std::snprintf(start, sizeof start, "202304%02d0000", day);
        std::snprintf(end, sizeof end, "202304%02d0100", day);
        f.start = start;
        f.end = end;
        const fs::path p = root_ / "data" / name;
        // Two D records: at the start time with "090" and "0100", and at the end time with "180"
        // and "0050". They are read back later as 100 and -50.
        testfiles::WriteAll(p, f.HLine() + f.ILine() + f.DLine("DC", start, 100, "090", "0100") +
                                   f.DLine("DE", end, 100, "180", "0050"));
        return p.string();
    }
    // Only the texts of the recorded boxes, in the order they were shown.
    std::vector<std::string> Shown() const {
        std::vector<std::string> t;
        for (const auto& s : prompter_.shown)
            t.push_back(s.text);
        return t;
    }

    fs::path root_;
    core::ScriptedPrompter prompter_;
    AppServices services_;
    std::unique_ptr<Quillon5App> app_;
};

// The code workbook is written before Start, Yes is queued for the index question, and the form
// handler makes the choices and presses the button. The checks after Trigger rely on the form
// having been shown and closed within the triggered command.
TEST_F(CurrentMeterCommands, JodcFilesConvertInAutoModeWithANewIndex) {
    {
        // The organization's name comes from the code workbook beside the program.
        auto w = workbook::NewWorkbook();
        // Sheet "Organization" has a header row of code and name, then the row 12345 with its
        // name. The form shows that name in EditOrganization.
        const int s = w->AddSheet();
        w->SetSheetName(s, "Organization");
        w->SetCell(s, 1, 1, workbook::CellValue::Text("code"));
        w->SetCell(s, 1, 2, workbook::CellValue::Text("name"));
        w->SetCell(s, 2, 1, workbook::CellValue::Int(12345));
        w->SetCell(s, 2, 2, workbook::CellValue::Text("海洋観測所"));
        w->SaveAs((root_ / "bin" / "reference" / "JODC_code.xlsx").string());
    }
    const std::string a = JodcFile("a.txt", 1), b = JodcFile("b.txt", 2);
    Quillon5App& app = Start();
    TFrmJODCdata& form = *app.Objects.Find<TFrmJODCdata>();
    std::string proposed;
    // Records the proposed index path and accepts it unchanged. The expected path is the inputs'
    // data folder plus JODC_CMIndex.xlsx.
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string& filter, std::string& path) {
        proposed = path;
        EXPECT_EQ(filter, "エクセルファイル(*.xlsx)|*.xlsx");
        return true;
    };
    prompter_.Answer(core::mrYes); // index: yes
    bool shown = false;
    // Runs when the JODC form appears. All checks on its first state happen here, because the form
    // has closed itself by the time Trigger returns.
    WhenShown(Is<TFrmJODCdata>, [&](QWidget*) {
        shown = true;
        EXPECT_EQ(form.windowTitle(), QString("JODCデータファイルの変換"));
        EXPECT_EQ(form.ComboBoxFile->count(), 2);
        EXPECT_EQ(form.EditOrganization->text(), QString("海洋観測所"));
        EXPECT_EQ(form.EditArea->text(), QString("東京湾"));
        EXPECT_EQ(form.EditTimeZone->text(), QString("+09:00"));
        EXPECT_EQ(form.EditInstrumentLevel->text(), QString("10.0"));
        // Tab 1 is the error page, and it stays hidden while no file has failed.
        EXPECT_FALSE(form.PageControl1->isTabVisible(1));
        // Choosing the second GPS type fills EditLatitude in degree-minute-second form with its
        // hemisphere letter.
        QTest::mouseClick(form.RadioGroupTypeGPS->Buttons[1], Qt::LeftButton);
        EXPECT_EQ(form.EditLatitude->text(), QString("35°20'30\"N"));
        form.CheckBoxAutoMode->setChecked(true);
        // With auto mode on, one click converts both files; each header dialog confirms itself
        // instead of waiting.
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    Trigger("ConvertJodcCurrentMeter", {a, b});
    ASSERT_TRUE(shown);
    EXPECT_FALSE(form.isVisible()); // closed with OK: no errors
    EXPECT_EQ(proposed, (root_ / "data" / "JODC_CMIndex.xlsx").string());
    // Exactly two boxes: the index question and a single summary for the whole run.
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0].buttons, core::Buttons::YesNoCancel);
    EXPECT_EQ(prompter_.shown[0].text,
              "複数のファイルを変換します。\n変換ファイル名をJODC_CM+通し番号として、"
              "インデックスファイルを作成しますか。");
    // The index and the files written, in one box.
    const auto written = [&](const char* name) {
        return "\n出力ファイルに1バーストを保存しました。\n" + (root_ / "data" / name).string();
    };
    EXPECT_EQ(prompter_.shown[1].text, "インデックスファイルJODC_CMIndex.xlsxを保存しました。" +
                                           written("JODC_CM0001.sdf") + written("JODC_CM0002.sdf"));
    EXPECT_FALSE(app.FrmSDFdata.isAutoMode); // as before the run

    // Index rows come back in conversion order, numbered from 0001. The note joins the
    // organization and the depth reference, and the second row starts on 2 April.
    const auto index = jodc::ReadIndexWorkbook((root_ / "data" / "JODC_CMIndex.xlsx").string());
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].index, "JODC_CM0001");
    EXPECT_EQ(index[1].index, "JODC_CM0002");
    EXPECT_EQ(index[1].note, "観測機関：海洋観測所; 深度基準：sea surface");
    EXPECT_DOUBLE_EQ(index[1].start, core::EncodeDateTime(2023, 4, 2));
    EXPECT_NEAR(index[0].level, 10, 1e-9);

    core::SDFdata back;
    const std::string out = (root_ / "data" / "JODC_CM0002.sdf").string();
    ASSERT_TRUE(back.ExecLoadHeader(out));
    back.SDFfile = out;
    // Burst 0 is the file's only burst and holds both records, so NS is 2.
    ASSERT_TRUE(back.LoadSDFData(0));
    EXPECT_EQ(back.NS, 2);
    EXPECT_EQ(back.ChItem[0], "Veast");
    // 10 cm/s to the east, then 5 cm/s to the south, in 0.1 cm/s.
    EXPECT_EQ(back.DataInt[0][0], 100);
    EXPECT_EQ(back.DataInt[1][1], -50);
    // Record times in +09:00 kept as Japan time.
    EXPECT_NEAR(back.StartTime, core::EncodeDateTime(2023, 4, 2), 1e-9);
}

TEST_F(CurrentMeterCommands, JodcErrorsStayOnTheErrorPage) {
    const std::string a = JodcFile("a.txt", 1);
    const fs::path bad = root_ / "data" / "bad.txt";
    testfiles::WriteAll(bad, "XX\r\n");
    Quillon5App& app = Start();
    TFrmJODCdata& form = *app.Objects.Find<TFrmJODCdata>();
    // With No, outputs take the input names, so a.txt becomes a.sdf.
    prompter_.Answer(core::mrNo); // no index
    WhenShown(Is<TFrmJODCdata>, [&](QWidget*) {
        form.CheckBoxAutoMode->setChecked(true);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // The form stays open on its error page.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.PageControl1->isTabVisible(1));
        EXPECT_EQ(form.PageControl1->currentIndex(), 1);
        EXPECT_TRUE(form.Memo_Error->toPlainText().contains("bad.txt"));
        // After the run, the start button is back and the cancel button is hidden.
        EXPECT_TRUE(form.Button1->isVisible());
        EXPECT_FALSE(form.BitBtnCancel->isVisible());
        // The form does not close itself when a file failed, so the handler closes it to end the
        // command.
        form.close();
    });
    Trigger("ConvertJodcCurrentMeter", {a, bad.string()});
    EXPECT_TRUE(fs::exists(root_ / "data" / "a.sdf"));
    // The index question, the file written, then the failure box with the
    // last file's reason and that file's name.
    const auto texts = Shown();
    // The boxes come in order: the index question, the one saved file, then a failure summary with
    // the count, the reason and the path.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "出力ファイルに1バーストを保存しました。\n" + (root_ / "data" / "a.sdf").string());
    EXPECT_EQ(texts[2],
              "以下の1個のファイルは変換できませんでした。\nヘッダーレコード１が見つかりません。\n" +
                  bad.string());
}

// One file whose header the form cannot read: its refusal comes in one box,
// as the form shows the file, and "変換" tells it no second time.
TEST_F(CurrentMeterCommands, JodcRefusalOfOneFileComesInOneBox) {
    const fs::path bad = root_ / "data" / "bad.txt";
    testfiles::WriteAll(bad, "XX\r\n");
    Quillon5App& app = Start();
    TFrmJODCdata& form = *app.Objects.Find<TFrmJODCdata>();
    // No auto mode and no reply queued. A single file brings no index question, so the refusal is
    // the only box.
    WhenShown(Is<TFrmJODCdata>, [&](QWidget*) {
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        EXPECT_TRUE(form.Memo_Error->toPlainText().contains("bad.txt"));
        form.close();
    });
    Trigger("ConvertJodcCurrentMeter", {bad.string()});
    const auto texts = Shown();
    // PrintToString lists every recorded text on failure, so an extra box shows up in the report.
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "ヘッダーレコード１が見つかりません。\n" + bad.string());
}

TEST_F(CurrentMeterCommands, JodcCancelStopsAfterTheFileInHand) {
    const std::string a = JodcFile("a.txt", 1), b = JodcFile("b.txt", 2);
    Quillon5App& app = Start();
    TFrmJODCdata& form = *app.Objects.Find<TFrmJODCdata>();
    prompter_.Answer(core::mrNo); // own names, no index
    bool pressed = false;
    WhenShown(Is<TFrmJODCdata>, [&](QWidget*) {
        // "中止" pressed while the first file's header dialog confirms itself.
        WhenShown(Is<TFrmSDFdata>, [&](QWidget*) {
            EXPECT_TRUE(form.BitBtnCancel->isVisible());
            EXPECT_FALSE(form.Button1->isVisible());
            form.BitBtnCancel->click();
            pressed = true;
        });
        form.CheckBoxAutoMode->setChecked(true);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    Trigger("ConvertJodcCurrentMeter", {a, b});
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(fs::exists(root_ / "data" / "a.sdf"));
    EXPECT_FALSE(fs::exists(root_ / "data" / "b.sdf"));
    // isVisibleTo judges the buttons relative to the form, so the result holds whether or not the
    // form itself is still shown.
    EXPECT_TRUE(form.Button1->isVisibleTo(&form));
    EXPECT_FALSE(form.BitBtnCancel->isVisibleTo(&form));
}

// Layout 0 on a second sheet: date-time, temperature, per layer direction,
// speed and vertical speed; every 10 minutes.
std::string AdcpWorkbook(const fs::path& p) {
    // The first sheet, "memo", is a decoy that must be passed over in the sheet dialog. "profile"
    // has a title in row 1, a header in row 2 and three data rows from row 3.
    auto w = workbook::NewWorkbook();
    const int memo = w->AddSheet();
    w->SetSheetName(memo, "memo");
    w->SetCell(memo, 1, 1, workbook::CellValue::Text("not this one"));
    const int s = w->AddSheet();
    w->SetSheetName(s, "profile");
    w->SetCell(s, 1, 1, workbook::CellValue::Text("station A"));
    w->SetCell(s, 2, 1, workbook::CellValue::Text("time"));
    for (int r = 0; r < 3; ++r) {
        const int row = r + 3;
        // Column 1 holds 12:00, 12:10 and 12:20 on 1 May 2024, and column 2 holds 15.2.
        w->SetCell(s, row, 1, workbook::CellValue::Date(core::EncodeDateTime(2024, 5, 1, 12, 10 * r, 0)));
        w->SetCell(s, row, 2, workbook::CellValue::Float(15.2));
        for (int i = 0; i < 2; ++i) {
            // Layer i takes columns 3i+3, 3i+4 and 3i+5, so layer 0 uses 3 to 5 and layer 1 uses 6
            // to 8. Direction is 90, speed is 10 or 20, and the vertical value is 1.5.
            w->SetCell(s, row, 3 * i + 3, workbook::CellValue::Int(90));
            w->SetCell(s, row, 3 * i + 4, workbook::CellValue::Int(10 * (i + 1)));
            w->SetCell(s, row, 3 * i + 5, workbook::CellValue::Float(1.5));
        }
    }
    w->SaveAs(p.string());
    return p.string();
}

// The sheet dialog picks the second sheet and the ADCP form is checked. One attempt with too many
// layers is refused, the browse button changes the output name, and a valid layer count then
// converts. The header dialog is answered and the file is read back.
TEST_F(CurrentMeterCommands, AdcpSheetChosenDescribedAndConverted) {
    const std::string book = AdcpWorkbook(root_ / "data" / "adcp.xlsx");
    Quillon5App& app = Start();
    TFrmExcel& excel = *app.Objects.Find<TFrmExcel>();
    TFrmADCPdata& form = *app.Objects.Find<TFrmADCPdata>();
    TFrmSDFdata& header = *app.Objects.Find<TFrmSDFdata>();
    bool sheetChosen = false, formShown = false, headerShown = false;
    WhenShown(Is<TFrmExcel>, [&](QWidget*) {
        sheetChosen = true;
        // Two sheets are offered, and index 1 is "profile".
        ASSERT_EQ(excel.ComboBoxSheet->count(), 2);
        excel.ComboBoxSheet->setCurrentIndex(1);
        QTest::mouseClick(excel.BitBtnOK, Qt::LeftButton);
    });
    WhenShown(Is<TFrmADCPdata>, [&](QWidget*) {
        formShown = true;
        EXPECT_EQ(form.Label1->text(), QString("元データ：adcp.xlsx / Sheet: profile"));
        EXPECT_EQ(form.EditFL->text().toStdString(), (root_ / "data" / "adcp.sdf").string());
        // The grid mirrors the sheet in 1-based coordinates: cell (1,1) is the title, and column 0
        // labels each row, as with R3.
        EXPECT_EQ(form.StringGrid1->Cells(1, 1), QString("station A"));
        EXPECT_EQ(form.StringGrid1->Cells(0, 3), QString("R3"));
        EXPECT_FALSE(form.EditMgDecli->isVisible());
        QTest::mouseClick(form.RadioGroupDataFrm->Buttons[0], Qt::LeftButton);
        EXPECT_TRUE(form.EditW_ID->isVisible());
        // Too many layers for the columns: refused, the form stays.
        form.EditNL->setText("5");
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(prompter_.shown.back().text, "層データ数が足りません。層数は間違っていませんか。");
        // Registered after the refusal, so this handler serves the valid attempt below.
        WhenShown(Is<TFrmSDFdata>, [&](QWidget*) {
            headerShown = true;
            QTest::mouseClick(header.BitBtn1, Qt::LeftButton);
        });
        // "参照": the chosen name takes the extension ".sdf".
        form.ChooseSaveFile = [&](const std::string& filter, std::string& path) {
            EXPECT_EQ(filter, "sdf file (*.sdf)|*.sdf");
            EXPECT_EQ(path, (root_ / "data" / "adcp.sdf").string());
            path = (root_ / "data" / "profile").string();
            return true;
        };
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        EXPECT_EQ(form.EditFL->text().toStdString(), (root_ / "data" / "profile.sdf").string());
        EXPECT_EQ(form.EditFL->cursorPosition(), form.EditFL->text().size());
        // Two layers need 2 + 2×3 = 8 columns, which matches the sheet.
        form.EditNL->setText("2");
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    });
    Trigger("ConvertAdcpTable", {book});
    EXPECT_TRUE(sheetChosen);
    ASSERT_TRUE(formShown);
    EXPECT_TRUE(headerShown);
    EXPECT_FALSE(form.isVisible());
    const std::string out = (root_ / "data" / "profile.sdf").string();
    EXPECT_EQ(prompter_.shown.back().text, "出力ファイルに1バーストを保存しました。\n" + out);

    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(out));
    back.SDFfile = out;
    ASSERT_TRUE(back.LoadSDFData(0));
    // Seven channels: temperature plus three for each of two layers. There are three samples ten
    // minutes apart.
    EXPECT_EQ(back.Nch, 7);
    EXPECT_EQ(back.NS, 3);
    EXPECT_EQ(back.DT, 10);
    EXPECT_EQ(back.SampInterUnit, 3); // minutes
    EXPECT_EQ(back.ChItem[0], "Temp");
    EXPECT_EQ(back.ChItem[4], "U_4");
    EXPECT_EQ(back.Comment.substr(0, 9), "station A");
    // DataInt is indexed by channel, then by sample, and 15.2 is stored as 152.
    EXPECT_EQ(back.DataInt[0][2], 152);
    EXPECT_EQ(back.DataInt[4][1], 200); // 20 cm/s to the east, in 0.1 cm/s
    // The channel after U_4 is zero, since every direction is 90.
    EXPECT_EQ(back.DataInt[5][1], 0);
    EXPECT_EQ(back.DataInt[3][0], 15); // vertical 1.5 cm/s
}

// A file that is no workbook, given to the ADCP command, is refused in
// Japanese, by its name, once; no sheet dialog or form comes up.
TEST_F(CurrentMeterCommands, AdcpRefusesAFileThatIsNoWorkbookInJapanese) {
    const fs::path p = root_ / "data" / "fake.xlsx";
    testfiles::WriteAll(p, "this is not a workbook\r\n");
    Start();
    // The name ends in .xlsx but the content is no workbook. The command refuses it with one box
    // naming the path, before any sheet dialog.
    Trigger("ConvertAdcpTable", {p.string()});
    EXPECT_FALSE(app_->Objects.Find<TFrmADCPdata>()->isVisible());
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0].text;
    EXPECT_EQ(text, "Excel 2007 形式（.xlsx）のブックではありません。\n" + p.string());
}

} // namespace
