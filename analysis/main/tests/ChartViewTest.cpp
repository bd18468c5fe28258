// The main chart offscreen: time-axis window, read-out, dialogs opened from
// the chart, images, printing, clipboard and the enabling of the commands.
#include "analysis/main/TAboutBox.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/ChartLegend.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/testing/ProgramParts.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using velmora::TAboutBox;
using velmora::TForm1;

namespace fs = std::filesystem;

namespace {

struct TempDir : testfiles::TempDir {
    // Each test gets its own scratch folder, named with this prefix.
    TempDir() : testfiles::TempDir("velmora-chart") {}
};

// Level (m, raw s × 0.01) and Temp (degC, 20 − s × 0.01), ns samples of dt
// in the given unit, `bursts` bursts.
void WriteSdf(const std::string& path, int ns, int dt, int unit, int bursts = 1) {
    core::SDFdata d;
    d.Comment = "chart";
    d.StartTime = core::EncodeDateTime(2024, 3, 5, 6, 0, 0);
    d.Nch = 2;
    d.NS = ns;
    d.DT = dt;
    // The unit code and burst count are narrowed to the header's field types. The calls in this
    // file use 2 for seconds, 3 for minutes and 5 for days.
    d.SampInterUnit = static_cast<uint8_t>(unit);
    d.Iteration = static_cast<int16_t>(bursts);
    d.BurstInterval = 1;
    d.BurstInterUnit = 5;
    d.ChItem[0] = "Level";
    d.ChScale[0] = "m";
    d.ChItem[1] = "Temp";
    d.ChScale[1] = "degC";
    d.A[0] = d.A[1] = 0.01f;
    d.B[1] = 20;
    d.EditFileName = path;
    // The sample buffers must exist before DataInt is filled below.
    d.ReserveMemArea();
    // The header is written before any burst data.
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    // Its destructor runs when the helper returns, after the last burst has been written.
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int b = 0; b < bursts; ++b) {
        for (int s = 0; s < ns; ++s) {
            // Raw values wrap at 30000 so they stay inside int16_t. With a scale of 0.01, sample 5
            // is Level 0.05 m and Temp 19.95 degC, and sample 15 gives Temp 19.85 degC.
            d.DataInt[0][static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 30000);
            d.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(-(s % 30000));
        }
        // Every burst is written with the same sample values.
        ASSERT_TRUE(d.WriteSDFData(b));
    }
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
           Qt::MouseButtons buttons = Qt::NoButton) {
    // The event carries both the widget-local and the global position, with no keyboard modifiers.
    // sendEvent delivers it at once, so its effects can be checked on the very next line.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint pos) {
    // A press with the left button held, followed by a release with no button held.
    Mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// The program with a file shown (the header dialog confirms itself);
// questions go to `prompter`, help to `help`.
struct Shown {
    TempDir tmp;
    std::string file;
    core::ScriptedPrompter prompter;
    RecordingHelpViewer help;
    std::unique_ptr<Velmora9App> app;
    TForm1* f = nullptr;
    // The defaults give 601 samples of 1 s in one burst, a record of 600 s.
    explicit Shown(int ns = 601, int dt = 1, int unit = 2, int bursts = 1) {
        file = tmp.Path("run1.sdf");
        WriteSdf(file, ns, dt, unit, bursts);
        AppServices services;
        services.ProgramDir = tmp.dir.string();
        services.Prompter = &prompter;
        services.Help = &help;
        app = std::make_unique<Velmora9App>(services, std::vector<std::string>{file});
        // Auto mode makes the header dialog confirm itself, so loading waits for no answer.
        velmoratest::SeriesOf(*app).isAutoMode = true;
        f = &velmoratest::MainWindowOf(*app);
        // No item and axis dialogs on loading.
        f->ToolButton("ToolButtonSetting")->setChecked(false);
        // The pixel positions the tests compute from the axes depend on this window size.
        f->resize(900, 600);
        f->show();
        // The file opens once the window is up.
        for (int i = 0; i < 250 && !f->isDataLoaded; ++i)
            QTest::qWait(20);
        // A redraw lays out the axis rectangle, so coordToPixel returns the positions actually
        // drawn.
        f->Chart1->replot();
    }
    ~Shown() { f->close(); }
};

TEST(TimeAxisWindow, WidthSixtyOnARecordOf600Seconds) {
    Shown s;
    TForm1& f = *s.f;
    ASSERT_TRUE(f.isDataLoaded);
    EXPECT_TRUE(f.PanelTimeScroll->isVisible());
    // While the window is off, the box shows the record length and the bar runs from -5 to 5 with
    // step 60.
    EXPECT_EQ(f.EditWidth->text(), QStringLiteral("600")); // the whole record while off
    EXPECT_EQ(f.ScrollBar2->minimum(), -5);
    EXPECT_EQ(f.ScrollBar2->maximum(), 5);

    f.EditWidth->setText("60");
    // Ticking the box applies the 60 already typed and resets the window: step 6, bar from -5 to
    // 95, and the x axis fixed to 0..60.
    QTest::mouseClick(f.CheckBoxTimeScroll, Qt::LeftButton);
    ASSERT_TRUE(f.CheckBoxTimeScroll->isChecked());
    EXPECT_DOUBLE_EQ(f.Scroll.Xinc, 6);
    EXPECT_EQ(f.ScrollBar2->minimum(), -5);
    EXPECT_EQ(f.ScrollBar2->maximum(), 95);
    EXPECT_DOUBLE_EQ(f.Chart1->xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(f.Chart1->xAxis->range().upper, 60);
    EXPECT_FALSE(chartdlg::AxisAutomatic(f.Chart1->xAxis));

    // Typing the width and Enter: step 12, range -2 .. 48.
    f.EditWidth->setFocus();
    f.EditWidth->clear();
    QTest::keyClicks(f.EditWidth, "60");
    QTest::keyClick(f.EditWidth, Qt::Key_Return);
    // Applying the same width a second time halves the step to 12 (w / 5) and narrows the bar to
    // -2..48, as traced in the logic tests.
    EXPECT_DOUBLE_EQ(f.Scroll.Xinc, 12);
    EXPECT_EQ(f.ScrollBar2->minimum(), -2);
    EXPECT_EQ(f.ScrollBar2->maximum(), 48);
    f.ScrollBar2->setValue(48);
    // 48 × 12 = 576 up to 636; the minimum edit shows the lower edge.
    EXPECT_DOUBLE_EQ(f.Chart1->xAxis->range().lower, 576);
    EXPECT_DOUBLE_EQ(f.Chart1->xAxis->range().upper, 636);
    EXPECT_EQ(f.EditMin->text(), QStringLiteral("576"));

    // Longer than the record: refused with the message, the box shows the length.
    s.prompter.shown.clear();
    f.EditWidth->setText("700");
    // 700 exceeds the 600 s record, so exactly one error message appears, the box goes back to the
    // length and the step keeps 12.
    QTest::keyClick(f.EditWidth, Qt::Key_Return);
    ASSERT_EQ(s.prompter.shown.size(), 1u);
    EXPECT_EQ(s.prompter.shown[0].text, "幅は全長 600 より短くして下さい。");
    EXPECT_EQ(s.prompter.shown[0].type, core::MsgType::Error);
    EXPECT_EQ(f.EditWidth->text(), QStringLiteral("600"));
    EXPECT_DOUBLE_EQ(f.Scroll.Xinc, 12);

    // Off again: the whole record, the axis automatic.
    QTest::mouseClick(f.CheckBoxTimeScroll, Qt::LeftButton);
    EXPECT_FALSE(f.CheckBoxTimeScroll->isChecked());
    EXPECT_TRUE(chartdlg::AxisAutomatic(f.Chart1->xAxis));
    EXPECT_DOUBLE_EQ(f.Chart1->xAxis->range().upper, 600);
    EXPECT_EQ(f.EditWidth->text(), QStringLiteral("600"));
}

TEST(TimeAxisWindow, AOneSampleRecordCannotBeScrolled) {
    Shown s(1);
    TForm1& f = *s.f;
    // A record of length 0 leaves the box disabled.
    EXPECT_FALSE(f.CheckBoxTimeScroll->isEnabled());
    // Forcing the tick and calling the handler directly shows that the handler itself undoes the
    // tick and sets no step.
    f.CheckBoxTimeScroll->setChecked(true);
    f.CheckBoxTimeScrollClick();
    EXPECT_FALSE(f.CheckBoxTimeScroll->isChecked());
    EXPECT_EQ(f.Scroll.Xinc, 0);
}

TEST(ReadOut, NearestCurveAtAKnownPointAndClearedAway) {
    Shown s(61, 10); // 600 s in steps of 10 s: one point within reach at a time
    TForm1& f = *s.f;
    QCPGraph* level = f.Chart1->graph(0);
    // Sample 5 lies at t = 50 s with Level 0.05 m; the cursor is placed 2 pixels right of and 1
    // pixel above its pixel.
    const int px = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(50)));
    const int py = static_cast<int>(std::lround(level->valueAxis()->coordToPixel(0.05)));
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px + 2, py - 1));
    EXPECT_EQ(f.StatusPanels[1]->text(), QStringLiteral("t=50s, Level=0.05m"));
    EXPECT_EQ(f.PreCh, 0);
    EXPECT_EQ(f.PreDataID, 5);
    // PrePos keeps the point's own pixel, not the cursor's.
    EXPECT_EQ(f.PrePos, QPoint(px, py));

    // The right-axis curve is read out where it is drawn.
    QCPGraph* temp = f.Chart1->graph(1);
    const int tx = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(150)));
    // Temp is mapped through its own value axis: sample 15 is at 150 s and 19.85 degC.
    const int ty = static_cast<int>(std::lround(temp->valueAxis()->coordToPixel(19.85)));
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(tx, ty));
    EXPECT_EQ(f.StatusPanels[1]->text(), QStringLiteral("t=150s, Temp=19.85degC"));
    EXPECT_EQ(f.PreCh, 1);
    EXPECT_EQ(f.PreDataID, 15);

    // Four pixels beside the point is too far.
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px + 4, py));
    // -1 means that no curve is picked.
    EXPECT_EQ(f.PreCh, -1);

    // Outside the plot nothing is picked.
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(2, 2));
    EXPECT_TRUE(f.StatusPanels[1]->text().isEmpty());
    EXPECT_EQ(f.PreCh, -1);
    // Clearing also resets the saved pixel, checked here through its x.
    EXPECT_EQ(f.PrePos.x(), 0);

    // A double click on a file channel goes to the data editor when there is one.
    int editedCh = -1, editedSample = -1;
    // The data editor hook records what it receives and returns cancel, so nothing is edited.
    f.OpenDataEditor = [&](int ch, int sample) {
        editedCh = ch;
        editedSample = sample;
        return static_cast<int>(core::mrCancel);
    };
    // The move picks the point first; the double click then acts on that pick.
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px, py));
    Mouse(f.Chart1, QEvent::MouseButtonDblClick, QPoint(px, py), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(editedCh, 0);
    EXPECT_EQ(editedSample, 5);
    EXPECT_FALSE(f.AllowZoom); // not OK: the double click must not start a zoom
}

TEST(ReadOut, AnotherFileStartsWithoutTheReadOutAndItsCross) {
    Shown s(61, 10);
    TForm1& f = *s.f;
    // Counts the visible line items, since the read-out cross is drawn as two of them.
    const auto visibleLines = [&f] {
        int n = 0;
        for (int i = 0; i < f.Chart1->itemCount(); ++i)
            if (auto* l = qobject_cast<QCPItemLine*>(f.Chart1->item(i)); l && l->visible()) ++n;
        return n;
    };
    ASSERT_EQ(visibleLines(), 0);
    const int px = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(50)));
    const int py = static_cast<int>(std::lround(f.Chart1->graph(0)->valueAxis()->coordToPixel(0.05)));
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px, py));
    ASSERT_FALSE(f.StatusPanels[1]->text().isEmpty());
    ASSERT_EQ(visibleLines(), 2); // the blue cross
    const std::string other = s.tmp.Path("run2.sdf");
    // 121 samples of 5 s. Opening this file must clear the read-out text, the pick and the saved
    // pixel, and hide the cross.
    WriteSdf(other, 121, 5, 2);
    ASSERT_TRUE(f.OpenFile(other));
    EXPECT_TRUE(f.StatusPanels[1]->text().isEmpty());
    EXPECT_EQ(f.PrePos.x(), 0);
    EXPECT_EQ(f.PreCh, -1);
    EXPECT_EQ(visibleLines(), 0) << "no cross of the previous chart";
}

TEST(ChartDialogs, AxisTitleAndLegendClicksOpenTheirDialogs) {
    Shown s;
    TForm1& f = *s.f;
    QCustomPlot* c = f.Chart1;
    // The axis rectangle is in widget pixels, so points just outside it land on the axes, the
    // title and the legend.
    const QRect r = c->axisRect()->rect();

    int axisChoice = -1;
    // The answer is queued before the click that opens the dialog modally. It notes which axis the
    // dialog starts on and then cancels.
    WhenModalShown([&](QWidget*) {
        axisChoice = s.app->Objects.Find<TFrmAxisSet>()->ComboAxis->currentIndex();
        QTest::mouseClick(s.app->Objects.Find<TFrmAxisSet>()->ButtonCancel, Qt::LeftButton);
    });
    // Three pixels right of the plot, halfway down, hits the right axis, which the dialog lists at
    // index 2.
    Click(c, QPoint(r.right() + 3, r.center().y()));
    EXPECT_EQ(axisChoice, 2); // right axis
    // The click on the axis must not start a zoom either.
    EXPECT_FALSE(f.AllowZoom);

    int page = -1;
    WhenModalShown([&](QWidget*) {
        page = s.app->Objects.Find<TFrmLegendBox>()->PageControl1->currentIndex();
        QTest::mouseClick(s.app->Objects.Find<TFrmLegendBox>()->ButtonOK, Qt::LeftButton);
    });
    // The title and the legend open the same legend dialog on different pages: page 1 for the
    // title, page 0 for the legend.
    Click(c, chartdlg::ChartTitle(c)->outerRect().center());
    EXPECT_EQ(page, 1); // title page

    page = -1;
    WhenModalShown([&](QWidget*) {
        page = s.app->Objects.Find<TFrmLegendBox>()->PageControl1->currentIndex();
        QTest::mouseClick(s.app->Objects.Find<TFrmLegendBox>()->ButtonOK, Qt::LeftButton);
    });
    Click(c, c->legend->outerRect().center());
    EXPECT_EQ(page, 0); // legend page
}

TEST(ChartDialogs, ZoomByRectangleAndBackByDraggingUpwards) {
    Shown s;
    TForm1& f = *s.f;
    QCustomPlot* c = f.Chart1;
    const QRect r = c->axisRect()->rect();
    // a lies a quarter of the way across and b halfway, so over 0..600 s the zoom spans about 150
    // to 300 s, allowing 20 s either way.
    const QPoint a(r.left() + r.width() / 4, r.top() + r.height() / 2 + 5);
    const QPoint b(r.left() + r.width() / 2, r.bottom() - 5);
    Mouse(c, QEvent::MouseMove, a);
    Mouse(c, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    Mouse(c, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    Mouse(c, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(c->xAxis->range().lower, 150, 20);
    EXPECT_NEAR(c->xAxis->range().upper, 300, 20);
    EXPECT_FALSE(chartdlg::AxisAutomatic(c->xAxis));
    c->replot();
    Mouse(c, QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::LeftButton);
    // Dragging from b back up to a, the opposite direction, restores the automatic axis over the
    // whole 600 s.
    Mouse(c, QEvent::MouseMove, a, Qt::NoButton, Qt::LeftButton);
    Mouse(c, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(chartdlg::AxisAutomatic(c->xAxis));
    EXPECT_DOUBLE_EQ(c->xAxis->range().upper, 600);
}

// The main chart after the axis dialog set clock time and a grid and the
// legend dialog a custom position; the image is kept for a visual check.
TEST(ChartDialogs, ClockTimeGridAndCustomLegendOnTheMainChart) {
    Shown s(7201); // two hours of seconds from 06:00
    TForm1& f = *s.f;
    TFrmAxisSet& axis = *s.app->Objects.Find<TFrmAxisSet>();
    WhenModalShown([&](QWidget*) {
        // Type index 1 switches the x axis to clock time, "hh:nn" sets the tick format, and grid
        // index 1 turns on a solid grid.
        axis.ComboType->setCurrentIndex(1);
        axis.ComboTimeFormat->setCurrentText("hh:nn");
        axis.ComboGrid->setCurrentIndex(1);
        QTest::mouseClick(axis.ButtonOK, Qt::LeftButton);
    });
    f.Command("AxisSet")->trigger();
    EXPECT_TRUE(f.Channels().isDateTime);
    const double start = core::EncodeDateTime(2024, 3, 5, 6, 0, 0);
    // In clock time the keys are day numbers, so sample 0 sits at the start time itself.
    EXPECT_NEAR(f.Chart1->graph(0)->data()->at(0)->key, start, 1e-9);
    auto* ticker = chartdlg::ChartAxisTicker::Find(f.Chart1->xAxis);
    ASSERT_NE(ticker, nullptr);
    EXPECT_DOUBLE_EQ(ticker->Increment, 1.0 / 1440); // "hh:nn": one minute at least

    TFrmLegendBox& legend = *s.app->Objects.Find<TFrmLegendBox>();
    WhenModalShown([&](QWidget*) {
        // "任意" selects the custom position: 60 % from the left and 55 % from the top of the plot.
        legend.ComboPosition->setCurrentText("任意");
        legend.EditLeft->setValue(60);
        legend.EditTop->setValue(55);
        QTest::mouseClick(legend.ButtonOK, Qt::LeftButton);
    });
    f.Command("LegendSet")->trigger();
    f.Chart1->replot();

    const QString png =
        QDir(QCoreApplication::applicationDirPath()).filePath("main_chart_clock_grid_legend.png");
    ASSERT_TRUE(f.SaveChartImage(png.toStdString(), velmora::ChartImageKind::Png));
    QVector<double> ticks;
    QVector<QString> labels;
    // The labels are generated straight from the ticker for the current range, in the C locale.
    f.Chart1->xAxis->ticker()->generate(f.Chart1->xAxis->range(), QLocale::c(), 'g', 6, ticks, nullptr,
                                        &labels);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_LE(labels.size(), 20); // the minute step grew so that labels do not crowd
    for (const QString& l : labels)
        EXPECT_TRUE(QRegularExpression("^0[678]:[0-5][0-9]$").match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(f.Chart1->xAxis->grid()->visible());
    EXPECT_EQ(f.Chart1->xAxis->grid()->pen().style(), Qt::SolidLine);
    const QRect plot = f.Chart1->axisRect()->rect();
    // The legend's outer corner must sit at those percentages of the axis rectangle, within 4
    // pixels.
    EXPECT_NEAR(f.Chart1->legend->outerRect().left(), plot.left() + 0.60 * plot.width(), 4);
    EXPECT_NEAR(f.Chart1->legend->outerRect().top(), plot.top() + 0.55 * plot.height(), 4);

    // The read-out shows clock time without a unit.
    const int px = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(start + 3600.0 / 86400)));
    const int py = static_cast<int>(std::lround(f.Chart1->yAxis->coordToPixel(36)));
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px, py));
    // Dense points: the first one within 3 pixels is read, a little earlier.
    const QString text = f.StatusPanels[1]->text();
    EXPECT_TRUE(QRegularExpression("^t=2024/03/05 0[67]:[0-5][0-9]:[0-5][0-9], Level=3[56](\\.[0-9]+)?m$")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    // With 7201 samples across the plot, several share each pixel, so the first one within reach
    // comes before sample 3600, but no more than 100 samples earlier.
    EXPECT_GT(f.PreDataID, 3500);
    EXPECT_LE(f.PreDataID, 3600);

    // The format kept in the graph-format file is the one on the chart.
    const std::string gft = s.tmp.Path("mine");
    // GraphFormatFileName adds .gft to "mine"; the program's format then holds the chart's custom
    // legend position.
    f.SaveGraphFormat(velmora::GraphFormatFileName(gft));
    EXPECT_TRUE(s.app->GraphFormat.Legend.CustomPosition);
    EXPECT_EQ(s.app->GraphFormat.Legend.Left, 60);
    EXPECT_EQ(s.app->GraphFormat.Legend.Top, 55);
}

TEST(ChartDialogs, GraphFormatFileSetsTheLegendThroughTheLegendState) {
    Shown s;
    TForm1& f = *s.f;
    const std::string gft = s.tmp.Path("custom.gft");
    {
        // A format file with a custom legend at 30 % and 40 % and at most two rows.
        core::IniFile ini;
        ini.WriteBool("Legend", "CustomPosition", true);
        ini.WriteInteger("Legend", "Left", 30);
        ini.WriteInteger("Legend", "Top", 40);
        ini.WriteInteger("Legend", "MaxNumRows", 2);
        ini.Save(gft);
    }
    f.LoadGraphFormat(gft);
    // Loading goes through the legend state, which is read back here from the chart.
    chartdlg::LegendState st = chartdlg::GetLegendState(f.Chart1);
    EXPECT_TRUE(st.CustomPosition);
    EXPECT_EQ(st.LeftPercent, 30);
    EXPECT_EQ(st.TopPercent, 40);
    EXPECT_EQ(st.MaxNumRows, 2);
    // What the legend dialog shows is what the file said.
    WhenModalShown(
        [&](QWidget*) { QTest::mouseClick(s.app->Objects.Find<TFrmLegendBox>()->ButtonOK, Qt::LeftButton); });
    // The dialog is opened and confirmed; its fields then show the position from the file.
    f.Command("LegendSet")->trigger();
    EXPECT_EQ(s.app->Objects.Find<TFrmLegendBox>()->ComboPosition->currentText(), QStringLiteral("任意"));
    EXPECT_EQ(s.app->Objects.Find<TFrmLegendBox>()->EditLeft->value(), 30);

    // A file without the key turns the custom position off again.
    const std::string plain = s.tmp.Path("plain.gft");
    {
        core::IniFile ini;
        // With no CustomPosition key, loading clears the custom position; Alignment 3 is read as
        // Bottom.
        ini.WriteInteger("Legend", "Alignment", 3);
        ini.Save(plain);
    }
    f.LoadGraphFormat(plain);
    st = chartdlg::GetLegendState(f.Chart1);
    EXPECT_FALSE(st.CustomPosition);
    EXPECT_EQ(st.Alignment, chartdlg::LegendAlign::Bottom);
}

TEST(ChartDialogs, MethodReportsReachTheMemoWindow) {
    Shown s;
    QString caption, text;
    // The report is shown modally; the answer reads the title and text from the memo window and
    // closes it.
    WhenModalShown([&](QWidget* w) {
        EXPECT_EQ(w, s.app->Objects.Find<TFrmMemo>());
        caption = w->windowTitle();
        text = s.app->Objects.Find<TFrmMemo>()->Memo1->toPlainText();
        w->close();
    });
    s.app->Objects.Find<TFrmMethodMenu>()->Engine().ShowMemo("回帰分析の結果", "", "a = 1.5", "");
    EXPECT_EQ(caption, QStringLiteral("回帰分析の結果"));
    EXPECT_EQ(text, QStringLiteral("a = 1.5"));
}

TEST(ChartOutput, SvgBmpAndPngShowTheCurves) {
    Shown s;
    TForm1& f = *s.f;
    // Kept beside the test program for a look.
    const std::string dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    const std::string svg = dir + "chart_output.svg", bmp = dir + "chart_output.bmp",
                      png = dir + "chart_output.png";
    // All three kinds are written from the same chart, and each must succeed.
    ASSERT_TRUE(f.SaveChartImage(svg, velmora::ChartImageKind::Svg));
    ASSERT_TRUE(f.SaveChartImage(bmp, velmora::ChartImageKind::Bmp));
    ASSERT_TRUE(f.SaveChartImage(png, velmora::ChartImageKind::Png));

    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // Curves are vector paths in the curves' colours (red and blue).
    EXPECT_NE(text.find("#ff0000"), std::string::npos);
    EXPECT_NE(text.find("#0000ff"), std::string::npos);
    EXPECT_NE(text.find("<polyline"), std::string::npos);

    // The raster images are scanned pixel by pixel for strong red and strong blue; more than 100
    // of each shows that both curves were drawn.
    for (const std::string& file : {bmp, png}) {
        QImage img(QString::fromStdString(file));
        ASSERT_FALSE(img.isNull()) << file;
        int red = 0, blue = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
                if (c.blue() > 200 && c.green() < 60 && c.red() < 60) ++blue;
            }
        EXPECT_GT(red, 100) << file;
        EXPECT_GT(blue, 100) << file;
    }
}

namespace {

// The axis dialog through its menu command on axis `axis` (0 bottom, 1
// left): ticks manual from min to max by step, or automatic with the
// fields left as they are.
void SetAxis(Shown& s, int axis, bool manual, const QString& min = {}, const QString& max = {},
             const QString& step = {}) {
    TFrmAxisSet& dlg = *s.app->Objects.Find<TFrmAxisSet>();
    // The answer sets the axis and the tick mode and, for manual ticks, the three fields, then
    // presses OK.
    WhenModalShown([&](QWidget*) {
        dlg.ComboAxis->setCurrentIndex(axis);
        dlg.ComboTicks->setCurrentIndex(manual ? 1 : 0);
        if (manual) {
            dlg.EditMin->setText(min);
            dlg.EditMax->setText(max);
            dlg.EditInc->setText(step);
        }
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    // The command opens the dialog modally, so the answer above runs inside this call.
    s.f->Command("AxisSet")->trigger();
}

// The labels the axis shows after a redraw.
QVector<QString> Labels(QCPAxis* a) {
    // Tick labels are recomputed when the plot redraws, so reading them needs a replot first.
    a->parentPlot()->replot();
    return a->tickVectorLabels();
}

} // namespace

// 手動 8000–12500 by 500 on the level axis, then 自動 with the step greyed
// but still 500: the axis labels the level's own range again.
TEST(ChartDialogs, AutomaticTicksWhateverTheGreyedStepHolds) {
    Shown s;
    QCPAxis* y = s.f->Chart1->yAxis;
    // Manual ticks from 8000 to 12500 by 500 give (12500 − 8000) / 500 + 1 = 10 labels.
    SetAxis(s, 1, true, "8000", "12500", "500");
    EXPECT_FALSE(chartdlg::AxisAutomatic(y));
    EXPECT_DOUBLE_EQ(y->range().lower, 8000);
    EXPECT_EQ(Labels(y).size(), 10);
    // Automatic, with the fields still holding 500 as the step. The level runs from 0 to 6 m (600
    // × 0.01), where a step of 500 would leave the axis without labels.
    SetAxis(s, 1, false);
    EXPECT_TRUE(chartdlg::AxisAutomatic(y));
    EXPECT_LE(y->range().upper, 10); // the level's 0 to 6 m
    const QVector<QString> labels = Labels(y);
    EXPECT_GE(labels.size(), 3) << "automatic axis without numbers: " << y->range().lower << " to "
                                << y->range().upper << " by "
                                << chartdlg::ChartAxisTicker::Find(y)->Increment;
}

// A range fixed for the level (m) stays for another file of metres and
// goes back to automatic for a file of pascals, whose values it would hide.
TEST(ChartDialogs, AManualRangeStaysOnlyForTheSameQuantity) {
    Shown s;
    QCPAxis* y = s.f->Chart1->yAxis;
    // Manual ticks from -2 to 8 by 2 on the level axis.
    SetAxis(s, 1, true, "-2", "8", "2");
    struct Case {
        const char* name;
        const char* unit;
        bool kept;
    };
    for (const Case& c : {Case{"more_metres.sdf", "m", true}, Case{"pressure.sdf", "Pa", false}}) {
        SCOPED_TRACE(c.name);
        testfiles::Series other;
        other.NS = 100;
        other.Items = {"Other"};
        other.Units = {c.unit};
        other.A = {1.0f};
        // Raw values q % 5 give 0..4. With offset 0 they stay in the metres' range; with offset
        // 10000 they become 10000..10004 Pa, outside the fixed -2..8.
        other.B = {c.kept ? 0.0f : 10000.0f};
        other.Raw = [](int, int, int q) { return static_cast<int16_t>(q % 5); };
        const std::string path = s.tmp.Path(c.name);
        testfiles::WriteSeries(path, other);
        ASSERT_TRUE(s.f->OpenFile(path));
        EXPECT_EQ(!chartdlg::AxisAutomatic(y), c.kept);
        if (c.kept) {
            EXPECT_DOUBLE_EQ(y->range().lower, -2);
            EXPECT_DOUBLE_EQ(y->range().upper, 8);
        } else {
            EXPECT_LE(y->range().lower, 10000);
            EXPECT_GE(y->range().upper, 10004);
            EXPECT_GE(Labels(y).size(), 3);
        }
    }
}

// グラフの保存 with a typed name: "x.png" under the first (SVG) filter is a
// PNG named x.png; a name of no image kind gets the filter's extension and
// the name written is told. The filters read in Japanese.
TEST(ChartOutput, TheTypedNameDecidesTheImageKind) {
    Shown s;
    struct Case {
        const char* typed;
        const char* written;
        const char* magic;
        bool told;
    };
    for (const Case& c : {Case{"x.png", "x.png", "\x89PNG", false}, Case{"y.BMP", "y.BMP", "BM", false},
                          Case{"z.jpg", "z.svg", "<?xml", true}}) {
        SCOPED_TRACE(c.typed);
        QStringList filters;
        WhenShown(Is<QFileDialog>, [&](QWidget* d) {
            auto* fd = static_cast<QFileDialog*>(d);
            filters = fd->nameFilters();
            // The SVG filter is chosen in every case, so only the typed name can lead to PNG or
            // BMP.
            fd->selectNameFilter(filters.value(0));
            auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(s.tmp.Path(c.typed)));
            // accept is invoked by name, which confirms the dialog as if OK had been pressed.
            QMetaObject::invokeMethod(fd, "accept");
        });
        s.prompter.shown.clear();
        s.f->Command("SaveGraph")->trigger();
        EXPECT_EQ(filters, QStringList({"SVG形式 (*.svg)", "ビットマップ形式 (*.bmp)", "PNG形式 (*.png)"}));
        // Upper-case "BMP" is still taken as a bitmap and the name is kept; "jpg" is no image
        // kind, so the filter's .svg replaces it.
        const std::string written = s.tmp.Path(c.written);
        ASSERT_TRUE(fs::exists(written));
        std::ifstream in(written, std::ios::binary);
        std::string head(std::strlen(c.magic), '\0');
        // Only the file's opening bytes are compared.
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.magic);
        if (c.told) {
            ASSERT_EQ(s.prompter.shown.size(), 1u);
            // The message gives the name that was actually written.
            EXPECT_EQ(s.prompter.shown[0].text, "グラフを次の名前で保存しました。\n" + written);
        } else {
            EXPECT_TRUE(s.prompter.shown.empty()) << s.prompter.shown[0].text;
            // No SVG is written beside a PNG or BMP.
            EXPECT_FALSE(fs::exists(core::ChangeFileExt(written, ".svg")));
        }
    }
}

TEST(ChartOutput, PrintingToAPdfPrinterWritesAPage) {
    Shown s;
    TForm1& f = *s.f;
    const QString pdf = QDir(QCoreApplication::applicationDirPath()).filePath("chart_print.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // PrintChart draws onto the given printer. With PDF output, the file must start with "%PDF"
    // and exceed 1000 bytes.
    f.PrintChart(printer);
    std::ifstream in(pdf.toStdString(), std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    EXPECT_GT(fs::file_size(pdf.toStdString()), 1000u);

    // The preview opens on the chart and closes again.
    bool previewShown = false;
    // The preview opens modally; the answer checks its type and closes it.
    WhenModalShown([&](QWidget* w) {
        previewShown = qobject_cast<QPrintPreviewDialog*>(w) != nullptr;
        w->close();
    });
    f.Command("PrintPreview")->trigger();
    EXPECT_TRUE(previewShown);
}

TEST(ChartOutput, ClipboardGetsAnImageAndSvg) {
    Shown s;
    TForm1& f = *s.f;
    // The vector copy puts both a raster image and SVG text on the clipboard; the bitmap copy from
    // the pop-up menu leaves only the image.
    f.Command("CopyMetafile")->trigger();
    const QMimeData* m = QApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->hasImage());
    EXPECT_TRUE(m->data("image/svg+xml").startsWith("<?xml") || m->data("image/svg+xml").contains("<svg"));
    f.PopupItem("CopyBitmap")->trigger();
    m = QApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->hasImage());
    EXPECT_FALSE(m->hasFormat("image/svg+xml"));
}

TEST(Commands, FileDependentCommandsFollowTheFile) {
    {
        // 1440 minutes make a single day-long burst, so MonthlyAna is on and ContAna off.
        Shown s(1440, 1, 3); // one burst of a day in minutes
        TForm1& f = *s.f;
        for (QAction* a : {f.Command("CloseFileCmd"), f.Command("Print"), f.Command("PrintPreview"),
                           f.Command("SaveGraph"), f.Command("SaveGraphFormatCmd"), f.Command("ItemSet"),
                           f.Command("AxisSet"), f.Command("TitleSet"), f.Command("LegendSet"),
                           f.Command("CopyMetafile"), f.Command("CopyBitmap"), f.Command("VectorDisplay"),
                           f.ToolButton("Print"), f.ToolButton("ItemSet"), f.MenuGraph->menuAction(),
                           f.MenuData->menuAction(), f.MenuAnalysis->menuAction(), f.MenuTool->menuAction()})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        for (QAction* a : {f.Command("SpectrumCmd"), f.ToolButton("SpectrumCmd"), f.Command("CorrelationCmd"),
                           f.Command("ShowProfileCmd"), f.Command("MonthlyAnaCmd")})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        // The data editor, the search and the replacement.
        const std::vector<QAction*> editing{f.Command("EditDataCmd"), f.ToolButton("EditDataCmd"),
                                            f.Command("SearchCmd"), f.ToolButton("SearchCmd"),
                                            f.Command("ReplaceCmd")};
        for (QAction* a : editing)
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        // The editor's pop-up entry waits for a picked file channel.
        EXPECT_FALSE(f.PopupItem("PopupEditData")->isEnabled());
        EXPECT_TRUE(f.Enabling().MonthlyAna);
        EXPECT_FALSE(f.Enabling().ContAna);

        // Closing the file turns off the commands that need data and hides the time-window panel;
        // loading a graph format stays available without a file.
        f.Command("CloseFileCmd")->trigger();
        for (QAction* a :
             {f.Command("Print"), f.Command("PrintPreview"), f.Command("SaveGraph"), f.ToolButton("Print"),
              f.ToolButton("ItemSet"), f.MenuGraph->menuAction(), f.MenuTool->menuAction()})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        // The menu entries follow their menu; the tool buttons go off themselves.
        for (QAction* a : {f.ToolButton("EditDataCmd"), f.ToolButton("SearchCmd")})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_FALSE(f.PanelTimeScroll->isVisible());
        EXPECT_TRUE(f.Command("LoadGraphFormatCmd")->isEnabled());
    }
    {
        // 1440 × 59 s = 84960 s, under the 86400 s of a day.
        Shown s(1440, 59, 2); // just under a day
        EXPECT_FALSE(s.f->Enabling().MonthlyAna);
    }
    {
        // Three bursts switch MonthlyAna off and ContAna on, whatever each burst's length.
        Shown s(100, 1, 3, 3); // three bursts
        EXPECT_FALSE(s.f->Enabling().MonthlyAna);
        EXPECT_TRUE(s.f->Enabling().ContAna);
    }
}

TEST(Commands, HelpMenuHasTheTopicEntriesAndAboutBox) {
    Shown s;
    TForm1& f = *s.f;
    QStringList captions;
    for (QAction* a : f.MenuHelp->actions())
        if (!a->isSeparator()) captions << a->text();
    // Separators are skipped in the count, which leaves ten entries with captions.
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions[0], QStringLiteral("目次(&C)"));
    EXPECT_EQ(captions[4], QStringLiteral("グラフの操作(&G)"));
    EXPECT_EQ(captions[9], QStringLiteral("バージョン情報(&V)"));
    // The contents and a topic reach the help viewer by their keywords.
    f.MenuHelp->actions()[0]->trigger();
    f.MenuHelp->actions()[4]->trigger();
    EXPECT_EQ(s.help.Topics, (std::vector<std::string>{"", "ManageGraph"}));
    bool about = false;
    // The about box must be the program's own object and carry its own title.
    WhenModalShown([&](QWidget* w) {
        about = w == s.app->Objects.Find<velmora::TAboutBox>() &&
                w->windowTitle() == QStringLiteral("バージョン情報");
        w->close();
    });
    f.Command("AboutCmd")->trigger();
    EXPECT_TRUE(about);
}

// The program makes the main window's own dialogs and its services; the
// modules that own them wire them to the help viewer, the memo window and
// the channel list.
TEST(OwnDialogs, HelpReportsAndTheLegendCountReachTheProgram) {
    Shown s;
    velmora::ModuleContext& app = *s.app;
    // The item dialog's help button reports "SetItems" to the same viewer.
    app.Objects.Get<TFrmItemAssign>().ButtonHelp->click();
    TFrmMemo& memo = app.Objects.Get<TFrmMemo>();
    std::vector<QString> reports;
    const auto readAndClose = [&](QWidget* w) {
        EXPECT_EQ(w, &memo);
        reports.push_back(memo.Memo1->toPlainText());
        // Each memo's help button asks for the topic passed with its report, so the topics follow
        // in the order of the reports.
        memo.BitBtnHelp->click();
        w->close();
    };
    WhenModalShown(readAndClose);
    app.Methods().ShowMemo("method", "", "method report", "MethodTopic");
    WhenModalShown(readAndClose);
    app.Smoothing().ShowMemo("smoothing", "", "smoothing report", "SmoothingTopic");
    EXPECT_EQ(reports,
              (std::vector<QString>{QStringLiteral("method report"), QStringLiteral("smoothing report")}));
    EXPECT_EQ(s.help.Topics, (std::vector<std::string>{"SetItems", "MethodTopic", "SmoothingTopic"}));

    // The legend dialog counts the curves the channel list shows, not the
    // chart's plottables.
    TFrmLegendBox& legend = app.Objects.Get<TFrmLegendBox>();
    // NumShownSeries is a callable that the program must set; its count must match the channel
    // list's count.
    ASSERT_TRUE(legend.NumShownSeries);
    ASSERT_GT(s.f->Channels().NumShownSeries, 0);
    EXPECT_EQ(legend.NumShownSeries(), s.f->Channels().NumShownSeries);
}

} // namespace
