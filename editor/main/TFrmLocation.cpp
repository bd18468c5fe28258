/*
 * Runs the site window: an editable list of the sites held by the TLocation base (Site, NSite)
 * with one extra "new" entry after them, degree/minute/second edits for latitude and longitude, a
 * model chooser and a declination edit. Each showing reloads the site data and refills the list.
 * Choosing an entry copies its position into the edits and recomputes Decli, while typing a value
 * into the declination edit overrides it. Registering and deleting change the base and the combo
 * together, so combo items 0..NSite-1 stay the sites and item NSite stays the new entry.
 */
#include "editor/main/TFrmLocation.h"

#include "core/NumberText.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <charconv>

using coreui::Q;

namespace {

// One narrow edit for a degree, minute or second field, found again by its object name.
QLineEdit* AngleEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(48);
    return e;
}

} // namespace

TFrmLocation::TFrmLocation(core::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName("FrmLocation");
    setWindowTitle(QStringLiteral("位置情報"));

    ComboBoxSite = new QComboBox(this);
    ComboBoxSite->setObjectName("ComboBoxSite");
    ComboBoxSite->setEditable(true);
    // Typed names never become items on Enter; only BitBtnAddClick adds items, so combo indices
    // stay aligned with Site.
    ComboBoxSite->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxSite->setMinimumWidth(200);
    EditLat1 = AngleEdit(this, "EditLat1");
    EditLat2 = AngleEdit(this, "EditLat2");
    EditLat3 = AngleEdit(this, "EditLat3");
    EditLong1 = AngleEdit(this, "EditLong1");
    EditLong2 = AngleEdit(this, "EditLong2");
    EditLong3 = AngleEdit(this, "EditLong3");
    BitBtnAdd = new QPushButton(QStringLiteral("登録"), this);
    BitBtnDel = new QPushButton(QStringLiteral("削除"), this);
    ComboBoxModel = new QComboBox(this);
    ComboBoxModel->setObjectName("ComboBoxModel");
    ComboBoxModel->addItems({QStringLiteral("1990年近似式"), QStringLiteral("2000年近似式"),
                             QStringLiteral("2010年近似式"), QStringLiteral("2015年近似式")});
    ComboBoxModel->setCurrentIndex(quillon::kDefaultModel);
    ButtonCal = new QPushButton(QStringLiteral("計算"), this);
    EditDeclination = new QLineEdit(this);
    EditDeclination->setObjectName("EditDeclination");
    EditDeclination->setMaximumWidth(80);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    // Enter moves through the edits (below), never closes the window.
    for (QPushButton* b : {BitBtnAdd, BitBtnDel, ButtonCal, BitBtnOK})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("地名："), this), 0, 0);
    grid->addWidget(ComboBoxSite, 0, 1, 1, 6);
    auto angleRow = [&](int row, const QString& label, QLineEdit* d, QLineEdit* m, QLineEdit* s) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(d, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("°"), this), row, 2);
        grid->addWidget(m, row, 3);
        grid->addWidget(new QLabel(QStringLiteral("'"), this), row, 4);
        grid->addWidget(s, row, 5);
        grid->addWidget(new QLabel(QStringLiteral("\""), this), row, 6);
    };
    angleRow(1, QStringLiteral("北緯："), EditLat1, EditLat2, EditLat3);
    angleRow(2, QStringLiteral("東経："), EditLong1, EditLong2, EditLong3);
    auto* siteButtons = new QHBoxLayout;
    siteButtons->addStretch();
    siteButtons->addWidget(BitBtnAdd);
    siteButtons->addWidget(BitBtnDel);
    auto* decl = new QHBoxLayout;
    decl->addWidget(ComboBoxModel);
    decl->addWidget(ButtonCal);
    decl->addWidget(new QLabel(QStringLiteral("磁針偏角(度)： "), this));
    decl->addWidget(EditDeclination);
    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(BitBtnOK);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(siteButtons);
    all->addLayout(decl);
    all->addLayout(ok);
    // Fixed only after every row is laid out, so the size hint covers them all.
    setFixedSize(sizeHint());
    // Centred on the primary screen's free area; without a screen the window keeps its place.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Both signals are needed: activated also fires when the same entry is picked again after its
    // text was typed over, which changes no index.
    connect(ComboBoxSite, &QComboBox::currentIndexChanged, this, [this] { ComboBoxSiteChange(); });
    connect(ComboBoxSite, &QComboBox::activated, this, [this] { ComboBoxSiteChange(); });
    // A model change recomputes through the guarded slot, so conversion errors are shown.
    connect(ComboBoxModel, &QComboBox::currentIndexChanged, this, [this] { ButtonCalClick(); });
    connect(ButtonCal, &QPushButton::clicked, this, &TFrmLocation::ButtonCalClick);
    connect(BitBtnAdd, &QPushButton::clicked, this, &TFrmLocation::BitBtnAddClick);
    connect(BitBtnDel, &QPushButton::clicked, this, &TFrmLocation::BitBtnDelClick);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFrmLocation::BitBtnOKClick);
    connect(EditDeclination, &QLineEdit::textChanged, this, &TFrmLocation::EditDeclinationChange);

    // Enter: site list, latitude d/m/s, longitude d/m/s, then "登録".
    const std::vector<QWidget*> order{EditLat1,  EditLat2,  EditLat3, EditLong1,
                                      EditLong2, EditLong3, BitBtnAdd};
    // The order list has one element more than the edits, so edit i hands focus to order[i + 1]:
    // EditLat3 (i = 2) goes to EditLong1, and EditLong3 goes to "登録".
    connect(ComboBoxSite->lineEdit(), &QLineEdit::returnPressed, this, [this] { EditLat1->setFocus(); });
    QLineEdit* edits[] = {EditLat1, EditLat2, EditLat3, EditLong1, EditLong2, EditLong3};
    for (int i = 0; i < 6; ++i) {
        QWidget* next = order[i + 1];
        connect(edits[i], &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
    }
}

// Reloads on every showing, so the list always follows the site data file.
void TFrmLocation::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TFrmLocation::FormShow() {
    // Data is loaded before the list is filled; the index is set with signals blocked, then
    // ComboBoxSiteChange runs once, so the edits follow even when the index did not change.
    GuardedCall(prompter_, [&] {
        LoadSiteData(prompter_);
        FillList();
        {
            QSignalBlocker block(ComboBoxSite);
            ComboBoxSite->setCurrentIndex(ShownIndex());
        }
        ComboBoxSiteChange();
    });
}

void TFrmLocation::FillList() {
    // Blocked so that clearing and refilling never fires ComboBoxSiteChange on a half-built list.
    QSignalBlocker block(ComboBoxSite);
    ComboBoxSite->clear();
    for (int i = 0; i < NSite; ++i)
        ComboBoxSite->addItem(Q(Site[i]));
    // The new-site entry always sits last, at index NSite.
    ComboBoxSite->addItem(Q(quillon::kNewSiteEntry));
}

int TFrmLocation::ChosenIndex() const {
    const int i = ComboBoxSite->currentIndex();
    // A current index whose item text differs from the edit text means a name was typed: "Tokyo"
    // at index 2 edited to "Tokyo2" gives -1.
    if (i < 0 || ComboBoxSite->currentText() != ComboBoxSite->itemText(i)) return -1;
    return i;
}

void TFrmLocation::GetSiteInformation(std::string& st, float& lat, float& lng) const {
    auto text = [](QLineEdit* e) { return e->text().toStdString(); };
    // The name comes from the edit text, so a typed-over name is what the caller receives.
    st = ComboBoxSite->currentText().toStdString();
    lat = quillon::DegreeToFloat({text(EditLat1), text(EditLat2), text(EditLat3)});
    lng = quillon::DegreeToFloat({text(EditLong1), text(EditLong2), text(EditLong3)});
}

void TFrmLocation::ShowDegree(QLineEdit* d, QLineEdit* m, QLineEdit* s, const quillon::TDegree& v) {
    d->setText(Q(v.Deg));
    m->setText(Q(v.Min));
    s->setText(Q(v.Sec));
}

void TFrmLocation::ComboBoxSiteChange() {
    // BitBtnAddClick sets filling_ while it rewrites the list, since its setCurrentIndex would
    // fire this slot.
    if (filling_) return;
    const int i = ChosenIndex();
    // Typed-over text leaves the edits as the user typed them.
    if (i < 0) return;
    GuardedCall(prompter_, [&] {
        // Completion would turn a new name typed over "新規" into an old one.
        if (i == NSite) {
            // Site entries share one inline completer over the combo's own model, created once and
            // kept until the new entry is chosen.
            ComboBoxSite->setCompleter(nullptr);
        } else if (!ComboBoxSite->completer()) {
            auto* c = new QCompleter(ComboBoxSite->model(), ComboBoxSite);
            c->setCompletionMode(QCompleter::InlineCompletion);
            ComboBoxSite->setCompleter(c);
        }
        quillon::TDegree lat, lng;
        ChooseSite(i, lat, lng);
        ShowDegree(EditLat1, EditLat2, EditLat3, lat);
        ShowDegree(EditLong1, EditLong2, EditLong3, lng);
        Calculate();
    });
}

void TFrmLocation::Calculate() {
    const int model = ComboBoxModel->currentIndex();
    // No current model (-1) leaves both the text and Decli untouched.
    if (model < 0) return;
    std::string st;
    float lat = 0, lng = 0;
    // The position comes from the edits, so an unregistered typed position is computed too; every
    // caller runs this inside GuardedCall.
    GetSiteInformation(st, lat, lng);
    const float d = quillon::MagneticDeclination(model, lat, lng);
    {
        QSignalBlocker block(EditDeclination);
        // Blocked so the five-digit text is not parsed back into Decli, which keeps the full
        // float.
        EditDeclination->setText(Q(core::FormatGeneral(d, 5)));
    }
    Decli = d;
}

void TFrmLocation::ButtonCalClick() {
    GuardedCall(prompter_, [&] { Calculate(); });
}

void TFrmLocation::EditDeclinationChange(const QString& text) {
    // A typed value replaces the computed one. Unfinished input ("-", "")
    // keeps the previous value rather than interrupting the typing.
    const std::string t = text.trimmed().toStdString();
    double v = 0;
    // The whole trimmed text must be consumed: "7.5°" stops before the degree sign and keeps the
    // previous value.
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) Decli = v;
}

void TFrmLocation::BitBtnAddClick() {
    GuardedCall(prompter_, [&] {
        const int chosen = ChosenIndex();
        // A typed name or the new entry registers at NSite; a chosen site is overwritten in place.
        const int target = chosen < 0 ? NSite : chosen;
        std::string name;
        float lat = 0, lng = 0;
        GetSiteInformation(name, lat, lng);
        // Taken before Register, against the count the target was chosen from.
        const bool isNew = target == NSite;
        // A refused registration leaves the combo untouched.
        if (!Register(target, name, lat, lng, prompter_)) return;
        filling_ = true;
        // For a new site the former new entry is renamed, then a fresh one is appended: with NSite
        // 3, item 3 becomes the name and the new entry moves to 4.
        ComboBoxSite->setItemText(target, Q(name));
        if (isNew) ComboBoxSite->addItem(Q(quillon::kNewSiteEntry));
        ComboBoxSite->setCurrentIndex(target);
        // The edit text is set to the exact name, so ChosenIndex matches the entry again.
        ComboBoxSite->setEditText(Q(name));
        filling_ = false;
        SiteID = static_cast<uint16_t>(target);
    });
}

void TFrmLocation::BitBtnDelClick() {
    GuardedCall(prompter_, [&] {
        const int i = ChosenIndex();
        // The trailing new entry (i == NSite) is never deleted.
        if (i < 0 || i >= NSite) return;
        if (!Delete(i)) return;
        {
            QSignalBlocker block(ComboBoxSite);
            // The item that moves into slot i is shown: deleting 1 of 3 shows the former item 2,
            // and deleting the last site shows the new entry.
            ComboBoxSite->removeItem(i);
            ComboBoxSite->setCurrentIndex(i);
        }
        // The edits follow the entry now shown, so that "登録" cannot write
        // the deleted site's position over it.
        ComboBoxSiteChange();
    });
}

void TFrmLocation::BitBtnOKClick() {
    // With typed-over text and at least one site, the last site is chosen and its position
    // reloaded, so Decli follows a listed site; with no sites the window just hides.
    if (ChosenIndex() < 0 && NSite > 0) {
        {
            QSignalBlocker block(ComboBoxSite);
            ComboBoxSite->setCurrentIndex(NSite - 1);
            ComboBoxSite->setEditText(ComboBoxSite->itemText(NSite - 1));
        }
        ComboBoxSiteChange();
    }
    // Hidden, not closed, so the object and its Decli remain available.
    hide();
}
