/*
 * Drives the axis settings dialog offscreen against a real QCustomPlot chart. It checks what the
 * dialog leaves on the chart, on the sampled series and in the shared axis settings. Each test
 * queues a callback with WhenModalShown that acts on the open dialog, then calls Execute with an
 * axis index; the callback runs while Execute blocks, index 0 reaching the bottom time axis and
 * index 1 the left axis. The fixture stands in for the main window: it wires the font and
 * tick-mark sub-dialogs, initialises the dialog, picks a display unit and redraws, and tests call
 * Redraw again after a mode change. Grid choices and the display unit change while the dialog is
 * open; Cancel restores the display unit but not the grid.
 */
#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/ChartLegend.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/dialogs/TFrmSetFont.h"
#include "analysis/main/dialogs/TFrmTickMark.h"
#include "analysis/main/dialogs/tests/GuiTestSupport.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <memory>

namespace {

// The main window's part as the axis dialog sees it: a two-hour burst of
// one-second samples drawn against time from the start in the display unit
// or, in calendar mode, against clock time.
struct AxisFixture : ::testing::Test {
    // The right axis is shown so the dialog has a visible second vertical axis to offer.
    void SetUp() override {
        chart->yAxis2->setVisible(true);
        // Samples of 1 in unit 2 (seconds) times 7200 samples make two hours, which
        // OptimizeTimeScale turns into minutes.
        sdf.DT = 1;
        sdf.SampInterUnit = 2;
        sdf.NS = 7200;
        // The start of 06:00 is the origin of x values in clock-time mode.
        start = core::EncodeDateTime(2024, 3, 5, 6, 0, 0);
        // Sub-dialogs are attached before Initial and before any test opens them from the dialog's
        // buttons.
        dlg.FrmSetFont = &font;
        dlg.FrmTickMark = &ticks;
        // SI starts off, which the nine-entry unit list checked in SiBoxRefillsTheUnitChoice
        // depends on.
        dlg.CheckSIUnit->setChecked(false);
        dlg.Initial();
        dlg.OptimizeTimeScale();
        Redraw();
    }
    // What the main window does after the dialog: draw in the current mode.
    void Redraw() {
        // The sampling interval is recomputed in the current display unit first, so the x values
        // follow a unit the dialog changed.
        sdf.SetSamplingInterval();
        for (int g = 0; g < chart->graphCount(); ++g) {
            QVector<double> x(sdf.NS), y(sdf.NS);
            for (int i = 0; i < sdf.NS; ++i) {
                // Clock mode adds the start date-time; there the display unit is days, so each
                // step is a fraction of a day.
                x[i] = (isDateTime ? start : 0) + i * sdf.SamplingInterval;
                // Each graph gets its own phase and amplitude so the curves stay apart.
                y[i] = std::sin(i / 600.0 + g) * (g + 1);
            }
            chart->graph(g)->setData(x, y, true);
        }
        // Axes are refitted to the new data before the replot.
        chart->rescaleAxes();
        chart->replot();
    }
    std::unique_ptr<QCustomPlot> chart{NewChartWithGraphs(2)};
    core::SDFdata sdf;
    bool isDateTime = false;
    double start = 0;
    core::ScriptedPrompter prompter;
    velmora::TAxisSettings settings;
    TFrmSetFont font;
    TFrmTickMark ticks;
    // Declared last because members are built in order: the dialog takes the chart, data, mode
    // flag, start, prompter and settings declared above it, so it must be built after them and is
    // destroyed first.
    TFrmAxisSet dlg{chart.get(), sdf, isDateTime, start, prompter, settings};
};

TEST_F(AxisFixture, OptimizedTimeScaleTitlesTheTimeAxis) {
    // 7200 s is past the 1000 s limit, so SetUp's OptimizeTimeScale chose display unit 3, minutes.
    EXPECT_EQ(sdf.DisplayUnit, 3);
    EXPECT_EQ(dlg.TimeUnitText(), QString("min"));
    EXPECT_EQ(settings.TimeUnit, "min"); // what the main window reads
    EXPECT_EQ(chart->xAxis->label(), QString("Time (min)"));
    // Tick ends are drawn with square caps.
    EXPECT_EQ(chart->xAxis->tickPen().capStyle(), Qt::SquareCap);
}

TEST_F(AxisFixture, TimeGroupOnlyOnTheMainChartsBottomAxis) {
    WhenModalShown([&](QWidget*) {
        // On axis 1, the left axis, the time group is hidden and the second type entry is the
        // logarithmic one. Choosing axis 0 shows the time group, makes that entry the clock-time
        // choice and loads the time axis title.
        EXPECT_FALSE(dlg.GroupTime->isVisible());
        EXPECT_EQ(dlg.ComboType->itemText(1), QString("対数"));
        dlg.ComboAxis->setCurrentIndex(0);
        EXPECT_TRUE(dlg.GroupTime->isVisible());
        EXPECT_EQ(dlg.ComboType->itemText(1), QString("時刻"));
        EXPECT_EQ(dlg.EditTitle->text(), QString("Time (min)"));
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    // Execute blocks until the queued callback presses Cancel.
    EXPECT_EQ(dlg.Execute(1), core::mrCancel);
}

TEST_F(AxisFixture, InnerTickLengthSurvivesOkAndMinorTicksKeepIt) {
    // Inner and outer lengths are set on the chart so the test can see that the minor-tick dialog
    // and OK leave them as they were.
    chart->yAxis->setTickLengthIn(7);
    chart->yAxis->setTickLengthOut(3);
    WhenModalShown([&](QWidget*) {
        // Queued before the button click so it acts on the tick-mark dialog that the click opens
        // modally. Minor ticks have no inner length, so that edit is hidden.
        WhenModalShown([&](QWidget*) {
            EXPECT_FALSE(ticks.EditInner->isVisible());
            ticks.EditOuter->setValue(6);
            QTest::mouseClick(ticks.ButtonOK, Qt::LeftButton);
        });
        QTest::mouseClick(dlg.ButtonMinorTicks, Qt::LeftButton);
        // The major inner length is still 7 in the dialog's copy, while the minor length took the
        // 6 typed as outer.
        EXPECT_EQ(dlg.AxisProperty[1].innerTickLength, 7);
        EXPECT_EQ(dlg.AxisProperty[1].minorTickLength, 6);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(1), core::mrOk);
    EXPECT_EQ(chart->yAxis->tickLengthIn(), 7);
    EXPECT_EQ(chart->yAxis->tickLengthOut(), 3);
    EXPECT_EQ(chart->yAxis->subTickLengthOut(), 6);
}

TEST_F(AxisFixture, ManualRangeIncrementAndLogarithmicScale) {
    WhenModalShown([&](QWidget*) {
        // Index 1 of the tick choice is manual, which enables the range edits.
        dlg.ComboTicks->setCurrentIndex(1);
        EXPECT_TRUE(dlg.EditMin->isEnabled());
        dlg.EditMin->setText("0.1");
        dlg.EditMax->setText("1000");
        dlg.EditInc->setText("abc"); // reported, value kept
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.Execute(1), core::mrOk);
    EXPECT_DOUBLE_EQ(chart->yAxis->range().lower, 0.1);
    EXPECT_DOUBLE_EQ(chart->yAxis->range().upper, 1000);
    // A manual range turns automatic scaling off for the axis.
    EXPECT_FALSE(chartdlg::AxisAutomatic(chart->yAxis));
    ASSERT_FALSE(prompter.shown.empty());
    // The prompter recorded a message naming the bad text.
    EXPECT_NE(prompter.shown.back().text.find("abc"), std::string::npos);

    WhenModalShown([&](QWidget*) {
        // Reopening shows the manual choice and the range kept from the last OK.
        EXPECT_EQ(dlg.ComboTicks->currentIndex(), 1);
        EXPECT_EQ(dlg.EditMax->text(), QString("1000"));
        dlg.ComboType->setCurrentIndex(1);
        // A 0 increment is typed together with the logarithmic type, and OK still closes with
        // mrOk.
        dlg.EditInc->setText("0");
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.Execute(1), core::mrOk);
    EXPECT_EQ(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
    // Both the scale type and the chart's own ticker switch to logarithmic.
    EXPECT_TRUE(chartdlg::ChartAxisTicker::Find(chart->yAxis)->Logarithmic);
}

TEST_F(AxisFixture, GridChoiceChangesTheGridAtOnce) {
    WhenModalShown([&](QWidget*) {
        // Index 4 shows the grid dash-dot-dot, 0 hides it and 1 shows it solid, each on the chart
        // at once.
        dlg.ComboGrid->setCurrentIndex(4);
        EXPECT_TRUE(chart->yAxis->grid()->visible());
        EXPECT_EQ(chart->yAxis->grid()->pen().style(), Qt::DashDotDotLine);
        dlg.ComboGrid->setCurrentIndex(0);
        EXPECT_FALSE(chart->yAxis->grid()->visible());
        dlg.ComboGrid->setCurrentIndex(1);
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    dlg.Execute(1);
    EXPECT_TRUE(chart->yAxis->grid()->visible()); // made at once, kept after Cancel
    EXPECT_EQ(chart->yAxis->grid()->pen().style(), Qt::SolidLine);
}

TEST_F(AxisFixture, ClockTimeConvertsTheRangeAndSetsCalendarMode) {
    WhenModalShown([&](QWidget*) {
        // A manual range of 30..90 minutes from the 06:00 start.
        dlg.ComboTicks->setCurrentIndex(1);
        dlg.EditMin->setText("30");
        dlg.EditMax->setText("90");
        // Return commits each edit before the type changes, so the conversion reads the typed
        // values.
        QTest::keyClick(dlg.EditMin, Qt::Key_Return);
        QTest::keyClick(dlg.EditMax, Qt::Key_Return);
        dlg.ComboType->setCurrentIndex(1);
        EXPECT_EQ(dlg.EditTitle->text(), QString("Date"));
        EXPECT_TRUE(dlg.ComboTimeFormat->isVisible());
        EXPECT_FALSE(dlg.ComboTimeUnit->isVisible());
        // 30 and 90 minutes after 06:00 become 06:30 and 07:30 as date-time text.
        EXPECT_EQ(dlg.EditMin->text(), QString("2024/03/05 06:30:00"));
        EXPECT_EQ(dlg.EditMax->text(), QString("2024/03/05 07:30:00"));
        // A format with no date part retitles the axis from Date to Time.
        dlg.ComboTimeFormat->setCurrentText("hh:nn");
        EXPECT_EQ(dlg.EditTitle->text(), QString("Time"));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.Execute(0), core::mrOk);
    EXPECT_TRUE(isDateTime);
    // Clock mode uses display unit 5, days, the unit of date-time values.
    EXPECT_EQ(sdf.DisplayUnit, 5);
    EXPECT_NEAR(chart->xAxis->range().lower, core::EncodeDateTime(2024, 3, 5, 6, 30, 0), 1e-9);
    chartdlg::ChartAxisTicker* t = chartdlg::ChartAxisTicker::Find(chart->xAxis);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->DateTime);
    // The ticker has ExactDateTime set along with DateTime, and the format reaches both the ticker
    // and the shared settings.
    EXPECT_TRUE(t->ExactDateTime);
    EXPECT_EQ(t->DateTimeFormat, "hh:nn");
    EXPECT_EQ(settings.TimeFormat, "hh:nn");
    EXPECT_EQ(chart->xAxis->label(), QString("Time"));

    // Back to a linear axis: date-times become minutes from the start again.
    WhenModalShown([&](QWidget*) {
        EXPECT_EQ(dlg.ComboType->currentIndex(), 1);
        EXPECT_EQ(dlg.EditMin->text(), QString("2024/03/05 06:30:00"));
        dlg.ComboTimeUnit->setCurrentIndex(3); // min
        // The unit is chosen before the type goes back, so the date-times convert to minutes from
        // the start: 30 and 90.
        dlg.ComboType->setCurrentIndex(0);
        EXPECT_EQ(dlg.EditMin->text(), QString("30"));
        EXPECT_EQ(dlg.EditMax->text(), QString("90"));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.Execute(0), core::mrOk);
    EXPECT_FALSE(isDateTime);
    EXPECT_EQ(sdf.DisplayUnit, 3);
    EXPECT_FALSE(chartdlg::ChartAxisTicker::Find(chart->xAxis)->DateTime);
}

TEST_F(AxisFixture, CancelGivesTheDisplayUnitBack) {
    WhenModalShown([&](QWidget*) {
        // Index 2 is seconds in the nine-unit list. Flipping the type there and back applies it as
        // the display unit while the dialog is open.
        dlg.ComboTimeUnit->setCurrentIndex(2);
        dlg.ComboType->setCurrentIndex(1);
        dlg.ComboType->setCurrentIndex(0); // makes "sec" the display unit
        EXPECT_EQ(sdf.DisplayUnit, 2);
        // Closing the window counts as Cancel, which restores minutes.
        dlg.close();
    });
    EXPECT_EQ(dlg.Execute(0), core::mrCancel);
    EXPECT_EQ(sdf.DisplayUnit, 3);
    EXPECT_EQ(sdf.TimeScale, "min");
}

TEST_F(AxisFixture, SiBoxRefillsTheUnitChoice) {
    WhenModalShown([&](QWidget*) {
        // There are nine units without SI and six with it, starting at μs. The current choice
        // stays min, and index 4 of the SI list is h, which retitles the axis at once.
        EXPECT_EQ(dlg.ComboTimeUnit->count(), 9);
        dlg.CheckSIUnit->setChecked(true);
        EXPECT_EQ(dlg.ComboTimeUnit->count(), 6);
        EXPECT_EQ(dlg.ComboTimeUnit->itemText(0), QString("μs"));
        EXPECT_EQ(dlg.ComboTimeUnit->currentText(), QString("min"));
        dlg.ComboTimeUnit->setCurrentIndex(4);
        EXPECT_EQ(dlg.EditTitle->text(), QString("Time (h)"));
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    dlg.Execute(0);
    // The box keeps its state after Cancel.
    EXPECT_TRUE(dlg.SIUnits());
}

// The main chart after the axis dialog set clock time with a grid and the
// legend dialog a custom position; written as an image for a visual check.
TEST_F(AxisFixture, ScreenshotOfClockTimeGridAndCustomLegend) {
    WhenModalShown([&](QWidget*) {
        // Clock time with hh:nn labels and a solid grid on the bottom axis.
        dlg.ComboType->setCurrentIndex(1);
        dlg.ComboTimeFormat->setCurrentText("hh:nn");
        dlg.ComboGrid->setCurrentIndex(1);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.Execute(0), core::mrOk);
    // Redraw so the x values are date-times before the legend is placed.
    Redraw();
    TFrmLegendBox legend{chart.get()};
    legend.FrmSetFont = &font;
    WhenModalShown([&](QWidget*) {
        // The free position entry lets the legend's left and top be set as percentages of the
        // plot, 60 and 55 here.
        legend.ComboPosition->setCurrentText("任意");
        legend.EditLeft->setValue(60);
        legend.EditTop->setValue(55);
        QTest::mouseClick(legend.ButtonOK, Qt::LeftButton);
    });
    legend.Execute(0);
    chart->replot();
    // The image is written beside the test executable.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("chart_clock_grid_legend.png");
    ASSERT_TRUE(chart->savePng(path, 640, 400));
    // The labels read as clock times of the burst (06:00 .. 08:00).
    QVector<double> ticks;
    QVector<QString> labels;
    // Labels are generated from the ticker for the current range, so they can be checked without
    // reading the image.
    chart->xAxis->ticker()->generate(chart->xAxis->range(), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
    ASSERT_FALSE(labels.isEmpty());
    // Every label must be hh:nn between 06 and 08 o'clock.
    for (const QString& l : labels)
        EXPECT_TRUE(QRegularExpression("^0[678]:[0-5][0-9]$").match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(chart->xAxis->grid()->visible());
    EXPECT_EQ(chart->xAxis->grid()->pen().style(), Qt::SolidLine);
    // The legend's top-left corner sits at 60 % / 55 % of the plot.
    const QRect plot = chart->axisRect()->rect();
    // Each edge must be within 4 px of 60 % across and 55 % down the axis rect.
    EXPECT_NEAR(chart->legend->outerRect().left(), plot.left() + 0.60 * plot.width(), 4);
    EXPECT_NEAR(chart->legend->outerRect().top(), plot.top() + 0.55 * plot.height(), 4);
}

} // namespace
