// Charts of hidden windows draw nothing until first shown, then draw once
// at their shown size and replot as usual afterwards; exports need no
// replot. The program's windows hold their charts so; the main window holds
// its own through its first showing.
#include "analysis/main/ChartReplotHold.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/testing/VelmoraInTempDir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <vector>

namespace {

struct Counted {
    QCustomPlot* plot;
    int replots = 0;
};

TEST(ChartReplotHold, AHiddenWindowsChartDrawsFirstWhenShownAndAsUsualAfterwards) {
    QDialog window;
    auto* plot = new QCustomPlot(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(plot);
    plot->addGraph()->setData({0, 1, 2}, {3, 1, 2});
    velmora::HoldReplotsUntilShown(plot);
    int replots = 0;
    QObject::connect(plot, &QCustomPlot::afterReplot, [&] { ++replots; });

    window.resize(500, 300);
    plot->replot(QCustomPlot::rpQueuedReplot);
    plot->replot();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 0);

    // An export draws without a replot, at the size asked for.
    const QPixmap image = plot->toPixmap(200, 100);
    EXPECT_EQ(image.size(), QSize(200, 100));

    window.show();
    QCoreApplication::processEvents();
    EXPECT_GE(replots, 1);
    EXPECT_EQ(plot->viewport(), plot->rect());
    EXPECT_GT(plot->axisRect()->width(), 0);

    // Afterwards replots run as for any chart, queued ones too.
    const int before = replots;
    plot->replot(QCustomPlot::rpQueuedReplot);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, before + 1);
    plot->replot();
    EXPECT_EQ(replots, before + 2);
}

TEST(ChartReplotHold, AVisibleChartIsLeftAlone) {
    QDialog window;
    auto* plot = new QCustomPlot(&window);
    window.show();
    QCoreApplication::processEvents();
    velmora::HoldReplotsUntilShown(plot);
    int replots = 0;
    QObject::connect(plot, &QCustomPlot::afterReplot, [&] { ++replots; });
    plot->replot();
    EXPECT_EQ(replots, 1);
}

// Replots asked while a chart is held (the one its constructor queued,
// queued and immediate ones, those of its resizing) come to one at the end
// of the hold, to none for a chart hidden by then; afterwards replots run
// as usual.
TEST(ReplotsHeld, AskedReplotsComeToOneAtTheEndOrNoneForAHiddenChart) {
    for (const bool hiddenAtEnd : {false, true}) {
        SCOPED_TRACE(hiddenAtEnd ? "hidden at the end" : "shown at the end");
        QDialog window;
        auto* plot = new QCustomPlot(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(plot);
        plot->addGraph()->setData({0, 1, 2}, {3, 1, 2});
        int replots = 0;
        QObject::connect(plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
        {
            const velmora::ReplotsHeld held(plot);
            window.resize(500, 300);
            window.show();
            plot->replot(QCustomPlot::rpQueuedReplot);
            plot->replot();
            if (hiddenAtEnd) plot->hide();
            EXPECT_EQ(replots, 0);
        }
        const int atEnd = hiddenAtEnd ? 0 : 1;
        EXPECT_EQ(replots, atEnd);
        if (!hiddenAtEnd) {
            EXPECT_EQ(plot->viewport(), plot->rect());
            EXPECT_GT(plot->axisRect()->width(), 0);
        }
        // The queued ones were the one at the end.
        QCoreApplication::processEvents();
        EXPECT_EQ(replots, atEnd);
        plot->replot();
        EXPECT_EQ(replots, atEnd + 1);
        plot->replot(QCustomPlot::rpQueuedReplot);
        QCoreApplication::processEvents();
        EXPECT_EQ(replots, atEnd + 2);
    }
}

// A hold on a chart already held leaves that hold as it was.
TEST(ReplotsHeld, LeavesAChartHeldUntilShownAlone) {
    QDialog window;
    auto* plot = new QCustomPlot(&window);
    velmora::HoldReplotsUntilShown(plot);
    int replots = 0;
    QObject::connect(plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    { const velmora::ReplotsHeld held(plot); }
    plot->replot();
    EXPECT_EQ(replots, 0);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_GE(replots, 1);
}

// Every window of the program made (those made on first use too); none of
// their charts draws until its window is shown, and the main window's chart
// is not held.
TEST(ChartReplotHold, TheProgramsHiddenWindowsDrawTheirChartsWhenShown) {
    velmoratest::VelmoraInTempDir v("chart-hold");
    v.app.Objects.MakeAll();
    std::vector<Counted> charts;
    for (QCustomPlot* plot : v.f.findChildren<QCustomPlot*>())
        if (plot->window() != &v.f) charts.push_back({plot});
    ASSERT_GE(charts.size(), 5u);
    for (Counted& c : charts)
        QObject::connect(c.plot, &QCustomPlot::afterReplot, [&c] { ++c.replots; });
    QCoreApplication::processEvents();
    for (const Counted& c : charts)
        EXPECT_EQ(c.replots, 0) << c.plot->window()->objectName().toStdString();

    int mainReplots = 0;
    QObject::connect(v.f.Chart1, &QCustomPlot::afterReplot, [&] { ++mainReplots; });
    v.f.Chart1->replot();
    EXPECT_EQ(mainReplots, 1);

    // The first chart whose window is shown (and whose page is the shown one).
    for (Counted& c : charts) {
        QWidget* w = c.plot->window();
        w->show();
        QCoreApplication::processEvents();
        if (!c.plot->isVisible()) {
            w->hide();
            continue;
        }
        EXPECT_GE(c.replots, 1) << w->objectName().toStdString();
        EXPECT_EQ(c.plot->viewport(), c.plot->rect());
        w->hide();
        break;
    }
}

} // namespace
