// The per-burst batch analysis inside Velmora9, reached through the real
// menu: the dialog follows the shown file, "計算" writes the statistics
// file, and the answer to the last question shows it or reloads the file
// shown before.
#include "FileReplace.h"
#include "ModalAnswer.h"
#include "SDFdata.h"
#include "TFrmContAna.h"
#include "VelmoraInTempDir.h"

#include "Controls.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using velmora::TForm1;

namespace {

struct ContAnaApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    ContAnaApp() : VelmoraInTempDir("velmora-contana", core::mrYes) {}
    std::string input;

    void SetUp() override {
        testfiles::Series series;
        series.NS = 16;
        series.Iteration = 3;
        series.BurstInterval = 10;
        series.BurstUnit = 3; // min
        series.Items = {"Temp", "Vel_x"};
        series.Units = {"degC", "cm/s"};
        series.A = {0.01f, 0.1f};
        series.B = {0.0f, 0.0f};
        series.Raw = [](int b, int c, int q) {
            return static_cast<int16_t>(c == 0 ? 1000 * (b + 1) + q : 5);
        };
        ASSERT_TRUE(WriteAndOpen("obs.sdf", series));
        input = path;
    }

    // Opens the dialog through its menu command, checks the first item's
    // mean and runs; returns whether the dialog saw a run end.
    void RunFromMenu() {
        bool seen = false;
        WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
            auto* d = static_cast<TFrmContAna*>(w);
            seen = true;
            // The dialog follows the shown file.
            EXPECT_EQ(d->EditFileName->text().toStdString(), tmp.Path("obs-sts.sdf"));
            EXPECT_EQ(d->EditLastData->text(), QStringLiteral("16"));
            EXPECT_EQ(d->EditFirstTime->text(), QStringLiteral("2023/03/15 00:00:00"));
            EXPECT_EQ(d->EditLastTime->text(), QStringLiteral("2023/03/15 00:20:00"));
            ASSERT_EQ(d->CheckListBoxItem->count(), 20);
            EXPECT_EQ(d->CheckListBoxItem->item(0)->text(), QStringLiteral("Tempの平均(mean)"));
            // "Vel_x" alone: proposed as the north component, one dimension.
            EXPECT_EQ(d->RadioGroupDim->ItemIndex(), 0);
            d->CheckListBoxItem->item(0)->setCheckState(Qt::Checked);
            d->CheckListBoxItem->item(1)->setCheckState(Qt::Checked);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
            EXPECT_EQ(d->StatusPanels[0]->text(), QStringLiteral("終了"));
            EXPECT_EQ(d->StatusPanels[1]->text(), QStringLiteral("3/3"));
        });
        f.Command("ContAnaCmd")->trigger();
        EXPECT_TRUE(seen);
    }
};

TEST_F(ContAnaApp, TheCommandIsOnForAFileOfManyBursts) {
    EXPECT_TRUE(f.Command("ContAnaCmd")->isEnabled());
}

TEST_F(ContAnaApp, YesShowsTheStatisticsFile) {
    prompter.Answer(core::mrYes);
    RunFromMenu();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "ファイルに保存しました。\n保存した結果をみますか。");
    EXPECT_EQ(prompter.shown.back().buttons, core::Buttons::YesNo);
    const core::SDFdata& d = app.FrmSDFdata;
    EXPECT_EQ(f.InputFile, tmp.Path("obs-sts.sdf"));
    EXPECT_EQ(d.SDFfile, tmp.Path("obs-sts.sdf"));
    ASSERT_EQ(d.Nch, 2);
    EXPECT_EQ(d.NS, 3);
    EXPECT_EQ(d.DT, 10);
    EXPECT_EQ(d.ChItem[0], "Mean Temp");
    EXPECT_EQ(d.ChItem[1], "Max Temp");
    EXPECT_NEAR(d.Value(0, 2), 30.075, 0.006); // stored with A 0.01
    EXPECT_NEAR(d.Value(1, 0), 10.15, 1e-4);
    // The dialog now offers the statistics file's own items.
    EXPECT_EQ(app.Objects.Find<TFrmContAna>()->CheckListBoxItem->item(0)->text(),
              QStringLiteral("Mean Tempの平均(mean)"));
}

TEST_F(ContAnaApp, NoReloadsThePreviousFile) {
    prompter.Answer(core::mrNo);
    RunFromMenu();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "ファイルに保存しました。\n保存した結果をみますか。");
    const core::SDFdata& d = app.FrmSDFdata;
    EXPECT_EQ(d.SDFfile, input);
    EXPECT_EQ(d.NS, 16);
    EXPECT_EQ(d.ChItem[0], "Temp");
    // The shown burst, not the last one the run read.
    EXPECT_EQ(d.DataInt[0][0], 1000);
    EXPECT_TRUE(core::FileExists(tmp.Path("obs-sts.sdf")));
}

TEST_F(ContAnaApp, NothingSelectedKeepsTheDialogOpen) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        d->BitBtn2->click();
    });
    f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "計算項目が選択されていません。");
    EXPECT_FALSE(core::FileExists(tmp.Path("obs-sts.sdf")));
}

} // namespace
