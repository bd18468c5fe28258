#pragma once
// A series' look (analysis/main/SeriesProperty.h) in Qt's terms: the chart
// draws with these and the item dialog shows them, so both draw one look
// the same way.
#include "analysis/main/SeriesProperty.h"

#include <QColor>

QColor ToQColor(velmora::TColor c);
velmora::TColor FromQColor(const QColor& c);
// Clear draws no line (Qt::NoPen).
Qt::PenStyle ToQtPen(velmora::TPenStyle s);
