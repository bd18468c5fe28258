#pragma once
// A series' colour and pen style (analysis/main/SeriesProperty.h) in Qt's
// terms: the chart draws with them and the item dialog shows and picks them,
// so both turn them the same way.
#include "analysis/main/SeriesProperty.h"

#include <QColor>
#include <Qt>

QColor ToQColor(velmora::TColor c);
velmora::TColor FromQColor(const QColor& c);

// Clear draws no line (Qt::NoPen).
Qt::PenStyle ToQtPen(velmora::TPenStyle s);
