/*
 * Collects the settings for merging first-measurement and re-measurement .sdf files and hands them
 * to unify::MergeRepeatedFiles. Each side's button fills that side's file list, compared-item
 * combo and prefix from the chosen files (ChooseSide). FillOutputItems then lists every item of
 * side 1 followed by every item of side 2 as checkable output items, an order the job's item
 * indices rely on. Execute checks that the lists pair up, packs every setting into a TPairJob and
 * runs the merge. Its hooks move the list selection and poll isCancel, which the Cancel button
 * sets. Each showing clears the fields but keeps Path1 and Path2.
 */
#include "editor/main/UnifyRepeatedFL/TFrmUnifyRepeatedFL.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;

namespace {

const char kSdfFilter[] = "標準時系列ファイル(*.sdf)|*.sdf";

// Appends name to dir with exactly one '/': "out" + "a.sdf" and "out/" + "a.sdf" both give
// "out/a.sdf", and an empty dir yields the name alone.
std::string JoinDir(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Returns the texts of the entries in list order as UTF-8 strings; the merge pairs the two sides'
// files by this order.
std::vector<std::string> Names(const QListWidget* list) {
    std::vector<std::string> n;
    for (int i = 0; i < list->count(); ++i)
        n.push_back(S(list->item(i)->text()));
    return n;
}

// Builds one side's file list with multi-row selection, so several rows can be deleted at once.
QListWidget* FileList(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries may be dragged from one list into the other.
    l->setDragDropMode(QAbstractItemView::DragDrop);
    // Dropping moves the entry, so it leaves the list it came from instead of being duplicated.
    l->setDefaultDropAction(Qt::MoveAction);
    return l;
}

} // namespace

// Builds both side panels with one lambda, then the output-items list, the output folder and name
// rows, the missing-data choice, the lag field and the buttons. The services are held by
// reference, except the dialog set, which is moved in.
TFrmUnifyRepeatedFL::TFrmUnifyRepeatedFL(core::SDFdata& shared, core::Prompter& prompter,
                                         quillon::TToolDialogs dialogs, const quillon::TEditorHelp& help,
                                         QWidget* parent)
    : QDialog(parent), shared_(shared), prompter_(prompter), dialogs_(std::move(dialogs)), help_(help) {
    setObjectName("FrmUnifyRepeatedFL");
    setWindowTitle(QStringLiteral("参照データの位相に基づく再計測ファイルの併合"));

    // Builds one side's group box as a grid: choose button on row 0, list on row 1, prefix edit on
    // row 2, compared-item combo on row 3, suffix check box on row 4 and suffix edit on row 5. n
    // (1 or 2) picks the texts and object names such as "ListBox1", and the reference parameters
    // fill the caller's member pointers.
    auto side = [this](int n, QPushButton*& choose, QListWidget*& list, QLineEdit*& label, QComboBox*& target,
                       QCheckBox*& addSuffix, QLineEdit*& suffix) {
        auto* box = new QGroupBox(this);
        auto* g = new QGridLayout(box);
        const QString k = QString::number(n);
        choose = new QPushButton(
            n == 1 ? QStringLiteral("初回計測ファイルの指定") : QStringLiteral("再計測ファイルの指定"), box);
        choose->setObjectName("BitBtn" + k);
        list = FileList(box, ("ListBox" + k).toUtf8().constData());
        auto* del = new QAction(QStringLiteral("削除(&D)"), list);
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addAction(del);
        QListWidget* l = list;
        // The lambda keeps this side's list pointer itself, so the context-menu Delete removes the
        // selected rows of the list it belongs to.
        connect(del, &QAction::triggered, this, [this, l] { DeleteSelected(l); });
        label = coreui::AddGridEdit(g, box, ("EditHeaderLabel" + k).toUtf8().constData(),
                                    QStringLiteral("ファイル接頭文字："), false, 2);
        target = new QComboBox(box);
        target->setObjectName("ComboBoxTargetItem" + k);
        g->addWidget(new QLabel(QStringLiteral("同時性チェック項目："), box), 3, 0);
        g->addWidget(target, 3, 1);
        addSuffix = new QCheckBox(QStringLiteral("項目名への添え字追加"), box);
        addSuffix->setObjectName("CheckBoxAddSuffix" + k);
        suffix = coreui::AddGridEdit(g, box, ("EditSuffix" + k).toUtf8().constData(),
                                     QStringLiteral("添え字："), false, 5);
        // Each side has its own default suffix, so the same item name from both files stays
        // distinct in the output when suffixes are on.
        suffix->setText(n == 1 ? QStringLiteral("_1") : QStringLiteral("_2"));
        g->addWidget(choose, 0, 0, 1, 2);
        g->addWidget(list, 1, 0, 1, 2);
        g->addWidget(addSuffix, 4, 0, 1, 2);
        // Toggling the check box or typing a suffix rebuilds the output items, and that rebuild
        // sets every item checked again.
        connect(addSuffix, &QCheckBox::toggled, this, &TFrmUnifyRepeatedFL::FillOutputItems);
        connect(suffix, &QLineEdit::textEdited, this, &TFrmUnifyRepeatedFL::FillOutputItems);
        return box;
    };
    auto* box1 =
        side(1, BitBtn1, ListBox1, EditHeaderLabel1, ComboBoxTargetItem1, CheckBoxAddSuffix1, EditSuffix1);
    auto* box2 =
        side(2, BitBtn2, ListBox2, EditHeaderLabel2, ComboBoxTargetItem2, CheckBoxAddSuffix2, EditSuffix2);

    CheckListBoxItems = new QListWidget(this);
    CheckListBoxItems->setObjectName("CheckListBoxItems");
    ButtonSelectAll = new QPushButton(QStringLiteral("すべて選択"), this);
    ButtonSelectAll->setObjectName("ButtonSelectAll");
    ButtonSelectNoItems = new QPushButton(QStringLiteral("すべて解除"), this);
    ButtonSelectNoItems->setObjectName("ButtonSelectNoItems");

    auto* out = new QGridLayout;
    EditPathOutput =
        coreui::AddGridEdit(out, this, "EditPathOutput", QStringLiteral("出力フォルダー："), false, 0);
    Button1 = new QPushButton(QStringLiteral("参照"), this);
    Button1->setObjectName("Button1");
    out->addWidget(Button1, 0, 2);
    EditCombinedFileHeaderLabel = coreui::AddGridEdit(out, this, "EditCombinedFileHeaderLabel",
                                                      QStringLiteral("統合ファイル名："), false, 1);
    // The label beside the combined-name edit is taken from row 1, column 0 of this grid so
    // UpdateCombinedNameLabel can retitle it; qobject_cast gives null if that cell holds no
    // QLabel.
    LabelCombinedFileHeader = qobject_cast<QLabel*>(out->itemAtPosition(1, 0)->widget());
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setMaximumHeight(60);
    out->addWidget(new QLabel(QStringLiteral("追加メモ："), this), 2, 0);
    out->addWidget(Memo1, 2, 1, 1, 2);

    auto* missing = new QGroupBox(QStringLiteral("欠測データの扱い"), this);
    auto* ml = new QVBoxLayout(missing);
    RadioOnlyCommon = new QRadioButton(QStringLiteral("両ファイルの計測時間帯のみを併合"), missing);
    RadioOnlyCommon->setObjectName("RadioOnlyCommon");
    RadioWholeFirst = new QRadioButton(QStringLiteral("初回計測時間を変更せずに併合"), missing);
    RadioWholeFirst->setObjectName("RadioWholeFirst");
    // Keeping the whole first measurement is the default, so job.onlyCommon stays false unless the
    // other radio button is picked.
    RadioWholeFirst->setChecked(true);
    ml->addWidget(RadioOnlyCommon);
    ml->addWidget(RadioWholeFirst);
    auto* lag = new QHBoxLayout;
    lag->addWidget(new QLabel(QStringLiteral("最大チェックラグ(s)："), this));
    // The maximum lag is in seconds and starts at 1; LagMaxSamples turns it into samples at run
    // time.
    EditLagMax = new QLineEdit(QStringLiteral("1"), this);
    EditLagMax->setObjectName("EditLagMax");
    lag->addWidget(EditLagMax);

    BitBtnExecute = new QPushButton(QStringLiteral("実行"), this);
    BitBtnExecute->setObjectName("BitBtnExecute");
    BitBtnExecute->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtn4 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn4->setObjectName("BitBtn4");
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(status);
    StatusPanel0->setFixedWidth(300);
    StatusPanel1 = new QLabel(status);
    StatusPanel1->setFixedWidth(250);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);

    auto* lists = new QHBoxLayout;
    lists->addWidget(box1);
    lists->addWidget(box2);
    auto* items = new QVBoxLayout;
    items->addWidget(new QLabel(QStringLiteral("出力項目："), this));
    items->addWidget(CheckListBoxItems);
    auto* sel = new QHBoxLayout;
    sel->addWidget(ButtonSelectAll);
    sel->addWidget(ButtonSelectNoItems);
    items->addLayout(sel);
    lists->addLayout(items);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(lag);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnExecute);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtn4);
    auto* all = new QVBoxLayout(this);
    all->addLayout(lists, 1);
    all->addLayout(out);
    all->addWidget(missing);
    all->addLayout(buttons);
    all->addWidget(status);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmUnifyRepeatedFL::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmUnifyRepeatedFL::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmUnifyRepeatedFL::Button1Click);
    connect(BitBtnExecute, &QPushButton::clicked, this, &TFrmUnifyRepeatedFL::BitBtnExecuteClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFrmUnifyRepeatedFL::BitBtnCancelClick);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { help_.ShowTopic("CombineRepeatedFL"); });
    connect(ButtonSelectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(ButtonSelectNoItems, &QPushButton::clicked, this, [this] { CheckAll(false); });
    // Cancel shows only while a merge runs, where it takes Execute's place.
    BitBtnCancel->hide();
}

void TFrmUnifyRepeatedFL::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Resets the lists, combos, prefixes, output items, folder, name, memo and status on each showing.
// Path1 and Path2, the suffix settings, the missing-data choice and the lag keep their values, so
// the next file dialog opens in the last folder.
void TFrmUnifyRepeatedFL::FormShow() {
    for (QListWidget* l : {ListBox1, ListBox2}) {
        l->clear();
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    ComboBoxTargetItem1->clear();
    ComboBoxTargetItem2->clear();
    EditHeaderLabel1->clear();
    EditHeaderLabel2->clear();
    CheckListBoxItems->clear();
    EditPathOutput->clear();
    EditCombinedFileHeaderLabel->clear();
    Memo1->clear();
    StatusPanel0->clear();
    StatusPanel1->clear();
    isCancel = false;
    BitBtnCancel->hide();
    BitBtnExecute->show();
}

void TFrmUnifyRepeatedFL::BitBtn1Click() {
    ChooseSide(1);
}

void TFrmUnifyRepeatedFL::BitBtn2Click() {
    ChooseSide(2);
}

// Lets the user pick several .sdf files for one side. Only if all of them share one item list does
// it replace that side's list, folder, prefix and compared items. The dialog state is a local
// copy, so the filter and multi-select set here never reach the shared state; only SaveInitialDir
// is written back below.
void TFrmUnifyRepeatedFL::ChooseSide(int side) {
    QListWidget* list = side == 1 ? ListBox1 : ListBox2;
    QLineEdit* label = side == 1 ? EditHeaderLabel1 : EditHeaderLabel2;
    QComboBox* target = side == 1 ? ComboBoxTargetItem1 : ComboBoxTargetItem2;
    std::string& path = side == 1 ? Path1 : Path2;
    quillon::TDialogState d = dialogs_.Dialogs ? *dialogs_.Dialogs : quillon::TDialogState{};
    d.Filter = kSdfFilter;
    d.MultiSelect = true;
    d.FileName.clear();
    if (!path.empty()) d.InitialDir = path;
    std::vector<std::string> files;
    // A missing chooser, a cancelled dialog or an empty choice leaves the side as it was.
    if (!dialogs_.ChooseFiles || !dialogs_.ChooseFiles(d, files) || files.empty()) return;
    // Every chosen file is checked before the list takes any: a file the
    // check refuses never stands in the list, and the list keeps what it held.
    std::vector<std::string> items;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string name = core::ExtractFileName(files[k]);
        std::vector<std::string> these;
        // unify::CheckedItems throws for a header that does not load and for a cut-short file;
        // when the guarded call fails, the whole choice is dropped.
        if (!GuardedCallOn(prompter_, files[k], [&] { these = unify::CheckedItems(files[k]); })) return;
        if (k == 0) {
            items = std::move(these);
            continue;
        }
        // Each later file must match the first file's item names in count and order. Items {A,B}
        // against {A,C} give the "names differ" message, and {A} against {A,B} give the "count
        // differs" one.
        if (these.size() != items.size() || these != items) {
            prompter_.MessageDlg(
                name + (these.size() != items.size() ? "の項目数が異なります。" : "の項目名が異なります。") +
                    "\nこのファイルは統合できません。\n" + files[k],
                core::MsgType::Error, core::Buttons::Ok);
            return;
        }
    }
    GuardedCall(prompter_, [&] {
        list->clear();
        for (const auto& f : files)
            list->addItem(Q(core::ExtractFileName(f)));
        list->setCurrentRow(0);
        path = core::ExtractFileDir(files.front());
        // The prefix field gets the common lead of the listed names without their extensions, as
        // unify::CommonFilePrefix finds it.
        label->setText(Q(unify::CommonFilePrefix(Names(list))));

        // The compared-item combo is refilled only when its items differ from the new ones, so new
        // files with the same items keep the item picked before.
        bool same = target->count() == static_cast<int>(items.size());
        for (int i = 0; same && i < target->count(); ++i)
            same = S(target->itemText(i)) == items[static_cast<std::size_t>(i)];
        if (!same) {
            target->clear();
            for (const auto& it : items)
                target->addItem(Q(it));
            target->setCurrentIndex(0);
        }
        // Side 1's folder becomes the suggested output folder. It also becomes the shared dialog
        // state's save folder when that is still empty.
        if (side == 1) {
            EditPathOutput->setText(Q(Path1));
            if (dialogs_.Dialogs && dialogs_.Dialogs->SaveInitialDir.empty())
                dialogs_.Dialogs->SaveInitialDir = Path1;
        }
        FillOutputItems();
        UpdateCombinedNameLabel();
    });
}

// Lists every item of side 1, then every item of side 2, each checked and given its side's suffix
// when that side's box is on; items T,U with both suffixes on give T_1,U_1,T_2,U_2. The merge
// reads item c below ComboBoxTargetItem1->count() as side 1's channel c and the rest as side 2's,
// so this order must stay. Nothing happens until both lists hold files, and the old list stays
// until then.
void TFrmUnifyRepeatedFL::FillOutputItems() {
    if (ListBox1->count() == 0 || ListBox2->count() == 0) return;
    CheckListBoxItems->clear();
    auto add = [this](QComboBox* items, QCheckBox* use, QLineEdit* suffix) {
        for (int i = 0; i < items->count(); ++i) {
            auto* it = new QListWidgetItem(
                items->itemText(i) + (use->isChecked() ? suffix->text() : QString()), CheckListBoxItems);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Checked);
        }
    };
    add(ComboBoxTargetItem1, CheckBoxAddSuffix1, EditSuffix1);
    add(ComboBoxTargetItem2, CheckBoxAddSuffix2, EditSuffix2);
    // The combined name defaults to both prefixes joined by '+'.
    EditCombinedFileHeaderLabel->setText(EditHeaderLabel1->text() + "+" + EditHeaderLabel2->text());
}

// With one pair the edit holds the whole output name; with several it is the start shared by every
// output name (see unify::OutputNames).
void TFrmUnifyRepeatedFL::UpdateCombinedNameLabel() {
    LabelCombinedFileHeader->setText(ListBox1->count() == 1 ? QStringLiteral("統合ファイル名：")
                                                            : QStringLiteral("統合ファイル名の接頭文字："));
}

void TFrmUnifyRepeatedFL::CheckAll(bool on) {
    for (int i = 0; i < CheckListBoxItems->count(); ++i)
        CheckListBoxItems->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Deletes the selected entries of one list; the combo items, prefix and path stay as ChooseSide
// set them.
void TFrmUnifyRepeatedFL::DeleteSelected(QListWidget* list) {
    qDeleteAll(list->selectedItems());
}

// Suggests an output name and lets the user pick the file. The name is the combined label plus the
// common lead of both first files' names after their prefixes. With prefixes "A" and "B" and first
// files "A_01.sdf" and "B_01.sdf", the remainders are "_01.sdf", their common lead without
// extension is "_01", and the proposal is label + "_01.sdf".
void TFrmUnifyRepeatedFL::Button1Click() {
    if (ListBox1->count() == 0 || ListBox2->count() == 0 || !dialogs_.ChooseSaveFile) return;
    const QString r1 = ListBox1->item(0)->text().mid(EditHeaderLabel1->text().size());
    const QString r2 = ListBox2->item(0)->text().mid(EditHeaderLabel2->text().size());
    const std::string name =
        S(EditCombinedFileHeaderLabel->text()) + unify::CommonFilePrefix({S(r1), S(r2)}) + ".sdf";
    std::string path = JoinDir(S(EditPathOutput->text()), name);
    // Only the folder is kept from the chosen path, except with a single pair, where the file name
    // also becomes the combined name; OutputNames later gives it the .sdf extension.
    if (!dialogs_.ChooseSaveFile("", kSdfFilter, path)) return;
    EditPathOutput->setText(Q(core::ExtractFileDir(path)));
    EditPathOutput->setCursorPosition(EditPathOutput->text().size());
    if (ListBox1->count() == 1) EditCombinedFileHeaderLabel->setText(Q(core::ExtractFileName(path)));
}

// Runs only when both lists hold the same nonzero number of files. Several pairs first need a yes
// to the question; a single pair does not.
void TFrmUnifyRepeatedFL::BitBtnExecuteClick() {
    if (ListBox1->count() != ListBox2->count()) {
        prompter_.MessageDlg("統合するファイルの数が異なります。", core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    if (ListBox1->count() == 0) return;
    if (ListBox1->count() > 1 &&
        prompter_.MessageDlg("２つのファイルリストを上から順番に統合します。\nよろしいですか。",
                             core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
        return;
    MergeRepeatedFiles();
}

// Packs the dialog into a TPairJob and runs the merge with hooks, hiding Execute and showing
// Cancel for the duration. Each side's paths join its folder with its listed names, so the files
// pair by row.
void TFrmUnifyRepeatedFL::MergeRepeatedFiles() {
    // Execute comes back, whatever ends the run.
    struct Restore {
        TFrmUnifyRepeatedFL& f;
        // Resetting isCancel keeps a later run from starting already cancelled.
        ~Restore() {
            f.isCancel = false;
            f.StatusPanel0->clear();
            f.BitBtnCancel->hide();
            f.BitBtnExecute->show();
            f.ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
            f.ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    };
    GuardedCall(prompter_, [this] {
        unify::TPairJob job;
        for (const auto& n : Names(ListBox1))
            job.files1.push_back(JoinDir(Path1, n));
        for (const auto& n : Names(ListBox2))
            job.files2.push_back(JoinDir(Path2, n));
        // The two sides' item counts tell the merge where side 2's items begin in outItems and
        // checked.
        job.n1 = ComboBoxTargetItem1->count();
        job.n2 = ComboBoxTargetItem2->count();
        for (int i = 0; i < CheckListBoxItems->count(); ++i) {
            job.outItems.push_back(S(CheckListBoxItems->item(i)->text()));
            job.checked.push_back(CheckListBoxItems->item(i)->checkState() == Qt::Checked);
        }
        job.compare1 = ComboBoxTargetItem1->currentIndex();
        job.compare2 = ComboBoxTargetItem2->currentIndex();
        job.onlyCommon = RadioOnlyCommon->isChecked();
        // The lag is parsed here, before Restore is made, so the buttons switch only after every
        // setting has been read.
        job.lagMaxSeconds = static_cast<double>(core::StrToFloat(S(EditLagMax->text())));
        job.outDir = S(EditPathOutput->text());
        job.combinedLabel = S(EditCombinedFileHeaderLabel->text());
        // Prefix lengths are byte counts of the UTF-8 text, matching the byte cut that Rest in the
        // unify code makes on file names.
        job.prefixLen1 = S(EditHeaderLabel1->text()).size();
        job.prefixLen2 = S(EditHeaderLabel2->text()).size();
        job.memo = S(Memo1->toPlainText());
        if (CheckBoxAddSuffix1->isChecked()) job.suffix1 = S(EditSuffix1->text());
        if (CheckBoxAddSuffix2->isChecked()) job.suffix2 = S(EditSuffix2->text());

        // Made only once the job is complete; its cleanup runs whether the merge returns or throws
        // inside GuardedCall.
        Restore restore{*this};
        BitBtnExecute->hide();
        BitBtnCancel->show();
        ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
        ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
        unify::TPairHooks hooks;
        hooks.status = [this](const std::string& text) { StatusPanel0->setText(Q(text)); };
        // Marks pair p in both lists and lets the window repaint before the pair is read.
        hooks.pairStarted = [this](std::size_t p) {
            ListBox1->setCurrentRow(static_cast<int>(p));
            ListBox2->setCurrentRow(static_cast<int>(p));
            QApplication::processEvents();
        };
        // Pumps pending events so a Cancel click can set isCancel, then reports the flag; the
        // merge calls this between lags, pairs and bursts.
        hooks.cancelled = [this] {
            QApplication::processEvents();
            return isCancel;
        };
        unify::MergeRepeatedFiles(shared_, job, hooks);
    });
}
