/*
 * Drives the whole Quillon5App through its Qt windows: menu actions, drag and drop, the command
 * line and the modal forms. Each test gets a fresh folder tree with bin as the program folder and
 * conf as the settings folder. A core::ScriptedPrompter stands in for message boxes: it records
 * every message in `shown` and gives queued answers to questions. File choosers are replaced by
 * lambdas on Form1. Modal dialogs are answered from timers or WhenShown handlers that run inside
 * their event loops. Results are checked by reading output files back with core::SDFdata, by
 * reading the settings file, and through the prompter's record and the status bar.
 */
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/IniFile.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/TestFiles.h"
#include "core/ui/TFrmSDFdata.h"
#include "editor/importers/Alec/TFrmAlec.h"
#include "editor/importers/KyowaS/TFrmKyowaS.h"
#include "editor/main/BinaryFiles/tests/BinaryFixtures.h"
#include "editor/main/EditSDF/TFrmEditSDF.h"
#include "editor/main/InputValueBox.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TAboutBox.h"
#include "editor/main/TForm1.h"
#include "editor/main/TFrmLocation.h"
#include "editor/main/Unit_InputBox.h"
#include "editor/main/testing/SiteWindowTesting.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <unistd.h>

using quillon::TAboutBox;
using quillon::TForm1;

namespace fs = std::filesystem;

namespace {

// The test main() holds the one QApplication.
QApplication& App() {
    // Every test relies on this application object existing before any widget is made.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

using testfiles::ReadAll;

// A DL-2 file of current pairs (900, 10) an hour apart from 2020-05-01
// 0:00, its header announcing bursts up to `endHour`, holding `bursts`.
std::string Dl2Currents(int endHour, int bursts) {
    // Right-aligns a number in five columns, as the DL-2 fixed-width layout needs: 5 becomes "
    // 5" and 2020 becomes " 2020".
    const auto n = [](int v) {
        std::string t = std::to_string(v);
        return std::string(5 - t.size(), ' ') + t;
    };
    // The first line holds the kind, CURRENT, in its fixed columns. The second line gives the
    // start (2020, 5, 1, 0:00) and then the end month, day, hour and minute (5, 1, endHour, 0),
    // followed by fixed trailing fields.
    std::string text = "Bay            S1        L    CURRENT   \r\n" + n(2020) + n(5) + n(1) + n(0) + n(0) +
                       n(5) + n(1) + n(endHour) + n(0) + "    1" + "cm/s " + n(1) + "\r\n";
    // Each burst is a time line (month 5, day 1, hour b, minute 0) followed by one data line. So
    // Dl2Currents(1, 2) announces 0:00 to 1:00 and holds both bursts, while Dl2Currents(2, 2)
    // announces three bursts and holds two.
    for (int b = 0; b < bursts; ++b)
        text += n(5) + n(1) + n(b) + n(0) + "\r\n" + n(900) + n(10) + "\r\n";
    return text;
}

// Fixture shared by the tests below: it builds the services the app is started with and removes
// the folder tree at the end.
class EditorWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        // Forces the single QApplication to exist before any window is built.
        App();
        // The process id keeps runs of several build trees apart.
        root_ = fs::temp_directory_path() / (std::string("quillon_ui_") + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a crashed earlier run of the same test may have left, so that checks on
        // which files exist start from an empty tree.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "conf");
        services_.ProgramDir = (root_ / "bin").string();
        services_.SettingsDir = (root_ / "conf").string();
        // Every message box and question of the app goes through this prompter, so tests can count
        // and read them and answer in advance.
        services_.Prompter = &prompter_;
    }
    void TearDown() override {
        // The app is destroyed before its folder tree is removed.
        app_.reset();
        fs::remove_all(root_);
    }
    // Builds a new app from the current services. A second call replaces the previous app, which
    // is destroyed when the unique_ptr is reassigned.
    Quillon5App& Start() {
        app_ = std::make_unique<Quillon5App>(services_);
        return *app_;
    }
    // Where the app keeps its settings, in the settings folder rather than the program folder.
    fs::path Ini() const { return root_ / "conf" / "Quillon5.ini"; }

    fs::path root_;
    core::ScriptedPrompter prompter_;
    AppServices services_;
    std::unique_ptr<Quillon5App> app_;
};

// The list pins the exact order in which all twenty windows are built, once each.
TEST_F(EditorWindows, WindowsAreCreatedOnceInOrderAndUnbuiltCommandsAreDisabled) {
    Quillon5App& app = Start();
    EXPECT_EQ(app.CreationOrder,
              (std::vector<std::string>{
                  "TForm1",         "TAboutBox",   "TFrmLocation",        "TFrmKyowaS",   "TFrmAlec",
                  "TFrmCombineSDF", "TFrmLinkSDF", "TFrmDateYearTable",   "TFrmEditSDF",  "TFrmCommaData",
                  "TFrmInputBox",   "TFrmNortek",  "TFrmProgress",        "TFrmSDFdata",  "TFrmExcel",
                  "TFrmWaveHunter", "TForm2",      "TFrmUnifyRepeatedFL", "TFrmJODCdata", "TFrmADCPdata"}));
    EXPECT_EQ(app.Form1->windowTitle(), QString("Quillon 5"));
    for (const char* id : {"Exit", "SiteList", "AboutBox", "HelpContents", "HelpAboutProgram", "HelpHistory"})
        EXPECT_TRUE(app.Form1->Action(id)->isEnabled()) << id;
    // A command whose module is not built stays disabled.
    for (const char* id : {"ConvertRdiAdcp"})
        EXPECT_FALSE(app.Form1->Action(id)->isEnabled()) << id;
    EXPECT_EQ(app.Form1->Action("SiteList")->text(), QString("位置情報(&L)"));

    // A module's handler plugged by id is what the menu item runs.
    std::vector<std::string> got;
    // Plugging a handler under a command id replaces what that command runs. The handler receives
    // the files the chooser returned through ctx.Files.
    app.Commands.Plug(core::CommandId{"ConvertAdcpTable"},
                      [&](quillon::TCommandContext& ctx) { got = ctx.Files; });
    // Stands in for the open dialog: it answers with a fixed file and reports that the user
    // accepted.
    app.Form1->ChooseFiles = [](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {"/x/adcp.xlsx"};
        return true;
    };
    // Menus are refreshed after the handler and the chooser are in place and before the action is
    // triggered.
    app.Form1->UpdateMenus();
    app.Form1->Action("ConvertAdcpTable")->trigger();
    EXPECT_EQ(got, std::vector<std::string>{"/x/adcp.xlsx"});
}

// Two bursts are announced (0:00 to 1:00) and two are held, so the file is complete.
TEST_F(EditorWindows, Dl2CommandShowsTheKyowaFormAndConvertsWithTheSiteDeclination) {
    // Two bursts of one current pair (900, 10), an hour apart.
    const fs::path source = root_ / "dl2.txt";
    std::ofstream(source, std::ios::binary) << Dl2Currents(1, 2);

    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        // The DL-2 command opens one file at a time, with this exact filter string.
        EXPECT_EQ(d.Filter, "DL-2 text files (*.txt)|*.txt");
        EXPECT_FALSE(d.MultiSelect);
        files = {source.string()};
        return true;
    };
    app.Form1->UpdateMenus();
    ASSERT_TRUE(app.Form1->Action("ConvertKyowaDL2")->isEnabled());
    app.Form1->Action("ConvertKyowaDL2")->trigger();
    // The command shows the Kyowa form, with the kind read from the file's first line.
    ASSERT_TRUE(app.Objects.Find<TFrmKyowaS>()->isVisible());
    EXPECT_EQ(app.Objects.Find<TFrmKyowaS>()->EditKind->text(), QString("CURRENT"));

    // The declination is read from the site window at conversion time. Auto mode lets the header
    // dialog accept itself, so the click runs through to the output file.
    app.Objects.Find<TFrmLocation>()->Decli = 7.38;
    app.FrmSDFdata.isAutoMode = true; // the header dialog confirms itself
    QTest::mouseClick(app.Objects.Find<TFrmKyowaS>()->BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(app.Objects.Find<TFrmKyowaS>()->isVisible());
    // The end is told in a box and kept in the status line, in the same words.
    const std::string out = (root_ / "dl2.sdf").string();
    // Exactly one message, the closing one. The box puts the output path on a new line, while the
    // status line joins it with a space.
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].text, "出力ファイルに2バーストを保存しました。\n" + out);
    EXPECT_EQ(app.Form1->statusBar()->currentMessage().toStdString(),
              "出力ファイルに2バーストを保存しました。 " + out);
    core::SDFdata r;
    // The output keeps the source's name with the .sdf extension, beside the source.
    ASSERT_TRUE(r.ExecLoadHeader(out));
    r.SDFfile = out;
    EXPECT_EQ(r.Iteration, 2);
    // Reads the burst at index 1, the second of the two, to check the values after rotation by the
    // site's declination.
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt[0][0], 1);  // north after the declination
    EXPECT_EQ(r.DataInt[1][0], 10); // east
}

// Checks that each command clears or replaces the status line, so a later command never shows the
// message left by an earlier one.
TEST_F(EditorWindows, StatusLineTellsTheLastConversionOnly) {
    // Three bursts announced (0:00 to 2:00), two held.
    const fs::path cut = root_ / "cut.txt";
    // Dl2Currents(2, 2) announces three bursts but holds two, so the conversion reports a cut
    // file.
    std::ofstream(cut, std::ios::binary) << Dl2Currents(2, 2);
    const fs::path other = root_ / "other.RAW";
    // A file that no importer recognises, used to provoke a refusal.
    std::ofstream(other, std::ios::binary) << "not an instrument's file\r\n";

    Quillon5App& app = Start();
    std::string chosen = cut.string();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {chosen};
        return true;
    };
    app.Form1->UpdateMenus();
    // Zero declination: no rotation is involved here.
    app.Objects.Find<TFrmLocation>()->Decli = 0;
    // The header dialog confirmed as a user does.
    const auto confirm = [] {
        // Clicks the header dialog's OK button as soon as the dialog appears. It is set up again
        // before each conversion.
        WhenShown(Is<TFrmSDFdata>, [](QWidget* w) { qobject_cast<TFrmSDFdata*>(w)->BitBtn1->click(); });
    };
    app.Form1->Action("ConvertKyowaDL2")->trigger();
    confirm();
    QTest::mouseClick(app.Objects.Find<TFrmKyowaS>()->BitBtnOK, Qt::LeftButton);
    const QString told = app.Form1->statusBar()->currentMessage();
    // The status line shows the cut notice of this conversion.
    EXPECT_TRUE(told.contains(QStringLiteral("切れて"))) << told.toStdString();

    // The next command's refusal, of another family, stands alone.
    chosen = other.string();
    // The chooser now returns the unrecognised file, so the Compact-EM command fails with an error
    // and the status line must end up empty.
    app.Form1->Action("ConvertCompactEM")->trigger();
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().type, core::MsgType::Error);
    EXPECT_TRUE(app.Form1->statusBar()->currentMessage().isEmpty())
        << app.Form1->statusBar()->currentMessage().toStdString();

    // So does a drop (after the same cut file under another name: no older
    // output to ask about).
    const fs::path again = root_ / "again.txt";
    // A copy under a new name has no earlier .sdf output beside it, so no overwrite question
    // interrupts the conversion.
    fs::copy_file(cut, again);
    chosen = again.string();
    app.Form1->Action("ConvertKyowaDL2")->trigger();
    confirm();
    QTest::mouseClick(app.Objects.Find<TFrmKyowaS>()->BitBtnOK, Qt::LeftButton);
    ASSERT_FALSE(app.Form1->statusBar()->currentMessage().isEmpty());
    // A dropped file that is refused also clears the status line left by the successful
    // conversion.
    app.Form1->DropFiles({other.string()});
    EXPECT_TRUE(app.Form1->statusBar()->currentMessage().isEmpty())
        << app.Form1->statusBar()->currentMessage().toStdString();
}

// A DL-2 import that fails on its first data line must leave no partial output and no status
// message.
TEST_F(EditorWindows, Dl2ImportFailingBeforeItsFirstBurstLeavesNoFile) {
    // The same five-column padding as in Dl2Currents, kept local because this file is built line
    // by line.
    auto n = [](int v) {
        std::string t = std::to_string(v);
        return std::string(5 - t.size(), ' ') + t;
    };
    // The first data line does not hold numbers.
    const fs::path source = root_ / "bad.txt";
    // The header announces two bursts. The first burst's data line is not numeric, and the second
    // burst is well formed.
    std::ofstream(source, std::ios::binary)
        << "Bay            S1        L    CURRENT   \r\n"
        << n(2020) + n(5) + n(1) + n(0) + n(0) + n(5) + n(1) + n(1) + n(0) + "    1" + "cm/s " + n(1) + "\r\n"
        << n(5) + n(1) + n(0) + n(0) + "\r\n" + "  x00   abc\r\n"
        << n(5) + n(1) + n(1) + n(0) + "\r\n" + n(900) + n(10) + "\r\n";
    Quillon5App& app = Start();
    // The header is loaded straight into the form, skipping the menu and the file chooser.
    ASSERT_TRUE(app.Objects.Find<TFrmKyowaS>()->LoadHeader(source.string()));
    app.FrmSDFdata.isAutoMode = true;
    QTest::mouseClick(app.Objects.Find<TFrmKyowaS>()->BitBtnOK, Qt::LeftButton);
    ASSERT_FALSE(prompter_.shown.empty()); // the error is reported
    EXPECT_EQ(prompter_.shown.back().type, core::MsgType::Error);
    // Nothing is left on disk, not even a file holding only a header.
    EXPECT_FALSE(fs::exists(root_ / "bad.sdf"));
    EXPECT_TRUE(app.Form1->statusBar()->currentMessage().isEmpty());
}

// Checks that every submenu item is enabled exactly when at least one of its non-separator entries
// is enabled.
TEST_F(EditorWindows, SubmenusWhoseEntriesAreAllDisabledAreDisabled) {
    Quillon5App& app = Start();
    int disabledSubmenus = 0;
    // Depth-first: nested submenus are checked before the item that holds them, and each level is
    // compared with its own entries.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            QMenu* sub = a->menu();
            if (!sub) continue;
            walk(sub);
            const QList<QAction*> entries = sub->actions();
            // Separators never count as enabled entries, so a submenu with only separators and
            // disabled actions must itself be disabled.
            const bool any = std::any_of(entries.begin(), entries.end(),
                                         [](QAction* e) { return !e->isSeparator() && e->isEnabled(); });
            EXPECT_EQ(a->isEnabled(), any) << a->text().toStdString();
            if (!any) ++disabledSubmenus;
        }
    };
    for (QAction* top : app.Form1->menuBar()->actions())
        if (top->menu()) walk(top->menu());
    // Guards against a walk that finds nothing, for example when there are no submenus at all.
    EXPECT_GT(disabledSubmenus, 0); // at least the one of the RD Instruments entry
}

// The loop runs four times. Cycle 0 starts from a file holding only Left and Top and sets the
// baseline; the three later start–close cycles must each reproduce it byte for byte.
TEST_F(EditorWindows, ThreeStartCloseCyclesLeaveTheSettingsFileUnchanged) {
    core::IniFile ini;
    ini.WriteInteger("Form", "Left", 130);
    ini.WriteInteger("Form", "Top", 90);
    ini.Save(Ini().string());
    std::string first;
    for (int cycle = 0; cycle < 4; ++cycle) {
        Quillon5App& app = Start();
        // The window must be shown and events processed for the stored position to be applied.
        app.Form1->show();
        QApplication::processEvents();
        if (cycle == 0) {
            // Only the first start checks that the saved position is restored exactly.
            EXPECT_EQ(app.Form1->geometry().topLeft(), QPoint(130, 90));
        }
        app.Form1->close();
        // The app is destroyed before the file is read, so everything written on close is already
        // on disk.
        app_.reset();
        std::ifstream in(Ini(), std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cycle == 0)
            first = now;
        else
            EXPECT_EQ(now, first) << "cycle " << cycle;
    }
}

// A JFE Compact-EM raw file `name` in dir: bursts of two samples, `total`
// samples announced; by default one burst, velocity X 0, Y 10 (north),
// compass p 0, q 1.
fs::path WriteCompactEm(const fs::path& dir, const std::string& name = "em.RAW", int total = 2,
                        const std::vector<std::string>& data = {"2022/07/01 09:00:00,15,0,1,0,10,0",
                                                                "2022/07/01 09:00:01,17,0,1,0,10,0"}) {
    // The header fields are followed by TotalCnt, which is set from `total`. Then come five
    // coefficient rows, one row of zeros, and the [Item] section with one line per sample.
    std::string f = "CEM Data Processing\r\n/  Version V2.10\r\nInstNo=3\r\nStartTime=2022/07/01 09:00:00\r\n"
                    "EndTime=2022/07/01 09:00:01\r\nStepTime=1\r\nCounters=2\r\nMeasMode=Burst1\r\n"
                    "BurstTime=600\r\nComment=\r\nTotalCnt=" +
                    std::to_string(total) + "\r\nAlphaData=0\r\nBetaData=0\r\n[Coef]\r\n";
    for (int r = 0; r < 5; ++r)
        f += "0,1,0,0\r\n";
    f += "0,0,0,0\r\n[Item]\r\n";
    for (const auto& l : data)
        f += l + "\r\n";
    const fs::path source = dir / name;
    std::ofstream(source, std::ios::binary) << f;
    return source;
}

// A dropped Compact-EM file opens its page directly, with no message, and converts using the
// declination set in the site window.
TEST_F(EditorWindows, DroppedCompactEmFileOpensItsPageAndConvertsWithTheSiteDeclination) {
    const fs::path source = WriteCompactEm(root_);

    Quillon5App& app = Start();
    app.Form1->show();
    app.Form1->DropFiles({source.string()});
    ASSERT_TRUE(app.Objects.Find<TFrmAlec>()->isVisible());
    EXPECT_TRUE(prompter_.shown.empty());
    EXPECT_EQ(app.Objects.Find<TFrmAlec>()->ActivePage(), app.Objects.Find<TFrmAlec>()->TabSheetCompactEM);
    EXPECT_EQ(app.Objects.Find<TFrmAlec>()->PageControl1->tabText(0), QString("Compact-EM"));
    // Tab 3, the Infinity page, is hidden while a Compact-EM file is loaded.
    EXPECT_FALSE(app.Objects.Find<TFrmAlec>()->PageControl1->isTabVisible(3));
    // The one burst announced by TotalCnt=2 is shown as the iteration count.
    EXPECT_EQ(app.Objects.Find<TFrmAlec>()->EditIteration->text(), QString("1"));
    EXPECT_TRUE(app.Objects.Find<TFrmAlec>()->CheckBoxTransVel->isChecked());
    EXPECT_TRUE(app.Objects.Find<TFrmLocation>()->isVisible()); // the site window goes with the ticked box

    // 7.38 is set on the site window, the same value used for the DL-2 test.
    app.Objects.Find<TFrmLocation>()->Decli = 7.38;
    app.FrmSDFdata.isAutoMode = true; // the header dialog confirms itself
    QTest::mouseClick(app.Objects.Find<TFrmAlec>()->BitBtnCompactEM, Qt::LeftButton);
    EXPECT_FALSE(app.Objects.Find<TFrmAlec>()->isVisible());
    // The site window closes together with the form after a confirmed conversion.
    EXPECT_FALSE(app.Objects.Find<TFrmLocation>()->isVisible());
    EXPECT_TRUE(app.Objects.Find<TFrmAlec>()->LastOutcome().confirmed);
    core::SDFdata r;
    const std::string out = (root_ / "em.sdf").string();
    ASSERT_TRUE(r.ExecLoadHeader(out));
    r.SDFfile = out;
    EXPECT_EQ(r.Nch, 2);
    EXPECT_EQ(r.Nch2, 1);
    // BurstTime=600 in the raw header becomes 10 in the output's burst interval.
    EXPECT_EQ(r.BurstInterval, 10);
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0], (std::vector<int16_t>{99, 99}));   // north, turned by the declination
    EXPECT_EQ(r.DataInt[1], (std::vector<int16_t>{-13, -13})); // east
    // The two samples hold 15 and 17 in the field after the time, and their mean of 16 is stored
    // as 1600.
    EXPECT_EQ(r.DataInt2[0], 1600);                            // mean temperature
}

// A Compact-EM file announcing three bursts of two samples whose data end
// inside its second, reached through the menu with an older output beside
// it: the cut and what will be written are told before the header dialog,
// which shows the two bursts to be written; the end names the output and
// the older file it replaced.
TEST_F(EditorWindows, CutCompactEmFileIsToldBeforeTheHeaderDialog) {
    // TotalCnt 6 means three bursts of two samples. The data hold both samples of the first burst
    // and one sample (09:10) of the second, and nothing of the third.
    const fs::path source =
        WriteCompactEm(root_, "cut.RAW", 6,
                       {"2022/07/01 09:00:00,15,0,1,0,10,0", "2022/07/01 09:00:01,17,0,1,0,10,0",
                        "2022/07/01 09:10:00,16,0,1,0,10,0"});
    const std::string out = (root_ / "cut.sdf").string();
    // An earlier output of the same name, which the conversion must ask before replacing.
    testfiles::WriteAll(out, "older");

    Quillon5App& app = Start();
    app.Form1->show();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {source.string()};
        return true;
    };
    app.Form1->UpdateMenus();
    app.Form1->Action("ConvertCompactEM")->trigger();
    TFrmAlec& form = *app.Objects.Find<TFrmAlec>();
    ASSERT_TRUE(form.isVisible());
    // The form shows the three bursts the header announces, not the number actually present.
    EXPECT_EQ(form.EditIteration->text(), QString("3"));
    // Nothing is said while the form opens; the cut is told only when the conversion starts.
    EXPECT_TRUE(prompter_.shown.empty());

    // SIZE_MAX stays in place if the header dialog never appears, so the check below fails
    // plainly.
    std::size_t toldBefore = SIZE_MAX;
    QString bursts;
    WhenShown(Is<TFrmSDFdata>, [&](QWidget* w) {
        auto* d = qobject_cast<TFrmSDFdata*>(w);
        toldBefore = prompter_.shown.size();
        bursts = d->EditIteration->text();
        // Queued before OK so it answers the overwrite question that follows the dialog.
        prompter_.Answer(core::mrYes); // replace the older file
        d->BitBtn1->click();
    });
    QTest::mouseClick(form.BitBtnCompactEM, Qt::LeftButton);
    const std::string cut =
        "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは1バーストです。\n" +
        source.string() + "\n";
    // At least two messages: the cut notice before the dialog and the final notice after writing.
    ASSERT_GE(prompter_.shown.size(), 2u);
    // Exactly one message, the cut notice, had been shown by the time the header dialog opened.
    EXPECT_EQ(toldBefore, 1u) << "the header dialog before the cut was told";
    EXPECT_EQ(prompter_.shown[0].text,
              cut + "出力ファイルには3バーストのうち初めの2バーストを保存します。2バースト目は"
                    "2サンプルのうち初めの1サンプルだけで、残りを欠測値とします。");
    // The dialog offers two bursts: the whole first one and the partial second one.
    EXPECT_EQ(bursts, QString("2"));
    // The final notice repeats the cut text, in the past tense, and adds the replaced-file remark
    // and the output path.
    EXPECT_EQ(
        prompter_.shown.back().text,
        cut +
            "出力ファイルには3バーストのうち初めの2バーストを保存しました。2バースト目は2サンプルのうち初め"
            "の1サンプルだけで、残りを欠測値としました（同名の以前のファイルを置き換えました）。\n" +
            out);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    EXPECT_EQ(r.Iteration, 2);
}

// The site window stands over the Compact-EM form, on the first import
// after the start and on later ones, so that the declination used is the
// one the user sees and can change.
TEST_F(EditorWindows, TheSiteWindowStandsOverTheCompactEmFormOnEveryImport) {
    // One default file, dropped twice, so that both the first import and a later one are covered.
    const fs::path source = WriteCompactEm(root_);
    Quillon5App& app = Start();
    app.Form1->show();
    TFrmAlec& form = *app.Objects.Find<TFrmAlec>();
    TFrmLocation& site = *app.Objects.Find<TFrmLocation>();
    for (int import = 1; import <= 2; ++import) {
        app.Form1->DropFiles({source.string()});
        // Lets window activation settle before checking which window is active.
        QApplication::processEvents();
        ASSERT_TRUE(form.isVisible()) << import;
        ASSERT_TRUE(site.isVisible()) << import;
        // The site window must be the active window and not be covered by the import form.
        EXPECT_EQ(QApplication::activeWindow(), &site)
            << "import " << import << ": the form covers the site window";
        // The declination is entered and computed through the site window itself, which must
        // accept input while the form is open.
        EXPECT_EQ(sitetesting::EnterSiteAndCalculate(site), 1) << import;
        // Escape closes the form without converting, and the site window must close with it.
        QTest::keyClick(&form, Qt::Key_Escape); // the form closed without converting
        EXPECT_FALSE(form.isVisible()) << import;
        EXPECT_FALSE(site.isVisible()) << import;
    }
    // Neither import said anything, because neither converted.
    EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(EditorWindows, InfinityInstrumentCommandReachesTheInfinityPage) {
    const fs::path source = root_ / "clw.RAW";
    std::ofstream(source, std::ios::binary)
        << "//Infinity "
           "SDlogger\r\n//Ver1.00\r\n//\r\nSondeName=ACLW-USB\r\nSondeNo=8\r\nSensorType=T1C1C2B0\r\n"
           "Channel=4\r\nMeasMode=0\r\nInterval=1000\r\nSampleCnt=2\r\nStartTime=2022/07/01 00:00:00\r\n"
           "EndTime=2022/07/01 "
           "00:00:01\r\nCoefDate=2022/01/01\r\nCh1,0,1,0,0,0,0,0,0\r\nCh2,0,1,0,0,0,0,0,0\r\n"
           "Ch3,0,1,0,0,0,0,0,0\r\n[Item]\r\n2022/07/01 00:00:00,15,42.914,0\r\n";
    // The three channel coefficient lines (Ch1 to Ch3) appear below as three measured items.
    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        // The Infinity-CLW filter matches the upper-case .RAW extension.
        EXPECT_EQ(d.Filter, "Infinity-CLW raw data files (*.raw)|*.RAW");
        files = {source.string()};
        return true;
    };
    app.Form1->UpdateMenus();
    ASSERT_TRUE(app.Form1->Action("ConvertOtherInfinity")->isEnabled());
    app.Form1->Action("ConvertOtherInfinity")->trigger();
    ASSERT_TRUE(app.Objects.Find<TFrmAlec>()->isVisible());
    EXPECT_EQ(app.Objects.Find<TFrmAlec>()->ActivePage(), app.Objects.Find<TFrmAlec>()->TabSheetInfinity);
    EXPECT_EQ(app.Objects.Find<TFrmAlec>()->PageControl1->tabText(3), QString("Infinity-CLW"));
    EXPECT_EQ(app.Objects.Find<TFrmAlec>()->ListBoxMeasuredItems->count(), 3);
    // No velocity transform is offered for this instrument, so the site window stays hidden.
    EXPECT_FALSE(app.Objects.Find<TFrmAlec>()->CheckBoxTransVel->isChecked());
    EXPECT_FALSE(app.Objects.Find<TFrmLocation>()->isVisible());
    app.Objects.Find<TFrmAlec>()->close();
    EXPECT_FALSE(app.Objects.Find<TFrmAlec>()->isVisible());
}

// The stored position lies far off every screen; the test checks what is restored and what is
// saved back at close.
TEST_F(EditorWindows, SettingsRoundTripClampsTheWindowAndWritesWidht) {
    core::IniFile ini;
    ini.WriteInteger("Form", "Left", -2000);
    ini.WriteInteger("Form", "Top", -2000);
    ini.WriteString("File", "Source Path", "/data/in");
    ini.WriteString("File", "Source File", "x.sdf");
    ini.WriteInteger("Location", "Site ID", 3);
    ini.Save(Ini().string());

    Quillon5App& app = Start();
    app.Form1->show();
    // The app reads its settings from the conf folder.
    EXPECT_EQ(app.Form1->iniFL, Ini().string());
    // The saved source path becomes the starting folder of the file dialogs.
    EXPECT_EQ(app.Form1->Dialogs.InitialDir, "/data/in");
    // Site ID 3 reaches the site window as read, without being clamped here.
    EXPECT_EQ(app.Objects.Find<TFrmLocation>()->SiteID, 3);
    EXPECT_FALSE(app.Form1->CheckBoxContinuousTreatment->isVisible());
    app.Form1->close();

    core::IniFile back(Ini().string());
    // Clamping is judged against the virtual desktop, which spans all screens.
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    // The window's place without its frame: the frame starts at the desktop's edge.
    const QPoint frame = app.Form1->geometry().topLeft() - app.Form1->frameGeometry().topLeft();
    // The window frame is placed at the desktop's edge, and the saved Left is the inner window's
    // x. With a desktop starting at 0 and a 1-pixel frame, for example, 1 is saved.
    EXPECT_EQ(back.ReadInteger("Form", "Left", -1), desk.left() + frame.x());
    EXPECT_EQ(back.ReadInteger("Form", "Top", -1), desk.top() + frame.y());
    // The width is stored under the key spelled "Widht".
    EXPECT_TRUE(back.ValueExists("Form", "Widht"));
    EXPECT_EQ(back.ReadInteger("Form", "Widht", 0), app.Form1->width());
    EXPECT_EQ(back.ReadString("File", "Source File", ""), "x.sdf");
    EXPECT_EQ(back.ReadInteger("Location", "Site ID", -1), 3);
}

// The command-line words are joined with single spaces into one path, and only a .sdf path opens
// the editor.
TEST_F(EditorWindows, CommandLineIsOnePathAndOnlySdfOpensTheEditor) {
    Quillon5App& app = Start();
    std::vector<std::string> edited;
    app.DropRoutes.EditFile = [&](const std::string& f) {
        edited.push_back(f);
        return core::mrOk;
    };
    // Two words, as a shell splits an unquoted path with a space, giving "/tmp/My Data/a.sdf".
    app.CommandLine = {"/tmp/My", "Data/a.sdf"};
    app.Form1->show();
    // The command line is handled once the window is shown and events are processed.
    QApplication::processEvents();
    EXPECT_EQ(edited, std::vector<std::string>{"/tmp/My Data/a.sdf"});
    // The opened file's folder becomes the starting folder of the file dialogs.
    EXPECT_EQ(app.Form1->Dialogs.InitialDir, "/tmp/My Data");

    // The first app is destroyed before the second starts, so the two never share the prompter or
    // the settings at once.
    app_.reset();
    Quillon5App& second = Start();
    second.DropRoutes.EditFile = [&](const std::string& f) {
        edited.push_back(f);
        return core::mrOk;
    };
    second.CommandLine = {"/tmp/a.tsd"};
    second.Form1->show();
    QApplication::processEvents();
    // A .tsd path is neither opened nor reported: the count stays at the one call from the first
    // app.
    EXPECT_EQ(edited.size(), 1u);
    EXPECT_TRUE(prompter_.shown.empty());
}

// Checks that each dropped file is routed by its extension, in the order the files were dropped.
TEST_F(EditorWindows, DroppedFilesAreRoutedInOrderByExtension) {
    Quillon5App& app = Start();
    std::vector<std::string> calls;
    app.DropRoutes.EditFile = [&](const std::string& f) {
        calls.push_back("edit " + f);
        return core::mrOk;
    };
    app.DropRoutes.WaveHunterLoadHeader = [&](const std::string& f) { calls.push_back("wavehunter " + f); };
    app.DropRoutes.IdentifyJFEInstrument = [&](const std::string& f) {
        calls.push_back("identify " + f);
        // The identifier's answer picks which entry of JFELoadHeader loads the file.
        return quillon::TJFEModel::AEM;
    };
    app.DropRoutes.JFELoadHeader[quillon::TJFEModel::AEM] = [&](const std::string& f) {
        calls.push_back("infinityEM " + f);
    };
    app.Form1->show();

    QMimeData mime;
    // Extensions are matched regardless of case (.SDF here). The last URL is not a local file and
    // is skipped.
    mime.setUrls({QUrl::fromLocalFile("/d/a.SDF"), QUrl::fromLocalFile("/d/WH1m.h10"),
                  QUrl::fromLocalFile("/d/j.raw"), QUrl("https://example.org/x.sdf")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.Form1.get(), &enter);
    // The drag is accepted on entry, or Qt would not deliver the drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.Form1.get(), &drop);
    QApplication::processEvents();
    // The .raw file is first identified and then loaded through the entry for the model it was
    // identified as.
    EXPECT_EQ(calls, (std::vector<std::string>{"edit /d/a.SDF", "wavehunter /d/WH1m.h10", "identify /d/j.raw",
                                               "infinityEM /d/j.raw"}));
}

// A .raw file dropped with no JFE routes set up gets one message naming the file.
TEST_F(EditorWindows, ADropWhoseTargetIsNotBuiltSaysSo) {
    Quillon5App& app = Start();
    app.Form1->show();
    app.Form1->DropFiles({"/d/a.raw"});
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_NE(prompter_.shown[0].text.find("/d/a.raw"), std::string::npos);
}

TEST_F(EditorWindows, NewsPaneShowsTheRtfText) {
    // The \'xx escapes are read as code page 932 bytes, and each \par becomes a newline in the
    // plain text.
    std::ofstream(root_ / "bin" / "Quillon_News.rtf", std::ios::binary)
        << "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 x;}}\\f0 \\'82\\'a8\\'92\\'6d\\'82\\'e7\\'82\\'b9\\par "
           "line 2\\par}";
    Quillon5App& app = Start();
    app.Form1->show();
    // The news file is read from the program folder when the window is shown.
    EXPECT_EQ(app.Form1->RichEdit1->toPlainText(), QString("お知らせ\nline 2\n"));
    EXPECT_TRUE(app.Form1->RichEdit1->isReadOnly());
}

// Walks the site window through its list file: creating it, adding, overwriting, refusing and
// deleting sites, and the declination rules.
TEST_F(EditorWindows, SiteWindowCreatesRegistersDeletesAndComputes) {
    Quillon5App& app = Start();
    app.Form1->show();
    TFrmLocation& w = *app.Objects.Find<TFrmLocation>();
    app.Form1->Action("SiteList")->trigger();
    ASSERT_TRUE(w.isVisible());
    const fs::path dat = root_ / "conf" / "Location.dat";
    // On first use the list file is created in the settings folder with one default site, encoded
    // in code page 932 with CRLF.
    EXPECT_EQ(ReadAll(dat), core::Utf8ToCp932("既定地点") + ",37,138\r\n");
    // The combo holds the sites plus one final "新規" entry for adding a new site.
    ASSERT_EQ(w.ComboBoxSite->count(), 2);
    EXPECT_EQ(w.ComboBoxSite->itemText(1), QString("新規"));
    EXPECT_EQ(w.ComboBoxModel->currentIndex(), 3);
    EXPECT_EQ(w.EditDeclination->text(), QString("7.95"));
    EXPECT_FLOAT_EQ(static_cast<float>(w.Decli), 7.95f);
    const float expected[] = {7.38f, 7.62f, 7.58f, 7.95f};
    // Changing the model recomputes the declination at once, with one expected value per model
    // index.
    for (int m = 0; m < 4; ++m) {
        w.ComboBoxModel->setCurrentIndex(m);
        EXPECT_FLOAT_EQ(static_cast<float>(w.Decli), expected[m]) << m;
    }

    // A new site: choose "新規", type the name and the position, "登録".
    w.ComboBoxSite->setCurrentIndex(1);
    // The default "新規" text is selected so the typed name replaces it.
    w.ComboBoxSite->lineEdit()->selectAll();
    QTest::keyClicks(w.ComboBoxSite->lineEdit(), "Port A");
    auto setAngle = [](QLineEdit* d, QLineEdit* m, QLineEdit* s, const char* a, const char* b,
                       const char* c) {
        d->setText(a);
        m->setText(b);
        s->setText(c);
    };
    setAngle(w.EditLat1, w.EditLat2, w.EditLat3, "35", "30", "00");
    setAngle(w.EditLong1, w.EditLong2, w.EditLong3, "139", "45", "00");
    QTest::mouseClick(w.BitBtnAdd, Qt::LeftButton);
    // Angles are stored as decimal degrees: 35°30'00" becomes 35.5 and 139°45'00" becomes 139.75.
    EXPECT_EQ(ReadAll(dat), core::Utf8ToCp932("既定地点") + ",37,138\r\nPort A,35.5,139.75\r\n");
    ASSERT_EQ(w.ComboBoxSite->count(), 3);
    // The new site goes before "新規", which stays last.
    EXPECT_EQ(w.ComboBoxSite->itemText(2), QString("新規"));

    // Overwrite the chosen site in place.
    w.ComboBoxSite->setCurrentIndex(0);
    // Choosing a site fills the edits from its stored degrees, so 37 shows whole degrees.
    EXPECT_EQ(w.EditLat1->text(), QString("37"));
    w.EditLat2->setText("15");
    QTest::mouseClick(w.BitBtnAdd, Qt::LeftButton);
    // Setting minutes to 15 on 37° rewrites the same line in place as 37.25.
    EXPECT_EQ(ReadAll(dat), core::Utf8ToCp932("既定地点") + ",37.25,138\r\nPort A,35.5,139.75\r\n");

    // A comma in the name is refused.
    w.ComboBoxSite->setCurrentIndex(2);
    w.ComboBoxSite->setEditText("a,b");
    // The list file is comma-separated, so a name with a comma is refused with one message and the
    // file is left untouched.
    QTest::mouseClick(w.BitBtnAdd, Qt::LeftButton);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(ReadAll(dat), core::Utf8ToCp932("既定地点") + ",37.25,138\r\nPort A,35.5,139.75\r\n");

    // Delete the first site.
    w.ComboBoxSite->setCurrentIndex(0);
    QTest::mouseClick(w.BitBtnDel, Qt::LeftButton);
    EXPECT_EQ(ReadAll(dat), "Port A,35.5,139.75\r\n");
    EXPECT_EQ(w.ComboBoxSite->count(), 2);
    // After the deletion the remaining site becomes the selection and fills the edits: 35.5° shows
    // 30 minutes.
    EXPECT_EQ(w.ComboBoxSite->currentText(), QString("Port A"));
    EXPECT_EQ(w.EditLat2->text(), QString("30"));

    // A typed declination replaces the computed one; a bad angle changes nothing.
    w.EditDeclination->clear();
    QTest::keyClicks(w.EditDeclination, "-6.5");
    // Typing into the declination edit sets Decli directly, replacing the computed value.
    EXPECT_DOUBLE_EQ(w.Decli, -6.5);
    w.EditLat1->setText("3x");
    QTest::mouseClick(w.ButtonCal, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.Decli, -6.5);
    // Two messages in total so far: the refused comma and this angle error.
    EXPECT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown.back().type, core::MsgType::Error);

    // Enter walks through the edits to "登録".
    w.EditLong3->setFocus();
    // Return moves focus to the next edit; from the last longitude edit it reaches the add button.
    QTest::keyClick(w.EditLong3, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.BitBtnAdd);

    // SiteID follows the choice and is kept in the settings at close.
    QTest::mouseClick(w.BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    app.Form1->close();
    // The deletion left Port A at index 0, and that index is saved at close.
    EXPECT_EQ(core::IniFile(Ini().string()).ReadInteger("Location", "Site ID", -1), 0);
}

// A stored Site ID beyond the list is clamped to the last site when the window is shown.
TEST_F(EditorWindows, SiteIdBeyondTheListChoosesTheLastSite) {
    std::ofstream(root_ / "conf" / "Location.dat", std::ios::binary) << "A,1,2\r\nB,3,4\r\n";
    Quillon5App& app = Start();
    app.Form1->show();
    app.Objects.Find<TFrmLocation>()->SiteID = 9;
    app.Objects.Find<TFrmLocation>()->show();
    // Site ID 9 with two sites selects index 1, and the clamped value is written back to SiteID.
    EXPECT_EQ(app.Objects.Find<TFrmLocation>()->ComboBoxSite->currentIndex(), 1);
    EXPECT_EQ(app.Objects.Find<TFrmLocation>()->SiteID, 1);
    // Latitude 3 of site B is shown as two digits.
    EXPECT_EQ(app.Objects.Find<TFrmLocation>()->EditLat1->text(), QString("03"));
}

// InputValue runs a modal box. OK gives back the edit's text, and closing the box leaves the
// caller's value unchanged.
TEST_F(EditorWindows, InputValueOkSetsTheValueCloseBoxKeepsIt) {
    Quillon5App& app = Start();
    std::vector<std::string> topics;
    app.Help.Viewer = [&](const std::string&, const std::string& t) { topics.push_back(t); };
    TFrmInputBox& box = *app.Objects.Find<TFrmInputBox>();

    std::string value = "caller";
    // A zero-delay timer fires inside the modal loop that InputValue starts, so the box can be
    // driven while it is open.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(box.windowTitle(), QString("圧力の入力"));
        EXPECT_EQ(box.LabelValue->text(), QString("P(bar)="));
        // The help button opens its topic without closing the box.
        QTest::mouseClick(box.ButtonHelp, Qt::LeftButton);
        QTest::mouseClick(box.ButtonOK, Qt::LeftButton);
    });
    app.InputValue("圧力の入力", "P(bar)=", "1.00", value);
    // OK with the edit left at its initial text gives back that text, "1.00".
    EXPECT_EQ(value, "1.00");
    EXPECT_EQ(topics, std::vector<std::string>{"PracticalSalinity"});

    QTimer::singleShot(0, [&] {
        box.EditValue->setText("2.5");
        QTest::mouseClick(box.ButtonOK, Qt::LeftButton);
    });
    app.InputValue("圧力の入力", "P(bar)=", "1.00", value);
    EXPECT_EQ(value, "2.5");

    QTimer::singleShot(0, [&] {
        box.EditValue->setText("9");
        box.close();
    });
    app.InputValue("圧力の入力", "P(bar)=", "1.00", value);
    // Closing the box discards the typed "9", and the value keeps the earlier "2.5".
    EXPECT_EQ(value, "2.5");
}

// Each of the three buttons returns its own code, closing the window counts as the third button,
// and the edited text is given back every time.
TEST_F(EditorWindows, YesNoCancelInputGivesTheButtonAndTheEditedText) {
    Quillon5App& app = Start();
    TForm2& f = *app.Objects.Find<TForm2>();
    struct Case {
        std::function<void()> press;
        // The code expected from ShowYesNoCancelInput: 6, 7 and 2 for Button1 to Button3, and 2
        // again for closing the window.
        int result;
    } cases[] = {
        {[&] { QTest::mouseClick(f.Button1, Qt::LeftButton); }, 6},
        {[&] { QTest::mouseClick(f.Button2, Qt::LeftButton); }, 7},
        {[&] { QTest::mouseClick(f.Button3, Qt::LeftButton); }, 2},
        {[&] { f.close(); }, 2},
    };
    for (const auto& c : cases) {
        // The text passed in is replaced by the edited text in every case, cancel and close
        // included.
        std::string text = "12.x";
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(f.Label1->text(), QString("読めない値です"));
            f.Edit1->setText("12.5");
            c.press();
        });
        EXPECT_EQ(app.ShowYesNoCancelInput("NOWPHAS", "読めない値です", text), c.result);
        EXPECT_EQ(text, "12.5");
        EXPECT_EQ(f.windowTitle(), QString("NOWPHAS"));
    }
}

TEST_F(EditorWindows, HelpCommandsOpenTheirTopics) {
    Quillon5App& app = Start();
    app.Form1->show();
    std::vector<std::string> seen;
    // The viewer gets the help file in the program folder and a topic. The contents command passes
    // an empty topic.
    app.Help.Viewer = [&](const std::string& file, const std::string& t) { seen.push_back(file + "#" + t); };
    app.Form1->Action("HelpDragAndDrop")->trigger();
    app.Form1->Action("HelpContents")->trigger();
    const std::string chm = (root_ / "bin" / "Quillon5.chm").string();
    EXPECT_EQ(seen, (std::vector<std::string>{chm + "#DragAndDrop", chm + "#"}));
}

// An SDF file of two channels, `bursts` bursts of 8 samples, written by the file core.
void WriteSdf(const std::string& path, int bursts) {
    // The header is filled in memory with two channels and eight samples per burst, and
    // ReserveMemArea sizes the data arrays before they are filled.
    core::SDFdata x;
    core::ScriptedPrompter p;
    x.SetPrompter(&p);
    x.Comment = "c";
    x.StartTime = core::EncodeDateTime(2020, 1, 1);
    x.Nch = 2;
    x.NS = 8;
    x.DT = 1;
    x.SampInterUnit = 2;
    x.Iteration = static_cast<int16_t>(bursts);
    x.BurstInterval = 1;
    x.BurstInterUnit = 4;
    for (int c = 0; c < 2; ++c) {
        x.ChItem[c] = "i" + std::to_string(c);
        x.ChScale[c] = "m";
        x.A[c] = 0.5f;
    }
    x.ReserveMemArea();
    // The samples 0 to 7 are set once in both channels, so every burst written holds the same
    // values.
    for (int s = 0; s < 8; ++s)
        x.DataInt[0][s] = x.DataInt[1][s] = static_cast<int16_t>(s);
    x.EditFileName = path;
    // ASSERT in a void function only returns early. A failed header leaves no bursts written, and
    // the caller's own checks then fail.
    ASSERT_EQ(x.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{x};
    for (int b = 0; b < bursts; ++b)
        ASSERT_TRUE(x.WriteSDFData(b));
}

// Answers the editor each time it is the modal window (the nested header
// dialog confirms itself in auto mode).
class EditorScript {
  public:
    // Every 20 ms the timer checks whether the editor is the active modal window and visible, and
    // if so runs `step` once for that showing.
    EditorScript(QDialog* editor, std::function<void()> step) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, editor, step] {
            // busy_ stops the step from running again while it is still running. This matters
            // because a click inside `step` can start nested event loops in which the timer fires
            // again.
            if (busy_ || QApplication::activeModalWidget() != editor || !editor->isVisible()) return;
            busy_ = true;
            ++shown;
            step();
            busy_ = false;
        });
        timer_.start();
    }
    // Counts how many times the editor was answered, one per file it was shown for.
    int shown = 0;

  private:
    // The timer is a member, so it stops when the script object is destroyed.
    QTimer timer_;
    bool busy_ = false;
};

// Edits two files in one command, halving the samples of each: one is written over itself after
// confirmation, the other is saved under a new name.
TEST_F(EditorWindows, EditCommandOverTwoFilesWritesTwo) {
    const std::string a = (root_ / "a.sdf").string(), b = (root_ / "b.tsd").string();
    WriteSdf(a, 3);
    WriteSdf((root_ / "b.sdf").string(), 3);
    Quillon5App& app = Start();
    ASSERT_TRUE(app.Form1->Action("EditSdf")->isEnabled());
    app.FrmSDFdata.isAutoMode = true;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        // The edit command allows choosing several SDF or TSD files at once.
        EXPECT_EQ(d.Filter, "SDF/TSD files (*.sdf;*.tsd)|*.sdf;*.tsd");
        EXPECT_TRUE(d.MultiSelect);
        files = {a, (root_ / "b.sdf").string()};
        return true;
    };
    TFrmEditSDF& ed = *app.Objects.Find<TFrmEditSDF>();
    std::vector<bool> skipShown;
    EditorScript script(&ed, [&] {
        // Records whether BitBtn3 is shown for each file in turn: true for the first and false for
        // the second.
        skipShown.push_back(ed.BitBtn3->isVisibleTo(&ed));
        // The first keeps its name (asked first), the second becomes a TSD file.
        if (ed.StatusPanel2->text().startsWith("b.sdf"))
            ed.EditOutputFL->setText(QString::fromStdString(b));
        else
            prompter_.Answer(core::mrYes); // "元のファイルに上書きしてよろしいですか。"
        // Keeping every second sample turns 8 samples into 4.
        ed.EditIntervalDataStep->setValue(2);
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
    });
    app.Form1->Action("EditSdf")->trigger();
    EXPECT_EQ(script.shown, 2);
    // Each chosen file shows the editor once.
    EXPECT_EQ(skipShown, (std::vector<bool>{true, false}));
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(a));
    EXPECT_EQ(r.NS, 4);
    ASSERT_TRUE(r.ExecLoadHeader(b));
    EXPECT_EQ(r.NS, 4);
    EXPECT_EQ(r.Iteration, 3);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root_))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    // Only b.tsd is new. a.sdf was replaced in place, and b.sdf is kept because its output went to
    // another name.
    EXPECT_EQ(names, (std::set<std::string>{"a.sdf", "b.sdf", "b.tsd"}));
    // The folder of the edited files becomes the starting folder of the file dialogs.
    EXPECT_EQ(app.Form1->Dialogs.InitialDir, root_.string());
    // Each file is told saved under its own name.
    std::vector<std::string> saved;
    for (const auto& m : prompter_.shown)
        if (m.text.rfind("ファイルを保存しました。", 0) == 0) saved.push_back(m.text);
    EXPECT_EQ(saved, (std::vector<std::string>{
                         "ファイルを保存しました。\n出力ファイルに3バーストを保存しました（同名の以前のファイ"
                         "ルを置き換えました）。\n" +
                             a,
                         "ファイルを保存しました。\n出力ファイルに3バーストを保存しました。\n" + b}));
}

// Edits a TSD file over itself. The source must be moved aside for the header dialog to accept
// writing to the same name.
TEST_F(EditorWindows, TsdEditedInPlaceThroughTheHeaderDialog) {
    // The header dialog refuses to overwrite the TSD file it read; the editor
    // has moved the source aside and asked already, so its own name is free.
    const std::string t = (root_ / "t.tsd").string();
    WriteSdf((root_ / "t.sdf").string(), 2);
    {
        core::SDFdata x;
        ASSERT_TRUE(x.ExecLoadHeader((root_ / "t.sdf").string()));
        x.SDFfile = (root_ / "t.sdf").string();
        x.EditFileName = t;
        ASSERT_EQ(x.SaveHeader(core::flkdTSD), core::mrOk);
        testfiles::CommitAtEnd commitAtEnd{x};
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(x.LoadSDFData(k));
            ASSERT_TRUE(x.WriteTSDData(k));
        }
    }
    Quillon5App& app = Start();
    app.FrmSDFdata.isAutoMode = true;
    TFrmEditSDF& ed = *app.Objects.Find<TFrmEditSDF>();
    EditorScript script(&ed, [&] {
        ed.EditFirstNumber->setText("1");
        // setText does not emit textEdited, so the signal is emitted by hand as typing would.
        emit ed.EditFirstNumber->textEdited("1");
        // Answers the single overwrite question, which the editor asks itself.
        prompter_.Answer(core::mrYes); // "元のファイルに上書きしてよろしいですか。"
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(app.DropRoutes.EditFile(t), core::mrOk);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(t));
    // First number 1 leaves one burst in the rewritten file.
    EXPECT_EQ(r.Iteration, 1);
    EXPECT_EQ(prompter_.shown.back().text, "ファイルを保存しました。\n出力ファイルに1バーストを保存しました（"
                                           "同名の以前のファイルを置き換えました）。\n" +
                                               t);
}

// A 100 ms file read after an hourly conversion is shown in milliseconds,
// not as 2.777778E-05 hours.
TEST_F(EditorWindows, TheHeaderDialogShowsEachFilesOwnIntervalUnit) {
    const std::string fast = (root_ / "fast.sdf").string();
    {
        core::SDFdata x;
        core::ScriptedPrompter p;
        x.SetPrompter(&p);
        x.StartTime = core::EncodeDateTime(2020, 1, 1);
        x.Nch = 1;
        x.NS = 4;
        // An interval of 100 in unit 1, which the dialog must show as 100 msec.
        x.DT = 100;
        x.SampInterUnit = 1;
        x.Iteration = 1;
        x.ChItem[0] = "p";
        x.A[0] = 1;
        x.ReserveMemArea();
        x.EditFileName = fast;
        ASSERT_EQ(x.SaveHeader(core::flkdSDF), core::mrOk);
        testfiles::CommitAtEnd commitAtEnd{x};
        ASSERT_TRUE(x.WriteSDFData(0));
    }
    Quillon5App& app = Start();
    TFrmSDFdata& header = *app.Objects.Find<TFrmSDFdata>();
    // The display unit is set to a value left over from another conversion, before the file is
    // read.
    app.FrmSDFdata.DisplayUnit = 4; // as a JMA tide conversion leaves it
    ASSERT_TRUE(app.FrmSDFdata.ExecLoadHeader(fast));
    app.FrmSDFdata.acMode = core::mdLoad;
    // Load mode must be set before the header is displayed.
    header.DisplayHeader();
    EXPECT_EQ(header.ComboBoxSITUnit->currentText(), QString("msec"));
    EXPECT_EQ(header.EditSInt->text(), QString("100"));
}

// Writing over another existing file: the editor asks, naming the file,
// and the header dialog does not ask the same again.
TEST_F(EditorWindows, EditorAsksOnceBeforeReplacingAnotherFile) {
    const std::string a = (root_ / "a.sdf").string(), older = (root_ / "older.sdf").string();
    WriteSdf(a, 3);
    WriteSdf(older, 1);
    const std::string olderBytes = testfiles::ReadAll(older);
    Quillon5App& app = Start();
    app.FrmSDFdata.isAutoMode = true;
    TFrmEditSDF& ed = *app.Objects.Find<TFrmEditSDF>();
    // The step reads this variable, so the same script serves both rounds.
    core::ModalResult answer = core::mrNo;
    EditorScript script(&ed, [&] {
        ed.EditOutputFL->setText(QString::fromStdString(older));
        // The answer to the editor's question; after Yes a second question
        // would take the other.
        prompter_.Answer(answer);
        // After Yes, a second Yes is queued, so any further overwrite question would be answered
        // too. The check below shows only one is asked.
        if (answer == core::mrYes) prompter_.Answer(answer);
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        // Only the No round goes on: the editor stays open with the output name, and the step
        // rejects it.
        if (answer != core::mrNo) return;
        // No: the editor stays open with the edit, for another name.
        EXPECT_TRUE(ed.isVisible());
        EXPECT_EQ(ed.EditOutputFL->text(), QString::fromStdString(older));
        ed.reject();
    });
    // No: the older file stays as it was and nothing is said saved.
    EXPECT_EQ(app.DropRoutes.EditFile(a), core::mrCancel);
    EXPECT_EQ(testfiles::ReadAll(older), olderBytes);
    for (const auto& m : prompter_.shown)
        EXPECT_EQ(m.text.find("保存しました"), std::string::npos) << m.text;
    // Cleared so that the Yes round's messages are checked alone.
    prompter_.shown.clear();

    answer = core::mrYes;
    EXPECT_EQ(app.DropRoutes.EditFile(a), core::mrOk);
    std::vector<std::string> asked;
    for (const auto& m : prompter_.shown)
        if (m.text.find("上書き") != std::string::npos) asked.push_back(m.text);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "同名のファイルが存在します。上書きしてよろしいですか。\n" + older);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(older));
    // The older file, which had one burst, now holds the edited file's three bursts.
    EXPECT_EQ(r.Iteration, 3); // replaced by the edited file
    EXPECT_EQ(prompter_.shown.back().text, "ファイルを保存しました。\n出力ファイルに3バーストを保存しました（"
                                           "同名の以前のファイルを置き換えました）。\n" +
                                               older);
}

TEST_F(EditorWindows, DroppedSdfAndCommandLineOpenTheEditor) {
    // The name holds a space, so the command-line part must join two words back into this path.
    const std::string a = (root_ / "My Data.sdf").string();
    WriteSdf(a, 1);
    Quillon5App& app = Start();
    TFrmEditSDF& ed = *app.Objects.Find<TFrmEditSDF>();
    std::vector<std::string> opened;
    {
        // The script ends with the first program: a second editor may take
        // the first one's address.
        EditorScript script(&ed, [&] {
            opened.push_back(ed.StatusPanel2->text().toStdString());
            ed.reject();
        });
        app.Form1->show();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(app.Form1.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(app.Form1.get(), &drop);
        // The drop is handled later than the event, so the test waits for the editor to be shown
        // and answered.
        QTest::qWait(300);
        EXPECT_EQ(opened, std::vector<std::string>{"My Data.sdf"});
    }

    app_.reset();
    Quillon5App& second = Start();
    TFrmEditSDF& ed2 = *second.Objects.Find<TFrmEditSDF>();
    EditorScript script2(&ed2, [&] {
        // StatusPanel1 shows the folder of the file opened from the command line.
        opened.push_back(ed2.StatusPanel1->text().toStdString());
        // BitBtn3 closes this showing of the editor.
        QTest::mouseClick(ed2.BitBtn3, Qt::LeftButton);
    });
    // The path is split at its space into two words, as a shell passes it.
    second.CommandLine = {(root_ / "My").string(), "Data.sdf"};
    second.Form1->show();
    QTest::qWait(300);
    EXPECT_EQ(opened, (std::vector<std::string>{"My Data.sdf", root_.string()}));
}

// One command converts a mix of files: the ADDC and DRF1 files become .sdf beside them, and the
// file of unknown type brings a warning.
TEST_F(EditorWindows, ConvertCommandTurnsAddcAndDrf1IntoSdfAndWarnsOfTheRest) {
    testfiles::WriteAll(root_ / "a.adc", binfixtures::Addc("2003/07/01", 2, 5, 10));
    testfiles::WriteAll(root_ / "d.drf", binfixtures::Drf1(2, 2, 4, 20, 1));
    // 64 bytes that match no known format.
    testfiles::WriteAll(root_ / "x.txt", std::string(64, 'x'));
    Quillon5App& app = Start();
    ASSERT_TRUE(app.Form1->Action("ConvertAddcDrf")->isEnabled());
    app.FrmSDFdata.isAutoMode = true;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        // The filter includes an "all files" entry, so files of any type can be chosen.
        EXPECT_NE(d.Filter.find("すべてのファイル(*.*)|*.*"), std::string::npos);
        EXPECT_TRUE(d.MultiSelect);
        files = {(root_ / "a.adc").string(), (root_ / "d.drf").string(), (root_ / "x.txt").string()};
        return true;
    };
    app.Form1->Action("ConvertAddcDrf")->trigger();
    EXPECT_TRUE(fs::exists(root_ / "a.sdf"));
    EXPECT_TRUE(fs::exists(root_ / "d.sdf"));
    // The unknown file is warned of; the outputs are named in one box at the end.
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0].type, core::MsgType::Warning);
    EXPECT_NE(prompter_.shown[0].text.find("ﾌｧｲﾙの種類が分かりません。"), std::string::npos);
    // Each output gets its own "saved N bursts" line followed by its path, in the order the files
    // were chosen.
    EXPECT_EQ(prompter_.shown[1].text,
              "出力ファイルに1バーストを保存しました。\n" + (root_ / "a.sdf").string() +
                  "\n出力ファイルに2バーストを保存しました。\n" + (root_ / "d.sdf").string());
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader((root_ / "d.sdf").string()));
    EXPECT_EQ(r.Iteration, 2);
}

TEST_F(EditorWindows, SdfToTsdCommandUsesTheSaveChooser) {
    const std::string s = (root_ / "s.sdf").string();
    WriteSdf(s, 2);
    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        EXPECT_EQ(d.Filter, "sdfファイル(*.sdf)|*.sdf");
        files = {s};
        return true;
    };
    std::string proposed;
    // Stands in for the save dialog. It records the proposed path and answers with another one.
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string& filter, std::string& path) {
        EXPECT_EQ(filter, "tsdファイル(*.tsd)|*.tsd");
        proposed = path;
        path = (root_ / "out.tsd").string();
        return true;
    };
    app.Form1->Action("ConvertSdfToTsd")->trigger();
    // The proposed name is the source's name with .tsd.
    EXPECT_EQ(proposed, (root_ / "s.tsd").string());
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader((root_ / "out.tsd").string()));
    EXPECT_EQ(r.Iteration, 2);
    EXPECT_EQ(prompter_.shown.back().text,
              "変換を正常に終了しました。\n出力ファイルに2バーストを保存しました。\n" +
                  (root_ / "out.tsd").string());
}

// A source cut short is told, naming it, before the user is asked where to
// save; nothing is written and an older file of the proposed name stays.
TEST_F(EditorWindows, SdfToTsdCommandTellsACutSourceBeforeTheSaveChooser) {
    // Shortening the file by one byte leaves the last of its two bursts incomplete.
    const std::string s = (root_ / "s.sdf").string(), older = (root_ / "s.tsd").string();
    WriteSdf(s, 2);
    fs::resize_file(s, fs::file_size(s) - 1);
    // An older file with the proposed output name, which must stay as it is.
    testfiles::WriteAll(older, "older");
    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {s};
        return true;
    };
    bool chooserShown = false;
    // Returns false, but is never expected to be called, because the cut is found before this
    // point.
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string&) {
        chooserShown = true;
        return false;
    };
    app.Form1->Action("ConvertSdfToTsd")->trigger();
    EXPECT_FALSE(chooserShown) << "asked where to save before the cut was told";
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].type, core::MsgType::Warning);
    // CutShortText gives the cut notice for two bursts announced and one held. The rest says
    // nothing was saved and names the kept older file.
    EXPECT_EQ(prompter_.shown[0].text,
              core::CutShortText(s, 2, 1) +
                  "\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + older);
    EXPECT_EQ(testfiles::ReadAll(older), "older");
}

// Reads the headers of two files in turn and checks the progress text shown for each.
TEST_F(EditorWindows, HeaderCommandShowsEachFileInTurnWithItsPlace) {
    const std::string a = (root_ / "h1.sdf").string(), b = (root_ / "h2.sdf").string();
    WriteSdf(a, 1);
    WriteSdf(b, 3);
    Quillon5App& app = Start();
    app.FrmSDFdata.isAutoMode = true; // the dialog reads each file by itself
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        EXPECT_EQ(d.Filter, "sdfファイル(*.sdf)|*.sdf");
        EXPECT_TRUE(d.MultiSelect);
        files = {a, b};
        return true;
    };
    std::vector<QString> status;
    QTimer watch;
    watch.setInterval(10);
    // Polls the header dialog's status every 10 ms and records each distinct "file i of n" text,
    // ignoring the dialog's own reading texts.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The dialog shows its own reading status in between (longer on a slow build): only the
        // command's place texts count here.
        const QString t = app.Objects.Find<TFrmSDFdata>()->StatusPanel1->text();
        if (app.Objects.Find<TFrmSDFdata>()->isVisible() &&
            t.endsWith(QStringLiteral("のファイルの処理中")) && (status.empty() || status.back() != t))
            status.push_back(t);
    });
    watch.start();
    app.Form1->Action("SdfHeaderInfo")->trigger();
    EXPECT_EQ(status, (std::vector<QString>{"ただ今1/2のファイルの処理中", "ただ今2/2のファイルの処理中"}));
    // The dialog is left holding the last file, which has three bursts.
    EXPECT_EQ(app.FrmSDFdata.SDFfile, b);
    EXPECT_EQ(app.FrmSDFdata.Iteration, 3);
    // The progress text is cleared when the command ends.
    EXPECT_TRUE(app.Objects.Find<TFrmSDFdata>()->StatusPanel1->text().isEmpty());
    EXPECT_EQ(app.Form1->Dialogs.InitialDir, root_.string());
}

// A cut-short SDF file (the first bytes of a three-burst file) is not
// converted to TSD with its unread samples written as missing: the user is
// told the file is short, by its name, and no output appears.
TEST_F(EditorWindows, CutShortSdfIsReportedAndNotConvertedToTsd) {
    const std::string s = (root_ / "s.sdf").string();
    WriteSdf(s, 3);
    const std::string whole = testfiles::ReadAll(s);
    // Dropping the last 40 bytes of a three-burst file leaves one whole burst, which the expected
    // message reports.
    testfiles::WriteAll(s, whole.substr(0, whole.size() - 40));
    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {s};
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = (root_ / "out.tsd").string();
        return true;
    };
    app.Form1->Action("ConvertSdfToTsd")->trigger();
    // Nothing is written, even though a save path was given.
    EXPECT_FALSE(fs::exists(root_ / "out.tsd"));
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0].text;
    // The message must start with the cut notice and the source path; the no-save text follows
    // later in it.
    EXPECT_EQ(
        text.rfind(
            "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは1バーストです。\n" + s,
            0),
        0u)
        << text;
    // Told as every tool tells an input cut short: a warning saying nothing was saved.
    EXPECT_EQ(prompter_.shown[0].type, core::MsgType::Warning);
    EXPECT_NE(text.find("出力ファイルは保存していません。"), std::string::npos) << text;
}

// A TSD file that fails while its bursts are copied into an SDF file
// leaves no SDF file of a header and 0 bursts; the failure is reported by
// the file's name.
TEST_F(EditorWindows, FailedTsdToSdfConversionLeavesNoFile) {
    const std::string s = (root_ / "s.sdf").string(), t = (root_ / "t.tsd").string();
    WriteSdf(s, 3);
    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {s};
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = t;
        return true;
    };
    // A valid three-burst TSD file is made first through the SDF-to-TSD command.
    app.Form1->Action("ConvertSdfToTsd")->trigger();
    ASSERT_TRUE(fs::exists(t));
    // The first burst cut inside its lines.
    const std::string text = testfiles::ReadAll(t);
    const std::size_t no1 = text.find("No.1");
    ASSERT_NE(no1, std::string::npos);
    // Keeping only 20 characters after "No.1" cuts the first burst inside its lines.
    testfiles::WriteAll(t, text.substr(0, no1 + 20));
    prompter_.shown.clear();
    app.FrmSDFdata.isAutoMode = true;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {t};
        return true;
    };
    // The same command that converts ADDC and DRF files also converts TSD files back to SDF.
    app.Form1->Action("ConvertAddcDrf")->trigger();
    EXPECT_FALSE(fs::exists(root_ / "t.sdf"));
    ASSERT_FALSE(prompter_.shown.empty());
    for (const auto& m : prompter_.shown)
        EXPECT_EQ(m.text.find("正常"), std::string::npos) << m.text;
    // The last message names the damaged source.
    EXPECT_NE(prompter_.shown.back().text.find(t), std::string::npos) << prompter_.shown.back().text;
}

// A TSD file cut inside its second burst, converted through the menu with
// an older SDF file of the output's name beside it: refused as a cut SDF
// source is, in one message told before any question (no overwrite
// question, no header dialog): the cut (1 of 3 bursts held, naming the
// source once) and that nothing was written (naming the output once, the
// older file kept); no success.
TEST_F(EditorWindows, TsdCutInsideItsSecondBurstIsRefusedBeforeAnyQuestion) {
    const std::string s = (root_ / "s.sdf").string(), t = (root_ / "t.tsd").string();
    const std::string out = (root_ / "t.sdf").string();
    WriteSdf(s, 3);
    Quillon5App& app = Start();
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {s};
        return true;
    };
    app.Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = t;
        return true;
    };
    app.Form1->Action("ConvertSdfToTsd")->trigger();
    const std::string text = testfiles::ReadAll(t);
    const std::size_t no2 = text.find("No.2");
    ASSERT_NE(no2, std::string::npos);
    // Keeping only 20 characters after "No.2" leaves one whole burst of three.
    testfiles::WriteAll(t, text.substr(0, no2 + 20));
    // A copy of the three-burst source stands as the older output of the name t.sdf.
    fs::copy_file(s, out); // the older output
    prompter_.shown.clear();
    app.FrmSDFdata.isAutoMode = true;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {t};
        return true;
    };
    // A Yes is queued, so a wrongly asked overwrite question would be answered and would let the
    // file be replaced.
    prompter_.Answer(core::mrYes); // an overwrite question, were one asked
    const std::string older = testfiles::ReadAll(out);
    app.Form1->Action("ConvertAddcDrf")->trigger();
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& m = prompter_.shown[0].text;
    EXPECT_EQ(prompter_.shown[0].type, core::MsgType::Warning);
    EXPECT_EQ(m.rfind(core::CutShortText(t, 3, 1), 0), 0u) << m;
    EXPECT_EQ(m.find("正常"), std::string::npos) << m;
    // Together with the next check, find equal to rfind means the source is named exactly once;
    // the output check after it works the same way.
    EXPECT_EQ(m.find(t), m.rfind(t)) << m;
    EXPECT_NE(m.find(t), std::string::npos) << m;
    EXPECT_EQ(m.find(out), m.rfind(out)) << m;
    EXPECT_NE(m.find("出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + out),
              std::string::npos)
        << m;
    // The older output's bytes are unchanged.
    EXPECT_EQ(testfiles::ReadAll(out), older);
}

// The header view of a file whose channel table is cut short says so in
// Japanese and names the file once.
TEST_F(EditorWindows, HeaderOfADamagedFileNamesItOnce) {
    const std::string s = (root_ / "h.sdf").string();
    WriteSdf(s, 1);
    // Keeping the first 280 bytes cuts the file inside its channel table.
    testfiles::WriteAll(s, testfiles::ReadAll(s).substr(0, 280));
    Quillon5App& app = Start();
    app.FrmSDFdata.isAutoMode = true;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {s};
        return true;
    };
    app.Form1->Action("SdfHeaderInfo")->trigger();
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0].text;
    // One message, naming the file once, with the Japanese damage text.
    EXPECT_EQ(text, "ファイルが壊れています（チャンネル表が途中で切れています）。\n" + s);
}

// The Compact-EM form is modal to the main window; the site window it
// shows takes clicks all the same, and goes back hidden when it closes.
TEST_F(EditorWindows, TheSiteWindowIsUsableDuringACompactEmImport) {
    const fs::path source = WriteCompactEm(root_);
    Quillon5App& app = Start();
    app.Form1->show();
    app.Form1->DropFiles({source.string()});
    ASSERT_TRUE(app.Objects.Find<TFrmAlec>()->isVisible());
    TFrmLocation& site = *app.Objects.Find<TFrmLocation>();
    ASSERT_TRUE(site.isVisible());
    // A click on the site window must go through while the import form is modal to the main
    // window.
    EXPECT_EQ(sitetesting::EnterSiteAndCalculate(site), 1) << "the site window is blocked by the import form";
    EXPECT_FALSE(site.EditDeclination->text().isEmpty());
    app.Objects.Find<TFrmAlec>()->close();
    EXPECT_FALSE(site.isVisible());
    // After closing, the site window is again a child of the main window.
    EXPECT_EQ(site.parentWidget(), app.Form1.get());
}

// Names typed in quotes into the open dialog are all taken, also one the
// dialog's filter hides: the header command then reports that file by its
// name instead of dropping it unseen (three names, three files in turn).
TEST_F(EditorWindows, EveryTypedNameReachesTheCommand) {
    const std::string a = (root_ / "a.sdf").string(), c = (root_ / "c.sdf").string();
    WriteSdf(a, 1);
    WriteSdf(c, 1);
    testfiles::WriteAll(root_ / "b.txt", "not a time series\r\n");
    Quillon5App& app = Start();
    app.FrmSDFdata.isAutoMode = true;
    app.Form1->Dialogs.InitialDir = root_.string();
    bool typed = false;
    // Runs when the real open dialog appears and drives it as a user would.
    WhenShown(Is<QFileDialog>, [&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        // The list shows the folder's SDF files before the names are typed,
        // as it does for a user.
        auto* model = dlg->findChild<QFileSystemModel*>();
        // If the folder listing is still empty, waits up to 5 s for the model to load it, so the
        // list cannot overwrite the typed names later.
        if (model && model->rowCount(model->index(QString::fromStdString(root_.string()))) == 0) {
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            loaded.wait(5000);
        }
        auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(edit);
        // Typed as a user types: into the name box that has the focus (the
        // dialog rewrites the box from its list only while it has none).
        dlg->activateWindow();
        edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(edit->hasFocus());
        edit->clear();
        // Three quoted names, including b.txt, which the SDF filter hides.
        QTest::keyClicks(edit, "\"a.sdf\" \"b.txt\" \"c.sdf\"");
        typed = true;
        // accept is called through Qt's meta-object system so the dialog runs its own accept
        // handling on the typed names.
        QMetaObject::invokeMethod(dlg, "accept");
    });
    app.Form1->Action("SdfHeaderInfo")->trigger();
    EXPECT_TRUE(typed);
    std::vector<std::string> texts;
    for (const auto& m : prompter_.shown)
        texts.push_back(m.text);
    // Only b.txt is reported, because it is not an SDF file. The two SDF files are read without
    // any message.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "フォーマットが違います。\n" + (root_ / "b.txt").string());
    EXPECT_EQ(app.FrmSDFdata.SDFfile, c); // the last file was read after it
}

} // namespace
