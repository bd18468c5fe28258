#pragma once
// The vector overlay on the main chart: a layerable drawn after the curves
// in every repaint, print and image, stroking the geometry of
// VectorGeometry. It holds the rotated components of the shown burst.
#include "analysis/main/Vector/VectorGeometry.h"

#include <qcustomplot.h>

class VectorOverlay : public QCPLayerable {
    Q_OBJECT
  public:
    // The settings are read at every repaint; not owned.
    VectorOverlay(QCustomPlot* plot, const vectordisp::VectorSettings& settings);

    // The components of the shown burst; sample i lies at x0 + i × SI.
    void SetSamples(vectordisp::VectorSamples samples, double x0, double SI);
    const vectordisp::VectorSamples& Samples() const { return samples_; }
    // The vertical axis the vector is scaled on.
    QCPAxis* VectorAxis() const;
    // Held back (false) while a dialog that redraws the chart is open.
    void SetDrawingEnabled(bool on) { enabled_ = on; }
    bool DrawingEnabled() const { return enabled_; }
    // Where the samples lie in the current axes and plot, and the picture
    // drawn there.
    vectordisp::VectorFrame Frame() const;
    vectordisp::VectorPicture Picture() const;

  protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

  private:
    const vectordisp::VectorSettings& set_;
    vectordisp::VectorSamples samples_;
    double x0_ = 0, SI_ = 1;
    bool enabled_ = true;
};
