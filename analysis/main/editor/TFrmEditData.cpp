/*
 * Qt dialog that shows one burst of the open data as a table of samples by channel beside a
 * scatter chart of one channel, where values are typed, pasted, dragged with a value bar or
 * modified by a chosen method, then saved back to the source. The data and all marks live in
 * Model; the dialog keeps view state such as SelectedRange, and the flags filling_, writingCells_
 * and committingEditor_ silence the signal handlers while the code itself writes widgets. Typed
 * text goes from itemChanged to Model.EditPageCell, and every action that moves, saves or rebuilds
 * calls CommitTable first. Exec lays out the grid for a start sample and channel; Execute and
 * ShowSearchHits then run it modally, and closingOk_ decides whether the result is OK.
 */
#include "analysis/main/editor/TFrmEditData.h"

#include "analysis/main/ChartOutput.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "core/ui/StringGrid.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using coreui::Q;

namespace {

// Indexed by the model's point kind, in the order given in DrawPoints: normal yellow, missing red,
// changed cyan, abnormal magenta, just set blue.
const QColor kPointColours[5] = {Qt::yellow, Qt::red, Qt::cyan, Qt::magenta, Qt::blue};
const QColor kSelectedCell(135, 206, 250); // light sky blue
const QColor kCursorFrame(0, 128, 0);

// Arrow keys move the cursor without rebuilding the selected rectangle.
bool IsArrowKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

// Paints the table: the selected rectangle light sky blue, the cursor cell
// framed green, a fixed cell holding "#" red. Qt's own selection is off;
// the rectangle is the window's SelectedRange.
class EditGridDelegate : public QStyledItemDelegate {
  public:
    explicit EditGridDelegate(TFrmEditData* f) : QStyledItemDelegate(f), f_(f) {}
    // Qt's selected and focus states are cleared, so only SelectedRange and the cursor frame mark
    // cells.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // Row 0 holds channel names and column 0 sample labels; both are headers.
        const bool fixed = index.row() < 1 || index.column() < 1;
        if (fixed) {
            if (opt.text.contains(QLatin1Char('#'))) opt.backgroundBrush = QBrush(Qt::red);
        } else if (f_->InSelectedRange(index.row(), index.column())) {
            opt.backgroundBrush = QBrush(kSelectedCell);
        }
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        // The frame is drawn after the cell, inset by one pixel, so it lies on top inside the
        // cell.
        if (!fixed && index == f_->StringGrid1->currentIndex()) {
            p->save();
            p->setPen(QPen(kCursorFrame, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
            p->restore();
        }
    }

  private:
    TFrmEditData* f_;
};

// editGraphCount is the owner's string; RedrawChart writes the point count back to it, so the next
// window starts with it.
TFrmEditData::TFrmEditData(core::SDFdata& sdf, core::Prompter& prompter, core::ProgressSink& progress,
                           std::string& editGraphCount, QWidget* parent)
    : QDialog(parent), Model(sdf, prompter, progress), prompter_(prompter), editGraphCount_(editGraphCount) {
    setWindowTitle(QStringLiteral("データの表示・修正"));
    BuildForm();
    // Default save dialog for the CSV export; an empty name means cancelled.
    AskCsvFile = [this] {
        return QFileDialog::getSaveFileName(
                   this, QString(), QString(),
                   QStringLiteral("カンマ区切りデータファイル (*.csv);;すべてのファイル (*)"))
            .toStdString();
    };
}

TFrmEditData::~TFrmEditData() = default;

// All widgets are built before any wiring, because the connections reach across the table, the
// chart and both pages.
void TFrmEditData::BuildForm() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    QAction* helpMenu = BuildMenuBar(top);
    QAction* actHelp = BuildToolBar(top);
    auto* split = new QSplitter(Qt::Horizontal, this);
    top->addWidget(split, 1);
    BuildTable(split);
    BuildChart(split);
    BuildManualPage();
    BuildModifyPage();
    BuildStatusBar(top);
    resize(1000, 600);

    WireCommands(helpMenu, actHelp);
    WireTableAndChart();
    WireModifyPage();
}

// Returns the menu's help entry, which the wiring connects.
QAction* TFrmEditData::BuildMenuBar(QVBoxLayout* top) {
    // Every action is kept in a member so WireCommands can connect it.
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("ファイル(&F)"));
    MenuSave = file->addAction(QStringLiteral("ソースファイルへ保存(&S)"));
    MenuSaveCsv = file->addAction(QStringLiteral("csvファイルとして保存(&C)"));
    MenuClose = file->addAction(QStringLiteral("閉じる(&Q)"));
    QMenu* view = menu->addMenu(QStringLiteral("表示(&F)"));
    QMenu* timeMenu = view->addMenu(QStringLiteral("時間軸表示(&T)"));
    MenuSerial = timeMenu->addAction(QStringLiteral("通し番号(&N)"));
    MenuDateTime = timeMenu->addAction(QStringLiteral("時刻(&G)"));
    MenuElapsed = timeMenu->addAction(QStringLiteral("経過時間(&E)"));
    QMenu* formMenu = view->addMenu(QStringLiteral("データ表示(&D)"));
    MenuCalibrated = formMenu->addAction(QStringLiteral("キャリブレーション値(&C)"));
    MenuRaw = formMenu->addAction(QStringLiteral("ソースデータ(&S)"));
    QAction* helpMenu = menu->addAction(QStringLiteral("ヘルプ(&H)"));
    top->setMenuBar(menu);

    return helpMenu;
}

// Returns the bar's help button, which the wiring connects.
QAction* TFrmEditData::BuildToolBar(QVBoxLayout* top) {
    auto* tools = new QToolBar(this);
    ActSwitchTime = tools->addAction(QStringLiteral("時間軸表示の切替え"));
    ActNextPage = tools->addAction(QStringLiteral("次ページへ"));
    ActPrevPage = tools->addAction(QStringLiteral("前ページへ"));
    ActSave = tools->addAction(QStringLiteral("ソースファイルへ保存"));
    QAction* actHelp = tools->addAction(QStringLiteral("ヘルプ"));
    ActSaveAndNext = tools->addAction(QStringLiteral("保存して次を検索"));
    ActNext = tools->addAction(QStringLiteral("次を検索"));
    ActModifyAll = tools->addAction(QStringLiteral("全データを修正，保存して次を検索"));
    top->addWidget(tools);

    return actHelp;
}

// The table and its scroll bar, left of the splitter.
void TFrmEditData::BuildTable(QSplitter* split) {
    // The grid's own vertical bar is off: the grid holds only one page of TableCount rows, while
    // ScrollBarTable spans every sample of the burst.
    auto* tableBox = new QWidget(split);
    auto* tl = new QHBoxLayout(tableBox);
    tl->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new TStringGrid(tableBox);
    StringGrid1->SetEditing(true);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt selection is off; the rectangle is SelectedRange, painted by EditGridDelegate.
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->setItemDelegate(new EditGridDelegate(this));
    MenuCopy = new QAction(QStringLiteral("コピー(&C)"), StringGrid1);
    MenuPaste = new QAction(QStringLiteral("貼り付け(&P)"), StringGrid1);
    // The pop-up offers pasting whenever the clipboard holds text, also
    // text copied in another program.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Paste is enabled by what the clipboard holds when the menu opens.
        const QMimeData* m = QApplication::clipboard()->mimeData();
        MenuPaste->setEnabled(m && m->hasText());
        QMenu popup(this);
        popup.addAction(MenuCopy);
        popup.addAction(MenuPaste);
        popup.exec(StringGrid1->viewport()->mapToGlobal(p));
    });
    // Key presses reach the grid itself, mouse and wheel events its viewport, so both are
    // filtered.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    ScrollBarTable = new QScrollBar(Qt::Vertical, tableBox);
    tl->addWidget(StringGrid1, 1);
    tl->addWidget(ScrollBarTable);
}

// The chart with its controls and the pages beside it, right of the splitter.
void TFrmEditData::BuildChart(QSplitter* split) {
    auto* chartBox = new QWidget(split);
    auto* cl = new QVBoxLayout(chartBox);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("表示項目："), chartBox));
    ComboBoxItem = new QComboBox(chartBox);
    row->addWidget(ComboBoxItem);
    ButtonRedraw = new QPushButton(QStringLiteral("再描画"), chartBox);
    row->addWidget(ButtonRedraw);
    row->addWidget(new QLabel(QStringLiteral("No."), chartBox));
    EditNo = new QLineEdit(chartBox);
    EditNo->setReadOnly(true);
    row->addWidget(EditNo);
    cl->addLayout(row);
    auto* chartRow = new QHBoxLayout;
    Chart1 = new QCustomPlot(chartBox);
    Chart1->setMinimumSize(300, 200);
    Chart1->installEventFilter(this);
    Chart1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* chartCopy = new QMenu(QStringLiteral("画面コピー(&C)"), this);
    MenuCopyMetafile = chartCopy->addAction(QStringLiteral("メタファイル(&M)"));
    MenuCopyBitmap = chartCopy->addAction(QStringLiteral("ビットマップファイル(&B)"));
    MenuChartCopy = chartCopy->menuAction();
    Chart1->addAction(MenuChartCopy);
    // One scatter graph per point kind; only the first stays in the legend, under one name for all
    // observed points.
    for (int k = 0; k < 5; ++k) {
        points_[k] = Chart1->addGraph();
        points_[k]->setName(QStringLiteral("観測値"));
        points_[k]->setLineStyle(QCPGraph::lsNone);
        points_[k]->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black), QBrush(kPointColours[k]), 7));
        if (k > 0) points_[k]->removeFromLegend();
    }
    // Series2 draws the smoothed values, crosses_ the selected samples and marker_ the vertical
    // line through the cursor sample.
    Series2 = Chart1->addGraph();
    Series2->setName(QStringLiteral("平滑値"));
    Series2->setPen(QPen(QColor(0, 255, 0), 2));
    crosses_ = Chart1->addGraph();
    crosses_->setLineStyle(QCPGraph::lsNone);
    crosses_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCross, QPen(QColor(0, 128, 0), 1), QBrush(Qt::NoBrush), 9));
    crosses_->removeFromLegend();
    marker_ = new QCPItemStraightLine(Chart1);
    marker_->setPen(QPen(Qt::magenta, 1));
    chartRow->addWidget(Chart1, 1);
    PageControl1 = new QTabWidget(chartBox);
    chartRow->addWidget(PageControl1);
    cl->addLayout(chartRow, 1);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, chartBox);
    ScrollBar1->setToolTip(QStringLiteral("参照するデータの移動"));
    cl->addWidget(ScrollBar1);
}

// Page "手動設定".
void TFrmEditData::BuildManualPage() {
    auto* manual = new QWidget;
    auto* ml = new QGridLayout(manual);
    // Dragging this bar sets the value of the cursor sample; ScrollDataValueMoved carries it into
    // the model.
    ScrollDataValue = new QScrollBar(Qt::Vertical, manual);
    ScrollDataValue->setToolTip(QStringLiteral("データの修正"));
    ml->addWidget(ScrollDataValue, 0, 0, 4, 1);
    auto* countBox = new QGroupBox(QStringLiteral("最大表示データ点数"), manual);
    auto* cbl = new QVBoxLayout(countBox);
    // Starts from the owner's saved count text.
    EditGraphCount = new QLineEdit(Q(editGraphCount_), countBox);
    cbl->addWidget(EditGraphCount);
    ml->addWidget(countBox, 0, 1);
    auto* yBox = new QGroupBox(QStringLiteral("Ｙ軸の表示範囲"), manual);
    auto* yl = new QGridLayout(yBox);
    CheckBoxYmax = new QCheckBox(QStringLiteral("上限："), yBox);
    EditYmax = new QLineEdit(yBox);
    CheckBoxYmin = new QCheckBox(QStringLiteral("下限："), yBox);
    EditYmin = new QLineEdit(yBox);
    yl->addWidget(CheckBoxYmax, 0, 0);
    yl->addWidget(EditYmax, 0, 1);
    yl->addWidget(CheckBoxYmin, 1, 0);
    yl->addWidget(EditYmin, 1, 1);
    ml->addWidget(yBox, 1, 1);
    PageControl1->addTab(manual, QStringLiteral("手動設定"));
}

// Page "データ修正".
void TFrmEditData::BuildModifyPage() {
    auto* modify = new QWidget;
    auto* dl = new QVBoxLayout(modify);
    auto* selBox = new QGroupBox(QStringLiteral("修正／復元データ(×印)の選択"), modify);
    auto* sl = new QGridLayout(selBox);
    sl->addWidget(new QLabel(QStringLiteral("データ番号範囲："), selBox), 0, 0);
    LabeledEditFirstNo = new QLineEdit(QStringLiteral("1"), selBox);
    sl->addWidget(LabeledEditFirstNo, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("～"), selBox), 0, 2);
    LabeledEditLastNo = new QLineEdit(QStringLiteral("1"), selBox);
    sl->addWidget(LabeledEditLastNo, 0, 3);
    ButtonSelectRange = new QPushButton(QStringLiteral("範囲選択"), selBox);
    ButtonSelectAll = new QPushButton(QStringLiteral("全データ選択"), selBox);
    ButtonClearAll = new QPushButton(QStringLiteral("全設定解除"), selBox);
    ButtonAddMissing = new QPushButton(QStringLiteral("欠測値(赤色)の追加"), selBox);
    CheckBoxAbnormalOnly = new QCheckBox(QStringLiteral("異常値(赤紫)のみ"), selBox);
    // Abnormal-only is on by default, so the first marks come from the abnormal points.
    CheckBoxAbnormalOnly->setChecked(true);
    sl->addWidget(ButtonSelectRange, 1, 0);
    sl->addWidget(ButtonSelectAll, 1, 1);
    sl->addWidget(ButtonClearAll, 1, 2);
    sl->addWidget(ButtonAddMissing, 2, 0, 1, 2);
    sl->addWidget(CheckBoxAbnormalOnly, 2, 2, 1, 2);
    dl->addWidget(selBox);
    RadioGroupMethod =
        new TRadioGroup(QStringLiteral("修正方法"),
                        {QStringLiteral("前後の値で線形補間"), QStringLiteral("範囲内を移動平均"),
                         QStringLiteral("欠測値に変換"), QStringLiteral("平滑値で置換")},
                        modify);
    RadioGroupMethod->SetItemIndex(0);
    // The smoothed method stays hidden until a smoothed series exists; CheckRadioGroupMethod shows
    // it.
    RadioGroupMethod->Buttons[3]->setVisible(false);
    dl->addWidget(RadioGroupMethod);
    auto* smoothBox = new QGroupBox(QStringLiteral("平滑化"), modify);
    auto* sml = new QHBoxLayout(smoothBox);
    ButtonSmoothMethod = new QPushButton(QStringLiteral("方法"), smoothBox);
    ButtonSmoothRun = new QPushButton(QStringLiteral("実行"), smoothBox);
    sml->addWidget(ButtonSmoothMethod);
    sml->addWidget(ButtonSmoothRun);
    dl->addWidget(smoothBox);
    ButtonModify = new QPushButton(QStringLiteral("選択データの修正"), modify);
    ButtonModify->setDefault(true);
    ButtonHelp = new QPushButton(QStringLiteral("ヘルプ"), modify);
    ButtonRestore = new QPushButton(QStringLiteral("復元"), modify);
    dl->addWidget(ButtonModify);
    dl->addWidget(ButtonRestore);
    dl->addWidget(ButtonHelp);
    dl->addStretch(1);
    PageControl1->addTab(modify, QStringLiteral("データ修正"));
}

void TFrmEditData::BuildStatusBar(QVBoxLayout* top) {
    auto* status = new QStatusBar(this);
    // Panels are used as 0 change marker, 1 messages, 2 selection count and 3 change count.
    for (auto*& p : StatusPanels) {
        p = new QLabel(status);
        p->setMinimumWidth(150);
        status->addWidget(p);
    }
    top->addWidget(status);
}

// The menus', the tool bar's and the chart's pop-up commands.
void TFrmEditData::WireCommands(QAction* helpMenu, QAction* actHelp) {
    const auto help = [this] {
        if (ShowHelp) ShowHelp("EditData");
    };
    connect(helpMenu, &QAction::triggered, this, help);
    connect(actHelp, &QAction::triggered, this, help);
    connect(ButtonHelp, &QPushButton::clicked, this, help);
    connect(MenuSave, &QAction::triggered, this, [this] { SaveToSource(); });
    connect(ActSave, &QAction::triggered, this, [this] { SaveToSource(); });
    connect(MenuSaveCsv, &QAction::triggered, this, [this] { ExportCsv(); });
    // closingOk_ is set before close so ShowModal returns OK, unless closeEvent clears it by
    // refusing the close.
    connect(MenuClose, &QAction::triggered, this, [this] {
        closingOk_ = true;
        close();
    });
    // Next closes with OK without saving; the search that opened the window then scans on.
    connect(ActNext, &QAction::triggered, this, [this] {
        closingOk_ = true;
        close();
    });
    // The window closes only after a successful save; both search buttons use this.
    const auto saveAndNext = [this] {
        if (!SaveToSource()) return;
        closingOk_ = true;
        close();
    };
    connect(ActSaveAndNext, &QAction::triggered, this, saveAndNext);
    connect(ActModifyAll, &QAction::triggered, this, saveAndNext);
    // Page moves commit typed cells before the page changes.
    connect(ActNextPage, &QAction::triggered, this, [this] {
        Guarded([this] {
            CommitTable();
            MoveTo(Model.NextPage());
        });
    });
    connect(ActPrevPage, &QAction::triggered, this, [this] {
        Guarded([this] {
            CommitTable();
            MoveTo(Model.PrevPage());
        });
    });
    connect(ActSwitchTime, &QAction::triggered, this, [this] {
        // The tool button cycles the three time codes and only refills the cells, while the menu
        // entries rebuild the whole table through Reexec.
        Model.TimeCode = static_cast<editdata::TTimeCode>((Model.TimeCode + 1) % 3);
        FillGrid();
    });
    const auto timeCode = [this](editdata::TTimeCode t) {
        Model.TimeCode = t;
        Reexec();
    };
    connect(MenuSerial, &QAction::triggered, this, [timeCode] { timeCode(editdata::serial_number); });
    connect(MenuDateTime, &QAction::triggered, this, [timeCode] { timeCode(editdata::date_time); });
    connect(MenuElapsed, &QAction::triggered, this, [timeCode] { timeCode(editdata::elapsed_time); });
    connect(MenuCalibrated, &QAction::triggered, this, [this] {
        Model.DataForm = editdata::calibrated;
        Reexec();
    });
    connect(MenuRaw, &QAction::triggered, this, [this] {
        Model.DataForm = editdata::raw;
        Reexec();
    });
    connect(MenuCopy, &QAction::triggered, this, [this] { Copy(); });
    // The metafile copy carries the chart as a vector drawing beside the bitmap.
    connect(MenuCopyMetafile, &QAction::triggered, this,
            [this] { velmora::CopyChartToClipboard(Chart1, true, prompter_); });
    connect(MenuCopyBitmap, &QAction::triggered, this,
            [this] { velmora::CopyChartToClipboard(Chart1, false, prompter_); });
    connect(MenuPaste, &QAction::triggered, this, [this] { Paste(); });
}

// The table, the scroll bars, the chart's controls and the page "手動設定".
void TFrmEditData::WireTableAndChart() {
    // A typed cell counts when its editor closes, however it is closed
    // (Enter, Tab, a click elsewhere, closing the window): it is read back
    // at once, so the chart, the counts and the change marker follow and
    // text that is no number is refused there.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // Cells written by the code itself are ignored, as are headers; rows and columns shift by
        // one into page coordinates.
        if (writingCells_ || it->row() < 1 || it->column() < 1) return;
        Model.EditPageCell(it->row() - 1, it->column() - 1, it->text().toStdString());
        // When CommitOpenEditor forced the commit, CommitTable's own CommitCells reads it back.
        if (committingEditor_) return; // the caller reads it back
        Guarded([this] {
            CommitCells();
            DrawPoints();
            RedrawChart(Model.DataIndex);
        });
    });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { CellSelected(r, c); });
    // filling_ stops the loop that would start when MoveTo sets these bars itself.
    connect(ScrollBarTable, &QScrollBar::valueChanged, this, [this](int v) {
        if (!filling_) Guarded([this, v] { MoveTo(v); });
    });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        if (!filling_) Guarded([this, v] { MoveTo(v); });
    });
    connect(ComboBoxItem, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) ChannelChanged();
    });
    connect(ButtonRedraw, &QPushButton::clicked, this, [this] { RedrawChart(Model.DataIndex); });
    connect(EditGraphCount, &QLineEdit::returnPressed, this, [this] { RedrawChart(Model.DataIndex); });
    // A checked box with an empty edit is refused and unchecked; text that is no number leaves
    // that limit off in RedrawChart.
    const auto limit = [this](QCheckBox* box, QLineEdit* edit, const char* message) {
        if (box->isChecked() && edit->text().trimmed().isEmpty()) {
            prompter_.MessageDlg(message, core::MsgType::Error, core::Buttons::Ok);
            box->setChecked(false);
            return;
        }
        RedrawChart(Model.DataIndex);
    };
    connect(CheckBoxYmax, &QCheckBox::clicked, this,
            [this, limit] { limit(CheckBoxYmax, EditYmax, "上限値を指定して下さい。"); });
    connect(CheckBoxYmin, &QCheckBox::clicked, this,
            [this, limit] { limit(CheckBoxYmin, EditYmin, "下限値を指定して下さい。"); });
    connect(EditYmax, &QLineEdit::returnPressed, this,
            [this, limit] { limit(CheckBoxYmax, EditYmax, "上限値を指定して下さい。"); });
    connect(EditYmin, &QLineEdit::returnPressed, this,
            [this, limit] { limit(CheckBoxYmin, EditYmin, "下限値を指定して下さい。"); });
    // actionTriggered comes from the user only and before the value is updated, so the slider
    // position is read instead.
    connect(ScrollDataValue, &QScrollBar::actionTriggered, this, [this](int) {
        const int pos = ScrollDataValue->sliderPosition();
        Guarded([this, pos] { ScrollDataValueMoved(pos); });
    });
    // Page 1, the modification page, takes the current sample as its range; the other page redraws
    // the chart.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) {
            LabeledEditFirstNo->setText(QString::number(Model.DataIndex + 1));
            LabeledEditLastNo->setText(LabeledEditFirstNo->text());
        } else {
            RedrawChart(Model.DataIndex);
        }
    });
}

void TFrmEditData::WireModifyPage() {
    // Numbers are 1-based as shown; text that is no number, or an empty burst, does nothing.
    connect(ButtonSelectRange, &QPushButton::clicked, this, [this] {
        bool ok1 = false, ok2 = false;
        const int a = LabeledEditFirstNo->text().trimmed().toInt(&ok1);
        const int b = LabeledEditLastNo->text().trimmed().toInt(&ok2);
        if (!ok1 || !ok2 || Model.NS() == 0) return;
        Model.SelectRange(a, b);
        UpdateSelectionStatus();
        RedrawChart(Model.DataIndex);
    });
    connect(ButtonSelectAll, &QPushButton::clicked, this, [this] {
        // Select-all fills the range edits and goes through the range button, so both take one
        // path.
        LabeledEditFirstNo->setText(QStringLiteral("1"));
        LabeledEditLastNo->setText(QString::number(Model.NS()));
        ButtonSelectRange->click();
    });
    // Clearing also unchecks abnormal-only, so the marks are not rebuilt from abnormal points.
    connect(ButtonClearAll, &QPushButton::clicked, this, [this] {
        Model.ClearMarks();
        CheckBoxAbnormalOnly->setChecked(false);
        UpdateSelectionStatus();
        RedrawChart(Model.DataIndex);
    });
    connect(ButtonAddMissing, &QPushButton::clicked, this, [this] {
        Model.AddMissing(CurrentChannel());
        UpdateSelectionStatus();
        RedrawChart(Model.DataIndex);
    });
    // Unchecking leaves the present marks as they are.
    connect(CheckBoxAbnormalOnly, &QCheckBox::clicked, this, [this](bool on) {
        if (on) Model.MarksFromAbnormal(CurrentChannel());
        UpdateSelectionStatus();
        RedrawChart(Model.DataIndex);
    });
    // With abnormal points present, choosing a method shows the check box and rebuilds the marks
    // from those points when it is checked.
    connect(RadioGroupMethod, &TRadioGroup::Clicked, this, [this](int) {
        if (Model.NumExd > 0) {
            CheckBoxAbnormalOnly->setVisible(true);
            if (CheckBoxAbnormalOnly->isChecked()) Model.MarksFromAbnormal(CurrentChannel());
            UpdateSelectionStatus();
        }
    });
    connect(ButtonModify, &QPushButton::clicked, this, [this] { ModifySelectedData(); });
    connect(ButtonRestore, &QPushButton::clicked, this, [this] {
        Model.Restore(CurrentChannel());
        AfterModification();
    });
    connect(ButtonSmoothMethod, &QPushButton::clicked, this, [this] {
        if (ShowSmoothingMethod) ShowSmoothingMethod();
    });
    connect(ButtonSmoothRun, &QPushButton::clicked, this, [this] { RunSmoothing(); });
}

// An empty combo box reports -1, which maps to channel 0.
int TFrmEditData::CurrentChannel() const {
    return std::max(0, ComboBoxItem->currentIndex());
}

// panel must index StatusPanels.
void TFrmEditData::SetStatus(int panel, const QString& text) {
    StatusPanels[panel]->setText(text);
}

// Runs work through GuardedCall with this window's prompter; callers such as closeEvent rethrow
// inside work and then act on their own flags.
void TFrmEditData::Guarded(const std::function<void()>& work) {
    GuardedCall(prompter_, work);
}

// filling_ keeps ChannelChanged and MoveTo from running while the combo box and bars are reset;
// with no channels the combo index is -1.
void TFrmEditData::Initialize() {
    const core::SDFdata& d = Model.Data();
    filling_ = true;
    ComboBoxItem->clear();
    for (int c = 0; c < d.Nch; ++c)
        ComboBoxItem->addItem(Q(d.ChItem[c]));
    ComboBoxItem->setCurrentIndex(d.Nch > 0 ? 0 : -1);
    for (QScrollBar* b : {ScrollBar1, ScrollBarTable}) {
        b->setRange(0, std::max(0, d.NS - 1));
        b->setValue(0);
    }
    filling_ = false;
    LabeledEditFirstNo->setText(QStringLiteral("1"));
    LabeledEditLastNo->setText(QString::number(d.NS));
}

// Example: a grid 600 pixels high with 30-pixel rows gives 20 - 3 = 17 rows, so the model gets 16
// data rows; with NS 10 rows is capped at 11 and the model gets 10.
void TFrmEditData::Exec(int index, int ich) {
    const core::SDFdata& d = Model.Data();
    if (DisplayedStart) Model.DisplayedStartTime = DisplayedStart();
    const int rowHeight = std::max(1, StringGrid1->verticalHeader()->defaultSectionSize());
    int rows = std::max(StringGrid1->height(), 400) / rowHeight - 3;
    rows = std::min(rows, d.NS + 1);
    Model.Exec(index, std::clamp(ich, 0, std::max(0, d.Nch - 1)), std::max(1, rows - 1));
    filling_ = true;
    writingCells_ = true;
    // Both flags are set, so resizing and naming cells fires no handler.
    StringGrid1->SetColCount(d.Nch + 1);
    StringGrid1->SetRowCount(Model.TableCount + 1);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    // The number column holds the largest sample number whole.
    const int noWidth = StringGrid1->fontMetrics().horizontalAdvance(QString::number(std::max(1, d.NS))) + 14;
    const int widths[5] = {std::max(32, noWidth), 68, 68, 69, 66};
    for (int c = 0; c < std::min(5, d.Nch + 1); ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    for (int c = 0; c < d.Nch; ++c)
        StringGrid1->SetCell(c + 1, 0, Q(d.ChItem[c]));
    // The combo box is rebuilt only when the channel count changed since it was filled.
    if (ComboBoxItem->count() != d.Nch) {
        ComboBoxItem->clear();
        for (int c = 0; c < d.Nch; ++c)
            ComboBoxItem->addItem(Q(d.ChItem[c]));
    }
    ComboBoxItem->setCurrentIndex(std::clamp(ich, 0, std::max(0, d.Nch - 1)));
    filling_ = false;
    writingCells_ = false;
    // Cells are filled before MoveTo places the cursor, and ChannelChanged runs last to settle the
    // smoothed series and the method.
    FillGrid();
    MoveTo(Model.DataIndex);
    ChannelChanged();
    // The search tools show only while a search has opened the window; save-and-modify-all also
    // needs smoothed data.
    ActSaveAndNext->setVisible(isSearching);
    ActNext->setVisible(isSearching);
    const bool smoothed = Model.ich_smoothed >= 0 && !Model.SmoothedData.empty();
    ActModifyAll->setVisible(isSearching && smoothed);
    if (isSearching) PageControl1->setCurrentIndex(1);
}

int TFrmEditData::Execute(int index, int ich) {
    Exec(index, ich);
    return ShowModal();
}

// Closing by any path that does not set closingOk_, such as the title bar, returns cancel.
int TFrmEditData::ShowModal() {
    closingOk_ = false;
    exec();
    return closingOk_ ? core::mrOk : core::mrCancel;
}

// The hits are copied into the model before Exec so the first drawing shows them. NumExd is then
// set to the hit count after Exec's own drawing has counted the abnormal points.
int TFrmEditData::ShowSearchHits(const editdata::EditorHandOver& h) {
    Model.isExd = h.isExd;
    if (!h.SmoothedData.empty()) {
        Model.SmoothedData = h.SmoothedData;
        Model.ich_smoothed = h.ich;
    }
    isSearching = true;
    Exec(h.firstHit, h.ich);
    Model.NumExd = h.hits;
    // The hits are offered for modification as the method choice does.
    if (Model.NumExd > 0 && h.SmoothedData.empty()) {
        CheckBoxAbnormalOnly->setVisible(true);
        if (CheckBoxAbnormalOnly->isChecked()) Model.MarksFromAbnormal(h.ich);
        UpdateSelectionStatus();
        RedrawChart(Model.DataIndex);
    }
    if (!h.SmoothedData.empty()) {
        CheckRadioGroupMethod();
        RadioGroupMethod->SetItemIndex(editdata::mdSmoothed);
        CheckBoxAbnormalOnly->setChecked(true);
        Model.MarksFromAbnormal(h.ich);
        UpdateSelectionStatus();
        RedrawChart(Model.DataIndex);
    }
    // The count out of NS shows only when the whole burst was scanned for hits.
    if (h.allInBurst) SetStatus(1, QStringLiteral("検出数：%1/%2").arg(h.hits).arg(Model.NS()));
    const int result = ShowModal();
    // Cleared after the modal run, so a later Exec hides the search tools.
    isSearching = false;
    return result;
}

// Typed text is committed first, so rebuilding with a new time code or data form does not lose it.
void TFrmEditData::Reexec() {
    Guarded([this] {
        CommitTable();
        const int index = Model.DataIndex;
        const int ich = CurrentChannel();
        // The working copy is rebuilt from the burst.
        Exec(index, ich);
    });
}

// Both flags are set, so neither itemChanged nor currentCellChanged reacts to the code's own
// writes.
void TFrmEditData::FillGrid() {
    filling_ = true;
    writingCells_ = true;
    StringGrid1->SetCell(0, 0, Q(Model.FirstColumnHeader()));
    for (int r = 0; r < Model.TableCount; ++r) {
        StringGrid1->SetCell(0, r + 1, Q(Model.FirstColumnText(Model.IndexTable + r)));
        for (int c = 0; c < Model.Nch(); ++c)
            StringGrid1->SetCell(c + 1, r + 1, Q(Model.PageCell(r, c)));
    }
    writingCells_ = false;
    filling_ = false;
}

// The view's commitData and closeEditor slots are called by name. committingEditor_ stops re-entry
// and tells itemChanged to skip its read-back; Done clears it even when the commit throws.
void TFrmEditData::CommitOpenEditor() {
    // Cells are typed where the cursor is; the view knows that cell's editor.
    QWidget* editor = StringGrid1->indexWidget(StringGrid1->currentIndex());
    if (!editor || committingEditor_) return;
    committingEditor_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committingEditor_};
    QMetaObject::invokeMethod(StringGrid1, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(StringGrid1, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TFrmEditData::CommitTable() {
    CommitOpenEditor();
    CommitCells();
}

// A refused text is replaced by refilling the grid from the model, and the error then reaches
// Guarded.
void TFrmEditData::CommitCells() {
    // The grid forwards every typed text; only those are read back.
    try {
        Model.CommitTable();
    } catch (...) {
        FillGrid();
        throw;
    }
    if (Model.isModified) SetStatus(0, QStringLiteral("変更あり"));
    SetStatus(3, QStringLiteral("総仮修正数：%1").arg(Model.NumChanged));
}

// Example: s of -5 becomes 0. ShowTablePage is true when the page had to change, and the cursor
// row is s - IndexTable + 1 because of the header row.
void TFrmEditData::MoveTo(int s) {
    const int ns = Model.NS();
    if (ns <= 0) return;
    // A cell still being typed belongs to the page shown now.
    CommitTable();
    s = std::clamp(s, 0, ns - 1);
    Model.DataIndex = s;
    if (Model.ShowTablePage(s)) FillGrid();
    filling_ = true;
    ScrollBarTable->setValue(s);
    ScrollBar1->setValue(s);
    StringGrid1->setCurrentCell(s - Model.IndexTable + 1, CurrentChannel() + 1,
                                QItemSelectionModel::NoUpdate);
    filling_ = false;
    EditNo->setText(QString::number(s + 1));
    RedrawChart(s);
}

// The rectangle is held in channels and samples, so it keeps its place when the page scrolls.
bool TFrmEditData::InSelectedRange(int row, int col) const {
    const editdata::GridRect& r = SelectedRange;
    if (r.Empty() || Model.IndexTable < 0) return false;
    const int ch = col - 1, s = Model.IndexTable + row - 1;
    return ch >= r.Left && ch <= r.Right && s >= r.Top && s <= r.Bottom;
}

// Example: with the rectangle spanning channels 1 to 3, a Shift click on channel 0 moves Left to
// 0, and one on channel 2 moves Right to 2. A plain click sets a one-cell rectangle and the drag
// anchor.
void TFrmEditData::CellSelected(int row, int col) {
    if (filling_ || row < 1 || col < 1 || Model.IndexTable < 0) return;
    Model.DataIndex = Model.IndexTable + row - 1;
    // Shift grows the rectangle toward the cell; arrow keys and the wheel
    // move the cursor alone.
    if (!IsArrowKey(lastKey_) && !wheelMove_) {
        editdata::GridRect& r = SelectedRange;
        const int ch = col - 1, s = Model.DataIndex;
        if (shiftHeld_ && !r.Empty()) {
            (ch < r.Left ? r.Left : r.Right) = ch;
            (s < r.Top ? r.Top : r.Bottom) = s;
        } else {
            r = {ch, s, ch, s};
            anchorCh_ = ch;
            anchorSample_ = s;
        }
    }
    StringGrid1->viewport()->update();
    filling_ = true;
    ScrollBarTable->setValue(Model.DataIndex);
    ScrollBar1->setValue(Model.DataIndex);
    filling_ = false;
    EditNo->setText(QString::number(Model.DataIndex + 1));
    // Setting the combo box fires ChannelChanged, which redraws; otherwise the redraw is done
    // here.
    if (col - 1 != CurrentChannel()) {
        ComboBoxItem->setCurrentIndex(col - 1); // runs the channel change
    } else {
        RedrawChart(Model.DataIndex);
    }
}

// Leaving the smoothed channel hides the curve and drops the smoothed method; entering it shows
// the curve and, when there are abnormal points, chooses that method.
void TFrmEditData::ChannelChanged() {
    const int ch = CurrentChannel();
    Model.ChannelChange(ch);
    const bool smoothed = ch == Model.ich_smoothed && !Model.SmoothedData.empty();
    if (!smoothed) {
        Series2->setVisible(false);
        CheckRadioGroupMethod();
        if (RadioGroupMethod->ItemIndex() == editdata::mdSmoothed) RadioGroupMethod->SetItemIndex(0);
    } else if (!Series2->visible()) {
        Series2->setVisible(true);
        if (Model.NumExd > 0) {
            CheckRadioGroupMethod();
            RadioGroupMethod->SetItemIndex(editdata::mdSmoothed);
        }
    }
    UpdateSelectionStatus();
    RedrawChart(Model.DataIndex);
}

// The smoothed method is offered only when some channel has smoothed data; hiding it first moves
// the choice back to method 0.
void TFrmEditData::CheckRadioGroupMethod() {
    QRadioButton* fourth = RadioGroupMethod->Buttons[3];
    if (Model.ich_smoothed >= 0) {
        fourth->setVisible(true);
    } else {
        if (RadioGroupMethod->ItemIndex() == editdata::mdSmoothed) RadioGroupMethod->SetItemIndex(0);
        fourth->setVisible(false);
    }
}

void TFrmEditData::UpdateSelectionStatus() {
    Model.UpdateSelectionStatus();
    SetStatus(2, QStringLiteral("選択データ数：%1").arg(Model.NumSelected));
    ButtonModify->setEnabled(Model.NumSelected > 0);
    ButtonRestore->setEnabled(Model.CanRestore());
}

// The shown count is at least TableCount; text that is no number counts as 0. Example: s 100 and
// count 50 give IndexGraph 75 and at most 50 points; s 10 gives IndexGraph 0.
void TFrmEditData::RedrawChart(int s) {
    const int ns = Model.NS();
    if (ns <= 0 || Model.DataTemp.empty()) return;
    const int ch = CurrentChannel();
    bool ok = false;
    GraphCount = std::max(EditGraphCount->text().trimmed().toInt(&ok), Model.TableCount);
    editGraphCount_ = EditGraphCount->text().toStdString();
    IndexGraph = std::max(0, s - GraphCount / 2);
    GraphCount = std::min(GraphCount, ns - IndexGraph);
    double ymin = 0, ymax = 0;
    // A null bound lets ScaleValueAxis choose that end itself.
    const double* lo = nullptr;
    const double* hi = nullptr;
    long double v = 0;
    if (CheckBoxYmin->isChecked() && core::TryStrToFloat(EditYmin->text().toStdString(), v)) {
        ymin = static_cast<double>(v);
        lo = &ymin;
    }
    if (CheckBoxYmax->isChecked() && core::TryStrToFloat(EditYmax->text().toStdString(), v)) {
        ymax = static_cast<double>(v);
        hi = &ymax;
    }
    const bool withSmoothed = ch == Model.ich_smoothed && Series2->visible();
    Scale = Model.ScaleValueAxis(IndexGraph, GraphCount, ch, withSmoothed, lo, hi);
    DrawPoints();
    // Example: DErr -10, DOver 90 and dinc 1 give a margin of max(1, 2) = 2, so the axis runs from
    // -12 to 92.
    const double margin = std::max(std::fabs(Scale.dinc), std::fabs(Scale.DOver - Scale.DErr) * 0.02);
    Chart1->yAxis->setRange(std::min(Scale.DErr, Scale.DOver) - margin,
                            std::max(Scale.DErr, Scale.DOver) + margin);
    // Half a sample beyond each end keeps the outer points off the frame.
    Chart1->xAxis->setRange(IndexGraph - 0.5, IndexGraph + GraphCount - 0.5);
    marker_->point1->setCoords(s, 0);
    marker_->point2->setCoords(s, 1);
    {
        // The blocker keeps setting the bar's range and value from emitting its signals.
        const QSignalBlocker quiet(ScrollDataValue);
        ScrollDataValue->setRange(Scale.BarMin, Scale.BarMax);
        ScrollDataValue->setValue(Model.ValueBarPosition(ch, s, Scale));
    }
    Chart1->replot();
}

// Each sample goes into the graph of its kind; crosses mark selected samples only on the channel
// the selection was made in.
void TFrmEditData::DrawPoints() {
    const int ch = CurrentChannel();
    QVector<double> xs[5], ys[5], cx, cy;
    const int end = IndexGraph + GraphCount;
    for (int s = IndexGraph; s < end; ++s) {
        const int k = static_cast<int>(Model.KindOf(ch, s));
        // PointKind order: Normal, Missing, Changed, Abnormal, JustSet.
        xs[k].push_back(s);
        ys[k].push_back(Model.ChartValue(ch, s, Scale));
        if (ch == Model.ich_Selected && s < static_cast<int>(Model.isSelected.size()) &&
            Model.isSelected[s]) {
            cx.push_back(s);
            cy.push_back(Model.ChartValue(ch, s, Scale));
        }
    }
    for (int k = 0; k < 5; ++k)
        points_[k]->setData(xs[k], ys[k], true);
    crosses_->setData(cx, cy, true);
    // NumExd follows the shown channel at every drawing, and so does the abnormal-only check box.
    Model.NumExd = Model.CountExd(ch);
    CheckBoxAbnormalOnly->setVisible(Model.NumExd > 0);
    // The curve needs one smoothed value per sample; this can only hide Series2, never show it.
    const bool smoothed =
        ch == Model.ich_smoothed && Model.SmoothedData.size() == static_cast<std::size_t>(Model.NS());
    Series2->setVisible(smoothed && Series2->visible());
    Chart1->legend->setVisible(Series2->visible());
    if (Series2->visible()) {
        QVector<double> sx, sy;
        const core::SDFdata& d = Model.Data();
        for (int s = IndexGraph; s < end; ++s) {
            const int16_t r = Model.SmoothedData[s];
            sx.push_back(s);
            // A missing smoothed value is a gap in the curve.
            sy.push_back(r == core::ErrCode                ? std::nan("")
                         : Model.DataForm == editdata::raw ? static_cast<double>(r)
                                                           : core::PhysicalValue(r, d.A[ch], d.B[ch]));
        }
        Series2->setData(sx, sy, true);
    } else {
        Series2->data()->clear();
    }
}

// Only the cursor cell is rewritten, with both flags set so the write is not read back as typing.
void TFrmEditData::ScrollDataValueMoved(int position) {
    const int ch = CurrentChannel();
    const int s = Model.DataIndex;
    Model.SetFromValueBar(ch, s, position, Scale);
    filling_ = true;
    writingCells_ = true;
    StringGrid1->SetCell(ch + 1, s - Model.IndexTable + 1, Q(Model.PageCell(s - Model.IndexTable, ch)));
    writingCells_ = false;
    filling_ = false;
    SetStatus(0, QStringLiteral("変更あり"));
    UpdateSelectionStatus();
    DrawPoints();
    Chart1->replot();
}

// A method index of -1 maps to 0; a false result from the model means nothing changed and the
// status stays.
void TFrmEditData::ModifySelectedData() {
    Guarded([this] {
        CommitTable();
        const auto method = static_cast<editdata::TModifyMethod>(std::max(0, RadioGroupMethod->ItemIndex()));
        if (!Model.ModifySelectedData(method, CurrentChannel(), CheckBoxAbnormalOnly->isChecked())) return;
        SetStatus(0, QStringLiteral("変更あり"));
        AfterModification();
    });
}

void TFrmEditData::AfterModification() {
    FillGrid();
    UpdateSelectionStatus();
    SetStatus(3, QStringLiteral("総仮修正数：%1").arg(Model.NumChanged));
    RedrawChart(Model.DataIndex);
}

// The window is disabled while smoothing runs and enabled again even when Guarded caught an error.
void TFrmEditData::RunSmoothing() {
    SetStatus(1, QStringLiteral("平滑化の実行中...."));
    setEnabled(false);
    Guarded([this] {
        CommitTable();
        if (!Model.RunSmoothing(CurrentChannel(), Smooth)) return;
        CheckBoxAbnormalOnly->setChecked(false);
        CheckBoxAbnormalOnly->setVisible(false);
        Series2->setVisible(true);
        CheckRadioGroupMethod();
        RadioGroupMethod->SetItemIndex(editdata::mdSmoothed);
        RedrawChart(Model.DataIndex);
    });
    SetStatus(1, QString());
    setEnabled(true);
}

// saving_ stops a second save and makes closeEvent refuse closing meanwhile; Done clears it on
// every exit. The file comes from InputFile or the current file, the burst from ShownBurst or 0.
bool TFrmEditData::SaveToSource() {
    if (saving_) return false;
    saving_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{saving_};
    bool saved = false;
    Guarded([this, &saved] {
        CommitTable();
        saved =
            Model.SaveToSource(InputFile ? InputFile() : Model.Data().SDFfile, ShownBurst ? ShownBurst() : 0);
    });
    if (!saved) return false;
    SetStatus(0, QString());
    FillGrid();
    RedrawChart(Model.DataIndex);
    if (ResetGraph) ResetGraph();
    return true;
}

// The chosen name always gets the .csv extension.
void TFrmEditData::ExportCsv() {
    std::string fl = AskCsvFile ? AskCsvFile() : std::string();
    if (fl.empty()) return;
    fl = core::ChangeFileExt(fl, ".csv");
    Guarded([this, &fl] { Model.ExportCSV(fl); });
    RedrawChart(Model.DataIndex);
}

// Example: a page showing samples 20 to 39 and a target of 40 scroll the table by one row; the
// current column is kept, at least 1.
void TFrmEditData::StepCursor(int delta) {
    const int ns = Model.NS();
    if (ns <= 0 || Model.IndexTable < 0) return;
    CommitTable();
    const int to = std::clamp(Model.DataIndex + delta, 0, ns - 1);
    const int first = Model.IndexTable, last = Model.IndexTable + Model.TableCount - 1;
    if (to < first || to > last) {
        Model.ScrollTable(to < first ? to - first : to - last);
        FillGrid();
    }
    Model.DataIndex = to;
    const int col = std::max(1, StringGrid1->currentColumn());
    filling_ = true;
    ScrollBarTable->setValue(to);
    ScrollBar1->setValue(to);
    StringGrid1->setCurrentCell(to - Model.IndexTable + 1, col, QItemSelectionModel::NoUpdate);
    filling_ = false;
    EditNo->setText(QString::number(to + 1));
    RedrawChart(to);
    StringGrid1->viewport()->update();
}

// Typed text is committed first so the copy includes it.
void TFrmEditData::Copy() {
    Guarded([this] {
        const auto r = SelectedRange;
        if (r.Empty()) return;
        CommitTable();
        QApplication::clipboard()->setText(Q(Model.CopyText(r)));
        MenuPaste->setEnabled(true);
    });
}

// A failed paste refills the grid from the model before the error is shown.
void TFrmEditData::Paste() {
    Guarded([this] {
        const auto r = SelectedRange;
        if (r.Empty()) return;
        CommitTable();
        try {
            Model.Paste(QApplication::clipboard()->text().toStdString(), r);
        } catch (...) {
            FillGrid();
            throw;
        }
        if (Model.isModified) SetStatus(0, QStringLiteral("変更あり"));
        AfterModification();
    });
}

bool TFrmEditData::eventFilter(QObject* o, QEvent* e) {
    QWidget* gridView = StringGrid1->viewport();
    // A press clears lastKey_ so CellSelected treats the click as a selection, and records Shift
    // for extending it.
    if (o == gridView && e->type() == QEvent::MouseButtonPress) {
        lastKey_ = 0;
        shiftHeld_ = static_cast<QMouseEvent*>(e)->modifiers() & Qt::ShiftModifier;
    } else if (o == gridView && e->type() == QEvent::MouseMove) {
        // A drag from a cell spans the rectangle from it to the cell under the mouse.
        auto* m = static_cast<QMouseEvent*>(e);
        const QModelIndex at = StringGrid1->indexAt(m->position().toPoint());
        if ((m->buttons() & Qt::LeftButton) && anchorCh_ >= 0 && at.isValid() && at.row() >= 1 &&
            at.column() >= 1 && Model.IndexTable >= 0) {
            const int ch = at.column() - 1, s = Model.IndexTable + at.row() - 1;
            SelectedRange = {std::min(ch, anchorCh_), std::min(s, anchorSample_), std::max(ch, anchorCh_),
                             std::max(s, anchorSample_)};
            gridView->update();
            // The move is consumed, so Qt does not drag on its own.
            return true;
        }
    } else if (o == gridView && e->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
        if (dy != 0) {
            // wheelMove_ keeps CellSelected from moving the rectangle; the event is consumed so
            // the grid never scrolls itself.
            wheelMove_ = true;
            Guarded([this, dy] { StepCursor(dy > 0 ? -1 : 1); });
            wheelMove_ = false;
        }
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == StringGrid1) {
            lastKey_ = k->key();
            shiftHeld_ = k->modifiers() & Qt::ShiftModifier;
            // Up and Down at the table's first or last row scroll it by one row.
            const int row = StringGrid1->currentRow();
            // Row 1 is the first data row and row TableCount the last, so the step scrolls the
            // page by one.
            if ((k->key() == Qt::Key_Up && row <= 1) ||
                (k->key() == Qt::Key_Down && row >= Model.TableCount)) {
                Guarded([this, k] { StepCursor(k->key() == Qt::Key_Up ? -1 : 1); });
                return true;
            }
        }
        // Enter commits and moves the cursor one sample down.
        if (o == StringGrid1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            Guarded([this] {
                CommitTable();
                MoveTo(Model.DataIndex + 1);
            });
            return true;
        }
        // Page keys move by the chart's point count; MoveTo commits typed cells in both
        // directions.
        if (o == Chart1 && (k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp)) {
            Guarded([this, k] {
                if (k->key() == Qt::Key_PageDown) {
                    CommitTable();
                    MoveTo(Model.DataIndex + GraphCount);
                } else {
                    MoveTo(Model.DataIndex - GraphCount);
                }
            });
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonPress && o == Chart1 &&
               static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // A click on the chart moves the cursor to the nearest sample.
        auto* m = static_cast<QMouseEvent*>(e);
        // The click's x is rounded to the nearest sample number.
        const int s = static_cast<int>(std::lround(Chart1->xAxis->pixelToCoord(m->position().x())));
        if (s >= 0 && s < Model.NS()) {
            // On the modification page Ctrl selects only that sample; Shift extends the range at
            // its first end when the sample lies before it, else at its last; a plain click only
            // fills the range and disables modify and restore until a range is selected.
            if (PageControl1->currentIndex() == 1) {
                if (m->modifiers() & Qt::ControlModifier) {
                    LabeledEditFirstNo->setText(QString::number(s + 1));
                    LabeledEditLastNo->setText(QString::number(s + 1));
                    ButtonSelectRange->click();
                } else if (m->modifiers() & Qt::ShiftModifier) {
                    if (s + 1 < LabeledEditFirstNo->text().toInt())
                        LabeledEditFirstNo->setText(QString::number(s + 1));
                    else
                        LabeledEditLastNo->setText(QString::number(s + 1));
                    ButtonSelectRange->click();
                } else {
                    ButtonModify->setEnabled(false);
                    ButtonRestore->setEnabled(false);
                    LabeledEditFirstNo->setText(QString::number(s + 1));
                    LabeledEditLastNo->setText(QString::number(s + 1));
                }
            }
            Guarded([this, s] { MoveTo(s); });
        }
    } else if (e->type() == QEvent::FocusOut && o == StringGrid1) {
        // The grid also loses the focus to its own cell editor, which must
        // stay open; an editor that loses it commits by itself.
        Guarded([this] { CommitCells(); });
    }
    return QDialog::eventFilter(o, e);
}

// The SetLagrangeEnabled hook is turned off while the window shows and on again in closeEvent;
// paste waits for a copy and the rectangle starts empty.
void TFrmEditData::showEvent(QShowEvent* e) {
    if (SetLagrangeEnabled) SetLagrangeEnabled(false);
    MenuSave->setEnabled(!Model.Data().SDFfile.empty());
    ActSave->setEnabled(MenuSave->isEnabled());
    MenuPaste->setEnabled(false);
    SelectedRange = {};
    lastKey_ = 0;
    // The modification page shown again takes the current sample.
    if (PageControl1->currentIndex() == 1) {
        LabeledEditFirstNo->setText(QString::number(Model.DataIndex + 1));
        LabeledEditLastNo->setText(LabeledEditFirstNo->text());
    }
    // Without a smoothed channel the smoothed curve is emptied and hidden.
    if (Model.ich_smoothed < 0) {
        Series2->data()->clear();
        Series2->setVisible(false);
    }
    QDialog::showEvent(e);
}

void TFrmEditData::hideEvent(QHideEvent* e) {
    SetStatus(1, QString());
    QDialog::hideEvent(e);
}

// A running save refuses the close. A failed commit keeps the window; with changes, Yes saves, No
// closes without saving and Cancel stays; only then does the model release its data.
void TFrmEditData::closeEvent(QCloseEvent* e) {
    if (saving_) {
        e->ignore();
        closingOk_ = false;
        return;
    }
    bool commitFailed = false;
    Guarded([this, &commitFailed] {
        try {
            CommitTable();
        } catch (...) {
            commitFailed = true;
            throw;
        }
    });
    if (commitFailed) {
        e->ignore();
        closingOk_ = false;
        return;
    }
    if (Model.isModified) {
        const int a = prompter_.MessageDlg("変更したデータを保存しますか。", core::MsgType::Confirmation,
                                           core::Buttons::YesNoCancel);
        if (a == core::mrCancel || (a == core::mrYes && !SaveToSource())) {
            // A refused or failed save keeps the window and the changes.
            e->ignore();
            closingOk_ = false;
            return;
        }
        SetStatus(0, QString());
    }
    Model.Release();
    if (SetLagrangeEnabled) SetLagrangeEnabled(true);
    QDialog::closeEvent(e);
}
