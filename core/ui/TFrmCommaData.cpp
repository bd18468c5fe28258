/*
 * Previews a comma, space or tab separated file or an Excel sheet and converts it through
 * importer_ into the suite's data. The user sets the start time, the sampling and burst timing,
 * the rows to read and the per-column settings. The constructor builds two settings columns, a
 * parameter grid (StringGridPrm) above a preview grid (StringGrid1), and then wires the controls;
 * UseOlderLayout may switch to a layout where skip and step come from combo boxes and conversion
 * waits for a table update. LoadDisplay fills the grids from one file and runs the dialog modally,
 * BitBtn1Click converts with the values from DialogFromControls and accepts on success, and
 * WriteOutput then writes the result. LoadOtherTypeFile and ConvertFiles repeat this over a batch
 * of chosen files, BitBtn2Click and BitBtn6Click load and save the settings as .tfp files, and in
 * both grids grid column c maps to importer_.isItem[c - 1] because column 0 holds labels.
 */
#include "core/ui/TFrmCommaData.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"
#include "core/tables/TfpFile.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmExcel.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

using coreui::Q;
using coreui::S;

namespace {

// Rows of the parameter grid: the fixed row 0 for the read flags, then item name, unit, A and B,
// matching the labels set in BuildGrids and the rows 0 to 4 read by DialogFromControls and
// ControlsFromDialog.
constexpr int kParamRows = 5;

// Runs f and shows a failure of the suite as a message; the dialog stays open.
template <typename F> void Guarded(core::Prompter& prompter, F&& f) {
    try {
        f();
    } catch (const core::Error& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
}

// Enter in an edit runs f.
class EnterFilter : public QObject {
  public:
    EnterFilter(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    // Returning true consumes the key, so Return or Enter never reaches the edit itself or the
    // dialog's default button.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                f_();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

  private:
    std::function<void()> f_;
};

// Any key pressed in the watched widget runs f; the key goes on as usual.
class KeyWatch : public QObject {
  public:
    KeyWatch(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // f_ runs before the widget handles the key, and the filter returns the base class result,
        // so the key is never swallowed.
        if (e->type() == QEvent::KeyPress) f_();
        return QObject::eventFilter(o, e);
    }

  private:
    std::function<void()> f_;
};

// Gives the file's modification time in local time, or an empty string when stat or localtime_r
// fails or EncodeDateTime throws core::Error, so callers never see an error from this.
std::string FileTimeText(const std::string& path) {
    struct stat st;
    struct tm local;
    if (::stat(path.c_str(), &st) != 0 || !::localtime_r(&st.st_mtime, &local)) return std::string();
    try {
        // struct tm counts years from 1900 and months from zero, hence the +1900 and +1 before
        // encoding.
        return core::FormatDateTime(
            "yyyy/mm/dd hh:nn:ss", core::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                        local.tm_hour, local.tm_min, local.tm_sec));
    } catch (const core::Error&) {
        return std::string();
    }
}

} // namespace

// Builds the settings and action columns side by side at a 3:2 stretch, then the parameter grid,
// and below it the preview grid, which takes any extra height.
TFrmCommaData::TFrmCommaData(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), sdf_(sdf), prompter_(prompter), importer_(sdf, prompter) {
    setWindowTitle(QStringLiteral("カンマ区切りデータの読み込み"));
    resize(725, 510);
    auto* top = new QHBoxLayout;
    top->addLayout(BuildSettingsColumn(), 3);
    top->addLayout(BuildActionsColumn(), 2);
    BuildGrids();
    QStatusBar* status = BuildStatusBar();

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(StringGridPrm);
    all->addWidget(StringGrid1, 1);
    all->addWidget(status);

    // The builders above create every widget that the wiring below connects to, so they must run
    // first.
    BuildPopupMenu();
    WireControls();
    WireGrids();
    // The check box starts unchecked; the toggled connection and showEvent keep this edit's
    // visibility in step with it afterwards.
    EditErrorCode->setVisible(false);
    // Hides the burst rows while CheckBoxBurst is unchecked.
    UpdateBurstControls();
}

// Left: the start time, the sampling and burst settings and the memo.
QVBoxLayout* TFrmCommaData::BuildSettingsColumn() {
    auto* left = new QVBoxLayout;
    left->addWidget(BuildStartTimeBox());
    left->addLayout(BuildSamplingRows());
    LabelMemo = new QLabel(QStringLiteral("メモ："), this);
    LabelMemo->setObjectName(QStringLiteral("LabelMemo"));
    left->addWidget(LabelMemo);
    Memo1 = new QPlainTextEdit(this);
    left->addWidget(Memo1);
    return left;
}

QGroupBox* TFrmCommaData::BuildStartTimeBox() {
    auto* startBox = new QGroupBox(QStringLiteral("計測開始時刻："), this);
    auto* startLay = new QHBoxLayout(startBox);
    EditStartTime = new QLineEdit(startBox);
    CheckBoxStartTime = new QCheckBox(QStringLiteral("記載有"), startBox);
    // Row and column of the input that hold the start time when CheckBoxStartTime is checked; both
    // start at 1, and their up-downs are given the range 1 to 10000.
    EditRowStartTime = new QLineEdit(QStringLiteral("1"), startBox);
    EditColStartTime = new QLineEdit(QStringLiteral("1"), startBox);
    // The whole start time is in view, milliseconds included.
    EditStartTime->setMinimumWidth(EditStartTime->fontMetrics().horizontalAdvance("0000/00/00 00:00:00.000") +
                                   16);
    // About six digits plus a margin, wide enough for the up-downs' upper bound of 10000.
    for (QLineEdit* e : {EditRowStartTime, EditColStartTime})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("000000") + 12);
    startLay->addWidget(EditStartTime, 2);
    startLay->addWidget(CheckBoxStartTime);
    startLay->addWidget(new QLabel(QStringLiteral("行："), startBox));
    startLay->addWidget(EditRowStartTime);
    startLay->addWidget(new TUpDown(EditRowStartTime, 1, 10000, startBox));
    startLay->addWidget(new QLabel(QStringLiteral("列："), startBox));
    startLay->addWidget(EditColStartTime);
    startLay->addWidget(new TUpDown(EditColStartTime, 1, 10000, startBox));
    return startBox;
}

QFormLayout* TFrmCommaData::BuildSamplingRows() {
    auto* sampling = new QFormLayout;
    auto* dtRow = new QHBoxLayout;
    // EdtDT holds the sampling interval; its unit is ComboBoxSamplingIntervalUnit, which Initial
    // fills from core::TimeUnitTable.
    EdtDT = new QLineEdit(QStringLiteral("1"), this);
    ComboBoxSamplingIntervalUnit = new QComboBox(this);
    dtRow->addWidget(EdtDT);
    dtRow->addWidget(new TUpDown(EdtDT, 1, 10000, this));
    dtRow->addWidget(ComboBoxSamplingIntervalUnit);
    LabelDT = new QLabel(QStringLiteral("サンプリング時間間隔："), this);
    sampling->addRow(LabelDT, dtRow);
    // Toggling this shows or hides the samples-per-burst and burst interval controls through
    // UpdateBurstControls.
    CheckBoxBurst = new QCheckBox(QStringLiteral("バースト記録"), this);
    sampling->addRow(CheckBoxBurst);
    EditNS = new QLineEdit(QStringLiteral("100"), this);
    LabelNS = new QLabel(QStringLiteral("サンプリング個数/バースト："), this);
    sampling->addRow(LabelNS, EditNS);
    auto* bRow = new QHBoxLayout;
    EditBInt = new QLineEdit(QStringLiteral("1"), this);
    ComboBoxBurstIntervalUnit = new QComboBox(this);
    bRow->addWidget(EditBInt);
    bRow->addWidget(ComboBoxBurstIntervalUnit);
    LabelBInt = new QLabel(QStringLiteral("バースト時間間隔："), this);
    sampling->addRow(LabelBInt, bRow);
    return sampling;
}

// Right: the settings files, the rows to read and the dialog's buttons.
QVBoxLayout* TFrmCommaData::BuildActionsColumn() {
    auto* right = new QVBoxLayout;
    // BitBtn2 loads and BitBtn6 saves the .tfp settings; Button2 rereads the preview with the
    // current row selection and scales, and BitBtn1 runs the conversion.
    BitBtn2 = new QPushButton(QStringLiteral("設定条件の読込み"), this);
    BitBtn6 = new QPushButton(QStringLiteral("設定条件の保存"), this);
    right->addWidget(BitBtn2);
    right->addWidget(BitBtn6);
    right->addLayout(BuildRowSelection());
    Button2 = new QPushButton(QStringLiteral("表のアップデート"), this);
    ButtonHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn1 = new QPushButton(QStringLiteral("データの読込み"), this);
    // Default button, so Enter in the dialog starts the conversion unless a filter consumes the
    // key; UseOlderLayout moves the default to Button2.
    BitBtn1->setDefault(true);
    // When checked, showEvent starts Timer1 so the conversion begins without a click.
    CheckBoxAutoMode = new QCheckBox(QStringLiteral("全自動モード（チェックをスキップ）"), this);
    ButtonSelectAll = new QPushButton(QStringLiteral("全項目選択"), this);
    ButtonDeselectAll = new QPushButton(QStringLiteral("全項目非選択"), this);
    // Shown only by UseOlderLayout; they set every column's read flag through SetAllRead.
    ButtonSelectAll->hide();
    ButtonDeselectAll->hide();
    right->addWidget(ButtonSelectAll);
    right->addWidget(ButtonDeselectAll);
    right->addWidget(Button2);
    right->addWidget(ButtonHelp);
    right->addWidget(BitBtn1);
    right->addWidget(CheckBoxAutoMode);
    return right;
}

// Rows skipped, the step, the last row and the error code.
QFormLayout* TFrmCommaData::BuildRowSelection() {
    auto* rows = new QFormLayout;
    EditSkip = new QLineEdit(QStringLiteral("0"), this);
    EditStep = new QLineEdit(QStringLiteral("1"), this);
    // The last row starts as -1; what that value selects is up to the importer.
    EditLast = new QLineEdit(QStringLiteral("-1"), this);
    // The older layout picks skip and step from lists in place of the up-downs.
    ComboBoxSkip = new QComboBox(this);
    ComboBoxStep = new QComboBox(this);
    for (QComboBox* box : {ComboBoxSkip, ComboBoxStep}) {
        box->setEditable(true);
        // Typed text is not added to the list, but SkipText and StepText read currentText, so a
        // typed value is still used.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->hide();
    }
    auto* skipRow = new QHBoxLayout;
    skipRow->addWidget(EditSkip);
    // The skip up-down is given 0 to 1000 and the step up-down 1 to 100, so the arrows cannot
    // reach a step of zero.
    UpDownSkip = new TUpDown(EditSkip, 0, 1000, this);
    skipRow->addWidget(UpDownSkip);
    skipRow->addWidget(ComboBoxSkip);
    LabelSkip = new QLabel(QStringLiteral("先頭スキップ行数："), this);
    rows->addRow(LabelSkip, skipRow);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(EditStep);
    UpDownStep = new TUpDown(EditStep, 1, 100, this);
    stepRow->addWidget(UpDownStep);
    stepRow->addWidget(ComboBoxStep);
    LabelStep = new QLabel(QStringLiteral("読込ステップ行数："), this);
    rows->addRow(LabelStep, stepRow);
    LabelLast = new QLabel(QStringLiteral("読込最終行："), this);
    rows->addRow(LabelLast, EditLast);
    CheckBoxErrorCode = new QCheckBox(QStringLiteral("エラーコードの設定"), this);
    rows->addRow(CheckBoxErrorCode);
    // The error code text goes to the importer's LoadFileToGrid together with the state of
    // CheckBoxErrorCode.
    EditErrorCode = new QLineEdit(QStringLiteral("-32768"), this);
    LabelErrorCode = new QLabel(QStringLiteral("エラーコード："), this);
    rows->addRow(LabelErrorCode, EditErrorCode);
    return rows;
}

// The column settings above the preview of the input.
void TFrmCommaData::BuildGrids() {
    // The label column 0 and one data column to start; SetGridColumns widens both grids once a
    // file is read.
    StringGridPrm = new TStringGrid(this);
    StringGridPrm->SetRowCount(kParamRows);
    StringGridPrm->SetColCount(2);
    StringGridPrm->SetFixedCols(1);
    StringGridPrm->SetFixedRows(1);
    // Five rows of 21 pixels plus 6 for the frame, 111 in all, so every parameter row shows
    // without a vertical scroll bar.
    StringGridPrm->setFixedHeight(5 * 21 + 6);
    const char* labels[kParamRows] = {"Read", "Item Name", "Unit", "A", "B"};
    // Labels go in the fixed column 0, so they cannot be edited or pasted over.
    for (int r = 0; r < kParamRows; ++r)
        StringGridPrm->SetCell(0, r, QString::fromLatin1(labels[r]));
    StringGrid1 = new TStringGrid(this);
    // Row 0 of the preview carries the read flags written by ShowReadFlags; data rows start at row
    // 1.
    StringGrid1->SetRowCount(2);
    StringGrid1->SetColCount(2);
}

QStatusBar* TFrmCommaData::BuildStatusBar() {
    auto* status = new QStatusBar(this);
    // StatusPanel0 shows the converting notice and StatusPanel1 the importer's progress text
    // during BitBtn1Click; StatusPanel2 is hidden by the older layout.
    StatusPanel0 = new QLabel(status);
    StatusPanel1 = new QLabel(status);
    StatusPanel2 = new QLabel(status);
    for (QLabel* l : {StatusPanel0, StatusPanel1, StatusPanel2}) {
        l->setFixedWidth(200);
        status->addWidget(l);
    }
    // Shows the conversion's percentage from 0 to 100; it is hidden until BitBtn1Click and hidden
    // again by that method's Restore guard.
    Gauge1 = new QProgressBar(this);
    Gauge1->setRange(0, 100);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: red; }"));
    Gauge1->hide();
    status->addPermanentWidget(Gauge1, 1);

    return status;
}

// The grids' pop-up menu, and the timer that starts the automatic mode's
// conversion once the dialog shows.
void TFrmCommaData::BuildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    SetRead1 = PopupMenu1->addAction(QStringLiteral("読み込み設定(&R)"));
    UnsetRead1 = PopupMenu1->addAction(QStringLiteral("読み込み解除(&U)"));
    Copy1 = PopupMenu1->addAction(QStringLiteral("コピー(&C)"));
    Cut1 = PopupMenu1->addAction(QStringLiteral("切り取り(&T)"));
    Paste1 = PopupMenu1->addAction(QStringLiteral("貼り付け(&P)"));
    // Single shot after 100 ms: showEvent starts it, so Timer1Timer runs once the dialog is on
    // screen rather than inside showEvent.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
}

// The buttons, the edits and the pop-up menu's commands.
void TFrmCommaData::WireControls() {
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCommaData::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmCommaData::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFrmCommaData::BitBtn6Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmCommaData::Button2Click);
    connect(ButtonSelectAll, &QPushButton::clicked, this, [this] { SetAllRead(true); });
    connect(ButtonDeselectAll, &QPushButton::clicked, this, [this] { SetAllRead(false); });
    // Typing in these edits only marks the table as changed; the value reaches the importer on
    // Enter (below) or through Button2Click.
    for (QLineEdit* e : {EditSkip, EditStep, EditLast})
        connect(e, &QLineEdit::textEdited, this, &TFrmCommaData::TableChanged);
    connect(UpDownSkip, &TUpDown::Pressed, this, &TFrmCommaData::TableChanged);
    connect(UpDownStep, &TUpDown::Pressed, this, &TFrmCommaData::TableChanged);
    // ShowHelp is optional; without it the button does nothing.
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("SampleCSV");
    });
    // The skip combo also scrolls the preview through SkipBoxChanged; the step combo only marks
    // the table as changed.
    connect(ComboBoxSkip, &QComboBox::editTextChanged, this, &TFrmCommaData::SkipBoxChanged);
    connect(ComboBoxStep, &QComboBox::editTextChanged, this, &TFrmCommaData::TableChanged);
    // Keys typed into the parameter grid, or its cell editors, change the table.
    StringGridPrm->installEventFilter(new KeyWatch(StringGridPrm, [this] { TableChanged(); }));
    connect(StringGridPrm->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &TFrmCommaData::TableChanged);
    // The older layout: leaving the preview grid ends its edit mode.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        const auto inPreview = [this](QWidget* w) {
            return w && (w == StringGrid1 || StringGrid1->isAncestorOf(w));
        };
        // Acts only in the older layout, and only when the focus leaves the preview grid or its
        // cell editor for a widget outside it.
        if (older_ && inPreview(from) && !inPreview(to) && StringGrid1->Editing())
            StringGrid1->SetEditing(false);
    });
    connect(CheckBoxStartTime, &QCheckBox::clicked, this, &TFrmCommaData::CheckBoxStartTimeClick);
    // Changing the row or column recomputes the start time from the input, but only while
    // CheckBoxStartTime is checked.
    connect(EditRowStartTime, &QLineEdit::textChanged, this, &TFrmCommaData::CheckBoxStartTimeClick);
    connect(EditColStartTime, &QLineEdit::textChanged, this, &TFrmCommaData::CheckBoxStartTimeClick);
    connect(CheckBoxBurst, &QCheckBox::toggled, this, &TFrmCommaData::UpdateBurstControls);
    connect(CheckBoxErrorCode, &QCheckBox::toggled, EditErrorCode, &QWidget::setVisible);
    connect(Timer1, &QTimer::timeout, this, &TFrmCommaData::Timer1Timer);
    // The read flags change, and in the older layout conversion then waits for a table update.
    connect(SetRead1, &QAction::triggered, this, [this] {
        SetReadClick(true);
        TableChanged();
    });
    connect(UnsetRead1, &QAction::triggered, this, [this] {
        SetReadClick(false);
        TableChanged();
    });
    connect(Copy1, &QAction::triggered, this, &TFrmCommaData::CopyClick);
    connect(Cut1, &QAction::triggered, this, &TFrmCommaData::CutClick);
    connect(Paste1, &QAction::triggered, this, &TFrmCommaData::PasteClick);

    // Enter in the skip, step and last edits stores that value and updates the preview.
    const auto onEnter = [this](QLineEdit* edit, int tables::TTableImporter::*field) {
        edit->installEventFilter(new EnterFilter(edit, [this, edit, field] {
            // The field is set before the reload, so the preview uses the new value; a core::Error
            // from either step is shown by Guarded and the dialog stays open.
            Guarded(prompter_, [&] {
                importer_.*field = core::StrToInt(S(edit->text()));
                LoadFileToGrid();
            });
        }));
    };
    onEnter(EditSkip, &tables::TTableImporter::SkipRow);
    onEnter(EditStep, &tables::TTableImporter::StepRow);
    onEnter(EditLast, &tables::TTableImporter::LastRow);
}

// Both grids: pop-up, edit mode, the column scrolling and widths kept
// together, and the read flags toggled in the column settings.
void TFrmCommaData::WireGrids() {
    // Each grid is paired with the other so the scroll and width handlers can mirror changes into
    // it.
    for (TStringGrid* g : {StringGridPrm, StringGrid1}) {
        TStringGrid* other = g == StringGridPrm ? StringGrid1 : StringGridPrm;
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { ShowPopup(g, p); });
        // Qt passes row before column here, while IsFixed and Cells take the column first; column
        // 0 holds labels, so a double click there beeps instead of editing.
        connect(g, &QTableWidget::cellDoubleClicked, this, [this, g](int row, int col) {
            if (col == 0) {
                prompter_.Beep();
                return;
            }
            g->SetEditing(true);
            // Edit mode is turned on first; editItem is called only for non-fixed cells, so the
            // fixed row 0 is never opened.
            if (!g->IsFixed(col, row)) g->editItem(g->item(row, col));
        });
        // Moving to another cell leaves edit mode, so each double click edits one cell; lastGrid_
        // is what ActiveGrid falls back to.
        connect(g, &QTableWidget::currentCellChanged, this, [this, g] {
            lastGrid_ = g;
            if (g->Editing()) g->SetEditing(false);
        });
        connect(g, &QTableWidget::itemSelectionChanged, this, [this, g] { lastGrid_ = g; });
        // Both grids scroll sideways together and keep the same column widths.
        connect(g->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, other](int v) {
            // syncing_ stops the echo: setting the other grid's value fires its handler, which
            // returns at once.
            if (syncing_) return;
            syncing_ = true;
            other->horizontalScrollBar()->setValue(v);
            syncing_ = false;
        });
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this, other](int col, int, int size) {
                    // Column 0 and any column the other grid lacks are left alone.
                    if (syncing_ || col == 0 || col >= other->ColCount()) return;
                    syncing_ = true;
                    other->setColumnWidth(col, size);
                    syncing_ = false;
                });
    }
    // A click in row 0 of a data column toggles that column's read flag; columns past
    // tables::kMaxColumns have no flag.
    connect(StringGridPrm, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (row != 0 || col < 1 || col > tables::kMaxColumns) return;
        // While isTimeCode is set, column 1 is locked, and column 2 too when Coltime is 1;
        // ShowReadFlags labels these as the date and time columns.
        if (importer_.isTimeCode && (col == 1 || (col == 2 && importer_.Coltime == 1))) return;
        importer_.isItem[static_cast<std::size_t>(col - 1)] =
            !importer_.isItem[static_cast<std::size_t>(col - 1)];
        ShowReadFlags();
    });
    // A click in the preview brings the error code edit's visibility back in line with its check
    // box.
    connect(StringGrid1, &QTableWidget::cellClicked, this,
            [this] { EditErrorCode->setVisible(CheckBoxErrorCode->isChecked()); });
}

TFrmCommaData::~TFrmCommaData() {
    // Destroying the child widgets moves the focus; the watch would look at
    // a form that is half gone.
    disconnect(focusWatch_);
}

// Sets older_, which many handlers test, so it has to run before the dialog is first shown; it
// hides the memo, the error code, the auto mode and the up-downs, shows the combo boxes and the
// select buttons, and switches the import policy.
void TFrmCommaData::UseOlderLayout() {
    older_ = true;
    setWindowTitle(QStringLiteral("カンマ区切りデータの読み込み"));
    // Room for the time stamp, the settings and about ten preview rows.
    resize(820, 640);
    // Ten rows at the larger of 16 pixels or the font height plus 2, plus 8 for the frame; a
    // 14-pixel font gives 10 * 16 + 8 = 168.
    StringGrid1->setMinimumHeight(10 * std::max(16, StringGrid1->fontMetrics().height() + 2) + 8);
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, CheckBoxErrorCode, EditErrorCode, LabelErrorCode,
                                                      CheckBoxAutoMode, EditSkip, UpDownSkip, EditStep,
                                                      UpDownStep, StatusPanel2})
        w->hide();
    // Unchecked as well as hidden, so DialogFromControls reports no error code and no automatic
    // mode, and showEvent never starts Timer1.
    CheckBoxErrorCode->setChecked(false);
    CheckBoxAutoMode->setChecked(false);
    LabelMemo->hide();
    ButtonSelectAll->show();
    ButtonDeselectAll->show();
    ComboBoxSkip->show();
    ComboBoxStep->show();
    LabelDT->setText(QStringLiteral("計測ﾞ時間間隔："));
    LabelNS->setText(QStringLiteral("サンプリング個数："));
    LabelSkip->setText(QStringLiteral("先頭ｽｷｯﾌﾟ行数："));
    LabelStep->setText(QStringLiteral("読込みｽﾃｯﾌﾟ行数："));
    LabelLast->setText(QStringLiteral("読込み最終行："));
    for (QLineEdit* e : {EdtDT, EditBInt})
        e->setToolTip(QStringLiteral("整数で入力して下さい"));
    BitBtn2->setText(QStringLiteral("設定の読込み"));
    BitBtn6->setText(QStringLiteral("設定の保存"));
    Button2->setText(QStringLiteral("表のｱｯﾌﾟﾃﾞｰﾄ"));
    // Enter updates the table; the conversion is a deliberate click.
    BitBtn1->setDefault(false);
    Button2->setDefault(true);
    StatusPanel0->setFixedWidth(100);
    StatusPanel1->setFixedWidth(200);
    for (TStringGrid* g : {StringGridPrm, StringGrid1}) {
        g->horizontalHeader()->setDefaultSectionSize(60);
        g->verticalHeader()->setDefaultSectionSize(std::max(16, g->fontMetrics().height() + 2));
    }
    importer_.Policy = tables::TImportPolicy::AnalysisProgram();
}

// In the older layout any change to the row selection or column settings disables conversion until
// Button2Click rereads the table; in the newer layout it does nothing.
void TFrmCommaData::TableChanged() {
    if (older_) BitBtn1->setEnabled(false);
}

void TFrmCommaData::SkipBoxChanged() {
    if (!older_) return;
    TableChanged();
    // The preview shows where the table will start after its update.
    bool ok = false;
    // Scrolls only for an integer, clamped into the grid; "150" in a 101-row preview goes to row
    // 100.
    const int row = ComboBoxSkip->currentText().trimmed().toInt(&ok);
    if (!ok || StringGrid1->RowCount() < 1) return;
    StringGrid1->scrollTo(StringGrid1->model()->index(std::clamp(row, 0, StringGrid1->RowCount() - 1), 0),
                          QAbstractItemView::PositionAtTop);
}

// The row selection texts come from the combo boxes in the older layout and from the edits
// otherwise.
QString TFrmCommaData::SkipText() const {
    return older_ ? ComboBoxSkip->currentText() : EditSkip->text();
}

QString TFrmCommaData::StepText() const {
    return older_ ? ComboBoxStep->currentText() : EditStep->text();
}

// Both sets of controls get the texts, so either layout shows the same values.
void TFrmCommaData::SetRowSelectionTexts(const QString& skip, const QString& step) {
    EditSkip->setText(skip);
    EditStep->setText(step);
    ComboBoxSkip->setEditText(skip);
    ComboBoxStep->setEditText(step);
}

// Grid columns from 1 up to the last column or tables::kMaxColumns, whichever is smaller; each
// flag index is the column minus one.
void TFrmCommaData::SetAllRead(bool read) {
    for (int c = 1; c < StringGridPrm->ColCount() && c <= tables::kMaxColumns; ++c)
        importer_.isItem[static_cast<std::size_t>(c - 1)] = read;
    ShowReadFlags();
}

void TFrmCommaData::Initial() {
    importer_.Initial();
    // Paste stays off until Copy or Cut fills clip_.
    Paste1->setEnabled(false);
    for (QComboBox* box : {ComboBoxSamplingIntervalUnit, ComboBoxBurstIntervalUnit}) {
        box->clear();
        for (const auto& u : core::TimeUnitTable)
            box->addItem(QString::fromUtf8(u.item));
    }
    // Default positions in core::TimeUnitTable for the sampling and the burst interval.
    ComboBoxSamplingIntervalUnit->setCurrentIndex(2);
    ComboBoxBurstIntervalUnit->setCurrentIndex(3);
    {
        // The blockers keep the refill from calling SkipBoxChanged and TableChanged for each item.
        const QSignalBlocker b1(ComboBoxSkip), b2(ComboBoxStep);
        ComboBoxSkip->clear();
        ComboBoxStep->clear();
        // Skip offers 0 to 99 and step 1 to 100.
        for (int k = 0; k < 100; ++k) {
            ComboBoxSkip->addItem(QString::number(k));
            ComboBoxStep->addItem(QString::number(k + 1));
        }
    }
    // The older layout starts both settings folders at ProgramFolder; BitBtn2Click later moves
    // them away from it.
    if (older_) settingsOpenDir_ = settingsSaveDir_ = ProgramFolder;
}

void TFrmCommaData::UpdateBurstControls() {
    const bool on = CheckBoxBurst->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{LabelNS, EditNS, LabelBInt, EditBInt, ComboBoxBurstIntervalUnit})
        w->setVisible(on);
}

void TFrmCommaData::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (older_) clip_.clear(); // a block copied in an earlier showing is forgotten
    UpdateBurstControls();
    EditErrorCode->setVisible(CheckBoxErrorCode->isChecked());
    if (CheckBoxAutoMode->isChecked()) Timer1->start();
}

// Both conditions are checked again because the box or the visibility may have changed during the
// 100 ms wait.
void TFrmCommaData::Timer1Timer() {
    Timer1->stop();
    if (CheckBoxAutoMode->isChecked() && isVisible()) BitBtn1Click();
}

void TFrmCommaData::done(int r) {
    // Stopped so that a pending automatic conversion cannot fire after the dialog closes.
    Timer1->stop();
    // Bursts of a conversion that is not taken must not stay beside the input.
    if (r != QDialog::Accepted) importer_.DiscardTempFile();
    QDialog::done(r);
}

tables::TTableDialog TFrmCommaData::DialogFromControls() const {
    tables::TTableDialog d;
    d.startTime = S(EditStartTime->text());
    d.startFromFile = CheckBoxStartTime->isChecked();
    d.startRow = S(EditRowStartTime->text());
    d.startCol = S(EditColStartTime->text());
    d.samplingInterval = S(EdtDT->text());
    // An empty combo gives -1, which is stored as 0.
    d.samplingUnit = std::max(ComboBoxSamplingIntervalUnit->currentIndex(), 0);
    d.burst = CheckBoxBurst->isChecked();
    d.samplesPerBurst = S(EditNS->text());
    d.burstInterval = S(EditBInt->text());
    d.burstUnit = std::max(ComboBoxBurstIntervalUnit->currentIndex(), 0);
    const QString memo = Memo1->toPlainText();
    // An empty memo gives no lines rather than one empty line.
    if (!memo.isEmpty())
        for (const QString& line : memo.split('\n'))
            d.memo.push_back(S(line));
    d.skip = S(SkipText());
    d.step = S(StepText());
    d.last = S(EditLast->text());
    d.errorCodeUsed = CheckBoxErrorCode->isChecked();
    d.errorCode = S(EditErrorCode->text());
    d.autoMode = CheckBoxAutoMode->isChecked();
    // One entry per data column from rows 0 to 4 of the parameter grid; read is true only for the
    // exact text Yes, so the Date and Time labels from ShowReadFlags count as not read.
    for (int c = 1; c < StringGridPrm->ColCount(); ++c)
        d.columns.push_back({StringGridPrm->Cells(c, 0) == QStringLiteral("Yes"),
                             S(StringGridPrm->Cells(c, 1)), S(StringGridPrm->Cells(c, 2)),
                             S(StringGridPrm->Cells(c, 3)), S(StringGridPrm->Cells(c, 4))});
    return d;
}

void TFrmCommaData::ControlsFromDialog(const tables::TTableDialog& d) {
    EditStartTime->setText(Q(d.startTime));
    CheckBoxStartTime->setChecked(d.startFromFile);
    {
        // Blocked so that the signals do not run CheckBoxStartTimeClick while only one of the pair
        // is set; callers run it afterwards where needed.
        const QSignalBlocker b1(EditRowStartTime), b2(EditColStartTime);
        EditRowStartTime->setText(Q(d.startRow));
        EditColStartTime->setText(Q(d.startCol));
    }
    EdtDT->setText(Q(d.samplingInterval));
    ComboBoxSamplingIntervalUnit->setCurrentIndex(d.samplingUnit);
    CheckBoxBurst->setChecked(d.burst);
    EditNS->setText(Q(d.samplesPerBurst));
    EditBInt->setText(Q(d.burstInterval));
    ComboBoxBurstIntervalUnit->setCurrentIndex(d.burstUnit);
    QStringList memo;
    for (const auto& l : d.memo)
        memo << Q(l);
    Memo1->setPlainText(memo.join('\n'));
    SetRowSelectionTexts(Q(d.skip), Q(d.step));
    EditLast->setText(Q(d.last));
    CheckBoxErrorCode->setChecked(d.errorCodeUsed);
    EditErrorCode->setText(Q(d.errorCode));
    // Entries beyond the grid's current width are dropped, and grid columns beyond the entries
    // keep their old texts.
    for (std::size_t c = 0; c < d.columns.size() && static_cast<int>(c) + 1 < StringGridPrm->ColCount();
         ++c) {
        const auto& col = d.columns[c];
        const int g = static_cast<int>(c) + 1;
        StringGridPrm->SetCell(g, 0, col.read ? QStringLiteral("Yes") : QStringLiteral("No"));
        StringGridPrm->SetCell(g, 1, Q(col.item));
        StringGridPrm->SetCell(g, 2, Q(col.unit));
        StringGridPrm->SetCell(g, 3, Q(col.a));
        StringGridPrm->SetCell(g, 4, Q(col.b));
    }
    UpdateBurstControls();
}

void TFrmCommaData::FillParamGrid() {
    std::vector<tables::TParamColumn> cols;
    // One entry per data column; unread columns only get No and keep whatever other texts they
    // had.
    importer_.FillParamColumns(cols, StringGridPrm->ColCount() - 1);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const int g = static_cast<int>(c) + 1;
        StringGridPrm->SetCell(g, 0, cols[c].read ? QStringLiteral("Yes") : QStringLiteral("No"));
        if (!cols[c].read) continue;
        StringGridPrm->SetCell(g, 1, Q(cols[c].item));
        StringGridPrm->SetCell(g, 2, Q(cols[c].unit));
        StringGridPrm->SetCell(g, 3, Q(cols[c].a));
        StringGridPrm->SetCell(g, 4, Q(cols[c].b));
    }
}

void TFrmCommaData::SetGridColumns(int dataColumns) {
    const int old = StringGridPrm->ColCount();
    // Data columns clamped to 1 through tables::kMaxColumns, plus the label column; 0 gives 2 grid
    // columns and kMaxColumns + 5 gives kMaxColumns + 1.
    const int n = std::clamp(dataColumns, 1, tables::kMaxColumns) + 1;
    StringGridPrm->SetColCount(n);
    StringGrid1->SetColCount(n);
    // Only columns added now are filled; existing ones keep any texts typed into them.
    if (n > old) {
        // New columns show their entries, as if they had been there all along.
        std::vector<tables::TParamColumn> cols;
        importer_.FillParamColumns(cols, n - 1);
        for (int g = old; g < n; ++g) {
            const auto& col = cols[static_cast<std::size_t>(g - 1)];
            if (!col.read) continue;
            StringGridPrm->SetCell(g, 1, Q(col.item));
            StringGridPrm->SetCell(g, 2, Q(col.unit));
            StringGridPrm->SetCell(g, 3, Q(col.a));
            StringGridPrm->SetCell(g, 4, Q(col.b));
        }
    }
}

// Writes Yes or No into row 0 of both grids from isItem; with a time code the first one or two
// data columns are then relabelled and forced unread.
void TFrmCommaData::ShowReadFlags() {
    for (TStringGrid* g : {StringGridPrm, StringGrid1})
        for (int c = 1; c < g->ColCount(); ++c)
            g->SetCell(c, 0,
                       importer_.isItem[static_cast<std::size_t>(c - 1)] ? QStringLiteral("Yes")
                                                                         : QStringLiteral("No"));
    if (!importer_.isTimeCode) return;
    // Rows 1 to 3 (item name, unit and A) of the time column are cleared; row 4 is left as it is.
    for (int r = 1; r <= 3; ++r)
        StringGridPrm->SetCell(1, r, QString());
    importer_.isItem[0] = false;
    // Any nonzero Coldate or Coltime counts as separate date and time columns, which relabels two
    // columns; otherwise one combined Date Time column is shown.
    const bool apart = importer_.Coldate != 0 || importer_.Coltime != 0;
    for (TStringGrid* g : {StringGridPrm, StringGrid1}) {
        if (apart) {
            g->SetCell(1, 0, QStringLiteral("Date"));
            g->SetCell(2, 0, QStringLiteral("Time"));
        } else {
            g->SetCell(1, 0, QStringLiteral("Date Time"));
        }
    }
    if (apart) {
        for (int r = 1; r <= 3; ++r)
            StringGridPrm->SetCell(2, r, QString());
        importer_.isItem[1] = false;
    }
}

// Remembers the current and leftmost visible columns, reloads the preview from the importer, and
// restores both if they still exist.
void TFrmCommaData::LoadFileToGrid() {
    const QString kind =
        importer_.FileType == tables::ftSPSV ? QStringLiteral("スペース区切りファイルの読み込み　")
        : importer_.FileType == tables::ftTSV ? QStringLiteral("タブ区切りファイルの読み込み　")
                                              : QStringLiteral("エクセル/カンマ区切りファイルの読み込み　");
    // FileCount holds the " (k/n)" suffix during a batch and is empty otherwise.
    setWindowTitle(kind + Q(core::ExtractFileName(importer_.PresentFile) + FileCount));
    const int col = StringGrid1->currentColumn();
    const int leftCol = StringGrid1->columnAt(0);
    const tables::TPreview p =
        importer_.LoadFileToGrid(CheckBoxErrorCode->isChecked(), S(EditErrorCode->text()));
    StringGrid1->SetRowCount(1);
    SetGridColumns(p.widest);
    // One grid row per preview row plus the header row 0; grid row g shows the number g in column
    // 0.
    StringGrid1->SetRowCount(static_cast<int>(p.rows.size()) + 1);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const int g = static_cast<int>(r) + 1;
        StringGrid1->SetCell(0, g, QString::number(g));
        for (std::size_t c = 0; c < p.rows[r].size(); ++c)
            StringGrid1->SetCell(static_cast<int>(c) + 1, g, Q(p.rows[r][c]));
    }
    ShowReadFlags();
    // Restored only if the column still exists; a current column 8 is lost after a file with 5
    // data columns, which gives 6 grid columns.
    if (col >= 0 && col < StringGrid1->ColCount())
        StringGrid1->setCurrentCell(StringGrid1->currentRow(), col);
    if (leftCol >= 0 && leftCol < StringGrid1->ColCount())
        StringGrid1->scrollToItem(StringGrid1->item(0, leftCol), QAbstractItemView::PositionAtTop);
}

// Only while the box is checked: the importer reads the given row and column of the input, and
// only on success does its text replace EditStartTime.
void TFrmCommaData::CheckBoxStartTimeClick() {
    if (!CheckBoxStartTime->isChecked()) return;
    std::string text;
    if (importer_.StartTimeFromInput(S(EditRowStartTime->text()), S(EditColStartTime->text()), text))
        EditStartTime->setText(Q(text));
}

// True only if the dialog was accepted after a successful conversion; converted_ is reset here and
// set by BitBtn1Click.
bool TFrmCommaData::LoadDisplay(const std::string& FL) {
    converted_ = false;
    SetRowSelectionTexts(QString::number(importer_.SkipRow), QString::number(importer_.StepRow));
    EditLast->setText(QString::number(importer_.LastRow));
    const std::string ext = core::UpperCase(core::ExtractFileExt(FL));
    // An .xls or .xlsx extension, compared upper-cased, forces Excel whatever FileType the caller
    // set.
    if (ext == ".XLS" || ext == ".XLSX") importer_.FileType = tables::ftExcel;
    if (importer_.FileType == tables::ftExcel) {
        // Excel needs excel_ to show the sheet; without it, or if it fails, the dialog is not
        // shown and false is returned.
        if (!excel_ || !excel_->ShowExcelData(FL)) return false;
        importer_.SheetName = S(excel_->ComboBoxSheet->currentText());
    }
    // The older layout always starts from the file's modification time.
    if (older_ || EditStartTime->text().isEmpty()) EditStartTime->setText(Q(FileTimeText(FL)));
    importer_.PresentFile = FL;
    CheckBoxStartTimeClick();
    LoadFileToGrid();
    FillParamGrid();
    ShowReadFlags();
    BitBtn1->setEnabled(true);
    // The file is read: the dialog shows its own gauge from here.
    sdf_.Progress().Hide();
    // Runs modally; BitBtn1Click accepts, and any other close goes through done, which discards
    // the temporary file.
    return exec() == QDialog::Accepted && converted_;
}

// Takes the row selection and scales from the controls into the importer, rereads the preview and
// re-enables conversion; after a core::Error, BitBtn1 stays as it was.
void TFrmCommaData::Button2Click() {
    Guarded(prompter_, [&] {
        const tables::TTableDialog d = DialogFromControls();
        importer_.TakeRowSelection(d);
        importer_.TakeScalesFrom(d.columns);
        LoadFileToGrid();
        Gauge1->hide(); // still shown after a conversion stopped by the scale question
        BitBtn1->setEnabled(true);
        BitBtn1->setFocus();
    });
}

void TFrmCommaData::BitBtn1Click() {
    // Disabled means the older layout is waiting for a table update, so this also keeps
    // Timer1Timer from converting.
    if (!BitBtn1->isEnabled()) return;
    // Restore is destroyed as the guarded lambda ends, by return or by a throw, so its clean-up
    // runs either way.
    struct Restore {
        TFrmCommaData& f;
        ~Restore() {
            f.StatusPanel0->clear();
            f.StatusPanel1->clear();
            // The older layout keeps the table's update as the way on after
            // a scale question answered Yes.
            if (f.older_ && f.importer_.StoppedByScale()) return;
            f.Gauge1->hide();
            f.BitBtn1->setEnabled(true);
            f.BitBtn1->setFocus();
        }
    };
    tables::TConvertOutcome outcome = tables::TConvertOutcome::Stopped;
    Guarded(prompter_, [&] {
        // Built before restore, so a core::Error here leaves the gauge and the button untouched;
        // nothing has changed yet.
        const tables::TTableDialog d = DialogFromControls();
        Restore restore{*this};
        Gauge1->setValue(0);
        Gauge1->show();
        BitBtn1->setEnabled(false);
        if (!older_) StatusPanel0->setText(QStringLiteral("変換中"));
        // processEvents lets the gauge and status repaint during the run but excludes user input,
        // so no second conversion can start.
        outcome = importer_.Convert(d, [this](int percent, const std::string& where) {
            Gauge1->setValue(percent);
            if (!older_) StatusPanel1->setText(Q(where));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    // outcome stays Stopped when Guarded caught an error; if the importer cannot read the start
    // time, the focus goes to EditStartTime.
    if (outcome != tables::TConvertOutcome::Converted) {
        core::TDateTime t = 0;
        if (!importer_.ReadStartTime(S(EditStartTime->text()), t)) EditStartTime->setFocus();
        return;
    }
    converted_ = true;
    accept();
}

// Writes through sdf_'s progress sink; both callers write only after LoadDisplay returned true.
bool TFrmCommaData::WriteOutput(const std::string& outName, const std::string& caption) {
    return importer_.WriteOutput(outName, caption, sdf_.Progress());
}

void TFrmCommaData::LoadOtherTypeFile(int id) {
    // Time code settings are reset before each batch.
    importer_.isTimeCode = false;
    importer_.Coldate = importer_.Coltime = -1;
    std::string filter;
    tables::TFileType kind = importer_.FileType;
    // Ids 1, 2 and 3 pick CSV or Excel, space separated and tab separated files; any other id
    // keeps the current FileType with an empty filter.
    switch (id) {
    case 1:
        filter = "Excel/CSVファイル(*.xlsx;*.xls;*.csv)|*.xlsx;*.xls;*.csv|すべてのファイル(*.*)|*.*";
        kind = tables::ftCSV;
        break;
    case 2:
        filter = "スペース区切りテキストファイル(*.txt;*.dat)|*.txt;*.dat|すべてのファイル(*.*)|*.*";
        kind = tables::ftSPSV;
        break;
    case 3:
        filter = "タブ区切りファイル(*.tsv;*.txt;*.dat)|*.tsv;*.txt;*.dat|すべてのファイル(*.*)|*.*";
        kind = tables::ftTSV;
        break;
    default:
        break;
    }
    importer_.FileType = kind;
    // Hidden and off for the first file; ConvertFiles shows it from the second file on, so the
    // first file is always checked by hand.
    CheckBoxAutoMode->hide();
    CheckBoxAutoMode->setChecked(false);
    std::vector<std::string> files;
    // Without ChooseFiles a Qt open dialog is used, with the pipe-separated filter converted by
    // coreui::QtFileFilter; an empty choice returns before EndOfBatch exists.
    if (!ChooseFiles) {
        const QStringList chosen =
            QFileDialog::getOpenFileNames(this, QString(), Q(OpenFolder), coreui::QtFileFilter(filter));
        for (const QString& f : chosen)
            files.push_back(S(f));
        if (files.empty()) return;
    } else if (!ChooseFiles(filter, files) || files.empty()) {
        return;
    }
    // However the batch ends, no later header dialog confirms itself.
    struct EndOfBatch {
        TFrmCommaData& f;
        ~EndOfBatch() {
            f.sdf_.Progress().Hide();
            f.sdf_.isAutoMode = false;
            f.FileCount.clear();
            f.importer_.WholeHeld = nullptr;
        }
    } end{*this};
    const std::size_t n = files.size();
    // Several files are told in one box when the batch ends, so that an
    // automatic run goes on unattended.
    std::vector<core::SourceReport> written;
    // With more than one file the importer collects the written outputs in written instead of
    // reporting each one; EndOfBatch clears WholeHeld.
    if (n > 1) importer_.WholeHeld = &written;
    const auto tellWritten = [&] {
        sdf_.Progress().Hide();
        if (!written.empty())
            prompter_.MessageDlg(core::WrittenOutputsText(written), core::MsgType::Information,
                                 core::Buttons::Ok);
    };
    // The collected reports are shown even when ConvertFiles throws, and the exception then goes
    // on.
    try {
        ConvertFiles(files, kind);
    } catch (...) {
        tellWritten();
        throw;
    }
    tellWritten();
}

// Stops at the first file whose dialog does not end in an accepted conversion, or when the
// progress sink reports a cancel while writing; outputs written earlier stay.
void TFrmCommaData::ConvertFiles(const std::vector<std::string>& files, tables::TFileType kind) {
    const std::size_t n = files.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& file = files[k];
        OpenFolder = core::ExtractFileDir(file);
        if (k > 0) CheckBoxAutoMode->show();
        // The second of three files gives " (2/3)", used in the title and the progress text and
        // cleared by EndOfBatch.
        FileCount = " (" + std::to_string(k + 1) + "/" + std::to_string(n) + ")";
        sdf_.Progress().Reset(core::ExtractFileName(file) + FileCount + "の読み込み中....");
        importer_.FileType = kind;
        if (!LoadDisplay(file)) break;
        // The automatic mode chosen in this file's dialog is handed to sdf_ before writing.
        sdf_.isAutoMode = CheckBoxAutoMode->isChecked();
        WriteOutput(core::ChangeFileExt(file, ".sdf"),
                    "ファイル(" + std::to_string(k + 1) + "/" + std::to_string(n) + ")の保存中");
        if (sdf_.Progress().IsCancelled()) break;
    }
}

bool TFrmCommaData::ReadCSVWithTime(const std::string& FL, uint8_t& Err) {
    // Handled entirely by tables::ReadCSVWithTime with this dialog's data and prompter; Err is set
    // there.
    return tables::ReadCSVWithTime(FL, Err, sdf_, prompter_);
}

bool TFrmCommaData::ReadCSVWithAnyTime(const std::string& FL) {
    tables::TAnyTimeLayout layout;
    // False only when no layout is found; once one is found, the result is true whether or not the
    // dialog converted.
    if (!tables::FindAnyTimeLayout(FL, layout, prompter_)) return false;
    tables::TTableDialog d = DialogFromControls();
    // The layout goes into the importer and into a snapshot of the controls, which is then written
    // back so the dialog shows it.
    tables::ApplyAnyTimeLayout(layout, importer_, d);
    ControlsFromDialog(d);
    importer_.FileType = tables::ftCSV;
    if (LoadDisplay(FL)) {
        // Hide runs after WriteOutput, even if it throws, so the progress sink is not left
        // showing.
        struct Hide {
            core::ProgressSink& p;
            ~Hide() { p.Hide(); }
        } hide{sdf_.Progress()};
        WriteOutput(core::ChangeFileExt(FL, ".sdf"), "ファイルの保存中");
    }
    return true;
}

void TFrmCommaData::BitBtn6Click() {
    // The older layout saves from settingsSaveDir_ without the memo and error code keys; the newer
    // one starts in OpenFolder and saves every key.
    const std::string& folder = older_ ? settingsSaveDir_ : OpenFolder;
    std::string path;
    if (!ChooseSettingsFile) {
        path = S(QFileDialog::getSaveFileName(this, QString(), Q(folder),
                                              QStringLiteral("text file filter parameters (*.tfp)")));
        if (path.empty()) return;
    } else if (!ChooseSettingsFile(true, folder, path)) {
        return;
    }
    Guarded(prompter_, [&] {
        tables::SaveTfp(tables::TfpName(path), DialogFromControls(),
                        older_ ? tables::TfpKeys::NoMemoNoErrorCode : tables::TfpKeys::All);
    });
}

namespace {

// A settings dialog still in the program's folder (or one above it) moves to
// the folder of the files in use.
void MoveFromProgramFolder(std::string& folder, const std::string& programFolder, const std::string& to) {
    // Moves whenever folder occurs anywhere within programFolder; a folder A matches a program
    // folder A/bin.
    if (programFolder.find(folder) != std::string::npos) folder = to;
}

} // namespace

void TFrmCommaData::BitBtn2Click() {
    if (older_)
        MoveFromProgramFolder(settingsOpenDir_, ProgramFolder, core::ExtractFileDir(importer_.PresentFile));
    const std::string& folder = older_ ? settingsOpenDir_ : OpenFolder;
    std::string path;
    if (!ChooseSettingsFile) {
        path = S(QFileDialog::getOpenFileName(this, QString(), Q(folder),
                                              QStringLiteral("text file filter parameters (*.tfp)")));
        if (path.empty()) return;
    } else if (!ChooseSettingsFile(false, folder, path)) {
        return;
    }
    tables::TTableDialog d = DialogFromControls();
    // In the older layout loading only fills the controls and disables conversion; the table waits
    // for Button2.
    if (older_) {
        MoveFromProgramFolder(settingsSaveDir_, ProgramFolder, core::ExtractFileDir(path));
        tables::LoadTfp(path, d, importer_, tables::TfpKeys::NoMemoNoErrorCode);
        ControlsFromDialog(d);
        CheckBoxStartTimeClick();
        // Only the burst controls follow; the table waits for its update.
        UpdateBurstControls();
        BitBtn1->setEnabled(false);
        return;
    }
    // The newer layout loads every key, moves the up-downs to the loaded skip and step (0 and 1
    // when these are not numbers) and rereads the table at once through Button2Click.
    tables::LoadTfp(path, d, importer_);
    ControlsFromDialog(d);
    UpDownSkip->SetPosition(core::StrToIntDef(d.skip, 0));
    UpDownStep->SetPosition(core::StrToIntDef(d.step, 1));
    CheckBoxStartTimeClick();
    Button2Click();
}

TStringGrid* TFrmCommaData::ActiveGrid() const {
    // The grid holding the focus, including its cell editor; otherwise the grid last clicked,
    // selected or used for a menu.
    QWidget* f = QApplication::focusWidget();
    for (TStringGrid* g : {StringGridPrm, StringGrid1})
        if (f && (f == g || g->isAncestorOf(f))) return g;
    return lastGrid_;
}

void TFrmCommaData::ShowPopup(TStringGrid* grid, const QPoint& pos) {
    grid->setFocus();
    lastGrid_ = grid;
    // In the preview the read flag commands are on and paste is off; in the parameter grid with
    // something in clip_, paste is on and the read flag commands are off.
    if (grid == StringGrid1) {
        SetRead1->setEnabled(true);
        UnsetRead1->setEnabled(true);
        Paste1->setEnabled(false);
    } else if (!clip_.empty() && !clip_[0].empty()) {
        Paste1->setEnabled(true);
        SetRead1->setEnabled(false);
        UnsetRead1->setEnabled(false);
    }
    PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
}

void TFrmCommaData::SetReadClick(bool read) {
    // Uses the parameter grid's first selected range, or its current column, even when the menu
    // came from the preview; columns 0 to 3 set flags 0 to 2.
    const auto ranges = StringGridPrm->selectedRanges();
    int left = StringGridPrm->currentColumn(), right = left;
    if (!ranges.isEmpty()) {
        left = ranges.first().leftColumn();
        right = ranges.first().rightColumn();
    }
    for (int c = std::max(left, 1); c <= right && c <= tables::kMaxColumns; ++c)
        importer_.isItem[static_cast<std::size_t>(c - 1)] = read;
    ShowReadFlags();
}

// Keeps the first selected range, or the current cell, in clip_ as rows of cells and puts the
// grid's TAB and CR LF text on the system clipboard; PasteClick reads only clip_.
void TFrmCommaData::CopyClick() {
    TStringGrid* g = ActiveGrid();
    if (!g) return;
    const auto ranges = g->selectedRanges();
    clip_.clear();
    if (ranges.isEmpty()) {
        clip_ = {{g->Cells(g->currentColumn(), g->currentRow())}};
    } else {
        const auto& r = ranges.first();
        for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
            clip_.emplace_back();
            for (int col = r.leftColumn(); col <= r.rightColumn(); ++col)
                clip_.back().push_back(g->Cells(col, row));
        }
    }
    QApplication::clipboard()->setText(g->SelectionText());
    Paste1->setEnabled(true);
}

// Copies the first range into clip_ and blanks its non-fixed cells; unlike CopyClick it leaves the
// system clipboard alone and does nothing without a selection.
void TFrmCommaData::CutClick() {
    TStringGrid* g = ActiveGrid();
    if (!g) return;
    const auto ranges = g->selectedRanges();
    if (ranges.isEmpty()) return;
    const auto& r = ranges.first();
    clip_.clear();
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
        clip_.emplace_back();
        for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) {
            clip_.back().push_back(g->Cells(col, row));
            if (!g->IsFixed(col, row)) g->SetCell(col, row, QString());
        }
    }
    Paste1->setEnabled(true);
}

// A selected block is filled by repeating clip_ as a tile; a single cell takes the block once with
// its corner there; fixed cells and cells past the grid are skipped.
void TFrmCommaData::PasteClick() {
    TStringGrid* g = ActiveGrid();
    if (!g || clip_.empty() || clip_[0].empty()) return;
    const int h = static_cast<int>(clip_.size());
    const int w = static_cast<int>(clip_[0].size());
    const auto ranges = g->selectedRanges();
    int top = g->currentRow(), left = g->currentColumn(), bottom = top, right = left;
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        left = ranges.first().leftColumn();
        bottom = ranges.first().bottomRow();
        right = ranges.first().rightColumn();
    }
    // Nothing is pasted without a current cell or a selection.
    if (top < 0 || left < 0) return;
    if (top == bottom && left == right) {
        // One cell: the block with its corner there; what falls outside is dropped.
        bottom = top + h - 1;
        right = left + w - 1;
    }
    for (int row = top; row <= bottom && row < g->RowCount(); ++row)
        for (int col = left; col <= right && col < g->ColCount(); ++col) {
            // The modulo tiles the clip: a clip of two rows and one column pasted over rows 1 to 4
            // gives A, B, A, B; a clip row shorter than the first gives empty cells.
            const auto& line = clip_[static_cast<std::size_t>((row - top) % h)];
            const auto i = static_cast<std::size_t>((col - left) % w);
            if (!g->IsFixed(col, row)) g->SetCell(col, row, i < line.size() ? line[i] : QString());
        }
}
