#pragma once
// Charts of windows that are not shown yet put their replots off until they
// are first shown: a program that makes all its windows at start would
// otherwise draw every hidden chart into paint buffers of a provisional
// size, only to throw them away when the window gets its real size.
class QCustomPlot;
class QWidget;

namespace velmora {

// Replots asked of plot (queued, or from its own resizing) are skipped
// until plot is first shown; then it replots once, at its shown size.
// A plot already visible is left alone.
void HoldReplotsUntilShown(QCustomPlot* plot);

// The same for every chart of window while it is hidden (a window made
// after the others).
void HoldWindowChartsUntilShown(QWidget& window);

// The same for every chart inside owner's child windows that are hidden
// now (owner's own charts are left alone).
void HoldHiddenWindowsCharts(QWidget& owner);

// While it lives, replots asked of plot (queued ones, the one its
// constructor queued included, and those of its resizing) are skipped;
// at its end plot replots once if it is visible (a hidden one draws at its
// next replot). A window that sets its chart up step by step as it is
// first shown draws it once, at its final size, before the first paint.
// A plot already held is left alone.
class ReplotsHeld {
  public:
    explicit ReplotsHeld(QCustomPlot* plot);
    ~ReplotsHeld();
    ReplotsHeld(const ReplotsHeld&) = delete;
    ReplotsHeld& operator=(const ReplotsHeld&) = delete;

  private:
    QCustomPlot* plot_;
};

} // namespace velmora
