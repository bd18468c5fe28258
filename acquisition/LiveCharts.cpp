#include "acquisition/LiveCharts.h"

#include <QVBoxLayout>
#include <qcustomplot.h>

namespace dravelin {

const std::array<QColor, 10> SeriesPalette = {
    QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x80, 0x00), QColor(0x00, 0xFF, 0x00),
    QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0x00, 0x00), QColor(0x00, 0x80, 0x80), QColor(0x00, 0xFF, 0xFF),
    QColor(0x80, 0x80, 0x00), QColor(0x80, 0x00, 0x80),
};

QColor SeriesColour(int indexOnChart) {
    return SeriesPalette[static_cast<std::size_t>(indexOnChart) % SeriesPalette.size()];
}

namespace {

// Moves the legend from inside the plot to a row of its own above it (once):
// the plot shrinks by the row, and the legend never covers a line.
void PlaceLegendAbovePlot(QCustomPlot* c) {
    QCPLegend* l = c->legend;
    QCPLayoutInset* inset = c->axisRect()->insetLayout();
    if (l->layout() != inset) return;
    inset->take(l);
    QCPLayoutGrid* grid = c->plotLayout();
    grid->insertRow(0);
    auto* band = new QCPLayoutGrid;
    grid->addElement(0, 0, band);
    // Empty cells left and right take the spare width, so the legend is centred.
    band->expandTo(1, 3);
    band->addElement(0, 1, l);
    band->setColumnStretchFactors({1, 0.001, 1});
    grid->setRowStretchFactor(0, 0.001);
}

} // namespace

TLiveCharts::TLiveCharts(QWidget* panel) : QObject(panel), panel_(panel), layout_(new QVBoxLayout(panel)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void TLiveCharts::SetNumGraph(int n) {
    n = std::clamp(n, 0, 255);
    series_.clear(); // the lines belong to the charts being replaced
    for (QCustomPlot* c : charts_) {
        layout_->removeWidget(c);
        delete c;
    }
    charts_.clear();
    for (int i = 0; i < n; ++i) {
        auto* chart = new QCustomPlot(panel_);
        chart->setObjectName(QStringLiteral("Chart%1").arg(i + 1));
        chart->setBackground(Qt::white);
        chart->axisRect()->setBackground(Qt::white);
        chart->legend->setVisible(false);
        // The charts share the panel's height, however many there are: a
        // chart's own minimum would make the window taller than the screen.
        chart->setMinimumSize(60, 20);
        layout_->addWidget(chart, 1);
        charts_.push_back(chart);
    }
}

void TLiveCharts::Setup(const std::vector<Channel>& channels, const QString& displayUnit) {
    series_.clear();
    std::vector<int> placed(charts_.size(), 0);
    for (QCustomPlot* c : charts_) {
        c->clearGraphs();
        c->setVisible(true);
        c->xAxis->setLabel(QString());
        c->yAxis->setLabel(QString());
        c->legend->setVisible(true);
        PlaceLegendAbovePlot(c);
        c->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    }
    if (!charts_.empty()) charts_.back()->xAxis->setLabel(QStringLiteral("Time (%1)").arg(displayUnit));
    for (const Channel& ch : channels) {
        const int k = std::clamp(ch.ChartNo, 0, static_cast<int>(charts_.size()) - 1);
        if (k < 0) {
            series_.push_back(nullptr);
            continue;
        }
        QCustomPlot* c = charts_[static_cast<std::size_t>(k)];
        QCPGraph* g = c->addGraph();
        g->setName(ch.Item);
        g->setPen(QPen(SeriesColour(placed[static_cast<std::size_t>(k)]++), 1));
        g->setAdaptiveSampling(true);
        if (c->yAxis->label().isEmpty()) c->yAxis->setLabel(ch.Unit);
        series_.push_back(g);
    }
    QueueReplot();
}

void TLiveCharts::ClearSeries() {
    for (QCPGraph* g : series_)
        if (g) g->data()->clear();
    QueueReplot();
}

void TLiveCharts::AddPoints(int channel, const std::vector<double>& x, const std::vector<double>& y) {
    if (channel < 0 || channel >= SeriesCount() || !series_[static_cast<std::size_t>(channel)]) return;
    series_[static_cast<std::size_t>(channel)]->addData(QVector<double>(x.begin(), x.end()),
                                                        QVector<double>(y.begin(), y.end()), true);
}

void TLiveCharts::QueueReplot() {
    for (QCustomPlot* c : charts_) {
        c->rescaleAxes(true);
        c->replot(QCustomPlot::rpQueuedReplot);
    }
}

} // namespace dravelin
