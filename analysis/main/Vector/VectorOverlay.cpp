/*
 * A QCustomPlot layerable that holds the rotated samples and a reference to the settings, and
 * paints the vector picture in each redraw of the chart. Frame reads the axis rect and the axis
 * ranges at each call, so zooms and resizes move the picture without new samples. draw strokes the
 * arrows in batches clipped to the plot, then the base line, the north mark and the rotated "N".
 * While drawing is disabled, draw returns at once.
 */
#include "analysis/main/Vector/VectorOverlay.h"

#include <QLine>
#include <QVector>

#include <algorithm>

VectorOverlay::VectorOverlay(QCustomPlot* plot, const vectordisp::VectorSettings& settings)
    : QCPLayerable(plot, QString(), nullptr), set_(settings) {
    // It goes on the chart's "main" layer and starts hidden until the display shows it.
    setLayer(QStringLiteral("main"));
    setVisible(false);
}

void VectorOverlay::SetSamples(vectordisp::VectorSamples samples, double x0, double SI) {
    samples_ = std::move(samples);
    x0_ = x0;
    SI_ = SI;
}

QCPAxis* VectorOverlay::VectorAxis() const {
    // Right selects yAxis2; every other value selects the left yAxis.
    return set_.VectorAxis == velmora::TVertAxis::Right ? parentPlot()->yAxis2 : parentPlot()->yAxis;
}

vectordisp::VectorFrame VectorOverlay::Frame() const {
    QCPAxisRect* r = parentPlot()->axisRect();
    const QRect plot = r->rect();
    vectordisp::VectorFrame f;
    f.plot = {plot.left(), plot.top(), plot.width(), plot.height()};
    const QCPRange b = parentPlot()->xAxis->range(), a = VectorAxis()->range();
    f.bottom = {b.lower, b.upper};
    f.axis = {a.lower, a.upper};
    f.x0 = x0_;
    f.SI = SI_;
    return f;
}

vectordisp::VectorPicture VectorOverlay::Picture() const {
    return vectordisp::DrawVectors(samples_, Frame(), set_);
}

void VectorOverlay::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    // Antialiasing is off, so the integer pixel strokes fall on whole pixels.
    painter->setAntialiasing(false);
}

namespace {

QVector<QLine> Lines(const std::vector<vectordisp::Segment>& segments) {
    QVector<QLine> out;
    out.reserve(static_cast<qsizetype>(segments.size()));
    for (const vectordisp::Segment& s : segments)
        out.append(QLine(s.x1, s.y1, s.x2, s.y2));
    return out;
}

// Strokes per call of the painter: the arrows of a long burst go out in
// batches from one buffer of this size.
constexpr std::size_t kBatch = 8192;

} // namespace

void VectorOverlay::draw(QCPPainter* painter) {
    if (!enabled_) return;
    // A repaint never raises: whatever goes wrong leaves the chart as drawn.
    painter->save();
    // Any exception from the geometry or the painter is swallowed; the outer restore below still
    // runs, so no painter state is left behind.
    try {
        const vectordisp::VectorFrame f = Frame();
        const vectordisp::VectorPicture p = vectordisp::DrawVectorFrame(f, set_);
        painter->setPen(QPen(Qt::black, 1));
        QVector<QLine> lines;
        // One buffer is reused for every batch handed back by DrawArrows.
        lines.reserve(static_cast<qsizetype>(kBatch));
        // Arrows stay inside the plot: long ones at the edges would cross
        // the axis labels.
        painter->save();
        // IntersectClip keeps any clipping the painter already had.
        painter->setClipRect(parentPlot()->axisRect()->rect(), Qt::IntersectClip);
        vectordisp::DrawArrows(samples_, f, set_, kBatch, [&](const std::vector<vectordisp::Segment>& b) {
            lines.clear();
            for (const vectordisp::Segment& s : b)
                lines.append(QLine(s.x1, s.y1, s.x2, s.y2));
            painter->drawLines(lines);
        });
        // The clip ends here, so the base line, the north mark and the letter are not clipped to
        // the plot.
        painter->restore();
        if (p.hasBaseLine)
            painter->drawLine(QLine(p.baseLine.x1, p.baseLine.y1, p.baseLine.x2, p.baseLine.y2));
        if (!p.mark.empty()) {
            painter->setPen(QPen(Qt::black, 2));
            painter->drawLines(Lines(p.mark));
        }
        if (p.hasLetter) {
            QFont font = painter->font();
            // setPixelSize needs a positive size, and a FontSize of 0 would fail it.
            font.setPixelSize(std::max(1, p.letterHeight));
            painter->setFont(font);
            painter->translate(p.letterX, p.letterY);
            // letterAngleTenths is counter-clockwise while a positive Qt rotation turns clockwise,
            // hence the minus.
            painter->rotate(-p.letterAngleTenths / 10.0);
            // After the translate, the "N" is drawn top-left aligned at the letter's origin, in a
            // box 4 × 2 letter heights.
            painter->drawText(QRectF(0, 0, 4.0 * p.letterHeight, 2.0 * p.letterHeight),
                              Qt::AlignLeft | Qt::AlignTop, QStringLiteral("N"));
        }
    } catch (...) {
    }
    painter->restore();
}
