#pragma once
// A series' pen style (analysis/main/SeriesProperty.h) in Qt's terms: the
// chart draws with it and the item dialog shows it, so both draw a style
// the same way.
#include "analysis/main/SeriesProperty.h"

#include <Qt>

// Clear draws no line (Qt::NoPen).
Qt::PenStyle ToQtPen(velmora::TPenStyle s);
