#pragma once
// The body of a dialog in a scroll area that is as large as its contents
// while the screen has room for them, and no taller than the screen leaves
// for it otherwise (the contents then scroll), so that the buttons kept
// outside the area stay in view on a screen of 1024 × 768.
#include <QScrollArea>

class QBoxLayout;
class QTabWidget;

namespace coreui {

class FittingScrollArea : public QScrollArea {
  public:
    // body: the contents (owned by the area from here).
    explicit FittingScrollArea(QWidget* body, QWidget* parent = nullptr);

    // Pixels of the screen's height the window keeps for what lies outside
    // the area: its title bar, the rows above and below the area.
    int Reserve = 160;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Puts every item of layout `from` (the dialog's body) into a fitting
// scroll area and that area into `from`'s place: the caller then adds the
// rows that must stay in view (the buttons, the status bar) to `from`.
FittingScrollArea* MoveIntoFittingScrollArea(QBoxLayout* from, int reserve);

// Gives tabs the height of the page in front only (a tab widget otherwise
// takes the height of its tallest page; the width stays the widest page's),
// and a window shown around it takes its new size when the page changes.
void FollowCurrentPage(QTabWidget* tabs);

// Sizes a window to its contents, as large as its screen's room allows
// (QWidget::adjustSize keeps a window within two thirds of the screen, so
// that a page a fitting scroll area could show whole would scroll).
void FitWindowToContents(QWidget& window);

// The shown window of `inside` fitted to its contents and kept on its
// screen once the events of the present change are handled: after pages or
// rows were shown or hidden.
void FitShownWindowSoon(QWidget* inside);

// Before a window is shown again: where it was left or sized so that part
// of it, its title bar above all, lies off its screen, it is made to fit
// and moved onto it. A window shown for the first time is placed by Qt.
void KeepOnScreen(QWidget& window);

} // namespace coreui
