/*
 * Builds and runs the modal dialog for the calculated-item table. It has a six-column item grid, a
 * five-column reference grid, a toolbar for files and rows, the set and release buttons, and a
 * copy/paste pop-up menu. The item texts live in fields_.StringGrid1, and FieldsToGrid and
 * GridToFields copy them between the fields and the grid. Each action that changes rows first
 * flushes the grid into the fields, edits the fields, then reloads the grid. Only the set and
 * release buttons reach items_, and both accept the dialog, so Execute then reports core::mrOk.
 * Copy takes a rectangle from either grid, while paste writes only into the item grid.
 */
#include "analysis/methods/CalItems/TFrmCalItems.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/OverwriteQuestion.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/ui/FormKit.h"
#include "core/ui/StringGrid.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;

namespace {
// Passed through coreui::QtFileFilter for both the open and save dialogs.
const char* const kFilter = "変換式ファイル(*.tfm)|*.tfm";
}

TFrmCalItems::TFrmCalItems(calitems::CalItems& items, velmora::CalItemsFields& fields,
                           core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), items_(items), fields_(fields), prompter_(prompter) {
    setWindowTitle(QStringLiteral("計算項目の設定"));
    setObjectName("FrmCalItems");
    resize(760, 480);
    auto* lay = new QVBoxLayout(this);

    ToolBar1 = new QToolBar(this);
    ToolButtonOpen = ToolBar1->addAction(QStringLiteral("設定ファイルの読込み"));
    ToolButtonSave = ToolBar1->addAction(QStringLiteral("設定のファイル保存"));
    ToolBar1->addSeparator();
    ToolButtonAdd = ToolBar1->addAction(QStringLiteral("項目追加"));
    ToolButtonDelete = ToolBar1->addAction(QStringLiteral("項目削除"));
    ToolBar1->addSeparator();
    ToolButtonHelp = ToolBar1->addAction(QStringLiteral("ヘルプ"));
    lay->addWidget(ToolBar1);

    StringGrid1 = new TStringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    // These are only the starting sizes; FieldsToGrid at the end of the constructor resizes the
    // rows to the stored texts.
    StringGrid1->SetColCount(6);
    StringGrid1->SetRowCount(2);
    // The reference grid reuses the first five widths, so its columns line up under the item
    // grid's first five.
    const int widths1[] = {37, 120, 70, 80, 80, 300};
    for (int c = 0; c < 6; ++c)
        StringGrid1->setColumnWidth(c, widths1[c]);
    lay->addWidget(StringGrid1, 2);

    Label1 = new QLabel(QStringLiteral("観測項目（参考）："), this);
    lay->addWidget(Label1);
    StringGrid2 = new TStringGrid(this);
    StringGrid2->setObjectName("StringGrid2");
    StringGrid2->SetColCount(5);
    StringGrid2->SetRowCount(2);
    for (int c = 0; c < 5; ++c)
        StringGrid2->setColumnWidth(c, widths1[c]);
    // Stretch factors 2 and 3 give the reference grid the larger share of any extra height.
    lay->addWidget(StringGrid2, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtnSet = new QPushButton(QStringLiteral("設定"), this);
    BitBtnSet->setDefault(true);
    BitBtnRelease = new QPushButton(QStringLiteral("設定解除"), this);
    buttons->addWidget(BitBtnSet);
    buttons->addWidget(BitBtnRelease);
    lay->addLayout(buttons);

    PopupMenu1 = new QMenu(this);
    CopyItem = PopupMenu1->addAction(QStringLiteral("コピー(&C)"));
    PasteItem = PopupMenu1->addAction(QStringLiteral("貼り付け(&P)"));
    // Both grids get the same pop-up menu and the same double-click editing.
    for (TStringGrid* g : {StringGrid1, StringGrid2}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { ShowPopup(g, p); });
        // A double click edits in place; choosing another cell selects ranges again.
        connect(g, &QTableWidget::cellDoubleClicked, this, [g](int row, int col) {
            // Fixed cells, the header row and column, are never put into editing.
            if (g->IsFixed(col, row)) return;
            g->SetEditing(true);
            g->editItem(g->item(row, col));
        });
        // Moving to another cell ends editing, so drag selection works again.
        connect(g, &QTableWidget::currentCellChanged, this, [g](int, int, int, int) {
            if (g->Editing()) g->SetEditing(false);
        });
    }
    // The reference grid starts in selection mode, as Execute does for the item grid.
    StringGrid2->SetEditing(false);

    connect(BitBtnSet, &QPushButton::clicked, this, &TFrmCalItems::BitBtnSetClick);
    connect(BitBtnRelease, &QPushButton::clicked, this, &TFrmCalItems::BitBtnReleaseClick);
    connect(ToolButtonOpen, &QAction::triggered, this, &TFrmCalItems::OpenClick);
    connect(ToolButtonSave, &QAction::triggered, this, &TFrmCalItems::SaveClick);
    connect(ToolButtonAdd, &QAction::triggered, this, &TFrmCalItems::AddClick);
    connect(ToolButtonDelete, &QAction::triggered, this, &TFrmCalItems::DeleteClick);
    connect(ToolButtonHelp, &QAction::triggered, this, [this] {
        if (ShowHelp) ShowHelp("CalItem");
    });
    // ShowPopup sets the "grid" property; true means the menu was opened on the reference grid,
    // false on the item grid.
    connect(CopyItem, &QAction::triggered, this,
            [this] { CopyFrom(PopupMenu1->property("grid").toBool() ? StringGrid2 : StringGrid1); });
    connect(PasteItem, &QAction::triggered, this, &TFrmCalItems::PasteInto);

    // The default file dialogs start in the folders remembered in fields_, which OpenClick and
    // SaveClick update after they succeed.
    OpenFileName = [this] {
        return QFileDialog::getOpenFileName(this, QString(), Q(fields_.OpenDialog1Dir),
                                            coreui::QtFileFilter(kFilter));
    };
    SaveFileName = [this] {
        return QFileDialog::getSaveFileName(this, QString(), Q(fields_.SaveDialog1Dir),
                                            coreui::QtFileFilter(kFilter));
    };
    FieldsToGrid();
}

int TFrmCalItems::Execute() {
    // Reloaded on every showing, so texts changed in the fields since the last close appear. Paste
    // stays disabled until the next copy.
    FieldsToGrid();
    StringGrid1->SetEditing(false);
    pasteReady_ = false;
    const int r = exec();
    // Written back whatever the result, so edits survive a close by the frame; the test expects
    // three stored rows after such a close.
    GridToFields();
    return r == QDialog::Accepted ? core::mrOk : core::mrCancel;
}

void TFrmCalItems::ShowReferenceGrid(const std::vector<std::array<std::string, 5>>& rows) {
    StringGrid2->SetRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < 5; ++c)
            StringGrid2->SetCell(static_cast<int>(c), static_cast<int>(r), Q(rows[r][c]));
}

void TFrmCalItems::FieldsToGrid() {
    // Fewer than two rows, meaning no header plus item, is replaced by calitems::DefaultGrid
    // before anything is shown.
    if (fields_.StringGrid1.size() < 2) fields_.StringGrid1 = calitems::DefaultGrid();
    const auto& g = fields_.StringGrid1;
    StringGrid1->SetRowCount(static_cast<int>(g.size()));
    for (std::size_t r = 0; r < g.size(); ++r)
        for (std::size_t c = 0; c < 6; ++c)
            StringGrid1->SetCell(static_cast<int>(c), static_cast<int>(r), Q(g[r][c]));
    // The corner cell shows a label only in the grid; GridToFields clears it again, so the stored
    // corner stays empty.
    StringGrid1->SetCell(0, 0, QStringLiteral("記号"));
}

void TFrmCalItems::GridToFields() {
    auto& g = fields_.StringGrid1;
    // Resizes to the grid's row count with empty rows; the loop then overwrites every cell.
    g.assign(static_cast<std::size_t>(StringGrid1->RowCount()), {});
    for (std::size_t r = 0; r < g.size(); ++r)
        for (std::size_t c = 0; c < 6; ++c)
            g[r][c] = S(StringGrid1->Cells(static_cast<int>(c), static_cast<int>(r)));
    g[0][0].clear();
}

void TFrmCalItems::BitBtnSetClick() {
    GridToFields();
    // Initialised because r is assigned only inside the guarded lambda; when GuardedCall returns
    // false, the dialog stays open and r is not read.
    calitems::CalItems::SetResult r{calitems::CalItems::SetResult::Refused, 0};
    if (!GuardedCall(prompter_, [&] { r = items_.Set(fields_.StringGrid1, prompter_); })) return;
    if (r.kind == calitems::CalItems::SetResult::Refused) {
        // On a refusal the dialog stays open with the cursor on the formula cell of the offending
        // row.
        StringGrid1->setCurrentCell(r.row, calitems::colFormula);
        StringGrid1->setFocus();
        return;
    }
    accept();
}

void TFrmCalItems::BitBtnReleaseClick() {
    // Release also accepts, so the caller sees core::mrOk and publishes the change just as after a
    // set.
    items_.Release();
    accept();
}

void TFrmCalItems::OpenClick() {
    // A missing file-dialog function counts as cancelled.
    const QString name = OpenFileName ? OpenFileName() : QString();
    if (name.isEmpty()) return;
    GuardedCall(prompter_, [&] {
        // The read rows replace the stored texts; the folder is remembered and the grid reloaded
        // only after ReadTfm returns.
        fields_.StringGrid1 = calitems::ReadTfm(S(name));
        fields_.OpenDialog1Dir = core::ExtractFileDir(S(name));
        FieldsToGrid();
    });
}

void TFrmCalItems::SaveClick() {
    const QString name = SaveFileName ? SaveFileName() : QString();
    if (name.isEmpty()) return;
    GuardedCall(prompter_, [&] {
        // The extension is forced, so a chosen name "items" is written as "items.tfm".
        const std::string path = core::ChangeFileExt(S(name), ".tfm");
        // Only core::mrYes goes on; any other answer returns without writing.
        if (core::FileExists(path) &&
            prompter_.MessageDlg(
                core::OverwriteQuestion("同名のファイルが存在します。\n上書き保存してよろしいですか。", path),
                core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
            return;
        // Flushes the grid first so unsaved cell edits reach the file.
        GridToFields();
        calitems::WriteTfm(path, fields_.StringGrid1);
        fields_.SaveDialog1Dir = core::ExtractFileDir(path);
    });
}

void TFrmCalItems::AddClick() {
    GridToFields();
    calitems::AppendRow(fields_.StringGrid1);
    FieldsToGrid();
}

void TFrmCalItems::DeleteClick() {
    GridToFields();
    // Deletes at the current cell's row; the test moves to row 2 and is left with two rows.
    calitems::DeleteRow(fields_.StringGrid1, StringGrid1->currentRow());
    FieldsToGrid();
}

namespace {
// Only the first selected range counts. With none, the current cell is clamped past the fixed rows
// and columns: with one of each, a current cell of (0,0) becomes the single cell (1,1).
calitems::CellRect Selection(const TStringGrid* g) {
    const auto ranges = g->selectedRanges();
    if (ranges.isEmpty()) {
        const int r = std::max(g->currentRow(), g->FixedRows());
        const int c = std::max(g->currentColumn(), g->FixedCols());
        return {c, r, c, r};
    }
    const auto& s = ranges.first();
    return {s.leftColumn(), s.topRow(), s.rightColumn(), s.bottomRow()};
}
} // namespace

void TFrmCalItems::ShowPopup(TStringGrid* g, const QPoint& pos) {
    // PasteItem is enabled only on the item grid and only after a copy.
    PopupMenu1->setProperty("grid", g == StringGrid2);
    PasteItem->setEnabled(pasteReady_ && g == StringGrid1);
    // The request position is in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    PopupMenu1->popup(g->viewport()->mapToGlobal(pos));
}

void TFrmCalItems::CopyFrom(TStringGrid* g) {
    const calitems::CellRect s = Selection(g);
    // Rows first, then columns: the test's row-1, columns-1-to-2 selection gives one row of two
    // texts.
    copied_.clear();
    for (int r = s.Top; r <= s.Bottom; ++r) {
        copied_.emplace_back();
        for (int c = s.Left; c <= s.Right; ++c)
            copied_.back().push_back(S(g->Cells(c, r)));
    }
    pasteReady_ = !copied_.empty();
}

void TFrmCalItems::PasteInto() {
    if (!pasteReady_) return;
    const calitems::CellRect s = Selection(StringGrid1);
    // calitems::PastePlan places the block against the selection, within the grid's column and row
    // counts; cells it returns on fixed rows or columns are skipped.
    for (const auto& cell : calitems::PastePlan(copied_, s, StringGrid1->ColCount(), StringGrid1->RowCount()))
        if (!StringGrid1->IsFixed(cell.Col, cell.Row)) StringGrid1->SetCell(cell.Col, cell.Row, Q(cell.Text));
}
