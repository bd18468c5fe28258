#include "TForm1.h"

#include "GuiGuard.h"
#include "Velmora9App.h"

#include <QStatusBar>
#include <qcustomplot.h>

TForm1::TForm1(Velmora9App& app) : app_(app) {
    setWindowTitle(QStringLiteral("時系列解析 Velmora 9"));
    resize(900, 600);
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    setCentralWidget(Chart1);
    statusBar();
}

bool TForm1::OpenFile(const std::string& FL) {
    bool ok = false;
    GuardedCall(app_.Prompter, [&] {
        std::string name = FL;
        ok = app_.FrmSDFdata.LoadHeader(name);
    });
    if (!ok) return false;
    setWindowTitle(QStringLiteral("時系列解析 Velmora 9 - ") + QString::fromStdString(FL));
    DrawBurst();
    return true;
}

void TForm1::DrawBurst() {
    const core::SDFdata& d = app_.FrmSDFdata;
    Chart1->clearGraphs();
    const double step = d.SamplingInterval;
    for (int c = 0; c < d.Nch; ++c) {
        QVector<double> x(d.NS), y(d.NS);
        for (int s = 0; s < d.NS; ++s) {
            x[s] = s * step;
            double v = d.Value(c, s);
            y[s] = core::IsMissing(v) ? qQNaN() : v;
        }
        QCPGraph* g = Chart1->addGraph();
        g->setData(x, y, true);
        g->setName(QString::fromStdString(d.ChItem[c]));
        g->setPen(QPen(QColor::fromHsv((c * 67) % 360, 220, 200)));
    }
    Chart1->xAxis->setLabel(QStringLiteral("時間 (") + QString::fromStdString(d.TimeScale) + ")");
    Chart1->yAxis->setLabel(QString::fromStdString(d.Nch > 0 ? d.ChScale[0] : std::string()));
    Chart1->legend->setVisible(true);
    Chart1->rescaleAxes();
    Chart1->replot();
    statusBar()->showMessage(QString::fromStdString(d.Comment));
}
