// The merging dialog reached through Quillon5's menu, offscreen, with
// scripted file dialogs and answers.
#include "editor/main/CombineSDF/TFrmCombineSDF.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using quillon::TForm1;

namespace {

class CombineDialog : public ::testing::Test {
  protected:
    // The application is built on a temporary program and settings folder and uses the scripted
    // prompter for every message.
    void SetUp() override {
        services_.ProgramDir = dir_.Path("bin");
        services_.SettingsDir = dir_.Path("conf");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
    }
    // Writes a two-burst file with one channel named item; ns defaults to 10 samples.
    std::string Add(const std::string& name, const std::string& item, int16_t base, int ns = 10) {
        testfiles::Series s;
        s.NS = ns;
        s.Iteration = 2;
        s.Items = {item};
        // Burst b, sample q reads base + b * 100 + q, so burst 1, sample 3 of a base 5000 file
        // reads 5103.
        s.Raw = [base](int b, int, int q) { return static_cast<int16_t>(base + b * 100 + q); };
        const std::string p = dir_.Path(name);
        testfiles::WriteSeries(p, s);
        return p;
    }

    testfiles::TempDir dir_{"combinedialog"};
    AppServices services_;
    core::ScriptedPrompter prompter_{core::mrYes};
    std::unique_ptr<Quillon5App> app_;
};

TEST_F(CombineDialog, TheMenuCommandMergesWithEditedItemsIntoAFileThatReadsBack) {
    const std::vector<std::string> files{Add("a.sdf", "u", 0), Add("b.tsd", "v", 5000),
                                         Add("c.sdf", "w", 0, 12)};
    Quillon5App& app = *app_;
    // Replaces the main open dialog: it must ask for SDF and TSD files with multiple selection,
    // and it returns the three inputs.
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& chosen) {
        EXPECT_EQ(d.Filter, "SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd");
        EXPECT_TRUE(d.MultiSelect);
        chosen = files;
        return true;
    };
    // The save chooser must start in the inputs' folder, shown as the directory followed by a
    // slash, and offer SDF and TSD.
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string& filter, std::string& path) {
        EXPECT_EQ(filter, "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd");
        EXPECT_EQ(path, dir_.dir.string() + "/");
        path = dir_.Path("merged.tsd");
        return true;
    };
    bool seen = false;
    // Runs while the dialog is shown modally, so the dialog is checked and driven before Initial
    // returns.
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmCombineSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        // The burst file with another NS was refused; the two others listed.
        EXPECT_EQ(dlg->ListBoxCombinedFiles->count(), 2);
        EXPECT_EQ(dlg->LabeledEditSampInterval->text(), QString("1 sec"));
        EXPECT_EQ(dlg->LabeledEditIteration->text(), QString("2"));
        ASSERT_EQ(dlg->StringGridItem->RowCount(), 3);
        // The cells edited here become the second channel's item name and scale A in the written
        // file, as the read-back checks.
        dlg->StringGridItem->SetCell(1, 2, "v2"); // edited cells go into the output
        dlg->StringGridItem->SetCell(3, 2, "0.02");
        QTest::mouseClick(dlg->BitBtnCombineFiles, Qt::LeftButton);
    });
    // The menu command runs the dialog's Initial, which lists the chosen files and opens the
    // dialog modally.
    app.Form1->Action("MergeChannels")->trigger();
    ASSERT_TRUE(seen);
    // A successful merge hides the dialog and records Written.
    EXPECT_FALSE(app.Objects.Find<TFrmCombineSDF>()->isVisible());
    EXPECT_EQ(app.Objects.Find<TFrmCombineSDF>()->LastResult(), combinesdf::TWriteResult::Written);

    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, dir_.Path("merged.tsd")));
    ASSERT_EQ(r.Nch, 2);
    EXPECT_EQ(r.ChItem[1], "v2");
    EXPECT_FLOAT_EQ(r.A[1], 0.02f);
    ASSERT_TRUE(r.LoadBlockData(1));
    EXPECT_EQ(r.DataInt[0][3], 103);
    EXPECT_EQ(r.DataInt[1][3], 5103); // the raw value kept, read with the edited scale
    bool refused = false;
    for (const auto& m : prompter_.shown)
        refused |= m.text.find("サンプル数（12）が異なります。") != std::string::npos;
    EXPECT_TRUE(refused);
}

// An output name that is taken: the question names the file, and No closes
// the dialog leaving the older file byte for byte.
TEST_F(CombineDialog, ATakenOutputNameIsAskedNamingItAndNoKeepsTheOlderFile) {
    // The output name already exists with other contents.
    const std::vector<std::string> files{Add("a.sdf", "u", 0), Add("b.sdf", "v", 1)};
    const std::string out = dir_.Path("merged.sdf");
    testfiles::WriteAll(out, "an older file");
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = out;
        // Queued here so the overwrite question that follows the save chooser gets No.
        prompter_.Answer(core::mrNo); // to the question that follows
        return true;
    };
    bool seen = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmCombineSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        QTest::mouseClick(dlg->BitBtnCombineFiles, Qt::LeftButton);
    });
    app.Form1->Action("MergeChannels")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(app.Objects.Find<TFrmCombineSDF>()->isVisible());
    EXPECT_EQ(testfiles::ReadAll(out), "an older file");
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().text,
              "同名のファイルが存在します。\n上書きしてよろしいですか。\n" + out);
    EXPECT_EQ(prompter_.shown.back().answer, core::mrNo);
}

TEST_F(CombineDialog, TooManyItemsKeepTheDialogOpenAndCancelClosesIt) {
    const std::vector<std::string> files{Add("a.sdf", "u", 0), Add("b.sdf", "v", 1)};
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    bool chooserRan = false;
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string&) {
        chooserRan = true;
        return false;
    };
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmCombineSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        // 1001 rows put the item count over the limit, so pressing merge must warn, stay open and
        // never reach the save chooser.
        dlg->StringGridItem->SetRowCount(1001);
        QTest::mouseClick(dlg->BitBtnCombineFiles, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(chooserRan);
        // With three rows the save chooser runs, and its returning false keeps the dialog open.
        dlg->StringGridItem->SetRowCount(3);
        QTest::mouseClick(dlg->BitBtnCombineFiles, Qt::LeftButton); // save dialog cancelled: stays open
        EXPECT_TRUE(chooserRan);
        EXPECT_TRUE(dlg->isVisible());
        // BitBtn4 closes the dialog without merging.
        QTest::mouseClick(dlg->BitBtn4, Qt::LeftButton);
    });
    app.Form1->Action("MergeChannels")->trigger();
    EXPECT_FALSE(app.Objects.Find<TFrmCombineSDF>()->isVisible());
    bool limit = false;
    for (const auto& m : prompter_.shown)
        limit |= m.text == "併合ファイルの項目数が保存上限(999)を超えています。";
    EXPECT_TRUE(limit);
}

} // namespace
