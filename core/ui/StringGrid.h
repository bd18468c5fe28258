#pragma once
// A string grid addressed as Cells(col, row) like the tables of the suite:
// fixed rows and columns are ordinary cells that cannot be edited and are
// painted in the fixed colour, so cell coordinates include them.
#include <QTableWidget>

class TStringGrid : public QTableWidget {
    Q_OBJECT
  public:
    explicit TStringGrid(QWidget* parent = nullptr);

    QString Cells(int col, int row) const;
    void SetCell(int col, int row, const QString& text);

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int n);
    void SetFixedRows(int n);
    bool IsFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }

    // The first row stays in view while the rows scroll: its texts are shown
    // in the header, and a click on the header is a click on that row's cell.
    void FreezeFirstRow();
    bool FirstRowFrozen() const { return frozenFirstRow_; }

    // Editing on or off (range selection stays as it is).
    void SetEditing(bool on);
    bool Editing() const { return editing_; }

    // Selected block as text: cells joined by TAB, rows by CR LF.
    QString SelectionText() const;
    // Lays a TAB / CR LF block at the selection's top-left cell; cells past
    // the last column or row are skipped.
    void PasteText(const QString& text);

  private:
    void RefreshFlags(int col, int row);
    QTableWidgetItem* ItemAt(int col, int row);

    int fixedCols_ = 1;
    int fixedRows_ = 1;
    bool editing_ = false;
    bool frozenFirstRow_ = false;
    void SyncHeader();
};
