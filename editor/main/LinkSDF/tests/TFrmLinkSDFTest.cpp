// The joining dialog reached through Quillon5's menu, offscreen, with
// scripted file dialogs and answers.
#include "editor/main/LinkSDF/TFrmLinkSDF.h"
#include "core/DateTime.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using quillon::TForm1;

namespace {

// One minute as a fraction of a day, the unit the Start offsets use here; for example 3 * kMin
// starts a file three minutes after the base day.
constexpr double kMin = 1.0 / 1440;

// Each test gets a fresh temporary folder, a scripted prompter and an app built on them. app_ is
// declared last so it is destroyed first, before the prompter it points to and the folder its
// files live in.
class LinkDialog : public ::testing::Test {
  protected:
    // Program and settings folders point into the temporary folder, so nothing outside it is read
    // or written. app_ is built only after the services are filled in, because it takes them.
    void SetUp() override {
        services_.ProgramDir = dir_.Path("bin");
        services_.SettingsDir = dir_.Path("conf");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
    }
    // Writes a series file into the temporary folder and returns its path. The file starts start
    // days after a base day shared by every file and holds the given number of bursts.
    std::string Add(const std::string& name, double start, int bursts) {
        testfiles::Series s;
        s.Start = 45000 + start;
        s.Iteration = bursts;
        // Each sample is b*10 + q, plus 1000 for any file that starts after the base, so a joined
        // value shows which file it came from and where. For example, burst 1, sample 2 of a later
        // file reads 1012.
        s.Raw = [start](int b, int, int q) {
            return static_cast<int16_t>(start > 0 ? 1000 + b * 10 + q : b * 10 + q);
        };
        const std::string p = dir_.Path(name);
        testfiles::WriteSeries(p, s);
        return p;
    }

    testfiles::TempDir dir_{"linkdialog"};
    AppServices services_;
    core::ScriptedPrompter prompter_{core::mrYes};
    std::unique_ptr<Quillon5App> app_;
};

TEST_F(LinkDialog, TheMenuCommandJoinsTheChosenFilesIntoAFileThatReadsBack) {
    // b.sdf and a.tsd start three minutes apart with three bursts each, so they join into six.
    // off.sdf starts 6.06 minutes in and is the file reported as unlinkable.
    const std::vector<std::string> files{Add("b.sdf", 3 * kMin, 3), Add("a.tsd", 0, 3),
                                         Add("off.sdf", 6.06 * kMin, 2)};
    Quillon5App& app = *app_;
    // The chooser must be asked for both extensions with multi-select. It returns the paths in
    // selection order b, a, off, which is not start order.
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& chosen) {
        EXPECT_EQ(d.Filter, "SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd");
        EXPECT_TRUE(d.MultiSelect);
        chosen = files;
        return true;
    };
    std::string offered;
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string& filter, std::string& path) {
        EXPECT_EQ(filter, "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd");
        // Records the proposed path before overwriting it; it should be the chosen files' folder
        // with a trailing slash.
        offered = path;
        path = dir_.Path("joined"); // no extension: the first filter's
        return true;
    };
    bool seen = false;
    // The callback runs while the dialog is shown modally, so the trigger below returns only after
    // the link button has closed the dialog.
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmLinkSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        TStringGrid& g = *dlg->StringGridFL;
        // a.tsd sits in row 2 because it was chosen second, yet column 1 numbers it 1 because it
        // starts earliest; b.sdf in row 1 is number 2.
        EXPECT_EQ(g.Cells(2, 2), QString("a.tsd"));
        EXPECT_EQ(g.Cells(1, 2), QString("1"));
        EXPECT_EQ(g.Cells(1, 1), QString("2"));
        EXPECT_EQ(g.item(3, 0)->background().color(), QColor(Qt::yellow)); // off the burst grid
        EXPECT_EQ(g.item(2, 0)->foreground().color(), QColor(Qt::white));  // the parent
        // Link stays enabled even with off.sdf in the list; that file is counted in a later
        // question instead.
        EXPECT_TRUE(dlg->BitBtnLinkFiles->isEnabled());
        QTest::mouseClick(dlg->BitBtnLinkFiles, Qt::LeftButton);
    });
    app.Form1->Action("JoinFiles")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(app.Objects.Find<TFrmLinkSDF>()->isVisible());
    // The save chooser opens in the chosen files' folder, and that folder is kept as the next
    // initial directory.
    EXPECT_EQ(offered, dir_.dir.string() + "/");
    EXPECT_EQ(app.Form1->Dialogs.InitialDir, dir_.dir.string());

    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, dir_.Path("joined.sdf")));
    EXPECT_EQ(r.Iteration, 6);
    // a.tsd fills blocks 0 to 2, so block 4 is b.sdf's burst 1, and its sample 2 reads 1000 + 1*10
    // + 2 = 1012.
    ASSERT_TRUE(r.LoadBlockData(4));
    EXPECT_EQ(r.DataInt[0][2], 1012);
    bool saved = false, asked = false;
    // The order of the messages is not fixed, so each one is checked against both the success text
    // and the unlinkable-file count.
    for (const auto& m : prompter_.shown) {
        saved |= m.text == "連結ファイルを保存しました。\n出力ファイルに6バーストを保存しました。\n" +
                               dir_.Path("joined.sdf");
        asked |= m.text.find("1個のファイルが連結できません。") != std::string::npos;
    }
    EXPECT_TRUE(saved);
    EXPECT_TRUE(asked);
}

// An output name that is taken: the question names the file, and No closes
// the dialog leaving the older file byte for byte.
TEST_F(LinkDialog, ATakenOutputNameIsAskedNamingItAndNoKeepsTheOlderFile) {
    const std::vector<std::string> files{Add("a.sdf", 0, 3), Add("b.sdf", 3 * kMin, 3)};
    const std::string out = dir_.Path("joined.sdf");
    testfiles::WriteAll(out, "an older file");
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = out;
        // This replaces the fixture's default mrYes before the dialog checks the name, so the
        // overwrite question gets No.
        prompter_.Answer(core::mrNo); // to the question that follows
        return true;
    };
    bool seen = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmLinkSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        QTest::mouseClick(dlg->BitBtnLinkFiles, Qt::LeftButton);
    });
    app.Form1->Action("JoinFiles")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(app.Objects.Find<TFrmLinkSDF>()->isVisible());
    // The file still holds its old text, so nothing was written or truncated before the answer.
    EXPECT_EQ(testfiles::ReadAll(out), "an older file");
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().text,
              "同名のファイルが存在します。\n上書きしてよろしいですか。\n" + out);
    EXPECT_EQ(prompter_.shown.back().answer, core::mrNo);
}

TEST_F(LinkDialog, DeletingAFileAnalysesAgainAndATextOutputReadsBack) {
    // c.sdf starts an hour after the others with one burst and is still linkable, so three files
    // count before it is deleted.
    const std::vector<std::string> files{Add("a.sdf", 0, 3), Add("b.sdf", 3 * kMin, 3),
                                         Add("c.sdf", 60 * kMin, 1)};
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        // The .tsd extension selects the text output, which must read back through the same
        // loader.
        path = dir_.Path("joined.tsd");
        return true;
    };
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmLinkSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Job().LinkableCount(), 3);
        // Row 3 holds c.sdf, the latest start. Deleting it runs the analysis again and rebuilds
        // the grid, which leaves b.sdf in row 2.
        dlg->StringGridFL->selectRow(3);
        dlg->Delete1->trigger();
        EXPECT_EQ(dlg->Job().NumLoadFile(), 2);
        EXPECT_EQ(dlg->StringGridFL->Cells(2, 2), QString("b.sdf"));
        // The memo text becomes the output file's comment.
        dlg->Memo_New->setPlainText("two files");
        QTest::mouseClick(dlg->BitBtnLinkFiles, Qt::LeftButton);
    });
    app.Form1->Action("JoinFiles")->trigger();
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, dir_.Path("joined.tsd")));
    EXPECT_EQ(r.Iteration, 6);
    EXPECT_EQ(r.Comment, "two files");
    // Block 3 is b.sdf's burst 0, after a.sdf's three, so its sample 1 reads 1000 + 0 + 1 = 1001.
    ASSERT_TRUE(r.LoadBlockData(3));
    EXPECT_EQ(r.DataInt[0][1], 1001);
}

TEST_F(LinkDialog, AnAnalysisThatEndsEarlyLeavesSaveDisabled) {
    // Both files start on the base day, so analysis stops at the duplicate start, names both paths
    // and leaves the link button disabled.
    const std::vector<std::string> files{Add("a.sdf", 0, 3), Add("b.sdf", 0, 3)};
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    bool seen = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmLinkSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_FALSE(dlg->BitBtnLinkFiles->isEnabled());
        // Rejecting closes the dialog without saving. No save chooser is set because saving is
        // never reached.
        dlg->reject();
    });
    app.Form1->Action("JoinFiles")->trigger();
    EXPECT_TRUE(seen);
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown[0].text, files[0] + "と" + files[1] + "\nの計測開始時刻は同じです。");
}

TEST_F(LinkDialog, AStartTimeEnteredBeforeSavingIsAnalysedAndWritten) {
    // b.sdf starts 10 seconds after a.sdf, and each file has one burst.
    const std::vector<std::string> files{Add("a.sdf", 0, 1), Add("b.sdf", 10.0 / 86400, 1)};
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = dir_.Path("joined.sdf");
        return true;
    };
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmLinkSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->EditStartTime->text(), QString("2023/03/15 00:00:00"));
        // Checking the box unlocks the start-time edit, which otherwise shows the earliest start
        // read-only.
        dlg->CheckBoxSetStartTime->click();
        EXPECT_FALSE(dlg->EditStartTime->isReadOnly());
        // This time is three seconds before a.sdf starts; linking analyses it again before
        // writing.
        dlg->EditStartTime->setText("2023/03/14 23:59:57");
        QTest::mouseClick(dlg->BitBtnLinkFiles, Qt::LeftButton); // interval mode: yes
    });
    app.Form1->Action("JoinFiles")->trigger();
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, dir_.Path("joined.sdf")));
    EXPECT_EQ(r.Iteration, 1);
    // At one sample per second, three leading samples come first, then a.sdf from index 3 and
    // b.sdf from index 13 (3 + 10).
    EXPECT_EQ(r.NS, 23);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", r.StartTime), "2023/03/14 23:59:57");
    ASSERT_TRUE(r.LoadBlockData(0));
    // Samples before any file's data hold ErrCode. Index 3 is a.sdf's first sample (0) and index
    // 13 is b.sdf's first (1000).
    EXPECT_EQ(r.DataInt[0][2], core::ErrCode);
    EXPECT_EQ(r.DataInt[0][3], 0);
    EXPECT_EQ(r.DataInt[0][13], 1000);
}

// Two one-minute records of 1899/12/20, before the calendar's day 0, joined
// through the menu: each row shows its own end, the parent is the earlier
// file, and the output holds the two minutes in order.
TEST_F(LinkDialog, RecordsBeforeTheCalendarsDayZeroAreShownAndJoinedInOrder) {
    std::vector<std::string> files;
    // The later file is written first, so both grid order and output order must come from start
    // times. Each file holds 60 samples of minute*1000 + q.
    for (int minute : {1, 0}) {
        testfiles::Series s;
        s.Start = core::EncodeDateTime(1899, 12, 20, 0, minute, 0);
        s.NS = 60;
        s.Raw = [minute](int, int, int q) { return static_cast<int16_t>(minute * 1000 + q); };
        files.push_back(dir_.Path("m" + std::to_string(minute) + ".sdf"));
        testfiles::WriteSeries(files.back(), s);
    }
    Quillon5App& app = *app_;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& chosen) {
        chosen = files;
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = dir_.Path("joined.sdf");
        return true;
    };
    bool seen = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmLinkSDF*>(w);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        TStringGrid& g = *dlg->StringGridFL;
        EXPECT_EQ(g.Cells(2, 1), QString("m1.sdf"));
        EXPECT_EQ(g.Cells(1, 1), QString("2"));
        // Each row's end is its start plus 59 seconds, the last of 60 one-second samples.
        EXPECT_EQ(g.Cells(4, 1).left(19), QString("1899/12/20 00:01:59"));
        EXPECT_EQ(g.Cells(1, 2), QString("1"));
        EXPECT_EQ(g.Cells(4, 2).left(19), QString("1899/12/20 00:00:59"));
        // The proposed start is that of the earlier file, m0.
        EXPECT_EQ(dlg->EditStartTime->text(), QString("1899/12/20 00:00:00"));
        QTest::mouseClick(dlg->BitBtnLinkFiles, Qt::LeftButton); // interval mode: yes
    });
    app.Form1->Action("JoinFiles")->trigger();
    ASSERT_TRUE(seen);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, dir_.Path("joined.sdf")));
    EXPECT_EQ(r.NS, 120);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", r.StartTime), "1899/12/20 00:00:00");
    ASSERT_TRUE(r.LoadBlockData(0));
    // Index 0 is m0's first sample, index 60 is m1's first (1000) and index 119 is m1's last (1000
    // + 59).
    EXPECT_EQ(r.DataInt[0][0], 0);
    EXPECT_EQ(r.DataInt[0][60], 1000);
    EXPECT_EQ(r.DataInt[0][119], 1059);
}

} // namespace
