#pragma once
// The copy pop-up menu of result tables: "コピー(&C)" puts the selected
// cells on the clipboard, "表のコピー(&T)" the whole table; cells are
// separated by TAB and every row ends in CR LF.
class QAbstractItemModel;
class QItemSelectionModel;
class QString;
class QTableView;

namespace coreui {

// Gives view the menu on a right click (once per view).
void AttachGridCopyMenu(QTableView* view);

// The texts the two commands copy.
QString GridSelectionText(const QTableView* view);
QString GridTableText(const QTableView* view);

} // namespace coreui
