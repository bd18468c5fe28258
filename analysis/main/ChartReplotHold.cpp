#include "analysis/main/ChartReplotHold.h"

#include <QEvent>
#include <QObject>
#include <qcustomplot.h>

namespace velmora {
namespace {

// The chart's flags of a replot under way and of a queued one. While the
// first is set, replot() returns at once; the second is cleared with it, or
// queued replots would wait for a timer that already fired.
struct ReplotFlags : QCustomPlot {
    static bool QCustomPlot::*Replotting() { return &ReplotFlags::mReplotting; }
    static bool QCustomPlot::*Queued() { return &ReplotFlags::mReplotQueued; }
};

class Hold : public QObject {
  public:
    explicit Hold(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        plot_->*ReplotFlags::Replotting() = true;
        plot_->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == plot_ && event->type() == QEvent::Show) {
            plot_->removeEventFilter(this);
            plot_->*ReplotFlags::Replotting() = false;
            plot_->*ReplotFlags::Queued() = false;
            // Shown: the geometry is final, so the buffers are made once.
            plot_->replot();
            deleteLater();
        }
        return false;
    }

  private:
    QCustomPlot* plot_;
};

} // namespace

void HoldReplotsUntilShown(QCustomPlot* plot) {
    if (!plot || plot->isVisible() || plot->*ReplotFlags::Replotting()) return;
    new Hold(plot);
}

void HoldWindowChartsUntilShown(QWidget& window) {
    if (window.isVisible()) return;
    for (QCustomPlot* plot : window.findChildren<QCustomPlot*>())
        if (plot->window() == &window) HoldReplotsUntilShown(plot);
}

void HoldHiddenWindowsCharts(QWidget& owner) {
    for (QCustomPlot* plot : owner.findChildren<QCustomPlot*>())
        if (plot->window() != &owner && !plot->window()->isVisible()) HoldReplotsUntilShown(plot);
}

} // namespace velmora
