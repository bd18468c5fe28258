// The main window offscreen: start-up state, settings written at close and
// restored at the next start, the command line, result curves on the chart.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/testing/ProgramParts.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "platform/testing/ModalAnswer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <set>

using velmora::TForm1;

namespace fs = std::filesystem;

namespace {

// A folder that plays the program's folder.
struct TempProgramDir {
    fs::path dir;
    // helpPages: a help page beside the program, so that the help commands
    // are there.
    explicit TempProgramDir(bool helpPages = true) {
        static int n = 0;
        dir = fs::temp_directory_path() /
              ("velmora-main-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir);
        if (helpPages) {
            fs::create_directories(dir / "Velmora9_help");
            std::ofstream(dir / "Velmora9_help" / "index.html") << "<html></html>";
        }
    }
    ~TempProgramDir() { fs::remove_all(dir); }
    // The program's folder, questions answered by `prompter`.
    AppServices Services(core::Prompter& prompter) const {
        AppServices s;
        s.ProgramDir = dir.string();
        s.Prompter = &prompter;
        return s;
    }
};

// Two channels of different units, 100 samples, one burst.
void WriteSmallSdf(const std::string& path) {
    core::SDFdata d;
    d.Comment = "test";
    d.StartTime = core::EncodeDateTime(2024, 1, 2, 3, 4, 5);
    d.Nch = 2;
    d.NS = 100;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 2;
    d.ChItem[0] = "Level";
    d.ChScale[0] = "m";
    d.ChItem[1] = "Temp";
    d.ChScale[1] = "degC";
    d.A[0] = d.A[1] = 0.01f;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int s = 0; s < 100; ++s) {
        d.DataInt[0][static_cast<std::size_t>(s)] = static_cast<int16_t>(s);
        d.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(2000 - s);
    }
    ASSERT_TRUE(d.WriteSDFData(0));
}

std::vector<QAction*> AllActions(TForm1& f) {
    std::vector<QAction*> out;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            out.push_back(a);
            if (a->menu() && a->isEnabled()) walk(a->menu());
        }
    };
    // Entries of a disabled menu cannot be reached and are not listed.
    for (QAction* a : f.menuBar()->actions()) {
        out.push_back(a);
        if (a->menu() && a->isEnabled()) walk(a->menu());
    }
    for (QAction* a : f.ToolBar1->actions())
        if (!a->isSeparator()) out.push_back(a);
    return out;
}

// Whether an item can be reached: a menu item through menus from the menu
// bar, a button on the tool bar, an entry of the chart's pop-up menu.
bool Reachable(TForm1& f, const velmora::TVelmoraCommand& c) {
    bool menu = false;
    if (QAction* a = f.Command(c.Id)) {
        menu = f.Menu(c.Menu) && f.Menu(c.Menu)->actions().contains(a);
        for (std::size_t n = 1; menu && n <= c.Menu.size(); ++n) {
            const std::vector<std::string> path(c.Menu.begin(),
                                                c.Menu.begin() + static_cast<std::ptrdiff_t>(n));
            const QList<QAction*> parent =
                n == 1 ? f.menuBar()->actions() : f.Menu({path.begin(), path.end() - 1})->actions();
            menu = parent.contains(f.Menu(path)->menuAction());
        }
    }
    const bool tool = f.ToolButton(c.Id) && f.ToolBar1->actions().contains(f.ToolButton(c.Id));
    const bool popup = f.PopupItem(c.Id) && f.PopupMenu1->actions().contains(f.PopupItem(c.Id));
    return menu || tool || popup;
}

std::vector<QAction*> ItemsOf(TForm1& f, const std::string& id) {
    std::vector<QAction*> out;
    for (QAction* a : {f.Command(id), f.ToolButton(id), f.PopupItem(id)})
        if (a) out.push_back(a);
    return out;
}

// The program started without a file, and a small file ready to open
// without the header, item and axis dialogs.
struct WithFileAtHand {
    TempProgramDir tmp;
    std::string file = tmp.dir.string() + "/at-hand.sdf";
    core::ScriptedPrompter prompter;
    Velmora9App app{tmp.Services(prompter)};
    TForm1& f = velmoratest::MainWindowOf(app);
    WithFileAtHand() {
        WriteSmallSdf(file);
        velmoratest::SeriesOf(app).isAutoMode = true; // the header dialog confirms itself
        f.ToolButton("ToolButtonSetting")->setChecked(false);
    }
};

TEST(MainWindow, EveryPluggedCommandIsReachableAndEveryOtherIsOff) {
    WithFileAtHand w;
    TForm1& f = w.f;
    Velmora9App& app = w.app;
    f.show();
    auto walk = [&](const char* state) {
        int plugged = 0;
        for (const velmora::TVelmoraCommand& c : app.Commands.Commands()) {
            EXPECT_FALSE(ItemsOf(f, c.Id).empty()) << c.Id;
            if (c.Handler) {
                ++plugged;
                EXPECT_TRUE(Reachable(f, c)) << c.Id << " " << state;
            } else {
                for (QAction* a : ItemsOf(f, c.Id))
                    EXPECT_FALSE(a->isEnabled()) << c.Id << " " << state;
            }
        }
        EXPECT_GE(plugged, 25) << state;
    };
    walk("without a file");
    f.OpenFiles({w.file});
    ASSERT_TRUE(f.isDataLoaded);
    walk("with a file");
    // With a file every plugged command that its rule allows is on.
    for (const char* id : {"Print", "ItemSet", "AxisSet", "CloseFileCmd", "HeaderInfo", "HelpHistory"})
        EXPECT_TRUE(f.Command(id)->isEnabled()) << id;
    f.close();
}

TEST(MainWindow, ACommandIsOneRowAndAHandlerPluggedByItsId) {
    WithFileAtHand w;
    TForm1& f = w.f;
    int runs = 0;
    w.app.Commands.Plug(core::CommandId{"SpectrumCmd"}, [&] { ++runs; });
    f.show();
    // Its button and its menu need a file.
    EXPECT_FALSE(f.ToolButton("SpectrumCmd")->isEnabled());
    EXPECT_FALSE(f.MenuAnalysis->menuAction()->isEnabled());
    f.OpenFiles({w.file});
    ASSERT_TRUE(f.isDataLoaded);
    for (QAction* a : {f.Command("SpectrumCmd"), f.ToolButton("SpectrumCmd")}) {
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
    }
    EXPECT_EQ(runs, 2);
    f.close();
}

TEST(MainWindow, StartsWithCaptionThreePanelsAndOnlyTheFileIndependentCommands) {
    TempProgramDir tmp;
    core::ScriptedPrompter prompter;
    Velmora9App app(tmp.Services(prompter));
    TForm1& f = velmoratest::MainWindowOf(app);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("時系列解析 Velmora 9"));
    ASSERT_EQ(f.StatusPanels.size(), 3u);
    EXPECT_EQ(f.statusBar()->findChildren<QLabel*>().size(), 3);
    EXPECT_EQ(f.StatusPanels[0]->width(), 300);

    const std::set<QAction*> allowed = {
        f.MenuFile->menuAction(),  f.MenuOpen->menuAction(),          f.Command("SDFload"),
        f.Command("CSVTimeLoad"),  f.Command("TableLoadComma"),       f.Command("TableLoadSpace"),
        f.Command("TableLoadTab"), f.Command("LoadGraphFormatCmd"),   f.Command("ExitCmd"),
        f.MenuHelp->menuAction(),  f.Command("HelpContents"),         f.Command("AboutCmd"),
        f.ToolButton("SDFload"),   f.ToolButton("ToolButtonSetting"), f.ToolButton("HelpContents")};
    const QList<QAction*> help = f.MenuHelp->actions(); // contents, topics, about
    for (QAction* a : AllActions(f))
        if (a->isEnabled()) {
            EXPECT_TRUE(allowed.count(a) || help.contains(a)) << a->text().toStdString();
        }
    for (QAction* a : {f.Command("SDFload"), f.Command("LoadGraphFormatCmd"), f.Command("ExitCmd"),
                       f.Command("HelpContents"), f.ToolButton("SDFload")})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(f.ToolButton("ToolButtonSetting")->isChecked());
    EXPECT_FALSE(f.MenuGraph->menuAction()->isEnabled());
    EXPECT_FALSE(f.MenuAnalysis->menuAction()->isEnabled());
    f.close();
}

TEST(MainWindow, ClosingWritesTheSettingsFilesAndTheNextStartRestoresThem) {
    TempProgramDir tmp;
    const std::string dir = tmp.dir.string() + "/";
    {
        core::ScriptedPrompter prompter;
        Velmora9App app(tmp.Services(prompter));
        TForm1& f = velmoratest::MainWindowOf(app);
        f.show();
        f.IniSettings.ListedFile = {"/data/one.sdf", "/data/two.tsd"};
        app.FrmCalItems.StringGrid1.push_back({"V2", "Speed", "m/s", "0.01", "0", "X1*2"});
        app.EditGraphCount = "321";
        app.AnalysisParameters.Wave[velmora::wrWaveMethod].ZeroUp = true;
        app.AnalysisParameters.MonthlyTickFontSize = 13;
        app.GraphFormat.Axes[velmora::axLeft].TitleFont.Name = "Courier";
        app.GraphFormat.Legend.Alignment = velmora::laBottom;
        // The chart holds the format in effect; closing writes what it shows.
        f.ChartView->ApplyGraphFormat(app.GraphFormat);
        f.close();
    }
    EXPECT_TRUE(fs::exists(dir + "Velmora9.ini"));
    EXPECT_TRUE(fs::exists(dir + "Default.gft"));
    EXPECT_TRUE(fs::exists(dir + "Velmora9.apf"));
    core::IniFile ini(dir + "Velmora9.ini");
    EXPECT_TRUE(ini.ValueExists("Main Form", "Widht"));

    core::ScriptedPrompter prompter;
    Velmora9App app(tmp.Services(prompter));
    TForm1& f = velmoratest::MainWindowOf(app);
    f.show();
    EXPECT_EQ(f.IniSettings.ListedFile, (std::vector<std::string>{"/data/one.sdf", "/data/two.tsd"}));
    ASSERT_EQ(app.FrmCalItems.StringGrid1.size(), 3u);
    EXPECT_EQ(app.FrmCalItems.StringGrid1[2][1], "Speed");
    EXPECT_EQ(app.EditGraphCount, "321");
    EXPECT_TRUE(app.AnalysisParameters.Wave[velmora::wrWaveMethod].ZeroUp);
    EXPECT_EQ(app.AnalysisParameters.MonthlyTickFontSize, 13);
    EXPECT_EQ(app.GraphFormat.Axes[velmora::axLeft].TitleFont.Name, "Courier");
    EXPECT_EQ(f.Chart1->yAxis->labelFont().family(), QStringLiteral("Courier"));
    EXPECT_EQ(app.GraphFormat.Legend.Alignment, velmora::laBottom);
    // The recent files follow the fixed entries of the Open submenu.
    const QList<QAction*> open = f.MenuOpen->actions();
    ASSERT_EQ(open.size(), f.PosListedFile + 3);
    EXPECT_EQ(open.last()->text(), QStringLiteral("&1:two.tsd"));
    f.close();
}

TEST(MainWindow, CommandLineArgumentsAreJoinedIntoOnePath) {
    TempProgramDir tmp;
    const std::string file = tmp.dir.string() + "/a b.sdf";
    WriteSmallSdf(file);
    core::ScriptedPrompter prompter;
    Velmora9App app(tmp.Services(prompter), {tmp.dir.string() + "/a", "b.sdf"});
    velmoratest::SeriesOf(app).isAutoMode = true; // the header dialog confirms itself
    velmoratest::MainWindowOf(app)
        .ToolButton("ToolButtonSetting")
        ->setChecked(false); // no item and axis dialogs on load
    TForm1& f = velmoratest::MainWindowOf(app);
    f.show();
    // The file opens once the window is up.
    for (int i = 0; i < 250 && !f.isDataLoaded; ++i)
        QTest::qWait(20);
    EXPECT_EQ(f.InputFile, file);
    EXPECT_TRUE(f.isDataLoaded);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("時系列解析 Velmora 9 - a b.sdf"));
    EXPECT_EQ(f.Chart1->graphCount(), 2);
    EXPECT_EQ(f.Chart1->graph(1)->valueAxis(), f.Chart1->yAxis2);
    EXPECT_EQ(f.Chart1->graph(0)->data()->size(), 100);
    EXPECT_TRUE(f.Command("CloseFileCmd")->isEnabled());
    EXPECT_TRUE(f.MenuGraph->menuAction()->isEnabled());
    EXPECT_TRUE(f.Command("ItemSet")->isEnabled());
    EXPECT_EQ(f.StatusPanels[0]->text(), QStringLiteral("開始時刻：2024/01/02 03:04:05.000"));
    EXPECT_EQ(f.IniSettings.ListedFile.front(), file);

    // An analysis result comes back as a curve and can be removed again; the
    // item dialog that opens on it is closed.
    CloseWhenShown(app.Objects.Find<TFrmItemAssign>());
    std::vector<double> x = {0, 1, 2}, y = {5, 6, 7};
    f.AddGraph(3, x, y, 0, 1, "Result", "m");
    EXPECT_EQ(f.Chart1->graphCount(), 3);
    EXPECT_TRUE(f.Command("RemoveResults")->isEnabled());
    std::vector<double> dat(3);
    EXPECT_EQ(f.StoreData(2, 0, 2, dat), 3u);
    f.Command("RemoveResults")->trigger();
    EXPECT_EQ(f.Chart1->graphCount(), 2);
    EXPECT_FALSE(f.Command("RemoveResults")->isEnabled());

    f.Command("CloseFileCmd")->trigger();
    EXPECT_EQ(f.Chart1->graphCount(), 0);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("時系列解析 Velmora 9"));
    EXPECT_FALSE(f.MenuGraph->menuAction()->isEnabled());
    f.close();
}

TEST(MainWindow, ACommandLineFileThatCannotBeOpenedEndsTheProgram) {
    TempProgramDir tmp;
    core::ScriptedPrompter prompter;
    Velmora9App app(tmp.Services(prompter), {tmp.dir.string() + "/missing", "file.sdf"});
    velmoratest::MainWindowOf(app).show();
    for (int i = 0; i < 100 && velmoratest::MainWindowOf(app).isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(velmoratest::MainWindowOf(app).isVisible());
    ASSERT_FALSE(prompter.shown.empty()); // the user was told why
    EXPECT_EQ(prompter.shown.back().type, core::MsgType::Error) << prompter.shown.back().text;
    // Closing still writes the settings.
    EXPECT_TRUE(fs::exists(tmp.dir / "Velmora9.ini"));
}

TEST(MainWindow, RestoreFileDataReloadsTheShownFileWithoutTouchingTheChart) {
    TempProgramDir tmp;
    const std::string file = tmp.dir.string() + "/shown.sdf";
    WriteSmallSdf(file);
    core::ScriptedPrompter prompter;
    Velmora9App app(tmp.Services(prompter), {file});
    velmoratest::SeriesOf(app).isAutoMode = true; // the header dialog confirms itself
    velmoratest::MainWindowOf(app)
        .ToolButton("ToolButtonSetting")
        ->setChecked(false); // no item and axis dialogs on load
    TForm1& f = velmoratest::MainWindowOf(app);
    f.show();
    for (int i = 0; i < 250 && !f.isDataLoaded; ++i)
        QTest::qWait(20);
    ASSERT_TRUE(f.isDataLoaded);
    velmoratest::SeriesOf(app).Nch = 0; // another window used the shared object
    velmoratest::SeriesOf(app).DataInt.clear();
    ASSERT_TRUE(f.RestoreFileData(file));
    EXPECT_EQ(velmoratest::SeriesOf(app).Nch, 2);
    EXPECT_EQ(velmoratest::SeriesOf(app).DataInt[0][5], 5);
    EXPECT_EQ(f.Chart1->graphCount(), 2);
    f.close();
}

} // namespace

// Without help pages beside the program the help commands are left out of
// the menus, the tool bar and the windows (each said "ヘルプが見つかりません。");
// the about box stays. With pages installed they are all there.
TEST(MainWindow, HelpCommandsAreLeftOutWithoutHelpPages) {
    for (const bool pages : {false, true}) {
        TempProgramDir tmp(pages);
        core::ScriptedPrompter prompter;
        Velmora9App app(tmp.Services(prompter));
        TForm1& f = velmoratest::MainWindowOf(app);
        for (const char* id : {"HelpContents", "HelpOutline", "HelpHistory"})
            EXPECT_EQ(f.Command(id)->isVisible(), pages) << id;
        EXPECT_EQ(f.ToolButton("HelpContents")->isVisible(), pages);
        EXPECT_TRUE(f.Command("AboutCmd")->isVisible());
        EXPECT_TRUE(f.MenuHelp->menuAction()->isVisible());
        // The windows made on first use too.
        app.Objects.MakeAll();
        int helpButtons = 0, shown = 0, leftOut = 0;
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("ヘルプ")) {
                ++helpButtons;
                shown += b->isHidden() ? 0 : 1;
                leftOut += b->property("helpLeftOut").toBool() ? 1 : 0;
            }
        EXPECT_GT(helpButtons, 5);
        if (pages) {
            EXPECT_EQ(leftOut, 0);
            EXPECT_GT(shown, 5);
        } else {
            EXPECT_EQ(shown, 0);
            EXPECT_EQ(leftOut, helpButtons);
        }
    }
}
