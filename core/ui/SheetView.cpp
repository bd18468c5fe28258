/*
 * TSheetModel presents a workbook::GridTable as a flat table model, and TSheetView shows it with
 * hidden headers and fixed section sizes. Cells in the fixed rows or columns get the button brush,
 * cannot be selected or edited, and refuse setData; other cells are edited straight into the grid.
 * Replacing the grid resets the model, so views drop their selection and current index.
 */
#include "core/ui/SheetView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>

void TSheetModel::SetGrid(workbook::GridTable g) {
    beginResetModel();
    grid_ = std::move(g);
    endResetModel();
}

int TSheetModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for a cell's children, and a flat table has none.
    return parent.isValid() ? 0 : grid_.rowCount;
}

int TSheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.colCount;
}

QVariant TSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(grid_.Cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole && IsFixed(index.column(), index.row()))
        return QApplication::palette().button();
    return {};
}

bool TSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edits of non-fixed cells are stored; dataChanged then repaints just that cell.
    if (!index.isValid() || role != Qt::EditRole || IsFixed(index.column(), index.row())) return false;
    grid_.SetCell(index.column(), index.row(), value.toString().toStdString());
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags TSheetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (IsFixed(index.column(), index.row())) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// The model is a child of the view and lives as long as it.
TSheetView::TSheetView(QWidget* parent) : QTableView(parent), model_(new TSheetModel(this)) {
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    // Fixed sizes: a sheet of thousands of columns is not measured cell by cell.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
}

QString TSheetView::Cells(int col, int row) const {
    return QString::fromStdString(model_->Grid().Cell(col, row));
}
