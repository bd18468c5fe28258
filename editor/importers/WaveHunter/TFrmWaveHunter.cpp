/*
 * Builds the Wave Hunter import dialog and ties it to a WaveHunterImporter. LoadHeader scans a
 * file through the importer, and ShowHeader copies the scanned file and default settings into the
 * widgets. BitBtnOKClick writes the edited widgets back into importer_.Settings and OutputFile,
 * runs the conversion and keeps its outcome. The skip-time prompt and the save dialog are function
 * members set to Qt dialogs here, so other code can replace them. The site window follows the
 * velocity check box and is hidden whenever the form hides.
 */
#include "editor/importers/WaveHunter/TFrmWaveHunter.h"

#include "core/FileReplace.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using coreui::Q;

} // namespace

TFrmWaveHunter::TFrmWaveHunter(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), importer_(sdf, prompter), prompter_(prompter) {
    setObjectName("FrmWaveHunter");
    setWindowTitle(QStringLiteral("Wave hunter　（有）アイオーテクニック"));

    PageControl1 = new QTabWidget(this);
    auto* page1 = new QWidget(PageControl1);
    auto* grid = new QGridLayout;
    EditMachine = coreui::AddGridEdit(grid, page1, "EditMachine", QStringLiteral("機械番号："), true);
    EditNBst = coreui::AddGridEdit(grid, page1, "EditNBst", QStringLiteral("測定回数："), true);
    EditNS = coreui::AddGridEdit(grid, page1, "EditNS", QStringLiteral("サンプリング個数："), true);
    EditSInt = coreui::AddGridEdit(grid, page1, "EditSInt", QStringLiteral("サンプリング間隔(0.1s)："), true);
    EditBInt = coreui::AddGridEdit(grid, page1, "EditBInt", QStringLiteral("バースト間隔(min)："), true);
    EditNch = coreui::AddGridEdit(grid, page1, "EditNch", QStringLiteral("チャンネル数："), true);
    EdtStartTime = coreui::AddGridEdit(grid, page1, "EdtStartTime", QStringLiteral("測定開始時刻："), false);

    Memo1 = new QPlainTextEdit(page1);
    Memo1->setObjectName("Memo1");
    Memo1->setMaximumHeight(60);
    CheckListBoxCh2 = new QListWidget(page1);
    CheckListBoxCh2->setObjectName("CheckListBoxCh2");
    CheckListBoxCh2->setMaximumHeight(110);

    CheckBoxTransVel = new QCheckBox(QStringLiteral("流速成分の磁針偏角補正"), page1);
    CheckBoxTransVel->setObjectName("CheckBoxTransVel");
    CheckBoxTransVel->setToolTip(QStringLiteral("流速２成分を北/東流成分に変換して記録します"));
    // This is only the initial state; ShowHeader overwrites it from the loaded settings.
    CheckBoxTransVel->setChecked(true);
    // clicked is emitted for user clicks only, not for setChecked, so ShowHeader calls the handler
    // itself.
    connect(CheckBoxTransVel, &QCheckBox::clicked, this, &TFrmWaveHunter::CheckBoxTransVelClick);

    EditSDFfile = new QLineEdit(page1);
    EditSDFfile->setObjectName("EditSDFfile");
    ButtonRef = new QPushButton(QStringLiteral("参照"), page1);
    ButtonRef->setObjectName("ButtonRef");
    connect(ButtonRef, &QPushButton::clicked, this, &TFrmWaveHunter::ButtonRefClick);
    auto* out = new QHBoxLayout;
    out->addWidget(new QLabel(QStringLiteral("出力ファイル："), page1));
    out->addWidget(EditSDFfile, 1);
    out->addWidget(ButtonRef);

    auto* p1 = new QVBoxLayout(page1);
    p1->addLayout(grid);
    p1->addWidget(Memo1);
    p1->addWidget(new QLabel(QStringLiteral("バースト毎の値："), page1));
    p1->addWidget(CheckListBoxCh2);
    p1->addWidget(CheckBoxTransVel);
    p1->addLayout(out);
    PageControl1->addTab(page1, QStringLiteral("ヘッダー"));

    auto* page2 = new QWidget(PageControl1);
    ListParams = new QListWidget(page2);
    ListParams->setObjectName("ListParams");
    auto* p2 = new QVBoxLayout(page2);
    p2->addWidget(ListParams);
    PageControl1->addTab(page2, QStringLiteral("計測パラメータ"));

    BitBtnOK = new QPushButton(QStringLiteral("次へ"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    connect(BitBtnOK, &QPushButton::clicked, this, &TFrmWaveHunter::BitBtnOKClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFrmWaveHunter::BitBtnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    // A cancelled prompt returns the default, so the scan carries on with the proposed time rather
    // than an empty text.
    InputBox = [this](const std::string& caption, const std::string& prompt, const std::string& def) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(def), &ok);
        return ok ? text.toStdString() : def;
    };
    // path is changed only when a file is chosen; on cancel it keeps the proposed value.
    ChooseSaveFile = [this](std::string& path) {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QString(), Q(path), QStringLiteral("SDF files (*.sdf *.SDF)"));
        if (chosen.isEmpty()) return false;
        path = chosen.toStdString();
        return true;
    };
}

bool TFrmWaveHunter::LoadHeader(const std::string& FL) {
    bool shown = false;
    GuardedCallOn(prompter_, FL, [&] {
        // The prompt proposes the packet's own time d in the same format that TryStrToDateTime
        // reads back during the scan.
        const auto ask = [this](core::TDateTime def) {
            return InputBox("スキップ時刻の設定", "yyyy/mm/dd hh:nn:ss",
                            core::FormatDateTime("yyyy/mm/dd hh:nn:ss", def));
        };
        if (importer_.LoadHeader(FL, ask) != wavehunter::LoadResult::Loaded) return;
        ShowHeader();
        // shown stays false when the importer reports anything but Loaded, for example Ignored for
        // a name of an unknown kind or Cancelled from the progress window.
        shown = true;
    });
    return shown;
}

void TFrmWaveHunter::ShowHeader() {
    const wavehunter::WHFile& f = importer_.File();
    const wavehunter::WHSettings& s = importer_.Settings;
    EditMachine->setText(QString::number(f.MachineNumber));
    EditNBst->setText(QString::number(f.BurstsToWrite()));
    EditNS->setText(QString::number(f.NS));
    // For example, SInt 50 shows as "5.0".
    EditSInt->setText(QString::number(f.SInt * 0.1, 'f', 1));
    EditBInt->setText(QString::number(f.BInt));
    EditNch->setText(QString::number(f.Nch));
    Memo1->setPlainText(Q(s.Memo));
    EdtStartTime->setText(Q(s.StartTime));
    EditSDFfile->setText(Q(importer_.OutputFile));
    CheckListBoxCh2->clear();
    // There is one checkable row per entry of Rows(), all checked. BitBtnOKClick reads them back
    // in the same order into Settings.Ch2, which StoreCh2 and FillSDFHeader match to the rows by
    // index.
    for (const auto& row : f.Rows()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(row.jp), CheckListBoxCh2);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    ListParams->clear();
    for (const auto& [label, text] : f.ParamTexts)
        ListParams->addItem(Q(label + "： " + text));
    CheckBoxTransVel->setChecked(s.TransVel);
    show();
    raise();
    // This call is needed because setChecked above emits no clicked signal, and the site window
    // would otherwise not follow the loaded setting.
    CheckBoxTransVelClick();
}

void TFrmWaveHunter::CheckBoxTransVelClick() {
    if (ShowSiteWindow) ShowSiteWindow(CheckBoxTransVel->isChecked());
}

void TFrmWaveHunter::ButtonRefClick() {
    std::string path = EditSDFfile->text().toStdString();
    // After a first choice, the remembered directory replaces the one in the field, and the file
    // name is kept.
    if (!saveDir_.empty()) path = saveDir_ + "/" + core::ExtractFileName(path);
    if (!ChooseSaveFile || !ChooseSaveFile(path)) return;
    // The chosen name always gets the .sdf extension, whatever filter or extension was typed.
    path = core::ChangeFileExt(path, ".sdf");
    EditSDFfile->setText(Q(path));
    saveDir_ = core::ExtractFileDir(path);
}

void TFrmWaveHunter::BitBtnOKClick() {
    wavehunter::WHSettings& s = importer_.Settings;
    s.Memo = Memo1->toPlainText().toStdString();
    s.StartTime = EdtStartTime->text().toStdString();
    s.TransVel = CheckBoxTransVel->isChecked();
    // Ch2 is rebuilt on each press, so its length always equals the row count shown.
    s.Ch2.clear();
    for (int r = 0; r < CheckListBoxCh2->count(); ++r)
        s.Ch2.push_back(CheckListBoxCh2->item(r)->checkState() == Qt::Checked);
    importer_.OutputFile = EditSDFfile->text().toStdString();
    // Hidden first, so that the header dialog and the progress window are
    // not covered; hidden in every outcome.
    hide();
    GuardedCall(prompter_, [&] {
        const importers::ImportOutcome out = importer_.Next();
        if (out.confirmed)
            core::TellSourceReport(prompter_, out.report, core::WholeOutputText({}, out.report));
    });
    // Also after an error: an output may have been kept in part.
    outcome_ = importer_.LastOutcome();
}

void TFrmWaveHunter::BitBtnCancelClick() {
    // hideEvent also hides the site window.
    hide();
}

void TFrmWaveHunter::hideEvent(QHideEvent* e) {
    // This runs for every hide, whether from OK, Cancel or closing the window, so the site window
    // never outlives the form's visibility.
    if (ShowSiteWindow) ShowSiteWindow(false);
    QDialog::hideEvent(e);
}
