// The writer of files with added items inside Velmora9, reached through the
// real menu command.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/SaveAddItems/TFrmSaveAdd.h"
#include "platform/testing/ModalAnswer.h"

#include "core/CutShort.h"
#include "core/ui/Controls.h"
#include "core/ui/TFrmSDFdata.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <functional>

using velmora::TForm1;

namespace {

struct SaveAddInApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    SaveAddInApp() : VelmoraInTempDir("velmora-saveadd") {}

    std::string Write(const std::string& name) {
        testfiles::Series s;
        s.NS = 50;
        s.Iteration = 3;
        s.Items = {"P", "T"};
        s.Units = {"kPa", "C"};
        s.A = {0.01f, 0.1f};
        s.B = {0.0f, 0.0f};
        const std::string path = (tmp.dir / name).string();
        testfiles::WriteSeries(path, s);
        return path;
    }
};

TEST_F(SaveAddInApp, SeparateFileThroughTheMenu) {
    const std::string X = Write("X.sdf");
    ASSERT_TRUE(f.OpenFile(X));
    const std::string before = testfiles::ReadAll(X);
    QAction* cmd = f.Command("SaveAddItemsCmd");
    ASSERT_TRUE(cmd->isEnabled());
    bool ran = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmSaveAdd*>(w);
        ASSERT_TRUE(dlg);
        ran = true;
        EXPECT_EQ(dlg->EditPath->text().toStdString(), (tmp.dir / "X-1.sdf").string());
        ASSERT_EQ(dlg->CheckListBoxObsItems->count(), 2);
        EXPECT_EQ(dlg->CheckListBoxObsItems->item(1)->checkState(), Qt::Checked);
        dlg->CheckListBoxObsItems->item(1)->setCheckState(Qt::Unchecked); // P only
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject(); // a failed run stays open
    });
    cmd->trigger();
    ASSERT_TRUE(ran);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "保存を終了しました。\n出力ファイルに3バーストを保存しました。\n" +
                                              (tmp.dir / "X-1.sdf").string());
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, (tmp.dir / "X-1.sdf").string()));
    EXPECT_EQ(r.Nch, 1);
    EXPECT_EQ(r.ChItem[0], "P");
    EXPECT_EQ(r.Iteration, 3);
    EXPECT_EQ(testfiles::ReadAll(X), before);
    // The main window shows its own file again.
    EXPECT_EQ(velmoratest::SeriesOf(app).SDFfile, X);
    EXPECT_EQ(velmoratest::SeriesOf(app).Nch, 2);
}

// A source cut inside its last burst, saved to a separate file over an
// older one: the run closes with one box that names the cut source and
// what the output holds.
TEST_F(SaveAddInApp, ACutSourceEndsWithOneBox) {
    const std::string X = Write("X.sdf");
    std::filesystem::resize_file(X, std::filesystem::file_size(X) - 30);
    const std::string out = (tmp.dir / "X-1.sdf").string();
    testfiles::WriteAll(out, "an older output");
    ASSERT_TRUE(f.OpenFile(X));
    prompter.shown.clear();
    prompter.Answer(core::mrYes); // replace the older output
    bool ran = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmSaveAdd*>(w);
        ASSERT_TRUE(dlg);
        ran = true;
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject();
    });
    f.Command("SaveAddItemsCmd")->trigger();
    ASSERT_TRUE(ran);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "同名のファイルが存在します。上書きしてよろしいですか。\n" + out);
    EXPECT_EQ(prompter.shown[1].type, core::MsgType::Warning);
    EXPECT_EQ(prompter.shown[1].text, "保存を終了しました。\n" + core::CutShortText(X, 3, 2) + "\n" +
                                          core::PartialOutputMessage(out, 2, 3, true));
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    EXPECT_EQ(r.Iteration, 2);
}

TEST_F(SaveAddInApp, OverwriteReloadsTheFile) {
    const std::string X = Write("X.sdf");
    ASSERT_TRUE(f.OpenFile(X));
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmSaveAdd*>(w);
        ASSERT_TRUE(dlg);
        dlg->RadioGroupFilename->Buttons[0]->click();
        EXPECT_FALSE(dlg->EditPath->isVisible());
        dlg->CheckListBoxObsItems->item(0)->setCheckState(Qt::Unchecked); // T only
        dlg->BitBtn1->click();
        if (dlg->isVisible()) dlg->reject();
    });
    f.Command("SaveAddItemsCmd")->trigger();
    ASSERT_GE(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[prompter.shown.size() - 2].text,
              "保存を終了しました。\n出力ファイルに3バーストを保存しました（同名の以前のファイルを置き換えま"
              "した）。\n" +
                  X);
    EXPECT_EQ(prompter.shown.back().text, "ファイル情報が変更されたため、ファイルを読み込み直します。");
    EXPECT_EQ(velmoratest::SeriesOf(app).Nch, 1);
    EXPECT_EQ(velmoratest::SeriesOf(app).ChItem[0], "T");
    EXPECT_EQ(f.InputFile, X);
    for (const auto& e : std::filesystem::directory_iterator(tmp.dir)) // no temporary file left
        EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos) << e.path();
    EXPECT_FALSE(std::filesystem::exists(tmp.dir / "X-1.sdf"));
}

// After a save over the file itself, the window opened again and switched
// to a separate file proposes a fresh name, never the source's own. An
// older output of that name is asked about before it is replaced (kept
// byte for byte when declined), and a separate file named as its source is
// refused: the source stays as it is.
TEST_F(SaveAddInApp, ASeparateFileIsProposedAfreshAndNeverWritesOverItsSource) {
    const std::string X = Write("X.sdf");
    const std::string out = (tmp.dir / "X-1.sdf").string();
    ASSERT_TRUE(f.OpenFile(X));
    // Runs the command: `inDialog` sets the window up, then 出力.
    const auto run = [&](const std::function<void(TFrmSaveAdd&)>& inDialog) {
        bool ran = false;
        WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<TFrmSaveAdd*>(w);
            ASSERT_TRUE(dlg);
            ran = true;
            inDialog(*dlg);
            dlg->BitBtn1->click();
            if (dlg->isVisible()) dlg->reject(); // a refused run stays open
        });
        f.Command("SaveAddItemsCmd")->trigger();
        EXPECT_TRUE(ran);
    };
    run([](TFrmSaveAdd& dlg) { dlg.RadioGroupFilename->Buttons[0]->click(); });
    ASSERT_FALSE(std::filesystem::exists(out));
    const std::string source = testfiles::ReadAll(X);

    testfiles::WriteAll(out, "an older output");
    std::string proposed;
    for (int answer : {core::mrNo, core::mrYes}) {
        SCOPED_TRACE(answer);
        prompter.shown.clear();
        prompter.Answer(answer);
        run([&](TFrmSaveAdd& dlg) {
            dlg.RadioGroupFilename->Buttons[1]->click();
            proposed = dlg.EditPath->text().toStdString();
        });
        EXPECT_EQ(proposed, out);
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown[0].text, "同名のファイルが存在します。上書きしてよろしいですか。\n" + out);
        EXPECT_EQ(testfiles::ReadAll(X), source);
    }
    EXPECT_EQ(prompter.shown.back().text,
              "保存を終了しました。\n出力ファイルに3バーストを保存しました（同名の以前のファイルを置き換えま"
              "した）。\n" +
                  out);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, out));
    EXPECT_EQ(r.Iteration, 3);

    // The source's own name typed as the separate file.
    prompter.shown.clear();
    run([&](TFrmSaveAdd& dlg) {
        dlg.RadioGroupFilename->Buttons[1]->click();
        dlg.EditPath->setText(QString::fromStdString(X));
    });
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "出力ファイルが元ファイルと同じです。別のファイル名を指定して下さい。\n" + X);
    EXPECT_EQ(testfiles::ReadAll(X), source);
}

TEST_F(SaveAddInApp, TsdFilesAreRefused) {
    const std::string T = Write("X.tsd");
    ASSERT_TRUE(f.OpenFile(T));
    prompter.shown.clear();
    f.Command("SaveAddItemsCmd")->trigger();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "この処理はtsd形式ファイルには適用できません。\nsdf形式ファイルに変換してからご利用ください。");
    EXPECT_FALSE(app.Objects.Find<TFrmSaveAdd>()->isVisible());
}

// Coefficients that 7 digits do not hold (B of a real pressure record,
// 0x3e48320d, shown 0.1955034) reach the output bit for bit through the
// program's header dialog, confirmed as shown: into a separate file and
// over the file itself. The dialog names the output it confirms, and
// confirming leaves nothing beside it.
TEST_F(SaveAddInApp, CoefficientsPassTheHeaderDialogBitForBit) {
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const float b = std::bit_cast<float>(0x3e48320du);
    velmoratest::SeriesOf(app).SetHeaderDialog(&app.Objects.Get<TFrmSDFdata>());
    struct Case {
        const char* what;
        int button; // of the output's name
        const char* out;
    };
    for (const Case& c : {Case{"a separate file", 1, "P-1.sdf"}, Case{"over the file", 0, "P.sdf"}}) {
        SCOPED_TRACE(c.what);
        testfiles::Series s;
        s.NS = 50;
        s.Iteration = 2;
        s.Items = {"P", "T"};
        s.Units = {"kPa", "C"};
        s.A = {0.9775171f, 0.1234567891f};
        s.B = {b, b};
        const std::string P = (tmp.dir / "P.sdf").string();
        testfiles::WriteSeries(P, s);
        ASSERT_TRUE(f.OpenFile(P));
        bool confirmed = false;
        WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<TFrmSaveAdd*>(w);
            ASSERT_TRUE(dlg);
            dlg->RadioGroupFilename->Buttons[c.button]->click();
            WhenShown(Is<TFrmSDFdata>, [&](QWidget* h) {
                confirmed = true;
                auto* header = static_cast<TFrmSDFdata*>(h);
                EXPECT_EQ(header->EditFileName->text().toStdString(), (tmp.dir / c.out).string());
                QTest::mouseClick(header->BitBtn1, Qt::LeftButton);
            });
            dlg->BitBtn1->click();
            if (dlg->isVisible()) dlg->reject();
        });
        f.Command("SaveAddItemsCmd")->trigger();
        EXPECT_TRUE(confirmed);
        core::SDFdata r;
        ASSERT_TRUE(r.ReadSDFParameters((tmp.dir / c.out).string()));
        ASSERT_EQ(r.Nch, 2);
        EXPECT_EQ(bits(r.B[0]), 0x3e48320du);
        EXPECT_EQ(bits(r.B[1]), 0x3e48320du);
        EXPECT_EQ(bits(r.A[0]), bits(0.9775171f));
        EXPECT_EQ(bits(r.A[1]), bits(0.1234567891f));
        for (const auto& e : std::filesystem::directory_iterator(tmp.dir)) // no temporary file left
            EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos) << e.path();
    }
}

} // namespace
