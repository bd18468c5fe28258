/*
 * TStringGrid is a QTableWidget addressed as (col, row) that keeps an item in each cell, whose
 * flags and background follow whether the cell is fixed and whether editing is on. Changing the
 * counts, the fixed rows or columns, or the editing state reruns RefreshFlags over the affected
 * cells. With the first row frozen, row 0 is hidden and its texts are mirrored into the horizontal
 * header, kept in step by SetCell and the count setters. SelectionText and PasteText exchange
 * tab-separated text.
 */
#include "core/ui/StringGrid.h"

#include <QHeaderView>
#include <QRegularExpression>

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    SetEditing(false);
}

QTableWidgetItem* TStringGrid::ItemAt(int col, int row) {
    // The count setters normally create the items; a missing one is created here on demand, with
    // the flags of its position.
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        RefreshFlags(col, row);
        it = item(row, col);
    }
    return it;
}

QString TStringGrid::Cells(int col, int row) const {
    // Reading creates no item: a cell without one, or a position such as (-1, -1) when there is no
    // current cell, reads as empty.
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void TStringGrid::SetCell(int col, int row, const QString& text) {
    // Positions outside the table are ignored, so no item is made outside it.
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return;
    ItemAt(col, row)->setText(text);
    if (frozenFirstRow_ && row == 0) SyncHeader();
}

void TStringGrid::FreezeFirstRow() {
    // The header click is connected only on the first call, so freezing twice does not emit
    // cellClicked twice; the click stands in for one on the hidden row 0.
    if (!frozenFirstRow_)
        connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
            if (frozenFirstRow_ && rowCount() > 0) emit cellClicked(0, col);
        });
    frozenFirstRow_ = true;
    horizontalHeader()->show();
    horizontalHeader()->setSectionsClickable(true);
    SyncHeader();
}

void TStringGrid::SyncHeader() {
    if (!frozenFirstRow_) return;
    QStringList labels;
    for (int c = 0; c < columnCount(); ++c)
        labels << Cells(c, 0);
    setHorizontalHeaderLabels(labels);
    // Row 0 is hidden because its texts now show as the header.
    if (rowCount() > 0) setRowHidden(0, true);
}

void TStringGrid::RefreshFlags(int col, int row) {
    const bool fixed = IsFixed(col, row);
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (!fixed) {
        f |= Qt::ItemIsSelectable;
        if (editing_) f |= Qt::ItemIsEditable;
    }
    const QBrush background = fixed ? palette().button() : QBrush();
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        // Every cell has an item so that fixed cells keep their flags and
        // colour; set up before the table holds it, so no change is signalled.
        it = new QTableWidgetItem;
        it->setFlags(f);
        it->setBackground(background);
        setItem(row, col, it);
        return;
    }
    // Only what changes: every change is signalled to the view, and the
    // passes over a whole grid (a thousand rows at start) would otherwise
    // signal each cell again.
    if (it->flags() != f) it->setFlags(f);
    if (it->background() != background) it->setBackground(background);
}

void TStringGrid::SetColCount(int n) {
    // Every row is refreshed, since added columns need items in the existing rows too.
    setColumnCount(n);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < n; ++c)
            RefreshFlags(c, r);
    SyncHeader();
}

void TStringGrid::SetRowCount(int n) {
    // Only the added rows need items; the existing ones keep theirs.
    int old = rowCount();
    setRowCount(n);
    for (int r = old; r < n; ++r)
        for (int c = 0; c < columnCount(); ++c)
            RefreshFlags(c, r);
    SyncHeader();
}

void TStringGrid::SetFixedCols(int n) {
    fixedCols_ = n;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            RefreshFlags(c, r);
}

void TStringGrid::SetFixedRows(int n) {
    fixedRows_ = n;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            RefreshFlags(c, r);
}

void TStringGrid::SetEditing(bool on) {
    // Changing the edit triggers is not enough: each item also gains or loses ItemIsEditable
    // through RefreshFlags.
    editing_ = on;
    setEditTriggers(on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed)
                       : QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            RefreshFlags(c, r);
}

QString TStringGrid::SelectionText() const {
    const auto ranges = selectedRanges();
    if (ranges.isEmpty()) {
        return Cells(currentColumn(), currentRow());
    }
    // Only the first selected range is copied; rows are joined by CR LF with no line break after
    // the last.
    const QTableWidgetSelectionRange& r = ranges.first();
    QStringList rows;
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
        QStringList cells;
        for (int col = r.leftColumn(); col <= r.rightColumn(); ++col)
            cells << Cells(col, row);
        rows << cells.join('\t');
    }
    return rows.join("\r\n");
}

void TStringGrid::PasteText(const QString& text) {
    QString t = text;
    // One trailing line break is dropped, so text ending in CR LF does not clear a cell in the row
    // below the pasted block.
    if (t.endsWith("\r\n"))
        t.chop(2);
    else if (t.endsWith('\n'))
        t.chop(1);
    // Pasting starts at the top left of the first selected range, or at the current cell; with
    // neither, nothing is pasted.
    int top = currentRow(), left = currentColumn();
    const auto ranges = selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        left = ranges.first().leftColumn();
    }
    if (top < 0 || left < 0) return;
    const QStringList lines = t.split(QRegularExpression("\r\n|\n"));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split('\t');
        for (int j = 0; j < fields.size(); ++j) {
            // For "a\tb\r\nc" starting at row 2, column 1: a goes to (1,2), b to (2,2) and c to
            // (1,3). Fields past the grid's edge or landing on fixed cells are skipped.
            int row = top + i, col = left + j;
            if (row < rowCount() && col < columnCount() && !IsFixed(col, row)) SetCell(col, row, fields[j]);
        }
    }
}
