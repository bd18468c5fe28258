// Velmora9's table and time-stamped CSV imports offscreen, through the
// Open submenu: the table dialog and the header dialog, a cancelled header
// dialog, the CSV shown from memory and read again from the recent list,
// a CSV path on the command line, and the older dialog's own rules (what
// waits for the table update, its settings folders, a sheet read from the
// used range's first cell).
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/testing/ProgramParts.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/tables/TfpFile.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmCommaData.h"
#include "core/ui/TFrmExcel.h"
#include "core/ui/TFrmSDFdata.h"
#include "core/workbook/Workbook.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using velmora::TForm1;
namespace fs = std::filesystem;

namespace {

// True only while w is the application's active modal widget; the driver steps use it to return
// false until their dialog is up.
bool Modal(QWidget* w) {
    return QApplication::activeModalWidget() == w;
}

// A one-burst SDF file of one channel "Level" with ns samples.
void WriteSdf(const std::string& path, int ns) {
    // One channel with a single iteration; StartTime, DT and the unit code are fixed so every
    // written file has the same header apart from the sample count.
    core::SDFdata d;
    d.StartTime = core::EncodeDateTime(2024, 6, 1, 10, 0, 0);
    d.Nch = 1;
    d.NS = ns;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = 1;
    d.ChItem[0] = "Level";
    d.ChScale[0] = "m";
    d.A[0] = 0.01f;
    d.EditFileName = path;
    // The memory area is reserved before the header is saved and before DataInt is filled, so the
    // writes below go into reserved storage.
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    // Lives until the function returns, so it spans the WriteSDFData call below; an ASSERT failure
    // above returns before it is made.
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int s = 0; s < ns; ++s)
        d.DataInt[0][s] = static_cast<int16_t>(s);
    ASSERT_TRUE(d.WriteSDFData(0));
}

// The suite's CSV with a time column: rows stamped every minute.
std::string TimeCsv(int rows) {
    // Three heading lines: names, units and a third line whose 0.1 the tests use as the value
    // scale, so 14 is stored as 140.
    std::string s = "Time,Temp\r\n,degC\r\n,0.1\r\n";
    for (int r = 0; r < rows; ++r)
        s += "2024/06/01 00:" + std::string(r < 10 ? "0" : "") + std::to_string(r) + ":00," +
             std::to_string(10 + r) + "\r\n";
    return s;
}

struct TableImport : ::testing::Test {
    TableImport() : tmp("velmora-tables") {}
    // Both the program and settings folders point at the temporary folder, so settings, recent
    // lists and converted files stay inside it.
    void Start(std::vector<std::string> commandLine = {}) {
        AppServices s;
        s.ProgramDir = tmp.dir.string();
        s.SettingsDir = tmp.dir.string();
        // The prompter is handed over by pointer; answers queued on it with Answer are given to
        // message boxes in order and every shown text is recorded in prompter.shown.
        s.Prompter = &prompter;
        app = std::make_unique<Velmora9App>(s, std::move(commandLine));
        // The settings tool button is unchecked before the main window is shown, so every test
        // starts from that same state.
        velmoratest::MainWindowOf(*app).ToolButton("ToolButtonSetting")->setChecked(false);
        velmoratest::MainWindowOf(*app).show();
    }
    // The main window is closed only if Start created the app; members are destroyed in reverse
    // order afterwards, so the app goes before the prompter and temporary folder it was given.
    ~TableImport() override {
        if (app) velmoratest::MainWindowOf(*app).close();
    }
    TForm1& F() { return velmoratest::MainWindowOf(*app); }
    // Replaces the table form's file chooser so it reports path as the only chosen file; it needs
    // Start to have created the app first.
    void Choose(const std::string& path) {
        app->Objects.Find<TFrmCommaData>()->ChooseFiles = [path](const std::string&,
                                                                 std::vector<std::string>& out) {
            out = {path};
            return true;
        };
    }
    // An ASSERT failure here leaves only this helper, so the calling test still goes on after a
    // missing or disabled command.
    void Trigger(const std::string& id) {
        QAction* a = F().Command(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // Collects the files ending in ".$$$" in the temporary folder; the imports are expected to
    // leave none behind.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> t;
        for (const auto& e : fs::directory_iterator(tmp.dir))
            if (e.path().string().ends_with(".$$$")) t.push_back(e.path().string());
        return t;
    }

    testfiles::TempDir tmp;
    core::ScriptedPrompter prompter;
    std::unique_ptr<Velmora9App> app;
};

TEST_F(TableImport, CommaTableThroughBothDialogsIsWrittenAndShown) {
    Start();
    const std::string csv = tmp.Path("table.csv");
    // Four lines of two fields each, so the written output should hold 4 samples on 2 channels.
    testfiles::WriteAll(csv, "1,10\r\n2,20\r\n3,30\r\n4,40\r\n");
    Choose(csv);
    TFrmCommaData& form = *app->Objects.Find<TFrmCommaData>();
    TFrmSDFdata& header = *app->Objects.Find<TFrmSDFdata>();
    // Longer than the 16 characters kept for a channel's item, so the check below can tell the
    // item from the title.
    const std::string longItem = "ABCDEFGHIJKLMNOPQRST"; // 20 characters
    ModalDriver driver({[&] {
                            if (!Modal(&form)) return false;
                            // The grid's cell (2, 3) must show the third line's second field, 30.
                            EXPECT_EQ(form.StringGrid1->Cells(2, 3), QString("30"));
                            // The long name is put into the parameter grid before the table
                            // dialog's BitBtn1 is clicked.
                            form.StringGridPrm->SetCell(1, 1, QString::fromStdString(longItem));
                            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                            return true;
                        },
                        [&] {
                            if (!Modal(&header)) return false;
                            // The header dialog only appears after the table dialog is confirmed,
                            // so this step comes second.
                            QTest::mouseClick(header.BitBtn1, Qt::LeftButton);
                            return true;
                        }});
    Trigger("TableLoadComma");
    EXPECT_TRUE(driver.Done());
    const std::string out = tmp.Path("table.sdf");
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(F().InputFile, out);
    EXPECT_EQ(F().NumFile, 1);
    EXPECT_EQ(F().iFile, 0);
    EXPECT_EQ(F().LoadedFile, std::vector<std::string>{out});
    EXPECT_TRUE(F().isDataLoaded);
    // The title ends with the output file's name, not the CSV's.
    EXPECT_EQ(F().windowTitle(), QStringLiteral("時系列解析 Velmora 9 - table.sdf"));
    ASSERT_FALSE(F().IniSettings.ListedFile.empty());
    EXPECT_EQ(F().IniSettings.ListedFile.front(), out);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 4);
    EXPECT_EQ(velmoratest::SeriesOf(*app).Nch, 2);
    EXPECT_EQ(velmoratest::SeriesOf(*app).SDFfile, out);
    // No temporary file may be left once the output is written.
    EXPECT_TRUE(TempFiles().empty());
    const velmora::TChannel& ch = F().Channels().Channel[0];
    // The channel item keeps the first 16 characters while the line title keeps all 20.
    EXPECT_EQ(ch.Item, longItem.substr(0, 16));
    EXPECT_EQ(ch.Line.Title, longItem);
}

TEST_F(TableImport, CancelledHeaderDialogKeepsTheShownFile) {
    Start();
    const std::string shown = tmp.Path("shown.sdf");
    WriteSdf(shown, 7);
    // The header dialog is taken off while the shown file is opened and put back afterwards, so
    // only the import brings it up.
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    ASSERT_TRUE(F().OpenFile(shown));
    velmoratest::SeriesOf(*app).SetHeaderDialog(app->Objects.Find<TFrmSDFdata>());
    const std::string csv = tmp.Path("bursts.csv");
    testfiles::WriteAll(csv, "1,10\r\n2,20\r\n3,30\r\n4,40\r\n5,50\r\n");
    Choose(csv);
    TFrmCommaData& form = *app->Objects.Find<TFrmCommaData>();
    TFrmSDFdata& header = *app->Objects.Find<TFrmSDFdata>();
    // The start time is set before the dialog opens, from outside the driver.
    form.EditStartTime->setText("2020/01/01 00:00:00");
    ModalDriver driver({[&] {
                            if (!Modal(&form)) return false;
                            // Bursts go through the temporary file.
                            form.CheckBoxBurst->setChecked(true);
                            // Two samples per burst turn the five lines into more than one burst.
                            form.EditNS->setText("2");
                            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                            return true;
                        },
                        [&] {
                            if (!Modal(&header)) return false;
                            // BitBtn2 cancels the header dialog; the checks below expect the
                            // earlier file with its 7 samples and "Level" channel to stay loaded.
                            QTest::mouseClick(header.BitBtn2, Qt::LeftButton);
                            return true;
                        }});
    Trigger("TableLoadComma");
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(F().InputFile, shown);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 7);
    EXPECT_EQ(velmoratest::SeriesOf(*app).Nch, 1);
    EXPECT_EQ(velmoratest::SeriesOf(*app).ChItem[0], "Level");
    EXPECT_EQ(velmoratest::SeriesOf(*app).SDFfile, shown);
    // The cancelled import neither leaves an output file nor a temporary file.
    EXPECT_FALSE(fs::exists(tmp.Path("bursts.sdf")));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(TableImport, TimeCsvFromMemoryThenReadAgainFromTheRecentList) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    const std::string csv = tmp.Path("temps.csv");
    testfiles::WriteAll(csv, TimeCsv(5));
    Choose(csv);
    // The queued No answers the question whether to convert to an SDF file, so the data stays in
    // memory only.
    prompter.Answer(core::mrNo); // no SDF file
    Trigger("CSVTimeLoad");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.front().text, "sdfファイルに変換しますか。");
    EXPECT_FALSE(fs::exists(tmp.Path("temps.sdf")));
    EXPECT_EQ(F().InputFile, csv);
    EXPECT_EQ(F().NumFile, 1);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 5);
    // With no conversion the series has no SDF file of its own, yet InputFile names the CSV.
    EXPECT_EQ(velmoratest::SeriesOf(*app).SDFfile, "");
    // The fifth row's 14 at the 0.1 scale is stored as 140.
    EXPECT_EQ(velmoratest::SeriesOf(*app).DataInt[0][4], 140);
    ASSERT_FALSE(F().IniSettings.ListedFile.empty());
    EXPECT_EQ(F().IniSettings.ListedFile.front(), csv);

    const std::string other = tmp.Path("other.sdf");
    WriteSdf(other, 3);
    // Opening another file first shows that the recent list entry below reads the CSV again
    // instead of reusing what was in memory.
    ASSERT_TRUE(F().OpenFile(other));
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 3);
    // The CSV changed on disk meanwhile: the recent list reads the file.
    testfiles::WriteAll(csv, TimeCsv(6));
    QAction* listed = nullptr;
    // The last action whose text contains the CSV's name is taken.
    for (QAction* a : F().MenuOpen->actions())
        if (a->text().contains(QStringLiteral("temps.csv"))) listed = a;
    ASSERT_NE(listed, nullptr);
    listed->trigger();
    EXPECT_EQ(F().InputFile, csv);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 6);
    EXPECT_EQ(F().NumFile, 1);
}

TEST_F(TableImport, TimeCsvConvertedOnYes) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    const std::string csv = tmp.Path("conv.csv");
    testfiles::WriteAll(csv, TimeCsv(4));
    Choose(csv);
    // Yes converts, so the output next to the CSV is written and becomes the input file.
    prompter.Answer(core::mrYes);
    Trigger("CSVTimeLoad");
    const std::string out = tmp.Path("conv.sdf");
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(F().InputFile, out);
    EXPECT_EQ(velmoratest::SeriesOf(*app).SDFfile, out);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 4);
}

// A last line without its line end is told before the question about
// converting, not again before the output is saved, and again in the end
// message with what the output holds: cut inside its time, it is left out,
// told as a time that places nothing (never as a value); its last value
// doubtful ("1" of "14"), that value is missing, the rest kept.
TEST_F(TableImport, TimeCsvDoubtfulLastLineIsToldFirst) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    const std::string shown = tmp.Path("shown.sdf");
    WriteSdf(shown, 3);
    const struct {
        const char* name;
        // With cut 6 the last line "…00:04:00,14\r\n" loses "0,14\r\n" and ends in its time; with
        // cut 3 it loses "4\r\n" and its value reads 1.
        int cut;          // bytes cut off the whole file's end
        int answer;       // to "sdfファイルに変換しますか。"
        const char* told; // before the question
        const char* done; // in the end message
        int ns;
        // Raw integers at the 0.1 scale: 130 is the fourth row's 13 when the last row is dropped,
        // ErrCode marks the missing value when it is kept.
        int16_t last; // the last sample read
    } cases[] = {
        {"cut inside its time, kept in memory", 6, core::mrNo, "時刻が「2024/06/01 00:04:0」で切れていて", "",
         4, 130},
        {"cut inside its time, converted", 6, core::mrYes, "時刻が「2024/06/01 00:04:0」で切れていて",
         "時刻が「2024/06/01 00:04:0」で切れていて、この行の値がいつのものか分からないため、この行は保存して"
         "いません",
         4, 130},
        {"its last value doubtful, converted", 3, core::mrYes, "欠測としました", "欠測としました", 5,
         core::ErrCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the earlier file again, so the InputFile check tells this case's outcome
        // apart from the last one's.
        ASSERT_TRUE(F().OpenFile(shown));
        const std::string csv = tmp.Path("cut.csv");
        const std::string out = tmp.Path("cut.sdf");
        // The output is removed first, so the existence check below belongs to this case alone.
        fs::remove(out);
        std::string text = TimeCsv(5);
        // "…00:04:00,14\r\n" cut to "…00:04:0" or to "…00:04:00,1".
        text.resize(text.size() - static_cast<std::size_t>(c.cut));
        testfiles::WriteAll(csv, text);
        Choose(csv);
        prompter.shown.clear();
        // Two answers are queued in order: the first for the notice about the last line, the
        // second for the conversion question.
        prompter.Answer(core::mrOk); // the doubtful line told
        prompter.Answer(c.answer);
        Trigger("CSVTimeLoad");
        ASSERT_GE(prompter.shown.size(), 2u);
        EXPECT_NE(prompter.shown[0].text.find(c.told), std::string::npos) << prompter.shown[0].text;
        EXPECT_NE(prompter.shown[0].text.find("8行目"), std::string::npos) << prompter.shown[0].text;
        EXPECT_EQ(prompter.shown[1].text, "sdfファイルに変換しますか。");
        // When converting, the last message is the end message, which may name the cut line again,
        // so it is left out of the check below.
        const std::size_t end = prompter.shown.size() - (c.answer == core::mrYes ? 1 : 0);
        for (std::size_t k = 2; k < end; ++k)
            EXPECT_EQ(prompter.shown[k].text.find("行末"), std::string::npos) << prompter.shown[k].text;
        if (c.answer == core::mrYes) {
            const std::string& done = prompter.shown.back().text;
            EXPECT_NE(done.find(c.done), std::string::npos) << done;
            // The end message closes with the count of saved bursts and the output path, and is
            // shown as a warning.
            EXPECT_TRUE(done.ends_with("出力ファイルに1バーストを保存しました。\n" + out)) << done;
            EXPECT_EQ(prompter.shown.back().type, core::MsgType::Warning);
        }
        EXPECT_EQ(fs::exists(out), c.answer == core::mrYes);
        const core::SDFdata& d = velmoratest::SeriesOf(*app);
        EXPECT_EQ(F().InputFile, c.answer == core::mrYes ? out : csv);
        ASSERT_EQ(d.NS, c.ns);
        // The sample at NS - 1 is the last one read: the fourth row's 130 when the cut row is
        // dropped, ErrCode when its value is missing.
        EXPECT_EQ(d.DataInt[0][static_cast<std::size_t>(c.ns - 1)], c.last);
    }
}

TEST_F(TableImport, TimeCsvWithoutItsHeadingsIsRefusedBeforeTheQuestion) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    const std::string shown = tmp.Path("shown.sdf");
    WriteSdf(shown, 3);
    ASSERT_TRUE(F().OpenFile(shown));
    std::string rows;
    for (int r = 0; r < 4; ++r)
        rows += "2024/06/01 00:0" + std::to_string(r) + ":00," + std::to_string(10 + r) + "\r\n";
    const struct {
        const char* name;
        std::string text;
        bool scaleLine; // the message names the missing scale line
    } cases[] = {
        {"noscale.csv", "Time,Level\r\n,m\r\n" + rows, true},
        {"rows.csv", rows, false},
    };
    for (const auto& c : cases) {
        const std::string csv = tmp.Path(c.name);
        testfiles::WriteAll(csv, c.text);
        Choose(csv);
        prompter.shown.clear();
        prompter.Answer(core::mrYes);
        Trigger("CSVTimeLoad");
        // Exactly one message: the refusal, naming the CSV, with the conversion question never
        // reached.
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        const std::string& said = prompter.shown.front().text;
        EXPECT_NE(said, "sdfファイルに変換しますか。") << c.name;
        EXPECT_NE(said.find(csv), std::string::npos) << said;
        if (c.scaleLine) {
            EXPECT_NE(said.find("3行目に分解能の行がありません"), std::string::npos) << said;
        }
        // Neither refused file may leave an SDF beside it, and the earlier file with its 3 samples
        // stays shown.
        EXPECT_FALSE(fs::exists(core::ChangeFileExt(csv, ".sdf"))) << c.name;
        EXPECT_EQ(F().InputFile, shown) << c.name;
        EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 3) << c.name;
    }
}

TEST_F(TableImport, CsvOnTheCommandLineIsOpened) {
    const std::string csv = tmp.Path("cmd.csv");
    testfiles::WriteAll(csv, TimeCsv(3));
    // The CSV path is passed as the only command line argument.
    Start({csv});
    // Pending events are processed once before checking what the command line opened.
    QApplication::processEvents();
    EXPECT_EQ(F().InputFile, csv);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 3);
    EXPECT_TRUE(F().isVisible());
}

TEST_F(TableImport, OlderDialogWaitsForTheTableUpdateAndReadsTheChosenColumn) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    fs::create_directories(tmp.dir / "in");
    fs::create_directories(tmp.dir / "settings");
    const std::string csv = tmp.Path("in/five.csv");
    // Three lines of five fields; the third field runs 3, 8, 13.
    testfiles::WriteAll(csv, "1,2,3,4,5\r\n6,7,8,9,10\r\n11,12,13,14,15\r\n");
    const std::string tfp = tmp.Path("settings/set.tfp");
    tables::TTableDialog saved;
    saved.skip = "0";
    saved.step = "1";
    // The saved settings skip no lines and step by one.
    tables::SaveTfp(tfp, saved, tables::TfpKeys::NoMemoNoErrorCode);
    Choose(csv);
    TFrmCommaData& form = *app->Objects.Find<TFrmCommaData>();
    std::vector<std::pair<bool, std::string>> asked; // save?, starting folder
    form.ChooseSettingsFile = [&](bool save, const std::string& folder, std::string& path) {
        asked.emplace_back(save, folder);
        // A save request is cancelled by returning false; an open request gets the saved settings
        // file.
        if (save) return false;
        path = tfp;
        return true;
    };
    // These four widgets are expected hidden in this dialog.
    EXPECT_FALSE(form.Memo1->isVisibleTo(&form));
    EXPECT_FALSE(form.CheckBoxAutoMode->isVisibleTo(&form));
    EXPECT_FALSE(form.LabelErrorCode->isVisibleTo(&form));
    EXPECT_FALSE(form.EditErrorCode->isVisibleTo(&form));
    ModalDriver driver({[&] {
        if (!Modal(&form)) return false;
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        QTest::mouseClick(form.BitBtn6, Qt::LeftButton); // save: cancelled
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton); // load settings
        // Loading settings disables BitBtn1 until the table is updated, so the next click leaves
        // the form open.
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton); // waits: nothing happens
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.BitBtn6, Qt::LeftButton); // save: now beside the settings file
        QTest::mouseClick(form.ButtonDeselectAll, Qt::LeftButton);
        EXPECT_EQ(form.StringGridPrm->Cells(1, 0), QString("No"));
        EXPECT_EQ(form.StringGridPrm->Cells(5, 0), QString("No"));
        // Model row 0, column 3 is the cell Cells(3, 0) reads, so the click turns only the third
        // column back to Yes.
        const QRect r = form.StringGridPrm->visualRect(form.StringGridPrm->model()->index(0, 3));
        QTest::mouseClick(form.StringGridPrm->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(form.StringGridPrm->Cells(3, 0), QString("Yes"));
        // Button2 updates the table and enables BitBtn1 again.
        QTest::mouseClick(form.Button2, Qt::LeftButton); // update the table
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        return true;
    }});
    Trigger("TableLoadComma");
    EXPECT_TRUE(driver.Done());
    // Save and open start in the program's folder; loading moves the open
    // dialog to the input's folder and the save dialog to the settings'.
    const std::vector<std::pair<bool, std::string>> expected = {
        {true, app->Services.ProgramDir},
        {false, core::ExtractFileDir(csv)},
        {true, core::ExtractFileDir(tfp)},
    };
    // The three requests in order: the cancelled save, the settings open, then the second save.
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(velmoratest::SeriesOf(*app).Nch, 1);
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 3);
    // One chosen column gives one channel of three samples, the third being 13.
    EXPECT_NEAR(velmoratest::SeriesOf(*app).Value(0, 2), 13.0, 1e-6);
    // The output takes the input's name and folder, not the settings folder.
    EXPECT_EQ(F().InputFile, tmp.Path("in/five.sdf"));
}

TEST_F(TableImport, OlderDialogSkipAndStepListsAndWhatDisablesTheConversion) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    const std::string csv = tmp.Path("rows.csv");
    std::string rows;
    for (int l = 1; l <= 40; ++l)
        rows += std::to_string(l) + "\r\n";
    testfiles::WriteAll(csv, rows);
    Choose(csv);
    TFrmCommaData& form = *app->Objects.Find<TFrmCommaData>();
    // Skip offers 0 to 99 and step 1 to 100, both as 100 items.
    ASSERT_EQ(form.ComboBoxSkip->count(), 100);
    EXPECT_EQ(form.ComboBoxSkip->itemText(99), QString("99"));
    ASSERT_EQ(form.ComboBoxStep->count(), 100);
    EXPECT_EQ(form.ComboBoxStep->itemText(0), QString("1"));
    EXPECT_EQ(form.ComboBoxStep->itemText(99), QString("100"));
    EXPECT_FALSE(form.EditSkip->isVisibleTo(&form));
    // Clicks Button2 and reports whether that enabled BitBtn1 again.
    const auto update = [&] {
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        return form.BitBtn1->isEnabled();
    };
    ModalDriver driver({[&] {
        if (!Modal(&form)) return false;
        // A new skip value disables the conversion and brings that row up.
        form.ComboBoxSkip->lineEdit()->selectAll();
        QTest::keyClicks(form.ComboBoxSkip->lineEdit(), "12");
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        // Typing 12 into skip also scrolls the preview so row 12 is at its top.
        EXPECT_EQ(form.StringGrid1->rowAt(0), 12);
        EXPECT_TRUE(update());
        EXPECT_EQ(form.StringGrid1->Cells(1, 1), QString("13"));
        // Index 1 of the step list is 2; changing it disables the conversion until the next
        // update.
        form.ComboBoxStep->setCurrentIndex(1); // 2
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        EXPECT_TRUE(update());
        form.StringGridPrm->setFocus();
        form.StringGridPrm->setCurrentCell(3, 1);
        // Delete on a parameter cell is another change that disables the conversion.
        QTest::keyClick(form.StringGridPrm, Qt::Key_Delete);
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        EXPECT_TRUE(update());
        // Leaving the preview grid ends its edit mode.
        QApplication::setActiveWindow(&form);
        form.StringGrid1->setFocus();
        emit form.StringGrid1->cellDoubleClicked(2, 1);
        // The double-click puts the preview grid into edit mode; moving focus to EditLast must end
        // it.
        EXPECT_TRUE(form.StringGrid1->Editing());
        form.EditLast->setFocus();
        EXPECT_FALSE(form.StringGrid1->Editing());
        // Typing into EditLast disables the conversion too, and the update enables it again.
        QTest::keyClicks(form.EditLast, "0");
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        EXPECT_TRUE(update());
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        return true;
    }});
    Trigger("TableLoadComma");
    EXPECT_TRUE(driver.Done());
    // From 14 to 40 in steps of 2 gives (40 - 14) / 2 + 1 = 14 samples.
    EXPECT_EQ(velmoratest::SeriesOf(*app).NS, 14); // lines 14, 16, ..., 40
    EXPECT_NEAR(velmoratest::SeriesOf(*app).Value(0, 0), 14.0, 1e-6);
    // The sample interval equals the chosen step of 2.
    EXPECT_EQ(velmoratest::SeriesOf(*app).DT, 2);
}

TEST_F(TableImport, OlderDialogAfterTheScaleQuestionWaitsForTheUpdate) {
    Start();
    const std::string csv = tmp.Path("big.csv");
    // 40000 is what brings up the scale question answered by the queued Yes.
    testfiles::WriteAll(csv, "1\r\n40000\r\n");
    Choose(csv);
    TFrmCommaData& form = *app->Objects.Find<TFrmCommaData>();
    prompter.Answer(core::mrYes); // change the coefficients
    ModalDriver driver({[&] {
        if (!Modal(&form)) return false;
        // After the scale question the form stays open with BitBtn1 disabled until Button2 updates
        // the table.
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        // Gauge1 is hidden once the update is done.
        EXPECT_FALSE(form.Gauge1->isVisible());
        // The dialog is rejected, so nothing is loaded and the only message shown is the scale
        // question.
        form.reject();
        return true;
    }});
    Trigger("TableLoadComma");
    EXPECT_TRUE(driver.Done());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("スケールオーバー"), std::string::npos);
    EXPECT_FALSE(F().isDataLoaded);
}

TEST_F(TableImport, SheetFromC5IsShownAndConvertedFromItsFirstCell) {
    Start();
    velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
    auto book = workbook::NewWorkbook();
    const int s = book->AddSheet();
    for (int r = 5; r <= 8; ++r)
        book->SetCell(s, r, 3, workbook::CellValue::Int(r + 2)); // C5 holds 7
    const std::string xlsx = tmp.Path("book.xlsx");
    book->SaveAs(xlsx);
    Choose(xlsx);
    TFrmCommaData& form = *app->Objects.Find<TFrmCommaData>();
    TFrmExcel& sheets = *app->Objects.Find<TFrmExcel>();
    ModalDriver driver({[&] {
                            if (!Modal(&sheets)) return false;
                            // The sheet dialog comes first and is accepted as it is.
                            sheets.accept();
                            return true;
                        },
                        [&] {
                            if (!Modal(&form)) return false;
                            EXPECT_EQ(form.StringGrid1->Cells(1, 1), QString("7"));
                            // The preview starts at the used range's first cell, C5, with two
                            // columns.
                            EXPECT_EQ(form.StringGrid1->ColCount(), 2);
                            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                            return true;
                        }});
    Trigger("TableLoadComma");
    EXPECT_TRUE(driver.Done());
    // The output is named after the workbook and the sheet, next to the workbook.
    EXPECT_EQ(F().InputFile, tmp.Path("book_Sheet1.sdf"));
    EXPECT_EQ(velmoratest::SeriesOf(*app).Nch, 1);
    ASSERT_EQ(velmoratest::SeriesOf(*app).NS, 4);
    EXPECT_NEAR(velmoratest::SeriesOf(*app).Value(0, 0), 7.0, 1e-6);
    // The fourth sample is C8's 10.
    EXPECT_NEAR(velmoratest::SeriesOf(*app).Value(0, 3), 10.0, 1e-6);
}

} // namespace
