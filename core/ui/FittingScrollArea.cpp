#include "core/ui/FittingScrollArea.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace coreui {

FittingScrollArea::FittingScrollArea(QWidget* body, QWidget* parent) : QScrollArea(parent) {
    setWidget(body);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents' hints change as pages are shown and lists filled.
    body->installEventFilter(this);
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* e) {
    if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, e);
}

QSize FittingScrollArea::sizeHint() const {
    const QWidget* body = widget();
    if (!body) return QScrollArea::sizeHint();
    const QSize content = body->sizeHint().expandedTo(body->minimumSizeHint());
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int room = s ? s->availableGeometry().height() - Reserve : content.height();
    const int h = std::min(content.height(), std::max(room, 120));
    // Room for the vertical bar whenever the contents scroll.
    const int w = content.width() + (h < content.height() ? verticalScrollBar()->sizeHint().width() : 0);
    return {w + 2 * frameWidth(), h + 2 * frameWidth()};
}

QSize FittingScrollArea::minimumSizeHint() const {
    const QWidget* body = widget();
    if (!body) return QScrollArea::minimumSizeHint();
    const QSize least = body->minimumSizeHint();
    return {least.width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            std::min(least.height(), 120) + 2 * frameWidth()};
}

FittingScrollArea* MoveIntoFittingScrollArea(QBoxLayout* from, int reserve) {
    QWidget* owner = from->parentWidget();
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    while (from->count() > 0) {
        const int stretch = from->stretch(0);
        QLayoutItem* item = from->takeAt(0);
        if (QWidget* w = item->widget()) {
            inner->addWidget(w, stretch);
            delete item;
        } else if (QLayout* l = item->layout()) {
            l->setParent(nullptr);
            inner->addLayout(l, stretch);
        } else {
            inner->addItem(item);
        }
    }
    auto* area = new FittingScrollArea(body, owner);
    area->Reserve = reserve;
    from->addWidget(area, 1);
    return area;
}

void FollowCurrentPage(QTabWidget* tabs) {
    const auto apply = [tabs](int current) {
        for (int i = 0; i < tabs->count(); ++i) {
            // The width stays that of the widest page: the window does not
            // jump sideways from page to page.
            tabs->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                           i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
        tabs->updateGeometry();
        FitShownWindowSoon(tabs);
    };
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, apply);
    apply(tabs->currentIndex());
}

void FitWindowToContents(QWidget& window) {
    window.ensurePolished();
    // Layouts above a row shown or hidden learn of it only as their posted
    // requests arrive, and the layouts keep their items' hints: every hint
    // is taken afresh now.
    for (QWidget* w : window.findChildren<QWidget*>())
        w->updateGeometry();
    for (QLayout* l : window.findChildren<QLayout*>())
        l->invalidate();
    if (QLayout* l = window.layout()) l->activate();
    QSize size = window.sizeHint().expandedTo(window.minimumSizeHint());
    if (!size.isValid()) return;
    if (const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        // The frame's margins as last shown (none before that).
        const int extraW = window.frameGeometry().width() - window.geometry().width();
        const int extraH = window.frameGeometry().height() - window.geometry().height();
        const QRect room = s->availableGeometry();
        size = size.boundedTo(QSize(room.width() - extraW, room.height() - extraH));
    }
    window.resize(size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize()));
}

void FitShownWindowSoon(QWidget* inside) {
    // Once the change is through: a page or a row may be hidden or shown
    // by the same step.
    QTimer::singleShot(0, inside, [inside] {
        QWidget* w = inside->window();
        if (w && w->isVisible() && !w->isMaximized()) {
            FitWindowToContents(*w);
            KeepOnScreen(*w);
        }
    });
}

void KeepOnScreen(QWidget& window) {
    if (!window.testAttribute(Qt::WA_Moved) && !window.testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect room = s->availableGeometry();
    // The frame's margins as last shown (a title bar's guess before that).
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    const int top = std::max(inner.top() - outer.top(), 0);
    const int extraW = outer.width() - inner.width(), extraH = std::max(outer.height() - inner.height(), top);
    QSize size = window.size();
    size = size.boundedTo(QSize(room.width() - extraW, room.height() - extraH));
    size = size.expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    QPoint at = window.pos();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width() - extraW)));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height() - extraH)));
    if (at != window.pos()) window.move(at);
}

} // namespace coreui
