/*
 * Exercises the SDF/TSD header dialog TFrmSDFdata, both through the SDFdata calls that show it
 * (SaveHeader, LoadHeader) and directly through DisplayHeader. Each test gets a fresh folder, an
 * SDFdata wired to a ScriptedPrompter that answers Yes unless told otherwise, and the dialog, plus
 * a 20 s failsafe that rejects any visible dialog. A modal showing is scripted by WhenShown, whose
 * lambda runs inside the dialog's loop and must close it. Confirming a save writes nothing under
 * the target name; CommitSave or CommitAtEnd puts the file there. Results are checked by reading
 * the files back with a separate SDFdata.
 */
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/SDFHeader.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmSDFdata.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace core;
namespace fs = std::filesystem;

namespace {

QApplication& App() {
    return *qApp;
} // created by the GUI test main()

// The input devices that key and mouse events create hang off a static
// object of Qt's that is destroyed at exit after the device registry they
// unregister from; they go while the registry is still there.

using testfiles::ReadAll;

class HeaderDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name combines the process id and the test name. remove_all first clears anything an
        // earlier run with the same id left behind.
        dir = fs::temp_directory_path() / ("hdlg_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // From here on, messages raised by sdf go to the prompter, and its header showings use
        // dlg.
        sdf.SetPrompter(&prompter);
        sdf.SetHeaderDialog(&dlg);
        // A modal run that a test failed to end is closed, so the test fails instead of hanging.
        failsafe.setSingleShot(true);
        // Rejects every visible top-level dialog, which ends whatever modal call is running with a
        // cancel result.
        QObject::connect(&failsafe, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        });
        failsafe.start(20000);
    }
    void TearDown() override {
        // The read-only "ro" folder made by AFailedHeaderWriteDoesNotReturnOk would block removal
        // of its contents, so write permission is restored on the folder and every subfolder
        // first.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // 2 + 1 channels, NS = 4, DT = 500 "msec", 3 bursts.
    static void FillHeader(SDFdata& x) {
        x.Comment = "comment";
        // The 600 ms part later shows as the "600" at the end of the start-time text.
        x.StartTime = EncodeDateTime(2020, 1, 2, 3, 4, 5, 600);
        x.Nch = 2;
        x.Nch2 = 1;
        x.NS = 4;
        // Unit 1 is msec (see EachHeaderInItsOwnUnitWhenAsked), so one sample every 500 ms.
        x.DT = 500;
        x.SampInterUnit = 1;
        x.Iteration = 3;
        // Unit 3 is minutes, as IntervalEditAndDisplayUnit shows, so the bursts are 1 min apart.
        x.BurstInterval = 1;
        x.BurstInterUnit = 3;
        const char* items[] = {"a", "c", "k"};
        const char* units[] = {"b", "d", "V"};
        for (int i = 0; i < 3; ++i) {
            x.ChItem[i] = items[i];
            x.ChScale[i] = units[i];
            // Each channel's A of 0.5 appears as "0.5" in grid column 3.
            x.A[i] = 0.5f;
            x.B[i] = 0;
        }
        // Called once the channel counts and NS are set, and before DataInt is filled.
        x.ReserveMemArea();
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4; ++s)
                x.DataInt[c][s] = static_cast<int16_t>(10 * c + s);
        x.DataInt2[0] = 7;
    }
    // A complete file written without a dialog.
    std::string WriteFile(const std::string& name) {
        SDFdata x;
        FillHeader(x);
        x.EditFileName = Path(name);
        // x has no dialog or prompter of its own. The header goes first, then every burst by
        // index, and CommitAtEnd finishes the file when x leaves scope after the return value is
        // taken.
        EXPECT_EQ(x.SaveHeader(flkdSDF), mrOk);
        testfiles::CommitAtEnd commitAtEnd{x};
        for (int i = 0; i < x.Iteration; ++i)
            EXPECT_TRUE(x.WriteBlockData(i));
        return x.EditFileName;
    }
    // Runs fn as soon as the next modal loop is up.
    static void WhenShown(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown)
            out.push_back(s.text);
        return out;
    }

    // Members are built in the order declared: the app first, then sdf before the dlg that refers
    // to it. They are destroyed in reverse, so failsafe and dlg go before sdf.
    QApplication& app = App(); // before any widget member
    fs::path dir;
    // Yes is the default answer. Tests switch to No with Answer(mrNo).
    ScriptedPrompter prompter{mrYes};
    SDFdata sdf;
    TFrmSDFdata dlg{sdf};
    QTimer failsafe;
};

// The program waits a second before confirming; the test programs set a
// shorter delay through the application, which every dialog takes.
TEST_F(HeaderDialogTest, AutoConfirmDelayIsASecondUnlessTheTestsShortenIt) {
    // The property is put back at the end, so later tests keep the short delay.
    const QVariant kept = app.property(TFrmSDFdata::kAutoConfirmProperty);
    ASSERT_TRUE(kept.isValid()) << "the GUI test main sets the short delay";
    EXPECT_LT(dlg.Timer1->interval(), 1000);
    app.setProperty(TFrmSDFdata::kAutoConfirmProperty, QVariant());
    EXPECT_EQ(TFrmSDFdata::AutoConfirmInterval(), 1000);
    {
        // The interval is taken when the dialog is built, so a dialog made after the property is
        // cleared gets 1000 ms while dlg keeps its short one.
        TFrmSDFdata program{sdf};
        EXPECT_EQ(program.Timer1->interval(), 1000);
    }
    app.setProperty(TFrmSDFdata::kAutoConfirmProperty, kept);
    EXPECT_EQ(TFrmSDFdata::AutoConfirmInterval(), kept.toInt());
}

TEST_F(HeaderDialogTest, AutoModeConfirmsItselfAndTheNameDecidesTheKind) {
    struct Case {
        const char* name;
        TFileKind asked;
        TFileKind written;
        const char* signature;
    };
    // The kind requested is overridden by the extension: .tsd and .txt are written as TSD, .sdf as
    // SDF.
    const Case cases[] = {{"auto.tsd", flkdSDF, flkdTSD, "Time Series Data Text Format Ver.2"},
                          {"auto.txt", flkdSDF, flkdTSD, "Time Series Data Text Format Ver.2"},
                          {"auto.sdf", flkdTSD, flkdSDF, "Standard Burst-Interval Data Format Ver.4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillHeader(sdf);
        sdf.EditFileName = Path(c.name);
        // Auto mode confirms without showing the dialog. It is turned off right after so no other
        // call in the loop runs automatically.
        sdf.isAutoMode = true;
        ASSERT_EQ(sdf.SaveHeader(c.asked), mrOk);
        sdf.isAutoMode = false;
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(sdf.SaveFileName, Path(c.name));
        EXPECT_EQ(sdf.SavedKind, c.written);
        // The block writer chosen from the kind written makes a readable file.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(sdf.WriteBlockData(i));
        sdf.CommitSave();
        // rfind at position 0 matches only a prefix, so the file must begin with the signature.
        EXPECT_EQ(ReadAll(Path(c.name)).rfind(c.signature, 0), 0u);
        SDFdata r;
        r.SetPrompter(&prompter);
        if (c.written == flkdTSD)
            ASSERT_TRUE(r.ReadTSDParameters(Path(c.name)));
        else
            ASSERT_TRUE(r.ReadSDFParameters(Path(c.name)));
        r.SDFfile = Path(c.name);
        // Burst 2 read back must hold the values FillHeader wrote.
        ASSERT_TRUE(c.written == flkdTSD ? r.LoadTSDData(2) : r.LoadSDFData(2));
        EXPECT_EQ(r.DataInt[1][3], 13);
        EXPECT_EQ(r.DataInt2[0], 7);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// The memo holds what the comment's field holds, cut between characters,
// and a header saved through the dialog is written with it.
TEST_F(HeaderDialogTest, TheCommentIsCutToItsField) {
    FillHeader(sdf);
    std::string wide;
    // 40000 characters come to 80000 bytes in CP932, more than the field holds.
    for (int i = 0; i < 40000; ++i)
        wide += "あ"; // two bytes each in the file
    sdf.Comment = wide;
    sdf.EditFileName = Path("long.sdf");
    sdf.isAutoMode = true;
    ASSERT_EQ(sdf.SaveHeader(flkdSDF), mrOk);
    sdf.isAutoMode = false;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sdf.WriteBlockData(i));
    sdf.CommitSave();
    SDFdata r;
    r.SetPrompter(&prompter);
    ASSERT_TRUE(r.ReadSDFParameters(Path("long.sdf")));
    // "あ" is three bytes in UTF-8, so this keeps 32767 characters. Together with the next check,
    // 32767 two-byte characters fill kCommentFieldBytes - 1 bytes.
    EXPECT_EQ(r.Comment, wide.substr(0, 32767 * std::string("あ").size()));
    EXPECT_EQ(Utf8ToCp932(r.Comment).size(), kCommentFieldBytes - 1);
}

// Enter confirms the dialog at every showing, in save mode as in load
// mode, whatever button held the focus when it last closed.
TEST_F(HeaderDialogTest, EnterConfirmsAtEveryShowingInSaveMode) {
    FillHeader(sdf);
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        sdf.EditFileName = Path("save" + std::to_string(showing) + ".sdf");
        // Each showing must start with BitBtn1 as the default button and the focus in the name
        // field. The first showing ends with a click and the later ones with Return, so default
        // and focus are reset every time.
        WhenShown([&, showing] {
            EXPECT_TRUE(dlg.BitBtn1->isDefault());
            EXPECT_FALSE(dlg.BitBtn2->isDefault());
            EXPECT_FALSE(dlg.Button1->isDefault());
            EXPECT_EQ(dlg.focusWidget(), dlg.EditFileName);
            if (showing == 0) {
                // Confirmed by a click: the button keeps the focus as it is disabled.
                QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            } else {
                QTest::keyClick(dlg.EditFileName, Qt::Key_Return);
            }
        });
        EXPECT_EQ(sdf.SaveHeader(flkdSDF), mrOk);
        // The confirmation writes nothing under the name; the caller's
        // commit puts the whole file there.
        EXPECT_FALSE(fs::exists(Path("save" + std::to_string(showing) + ".sdf")));
        sdf.CommitSave();
        EXPECT_TRUE(fs::exists(Path("save" + std::to_string(showing) + ".sdf")));
    }
}

// Asked to, the dialog shows every header in its own interval unit,
// whatever unit an earlier header or conversion left selected.
TEST_F(HeaderDialogTest, EachHeaderInItsOwnUnitWhenAsked) {
    // DisplayUnit is left at hours, but each case must come up in its own SampInterUnit: 0 usec, 1
    // msec, 2 sec, 4 hr.
    dlg.UnitOfEachFile = true;
    sdf.DisplayUnit = 4; // left by an hourly conversion
    struct Case {
        int32_t dt;
        uint8_t unit;
        const char* shownUnit;
        const char* shown;
    };
    for (const Case c : {Case{100, 1, "msec", "100"}, Case{1, 4, "hr", "1"}, Case{10, 2, "sec", "10"},
                         Case{250, 0, "usec", "250"}}) {
        FillHeader(sdf);
        sdf.DT = c.dt;
        sdf.SampInterUnit = c.unit;
        sdf.acMode = mdLoad;
        dlg.DisplayHeader();
        EXPECT_EQ(dlg.ComboBoxSITUnit->currentText(), QString(c.shownUnit)) << c.shown;
        EXPECT_EQ(dlg.EditSInt->text(), QString(c.shown)) << c.shownUnit;
        // TimeScale follows the unit shown, while DT is left untouched.
        EXPECT_EQ(sdf.TimeScale, c.shownUnit);
        EXPECT_EQ(sdf.DT, c.dt); // shown only
    }
}

TEST_F(HeaderDialogTest, IntervalEditAndDisplayUnit) {
    FillHeader(sdf);
    sdf.acMode = mdLoad;
    dlg.DisplayHeader();
    dlg.show();
    // 500 ms is shown as 0.5 with sec selected.
    EXPECT_EQ(dlg.ComboBoxSITUnit->currentText(), QString("sec"));
    EXPECT_EQ(dlg.EditSInt->text(), QString("0.5"));

    // Another display unit changes the text only.
    QTest::keyClick(dlg.ComboBoxSITUnit, Qt::Key_Up);
    EXPECT_EQ(dlg.ComboBoxSITUnit->currentText(), QString("msec"));
    EXPECT_EQ(dlg.EditSInt->text(), QString("500"));
    EXPECT_EQ(sdf.TimeScale, "msec");
    EXPECT_EQ(sdf.DT, 500);
    EXPECT_FALSE(sdf.isChanged);

    QTest::keyClick(dlg.ComboBoxSITUnit, Qt::Key_Down);
    QTest::keyClick(dlg.ComboBoxSITUnit, Qt::Key_Down);
    EXPECT_EQ(dlg.ComboBoxSITUnit->currentText(), QString("min"));
    // Two steps down reach min. 500 ms is 1/120 min, shown as 0.008333333.
    EXPECT_EQ(dlg.EditSInt->text(), QString("0.008333333"));

    // Typing 2 with "min" selected: 2 minutes.
    QTest::keyClick(dlg.EditSInt, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg.EditSInt, "2");
    // The typed value is taken in the selected unit: DT 2 with unit 3 (min). This marks the header
    // changed and raises no message.
    EXPECT_EQ(sdf.DT, 2);
    EXPECT_EQ(sdf.SampInterUnit, 3);
    EXPECT_EQ(dlg.EditSInt->text(), QString("2"));
    EXPECT_TRUE(sdf.isChanged);
    EXPECT_TRUE(prompter.shown.empty());

    // Not a positive whole number: beep and message, nothing taken.
    QTest::keyClick(dlg.EditSInt, Qt::Key_A, Qt::ControlModifier);
    // A non-integer is refused with one beep and one message, and DT keeps its previous value of
    // 2.
    QTest::keyClicks(dlg.EditSInt, "x");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "正の整数を入力して下さい。\n少数点のある数の場合は時間の単位を変更して下さい。"});
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_EQ(sdf.DT, 2);
    dlg.hide();
}

TEST_F(HeaderDialogTest, SavingOverTheLoadedTsdFileIsRefused) {
    std::string p = WriteFile("loaded.tsd");
    const std::string before = ReadAll(p);
    // The loaded file's name is both SDFfile and the save target, the case that must be refused.
    ASSERT_TRUE(sdf.ExecLoadHeader(p));
    sdf.SDFfile = p;
    sdf.EditFileName = p;
    bool stayedOpen = false, okDisabled = false;
    WhenShown([&] {
        // OK leaves the dialog open with OK disabled after one warning. Cancel then ends the run
        // with mrCancel, and the file's bytes are unchanged.
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        stayedOpen = dlg.isVisible();
        okDisabled = !dlg.BitBtn1->isEnabled();
        QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(sdf.SaveHeader(flkdTSD), mrCancel);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(okDisabled);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "ロードしているTSDファイルは上書き出来ません。");
    EXPECT_EQ(prompter.shown[0].type, MsgType::Warning);
    EXPECT_EQ(ReadAll(p), before);
}

TEST_F(HeaderDialogTest, OverwriteQuestionsAnsweredNoWriteNothing) {
    std::string loaded = WriteFile("loaded.sdf");
    std::string other = WriteFile("other.tsd");
    const std::string loadedBytes = ReadAll(loaded), otherBytes = ReadAll(other);
    ASSERT_TRUE(sdf.ExecLoadHeader(loaded));
    sdf.SDFfile = loaded;
    struct Case {
        std::string name;
        const char* question;
    };
    // The question differs when the target is the loaded file and when it is another existing
    // file. Either way it is followed by a newline and the path, with Yes and No buttons.
    for (const Case& c : {Case{loaded, "上書きしてよろしいですか。"},
                          Case{other, "同名のファイルが存在します。上書きしてよろしいですか。"}}) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        prompter.Answer(mrNo);
        sdf.EditFileName = c.name;
        sdf.Comment = "changed";
        WhenShown([&] {
            // After No the dialog stays open, so Cancel is clicked to end the run.
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
        });
        EXPECT_EQ(sdf.SaveHeader(flkdSDF), mrCancel);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // The question names the file it would replace.
        EXPECT_EQ(prompter.shown[0].text, std::string(c.question) + "\n" + c.name);
        EXPECT_EQ(prompter.shown[0].buttons, Buttons::YesNo);
    }
    EXPECT_EQ(ReadAll(loaded), loadedBytes);
    EXPECT_EQ(ReadAll(other), otherBytes);
}

// After No to either overwrite question the name field holds the caret, its
// name part selected; 保存 waits for another name and, typed, writes there.
TEST_F(HeaderDialogTest, NoToTheOverwriteQuestionLeavesTheNameForAnother) {
    std::string loaded = WriteFile("loaded.sdf");
    std::string other = WriteFile("other.sdf");
    const std::string loadedBytes = ReadAll(loaded), otherBytes = ReadAll(other);
    ASSERT_TRUE(sdf.ExecLoadHeader(loaded));
    sdf.SDFfile = loaded;
    for (const std::string& refused : {loaded, other}) {
        SCOPED_TRACE(refused);
        // Same folder and extension, with "_2" added to the stem.
        const std::string typed = Path(fs::path(refused).stem().string() + "_2.sdf");
        prompter.shown.clear();
        prompter.Answer(mrNo);
        sdf.EditFileName = refused;
        bool okAfterNo = true, okAfterTyping = false;
        QWidget* focused = nullptr;
        QString selected;
        WhenShown([&] {
            // After No, OK is disabled, the focus is in the name field and the stem is selected.
            // Typing the new stem replaces just that part and enables OK again, and the second OK
            // goes through with no question because no file has the new name.
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            okAfterNo = dlg.BitBtn1->isEnabled();
            focused = dlg.focusWidget();
            selected = dlg.EditFileName->selectedText();
            QTest::keyClicks(dlg.EditFileName, QString::fromStdString(fs::path(typed).stem().string()));
            okAfterTyping = dlg.BitBtn1->isEnabled();
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        });
        EXPECT_EQ(sdf.SaveHeader(flkdSDF), mrOk);
        // Commits the save when the loop body ends, before the next case loads the dialog again.
        testfiles::CommitAtEnd commitAtEnd{sdf};
        EXPECT_FALSE(okAfterNo);
        EXPECT_EQ(focused, dlg.EditFileName);
        EXPECT_EQ(selected.toStdString(), fs::path(refused).stem().string());
        EXPECT_TRUE(okAfterTyping);
        EXPECT_EQ(sdf.SaveFileName, typed);
        ASSERT_EQ(prompter.shown.size(), 1u); // the one question, none for the new name
    }
    EXPECT_EQ(ReadAll(loaded), loadedBytes);
    EXPECT_EQ(ReadAll(other), otherBytes);
    EXPECT_TRUE(fs::exists(Path("loaded_2.sdf")));
    EXPECT_TRUE(fs::exists(Path("other_2.sdf")));
}

TEST_F(HeaderDialogTest, AFailedHeaderWriteDoesNotReturnOk) {
    // The missing folder is always tried. The read-only folder is tried only when not running as
    // root.
    std::vector<std::string> targets = {Path("no_such_folder/out.tsd")};
    if (::geteuid() != 0) { // permission bits do not stop root
        fs::create_directories(dir / "ro");
        // Owner read and execute only, so no file can be created inside. TearDown gives write
        // permission back.
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        targets.push_back(Path("ro/out.tsd"));
        targets.push_back(Path("ro/out.sdf"));
    }
    for (const std::string& t : targets) {
        SCOPED_TRACE(t);
        prompter.shown.clear();
        FillHeader(sdf);
        sdf.EditFileName = t;
        bool stayedOpen = false;
        WhenShown([&] {
            // A failed write leaves the dialog open and gives one Error message naming the path.
            // Cancel then ends the run with something other than mrOk, and no file appears.
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            stayedOpen = dlg.isVisible();
            QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
        });
        EXPECT_NE(sdf.SaveHeader(flkdTSD), mrOk);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].type, MsgType::Error);
        EXPECT_NE(prompter.shown[0].text.find(t), std::string::npos);
        EXPECT_FALSE(fs::exists(t));
    }
}

TEST_F(HeaderDialogTest, GridCopyPasteAndDelete) {
    FillHeader(sdf);
    sdf.acMode = mdSave;
    dlg.DisplayHeader();
    dlg.show();
    TStringGrid* g = dlg.StringGrid1;
    // One header row plus the three channels. Column 0 of row 0 is "No." and column 3 holds A.
    ASSERT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->Cells(0, 0), QString("No."));
    EXPECT_EQ(g->Cells(3, 1), QString("0.5"));
    // Takes column then row, while item takes row then column. Clicks the centre of the cell on
    // the viewport.
    auto click = [&](int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualItemRect(g->item(row, col)).center());
    };
    click(1, 1);
    // Shift extends the selection from (1,1) to (2,2), the names and units of the first two
    // channels. This copy has no CRLF after its last row.
    click(2, 2, Qt::ShiftModifier);
    dlg.Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("a\tb\r\nc\td"));

    EXPECT_FALSE(sdf.isChanged);
    QApplication::clipboard()->clear();
    // Paste is checked only after the menu pops up, where its enabled state follows whether the
    // clipboard holds text.
    dlg.PopupMenu1->popup(QPoint());
    EXPECT_FALSE(dlg.Paste1->isEnabled()); // no text to paste
    dlg.PopupMenu1->hide();
    QApplication::clipboard()->setText("x\ty\tz\r\n");
    click(3, 1);
    dlg.PopupMenu1->popup(QPoint());
    EXPECT_TRUE(dlg.Paste1->isEnabled());
    // Pasting at the current cell (3,1) fills rightward along the row from there, and marks the
    // header changed.
    dlg.Paste1->trigger();
    dlg.PopupMenu1->hide();
    EXPECT_EQ(g->Cells(3, 1), QString("x"));
    EXPECT_EQ(g->Cells(4, 1), QString("y"));
    EXPECT_TRUE(sdf.isChanged);

    click(1, 2);
    // Delete clears only the current cell; the cell beside it keeps "d".
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(g->Cells(1, 2), QString());
    EXPECT_EQ(g->Cells(2, 2), QString("d"));
    dlg.hide();
}

TEST_F(HeaderDialogTest, BrowseGivesTheDefaultExtensionInSaveModeAndReadsTheChosenFileInLoadMode) {
    FillHeader(sdf);
    sdf.acMode = mdSave;
    sdf.EditFileName = Path("proposed.sdf");
    dlg.SaveDialog1.DefaultExt = "tsd";
    dlg.DisplayHeader();
    // Takes the place of the real file dialog. It checks the name proposed and answers chosen.dat,
    // whose extension the dialog replaces with DefaultExt.
    dlg.ExecuteFileDialog = [&](TFileDialog& d, bool save) {
        EXPECT_TRUE(save);
        EXPECT_EQ(d.FileName, QString::fromStdString(Path("proposed.sdf")));
        d.FileName = QString::fromStdString(Path("chosen.dat"));
        return true;
    };
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    EXPECT_EQ(sdf.EditFileName, Path("chosen.tsd"));
    EXPECT_EQ(dlg.EditFileName->text(), QString::fromStdString(Path("chosen.tsd")));

    // Load mode: the chosen file's header is read and shown, so OK reads what is shown.
    SDFdata other;
    FillHeader(other);
    other.NS = 2;
    // Called again because NS changed after FillHeader.
    other.ReserveMemArea();
    other.EditFileName = Path("other.tsd");
    ASSERT_EQ(other.SaveHeader(flkdTSD), mrOk);
    other.CommitSave();
    sdf.acMode = mdLoad;
    dlg.DisplayHeader();
    dlg.ExecuteFileDialog = [&](TFileDialog& d, bool save) {
        EXPECT_FALSE(save);
        d.FileName = QString::fromStdString(Path("other.tsd"));
        return true;
    };
    // In load mode the chosen file's header is read, so the NS of 2 is shown.
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    EXPECT_EQ(sdf.EditFileName, Path("other.tsd"));
    EXPECT_EQ(sdf.NS, 2);
    EXPECT_EQ(dlg.LblSampleSize->text(), QString("2"));
}

TEST_F(HeaderDialogTest, LoadHeaderCancelledInTheFileDialogChangesNothing) {
    FillHeader(sdf);
    sdf.EditFileName = "kept.sdf";
    bool asked = false;
    // Returning false stands for Cancel in the file dialog. LoadHeader then fails, leaves the name
    // and header as they were and never shows the header dialog.
    dlg.ExecuteFileDialog = [&](TFileDialog& d, bool save) {
        asked = true;
        EXPECT_FALSE(save);
        EXPECT_TRUE(d.Filter.startsWith("標準時系列ファイル(*.sdf;*.tsd)"));
        return false;
    };
    std::string fl;
    EXPECT_FALSE(sdf.LoadHeader(fl));
    EXPECT_TRUE(asked);
    EXPECT_EQ(sdf.EditFileName, "kept.sdf");
    EXPECT_EQ(sdf.Nch, 2);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(HeaderDialogTest, LoadModeReadsBurst0AndAnEditedTsdHeaderIsNotKept) {
    std::string p = WriteFile("in.tsd");
    std::string fl = p;
    sdf.isAutoMode = true;
    // Auto mode loads without showing. The file kind, the window title and burst data come from
    // the file, and a fresh load is not marked changed.
    ASSERT_TRUE(sdf.LoadHeader(fl));
    sdf.isAutoMode = false;
    EXPECT_EQ(fl, p);
    EXPECT_EQ(sdf.SDFfile, p);
    EXPECT_EQ(sdf.isFileKind, flkdTSD);
    EXPECT_EQ(dlg.windowTitle(), QString("時系列ファイルの読込み"));
    EXPECT_EQ(sdf.DataInt[1][2], 12);
    EXPECT_FALSE(sdf.isChanged);

    // A memo edit to a TSD file gives one message advising SDF, and isChanged stays false, so
    // nothing is kept.
    WhenShown([&] {
        QTest::keyClicks(dlg.Memo1, "x");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    fl = p;
    ASSERT_TRUE(sdf.LoadHeader(fl));
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "パラメータが変更されましたが、TSD形式では変更を保存できません。\nSDF形式に"
                              "変換することをお薦めします。"});
    EXPECT_FALSE(sdf.isChanged);
}

TEST_F(HeaderDialogTest, AnEditedSdfHeaderIsSavedInPlaceOnYes) {
    std::string p = WriteFile("in.sdf");
    std::string fl = p;
    WhenShown([&] {
        // Double click opens the cell editor; Return commits the typed name.
        TStringGrid* g = dlg.StringGrid1;
        // The first click selects the cell; the double click then opens its editor.
        const QPoint at = g->visualItemRect(g->item(1, 1)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(g->Editing());
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "renamed");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(sdf.LoadHeader(fl));
    // The prompter's default Yes answers the save question, so the header is rewritten in place
    // while the blocks stay readable.
    EXPECT_EQ(Messages(), std::vector<std::string>{"パラメータが修正されました。\n保存しておきますか。"});
    EXPECT_TRUE(sdf.isChanged); // written: callers offer to read the file again
    SDFdata r;
    ASSERT_TRUE(r.ReadSDFParameters(p));
    EXPECT_EQ(r.ChItem[0], "renamed");
    r.SDFfile = p;
    ASSERT_TRUE(r.LoadSDFData(2)); // the blocks stay
    EXPECT_EQ(r.DataInt[1][3], 13);
}

// Coefficients are shown with 7 digits; one the user did not edit is read,
// kept and written back bit for bit (B of a real pressure record loses its
// last bits through its text 0.1955034), on every way through the dialog.
TEST_F(HeaderDialogTest, UneditedCoefficientsAreKeptBitForBit) {
    // Compares floats by their bit patterns, so a change in the last bit shows.
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    const float b = std::bit_cast<float>(0x3e48320du);
    // Has more digits than a float holds, so only the stored bits can bring it back exactly.
    const float a = 0.1234567891f;
    std::string p;
    {
        SDFdata x;
        FillHeader(x);
        x.A[0] = a;
        x.B[0] = b;
        x.B[2] = b;
        x.EditFileName = p = Path("in.sdf");
        ASSERT_EQ(x.SaveHeader(flkdSDF), mrOk);
        testfiles::CommitAtEnd commitAtEnd{x};
        for (int i = 0; i < x.Iteration; ++i)
            ASSERT_TRUE(x.WriteBlockData(i));
    }
    std::string fl = p;
    sdf.isAutoMode = true;
    ASSERT_TRUE(sdf.LoadHeader(fl));
    sdf.isAutoMode = false;
    EXPECT_EQ(bits(sdf.B[0]), 0x3e48320du);
    EXPECT_EQ(bits(sdf.A[0]), bits(a));

    // A memo edit written in place changes the memo alone.
    const std::string expected = Path("expected.sdf");
    // The copy gets the same memo through ReplaceSDFHeader, so equal bytes mean the in-place
    // rewrite changed the memo and nothing else.
    fs::copy_file(p, expected);
    WhenShown([&] {
        QTest::keyClicks(dlg.Memo1, "x");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    fl = p;
    ASSERT_TRUE(sdf.LoadHeader(fl));
    ASSERT_TRUE(sdf.isChanged);
    SDFdata e;
    ASSERT_TRUE(e.ReadSDFParameters(expected));
    e.Comment = sdf.Comment;
    ASSERT_NE(e.Comment, "comment");
    ASSERT_TRUE(e.ReplaceSDFHeader(expected));
    EXPECT_TRUE(ReadAll(p) == ReadAll(expected)) << "the in-place rewrite changed more than the memo";

    // Saved through the dialog: the coefficients as they were.
    sdf.EditFileName = Path("out.sdf");
    sdf.isAutoMode = true;
    ASSERT_EQ(sdf.SaveHeader(flkdSDF), mrOk);
    sdf.isAutoMode = false;
    sdf.CommitSave();
    SDFdata r;
    ASSERT_TRUE(r.ReadSDFParameters(Path("out.sdf")));
    EXPECT_EQ(bits(r.B[0]), 0x3e48320du);
    EXPECT_EQ(bits(r.B[2]), 0x3e48320du);
    EXPECT_EQ(bits(r.A[0]), bits(a));

    // An edited cell is read from its text.
    sdf.EditFileName = Path("edited.sdf");
    WhenShown([&] {
        // Column 4 of row 1 is channel 0's B. Only that value is read from text; B[2], which was
        // not edited, keeps its bits.
        dlg.StringGrid1->item(1, 4)->setText("0.25");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    ASSERT_EQ(sdf.SaveHeader(flkdSDF), mrOk);
    sdf.CommitSave();
    EXPECT_EQ(sdf.B[0], 0.25f);
    EXPECT_EQ(bits(sdf.B[2]), 0x3e48320du);
}

TEST_F(HeaderDialogTest, BurstControlsStartTimeAndConversionErrors) {
    FillHeader(sdf);
    sdf.acMode = mdSave;
    dlg.DisplayHeader();
    EXPECT_FALSE(dlg.LblBInt->isHidden());
    EXPECT_EQ(dlg.EdtStartTime->text(), QString("2020/01/02 03:04:05 600"));
    // Last sample: 2 bursts of 1 min later, plus 3 × 500 ms.
    EXPECT_EQ(dlg.EditLastTime->text(), QString("2020/01/02 03:06:07 100"));
    // With a single burst the burst interval controls are hidden.
    sdf.Iteration = 1;
    dlg.DisplayHeader();
    EXPECT_TRUE(dlg.LblBInt->isHidden());
    EXPECT_TRUE(dlg.ComboBoxBITUnit->isHidden());

    // A start time of 19 characters gives whole seconds; a bad A stops the save.
    sdf.EditFileName = Path("t.tsd");
    WhenShown([&] {
        dlg.EdtStartTime->setText("2021/02/03 04:05:06");
        // Column 3 of row 1 is channel 0's A. The first OK refuses "1,5" with one message quoting
        // it and the save does not finish; after "1.5" the re-enabled OK saves.
        dlg.StringGrid1->item(1, 3)->setText("1,5");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        dlg.StringGrid1->item(1, 3)->setText("1.5");
        dlg.BitBtn1->setEnabled(true); // as if shown again
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(sdf.SaveHeader(flkdTSD), mrOk);
    sdf.CommitSave();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("1,5"), std::string::npos);
    // The start time has no millisecond part, matching the 19-character text.
    EXPECT_EQ(sdf.StartTime, EncodeDateTime(2021, 2, 3, 4, 5, 6));
    EXPECT_EQ(sdf.A[0], 1.5f);
}

} // namespace
