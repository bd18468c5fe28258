// The batch window inside Velmora9, reached through the real menu command
// with three files opened together.
#include "analysis/main/batch/SummaryTable.h"
#include "analysis/main/batch/TFrmMultiFile.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using velmora::TForm1;

namespace {

// Writes three two-burst files of 32 samples and opens them in the running program; the file index
// changes Temp, so the rows can be told apart.
struct MultiFileInApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    MultiFileInApp() : VelmoraInTempDir("velmora-batch") {}
    std::vector<std::string> files;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            testfiles::Series s;
            s.NS = 32;
            s.Iteration = 2;
            s.Start = 45000 + i;
            s.Items = {"Temp", "Sal"};
            s.Units = {"degC", ""};
            s.A = {0.01f, 0.01f};
            s.B = {0, 0};
            s.Raw = [i](int b, int c, int q) {
                // Raw Temp is 1000 * (i + 1) + b + q, so at A = 0.01 file 0 burst 0 averages (1000
                // + 15.5) * 0.01 = 10.155, and file 2 burst 1 averages (3000 + 1 + 15.5) * 0.01 =
                // 30.165.
                return static_cast<int16_t>(c == 0 ? 1000 * (i + 1) + b + q : 3000);
            };
            files.push_back(tmp.Path("F" + std::to_string(i) + ".sdf"));
            testfiles::WriteSeries(files.back(), s);
        }
        // Any input question asked while the files open is answered with 1.
        f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
            return QStringLiteral("1");
        };
        f.OpenFiles(files);
        ASSERT_EQ(f.NumFile, 3);
    }
};

TEST_F(MultiFileInApp, RunsOverEveryFileAndLeavesTheMainWindowAsItWas) {
    QAction* cmd = f.Command("MultiFileCmd");
    ASSERT_TRUE(cmd->isEnabled());
    // The file the main window shows before the run, compared again afterwards.
    const std::string shownFile = velmoratest::SeriesOf(app).SDFfile;
    const std::string out = tmp.Path("summary.csv");
    bool ran = false;
    // The handler runs once the dialog is shown modally; it sets the controls and presses run from
    // inside the dialog.
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmMultiFile*>(w);
        ASSERT_TRUE(dlg);
        ran = true;
        ASSERT_EQ(dlg->ListItems->count(), 2);
        EXPECT_EQ(dlg->ListItems->item(0)->text(), QStringLiteral("Temp"));
        EXPECT_EQ(dlg->ListWaves->count(), 40);
        EXPECT_EQ(dlg->EditOutput->text().toStdString(), out);
        dlg->ListItems->item(0)->setCheckState(Qt::Checked);
        dlg->CheckBasic[3]->setChecked(true); // mean
        dlg->CheckFileName->setChecked(true);
        dlg->RadioExcel->setChecked(true);
        // Choosing the workbook format gives the output name an .xlsx extension and shows the memo
        // box; choosing CSV again restores the first name.
        EXPECT_TRUE(dlg->EditOutput->text().endsWith(".xlsx"));
        EXPECT_FALSE(dlg->MemoText->isHidden());
        dlg->RadioCSV->setChecked(true);
        EXPECT_EQ(dlg->EditOutput->text().toStdString(), out);
        dlg->ButtonRun->click();
        EXPECT_FALSE(dlg->isVisible()); // closed with OK
    });
    cmd->trigger();
    EXPECT_TRUE(ran);
    ASSERT_FALSE(prompter.shown.empty());
    // Three files of two bursts each give six rows.
    EXPECT_EQ(prompter.shown.back().text, "出力ファイルに6バーストを保存しました。\n" + out);
    const auto lines = batch::ReadTableLines(out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "DataFile,Burst ID,Mean of Temp (degC)");
    EXPECT_EQ(lines[1], "F0.sdf,0,10.155");
    EXPECT_EQ(lines[6], "F2.sdf,1,30.165");
    // The main window's file and burst are back in the shared object.
    EXPECT_EQ(velmoratest::SeriesOf(app).SDFfile, shownFile);
    // 1000 is raw sample 0 of burst 0 of F0, the burst the window showed, not that of the last
    // burst read, which would be 3001.
    EXPECT_EQ(velmoratest::SeriesOf(app).DataInt[0][0], 1000);
}

// A run stopped for want of an item shows the data page, where the items
// are chosen, not the output page it was started from; with MEM the period
// range shows its "～", with DFT nothing of it.
TEST_F(MultiFileInApp, AMissingChoiceShowsThePageThatNeedsIt) {
    QWidget* shownPage = nullptr;
    QWidget* dataPage = nullptr;
    bool tildeWithDft = true, tildeWithMem = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmMultiFile*>(w);
        ASSERT_TRUE(dlg);
        dataPage = dlg->TabData;
        dlg->CheckTp->setChecked(true);
        // The tilde's visibility is read right after each spectrum method is chosen.
        tildeWithDft = !dlg->LabelPeriodsTo->isHidden();
        dlg->RadioMEM->setChecked(true);
        tildeWithMem = !dlg->LabelPeriodsTo->isHidden();
        dlg->RadioDFT->setChecked(true);
        // The run starts from the output page, so the switch to the data page can be seen.
        dlg->PageControl1->setCurrentWidget(dlg->TabOutput);
        dlg->ButtonRun->click();
        shownPage = dlg->PageControl1->currentWidget();
        dlg->close();
    });
    f.Command("MultiFileCmd")->trigger();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "解析項目が選択されていません。\n停止します。");
    EXPECT_EQ(shownPage, dataPage);
    EXPECT_FALSE(tildeWithDft);
    EXPECT_TRUE(tildeWithMem);
}

} // namespace
