#pragma once
// String-grid helpers shared by the tables of every program.
class TStringGrid;
class QStyledItemDelegate;

// Every column as wide as its widest text (rows 0 to the last) in the
// grid's current font, plus 12 pixels.
void AutoSizeGridColumns(TStringGrid& grid);

// Cell painters. Marked: a fixed cell whose text contains "#" is red; a
// selected cell of a focused grid is light sky blue ($FACE87).
QStyledItemDelegate* NewMarkedCellDelegate(TStringGrid& grid);
// Fixed cells left-aligned on one line, vertically centred, fixed colour.
QStyledItemDelegate* NewFixedCellDelegate(TStringGrid& grid);

// 0: editing off, range selection on; 1: editing on; anything else: no change.
void SetGridEditMode(TStringGrid& grid, int mode);
