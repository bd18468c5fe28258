#include "analysis/main/dialogs/QtLooks.h"

using velmora::TPenStyle;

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
    return Qt::SolidLine;
}
