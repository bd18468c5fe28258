#include "analysis/main/dialogs/ChartLegend.h"

#include <qcustomplot.h>

namespace chartdlg {

namespace {

constexpr const char* kCustom = "legendCustomPosition";
constexpr const char* kLeft = "legendLeftPercent";
constexpr const char* kTop = "legendTopPercent";
constexpr const char* kAlign = "legendAlignment";
constexpr const char* kMaxRows = "legendMaxNumRows";
constexpr const char* kRows = "legendRows";
constexpr const char* kColumns = "legendColumns";

int Prop(const QCPLegend* l, const char* name, int fallback) {
    const QVariant v = l->property(name);
    return v.isValid() ? v.toInt() : fallback;
}

Qt::Alignment ToQt(LegendAlign a) {
    switch (a) {
    case LegendAlign::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case LegendAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LegendAlign::Bottom:
        return Qt::AlignBottom | Qt::AlignHCenter;
    case LegendAlign::Top:
        break;
    }
    return Qt::AlignTop | Qt::AlignHCenter;
}

// Takes the legend out of whatever layout holds it (the plot's inset
// layout or the row beside the plot) and drops the row it leaves empty.
void TakeLegend(QCustomPlot* chart, QCPLegend* l) {
    if (QCPLayout* holder = l->layout()) {
        holder->take(l);
        if (auto* row = dynamic_cast<QCPLayoutGrid*>(holder); row && row != chart->plotLayout()) {
            // The three-cell row made for the legend goes with it.
            if (QCPLayout* outer = row->layout()) {
                outer->remove(row);
                outer->simplify();
            }
        }
    }
}

// Puts the legend centred in a row of its own above or below the plot,
// which shrinks by the row's height: the legend never covers a curve.
void PlaceBesidePlot(QCustomPlot* chart, QCPLegend* l, bool above) {
    QCPLayoutGrid* grid = chart->plotLayout();
    QCPAxisRect* plot = chart->axisRect();
    int row = 0, col = 0;
    for (int i = 0; i < grid->elementCount(); ++i)
        if (grid->elementAt(i) == plot) grid->indexToRowCol(i, row, col);
    const int at = above ? row : row + 1;
    grid->insertRow(at);
    auto* band = new QCPLayoutGrid;
    grid->addElement(at, col, band);
    // Empty cells left and right take the spare width, so the legend is centred.
    band->expandTo(1, 3);
    band->addElement(0, 1, l);
    band->setColumnStretchFactors({1, 0.001, 1});
    band->setMargins(QMargins(0, above ? 0 : 4, 0, above ? 4 : 0));
    grid->setRowStretchFactor(at, 0.001);
}

} // namespace

LegendState GetLegendState(QCustomPlot* chart) {
    const QCPLegend* l = chart->legend;
    LegendState s;
    s.CustomPosition = Prop(l, kCustom, 0) != 0;
    s.LeftPercent = Prop(l, kLeft, 0);
    s.TopPercent = Prop(l, kTop, 0);
    s.Alignment = static_cast<LegendAlign>(Prop(l, kAlign, static_cast<int>(LegendAlign::Top)));
    s.MaxNumRows = Prop(l, kMaxRows, 1);
    s.Rows = Prop(l, kRows, 1);
    s.Columns = Prop(l, kColumns, 0);
    return s;
}

void SetLegendState(QCustomPlot* chart, const LegendState& s) {
    QCPLegend* l = chart->legend;
    l->setProperty(kCustom, s.CustomPosition ? 1 : 0);
    l->setProperty(kLeft, s.LeftPercent);
    l->setProperty(kTop, s.TopPercent);
    l->setProperty(kAlign, static_cast<int>(s.Alignment));
    l->setProperty(kMaxRows, s.MaxNumRows);
    l->setProperty(kRows, s.Rows);
    l->setProperty(kColumns, s.Columns);

    QCPLayoutInset* inset = chart->axisRect() ? chart->axisRect()->insetLayout() : nullptr;
    const bool beside =
        !s.CustomPosition && (s.Alignment == LegendAlign::Top || s.Alignment == LegendAlign::Bottom);
    if (inset && (beside || l->layout() != inset)) {
        // Top and bottom legends sit outside the plot; the others inside it.
        TakeLegend(chart, l);
        if (beside)
            PlaceBesidePlot(chart, l, s.Alignment == LegendAlign::Top);
        else
            inset->addElement(l, ToQt(s.Alignment));
    }
    if (inset && !beside) {
        for (int i = 0; i < inset->elementCount(); ++i) {
            if (inset->elementAt(i) != l) continue;
            if (s.CustomPosition) {
                inset->setInsetPlacement(i, QCPLayoutInset::ipFree);
                // Zero size: the legend takes its own size at that corner.
                inset->setInsetRect(i, QRectF(s.LeftPercent / 100.0, s.TopPercent / 100.0, 0, 0));
            } else {
                inset->setInsetPlacement(i, QCPLayoutInset::ipBorderAligned);
                inset->setInsetAlignment(i, ToQt(s.Alignment));
            }
        }
    }
    // Items fill a row left to right and wrap after Columns of them.
    l->setWrap(s.Columns > 0 ? s.Columns : 0);
    l->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

} // namespace chartdlg
