/*
 * Builds the merging dialog and drives a TCombineSDF job from it. Initial resets the job and the
 * grids, asks for files, lists those that pass the checks, fills the header fields from the first
 * listed file and runs the dialog modally. The add button lists more files the same way. Each
 * listed file's interval channels are appended to the item grid and its burst channels to the
 * burst grid, so the grids follow the list order the job expects. Saving reads the grids back into
 * channels and passes them, with the memo, allowance and time option, to WriteCombinedFile.
 */
#include "editor/main/CombineSDF/TFrmCombineSDF.h"

#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/OverwriteQuestion.h"
#include "core/ui/FormKit.h"
#include "core/ui/StringGrid.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using coreui::Q;

const char kInputFilter[] = "SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd";
const char kOutputFilter[] = "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd";

// Row 0 holds the headings and data rows start at 1, so RowCount() - 1 is the channel count and
// SetRowCount(1) empties the grid.
TStringGrid* ItemGrid(QWidget* parent, const char* name) {
    auto* g = new TStringGrid(parent);
    g->setObjectName(name);
    g->SetColCount(5);
    g->SetRowCount(1);
    const int widths[] = {20, 120, 50, 70, 70};
    const char* heads[] = {"No", "Item", "Unit", "A", "B"};
    for (int c = 0; c < 5; ++c) {
        g->SetCell(c, 0, QString::fromUtf8(heads[c]));
        g->setColumnWidth(c, widths[c]);
    }
    g->SetEditing(true);
    return g;
}

// Each row counts its default height plus 1, plus 25 for the heading, capped by limit. Example: a
// row height of 20 and 4 rows give 109, which a limit of 105 cuts to 105.
void FitHeight(TStringGrid& g, int limit) {
    const int h = (g.verticalHeader()->defaultSectionSize() + 1) * g.RowCount() + 25;
    g.setFixedHeight(std::min(h, limit));
}

// Appends channels[from, to). The No column takes the row index, so numbering continues across
// files; A and B are formatted by FormatGeneral with 7.
void AppendRows(TStringGrid& g, const std::vector<combinesdf::TChannel>& channels, std::size_t from,
                std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const int r = g.RowCount();
        g.SetRowCount(r + 1);
        g.SetCell(0, r, QString::number(r));
        g.SetCell(1, r, Q(channels[i].Item));
        g.SetCell(2, r, Q(channels[i].Unit));
        g.SetCell(3, r, Q(core::FormatGeneral(channels[i].A, 7)));
        g.SetCell(4, r, Q(core::FormatGeneral(channels[i].B, 7)));
    }
}

} // namespace

// job_ receives progress_, so progress_ must be constructed first, which depends on the members'
// declaration order.
TFrmCombineSDF::TFrmCombineSDF(core::SDFdata& shared, core::Prompter& prompter, quillon::TToolDialogs dialogs,
                               const quillon::TEditorHelp& help, QWidget* parent)
    : QDialog(parent), prompter_(prompter), dialogs_(std::move(dialogs)), help_(help), progress_(shared),
      job_(shared, prompter, progress_) {
    setObjectName("FrmCombineSDF");
    setWindowTitle(QStringLiteral("SDFファイルの併合"));

    ListBoxCombinedFiles = new QListWidget(this);
    ListBoxCombinedFiles->setObjectName("ListBoxCombinedFiles");
    ListBoxCombinedFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Button1 = new QPushButton(QStringLiteral("追加"), this);
    Button1->setObjectName("Button1");
    MemoCombinedFile = new QPlainTextEdit(this);
    MemoCombinedFile->setObjectName("MemoCombinedFile");
    MemoCombinedFile->setMaximumHeight(60);

    auto* head = new QGridLayout;
    LabeledEditStartTime =
        coreui::AddGridEdit(head, this, "LabeledEditStartTime", QStringLiteral("計測開始時刻："), true, 0);
    LabeledEditSampInterval =
        coreui::AddGridEdit(head, this, "LabeledEditSampInterval", QStringLiteral("計測時間間隔："), true, 1);
    LabeledEditIteration =
        coreui::AddGridEdit(head, this, "LabeledEditIteration", QStringLiteral("リピート回数："), true, 2);
    LabeledEditBurstInterval = coreui::AddGridEdit(head, this, "LabeledEditBurstInterval",
                                                   QStringLiteral("バースト時間間隔："), true, 3);
    LabeledEditNS =
        coreui::AddGridEdit(head, this, "LabeledEditNS", QStringLiteral("インターバル記録回数："), true, 4);

    CheckBoxIgnoreTime = new QCheckBox(QStringLiteral("計測開始時刻を無視して開始を揃える"), this);
    CheckBoxIgnoreTime->setObjectName("CheckBoxIgnoreTime");
    auto* allowance = new QGroupBox(QStringLiteral("同じ時刻とみなす許容誤差"), this);
    auto* al = new QHBoxLayout(allowance);
    al->addWidget(new QLabel(QStringLiteral("計測時間間隔との比："), allowance));
    // Read only at save time, as a fraction of the output sampling interval.
    EditDTAllowance = new QLineEdit(QStringLiteral("0.1"), allowance);
    EditDTAllowance->setObjectName("EditDTAllowance");
    al->addWidget(EditDTAllowance);

    StringGridItem = ItemGrid(this, "StringGridItem");
    StringGridBurstCh = ItemGrid(this, "StringGridBurstCh");
    LabelBurstCh = new QLabel(QStringLiteral("バースト記録項目："), this);
    LabelBurstCh->setObjectName("LabelBurstCh");

    BitBtnCombineFiles = new QPushButton(QStringLiteral("保存"), this);
    BitBtnCombineFiles->setObjectName("BitBtnCombineFiles");
    BitBtnCombineFiles->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn4 = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtn4->setObjectName("BitBtn4");
    connect(Button1, &QPushButton::clicked, this, &TFrmCombineSDF::Button1Click);
    connect(BitBtnCombineFiles, &QPushButton::clicked, this, &TFrmCombineSDF::BitBtnCombineFilesClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCombineSDF::BitBtn1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("ファイル："), this));
    left->addWidget(ListBoxCombinedFiles, 1);
    left->addWidget(Button1, 0, Qt::AlignRight);
    left->addWidget(new QLabel(QStringLiteral("メモ："), this));
    left->addWidget(MemoCombinedFile);
    left->addLayout(head);
    left->addWidget(CheckBoxIgnoreTime);
    left->addWidget(allowance);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("インターバル記録項目："), this));
    right->addWidget(StringGridItem);
    right->addWidget(LabelBurstCh);
    right->addWidget(StringGridBurstCh);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BitBtnCombineFiles);
    buttons->addWidget(BitBtn4);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    resize(860, 480);
}

// Returns false when the dialog services are missing, the user cancels, or no file is chosen. The
// filter and multi-select are set on the shared dialog state on each call.
bool TFrmCombineSDF::ChooseFiles(std::vector<std::string>& files) {
    if (!dialogs_.Dialogs || !dialogs_.ChooseFiles) return false;
    quillon::TDialogState& d = *dialogs_.Dialogs;
    d.Filter = kInputFilter;
    d.MultiSelect = true;
    return dialogs_.ChooseFiles(d, files) && !files.empty();
}

// Every run starts from an empty job with the save button off and the burst grid hidden. No dialog
// is shown when no file is chosen or none passes the checks.
void TFrmCombineSDF::Initial() {
    lastResult_ = combinesdf::TWriteResult::Failed;
    BitBtnCombineFiles->setEnabled(false);
    job_.Clear();
    StringGridItem->SetRowCount(1);
    StringGridBurstCh->SetRowCount(1);
    StringGridBurstCh->hide();
    LabelBurstCh->hide();
    std::vector<std::string> files;
    if (!ChooseFiles(files)) return;
    ListBoxCombinedFiles->clear();
    CheckCombineFile(files);
    if (job_.NumLoadFile() == 0) return;
    // Later open and save dialogs start in the folder of the first chosen file.
    if (dialogs_.Dialogs) {
        dialogs_.Dialogs->InitialDir = core::ExtractFileDir(files.front());
        dialogs_.Dialogs->SaveInitialDir = dialogs_.Dialogs->InitialDir;
    }
    const combinesdf::TListed& F = job_.Files().front();
    MemoCombinedFile->setPlainText(Q(F.Comment));
    LabeledEditStartTime->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", F.StartTime)));
    LabeledEditNS->setText(QString::number(F.NS));
    LabeledEditIteration->setText(QString::number(F.Iteration));
    LabeledEditSampInterval->setText(QString::number(F.DT) + " " +
                                     QString::fromUtf8(core::TimeUnitAt(F.SampInterUnit).item));
    LabeledEditBurstInterval->setText(QString::number(F.BurstInterval) + " " +
                                      QString::fromUtf8(core::TimeUnitAt(F.BurstInterUnit).item));
    exec();
}

// Only files listed by this call are added to the list box and the grids, counting from `before`.
// The time option is read first because the start-time check uses it. The save button needs at
// least two listed files.
void TFrmCombineSDF::CheckCombineFile(const std::vector<std::string>& files) {
    const std::size_t before = job_.Files().size();
    job_.IgnoreTime = CheckBoxIgnoreTime->isChecked();
    job_.CheckCombineFile(files);
    int widest = 0;
    const QFontMetrics fm(ListBoxCombinedFiles->font());
    for (std::size_t i = before; i < job_.Files().size(); ++i) {
        const combinesdf::TListed& f = job_.Files()[i];
        ListBoxCombinedFiles->addItem(Q(f.Path));
        widest = std::max(widest, fm.horizontalAdvance(Q(f.Path)));
        AppendRows(*StringGridItem, f.Channels, 0, static_cast<std::size_t>(f.Nch));
        if (f.Nch2 > 0) {
            AppendRows(*StringGridBurstCh, f.Channels, static_cast<std::size_t>(f.Nch), f.Channels.size());
            StringGridBurstCh->show();
            LabelBurstCh->show();
        }
    }
    // The list box is at least as wide as the widest path plus 20, up to 400.
    ListBoxCombinedFiles->setMinimumWidth(std::min(widest + 20, 400));
    FitHeight(*StringGridItem, 139);
    FitHeight(*StringGridBurstCh, 105);
    BitBtnCombineFiles->setEnabled(job_.NumLoadFile() >= 2);
}

void TFrmCombineSDF::Button1Click() {
    GuardedCall(prompter_, [&] {
        std::vector<std::string> files;
        if (ChooseFiles(files)) CheckCombineFile(files);
    });
}

void TFrmCombineSDF::BitBtn1Click() {
    help_.ShowTopic("CombineData");
}

// Reads the data rows from row 1. A and B are parsed with StrToFloat from the possibly edited
// cells.
std::vector<combinesdf::TChannel> TFrmCombineSDF::GridChannels(const TStringGrid& g) const {
    std::vector<combinesdf::TChannel> out;
    for (int r = 1; r < g.RowCount(); ++r)
        out.push_back({g.Cells(1, r).toStdString(), g.Cells(2, r).toStdString(),
                       static_cast<float>(core::StrToFloat(g.Cells(3, r).toStdString())),
                       static_cast<float>(core::StrToFloat(g.Cells(4, r).toStdString()))});
    return out;
}

// The channel count is checked before the save dialog opens. The burst grid counts only when it is
// shown.
void TFrmCombineSDF::BitBtnCombineFilesClick() {
    GuardedCall(prompter_, [&] {
        const bool burstShown = !StringGridBurstCh->isHidden();
        const std::size_t items =
            static_cast<std::size_t>(StringGridItem->RowCount() - 1) +
            (burstShown ? static_cast<std::size_t>(StringGridBurstCh->RowCount() - 1) : 0);
        if (job_.TooManyItems(items)) return;
        std::string path = core::ExtractFileDir(job_.Files().front().Path) + "/";
        if (!dialogs_.ChooseSaveFile || !dialogs_.ChooseSaveFile("併合ファイルの保存", kOutputFilter, path))
            return;
        const bool tsd = core::UpperCase(core::ExtractFileExt(path)) == ".TSD";
        // Any extension other than .TSD becomes .sdf, matching the job's own extension test.
        // Example: "out.dat" becomes "out.sdf".
        const std::string out = tsd ? path : core::ChangeFileExt(path, ".sdf");
        // Cancel returns to the dialog, No closes it with reject, and only Yes goes on to write.
        if (core::FileExists(out)) {
            const int a = prompter_.MessageDlg(
                core::OverwriteQuestion("同名のファイルが存在します。\n上書きしてよろしいですか。", out),
                core::MsgType::Warning, core::Buttons::YesNoCancel);
            if (a == core::mrCancel) return;
            if (a != core::mrYes) {
                reject();
                return;
            }
        }
        const double allowance = static_cast<double>(core::StrToFloat(EditDTAllowance->text().toStdString()));
        const auto channels = GridChannels(*StringGridItem);
        // The burst grid is read only when shown; it stays hidden only when no listed file has
        // burst channels, which keeps the counts the job compares equal.
        const auto burst =
            burstShown ? GridChannels(*StringGridBurstCh) : std::vector<combinesdf::TChannel>{};
        // Read again because the box may have changed since the files were listed.
        job_.IgnoreTime = CheckBoxIgnoreTime->isChecked();
        lastResult_ = job_.WriteCombinedFile(out, MemoCombinedFile->toPlainText().toStdString(), channels,
                                             burst, allowance);
        // The dialog closes only on a written file; Cancelled or Failed keep it open.
        if (lastResult_ == combinesdf::TWriteResult::Written) accept();
    });
}
