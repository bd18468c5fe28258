/*
 * Converts the series colour and pen-style types to their Qt equivalents channel by channel. Alpha
 * is not carried in either direction.
 */
#include "analysis/main/dialogs/QtLooks.h"

using velmora::TColor;
using velmora::TPenStyle;

QColor ToQColor(TColor c) {
    return QColor(velmora::ColorRed(c), velmora::ColorGreen(c), velmora::ColorBlue(c));
}
TColor FromQColor(const QColor& c) {
    return velmora::MakeColor(c.red(), c.green(), c.blue());
}

Qt::PenStyle ToQtPen(TPenStyle s) {
    switch (s) {
    case TPenStyle::Dash:
        return Qt::DashLine;
    case TPenStyle::Dot:
        return Qt::DotLine;
    case TPenStyle::DashDot:
        return Qt::DashDotLine;
    case TPenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case TPenStyle::Clear:
        return Qt::NoPen;
    case TPenStyle::Solid:
        break;
    }
    // Solid, and any value outside the listed cases, comes out as a solid line.
    return Qt::SolidLine;
}
