/*
 * Builds the tables' copy menu and the two texts it puts on the clipboard. AttachGridCopyMenu
 * creates the menu as a named child of the view, which GridCopyMenuOf finds again, so attaching
 * twice adds nothing. Both text builders read the model's display text and share AppendRow, so
 * every row, the last included, ends in CR LF.
 */
#include "core/ui/GridCopyMenu.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <set>

namespace coreui {

namespace {

constexpr const char* kMenuName = "GridCopyMenu";

QString CellText(const QAbstractItemModel* m, int row, int col) {
    return m->data(m->index(row, col), Qt::DisplayRole).toString();
}

void AppendRow(QString& out, const QStringList& cells) {
    out += cells.join(QLatin1Char('\t'));
    out += QLatin1String("\r\n");
}

} // namespace

QString GridSelectionText(const QTableView* view) {
    const QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m) return {};
    QModelIndexList cells;
    if (const QItemSelectionModel* sel = view->selectionModel()) cells = sel->selectedIndexes();
    if (cells.isEmpty()) {
        const QModelIndex cur = view->currentIndex();
        if (!cur.isValid()) return {};
        cells << cur;
    }
    // The sentinels are always replaced, since cells holds at least one index here. The block runs
    // from the smallest to the largest selected row and column; chosen says which of its cells
    // were selected. Selecting (0,0) and (1,2) gives two rows of three cells, the second being two
    // tabs then the text at (1,2).
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    std::set<std::pair<int, int>> chosen;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
        chosen.insert({i.row(), i.column()});
    }
    QString out;
    for (int r = top; r <= bottom; ++r) {
        QStringList row;
        for (int c = left; c <= right; ++c)
            row << (chosen.count({r, c}) ? CellText(m, r, c) : QString());
        AppendRow(out, row);
    }
    return out;
}

QString GridTableText(const QTableView* view) {
    const QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m) return {};
    const int rows = m->rowCount(), cols = m->columnCount();
    const bool hHeader = view->horizontalHeader() && !view->horizontalHeader()->isHidden();
    const bool vHeader = view->verticalHeader() && !view->verticalHeader()->isHidden();
    std::vector<int> shownCols;
    for (int c = 0; c < cols; ++c)
        if (!view->isColumnHidden(c)) shownCols.push_back(c);
    QString out;
    // A capacity guess of eight characters a cell, to limit reallocation while appending; the text
    // may be longer or shorter.
    out.reserve(static_cast<qsizetype>(rows + 1) * static_cast<qsizetype>(shownCols.size() + 1) * 8);
    if (hHeader) {
        QStringList row;
        // An empty corner cell keeps the header texts above their columns when the row headers are
        // shown as well.
        if (vHeader) row << QString();
        for (int c : shownCols)
            row << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        AppendRow(out, row);
    }
    for (int r = 0; r < rows; ++r) {
        if (view->isRowHidden(r)) continue;
        QStringList row;
        // Row headers come from the model's row index, so rows after a hidden one keep their own
        // header text.
        if (vHeader) row << m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
        for (int c : shownCols)
            row << CellText(m, r, c);
        AppendRow(out, row);
    }
    return out;
}

QMenu* GridCopyMenuOf(const QTableView* view) {
    return view ? view->findChild<QMenu*>(QLatin1String(kMenuName), Qt::FindDirectChildrenOnly) : nullptr;
}

void AttachGridCopyMenu(QTableView* view) {
    // A view that already has the menu is left alone, so repeated calls do not stack menus or
    // connections.
    if (!view || GridCopyMenuOf(view)) return;
    auto* menu = new QMenu(view);
    menu->setObjectName(QLatin1String(kMenuName));
    QAction* copy = menu->addAction(QStringLiteral("コピー(&C)"));
    QAction* copyAll = menu->addAction(QStringLiteral("表のコピー(&T)"));
    // The view is the context of each connection, so they end when the view is destroyed; the
    // menu, as its child, goes with it.
    QObject::connect(copy, &QAction::triggered, view,
                     [view] { QGuiApplication::clipboard()->setText(GridSelectionText(view)); });
    QObject::connect(copyAll, &QAction::triggered, view,
                     [view] { QGuiApplication::clipboard()->setText(GridTableText(view)); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [view, menu](const QPoint& pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
}

} // namespace coreui
