/*
 * Renders an SVG file into a transparent image that fits inside size with its aspect ratio kept;
 * an invalid file or an empty fitted size gives a null image.
 */
#include "analysis/main/SvgIconImage.h"

#include <QPainter>
#include <QSvgRenderer>

namespace velmora {

QImage DrawSvgIcon(const QString& file, const QSize& size) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) return {};
    QSize actual = renderer.defaultSize();
    if (!actual.isNull()) actual.scale(size, Qt::KeepAspectRatio);
    if (actual.isEmpty()) return {};
    QImage img(actual, QImage::Format_ARGB32_Premultiplied);
    img.fill(0x00000000);
    QPainter p(&img);
    renderer.render(&p);
    p.end();
    return img;
}

} // namespace velmora
