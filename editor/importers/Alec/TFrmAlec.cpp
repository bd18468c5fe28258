/*
 * Reads the header of an instrument data file through an importer object, shows its recorded
 * settings on the one tab page that matches the file's family, and converts the file when that
 * page's button is pressed. A LoadHeader call must come first: it fills the fields from the
 * importer's header, moves the shared group boxes onto that page and shows the form.
 * BitBtnNextClick then copies the memo and options into the importer, runs it and keeps the result
 * for LastOutcome. The site window callback is shown or hidden as the form opens, converts or
 * closes.
 */
#include "editor/importers/Alec/TFrmAlec.h"

#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using coreui::Q;

// Pages are added in the enum's order, so its value serves as both the tab index and the index
// into layouts_. This relies on the enum's four values being 0 to 3 in that order.
int PageIndex(alec::TAlecPage p) {
    return static_cast<int>(p);
}

} // namespace

TFrmAlec::TFrmAlec(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), importer_(sdf, prompter), prompter_(prompter) {
    setObjectName("FrmAlec");
    setWindowTitle(QStringLiteral("海洋測器　JFEアドバンテック／旧アレック電子"));
    // Modal to the main window only: the site window it shows stays usable.
    setWindowModality(Qt::WindowModal);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Each call stores the new button and the page's layout into the member passed by reference,
    // so slots 0 to 3 of layouts_ follow the tab order.
    TabSheetCompactEM = AddPage("TabSheetCompactEM", "Compact EM/Infinity", BitBtnCompactEM, layouts_[0]);
    TabSheetCompactWH = AddPage("TabSheetCompactWH", "Compact WH/AWH-USB", BitBtnCompactWH, layouts_[1]);
    TabSheetMDS5 = AddPage("TabSheetMDS5", "MDS-MkV", BitBtnMDS5, layouts_[2]);
    TabSheetInfinity = AddPage("TabSheetInfinity", "Infinity", BitBtnInfinity, layouts_[3]);

    GroupBox1 = new QGroupBox(QStringLiteral("記録情報"), this);
    GroupBox1->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(GroupBox1);
    EdtStartTime = coreui::AddGridEdit(grid, GroupBox1, "EdtStartTime", QStringLiteral("計測開始："), true);
    EdtFinalTime = coreui::AddGridEdit(grid, GroupBox1, "EdtFinalTime", QStringLiteral("計測終了："), true);
    EditDT = coreui::AddGridEdit(grid, GroupBox1, "EditDT", QStringLiteral("計測時間間隔(s)："), true);
    EditNS = coreui::AddGridEdit(grid, GroupBox1, "EditNS", QStringLiteral("計測回数："), true);
    EditBInt = coreui::AddGridEdit(grid, GroupBox1, "EditBInt", QStringLiteral("ﾊﾞｰｽﾄ時間間隔(s)："), true);
    EditIteration =
        coreui::AddGridEdit(grid, GroupBox1, "EditIteration", QStringLiteral("リピート回数："), true);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName("Memo1");
    auto* memoLabel = new QLabel(QStringLiteral("コメント："), GroupBox1);
    memoLabel->setBuddy(Memo1);
    // rowCount is the first free row below the six edits, so the memo takes the last row, with its
    // label aligned to the top.
    const int row = grid->rowCount();
    grid->addWidget(memoLabel, row, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(Memo1, row, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("保存オプション"), this);
    GroupBox2->setObjectName("GroupBox2");
    auto* options = new QVBoxLayout(GroupBox2);
    CheckBoxTransVel = new QCheckBox(QStringLiteral("流速成分の磁針偏角補正"), GroupBox2);
    CheckBoxTransVel->setObjectName("CheckBoxTransVel");
    CheckBoxTransVel->setToolTip(QStringLiteral("流速２成分を北/東流成分に変換して記録します"));
    CheckBoxTransVel->setChecked(true);
    CheckBoxTemp = new QCheckBox(QStringLiteral("平均水温のみをバース毎に保存"), GroupBox2);
    CheckBoxTemp->setObjectName("CheckBoxTemp");
    CheckBoxTemp->setChecked(true);
    options->addWidget(CheckBoxTransVel);
    options->addWidget(CheckBoxTemp);
    // clicked fires only on user clicks, not on setChecked, so LoadHeader updates the site window
    // itself.
    connect(CheckBoxTransVel, &QCheckBox::clicked, this, &TFrmAlec::CheckBoxTransVelClick);

    MeasuredItems = new QWidget(this);
    auto* items = new QVBoxLayout(MeasuredItems);
    items->setContentsMargins(0, 0, 0, 0);
    ListBoxMeasuredItems = new QListWidget(MeasuredItems);
    ListBoxMeasuredItems->setObjectName("ListBoxMeasuredItems");
    auto* itemsLabel = new QLabel(QStringLiteral("測定項目："), MeasuredItems);
    itemsLabel->setBuddy(ListBoxMeasuredItems);
    items->addWidget(itemsLabel);
    items->addWidget(ListBoxMeasuredItems);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    // Runs last, after every layout and shared widget exists, to place the shared widgets on the
    // page of the importer's initial header.
    ShowPage(importer_.Header());
}

QWidget* TFrmAlec::AddPage(const QString& name, const QString& caption, QPushButton*& next,
                           QVBoxLayout*& layout) {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(name);
    layout = new QVBoxLayout(page);
    next = new QPushButton(QStringLiteral("次へ"), page);
    // mid(8) drops the eight-letter TabSheet prefix, so TabSheetMDS5 gives BitBtnMDS5.
    next->setObjectName("BitBtn" + name.mid(8));
    // As the default button, Enter on a page starts the conversion; every page's button goes to
    // the same slot.
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &TFrmAlec::BitBtnNextClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    layout->addLayout(buttons);
    PageControl1->addTab(page, caption);
    return page;
}

QWidget* TFrmAlec::ActivePage() const {
    return PageControl1->currentWidget();
}

void TFrmAlec::ShowPage(const alec::TAlecHeader& h) {
    const int index = PageIndex(h.Page);
    // A widget can sit in only one layout, so the shared widgets are first taken out of all four
    // before being placed again.
    for (QVBoxLayout* l : layouts_) {
        l->removeWidget(GroupBox1);
        l->removeWidget(GroupBox2);
        l->removeWidget(MeasuredItems);
    }
    QVBoxLayout* l = layouts_[index];
    QWidget* page = PageControl1->widget(index);
    GroupBox1->setParent(page);
    // Inserted above the button row, which AddPage put in first; GroupBox1 goes on every page.
    l->insertWidget(0, GroupBox1);
    const bool current = h.Page == alec::TAlecPage::CompactEM;
    const bool quality = h.Page == alec::TAlecPage::MDS5 || h.Page == alec::TAlecPage::Infinity;
    // Widgets this family does not use are parented to the dialog and hidden, so they leave the
    // other pages. CompactEM gets the options box, MDS5 and Infinity get the item list, and
    // CompactWH gets neither, so index 1 never holds both.
    GroupBox2->setParent(current ? page : this);
    MeasuredItems->setParent(quality ? page : this);
    if (current) l->insertWidget(1, GroupBox2);
    if (quality) l->insertWidget(1, MeasuredItems);
    GroupBox1->show();
    GroupBox2->setVisible(current);
    MeasuredItems->setVisible(quality);
    // Only the matching tab stays visible, so the user cannot switch to another family's page.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, i == index);
    PageControl1->setCurrentIndex(index);
    // An empty caption keeps the one set in AddPage.
    if (!h.PageCaption.empty()) PageControl1->setTabText(index, Q(h.PageCaption));
}

alec::TJFEModel TFrmAlec::IdentifyJFEInstrument(const std::string& FL) {
    alec::TJFEModel model = alec::TJFEModel::Unknown;
    // If the guarded call does not complete, model keeps Unknown.
    GuardedCall(prompter_, [&] { model = alec::IdentifyJFEInstrument(FL); });
    return model;
}

int TFrmAlec::LoadHeader(alec::TAlecReader reader, const std::string& FL) {
    bool loaded = false;
    GuardedCall(prompter_, [&] { loaded = importer_.LoadHeader(reader, FL); });
    // On failure the fields keep the previous file's values and the form is not shown.
    if (!loaded) return core::mrCancel;
    const alec::TAlecHeader& h = importer_.Header();
    EdtStartTime->setText(Q(h.EdtStartTime));
    EdtFinalTime->setText(Q(h.EdtFinalTime));
    EditDT->setText(Q(h.EditDT));
    EditNS->setText(Q(h.EditNS));
    EditBInt->setText(Q(h.EditBInt));
    EditIteration->setText(Q(h.EditIteration));
    Memo1->setPlainText(Q(h.Memo));
    CheckBoxTransVel->setChecked(h.TransVel);
    CheckBoxTransVel->setEnabled(h.TransVelEnabled);
    // Cleared first, or the names from an earlier file would stay in the list.
    ListBoxMeasuredItems->clear();
    for (const auto& n : h.ChName)
        ListBoxMeasuredItems->addItem(Q(n));
    ShowPage(h);
    show();
    raise();
    activateWindow();
    // The site window comes after the form, so that it stands over it on
    // every import, as with the other importers of velocities.
    Site(CheckBoxTransVel->isChecked());
    return core::mrOk;
}

int TFrmAlec::CompactEMLoadHeader(const std::string& FL) {
    return LoadHeader(alec::TAlecReader::CompactEM, FL);
}
int TFrmAlec::CompactWHLoadHeader(const std::string& FL) {
    return LoadHeader(alec::TAlecReader::CompactWH, FL);
}
int TFrmAlec::InfinityEMLoadHeader(const std::string& FL) {
    return LoadHeader(alec::TAlecReader::InfinityEM, FL);
}
int TFrmAlec::InfinityWHLoadHeader(const std::string& FL) {
    return LoadHeader(alec::TAlecReader::InfinityWH, FL);
}
int TFrmAlec::MDS5LoadHeader(const std::string& FL) {
    return LoadHeader(alec::TAlecReader::MDS5, FL);
}
int TFrmAlec::InfinityInstLoadHeader(const std::string& FL) {
    return LoadHeader(alec::TAlecReader::InfinityInst, FL);
}

void TFrmAlec::BitBtnNextClick() {
    // Options are read from the widgets just before the run, so edits made since LoadHeader count.
    importer_.Options.Memo = Memo1->toPlainText().toStdString();
    importer_.Options.TransVel = CheckBoxTransVel->isChecked();
    importer_.Options.TempPerBurst = CheckBoxTemp->isChecked();
    // Hidden first, so that the header dialog and the progress window are
    // not covered; hidden in every outcome.
    hide();
    // Reset so that a run that fails inside the guarded call leaves an empty outcome rather than
    // the previous file's.
    outcome_ = {};
    GuardedCall(prompter_, [&] { outcome_ = importer_.Run(); });
    Site(false);
}

void TFrmAlec::CheckBoxTransVelClick() {
    Site(CheckBoxTransVel->isChecked());
}

// Closing by the title bar hides the site window, as does Escape, which goes through reject.
void TFrmAlec::closeEvent(QCloseEvent* e) {
    Site(false);
    QDialog::closeEvent(e);
}

void TFrmAlec::reject() {
    Site(false);
    QDialog::reject();
}
