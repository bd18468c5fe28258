/*
 * A dialog where the user picks what each output file holds: observed channels, calculated items,
 * smoothed or differentiated channels, wave and velocity items, and a common memo, plus whether
 * the source is overwritten or a separate name or folder is used. When shown, it gets the file
 * list from its Files hook, reads the first file's header into the shared series and fills the
 * three check lists from it. The output button gathers the controls into TSaveAddSettings. It also
 * builds TSaveAddServices from the owner's Services hook plus the dialog's own status, caption and
 * cancel callbacks. It then runs ConfirmOutputs, SetOutputChannels and SaveFilesWithAddedItems in
 * that order, stopping at the first false.
 */
#include "analysis/methods/SaveAddItems/TFrmSaveAdd.h"

#include "analysis/main/Channels.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;

namespace {

const char* const kCaption = "計算項目データの連続ファイル保存";

// Replaces the list's rows with one checkable row per name, all checked or all unchecked alike.
void Fill(QListWidget* list, const std::vector<std::string>& names, bool checked) {
    list->clear();
    for (const std::string& n : names) {
        auto* it = new QListWidgetItem(Q(n), list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

// One flag per row in row order, so the result lines up with the names Fill was given.
std::vector<bool> CheckedOf(const QListWidget* list) {
    std::vector<bool> v;
    for (int i = 0; i < list->count(); ++i)
        v.push_back(list->item(i)->checkState() == Qt::Checked);
    return v;
}

} // namespace

// Builds the pages, the file choice, the name and path fields, the memo check boxes, the buttons
// and the status labels. A separate file (index 1) is the default choice.
TFrmSaveAdd::TFrmSaveAdd(core::SDFdata& sdf, const velmora::CalItemSource& cal, core::Prompter& prompter,
                         QWidget* parent)
    : QDialog(parent), sdf_(sdf), cal_(cal), prompter_(prompter) {
    setObjectName("FrmSaveAdd");
    setWindowTitle(Q(kCaption));
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1, 1);
    BuildPages();

    RadioGroupFilename =
        new TRadioGroup(QStringLiteral("保存ファイルの選択"),
                        {QStringLiteral("元ファイルに上書き保存"), QStringLiteral("別ファイルとして保存")});
    RadioGroupFilename->setObjectName("RadioGroupFilename");
    RadioGroupFilename->SetItemIndex(1);
    top->addWidget(RadioGroupFilename);
    auto* form = new QFormLayout;
    LabelAddChar = new QLabel(QStringLiteral("ファイル名追加識別記号："));
    EditAddChar = new QLineEdit(QStringLiteral("-1"));
    EditAddChar->setObjectName("EditAddChar");
    form->addRow(LabelAddChar, EditAddChar);
    LabelPath = new QLabel(QStringLiteral("出力ファイル："));
    EditPath = new QLineEdit;
    EditPath->setObjectName("EditPath");
    Button2 = new QPushButton(QStringLiteral("参照"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(EditPath, 1);
    pathRow->addWidget(Button2);
    form->addRow(LabelPath, pathRow);
    top->addLayout(form);
    CheckBoxSameMemo = new QCheckBox(QStringLiteral("全てのファイルのメモを同一にする"));
    CheckBoxAddCommonNote = new QCheckBox(QStringLiteral("ファイルに共通メモを追加する"));
    top->addWidget(CheckBoxSameMemo);
    top->addWidget(CheckBoxAddCommonNote);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("出力"));
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QStringLiteral("中止"));
    BitBtn2->setObjectName("BitBtn2");
    // The abort button stays hidden until a run starts in BitBtn1Click.
    BitBtn2->hide();
    BitBtn3 = new QPushButton(QStringLiteral("ヘルプ"));
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    top->addLayout(buttons);
    auto* status = new QHBoxLayout;
    // One label per status panel, the first one wider.
    for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setMinimumWidth(i == 0 ? 320 : 250);
        status->addWidget(StatusPanels[i]);
    }
    top->addLayout(status);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // The run's IsCancelled polls isCancel at each burst. processEvents lets the disabled button
    // show at once.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        isCancel = true;
        BitBtn2->setEnabled(false);
        QApplication::processEvents();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("SaveAddItems");
    });
    connect(RadioGroupFilename, &TRadioGroup::Clicked, this, [this] { FileChoiceChanged(); });
    // Retyping the identifier proposes the path again; ProposePath does so only when there is one
    // file.
    connect(EditAddChar, &QLineEdit::textChanged, this, [this] { ProposePath(); });
    connect(CheckBoxAddCommonNote, &QCheckBox::toggled, this, [this] { ShowMemoPage(); });
    // With several files the output is a folder, so only the chosen file's folder is kept, with a
    // trailing slash.
    connect(Button2, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(
            this, QString(), EditPath->text(), coreui::QtFileFilter("標準時系列ファイル(*.sdf)|*.sdf"));
        if (f.isEmpty()) return;
        EditPath->setText(files_.size() < 2 ? f : Q(core::ExtractFileDir(S(f)) + "/"));
    });
    resize(381, 415);
}

void TFrmSaveAdd::BuildPages() {
    // Observed channels, with the select buttons shared by the first three pages.
    TabObs = new QWidget;
    auto* obs = new QVBoxLayout(TabObs);
    obs->addWidget(new QLabel(QStringLiteral("保存項目：")));
    CheckListBoxObsItems = new QListWidget;
    CheckListBoxObsItems->setObjectName("CheckListBoxObsItems");
    obs->addWidget(CheckListBoxObsItems, 1);
    PageControl1->addTab(TabObs, QStringLiteral("観測項目"));

    TabCal = new QWidget;
    auto* cal = new QVBoxLayout(TabCal);
    CheckListBoxCalitems = new QListWidget;
    CheckListBoxCalitems->setObjectName("CheckListBoxCalitems");
    cal->addWidget(CheckListBoxCalitems, 1);
    PageControl1->addTab(TabCal, QStringLiteral("計算項目"));

    TabSmooth = new QWidget;
    auto* sm = new QVBoxLayout(TabSmooth);
    CheckListBoxSmoothedItems = new QListWidget;
    CheckListBoxSmoothedItems->setObjectName("CheckListBoxSmoothedItems");
    sm->addWidget(CheckListBoxSmoothedItems, 1);
    RadioGroupProcessKind =
        new TRadioGroup(QStringLiteral("処理"), {QStringLiteral("平滑化"), QStringLiteral("微分")});
    RadioGroupProcessKind->SetItemIndex(0);
    sm->addWidget(RadioGroupProcessKind);
    ButtonSmoothingMethod = new QPushButton(QStringLiteral("処理方法"));
    sm->addWidget(ButtonSmoothingMethod);
    auto* smForm = new QFormLayout;
    // A percentage; ReadSettings divides it by 100, so 5 becomes a ratio of 0.05.
    EditMaxComplemented = new QLineEdit(QStringLiteral("5"));
    smForm->addRow(QStringLiteral("処理を行う欠測値の最大発生率(%)："), EditMaxComplemented);
    sm->addLayout(smForm);
    PageControl1->addTab(TabSmooth, QStringLiteral("平滑化・微分"));

    TabWave = new QWidget;
    auto* wv = new QVBoxLayout(TabWave);
    auto* pres = new QGroupBox(QStringLiteral("水圧（水面高さ）データからの計算"));
    auto* pl = new QVBoxLayout(pres);
    CheckBoxElevation = new QCheckBox(QStringLiteral("水圧からの水面変位の計算"));
    RadioButtonPlusMWL = new QRadioButton(QStringLiteral("変動水深d_calの出力 "));
    RadioButtonPlusMWL->setChecked(true);
    RadioButtonRecordMWL = new QRadioButton(QStringLiteral("水面変位eta_calと平均水深d_meanの出力"));
    CheckBoxOrbitalVel = new QCheckBox(QStringLiteral("水面変位から計算される波動流速 Uw_cal"));
    Button1 = new QPushButton(QStringLiteral("計算方法"));
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxElevation, RadioButtonPlusMWL,
                                                      RadioButtonRecordMWL, CheckBoxOrbitalVel, Button1})
        pl->addWidget(w);
    wv->addWidget(pres);
    auto* vel = new QGroupBox(QStringLiteral("流速データからの計算"));
    auto* vl = new QVBoxLayout(vel);
    CheckBoxPrincipalVel = new QCheckBox(QStringLiteral("主変動流速成分 Up"));
    CheckBoxAng_p = new QCheckBox(QStringLiteral("主波向 Ang_pのバースト記録"));
    Button3 = new QPushButton(QStringLiteral("計算方法"));
    vl->addWidget(CheckBoxPrincipalVel);
    vl->addWidget(CheckBoxAng_p);
    vl->addWidget(Button3);
    wv->addWidget(vel);
    wv->addStretch(1);
    PageControl1->addTab(TabWave, QStringLiteral("波高・流速"));

    TabMemo = new QWidget;
    auto* mm = new QVBoxLayout(TabMemo);
    MemoAdded = new QPlainTextEdit;
    mm->addWidget(MemoAdded, 1);
    RadioGroupPosAddMemo = new TRadioGroup(QStringLiteral("共通メモの記述位置"),
                                           {QStringLiteral("メモの最後"), QStringLiteral("メモの最初")});
    RadioGroupPosAddMemo->SetItemIndex(0);
    mm->addWidget(RadioGroupPosAddMemo);
    PageControl1->addTab(TabMemo, QStringLiteral("共通メモ"));

    auto* sel = new QHBoxLayout;
    ButtonSelectAll = new QPushButton(QStringLiteral("すべて選択"));
    ButtonUnselectAll = new QPushButton(QStringLiteral("すべて非選択"));
    sel->addWidget(ButtonSelectAll);
    sel->addWidget(ButtonUnselectAll);
    // The dialog's layout is the QVBoxLayout made in the constructor. The tab control is already
    // in it, so this button row sits just below the pages.
    static_cast<QVBoxLayout*>(layout())->addLayout(sel);
    // Acts on the list of the current page; any other page falls back to the observed list, but
    // there the buttons are hidden.
    const auto setAll = [this](bool on) {
        QListWidget* list = PageControl1->currentWidget() == TabCal      ? CheckListBoxCalitems
                            : PageControl1->currentWidget() == TabSmooth ? CheckListBoxSmoothedItems
                                                                         : CheckListBoxObsItems;
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(ButtonSelectAll, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(ButtonUnselectAll, &QPushButton::clicked, this, [setAll] { setAll(false); });
    // The select buttons show only on the three list pages. The first page is the observed list,
    // so they start out visible.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        const QWidget* w = PageControl1->currentWidget();
        const bool list = w == TabObs || w == TabCal || w == TabSmooth;
        ButtonSelectAll->setVisible(list);
        ButtonUnselectAll->setVisible(list);
    });
    connect(ButtonSmoothingMethod, &QPushButton::clicked, this, [this] {
        if (ShowSmoothingMethod) ShowSmoothingMethod(RadioGroupProcessKind->ItemIndex() == 1);
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (WaveSettings) WaveSettings();
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (VelocitySettings) VelocitySettings();
    });
}

void TFrmSaveAdd::ShowMemoPage() {
    // The memo page is shown only while the common-memo box is checked.
    PageControl1->setTabVisible(PageControl1->indexOf(TabMemo), CheckBoxAddCommonNote->isChecked());
}

void TFrmSaveAdd::FileChoiceChanged() {
    // Index 1 means a separate file; only then are the identifier, path and browse controls shown.
    const bool separate = RadioGroupFilename->ItemIndex() == 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditAddChar, LabelAddChar, EditPath, LabelPath, Button2})
        w->setVisible(separate);
    // A separate file is never proposed under the source's own name.
    if (separate && files_.size() == 1 &&
        (EditPath->text().isEmpty() ||
         core::SameFile(core::ChangeFileExt(S(EditPath->text()), ".sdf"), files_[0])))
        ProposePath();
}

void TFrmSaveAdd::ProposePath() {
    if (files_.size() != 1) return;
    // Drops the source's extension, then adds the identifier and ".sdf": for example "/d/a.sdf"
    // with "-1" gives "/d/a-1.sdf".
    EditPath->setText(Q(core::ChangeFileExt(files_[0], "") + S(EditAddChar->text()) + ".sdf"));
}

void TFrmSaveAdd::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    setWindowTitle(Q(kCaption));
    // With no files, the controls keep whatever they showed before.
    files_ = Files ? Files() : std::vector<std::string>{};
    if (files_.empty()) return;
    const bool one = files_.size() < 2;
    LabelPath->setText(one ? QStringLiteral("出力ファイル：") : QStringLiteral("出力フォルダ："));
    // The path starts as the first file's folder; for a single file, ProposePath below replaces it
    // with a full file name.
    EditPath->setText(Q(core::ExtractFileDir(files_[0]) + "/"));
    CheckBoxSameMemo->setVisible(!one);
    CheckBoxAddCommonNote->setVisible(!one);
    // The memo options apply only to several files. With one file the box is unchecked, so
    // ShowMemoPage hides the memo page.
    if (one) CheckBoxAddCommonNote->setChecked(false);
    // The lists below read Nch and ChItem from the shared series, so the first file's header must
    // be loaded into it first.
    GuardedCall(prompter_, [this] {
        sdf_.ExecLoadHeader(files_[0]);
        sdf_.SDFfile = files_[0];
    });
    ShowMemoPage();
    std::vector<std::string> obs, calNames;
    for (int i = 0; i < sdf_.Nch; ++i)
        obs.push_back(sdf_.ChItem[static_cast<std::size_t>(i)]);
    for (int k = 0; k < cal_.NumberOfCalItems(); ++k)
        calNames.push_back(cal_.Item(k).Title);
    Fill(CheckListBoxObsItems, obs, true);
    Fill(CheckListBoxCalitems, calNames, false);
    // The calculated-items page is hidden when there are none.
    PageControl1->setTabVisible(PageControl1->indexOf(TabCal), !calNames.empty());
    // Observed names come first, then calculated ones. This is the order
    // TSaveAddSettings::Smoothed and srSmoothed's index expect, with calculated items counted
    // after Nch.
    std::vector<std::string> all = obs;
    all.insert(all.end(), calNames.begin(), calNames.end());
    Fill(CheckListBoxSmoothedItems, all, false);
    ProposePath();
    FileChoiceChanged();
    // The wave and velocity dialogs are initialised only after the lists are filled.
    if (InitializeServices) InitializeServices();
}

void TFrmSaveAdd::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    // The owner's Hidden hook reloads the main window's file, because this dialog read other files
    // into the shared series.
    if (Hidden) Hidden();
}

saveadd::TSaveAddSettings TFrmSaveAdd::ReadSettings() const {
    saveadd::TSaveAddSettings s;
    s.Overwrite = RadioGroupFilename->ItemIndex() == 0;
    s.EditPath = S(EditPath->text());
    s.AddChar = S(EditAddChar->text());
    s.Observed = CheckedOf(CheckListBoxObsItems);
    s.CalItems = CheckedOf(CheckListBoxCalitems);
    s.Smoothed = CheckedOf(CheckListBoxSmoothedItems);
    s.Differentiate = RadioGroupProcessKind->ItemIndex() == 1;
    // The percentage field becomes a ratio, for example 5 becomes 0.05.
    s.ComplementRatio = static_cast<double>(core::StrToFloat(S(EditMaxComplemented->text()))) / 100;
    s.Elevation = CheckBoxElevation->isChecked();
    s.RecordMWL = RadioButtonRecordMWL->isChecked();
    s.OrbitalVel = CheckBoxOrbitalVel->isChecked();
    s.PrincipalVel = CheckBoxPrincipalVel->isChecked();
    s.AngP = CheckBoxAng_p->isChecked();
    s.SameMemo = CheckBoxSameMemo->isChecked();
    s.AddCommonNote = CheckBoxAddCommonNote->isChecked();
    s.Memo = S(MemoAdded->toPlainText());
    s.MemoFirst = RadioGroupPosAddMemo->ItemIndex() == 1;
    return s;
}

void TFrmSaveAdd::BitBtn1Click() {
    // With no files listed, the button does nothing.
    if (files_.empty()) return;
    isCancel = false;
    // The output button is swapped for the abort button, and the pages are locked for the whole
    // run.
    BitBtn1->hide();
    BitBtn2->show();
    BitBtn2->setEnabled(true);
    PageControl1->setEnabled(false);
    bool done = false;
    GuardedCall(prompter_, [this, &done] {
        // If the common memo is wanted but empty, the user is asked. Answering No opens the memo
        // page and returns with done still false, so the failure path below runs.
        if (CheckBoxAddCommonNote->isChecked() && MemoAdded->toPlainText().isEmpty() &&
            prompter_.MessageDlg("共通メモに記載がありません。\nこのまま実行してよろしいですか。",
                                 core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes) {
            PageControl1->setCurrentWidget(TabMemo);
            return;
        }
        saveadd::TSaveAddServices x;
        x.In = &sdf_;
        x.CalItems = &cal_;
        x.Prompter = &prompter_;
        // Services runs first, so anything it set in x, IsCancelled included, can be wrapped
        // below.
        if (Services) Services(x);
        x.Status = [this](int panel, const std::string& text) {
            StatusPanels[static_cast<std::size_t>(panel)]->setText(Q(text));
        };
        x.Caption = [this](const std::string& text) { setWindowTitle(Q(text)); };
        // The abort button, and a stop the owner's services give (a test's).
        x.IsCancelled = [this, owners = x.IsCancelled] {
            QApplication::processEvents();
            if (owners && owners()) isCancel = true;
            return isCancel;
        };
        saveadd::TSaveAddRun run(ReadSettings(), x);
        // isIgnoredErrors goes into the run and back out, so the user's choice to ignore errors
        // lasts across runs of this dialog.
        run.isIgnoredErrors = isIgnoredErrors;
        // Each step runs only when the one before returned true.
        const bool ok = run.ConfirmOutputs(files_) &&
                        run.SetOutputChannels(static_cast<int>(files_.size())) &&
                        run.SaveFilesWithAddedItems(files_);
        isIgnoredErrors = run.isIgnoredErrors;
        Written = run.Written;
        Saved = run.Saved;
        done = ok;
    });
    // The buttons, pages, status labels and caption are restored whatever the outcome.
    BitBtn2->hide();
    BitBtn1->show();
    PageControl1->setEnabled(true);
    for (QLabel* l : StatusPanels)
        l->clear();
    setWindowTitle(Q(kCaption));
    // After any failure the first file's header is read back into the shared series, which the run
    // had filled with other files.
    if (!done) {
        isCancel = true;
        GuardedCall(prompter_, [this] {
            sdf_.ExecLoadHeader(files_[0]);
            sdf_.SDFfile = files_[0];
        });
        return;
    }
    // Files skipped (unreadable, cut short over themselves) were told as
    // they came; what was written, a cut source's part too, in one box.
    saveadd::TellRunEnd(prompter_, Saved);
    // Accepted is what lets the command reload the shown file after an overwrite.
    accept();
}
