/*
 * Builds what the offscreen dialog tests share: access to the running application object and a
 * ready chart of simple line graphs with a visible legend.
 */
#include "analysis/main/dialogs/tests/GuiTestSupport.h"

#include <qcustomplot.h>

QApplication& TestApp() {
    // Created by the GUI test main() before any test runs.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

QCustomPlot* NewChartWithGraphs(int n) {
    auto* chart = new QCustomPlot;
    // A fixed size gives the offscreen chart a real layout, so pixel positions and saved images
    // come out the same on every run.
    chart->resize(640, 400);
    for (int g = 0; g < n; ++g) {
        QCPGraph* graph = chart->addGraph();
        QVector<double> x(10), y(10);
        for (int i = 0; i < 10; ++i) {
            x[i] = i;
            // Each graph is offset by its index so the lines do not lie on top of each other.
            y[i] = g + i * 0.1;
        }
        graph->setData(x, y, true);
        graph->setName(QStringLiteral("S%1").arg(g + 1));
    }
    chart->legend->setVisible(true);
    // Axes are fitted to the data before the chart is handed to the caller, who owns it.
    chart->rescaleAxes();
    return chart;
}
