#include "ChartLegend.h"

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

    if (QCPLayoutInset* inset = chart->axisRect() ? chart->axisRect()->insetLayout() : nullptr) {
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
