#pragma once
// Handles on the parts of a QCustomPlot that the chart dialogs edit in place:
// a text's font with its colour, a pen, the chart title, and the axis
// settings that QCustomPlot does not keep itself.
#include <QColor>
#include <QFont>
#include <QPen>

#include <functional>

class QCPAxis;
class QCPLegend;
class QCPTextElement;
class QCustomPlot;

namespace chartdlg {

// A chart text's look: the font and the colour it is drawn in.
struct TextStyle {
    QFont font;
    QColor color = Qt::black;
    bool operator==(const TextStyle&) const = default;
};

// A chart element's font, edited where it lives: get reads it, set changes
// it on the chart at once.
struct FontBinding {
    std::function<TextStyle()> get;
    std::function<void(const TextStyle&)> set;
    explicit operator bool() const { return get && set; }
};

// A chart element's pen, edited where it lives.
struct PenBinding {
    std::function<QPen()> get;
    std::function<void(const QPen&)> set;
    explicit operator bool() const { return get && set; }
};

FontBinding AxisTitleFont(QCPAxis* axis);
FontBinding AxisLabelFont(QCPAxis* axis);
FontBinding LegendFont(QCPLegend* legend);
FontBinding TitleFont(QCPTextElement* title);

PenBinding TickPen(QCPAxis* axis);
PenBinding MinorTickPen(QCPAxis* axis);
PenBinding GridPen(QCPAxis* axis);
PenBinding LegendFramePen(QCPLegend* legend);

// The chart title: a text element in a row of its own above the plot,
// created (empty, one line) on first use.
QCPTextElement* ChartTitle(QCustomPlot* chart);

// Whether the axis takes its range from the data (true until set).
bool AxisAutomatic(const QCPAxis* axis);
// Sets the range mode by the user's choice (axis dialog, time-axis window):
// the axis is no longer zoomed.
void SetAxisAutomatic(QCPAxis* axis, bool automatic);
// A range set by zooming or dragging the chart: manual until the data
// change, while a range chosen in the axis dialog stays for every file.
void SetAxisZoomed(QCPAxis* axis);
bool AxisZoomed(const QCPAxis* axis);

} // namespace chartdlg
