/*
 * Checks the copy menu that AttachGridCopyMenu puts on a table view. It has two entries: one
 * copies the selected block and one copies the whole table, both as tab-separated rows that each
 * end in CRLF on the clipboard. The menu is tried on a TStringGrid with a fixed header row and
 * column, and on a QStandardItemModel view whose horizontal header becomes the first copied row.
 */
#include "core/ui/GridCopyMenu.h"
#include "core/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns null when the view has no attached menu or when i is out of range, since QList::value
// gives a default for a bad index.
QAction* Entry(QTableView* v, int i) {
    QMenu* m = coreui::GridCopyMenuOf(v);
    return m ? m->actions().value(i) : nullptr;
}

TEST(GridCopyMenu, StringGridSelectionAndWholeTable) {
    TStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    const char* cells[3][3] = {{"", "A", "B"}, {"x", "1", "2"}, {"y", "3", "日本"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g.SetCell(c, r, QString::fromUtf8(cells[r][c]));
    coreui::AttachGridCopyMenu(&g);
    // Attaching twice must still leave one menu.
    coreui::AttachGridCopyMenu(&g); // once only
    EXPECT_EQ(g.findChildren<QMenu*>().size(), 1);
    ASSERT_TRUE(Entry(&g, 0));
    EXPECT_EQ(Entry(&g, 0)->text(), QStringLiteral("コピー(&C)"));
    EXPECT_EQ(Entry(&g, 1)->text(), QStringLiteral("表のコピー(&T)"));
    EXPECT_EQ(g.contextMenuPolicy(), Qt::CustomContextMenu);

    // The range is top 1, left 1, bottom 2, right 2, so the copy holds the body cells without the
    // fixed header row or column. The whole-table entry includes them, and the empty corner cell
    // gives the leading tab.
    g.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    Entry(&g, 0)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\t2\r\n3\t日本\r\n"));

    Entry(&g, 1)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\tA\tB\r\nx\t1\t2\r\ny\t3\t日本\r\n"));

    // Without a selection: the current cell.
    g.clearSelection();
    // With NoUpdate nothing gets selected, so the selection text falls back to the current cell,
    // row 2 column 1, which holds "3".
    g.setCurrentCell(2, 1, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(coreui::GridSelectionText(&g), QStringLiteral("3\r\n"));
}

TEST(GridCopyMenu, ModelViewWithHeaderRow) {
    QStandardItemModel m(2, 2);
    m.setHorizontalHeaderLabels({"No.", "T"});
    m.setItem(0, 0, new QStandardItem("1"));
    m.setItem(0, 1, new QStandardItem("8.5"));
    m.setItem(1, 0, new QStandardItem("2"));
    m.setItem(1, 1, new QStandardItem("7"));
    QTableView v;
    v.setModel(&m);
    v.verticalHeader()->hide();
    coreui::AttachGridCopyMenu(&v);
    // The hidden vertical header adds no column. A hidden column is left out of the text entirely.
    EXPECT_EQ(coreui::GridTableText(&v), QStringLiteral("No.\tT\r\n1\t8.5\r\n2\t7\r\n"));
    v.setColumnHidden(0, true);
    EXPECT_EQ(coreui::GridTableText(&v), QStringLiteral("T\r\n8.5\r\n7\r\n"));
    v.setColumnHidden(0, false);

    // A selection of separate cells copies the block they span.
    v.selectionModel()->select(m.index(0, 0), QItemSelectionModel::Select);
    v.selectionModel()->select(m.index(1, 1), QItemSelectionModel::Select);
    Entry(&v, 0)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\t\r\n\t7\r\n"));
}

} // namespace
