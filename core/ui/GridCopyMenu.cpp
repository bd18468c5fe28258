#include "GridCopyMenu.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

#include <algorithm>

namespace coreui {

namespace {

QString Block(const QAbstractItemModel* m, int top, int bottom, int left, int right) {
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) text += QLatin1Char('\t');
            text += m->data(m->index(r, c)).toString();
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace

QString GridSelectionText(const QTableView* view) {
    const QAbstractItemModel* m = view->model();
    const QItemSelectionModel* sel = view->selectionModel();
    if (!m || !sel) return {};
    const QModelIndexList cells = sel->selectedIndexes();
    if (cells.isEmpty()) {
        const QModelIndex cur = sel->currentIndex();
        return cur.isValid() ? Block(m, cur.row(), cur.row(), cur.column(), cur.column()) : QString();
    }
    int top = cells.first().row(), bottom = top, left = cells.first().column(), right = left;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row()), bottom = std::max(bottom, i.row());
        left = std::min(left, i.column()), right = std::max(right, i.column());
    }
    return Block(m, top, bottom, left, right);
}

QString GridTableText(const QTableView* view) {
    const QAbstractItemModel* m = view->model();
    if (!m || m->rowCount() == 0 || m->columnCount() == 0) return {};
    return Block(m, 0, m->rowCount() - 1, 0, m->columnCount() - 1);
}

void AttachGridCopyMenu(QTableView* view) {
    if (!view || view->property("gridCopyMenu").toBool()) return;
    view->setProperty("gridCopyMenu", true);
    auto* menu = new QMenu(view);
    QAction* copy = menu->addAction(QStringLiteral("コピー(&C)"));
    QAction* copyAll = menu->addAction(QStringLiteral("表のコピー(&T)"));
    QObject::connect(copy, &QAction::triggered, view,
                     [view] { QApplication::clipboard()->setText(GridSelectionText(view)); });
    QObject::connect(copyAll, &QAction::triggered, view,
                     [view] { QApplication::clipboard()->setText(GridTableText(view)); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view, menu](const QPoint& pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
}

} // namespace coreui
