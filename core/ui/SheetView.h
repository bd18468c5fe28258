#pragma once
// A sheet shown as it is read: a table view over the cells the sheet has
// (a sparse grid), addressed as Cells(col, row) like the string grids.
// Memory follows the cells present, not the used range, so a sheet of two
// far-apart cells costs what two cells cost.
#include "core/workbook/CellText.h"

#include <QAbstractTableModel>
#include <QTableView>

class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TSheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetGrid(workbook::GridTable g);
    const workbook::GridTable& Grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    bool IsFixed(int col, int row) const { return col < grid_.fixedCols || row < grid_.fixedRows; }
    workbook::GridTable grid_;
};

class TSheetView : public QTableView {
    Q_OBJECT
  public:
    explicit TSheetView(QWidget* parent = nullptr);
    void SetGrid(workbook::GridTable g) { model_->SetGrid(std::move(g)); }
    const workbook::GridTable& Grid() const { return model_->Grid(); }

    QString Cells(int col, int row) const;
    int ColCount() const { return model_->columnCount(); }
    int RowCount() const { return model_->rowCount(); }
    int FixedCols() const { return model_->Grid().fixedCols; }
    int FixedRows() const { return model_->Grid().fixedRows; }

  private:
    TSheetModel* model_;
};
