#pragma once
// The tables' pop-up menu, one for every grid of the programs: "コピー(&C)"
// copies the selected cells, "表のコピー(&T)" the whole table, cells joined
// by TAB and every row ended by CR LF, as Unicode text on the clipboard.
#include <QString>

class QMenu;
class QTableView;

namespace coreui {

// Gives view the menu on its context-menu request (the view's context-menu
// policy becomes Qt::CustomContextMenu). Once per view; the menu is a
// child of the view.
void AttachGridCopyMenu(QTableView* view);

// The menu attached to view, or nullptr.
QMenu* GridCopyMenuOf(const QTableView* view);

// What the two entries copy. The selection: the block its cells span
// (cells of the block not selected stay empty), or the current cell when
// none is selected. The table: the shown header row and column too, when
// the view shows them; hidden rows and columns are left out.
QString GridSelectionText(const QTableView* view);
QString GridTableText(const QTableView* view);

} // namespace coreui
