// Charts of hidden windows draw nothing until first shown, then draw once
// at their shown size and replot as usual afterwards; exports need no
// replot. The program's windows, all made at start, hold their charts so.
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
