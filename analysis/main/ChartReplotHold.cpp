#include "analysis/main/ChartReplotHold.h"

#include <QCoreApplication>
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

ReplotsHeld::ReplotsHeld(QCustomPlot* plot)
    : plot_(plot && !(plot->*ReplotFlags::Replotting()) ? plot : nullptr) {
    if (plot_) plot_->*ReplotFlags::Replotting() = true;
}

ReplotsHeld::~ReplotsHeld() {
    if (!plot_) return;
    // A queued replot is a queued call of the plot's replot slot: the one
    // replot below stands for them all.
    QCoreApplication::removePostedEvents(plot_, QEvent::MetaCall);
    plot_->*ReplotFlags::Replotting() = false;
    plot_->*ReplotFlags::Queued() = false;
    // A chart hidden by then has nothing to show: it draws at its next
    // replot (what shows it asks for one).
    if (plot_->isVisible()) plot_->replot();
}

} // namespace velmora
