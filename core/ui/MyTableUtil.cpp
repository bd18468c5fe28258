/*
 * Helpers applied to a TStringGrid from outside: a column fit by text width, two delegates that
 * paint cells by whether the grid reports them fixed, and a switch between a read-only,
 * range-selecting grid and an editable one. Each delegate is parented to the grid and installed on
 * it, so the grid owns it and the returned pointer lives as long as the grid.
 */
#include "core/ui/MyTableUtil.h"

#include "core/ui/StringGrid.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

void AutoSizeGridColumns(TStringGrid& grid) {
    QFontMetrics fm(grid.font());
    for (int c = 0; c < grid.ColCount(); ++c) {
        // Every row counts, fixed ones too: a widest text of 88 pixels gives a column of 100.
        int w = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            w = std::max(w, fm.horizontalAdvance(grid.Cells(c, r)));
        grid.setColumnWidth(c, w + 12);
    }
}

namespace {

class MarkedCellDelegate : public QStyledItemDelegate {
  public:
    MarkedCellDelegate(TStringGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        // The style is bypassed: a fixed cell is red when its text holds '#', else the button
        // colour; a selected cell is highlighted only while the grid has focus, otherwise it gets
        // the base colour.
        QColor bg;
        if (grid_.IsFixed(index.column(), index.row()))
            bg = text.contains('#') ? QColor(Qt::red) : grid_.palette().button().color();
        else if (grid_.hasFocus() && (opt.state & QStyle::State_Selected))
            bg = QColor(135, 206, 250);
        else
            bg = grid_.palette().base().color();
        p->fillRect(opt.rect, bg);
        p->setPen(Qt::black);
        p->drawText(opt.rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    text);
    }

  private:
    TStringGrid& grid_;
};

class FixedCellDelegate : public QStyledItemDelegate {
  public:
    FixedCellDelegate(TStringGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        // Only fixed cells are painted here, in the palette's button colours; all others get the
        // default styled painting.
        if (!grid_.IsFixed(index.column(), index.row())) {
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        p->fillRect(opt.rect.adjusted(-3, 0, 0, 0), grid_.palette().button().color());
        p->setPen(grid_.palette().buttonText().color());
        p->drawText(opt.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data().toString());
    }

  private:
    TStringGrid& grid_;
};

} // namespace

QStyledItemDelegate* NewMarkedCellDelegate(TStringGrid& grid) {
    auto* d = new MarkedCellDelegate(grid);
    grid.setItemDelegate(d);
    return d;
}

QStyledItemDelegate* NewFixedCellDelegate(TStringGrid& grid) {
    auto* d = new FixedCellDelegate(grid);
    grid.setItemDelegate(d);
    return d;
}

void SetGridEditMode(TStringGrid& grid, int mode) {
    if (mode == 0) {
        grid.SetEditing(false);
        grid.setSelectionMode(QAbstractItemView::ContiguousSelection);
    } else if (mode == 1) {
        grid.SetEditing(true);
    }
}
