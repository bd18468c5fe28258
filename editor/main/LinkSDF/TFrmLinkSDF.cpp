/*
 * A modal dialog over a TLinkSDF job: the file grid shows the job's list, the condition controls
 * become a TLinkSettings for the job's analysis, and the resulting plan fills the order column,
 * the value edits and the two channel grids. OpenLinkSDF resets the job and the controls, adds the
 * chosen files and analyses once before exec shows the dialog. Adding, deleting and the re-analyse
 * button each rerun the analysis. Saving reruns it only when the conditions differ from
 * analysedWith_, then calls PrepareSave, picks and confirms the output path, writes, and keeps the
 * outcome in lastResult_.
 */
#include "editor/main/LinkSDF/TFrmLinkSDF.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/OverwriteQuestion.h"
#include "core/ui/FormKit.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using coreui::Q;

// Pattern for every time shown in the file grid and written into the start-time edit.
const char kDateTime[] = "yyyy/mm/dd hh:nn:ss";
const char kOutputFilter[] = "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd";

// Adds one entry per time-unit table row, in table order, so a combo index serves directly as a
// unit byte. Settings and the save handler read it that way, and AnalyseLinkFiles sets the plan's
// unit bytes back as indexes.
QComboBox* UnitBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto& u : core::TimeUnitTable)
        box->addItem(QString::fromUtf8(u.item));
    return box;
}

// A five-column channel grid with a heading row and one blank body row; FillItemGrid later sets
// the row count to the channel count plus one.
TStringGrid* ItemGrid(QWidget* parent, const char* name) {
    auto* g = new TStringGrid(parent);
    g->setObjectName(name);
    g->SetColCount(5);
    g->SetRowCount(2);
    const int widths[] = {20, 120, 50, 70, 70};
    const char* heads[] = {"No", "Item", "Unit", "A", "B"};
    for (int c = 0; c < 5; ++c) {
        g->SetCell(c, 0, QString::fromUtf8(heads[c]));
        g->setColumnWidth(c, widths[c]);
    }
    g->SetEditing(true); // typing is allowed; nothing typed is used
    return g;
}

} // namespace

// job_ receives progress_ by reference. Members are constructed in declaration order, so progress_
// must be declared before job_ for this to work.
TFrmLinkSDF::TFrmLinkSDF(core::SDFdata& shared, core::Prompter& prompter, quillon::TToolDialogs dialogs,
                         const quillon::TEditorHelp& help, QWidget* parent)
    : QDialog(parent), shared_(shared), prompter_(prompter), dialogs_(std::move(dialogs)), help_(help),
      progress_(shared), job_(shared, prompter, progress_) {
    setObjectName("FrmLinkSDF");
    setWindowTitle(QStringLiteral("SDFファイルの連結"));

    StringGridFL = new TStringGrid(this);
    StringGridFL->setObjectName("StringGridFL");
    // Nine columns; row 0 holds the headings, and each list row i appears at grid row i + 1.
    StringGridFL->SetColCount(9);
    StringGridFL->SetRowCount(2);
    StringGridFL->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridFL->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridFL->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    Delete1 = PopupMenu1->addAction(QStringLiteral("削除(&D)"));
    Delete1->setObjectName("Delete1");
    connect(Delete1, &QAction::triggered, this, &TFrmLinkSDF::Delete1Click);
    // Deleting works only through this context menu; its enabled state is set each time it opens.
    connect(StringGridFL, &QWidget::customContextMenuRequested, this, &TFrmLinkSDF::ShowPopup);

    auto* note = new QLabel(QStringLiteral("注）\u3000ハイライト：親ファイル，黄色：連結不能ファイル"), this);
    Memo_New = new QPlainTextEdit(this);
    Memo_New->setObjectName("Memo_New");
    Memo_New->setMaximumHeight(60);
    connect(Memo_New, &QPlainTextEdit::textChanged, this, [this] {
        // At most 160 characters, as the SDF header holds them.
        const QString t = Memo_New->toPlainText();
        // Setting the text again raises textChanged once more, but the cut text is then at most
        // 160 characters, so the second call changes nothing.
        if (t.size() > 160) Memo_New->setPlainText(t.left(160));
    });

    auto* cond = new QGroupBox(QStringLiteral("読み込み条件"), this);
    auto* condGrid = new QGridLayout(cond);
    EditTolerance = coreui::AddGridEdit(condGrid, cond, "EditTolerance",
                                        QStringLiteral("記録時間同時性許容誤差（％）： "), false, 0);
    // Matches the default TolerancePercent of TLinkSettings.
    EditTolerance->setText(QStringLiteral("5"));
    Button2 = new QPushButton(QStringLiteral("再解析"), cond);
    Button2->setObjectName("Button2");
    condGrid->addWidget(Button2, 0, 2);
    CheckBoxSaveAllItems = new QCheckBox(QStringLiteral("すべての項目を保存"), cond);
    CheckBoxSaveAllItems->setObjectName("CheckBoxSaveAllItems");
    CheckBoxSetStartTime = new QCheckBox(QStringLiteral("計測開始時刻を指定"), cond);
    CheckBoxSetStartTime->setObjectName("CheckBoxSetStartTime");
    CheckBoxGivenSampInterval = new QCheckBox(QStringLiteral("計測時間間隔を指定"), cond);
    CheckBoxGivenSampInterval->setObjectName("CheckBoxGivenSampInterval");
    condGrid->addWidget(CheckBoxSaveAllItems, 1, 0, 1, 3);
    condGrid->addWidget(CheckBoxSetStartTime, 2, 0, 1, 3);
    condGrid->addWidget(CheckBoxGivenSampInterval, 3, 0, 1, 3);

    PageControl1 = new QTabWidget(this);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    StringGridItem = ItemGrid(TabSheet1, "StringGridItem");
    StringGridBurstCh = ItemGrid(TabSheet2, "StringGridBurstCh");
    (new QVBoxLayout(TabSheet1))->addWidget(StringGridItem);
    (new QVBoxLayout(TabSheet2))->addWidget(StringGridBurstCh);
    PageControl1->addTab(TabSheet1, QStringLiteral("インターバル記録項目"));
    // Tab index 1 (burst channels) is hidden after an analysis whose plan has none.
    PageControl1->addTab(TabSheet2, QStringLiteral("バースト記録項目"));

    auto* vals = new QGroupBox(QStringLiteral("読み込み設定値"), this);
    auto* valGrid = new QGridLayout(vals);
    EditStartTime =
        coreui::AddGridEdit(valGrid, vals, "EditStartTime", QStringLiteral("計測開始時刻："), false, 0);
    EditNS =
        coreui::AddGridEdit(valGrid, vals, "EditNS", QStringLiteral("インターバル記録回数： "), false, 1);
    // The count of interval records always comes from the plan; it is never an input.
    EditNS->setReadOnly(true);
    EditSampInterval =
        coreui::AddGridEdit(valGrid, vals, "EditSampInterval", QStringLiteral("計測時間間隔： "), false, 2);
    EditSampInterval->setToolTip(QStringLiteral("単位を変えて整数で入力して下さい。"));
    ComboBoxSampInterUnit = UnitBox(vals, "ComboBoxSampInterUnit");
    valGrid->addWidget(ComboBoxSampInterUnit, 2, 2);
    EditBurstInterval = coreui::AddGridEdit(valGrid, vals, "EditBurstInterval",
                                            QStringLiteral("バースト時間間隔： "), false, 3);
    ComboBoxBurstInterUnit = UnitBox(vals, "ComboBoxBurstInterUnit");
    valGrid->addWidget(ComboBoxBurstInterUnit, 3, 2);

    BitBtn4 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn4->setObjectName("BitBtn4");
    Button1 = new QPushButton(QStringLiteral("ファイルの追加"), this);
    Button1->setObjectName("Button1");
    BitBtnLinkFiles = new QPushButton(QStringLiteral("保存"), this);
    BitBtnLinkFiles->setObjectName("BitBtnLinkFiles");
    BitBtnLinkFiles->setDefault(true);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrmLinkSDF::BitBtn4Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmLinkSDF::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmLinkSDF::Button2Click);
    connect(BitBtnLinkFiles, &QPushButton::clicked, this, &TFrmLinkSDF::BitBtnLinkFilesClick);

    // These edits become writable only while their box is checked. OpenLinkSDF also sets them
    // read-only directly, because setChecked(false) on an unchecked box emits no toggled signal.
    connect(CheckBoxSetStartTime, &QCheckBox::toggled, this,
            [this](bool on) { EditStartTime->setReadOnly(!on); });
    connect(CheckBoxGivenSampInterval, &QCheckBox::toggled, this, [this](bool on) {
        EditSampInterval->setReadOnly(!on);
        ComboBoxSampInterUnit->setEnabled(on);
    });

    auto* left = new QVBoxLayout;
    left->addWidget(StringGridFL, 1);
    left->addWidget(note);
    left->addWidget(new QLabel(QStringLiteral("メモ:"), this));
    left->addWidget(Memo_New);
    auto* right = new QVBoxLayout;
    right->addWidget(cond);
    right->addWidget(PageControl1);
    right->addWidget(vals);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn4);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtnLinkFiles);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
    resize(1000, 520);

    // Grid row = list row + 1 because of the heading row. processEvents repaints the selection
    // while the checks are still running. While the dialog is hidden, as in the first analysis
    // from OpenLinkSDF before exec, the callback does nothing.
    job_.OnCheckRow = [this](int row) {
        if (!isVisible()) return;
        StringGridFL->selectRow(row + 1);
        QApplication::processEvents();
    };
}

void TFrmLinkSDF::OpenLinkSDF(const std::vector<std::string>& files) {
    // Stays Failed unless this session reaches WriteLinkedFile.
    lastResult_ = linksdf::TWriteResult::Failed;
    job_.Clear();
    FillFileGrid();
    StringGridItem->SetRowCount(2);
    StringGridBurstCh->SetRowCount(2);
    ComboBoxBurstInterUnit->setEnabled(false);
    ComboBoxSampInterUnit->setEnabled(false);
    CheckBoxSetStartTime->setChecked(false);
    CheckBoxGivenSampInterval->setChecked(false);
    EditStartTime->setReadOnly(true);
    EditBurstInterval->setReadOnly(true);
    EditSampInterval->setReadOnly(true);
    // The first analysis runs before exec, while the dialog is still hidden, so Settings gives
    // ShowQuestions false and the checks ask nothing then.
    AddLinkFiles(files);
    AnalyseLinkFiles();
    // The save dialog first opens where the open dialog was.
    if (dialogs_.Dialogs) dialogs_.Dialogs->SaveInitialDir = dialogs_.Dialogs->InitialDir;
    exec();
}

void TFrmLinkSDF::AddLinkFiles(const std::vector<std::string>& files) {
    job_.AddLinkFiles(files);
    FillFileGrid();
}

// At least two rows, so an empty list still shows one blank body row; row 1 is cleared first for
// that case. The order column stays empty here, and AnalyseLinkFiles fills it. A row whose header
// was not read shows only its number and name.
void TFrmLinkSDF::FillFileGrid() {
    TStringGrid& g = *StringGridFL;
    const int n = job_.NumLoadFile();
    g.SetRowCount(std::max(2, n + 1));
    const char* heads[] = {"No.",        "順番",         "ファイル名", "計測開始時刻", "最終計測時刻",
                           "サンプル数", "計測時間間隔", "バースト数", "バースト間隔"};
    for (int c = 0; c < 9; ++c)
        g.SetCell(c, 0, QString::fromUtf8(heads[c]));
    for (int c = 0; c < 9; ++c)
        g.SetCell(c, 1, QString());
    for (int i = 0; i < n; ++i) {
        const linksdf::TLinkRow& w = job_.Rows()[i];
        const int r = i + 1;
        g.SetCell(0, r, QString::number(r));
        g.SetCell(1, r, QString());
        g.SetCell(2, r, Q(core::ExtractFileName(w.Path)));
        for (int c = 3; c < 9; ++c)
            g.SetCell(c, r, QString());
        if (!w.HeaderRead) continue;
        g.SetCell(3, r, Q(core::FormatDateTime(kDateTime, w.StartTime)));
        g.SetCell(4, r, Q(core::FormatDateTime(kDateTime, w.LastTime)));
        g.SetCell(5, r, QString::number(w.NS));
        g.SetCell(6, r, Q(linksdf::IntervalText(w.DT, w.SampInterUnit)));
        g.SetCell(7, r, QString::number(w.Iteration));
        // With fewer than two bursts there is no interval between bursts: Iteration 1 shows "なし".
        g.SetCell(8, r,
                  w.Iteration < 2 ? QStringLiteral("なし")
                                  : Q(linksdf::IntervalText(w.BurstInterval, w.BurstInterUnit)));
    }
    AutoSizeGridColumns(g);
}

void TFrmLinkSDF::FillItemGrid(TStringGrid& g, const std::vector<linksdf::TOutChannel>& channels) {
    // An empty channel list leaves only the heading row.
    g.SetRowCount(static_cast<int>(channels.size()) + 1);
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const int r = static_cast<int>(k) + 1;
        g.SetCell(0, r, QString::number(r));
        g.SetCell(1, r, Q(channels[k].Item));
        g.SetCell(2, r, Q(channels[k].Unit));
        g.SetCell(3, r, Q(core::FormatGeneral(channels[k].A, 7)));
        g.SetCell(4, r, Q(core::FormatGeneral(channels[k].B, 7)));
    }
}

// The parent row gets the highlight colour with white text, other linkable rows the grid's base
// colour, and un-linkable rows (including any row whose header was not read) yellow, as the note
// under the grid says. Only cells that hold an item are coloured.
void TFrmLinkSDF::PaintFileGrid() {
    TStringGrid& g = *StringGridFL;
    const QColor hot = palette().color(QPalette::Highlight);
    for (int i = 0; i < job_.NumLoadFile(); ++i) {
        const bool parent = job_.RowIsParent(i);
        const QColor bg = parent                ? hot
                          : job_.RowLinkable(i) ? g.palette().color(QPalette::Base)
                                                : QColor(Qt::yellow);
        const QColor fg = parent ? QColor(Qt::white) : QColor(Qt::black);
        for (int c = 0; c < g.ColCount(); ++c) {
            if (QTableWidgetItem* it = g.item(i + 1, c)) {
                it->setBackground(bg);
                it->setForeground(fg);
            }
        }
    }
}

// The start time and the given interval are parsed only while their boxes are checked, so text
// left in a read-only edit is never read. A combo with no selection (index -1) gives unit 0.
linksdf::TLinkSettings TFrmLinkSDF::Settings() const {
    linksdf::TLinkSettings s;
    s.TolerancePercent = static_cast<double>(core::StrToFloat(EditTolerance->text().toStdString()));
    s.SaveAllItems = CheckBoxSaveAllItems->isChecked();
    s.SetStartTime = CheckBoxSetStartTime->isChecked();
    if (s.SetStartTime) s.StartTime = core::StrToDateTime(EditStartTime->text().toStdString());
    s.GivenSampInterval = CheckBoxGivenSampInterval->isChecked();
    if (s.GivenSampInterval) {
        s.DT = core::StrToInt(EditSampInterval->text().toStdString());
        s.SampInterUnit = static_cast<uint8_t>(std::max(0, ComboBoxSampInterUnit->currentIndex()));
    }
    s.ShowQuestions = isVisible();
    return s;
}

void TFrmLinkSDF::AnalyseLinkFiles() {
    const linksdf::TLinkSettings s = Settings();
    // Recorded before the analysis runs, so even a failed analysis counts as done for these
    // conditions, and saving with them unchanged does not repeat it.
    analysedWith_ = s;
    const bool ok = job_.AnalyseLinkFiles(s);

    const linksdf::TLinkPlan& P = job_.Plan;
    FillFileGrid(); // the headers were read anew
    // Rank is 0-based, so the column shows it plus one: Rank {1, 0, 2} shows 2, 1, 3, and list row
    // 1 is the parent. The loop is bounded by Rank's size in case the analysis stopped before
    // filling it. Rows without a read header get no order.
    for (int i = 0; i < job_.NumLoadFile() && i < static_cast<int>(P.Rank.size()); ++i)
        if (job_.Rows()[i].HeaderRead) StringGridFL->SetCell(1, i + 1, QString::number(P.Rank[i] + 1));
    AutoSizeGridColumns(*StringGridFL);
    if (ok) {
        // Values the user gave are kept. Only the start time and sample interval that were not set
        // by the user take the plan's values.
        if (!s.SetStartTime) EditStartTime->setText(Q(core::FormatDateTime(kDateTime, P.StartTime_New)));
        EditNS->setText(QString::number(P.NS_New));
        if (!s.GivenSampInterval) {
            EditSampInterval->setText(QString::number(P.DT_New));
            ComboBoxSampInterUnit->setCurrentIndex(P.SampInterUnit_New);
        }
        EditBurstInterval->setText(QString::number(P.BurstInterval_New));
        ComboBoxBurstInterUnit->setCurrentIndex(P.BurstInterUnit_New);
        Memo_New->setPlainText(Q(P.Comment_New));
        FillItemGrid(*StringGridItem, P.Channels);
        FillItemGrid(*StringGridBurstCh, P.BurstChannels);
        PageControl1->setTabVisible(1, !P.BurstChannels.empty());
    }
    // "保存" only after a complete analysis with two files to link.
    BitBtnLinkFiles->setEnabled(ok && job_.LinkableCount() >= 2);
    PaintFileGrid();
    StringGridFL->selectRow(1);
}

void TFrmLinkSDF::Button1Click() {
    GuardedCall(prompter_, [&] {
        if (!dialogs_.Dialogs || !dialogs_.ChooseFiles) return;
        quillon::TDialogState& d = *dialogs_.Dialogs;
        d.Filter = "SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd";
        d.MultiSelect = true;
        std::vector<std::string> files;
        if (!dialogs_.ChooseFiles(d, files) || files.empty()) return;
        AddLinkFiles(files);
        AnalyseLinkFiles();
    });
}

void TFrmLinkSDF::Button2Click() {
    GuardedCall(prompter_, [&] { AnalyseLinkFiles(); });
}

// With exactly one file, Delete is disabled, and Delete1Click also refuses, so the last file is
// never removed this way.
void TFrmLinkSDF::ShowPopup(const QPoint& at) {
    Delete1->setEnabled(job_.NumLoadFile() != 1);
    PopupMenu1->popup(StringGridFL->viewport()->mapToGlobal(at));
}

void TFrmLinkSDF::Delete1Click() {
    GuardedCall(prompter_, [&] {
        if (job_.NumLoadFile() == 1) return;
        const QModelIndexList sel = StringGridFL->selectionModel()->selectedRows();
        // Falls back to the current row when nothing is selected. Grid rows map to list row - 1,
        // so the heading row and the blank row of an empty list are ignored.
        const int row = sel.isEmpty() ? StringGridFL->currentRow() : sel.first().row();
        if (row < 1 || row > job_.NumLoadFile()) return;
        job_.Delete(row - 1);
        FillFileGrid();
        AnalyseLinkFiles();
    });
}

void TFrmLinkSDF::BitBtn4Click() {
    help_.ShowTopic("LinkData");
}

void TFrmLinkSDF::BitBtnLinkFilesClick() {
    GuardedCall(prompter_, [&] {
        // Conditions edited since the last analysis take effect through a
        // new one, so that the placement matches them.
        const linksdf::TLinkSettings now = Settings();
        const linksdf::TLinkSettings& was = analysedWith_;
        if (now.TolerancePercent != was.TolerancePercent || now.SaveAllItems != was.SaveAllItems ||
            now.SetStartTime != was.SetStartTime || (now.SetStartTime && now.StartTime != was.StartTime) ||
            now.GivenSampInterval != was.GivenSampInterval ||
            (now.GivenSampInterval && (now.DT != was.DT || now.SampInterUnit != was.SampInterUnit))) {
            AnalyseLinkFiles();
            // The new analysis may have disabled saving (failure or fewer than two linkable
            // files), and then the dialog stays open.
            if (!BitBtnLinkFiles->isEnabled()) return;
        }
        const int32_t bi = core::StrToInt(EditBurstInterval->text().toStdString());
        const auto bu = static_cast<uint8_t>(std::max(0, ComboBoxBurstInterUnit->currentIndex()));
        bool enableBurstEdit = false;
        const linksdf::TSaveStep step = job_.PrepareSave(bi, bu, enableBurstEdit);
        if (enableBurstEdit) {
            ComboBoxBurstInterUnit->setEnabled(true);
            EditBurstInterval->setReadOnly(false);
        }
        // Repainted so the colours follow the plan as it stands after PrepareSave.
        PaintFileGrid();
        if (step != linksdf::TSaveStep::Write) return;

        std::string path = dialogs_.Dialogs ? dialogs_.Dialogs->SaveInitialDir : std::string();
        // Without a remembered save folder, the dialog starts in the folder of the first listed
        // file. The trailing '/' makes it open in that folder.
        if (path.empty() && job_.NumLoadFile() > 0) path = core::ExtractFileDir(job_.Rows().front().Path);
        if (!path.empty() && path.back() != '/') path += '/';
        // Cancelling the save dialog closes the whole joining dialog, not just the save step.
        if (!dialogs_.ChooseSaveFile || !dialogs_.ChooseSaveFile("連結ファイルの保存", kOutputFilter, path)) {
            reject();
            return;
        }
        // The extension says which of the two kinds was chosen.
        const bool tsd = core::UpperCase(core::ExtractFileExt(path)) == ".TSD";
        // A case-insensitive ".TSD" keeps the path as given; any other extension becomes ".sdf".
        // For example, "a.Tsd" stays as it is, and "out.txt" becomes "out.sdf".
        const std::string out = tsd ? path : core::ChangeFileExt(path, ".sdf");
        if (dialogs_.Dialogs) dialogs_.Dialogs->SaveInitialDir = core::ExtractFileDir(out);
        if (core::FileExists(out)) {
            const int a = prompter_.MessageDlg(
                core::OverwriteQuestion("同名のファイルが存在します。\n上書きしてよろしいですか。", out),
                core::MsgType::Warning, core::Buttons::YesNoCancel);
            // Cancel goes back to the dialog; No closes the dialog without writing; only Yes goes
            // on.
            if (a == core::mrCancel) return;
            if (a != core::mrYes) {
                reject();
                return;
            }
        }
        BitBtnLinkFiles->setEnabled(false);
        BitBtn4->setEnabled(false);
        // The destructor re-enables both buttons when this scope ends, whether the write returns
        // normally or by exception.
        struct Enable {
            QPushButton* a;
            QPushButton* b;
            ~Enable() {
                a->setEnabled(true);
                b->setEnabled(true);
            }
        } enable{BitBtnLinkFiles, BitBtn4};
        lastResult_ = job_.WriteLinkedFile(out, Memo_New->toPlainText().toStdString());
        // The dialog closes whatever the write returned; lastResult_ holds the outcome.
        accept();
    });
}
