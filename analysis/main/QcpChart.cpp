#include "QcpChart.h"

#include <QCoreApplication>
#include <algorithm>
#include <qcustomplot.h>

using namespace velmora;

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

namespace {
Qt::PenStyle ToQtPen(TPenStyle s) {
    switch (s) {
    case TPenStyle::Dash: return Qt::DashLine;
    case TPenStyle::Dot: return Qt::DotLine;
    case TPenStyle::DashDot: return Qt::DashDotLine;
    case TPenStyle::DashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::Clear: return Qt::NoPen;
    case TPenStyle::Solid: break;
    }
    return Qt::SolidLine;
}

QCPScatterStyle::ScatterShape ToShape(TSeriesPointerStyle s) {
    switch (s) {
    case TSeriesPointerStyle::Rectangle: return QCPScatterStyle::ssSquare;
    case TSeriesPointerStyle::Circle: return QCPScatterStyle::ssCircle;
    case TSeriesPointerStyle::Triangle: return QCPScatterStyle::ssTriangle;
    case TSeriesPointerStyle::DownTriangle: return QCPScatterStyle::ssTriangleInverted;
    case TSeriesPointerStyle::Cross: return QCPScatterStyle::ssPlus;
    case TSeriesPointerStyle::DiagCross: return QCPScatterStyle::ssCross;
    case TSeriesPointerStyle::Star: return QCPScatterStyle::ssStar;
    case TSeriesPointerStyle::Diamond: return QCPScatterStyle::ssDiamond;
    case TSeriesPointerStyle::SmallDot: return QCPScatterStyle::ssDot;
    case TSeriesPointerStyle::Nothing: break;
    }
    return QCPScatterStyle::ssNone;
}

QFont MakeFont(const TFontSpec& f) {
    QFont q(QString::fromStdString(f.Name));
    q.setPointSize(std::max(1, f.Size));
    return q;
}
} // namespace

QcpChart::QcpChart(QCustomPlot* plot) : plot_(plot) {
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QString(), QFont("Arial", 14));
    plot_->plotLayout()->addElement(0, 0, title_);
    plot_->legend->setVisible(true);
    plot_->yAxis2->setVisible(false);
    plot_->setNoAntialiasingOnDrag(true);
}

void QcpChart::SetCurveCount(int n) {
    while (static_cast<int>(graphs_.size()) > n) {
        plot_->removeGraph(graphs_.back());
        graphs_.pop_back();
    }
    while (static_cast<int>(graphs_.size()) < n) {
        QCPGraph* g = plot_->addGraph(plot_->xAxis, plot_->yAxis);
        g->setName(" ");
        graphs_.push_back(g);
    }
}

void QcpChart::UpdateCurve(int k, const TLineSeries& s) {
    QCPGraph* g = graphs_.at(static_cast<std::size_t>(k));
    g->setVisible(s.Active);
    g->setName(QString::fromStdString(s.Title));
    g->setValueAxis(s.Look.VertAxis == TVertAxis::Right ? plot_->yAxis2 : plot_->yAxis);
    QPen pen(ToQColor(s.Look.Color));
    pen.setWidth(std::max(1, s.Look.Width));
    pen.setStyle(ToQtPen(s.Look.Style));
    g->setPen(pen);
    g->setLineStyle(s.Look.Style == TPenStyle::Clear ? QCPGraph::lsNone : QCPGraph::lsLine);
    QCPScatterStyle marker(ToShape(s.Look.PointerStyle), 2.0 * s.Look.PointerSize);
    if (s.Look.PointerPen) {
        QPen mp(ToQColor(s.Look.PointerPen->Color));
        mp.setWidth(std::max(1, s.Look.PointerPen->Width));
        marker.setPen(mp);
    }
    if (s.Look.PointerBrush) marker.setBrush(ToQColor(s.Look.PointerBrush->Color));
    g->setScatterStyle(marker);
    // Points go in as one block of key-value pairs (no per-point objects
    // and no intermediate key and value vectors); sorted keys need no sorting.
    const std::size_t n = std::min(s.X.size(), s.Y.size());
    const bool sorted = std::is_sorted(s.X.begin(), s.X.begin() + static_cast<std::ptrdiff_t>(n));
    QCPGraphDataContainer& data = *g->data();
    if (sorted && data.size() == static_cast<int>(n)) {
        // The next burst of the same length: overwrite the points in place.
        auto it = data.begin();
        // Plain member stores: the library's constructor is not inlined.
        for (std::size_t i = 0; i < n; ++i, ++it) {
            it->key = s.X[i];
            it->value = s.Y[i];
        }
        return;
    }
    QVector<QCPGraphData> pts(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
        pts[static_cast<qsizetype>(i)].key = s.X[i];
        pts[static_cast<qsizetype>(i)].value = s.Y[i];
    }
    data.set(pts, sorted);
}

void QcpChart::SetVerticalAxisTitles(const std::string& left, const std::string& right) {
    plot_->yAxis->setLabel(QString::fromStdString(left));
    plot_->yAxis2->setLabel(QString::fromStdString(right));
}

void QcpChart::Replot() {
    bool right = false;
    for (QCPGraph* g : graphs_)
        if (g->visible() && g->valueAxis() == plot_->yAxis2) right = true;
    plot_->yAxis2->setVisible(right || !plot_->yAxis2->label().isEmpty());
    plot_->rescaleAxes(true);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void QcpChart::ProcessMessages() { QCoreApplication::processEvents(); }

void QcpChart::SetChartTitle(const QString& title) { title_->setText(title); }
QString QcpChart::ChartTitle() const { return title_->text(); }

void QcpChart::ApplyGraphFormat(const TGraphFormat& g) {
    title_->setFont(MakeFont(g.Title));
    title_->setTextColor(ToQColor(g.Title.Color));
    QCPAxis* axes[4] = {plot_->xAxis, plot_->xAxis2, plot_->yAxis, plot_->yAxis2};
    for (int i = 0; i < 4; ++i) {
        const TAxisFormat& a = g.Axes[static_cast<std::size_t>(i)];
        QCPAxis* ax = axes[i];
        ax->setLabelFont(MakeFont(a.TitleFont));
        ax->setLabelColor(ToQColor(a.TitleFont.Color));
        ax->setTickLabelFont(MakeFont(a.LabelsFont));
        ax->setTickLabelColor(ToQColor(a.LabelsFont.Color));
        ax->setTickLengthOut(a.TickLength);
        ax->setTickLengthIn(a.TickInnerLength);
        ax->setTickPen(QPen(ToQColor(a.TickColor), std::max(1, a.TickWidth)));
        ax->setSubTickLengthOut(a.MinorTickLength);
        ax->setSubTickPen(QPen(ToQColor(a.MinorTickColor), std::max(1, a.MinorTickWidth)));
        ax->setSubTicks(a.MinorTickCount > 0);
    }
    const TLegendFormat& l = g.Legend;
    QCPLegend* lg = plot_->legend;
    lg->setVisible(l.Visible);
    QFont lf = lg->font();
    lf.setPointSize(std::max(1, l.FontSize));
    lg->setFont(lf);
    lg->setTextColor(ToQColor(l.FontColor));
    lg->setBorderPen(l.FrameVisible ? QPen(ToQColor(l.FrameColor), std::max(1, l.FrameWidth)) : Qt::NoPen);
    QCPLayoutInset* inset = plot_->axisRect()->insetLayout();
    const int idx = inset->elements(false).indexOf(lg);
    if (idx >= 0) {
        if (l.CustomPosition) {
            inset->setInsetPlacement(idx, QCPLayoutInset::ipFree);
            inset->setInsetRect(idx, QRectF(l.Left / 100.0, l.Top / 100.0, 0.2, 0.2));
        } else {
            inset->setInsetPlacement(idx, QCPLayoutInset::ipBorderAligned);
            Qt::Alignment al = Qt::AlignTop | Qt::AlignHCenter;
            if (l.Alignment == laLeft) al = Qt::AlignLeft | Qt::AlignVCenter;
            if (l.Alignment == laRight) al = Qt::AlignRight | Qt::AlignVCenter;
            if (l.Alignment == laBottom) al = Qt::AlignBottom | Qt::AlignHCenter;
            inset->setInsetAlignment(idx, al);
        }
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}
