/*
 * Drives TFrmEditSDF's modal editor through EditFile and checks the results, the prompter's
 * messages and the files left in the temp folder. ModalScript runs scripted steps from a timer
 * while the form is the active modal window, so each step can read the lists, scroll bars and
 * fields and then press buttons or reject. WriteSdf writes the small SDF inputs. Steps run in the
 * order they were pushed. A test that calls EditFile again can append more steps to the same
 * script, as the overwrite test does.
 */
#include "editor/main/EditSDF/TFrmEditSDF.h"
#include "core/testing/CommitAtEnd.h"

#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/testing/TestFiles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

// An SDF file of the given items (interval channels) and `bursts` bursts of 10 samples.
void WriteSdf(const std::string& path, const std::vector<std::string>& items, int bursts = 1) {
    core::SDFdata x;
    core::ScriptedPrompter p;
    x.SetPrompter(&p);
    x.Comment = "c";
    x.StartTime = core::EncodeDateTime(2020, 1, 1);
    x.Nch = static_cast<int16_t>(items.size());
    x.NS = 10;
    x.DT = 1;
    x.SampInterUnit = 2;
    // Iteration is the burst count, so the loop below writes one WriteSDFData per burst.
    x.Iteration = static_cast<int16_t>(bursts);
    x.BurstInterval = 1;
    x.BurstInterUnit = 4;
    for (std::size_t c = 0; c < items.size(); ++c) {
        x.ChItem[c] = items[c];
        x.ChScale[c] = "m";
        x.A[c] = 1;
    }
    x.ReserveMemArea();
    x.EditFileName = path;
    // A fatal assertion here only returns from WriteSdf, and the calling test goes on.
    ASSERT_EQ(x.SaveHeader(core::flkdSDF), core::mrOk);
    // Its destructor runs when WriteSdf returns, after every burst is written or after an
    // assertion returned early.
    testfiles::CommitAtEnd commitAtEnd{x};
    for (int b = 0; b < bursts; ++b)
        ASSERT_TRUE(x.WriteSDFData(b));
}

// Runs the steps in turn, each when the dialog is next up as the modal window.
class ModalScript {
  public:
    // EditFile blocks in the dialog's own event loop, and this timer keeps firing inside that loop
    // every 20 ms.
    explicit ModalScript(QDialog* dialog) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, dialog] {
            // busy_ stops a step from starting again if it spins an event loop while the timer
            // fires. Once the steps run out, the dialog just waits.
            if (busy_ || next_ >= steps.size()) return;
            // A prompt shown over the dialog, or the gap between two EditFile calls, lets the
            // timer idle. A step that leaves the dialog open is followed by the next step on the
            // same showing.
            if (QApplication::activeModalWidget() != dialog || !dialog->isVisible()) return;
            busy_ = true;
            // next_ advances before the call, so a re-entered tick cannot pick the same step
            // again.
            steps[next_++]();
            busy_ = false;
        });
        timer_.start();
    }
    // This is public so a test can append steps between EditFile calls.
    std::vector<std::function<void()>> steps;

  private:
    QTimer timer_;
    std::size_t next_ = 0;
    bool busy_ = false;
};

class FrmEditSDFTest : public ::testing::Test {
  protected:
    // Both sdf and the form report through prompter, and the tests read prompter.shown afterwards.
    void SetUp() override {
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
    }
    std::vector<std::string> Entries(TEditListBox* l) const { return l->Entries(); }

    testfiles::TempDir tmp{"frmeditsdf"};
    core::SDFdata sdf;
    // The default answer is Yes, so overwrite questions are accepted unless a step calls Answer
    // first.
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
    // The form is declared last, so it is built after sdf and destroyed before it.
    TFrmEditSDF form{sdf};
};

// Three files with equal channel lists keep the selection edited on the first, while a file with
// other channels starts from a full selection.
TEST_F(FrmEditSDFTest, BatchKeepsTheSelectionForEqualChannelsSkipAndReset) {
    const std::vector<std::string> uvw{"u", "v", "w"};
    for (const char* n : {"1.sdf", "2.sdf", "3.sdf"})
        WriteSdf(tmp.Path(n), uvw);
    WriteSdf(tmp.Path("other.sdf"), {"p", "q"});
    ModalScript script(&form);
    script.steps.push_back([&] {
        // The status text pairs the file name with FileID and NumOfFiles, here 1 of 3.
        EXPECT_EQ(form.StatusPanel2->text(), QString("1.sdf(1/3)"));
        // Channel 2 of the first file goes to the unselected list.
        form.ListBoxSelectedIntervalItems->clearSelection();
        form.ListBoxSelectedIntervalItems->item(1)->setSelected(true);
        form.ListBoxUnselectedIntervalItems->DropFrom(form.ListBoxSelectedIntervalItems);
        // BitBtn3 ends the first file without writing, giving mrIgnore, which is why out1.sdf
        // never appears.
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
    });
    for (int file = 2; file <= 3; ++file)
        script.steps.push_back([&, file] {
            EXPECT_EQ(Entries(form.ListBoxUnselectedIntervalItems), std::vector<std::string>{"ch001:v"})
                << file;
            EXPECT_EQ(Entries(form.ListBoxSelectedIntervalItems),
                      (std::vector<std::string>{"ch000:u", "ch002:w"}));
            form.EditOutputFL->setText(
                QString::fromStdString(tmp.Path("out" + std::to_string(file) + ".sdf")));
            // BitBtn1 writes to the path in EditOutputFL and closes with mrOk.
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        });
    script.steps.push_back([&] {
        EXPECT_TRUE(Entries(form.ListBoxUnselectedIntervalItems).empty());
        EXPECT_EQ(Entries(form.ListBoxSelectedIntervalItems),
                  (std::vector<std::string>{"ch000:p", "ch001:q"}));
        // Because p and q differ from u, v and w, the kept selection is dropped and both channels
        // start out selected.
        form.reject(); // closed: Cancel ends a batch
    });
    // NumOfFiles and FileID are set before each EditFile because they feed the status text.
    form.NumOfFiles = 3;
    std::vector<int> results;
    for (int i = 1; i <= 3; ++i) {
        form.FileID = i;
        results.push_back(form.EditFile(tmp.Path(std::to_string(i) + ".sdf")));
    }
    form.NumOfFiles = 1;
    results.push_back(form.EditFile(tmp.Path("other.sdf")));
    // The sequence traced is skip gives mrIgnore, the two writes give mrOk, and reject gives
    // mrCancel.
    EXPECT_EQ(results, (std::vector<int>{core::mrIgnore, core::mrOk, core::mrOk, core::mrCancel}));
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(tmp.Path("out3.sdf")));
    EXPECT_EQ(back.Nch, 2);
    // With v removed, w moves up to index 1 of the written file.
    EXPECT_EQ(back.ChItem[1], "w");
    EXPECT_FALSE(fs::exists(tmp.Path("out1.sdf")));
}

TEST_F(FrmEditSDFTest, DropsOnTheListsFollowTheirRules) {
    WriteSdf(tmp.Path("d.sdf"), {"a", "b", "c"});
    ModalScript script(&form);
    script.steps.push_back([&] {
        TEditListBox* sel = form.ListBoxSelectedIntervalItems;
        TEditListBox* unsel = form.ListBoxUnselectedIntervalItems;
        sel->clearSelection();
        sel->item(0)->setSelected(true);
        // Dropping a list's selection onto itself moves it to the end, so a, b, c becomes b, c, a.
        sel->DropFrom(sel); // onto its own list: to its end
        EXPECT_EQ(Entries(sel), (std::vector<std::string>{"ch001:b", "ch002:c", "ch000:a"}));
        sel->clearSelection();
        sel->item(2)->setSelected(true);
        // This moves a, now at index 2, to the unselected list.
        unsel->DropFrom(sel);
        unsel->item(0)->setSelected(true);
        unsel->DropFrom(unsel); // the unselected interval list ignores its own drops
        EXPECT_EQ(Entries(unsel), std::vector<std::string>{"ch000:a"});
        EXPECT_EQ(Entries(sel), (std::vector<std::string>{"ch001:b", "ch002:c"}));
        form.reject();
    });
    // Because the step rejects, EditFile returns mrCancel.
    EXPECT_EQ(form.EditFile(tmp.Path("d.sdf")), core::mrCancel);
}

TEST_F(FrmEditSDFTest, UnreadableHeaderIsReportedAndSkipped) {
    // 300 bytes of 'x' are not a readable SDF header.
    testfiles::WriteAll(tmp.Path("bad.sdf"), std::string(300, 'x'));
    // No ModalScript is set up here, so EditFile must return without showing the dialog, or the
    // test would block.
    EXPECT_EQ(form.EditFile(tmp.Path("bad.sdf")), core::mrIgnore);
    EXPECT_EQ(form.EditFile(tmp.Path("missing.sdf")), core::mrIgnore);
    // One message is shown for each file.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "フォーマットが違います。\n" + tmp.Path("bad.sdf"));
    EXPECT_NE(prompter.shown[1].text.find("missing.sdf"), std::string::npos);
}

TEST_F(FrmEditSDFTest, OverwritingTheSourceAsksFirst) {
    const std::string src = tmp.Path("s.sdf");
    // Three bursts give the scroll bars the burst indices 0 to 2.
    WriteSdf(src, {"a", "b"}, 3);
    const std::string before = testfiles::ReadAll(src);
    ModalScript script(&form);
    script.steps.push_back([&] {
        EXPECT_EQ(form.ScrollBarLastTime->maximum(), 2); // a burst file ranges over its bursts
        // The last burst, index 2, falls two burst intervals after the 2020/01/01 start.
        EXPECT_EQ(form.EditLastTime->text(), QString("2020/01/01 02:00:00"));
        form.EditFirstNumber->setText("1");
        // setText does not emit textEdited, so the signal is emitted by hand to reach the form's
        // handler.
        emit form.EditFirstNumber->textEdited("1");
        EXPECT_EQ(form.ScrollBarFirstTime->value(), 1);
        form.EditFirstNumber->setText("9");
        emit form.EditFirstNumber->textEdited("9"); // outside the range: ignored
        EXPECT_EQ(form.ScrollBarFirstTime->value(), 1);
        // This sets the reply to the form's next question.
        prompter.Answer(core::mrCancel);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton); // Cancel: stays open
        EXPECT_TRUE(form.isVisible());
        prompter.Answer(core::mrNo);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton); // No: writes nothing, keeps the edit
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ScrollBarFirstTime->value(), 1);
        // The output's name ready for another: its own part selected.
        EXPECT_EQ(form.focusWidget(), form.EditOutputFL);
        EXPECT_EQ(form.EditOutputFL->selectedText(), QString("s"));
        form.reject();
    });
    EXPECT_EQ(form.EditFile(src), core::mrCancel);
    // Neither Cancel nor No touched the source bytes.
    EXPECT_EQ(testfiles::ReadAll(src), before);
    ASSERT_GE(prompter.shown.size(), 2u);
    // The first question shown is the overwrite question for the source, with three buttons.
    EXPECT_EQ(prompter.shown[0].text, "元のファイルに上書きしてよろしいですか。\n" + src);
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNoCancel);

    // This step is appended after the first EditFile returned, so it serves the second showing.
    script.steps.push_back([&] {
        // The bars kept their places for a file of the same range.
        EXPECT_EQ(form.ScrollBarFirstTime->value(), 1);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton); // Yes by default
    });
    EXPECT_EQ(form.EditFile(src), core::mrOk);
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(src));
    // Starting from burst 1 of bursts 0 to 2 leaves two bursts.
    EXPECT_EQ(back.Iteration, 2);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.dir))
        names.insert(e.path().filename().string());
    // No temporary or extra file is left beside the source.
    EXPECT_EQ(names, std::set<std::string>{"s.sdf"});
}

// No to either overwrite question writes nothing and keeps the editor open
// with the edit; typed over, the name's own part gives another file, which
// gets the edit.
TEST_F(FrmEditSDFTest, NoKeepsTheEditForAnotherName) {
    const std::string src = tmp.Path("s.sdf"), older = tmp.Path("older.sdf");
    WriteSdf(src, {"a", "b"}, 3);
    WriteSdf(older, {"x"}, 1);
    const std::string srcBytes = testfiles::ReadAll(src), olderBytes = testfiles::ReadAll(older);
    // Both passes hit an existing file: the source itself, then a different file, so each pass
    // asks about overwriting.
    for (const std::string& target : {src, older}) {
        SCOPED_TRACE(target);
        const std::string other = tmp.Path(target == src ? "s_new.sdf" : "older_new.sdf");
        prompter.shown.clear();
        // Each pass gets a fresh script, and the previous one and its timer are destroyed at the
        // end of the pass.
        ModalScript script(&form);
        script.steps.push_back([&] {
            form.EditOutputFL->setText(QString::fromStdString(target));
            form.EditFirstNumber->setText("1");
            emit form.EditFirstNumber->textEdited("1");
            prompter.Answer(core::mrNo);
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.ScrollBarFirstTime->value(), 1); // the edit is kept
            EXPECT_EQ(form.focusWidget(), form.EditOutputFL);
            // Only the stem is selected after No, so typing over it replaces just the name and
            // keeps the folder and extension.
            QTest::keyClicks(form.EditOutputFL, QString::fromStdString(fs::path(other).stem().string()));
            EXPECT_EQ(form.EditOutputFL->text(), QString::fromStdString(other));
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        });
        EXPECT_EQ(form.EditFile(src), core::mrOk);
        EXPECT_EQ(testfiles::ReadAll(src), srcBytes);
        EXPECT_EQ(testfiles::ReadAll(older), olderBytes);
        core::SDFdata back;
        ASSERT_TRUE(back.ExecLoadHeader(other));
        EXPECT_EQ(back.Iteration, 2); // from the second burst on
        // Any shown message carrying that marker must name the new file, not the refused target.
        for (const auto& m : prompter.shown) {
            if (m.text.find("保存しました") != std::string::npos) {
                EXPECT_NE(m.text.find(other), std::string::npos) << m.text;
            }
        }
    }
}

} // namespace

// An output name that is no SDF or TSD file's is refused, naming it, and
// nothing is written (not a file "0" in the working folder); a bare name
// goes beside the source.
TEST_F(FrmEditSDFTest, AnOutputNameOfNoSeriesFileIsRefused) {
    const std::string src = tmp.Path("s.sdf");
    WriteSdf(src, {"a", "b"});
    struct Case {
        QString typed;
        bool written;
    };
    // A bare "0", an empty name, a blank name, a wrong extension and an extension alone are all
    // refused, while "beside.tsd" is written into the source's folder.
    for (const Case& c : {Case{"0", false}, Case{"", false}, Case{" ", false}, Case{"out.txt", false},
                          Case{".sdf", false}, Case{"beside.tsd", true}}) {
        SCOPED_TRACE(c.typed.toStdString());
        prompter.shown.clear();
        ModalScript script(&form);
        script.steps.push_back([&] {
            form.EditOutputFL->setText(c.typed);
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            // A refused name leaves the dialog open, so the step closes it itself.
            if (form.isVisible()) form.reject();
        });
        // The return value is not checked here, because only the files and the messages matter.
        form.EditFile(src);
        if (c.written) {
            EXPECT_TRUE(fs::exists(tmp.Path(c.typed.toStdString())));
            continue;
        }
        ASSERT_FALSE(prompter.shown.empty());
        // The message shows the trimmed typed name as OutputBesideSource resolves it against the
        // source's folder.
        EXPECT_EQ(prompter.shown[0].text,
                  "出力ファイル名を確かめて下さい。拡張子が.sdfまたは.tsdのファイル名を入れて下さい。（\"" +
                      editsdf::OutputBesideSource(c.typed.trimmed().toStdString(), src) + "\"）");
        // Nothing appears beside the source or in the working directory.
        EXPECT_FALSE(fs::exists(tmp.Path("0")));
        EXPECT_FALSE(fs::exists("0"));
    }
}
