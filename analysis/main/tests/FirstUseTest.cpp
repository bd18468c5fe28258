// What a user meets first in the main window, offscreen through the real
// windows: what a start makes and draws, the time-axis title against the numbers drawn, Enter in the
// header dialog, a zoom or a time-axis window followed by another file, the
// order of windows at a start with a file, and the settings file over
// start/close cycles.
#include "analysis/main/TAboutBox.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/dialogs/TFrmSetFont.h"
#include "analysis/main/dialogs/TFrmTickMark.h"
#include "analysis/main/testing/ProgramParts.h"
#include "analysis/methods/CalItems/TFrmCalItems.h"
#include "analysis/methods/DirectVel/TFrmVtheta.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "analysis/methods/UnitWave/TFrmWave.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/TestFiles.h"
#include "core/ui/Controls.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmCommaData.h"
#include "core/ui/TFrmExcel.h"
#include "core/ui/TFrmProgress.h"
#include "core/ui/TFrmSDFdata.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <filesystem>
#include <functional>

using velmora::TForm1;

namespace fs = std::filesystem;

namespace {

struct TempDir : testfiles::TempDir {
    TempDir() : testfiles::TempDir("velmora-first-use") {}
    AppServices Services(core::Prompter& prompter) const {
        AppServices s;
        s.ProgramDir = dir.string();
        s.Prompter = &prompter;
        return s;
    }
};

// One channel ("Level", m) whose sample s of burst b holds raw (s % 200) + 10 b
// (scaled by 0.01): a file of ns samples of dt in unit `unit`.
void WriteSeries(const std::string& path, int ns, int dt, int unit, int bursts = 1, int offset = 0) {
    core::SDFdata d;
    d.Comment = "first use";
    d.StartTime = core::EncodeDateTime(2024, 6, 1, 0, 0, 0);
    d.Nch = 1;
    d.NS = ns;
    d.DT = dt;
    d.SampInterUnit = static_cast<uint8_t>(unit);
    d.Iteration = static_cast<int16_t>(bursts);
    d.BurstInterval = 1;
    d.BurstInterUnit = 5;
    d.ChItem[0] = "Level";
    d.ChScale[0] = "m";
    d.A[0] = 0.01f;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int b = 0; b < bursts; ++b) {
        for (int s = 0; s < ns; ++s)
            d.DataInt[0][s] = static_cast<int16_t>(offset + s % 200 + 10 * b);
        ASSERT_TRUE(d.WriteBlockData(b));
    }
}

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Seconds of the unit that a time-axis title "Time (u)" names; -1 if none.
long double SecondsOfTitle(const QString& title) {
    const int open = title.indexOf('('), close = title.lastIndexOf(')');
    if (!title.startsWith("Time") || open < 0 || close < open) return -1;
    const std::string unit = title.mid(open + 1, close - open - 1).toStdString();
    for (int i = 0; i < 9; ++i)
        if (core::TimeUnitAt(i).item == unit || (i <= 5 && core::TimeUnitAt(i).SIUnit == unit))
            return core::TimeUnitAt(i).factor;
    return -1;
}

// The last time drawn is (NS - 1) samples of the shown file, in the unit
// that the axis title names.
void ExpectTitleNamesTheUnitOfTheNumbers(TForm1& f, const core::SDFdata& d, const char* when) {
    SCOPED_TRACE(when);
    const QString title = f.Chart1->xAxis->label();
    const long double seconds = SecondsOfTitle(title);
    ASSERT_GT(seconds, 0) << title.toStdString();
    ASSERT_GE(f.Chart1->graphCount(), 1);
    const auto data = f.Chart1->graph(0)->data();
    ASSERT_EQ(data->size(), d.NS);
    const long double lastSeconds = (d.NS - 1) * d.DT * core::TimeUnitAt(d.SampInterUnit).factor;
    EXPECT_NEAR((data->constEnd() - 1)->key, static_cast<double>(lastSeconds / seconds),
                1e-6 * static_cast<double>(lastSeconds / seconds))
        << title.toStdString();
}

// A modal window that no answer closed within a few seconds is a failure;
// it is closed so the test ends instead of hanging.
struct ModalFailsafe {
    QTimer timer;
    QWidget* seen = nullptr;
    ModalFailsafe() {
        timer.setInterval(4000);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w == seen) {
                ADD_FAILURE() << "modal window left open: " << w->metaObject()->className() << " "
                              << w->windowTitle().toStdString();
                w->close();
                seen = nullptr;
                return;
            }
            seen = w;
        });
        timer.start();
    }
};

struct Window {
    ModalFailsafe failsafe;
    TempDir tmp;
    core::ScriptedPrompter prompter;
    Velmora9App app;
    TForm1& f;
    // headerDialog: files pass through the real header dialog (not confirming
    // itself); otherwise they open at once.
    explicit Window(bool headerDialog = false, std::vector<std::string> commandLine = {})
        : app(tmp.Services(prompter), std::move(commandLine)), f(velmoratest::MainWindowOf(app)) {
        if (!headerDialog) velmoratest::SeriesOf(app).SetHeaderDialog(nullptr);
        velmoratest::SeriesOf(app).isAutoMode = false;
    }
    void Show() {
        f.resize(1000, 700);
        f.show();
        QApplication::processEvents();
    }
    ~Window() { f.close(); }
};

// Answers the axis dialog that opens next: `edit` changes it, then OK.
void AnswerAxisDialog(Velmora9App& app, std::function<void(TFrmAxisSet&)> edit = {}) {
    TFrmAxisSet* dlg = app.Objects.Find<TFrmAxisSet>();
    WhenModalShown([dlg, edit](QWidget* w) {
        EXPECT_EQ(w, dlg) << w->windowTitle().toStdString();
        if (w != dlg) {
            w->close();
            return;
        }
        if (edit) edit(*dlg);
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
    });
}

TEST(TimeAxisTitle, NamesTheUnitOfTheNumbersAfterOpensBurstStepsAndTheAxisDialog) {
    Window w;
    TForm1& f = w.f;
    w.Show();
    // Files are taken in through the axis dialog ("always set items" is
    // pressed at start); the item dialog is confirmed as it stands.
    ASSERT_TRUE(f.ToolButton("ToolButtonSetting")->isChecked());
    f.ItemDialogLoadedData = [](int) { return core::mrOk; };
    const std::string a = w.tmp.Path("a.sdf"), b = w.tmp.Path("b.tsd"), c = w.tmp.Path("c.sdf");
    WriteSeries(a, 2048, 500, 1);  // 500 msec x 2048
    WriteSeries(b, 400, 500, 1);   // 0.5 s x 400, a text file
    WriteSeries(c, 1440, 1, 3, 2); // 1 min x 1440, two bursts
    const core::SDFdata& d = velmoratest::SeriesOf(w.app);

    for (const std::string& file : {a, b, c, a}) {
        AnswerAxisDialog(w.app);
        ASSERT_TRUE(f.OpenFile(file));
        ExpectTitleNamesTheUnitOfTheNumbers(f, d, file.c_str());
    }
    // The SI units are offered at start: the title names seconds.
    EXPECT_EQ(f.Chart1->xAxis->label(), QStringLiteral("Time (s)"));

    AnswerAxisDialog(w.app);
    ASSERT_TRUE(f.OpenFile(c));
    f.ForwardClick();
    EXPECT_EQ(f.iRec_prev, 1);
    ExpectTitleNamesTheUnitOfTheNumbers(f, d, "burst step");

    // Another unit chosen in the axis dialog.
    AnswerAxisDialog(w.app, [](TFrmAxisSet& dlg) { dlg.ComboTimeUnit->setCurrentIndex(3); });
    f.A1Click(0);
    EXPECT_EQ(f.Chart1->xAxis->label(), QStringLiteral("Time (min)"));
    ExpectTitleNamesTheUnitOfTheNumbers(f, d, "axis dialog, minutes");

    // Unit names instead of SI symbols: the title follows the box at once.
    AnswerAxisDialog(w.app, [](TFrmAxisSet& dlg) {
        dlg.CheckSIUnit->setChecked(false);
        EXPECT_EQ(dlg.EditTitle->text(), QStringLiteral("Time (min)"));
        dlg.ComboTimeUnit->setCurrentIndex(4);
        EXPECT_EQ(dlg.EditTitle->text(), QStringLiteral("Time (hr)"));
    });
    f.A1Click(0);
    EXPECT_EQ(f.Chart1->xAxis->label(), QStringLiteral("Time (hr)"));
    ExpectTitleNamesTheUnitOfTheNumbers(f, d, "axis dialog, hours");

    // A cancelled dialog leaves unit and title as they were.
    WhenModalShown([&](QWidget* dlg) {
        w.app.Objects.Find<TFrmAxisSet>()->ComboTimeUnit->setCurrentIndex(2);
        QTest::mouseClick(w.app.Objects.Find<TFrmAxisSet>()->ButtonCancel, Qt::LeftButton);
        (void)dlg;
    });
    f.A1Click(0);
    ExpectTitleNamesTheUnitOfTheNumbers(f, d, "axis dialog cancelled");

    // The next files choose their unit among the names.
    for (const std::string& file : {b, a}) {
        AnswerAxisDialog(w.app);
        ASSERT_TRUE(f.OpenFile(file));
        ExpectTitleNamesTheUnitOfTheNumbers(f, d, ("names: " + file).c_str());
    }
    EXPECT_EQ(f.Chart1->xAxis->label(), QStringLiteral("Time (min)")); // 1024 s

    // A title of the user's own stays.
    AnswerAxisDialog(w.app, [](TFrmAxisSet& dlg) { dlg.EditTitle->setText(QStringLiteral("経過時間")); });
    f.A1Click(0);
    EXPECT_EQ(f.Chart1->xAxis->label(), QStringLiteral("経過時間"));
}

// A file taken in through the item dialog ("always set items" is pressed
// at start): its OK titles the left axis by the channel ("Level (m)"), and
// the chart shows that title at once, also when the axis dialog after it
// is cancelled (nothing is redrawn then), and keeps it as the bursts step.
TEST(ItemDialog, TheAxisTitleItGivesIsDrawnAtOnceAndKeptOverBursts) {
    Window w;
    TForm1& f = w.f;
    w.Show();
    ASSERT_TRUE(f.ToolButton("ToolButtonSetting")->isChecked());
    const std::string file = w.tmp.Path("bursts.sdf");
    WriteSeries(file, 100, 1, 2, 3);
    QString drawn; // the left axis's title as the chart last drew it
    QObject::connect(f.Chart1, &QCustomPlot::afterReplot, [&] { drawn = f.Chart1->yAxis->label(); });
    for (const bool axisConfirmed : {false, true}) {
        SCOPED_TRACE(axisConfirmed ? "axis dialog confirmed" : "axis dialog cancelled");
        WhenModalShown([&w, axisConfirmed](QWidget* dlg) {
            auto* items = w.app.Objects.Find<TFrmItemAssign>();
            ASSERT_EQ(dlg, items) << dlg->windowTitle().toStdString();
            WhenModalShown([&w, axisConfirmed](QWidget* axis) {
                auto* a = w.app.Objects.Find<TFrmAxisSet>();
                ASSERT_EQ(axis, a) << axis->windowTitle().toStdString();
                QTest::mouseClick(axisConfirmed ? a->ButtonOK : a->ButtonCancel, Qt::LeftButton);
            });
            QTest::mouseClick(items->ButtonOK, Qt::LeftButton);
        });
        drawn.clear();
        ASSERT_TRUE(f.OpenFile(file));
        EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("Level (m)"));
        EXPECT_EQ(drawn, QStringLiteral("Level (m)"));
        f.ForwardClick();
        EXPECT_EQ(f.iRec_prev, 1);
        EXPECT_EQ(drawn, QStringLiteral("Level (m)"));
    }
}

// The dialogs a start does not need are made when first used: the header
// dialog by the first file opened through it, which it shows and opens.
TEST(HeaderDialog, MadeByTheFirstFileOpenedThroughIt) {
    Window w(true);
    TForm1& f = w.f;
    f.ToolButton("ToolButtonSetting")->setChecked(false);
    w.Show();
    EXPECT_EQ(w.app.Objects.IfMade<TFrmSDFdata>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmCommaData>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmLegendBox>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<velmora::TAboutBox>(), nullptr);
    const std::string a = w.tmp.Path("a.sdf");
    WriteSeries(a, 100, 1, 2);
    TFrmSDFdata* shown = nullptr;
    QString item;
    WhenModalShown([&](QWidget* dlg) {
        shown = qobject_cast<TFrmSDFdata*>(dlg);
        if (!shown) {
            dlg->close();
            return;
        }
        item = shown->StringGrid1->Cells(1, 1);
        QTest::mouseClick(shown->BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(f.OpenFile(a));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmSDFdata>(), shown);
    EXPECT_EQ(item, QStringLiteral("Level"));
    EXPECT_EQ(f.InputFile, a);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).acMode, core::mdLoad);
    EXPECT_TRUE(w.prompter.shown.empty()) << w.prompter.shown.front().text;
}

// A start without a file makes no dialog that the main window does not show
// and draws no chart (the chart is hidden); a file shown draws it, sets
// what the calculated items and the vector components keep for their
// dialogs, and the dialogs, made by their commands, show that file's
// channels.
TEST(Start, MakesNoDialogAndDrawsNoChartUntilAFileIsShown) {
    Window w;
    TForm1& f = w.f;
    f.ToolButton("ToolButtonSetting")->setChecked(false);
    int replots = 0;
    QObject::connect(f.Chart1, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    // Hidden before the first layout: nothing of it is measured at start.
    EXPECT_TRUE(f.Chart1->isHidden());
    w.Show();
    QApplication::processEvents();
    EXPECT_EQ(replots, 0);
    EXPECT_FALSE(f.Chart1->isVisible());
    const auto noneMade = [&w](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(w.app.Objects.IfMade<TFrmItemAssign>(), nullptr);
        EXPECT_EQ(w.app.Objects.IfMade<TFrmMemo>(), nullptr);
        EXPECT_EQ(w.app.Objects.IfMade<TFrmExcel>(), nullptr);
        EXPECT_EQ(w.app.Objects.IfMade<TFrmCalItems>(), nullptr);
        EXPECT_EQ(w.app.Objects.IfMade<TFrmVtheta>(), nullptr);
    };
    noneMade("start");

    const std::string a = w.tmp.Path("a.sdf");
    WriteSeries(a, 100, 1, 2);
    ASSERT_TRUE(f.OpenFile(a));
    QApplication::processEvents();
    EXPECT_TRUE(f.Chart1->isVisible());
    EXPECT_GE(replots, 1);
    EXPECT_EQ(f.Chart1->viewport(), f.Chart1->rect());
    noneMade("file shown");
    EXPECT_EQ(w.app.FrmCalItems.StringGrid2RowCount, 2); // header and "Level"
    EXPECT_EQ(w.app.Objects.Get<directvel::Vtheta>().ComboBoxVnorth.Items, std::vector<std::string>{"Level"});

    QString variable;
    WhenModalShown([&variable](QWidget* dlg) {
        if (auto* c = qobject_cast<TFrmCalItems*>(dlg)) variable = c->StringGrid2->Cells(1, 1);
        dlg->close();
    });
    QAction* calItems = f.Command("SetCalItemsCmd");
    ASSERT_TRUE(calItems->isEnabled());
    calItems->trigger();
    EXPECT_EQ(variable, QStringLiteral("Level"));

    QString north;
    WhenModalShown([&north](QWidget* dlg) {
        if (auto* v = qobject_cast<TFrmVtheta*>(dlg)) north = v->ComboBoxVnorth->currentText();
        dlg->close();
    });
    QAction* vector = f.Command("VectorComponent");
    ASSERT_TRUE(vector->isEnabled());
    vector->trigger();
    EXPECT_EQ(north, QStringLiteral("Level"));
    EXPECT_TRUE(w.prompter.shown.empty()) << w.prompter.shown.front().text;
}

// The program's progress is shown by a window made by the first work that
// shows it: until then nothing is cancelled and hiding makes nothing.
TEST(ProgressWindow, MadeByTheFirstWorkThatShowsProgress) {
    Window w;
    w.Show();
    core::ProgressSink& progress = w.app.Progress();
    EXPECT_FALSE(progress.IsCancelled());
    progress.Hide();
    EXPECT_EQ(w.app.Objects.IfMade<TFrmProgress>(), nullptr);

    progress.Reset("ファイルの並べ替え");
    TFrmProgress* window = w.app.Objects.IfMade<TFrmProgress>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, &w.app.Objects.Get<TFrmProgress>());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), &w.f);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ファイルの並べ替え"));
    progress.SetComment("a.sdf");
    progress.BarPosition(40);
    EXPECT_EQ(window->LblComment->text(), QStringLiteral("a.sdf"));
    EXPECT_EQ(window->ProgressBar1->value(), 40);
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_FALSE(window->isVisible());

    progress.Reset("次の作業");
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_TRUE(window->isVisible());
    progress.Hide();
    EXPECT_FALSE(window->isVisible());
}

// The settings dialogs of the services and the axis dialog's font and
// tick-mark dialogs are made when first needed: the method and wave dialogs
// then show what their services hold, the axis dialog's buttons open the
// dialogs made for them.
TEST(SettingsDialogs, MadeWhenFirstNeededAndShowTheServicesSettings) {
    Window w(true);
    TForm1& f = w.f;
    f.ToolButton("ToolButtonSetting")->setChecked(false);
    w.Show();
    EXPECT_EQ(w.app.Objects.IfMade<TFrmMethodMenu>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmWave>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmSetFont>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmTickMark>(), nullptr);
    const std::string a = w.tmp.Path("a.sdf");
    WriteSeries(a, 100, 1, 2);
    WhenModalShown([](QWidget* dlg) {
        if (auto* header = qobject_cast<TFrmSDFdata*>(dlg))
            QTest::mouseClick(header->BitBtn1, Qt::LeftButton);
        else
            dlg->close();
    });
    ASSERT_TRUE(f.OpenFile(a));
    EXPECT_EQ(w.app.Objects.IfMade<TFrmMethodMenu>(), nullptr);
    EXPECT_EQ(w.app.Objects.IfMade<TFrmWave>(), nullptr);

    // The method settings as the series' defaults left them, then made.
    const methods::MethodSettings before = w.app.Methods().Settings;
    methods::MethodPages* pages = w.app.Objects.Find<methods::MethodPages>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages, static_cast<methods::MethodPages*>(w.app.Objects.IfMade<TFrmMethodMenu>()));
    EXPECT_EQ(&pages->Settings(), &w.app.Methods().Settings);
    EXPECT_EQ(pages->Settings().Prediction.Explanatory, before.Prediction.Explanatory);
    EXPECT_EQ(pages->Settings().Trend.Order.Text(), before.Trend.Order.Text());

    // The wave dialog made late starts from the analysis' settings.
    const unitwave::WaveSettings wave = w.app.Objects.Get<unitwave::WaveAnalysis>().Settings;
    TFrmWave& waveDlg = w.app.Objects.Get<TFrmWave>();
    EXPECT_EQ(waveDlg.RadioGroupDataType->ItemIndex(), wave.RadioGroupDataType);

    // The axis dialog's font and tick-mark buttons make their dialogs.
    QWidget* font = nullptr;
    QWidget* ticks = nullptr;
    WhenModalShown([&](QWidget*) {
        TFrmAxisSet& axis = *w.app.Objects.Find<TFrmAxisSet>();
        WhenModalShown([&](QWidget* dlg) {
            font = dlg;
            dlg->close();
        });
        QTest::mouseClick(axis.ButtonTitleFont, Qt::LeftButton);
        WhenModalShown([&](QWidget* dlg) {
            ticks = dlg;
            dlg->close();
        });
        QTest::mouseClick(axis.ButtonMajorTicks, Qt::LeftButton);
        QTest::mouseClick(axis.ButtonCancel, Qt::LeftButton);
    });
    f.A1Click(0);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(font, w.app.Objects.IfMade<TFrmSetFont>());
    EXPECT_EQ(ticks, w.app.Objects.IfMade<TFrmTickMark>());
    EXPECT_EQ(font->parentWidget(), &f);
    EXPECT_TRUE(w.prompter.shown.empty()) << w.prompter.shown.front().text;
}

// Enter at the first and at a later showing of the header dialog opens the
// file and leaves it as it was.
TEST(HeaderDialog, EnterOpensTheFileAtEveryShowingAndChangesNothing) {
    Window w(true);
    TForm1& f = w.f;
    f.ToolButton("ToolButtonSetting")->setChecked(false);
    w.Show();
    const std::string a = w.tmp.Path("a.sdf"), b = w.tmp.Path("b.sdf");
    WriteSeries(a, 100, 1, 2);
    WriteSeries(b, 200, 1, 2);
    const std::string bytesA = testfiles::ReadAll(a), bytesB = testfiles::ReadAll(b);
    TFrmSDFdata* dlg = w.app.Objects.Find<TFrmSDFdata>();

    // The first showing: the caret is in the file name; keys in the grid
    // change nothing; Enter loads.
    WhenModalShown([dlg](QWidget* shown) {
        ASSERT_EQ(shown, dlg);
        EXPECT_EQ(dlg->focusWidget(), dlg->EditFileName);
        EXPECT_TRUE(dlg->BitBtn1->isDefault());
        QTest::keyClick(static_cast<QWidget*>(dlg->StringGrid1), Qt::Key_Down);
        QTest::keyClick(static_cast<QWidget*>(dlg->StringGrid1), Qt::Key_Right);
        dlg->EditFileName->setFocus();
        QTest::keyClick(dlg->EditFileName, Qt::Key_Return);
    });
    ASSERT_TRUE(f.OpenFile(a));
    EXPECT_EQ(f.InputFile, a);
    EXPECT_TRUE(w.prompter.shown.empty()) << w.prompter.shown.front().text;

    // The same file once more, confirmed by a click on the button: the
    // button loses its focus as it is disabled.
    WhenModalShown([dlg](QWidget*) { QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton); });
    ASSERT_TRUE(f.OpenFile(a));

    // Later showings: Enter still loads.
    for (const std::string& file : {b, a}) {
        WhenModalShown([dlg](QWidget*) {
            EXPECT_TRUE(dlg->BitBtn1->isDefault());
            EXPECT_FALSE(dlg->BitBtn2->isDefault());
            QWidget* focus = dlg->focusWidget();
            EXPECT_EQ(focus, dlg->EditFileName);
            QTest::keyClick(focus ? focus : dlg, Qt::Key_Return);
        });
        ASSERT_TRUE(f.OpenFile(file)) << file;
        EXPECT_EQ(f.InputFile, file);
    }
    EXPECT_TRUE(w.prompter.shown.empty()) << w.prompter.shown.front().text;
    EXPECT_EQ(testfiles::ReadAll(a), bytesA);
    EXPECT_EQ(testfiles::ReadAll(b), bytesB);

    // A real correction is still offered for saving.
    WhenModalShown([dlg](QWidget*) {
        dlg->Memo1->setPlainText(QStringLiteral("corrected"));
        QTest::keyClick(dlg->EditFileName, Qt::Key_Return);
    });
    w.prompter.Answer(core::mrNo);
    ASSERT_TRUE(f.OpenFile(b));
    ASSERT_EQ(w.prompter.shown.size(), 1u);
    EXPECT_EQ(w.prompter.shown[0].text, "パラメータが修正されました。\n保存しておきますか。");
    EXPECT_EQ(testfiles::ReadAll(b), bytesB);
}

// A zoom and the time-axis window end with the file they were made on;
// ranges fixed in the axis dialog stay.
TEST(NextFile, IsShownWholeAfterAZoomAndTheTimeScrollBoxFollows) {
    Window w;
    TForm1& f = w.f;
    f.ToolButton("ToolButtonSetting")->setChecked(false);
    w.Show();
    const std::string a = w.tmp.Path("a.sdf"), b = w.tmp.Path("b.sdf");
    WriteSeries(a, 2048, 500, 1);
    WriteSeries(b, 600, 1, 2, 1, 5000); // 599 s, values 50 .. 52
    ASSERT_TRUE(f.OpenFile(a));
    f.Chart1->replot();
    QApplication::processEvents();
    const QRect plot = f.Chart1->axisRect()->rect();
    const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
    QTest::mousePress(f.Chart1, Qt::LeftButton, {}, from);
    QTest::mouseRelease(f.Chart1, Qt::LeftButton, {}, from + QPoint(plot.width() / 4, plot.height() / 4));
    const QCPRange zoomed = f.Chart1->xAxis->range();
    ASSERT_LT(zoomed.size(), 600); // the whole file spans 1023.5 s

    ASSERT_TRUE(f.OpenFile(b));
    f.Chart1->replot();
    EXPECT_LE(f.Chart1->xAxis->range().lower, 0.0);
    EXPECT_GE(f.Chart1->xAxis->range().upper, 599.0);
    EXPECT_LE(f.Chart1->yAxis->range().lower, 50.0);
    EXPECT_GE(f.Chart1->yAxis->range().upper, 51.98);

    // The time-axis window on a file, then the next file: the box is off and
    // shows the whole new record.
    f.EditWidth->setText(QStringLiteral("100"));
    QTest::mouseClick(f.CheckBoxTimeScroll, Qt::LeftButton);
    ASSERT_TRUE(f.CheckBoxTimeScroll->isChecked());
    EXPECT_NEAR(f.Chart1->xAxis->range().size(), 100.0, 1e-9);
    ASSERT_TRUE(f.OpenFile(a));
    f.Chart1->replot();
    EXPECT_FALSE(f.CheckBoxTimeScroll->isChecked());
    EXPECT_EQ(f.EditWidth->text(), QStringLiteral("1023.5"));
    EXPECT_GE(f.Chart1->xAxis->range().upper, 1023.5);

    // A range fixed in the axis dialog stays for the next file.
    AnswerAxisDialog(w.app, [](TFrmAxisSet& dlg) {
        dlg.ComboAxis->setCurrentIndex(1);
        dlg.ComboTicks->setCurrentIndex(1);
        dlg.EditMin->setText("-5");
        dlg.EditMax->setText("5");
    });
    f.A1Click(1);
    ASSERT_TRUE(f.OpenFile(b));
    EXPECT_DOUBLE_EQ(f.Chart1->yAxis->range().lower, -5.0);
    EXPECT_DOUBLE_EQ(f.Chart1->yAxis->range().upper, 5.0);
}

// With a file on the command line the main window is up before the header
// dialog (and the item and axis dialogs after it) come over it.
TEST(CommandLineFile, OpensOverTheShownMainWindow) {
    TempDir tmp;
    const std::string file = tmp.Path("start.sdf");
    WriteSeries(file, 100, 1, 2);
    core::ScriptedPrompter prompter;
    Velmora9App app(tmp.Services(prompter), {file});
    TForm1& f = velmoratest::MainWindowOf(app);
    f.ItemDialogLoadedData = [](int) { return core::mrOk; };
    std::vector<std::string> order;
    TFrmSDFdata* header = app.Objects.Find<TFrmSDFdata>();
    WhenModalShown([&](QWidget* w) {
        EXPECT_EQ(w, header);
        order.push_back("header");
        EXPECT_TRUE(f.isVisible());
        AnswerAxisDialog(app, [&](TFrmAxisSet&) { order.push_back("axis"); });
        QTest::keyClick(header->EditFileName, Qt::Key_Return);
    });
    f.show();
    EXPECT_FALSE(f.isDataLoaded); // nothing modal ran inside show()
    ASSERT_TRUE(WaitFor([&] { return f.isDataLoaded; }));
    EXPECT_EQ(order, (std::vector<std::string>{"header", "axis"}));
    EXPECT_EQ(f.InputFile, file);
    f.close();
}

// Starting and closing the program leaves its settings file as it was.
TEST(SettingsFile, ThreeStartCloseCyclesLeaveItUnchanged) {
    TempDir tmp;
    const std::string ini = tmp.Path("Velmora9.ini");
    testfiles::WriteAll(ini, "[Main Form]\r\nLeft=40\r\nTop=30\r\nWidht=640\r\nHeight=420\r\n");
    std::string first;
    for (int cycle = 0; cycle < 4; ++cycle) {
        core::ScriptedPrompter prompter;
        Velmora9App app(tmp.Services(prompter), {});
        velmoratest::MainWindowOf(app).show();
        QApplication::processEvents();
        if (cycle == 0) {
            EXPECT_EQ(velmoratest::MainWindowOf(app).geometry(), QRect(40, 30, 640, 420));
        }
        velmoratest::MainWindowOf(app).close();
        const std::string now = testfiles::ReadAll(ini);
        if (cycle == 0)
            first = now;
        else
            EXPECT_EQ(now, first) << "cycle " << cycle;
    }
    EXPECT_NE(first.find("Top=30"), std::string::npos) << first;
    EXPECT_NE(first.find("Height=420"), std::string::npos) << first;
}

// Whether a line edit shows its whole text at its present width.
bool ShowsWhole(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QRect contents =
        e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    // The edit keeps 2 pixels each side and room for the caret.
    return e->fontMetrics().horizontalAdvance(e->text()) <= contents.width() - 2 * 2 - 1;
}

// The labels of a window are not cut at its size.
void ExpectNoLabelCut(QWidget* window) {
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty() && !l->wordWrap()) {
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
        }
}

// The main window at its default size with the sample file (twice, so the
// file navigator shows), the legend at the top as a new user has it, and the
// header dialog: grabbed to PNG files under /tmp for a look, and checked.
TEST(FirstLook, DefaultWindowShowsFieldsWholeLegendBesideThePlotAndTheNavigator) {
    const std::string sample = std::string(SUITE_SOURCE_DIR) + "/samples/sample.sdf";
    ASSERT_TRUE(fs::exists(sample));
    Window w;
    TForm1& f = w.f;
    f.ToolButton("ToolButtonSetting")->setChecked(false);
    f.show(); // the default size
    QApplication::processEvents();
    const std::string copy = w.tmp.Path("sample2.sdf");
    fs::copy_file(sample, copy);
    f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
        return "2";
    };
    f.OpenFiles({sample, copy});
    ASSERT_TRUE(f.isDataLoaded);
    f.Chart1->replot();
    QApplication::processEvents();

    const fs::path shots = fs::temp_directory_path() / "velmora-first-look";
    fs::create_directories(shots);
    f.grab().save(QString::fromStdString((shots / "main-window.png").string()));
    // The window keeps the size it was designed with.
    EXPECT_LE(f.width(), 1000);

    // The legend is at the top, beside the plot and not over it.
    ASSERT_TRUE(f.Chart1->legend->visible());
    const QRect legend = f.Chart1->legend->outerRect();
    const QRect plot = f.Chart1->axisRect()->rect();
    EXPECT_LE(legend.bottom(), plot.top()) << "legend over the plot";
    // The navigator is on the bar, not in its overflow.
    for (const char* id : {"ToolButtonPreviousFile", "ToolButtonNextFile"}) {
        QWidget* button = f.ToolBar1->widgetForAction(f.ToolButton(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isVisible()) << id;
        EXPECT_TRUE(f.ToolBar1->rect().contains(button->geometry())) << id;
    }
    EXPECT_TRUE(f.ToolBar1->widgetForAction(f.TrackBarFileAction)->isVisible());
    for (auto* ext : f.ToolBar1->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(ext->isVisible()) << "tool bar overflows";
    // Buttons show icons, their captions are tooltips.
    const QAction* open = f.ToolButton("SDFload");
    EXPECT_FALSE(open->icon().isNull());
    EXPECT_EQ(open->toolTip(), QStringLiteral("ファイルの読み込み"));
    // The time-axis window shows its numbers whole.
    ASSERT_TRUE(f.EditWidth->isVisible());
    EXPECT_EQ(f.EditWidth->text(), QStringLiteral("1023.5"));
    EXPECT_TRUE(ShowsWhole(f.EditWidth));
    EXPECT_TRUE(ShowsWhole(f.EditMin));

    // The header dialog, as it shows the sample.
    TFrmSDFdata* header = w.app.Objects.Find<TFrmSDFdata>();
    velmoratest::SeriesOf(w.app).SetHeaderDialog(header);
    velmoratest::SeriesOf(w.app).DisplayUnit = 3; // an interval of many digits in minutes
    WhenModalShown([&](QWidget*) {
        QApplication::processEvents();
        header->grab().save(QString::fromStdString((shots / "header-dialog.png").string()));
        for (QLineEdit* e : {header->EditSInt, header->EdtStartTime, header->EditLastTime})
            EXPECT_TRUE(ShowsWhole(e)) << e->text().toStdString();
        ExpectNoLabelCut(header);
        EXPECT_EQ(header->EditSInt->text(), QStringLiteral("0.008333333"));
        QTest::keyClick(header->EditFileName, Qt::Key_Return);
    });
    ASSERT_TRUE(f.OpenFile(sample));
}

} // namespace
