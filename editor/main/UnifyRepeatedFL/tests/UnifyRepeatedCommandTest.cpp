// The pairing dialog through Quillon5's menu: both lists chosen, suffixes,
// output name, and the run writing readable merged files.
#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/testing/TestFiles.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "editor/main/UnifyRepeatedFL/TFrmUnifyRepeatedFL.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The re-measurement stores Wave(i - delay). The merge should therefore find delay as its lag,
// which the assertions below check through shifted samples.
double Wave(int i) {
    return 100 * std::sin(0.37 * i) + 40 * std::cos(0.11 * i * i / 7.0);
}

// Channel 0 a wave delayed by `delay` samples, channel 1 a ramp; 0.5 s steps.
void WriteSdf(const std::string& path, const std::vector<std::string>& items, int ns, int bursts, int delay) {
    core::SDFdata d;
    d.Comment = "source";
    d.StartTime = core::EncodeDateTime(2020, 5, 1, 12, 0, 0);
    // Nch follows items, but DataInt[0] and DataInt[1] are written for every sample, so items must
    // hold at least two names.
    d.Nch = static_cast<int16_t>(items.size());
    d.NS = ns;
    // A DT of 500 gives the 0.5 s step the tests count in. An EditLagMax of 2 s is then 4 samples.
    d.DT = 500;
    d.SampInterUnit = 1;
    d.BurstInterval = 60;
    d.BurstInterUnit = 2;
    d.Iteration = static_cast<int16_t>(bursts);
    d.ReserveMemArea();
    for (std::size_t c = 0; c < items.size(); ++c) {
        d.ChItem[c] = items[c];
        d.ChScale[c] = "m";
        d.A[c] = 0.01f;
    }
    // ASSERT_TRUE in a void helper returns only from this helper. A failed header or burst write
    // leaves the file short while the test goes on.
    ASSERT_TRUE(d.SaveSDFHeader(path));
    d.SaveFileName = path;
    for (int k = 0; k < bursts; ++k) {
        for (int i = 0; i < ns; ++i) {
            d.DataInt[0][i] = static_cast<int16_t>(std::lround(Wave(i - delay)));
            // Channel 1 holds 100*k + i, so a value read back names its burst and sample. For
            // example, 103 is burst 1, sample 3.
            d.DataInt[1][i] = static_cast<int16_t>(100 * k + i);
        }
        ASSERT_TRUE(d.WriteSDFData(k));
    }
}

class UnifyRepeatedCommand : public ::testing::Test {
  protected:
    // bin serves as program and settings folder. first and again hold the two lists of files, so
    // the dialog proposes first as output folder.
    void SetUp() override {
        fs::create_directories(dir_.dir / "bin");
        fs::create_directories(dir_.dir / "first");
        fs::create_directories(dir_.dir / "again");
        services_.ProgramDir = dir_.Path("bin");
        services_.SettingsDir = dir_.Path("bin");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
        // Each open dialog gives the next list of files.
        app_->Form1->ChooseFiles = [this](const quillon::TDialogState& d, std::vector<std::string>& files) {
            // Each open dialog's filter is recorded, and the next queued list is handed out. With
            // the queue empty the dialog reports false, as if cancelled.
            filters_.push_back(d.Filter);
            if (choices_.empty()) return false;
            files = choices_.front();
            choices_.erase(choices_.begin());
            return true;
        };
    }
    void TearDown() override { app_.reset(); }

    // Opens the dialog from the menu and runs `work` on it, then closes it.
    void Open(std::function<void(TFrmUnifyRepeatedFL&)> work) {
        // shown proves the dialog really appeared. work runs while it is open, and reject closes
        // it so that trigger returns.
        bool shown = false;
        WhenShown(Is<TFrmUnifyRepeatedFL>, [&](QWidget* w) {
            shown = true;
            auto* dlg = qobject_cast<TFrmUnifyRepeatedFL*>(w);
            work(*dlg);
            dlg->reject();
        });
        // The menus are refreshed before the action's enabled state is tested.
        app_->Form1->UpdateMenus();
        QAction* a = app_->Form1->Action("PairRepeated");
        ASSERT_TRUE(a && a->isEnabled());
        // The plugged handler runs the dialog's exec. The WhenShown callback runs inside it, so
        // everything in work has happened once trigger returns.
        a->trigger();
        EXPECT_TRUE(shown);
    }
    std::string First(const std::string& n) const { return (dir_.dir / "first" / n).string(); }
    std::string Again(const std::string& n) const { return (dir_.dir / "again" / n).string(); }
    // The texts of every message the scripted prompter showed, in the order shown.
    std::vector<std::string> Shown() const {
        std::vector<std::string> t;
        for (const auto& s : prompter_.shown)
            t.push_back(s.text);
        return t;
    }

    testfiles::TempDir dir_{"quillon-unify"};
    core::ScriptedPrompter prompter_;
    AppServices services_;
    std::unique_ptr<Quillon5App> app_;
    std::vector<std::vector<std::string>> choices_;
    std::vector<std::string> filters_;
};

struct Read {
    core::SDFdata d;
    // Only the header is loaded here. Bursts are read later by LoadBlockData, after SDFdfile is
    // set to the same path.
    explicit Read(const std::string& path) {
        EXPECT_TRUE(d.ExecLoadHeader(path)) << path;
        d.SDFfile = path;
    }
};

TEST_F(UnifyRepeatedCommand, TwoPairsWithSuffixesAreMergedAtTheirShift) {
    WriteSdf(First("data01.sdf"), {"WL", "U"}, 40, 2, 0);
    WriteSdf(First("data02.sdf"), {"WL", "U"}, 40, 2, 0);
    // The re-measured files lag the first ones by 3 samples on WL. Their second channel is named V
    // instead of U.
    WriteSdf(Again("redo01.sdf"), {"WL", "V"}, 40, 2, 3);
    WriteSdf(Again("redo02.sdf"), {"WL", "V"}, 40, 2, 3);
    // The first BitBtn1 click takes the first list and BitBtn2 takes the second.
    choices_ = {{First("data01.sdf"), First("data02.sdf")}, {Again("redo01.sdf"), Again("redo02.sdf")}};
    // The Yes is queued for the question about merging the lists from the top, which becomes
    // shown[0].
    prompter_.Answer(core::mrYes); // merge the lists from the top
    Open([&](TFrmUnifyRepeatedFL& f) {
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        EXPECT_EQ(f.ListBox1->count(), 2);
        // Each label is the common leading text of its list: data01.sdf and data02.sdf give data0.
        EXPECT_EQ(f.EditHeaderLabel1->text(), QString("data0"));
        EXPECT_EQ(f.EditHeaderLabel2->text(), QString("redo0"));
        EXPECT_EQ(f.ComboBoxTargetItem2->currentText(), QString("WL"));
        // The output folder defaults to the folder of the first list.
        EXPECT_EQ(f.EditPathOutput->text().toStdString(), (dir_.dir / "first").string());
        EXPECT_EQ(f.LabelCombinedFileHeader->text(), QString("統合ファイル名の接頭文字："));
        // With both suffixes on, every item of each side is renamed. This gives four rows: WL_1,
        // U_1, WL_2 and V_2.
        f.CheckBoxAddSuffix1->setChecked(true);
        f.CheckBoxAddSuffix2->setChecked(true);
        ASSERT_EQ(f.CheckListBoxItems->count(), 4);
        EXPECT_EQ(f.CheckListBoxItems->item(0)->text(), QString("WL_1"));
        EXPECT_EQ(f.CheckListBoxItems->item(2)->text(), QString("WL_2"));
        EXPECT_EQ(f.EditCombinedFileHeaderLabel->text(), QString("data0+redo0"));
        // Row 1 (U_1) is left out, so the output holds WL_1, WL_2 and V_2: three channels.
        f.CheckListBoxItems->item(1)->setCheckState(Qt::Unchecked); // U not written
        // Keeping only the common span of 40 samples at lag 3 leaves 37 samples.
        f.RadioOnlyCommon->setChecked(true);
        // 2 s at 0.5 s allows shifts of up to 4 samples, enough to reach the delay of 3.
        f.EditLagMax->setText("2"); // 4 samples at 0.5 s
        QTest::mouseClick(f.BitBtnExecute, Qt::LeftButton);
        // After the run the Execute button is back and Cancel is hidden again.
        EXPECT_FALSE(f.BitBtnExecute->isHidden());
        EXPECT_TRUE(f.BitBtnCancel->isHidden());
    });
    // Both open dialogs offered the SDF filter.
    EXPECT_EQ(filters_, std::vector<std::string>(2, "標準時系列ファイル(*.sdf)|*.sdf"));
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "２つのファイルリストを上から順番に統合します。\nよろしいですか。");
    // Each output is named with its bursts.
    EXPECT_EQ(shown[1], "併合ファイルを保存しました。\n出力ファイルに2バーストを保存しました。\n" +
                            First("data0+redo01.sdf") + "\n出力ファイルに2バーストを保存しました。\n" +
                            First("data0+redo02.sdf"));
    // With the prefix data0 each output is named data0+ plus the rest of the re-measured name:
    // redo01.sdf gives data0+redo01.sdf.
    for (const char* name : {"data0+redo01.sdf", "data0+redo02.sdf"}) {
        Read r(First(name));
        EXPECT_EQ(r.d.Nch, 3);
        EXPECT_EQ(r.d.NS, 37);
        EXPECT_EQ(r.d.ChItem[1], "WL_2");
        EXPECT_EQ(r.d.ChItem[2], "V_2");
        EXPECT_NE(r.d.Comment.find("併合のための調整ラグ(観測点数)：3"), std::string::npos);
        ASSERT_TRUE(r.d.LoadBlockData(1));
        // Sample 10 of WL_1 and WL_2 agree once the re-measurement is shifted by 3.
        EXPECT_EQ(r.d.DataInt[0][10], r.d.DataInt[1][10]);
        // V_2 at sample 0 of burst 1 is 100*1 + 3. The re-measured data start at its sample 3.
        EXPECT_EQ(r.d.DataInt[2][0], 100 + 3);
    }
}

TEST_F(UnifyRepeatedCommand, OnePairIsWrittenUnderTheChosenName) {
    WriteSdf(First("a1.sdf"), {"WL", "U"}, 30, 1, 0);
    // Here the re-measurement lags by 2 samples, and there is a single burst of 30 samples.
    WriteSdf(Again("b1.sdf"), {"WL", "V"}, 30, 1, 2);
    choices_ = {{First("a1.sdf")}, {Again("b1.sdf")}};
    std::string proposed;
    // The save dialog records the name it was offered. It answers with both.sdf in the temporary
    // folder's root.
    app_->Form1->ChooseSaveFile = [&](const std::string&, const std::string& filter, std::string& path) {
        EXPECT_EQ(filter, "標準時系列ファイル(*.sdf)|*.sdf");
        proposed = path;
        path = dir_.Path("both.sdf");
        return true;
    };
    Open([&](TFrmUnifyRepeatedFL& f) {
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        // With a single pair the edit holds the whole output name, not a leading text.
        EXPECT_EQ(f.LabelCombinedFileHeader->text(), QString("統合ファイル名："));
        // Choosing the file sets both the name and the output folder, from the path the save
        // dialog returned.
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        EXPECT_EQ(f.EditCombinedFileHeaderLabel->text(), QString("both.sdf"));
        EXPECT_EQ(f.EditPathOutput->text().toStdString(), dir_.dir.string());
        QTest::mouseClick(f.BitBtnExecute, Qt::LeftButton);
    });
    // The proposed name joins a1 and b1 with + in the first list's folder.
    EXPECT_EQ(proposed, First("a1+b1.sdf"));
    // Only the saved message appears: no merge question is shown for this single pair.
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "併合ファイルを保存しました。\n出力ファイルに1バーストを保存しました。\n" +
                           dir_.Path("both.sdf")});
    Read r(dir_.Path("both.sdf"));
    // All four items are checked by default, so all four are written.
    EXPECT_EQ(r.d.Nch, 4);
    EXPECT_EQ(r.d.NS, 30); // the first measurement's whole span
    ASSERT_TRUE(r.d.LoadBlockData(0));
    // V is the ramp i. With shift 2, sample 27 holds source sample 29, and samples 28 and 29 lie
    // past the source's end, so they hold ErrCode.
    EXPECT_EQ(r.d.DataInt[3][27], 29); // V shifted by 2
    EXPECT_EQ(r.d.DataInt[3][28], core::ErrCode);
    EXPECT_EQ(r.d.DataInt[3][29], core::ErrCode);
}

TEST_F(UnifyRepeatedCommand, MismatchedListsAreRefused) {
    WriteSdf(First("a1.sdf"), {"WL", "U"}, 20, 1, 0);
    // a2 holds items WL and X, where a1 holds WL and U.
    WriteSdf(First("a2.sdf"), {"WL", "X"}, 20, 1, 0);
    WriteSdf(Again("b1.sdf"), {"WL", "V"}, 20, 1, 0);
    choices_ = {{First("a1.sdf"), First("a2.sdf")}, {Again("b1.sdf")}};
    Open([&](TFrmUnifyRepeatedFL& f) {
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        QTest::mouseClick(f.BitBtnExecute, Qt::LeftButton);
    });
    // The messages come in order: the item-name refusal naming a2, then the count mismatch
    // reported by Execute.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "a2.sdfの項目名が異なります。\nこのファイルは統合できません。\n" + First("a2.sdf"),
                           "統合するファイルの数が異なります。"}));
}

// A file the check refuses never enters the list: the list keeps the files
// it held, and Execute pairs those (no question about the output of a pair
// that cannot be made). The message names the refused file once.
TEST_F(UnifyRepeatedCommand, RefusedFilesLeaveTheListAsItWas) {
    WriteSdf(First("a1.sdf"), {"WL", "U"}, 20, 1, 0);
    WriteSdf(Again("b1.sdf"), {"WL", "V"}, 20, 1, 0);
    const std::string cut = First("cut.sdf");
    // A copy of a1 cut to its first 280 bytes becomes the third choice, taken by a second BitBtn1
    // click.
    testfiles::WriteAll(cut, testfiles::ReadAll(First("a1.sdf")).substr(0, 280));
    choices_ = {{First("a1.sdf")}, {Again("b1.sdf")}, {cut}};
    Open([&](TFrmUnifyRepeatedFL& f) {
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        ASSERT_EQ(f.ListBox1->count(), 1);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton); // the cut-short file
        // Exactly one message appears. It names the cut path once and does not carry the text SDF
        // channel.
        ASSERT_EQ(prompter_.shown.size(), 1u);
        const std::string& text = prompter_.shown[0].text;
        const std::size_t at = text.find(cut);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(cut, at + 1), std::string::npos) << text;
        EXPECT_EQ(text.find("SDF channel"), std::string::npos) << text;
        // The list and the first compare combo still show only a1 and its two items.
        ASSERT_EQ(f.ListBox1->count(), 1);
        EXPECT_EQ(f.ListBox1->item(0)->text(), QString("a1.sdf"));
        EXPECT_EQ(f.ComboBoxTargetItem1->count(), 2);
    });
}

// A file whose data is cut short (its header whole) is refused when it is
// chosen, before any question about the output, not padded later.
TEST_F(UnifyRepeatedCommand, AFileWhoseDataIsCutShortIsRefusedAsItIsAdded) {
    WriteSdf(First("a1.sdf"), {"WL", "U"}, 20, 2, 0);
    const std::string cut = First("cut.sdf");
    const std::string whole = testfiles::ReadAll(First("a1.sdf"));
    // Dropping the last 10 bytes keeps the header whole and shortens only the data of the two
    // bursts.
    testfiles::WriteAll(cut, whole.substr(0, whole.size() - 10));
    choices_ = {{cut}};
    Open([&](TFrmUnifyRepeatedFL& f) {
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Shown(),
                  std::vector<std::string>{core::CutShortText(cut, 2, 1) + "\n" + unify::kMsgNotMerged});
        EXPECT_EQ(f.ListBox1->count(), 0);
    });
}

} // namespace
