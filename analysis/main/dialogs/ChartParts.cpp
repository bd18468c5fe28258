/*
 * Builds get/set closure pairs over QCustomPlot parts, so the dialogs can read and change a font
 * with its colour, or a pen, on the live chart without knowing which part it is. Each binding
 * captures the raw element pointer, so it can be used only while that element exists. ChartTitle
 * finds or creates the title element. The axis mode helpers keep the automatic and zoomed flags as
 * dynamic Qt properties on the axis object.
 */
#include "analysis/main/dialogs/ChartParts.h"

#include <qcustomplot.h>

namespace chartdlg {

namespace {
// Dynamic property names on the axis QObject. A property that was never set reads back as an
// invalid QVariant.
constexpr const char* kAutomatic = "chartAutomatic";
constexpr const char* kZoomed = "chartZoomed";
} // namespace

FontBinding AxisTitleFont(QCPAxis* axis) {
    return {[axis] {
                return TextStyle{axis->labelFont(), axis->labelColor()};
            },
            [axis](const TextStyle& s) {
                axis->setLabelFont(s.font);
                axis->setLabelColor(s.color);
            }};
}

FontBinding AxisLabelFont(QCPAxis* axis) {
    return {[axis] {
                return TextStyle{axis->tickLabelFont(), axis->tickLabelColor()};
            },
            [axis](const TextStyle& s) {
                axis->setTickLabelFont(s.font);
                axis->setTickLabelColor(s.color);
            }};
}

FontBinding LegendFont(QCPLegend* legend) {
    return {[legend] {
                return TextStyle{legend->font(), legend->textColor()};
            },
            [legend](const TextStyle& s) {
                legend->setFont(s.font);
                legend->setTextColor(s.color);
                // Items copy the legend's font when they are made; later
                // changes must reach them too.
                for (int i = 0; i < legend->itemCount(); ++i) {
                    legend->item(i)->setFont(s.font);
                    legend->item(i)->setTextColor(s.color);
                }
            }};
}

FontBinding TitleFont(QCPTextElement* title) {
    return {[title] {
                return TextStyle{title->font(), title->textColor()};
            },
            [title](const TextStyle& s) {
                title->setFont(s.font);
                title->setTextColor(s.color);
            }};
}

PenBinding TickPen(QCPAxis* axis) {
    return {[axis] { return axis->tickPen(); }, [axis](const QPen& p) { axis->setTickPen(p); }};
}

PenBinding MinorTickPen(QCPAxis* axis) {
    return {[axis] { return axis->subTickPen(); }, [axis](const QPen& p) { axis->setSubTickPen(p); }};
}

// The grid is a separate object owned by the axis, and the binding reaches it through the axis on
// each call.
PenBinding GridPen(QCPAxis* axis) {
    return {[axis] { return axis->grid()->pen(); }, [axis](const QPen& p) { axis->grid()->setPen(p); }};
}

PenBinding LegendFramePen(QCPLegend* legend) {
    return {[legend] { return legend->borderPen(); }, [legend](const QPen& p) { legend->setBorderPen(p); }};
}

QCPTextElement* ChartTitle(QCustomPlot* chart) {
    QCPLayoutGrid* layout = chart->plotLayout();
    // The first text element anywhere in the layout counts as the title, so a second call returns
    // the element the first call created.
    for (int i = 0; i < layout->elementCount(); ++i)
        if (auto* t = qobject_cast<QCPTextElement*>(layout->elementAt(i))) return t;
    // Inserting row 0 pushes the existing rows down, which puts the title above the plot. The new
    // element uses the chart font's family at 14 points.
    layout->insertRow(0);
    auto* title = new QCPTextElement(chart, QString(), QFont(chart->font().family(), 14));
    layout->addElement(0, 0, title);
    return title;
}

bool AxisAutomatic(const QCPAxis* axis) {
    const QVariant v = axis->property(kAutomatic);
    return v.isValid() ? v.toBool() : true;
}

void SetAxisAutomatic(QCPAxis* axis, bool automatic) {
    // Choosing a mode always clears zoomed, and zooming always clears automatic, so once either
    // setter has run the two flags are never both true.
    axis->setProperty(kAutomatic, automatic);
    axis->setProperty(kZoomed, false);
}

void SetAxisZoomed(QCPAxis* axis) {
    axis->setProperty(kAutomatic, false);
    axis->setProperty(kZoomed, true);
}

bool AxisZoomed(const QCPAxis* axis) {
    // An unset property reads as false, because toBool of an invalid QVariant is false.
    return axis->property(kZoomed).toBool();
}

} // namespace chartdlg
