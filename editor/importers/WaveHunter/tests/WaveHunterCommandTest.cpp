// The Wave Hunter command through Quillon5's real menu item and a dropped
// file: the form comes up with the site window, "次へ" writes the SDF file.
#include "core/CutShort.h"
#include "core/testing/TestFiles.h"
#include "editor/importers/WaveHunter/TFrmWaveHunter.h"
#include "editor/importers/WaveHunter/tests/WaveHunterFixtures.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "editor/main/TFrmLocation.h"
#include "editor/main/testing/SiteWindowTesting.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class WaveHunterCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        services_.ProgramDir = dir_.Path("");
        services_.SettingsDir = dir_.Path("");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
        // The main window sets the site file when it is first shown.
        app_->Objects.Find<TFrmLocation>()->SiteFile = dir_.Path("Location.dat");
    }
    std::string WriteK02() {
        whfix::RecordFile k;
        k.k = true;
        k.prmB = 0x0F;
        k.nch = 4;
        k.bursts = whfix::Series(3, 30);
        k.sample = [](int b, int s, int c) -> int16_t {
            return c == 2 ? 100 : c == 1 ? 0 : static_cast<int16_t>(b * 100 + s);
        };
        const std::string path = dir_.Path("WH07.K02");
        testfiles::WriteAll(path, k.Build());
        return path;
    }

    testfiles::TempDir dir_{"wavehunter_cmd"};
    AppServices services_;
    core::ScriptedPrompter prompter_;
    std::unique_ptr<Quillon5App> app_;
};

TEST_F(WaveHunterCommand, MenuItemOpensTheFormAndNextWritesTheSdfFile) {
    const std::string source = WriteK02();
    Quillon5App& app = *app_;
    std::string filter;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        filter = d.Filter;
        files = {source};
        return true;
    };
    app.Form1->UpdateMenus();
    QAction* item = app.Form1->Action("ConvertWaveHunter");
    ASSERT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), QStringLiteral("Wave Hunter, アイオーテクニック(&W)"));
    item->trigger();
    EXPECT_NE(filter.find("*m.k02"), std::string::npos);
    ASSERT_TRUE(app.Objects.Find<TFrmWaveHunter>()->isVisible());
    EXPECT_TRUE(app.Objects.Find<TFrmLocation>()->isVisible()); // velocity measured: the box is ticked
    EXPECT_EQ(app.Objects.Find<TFrmWaveHunter>()->EditNBst->text(), "3");
    EXPECT_EQ(app.Objects.Find<TFrmWaveHunter>()->BitBtnOK->text(), QStringLiteral("次へ"));

    app.Objects.Find<TFrmLocation>()->Decli = 7;
    app.FrmSDFdata.isAutoMode = true; // the header dialog confirms itself
    QTest::mouseClick(app.Objects.Find<TFrmWaveHunter>()->BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(app.Objects.Find<TFrmWaveHunter>()->isVisible());
    EXPECT_FALSE(app.Objects.Find<TFrmLocation>()->isVisible());
    const std::string out = dir_.Path("WH07.sdf");
    // The whole conversion names its output and the bursts it holds.
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].type, core::MsgType::Information);
    EXPECT_EQ(prompter_.shown[0].text, "出力ファイルに3バーストを保存しました。\n" + out);

    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    r.SDFfile = out;
    EXPECT_EQ(r.Iteration, 3);
    EXPECT_EQ(r.Nch, 4);
    EXPECT_EQ(r.Nch2, 2);
    EXPECT_EQ(r.ChItem[1], "Veast");
    ASSERT_TRUE(r.LoadSDFData(2));
    EXPECT_EQ(r.DataInt[0][3], 203);
    EXPECT_EQ(r.DataInt[1][0], -12);
    EXPECT_EQ(r.DataInt[2][0], 99);
}

// A burst the file no longer holds when "次へ" is pressed (the file was cut
// after the scan) ends the conversion with one message: the burst and the
// source, the output with the bursts written out of those announced, and
// that the older output was replaced.
TEST_F(WaveHunterCommand, AnUnreadableBurstIsToldOnceWithWhatWasWritten) {
    const std::string source = WriteK02();
    const std::string out = dir_.Path("WH07.sdf");
    testfiles::WriteAll(out, "older output");
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {source};
        return true;
    };
    app.Form1->UpdateMenus();
    app.Form1->Action("ConvertWaveHunter")->trigger();
    TFrmWaveHunter& form = *app.Objects.Find<TFrmWaveHunter>();
    ASSERT_TRUE(form.isVisible());
    ASSERT_EQ(form.EditNBst->text(), "3");
    // 1024 bytes a burst: the third and the address table are lost.
    testfiles::WriteAll(source, testfiles::ReadAll(source).substr(0, 2 * 1024));

    app.FrmSDFdata.isAutoMode = true;
    prompter_.Answer(core::mrYes); // the header dialog's question before replacing the older file
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0].buttons, core::Buttons::YesNo);
    EXPECT_EQ(prompter_.shown[1].type, core::MsgType::Error);
    EXPECT_EQ(prompter_.shown[1].text, "バースト 3 を読み込めません。変換を中止します。\n" + source + "\n" +
                                           core::PartialOutputMessage(out, 2, 3, true));
    EXPECT_TRUE(form.LastOutcome().keptPartial);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    r.SDFfile = out;
    EXPECT_EQ(r.Iteration, 2);
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt[0][3], 103);
}

// A name the open dialog offers (WH*.H00) that is no master file is
// refused in one message naming it; the form does not come up and no
// output is made.
TEST_F(WaveHunterCommand, ANameTheDialogOffersButNoMasterFileIsRefusedNamingIt) {
    const std::string source = dir_.Path("WH0101.H00");
    testfiles::WriteAll(source, std::string(2048, '\0'));
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {source};
        return true;
    };
    app.Form1->UpdateMenus();
    app.Form1->Action("ConvertWaveHunter")->trigger();
    EXPECT_FALSE(app.Objects.Find<TFrmWaveHunter>()->isVisible());
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].type, core::MsgType::Error);
    EXPECT_EQ(prompter_.shown[0].text,
              "ウェーブハンターのマスターファイルではありません。名前が「M.H00」か「R.H00」で"
              "終わるファイルを選んでください。\n終了します。\n" +
                  source);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("WH0101.sdf")));
}

TEST_F(WaveHunterCommand, DroppedFilesGoToTheWaveHunterForm) {
    const std::string source = WriteK02();
    quillon::RouteDroppedFiles({dir_.Path("notes.txt")}, app_->DropRoutes, prompter_);
    EXPECT_FALSE(app_->Objects.Find<TFrmWaveHunter>()->isVisible()); // ignored quietly
    EXPECT_TRUE(prompter_.shown.empty());
    quillon::RouteDroppedFiles({source}, app_->DropRoutes, prompter_);
    EXPECT_TRUE(app_->Objects.Find<TFrmWaveHunter>()->isVisible());
    EXPECT_EQ(app_->Objects.Find<TFrmWaveHunter>()->FLSource(), source);
}

// The site window the form shows takes clicks while the form is up, and
// goes back under the main window when the form is closed.
TEST_F(WaveHunterCommand, TheSiteWindowIsUsableDuringTheImport) {
    const std::string source = WriteK02();
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {source};
        return true;
    };
    app.Form1->UpdateMenus();
    app.Form1->Action("ConvertWaveHunter")->trigger();
    TFrmLocation& site = *app.Objects.Find<TFrmLocation>();
    ASSERT_TRUE(site.isVisible());
    EXPECT_EQ(sitetesting::EnterSiteAndCalculate(site), 1) << "the site window is blocked by the import form";
    EXPECT_FALSE(site.EditDeclination->text().isEmpty());
    QTest::mouseClick(app.Objects.Find<TFrmWaveHunter>()->BitBtnCancel, Qt::LeftButton);
    EXPECT_FALSE(site.isVisible());
    EXPECT_EQ(site.parentWidget(), app.Form1.get());
}

} // namespace
