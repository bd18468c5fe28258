/*
 * Builds the Qt form over the program's shared Vtheta object and moves values between its widgets
 * and Logic's Settings and three channel boxes. SettingsToControls writes Logic's state into the
 * widgets and ControlsToSettings reads it back; Initialize does a read, a refill of the channel
 * lists, then a write, so choices made on screen survive a refresh. Execute and ShowForSetting
 * both run the form modally and read the controls back afterwards, whatever button closed it. Only
 * the "計算" button of Execute computes, through Logic.Run, and leaves the series in Result, Theta
 * and Phi.
 */
#include "analysis/methods/DirectVel/TFrmVtheta.h"

#include "analysis/methods/NumberEdit.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;

TFrmVtheta::TFrmVtheta(core::Prompter& prompter, directvel::Vtheta& logic, QWidget* parent)
    : QDialog(parent), Logic(logic), prompter_(prompter) {
    setWindowTitle(QStringLiteral("任意方向のベクトル成分の計算"));
    setObjectName("FrmVtheta");
    auto* lay = new QVBoxLayout(this);

    auto* dim = new QGroupBox(QStringLiteral("ベクトルの次元"), this);
    auto* dl = new QHBoxLayout(dim);
    RadioDim2 = new QRadioButton(QStringLiteral("２次元"), dim);
    RadioDim3 = new QRadioButton(QStringLiteral("３次元"), dim);
    dl->addWidget(RadioDim2);
    dl->addWidget(RadioDim3);
    lay->addWidget(dim);

    auto* items = new QGroupBox(QStringLiteral("項目の設定"), this);
    auto* il = new QFormLayout(items);
    ComboBoxVeast = new QComboBox(items);
    ComboBoxVnorth = new QComboBox(items);
    ComboBoxVup = new QComboBox(items);
    il->addRow(QStringLiteral("Ｘ（東方）成分："), ComboBoxVeast);
    il->addRow(QStringLiteral("Ｙ（北方）成分："), ComboBoxVnorth);
    LabelVup = new QLabel(QStringLiteral("Z（上方）成分："), items);
    il->addRow(LabelVup, ComboBoxVup);
    lay->addWidget(items);

    auto* pre = new QGroupBox(QStringLiteral("前処理"), this);
    auto* pl = new QHBoxLayout(pre);
    RadioPretreatNone = new QRadioButton(QStringLiteral("前処理なし"), pre);
    RadioPretreatSmooth = new QRadioButton(QStringLiteral("平滑化"), pre);
    ButtonSmoothing = new QPushButton(QStringLiteral("平滑化方法の設定"), pre);
    pl->addWidget(RadioPretreatNone);
    pl->addWidget(RadioPretreatSmooth);
    pl->addWidget(ButtonSmoothing);
    lay->addWidget(pre);

    auto* val = new QGroupBox(QStringLiteral("表示するベクトルの値"), this);
    auto* vl = new QFormLayout(val);
    RadioButtonMainFluct = new QRadioButton(QStringLiteral("主変動方向のベクトル成分"), val);
    vl->addRow(RadioButtonMainFluct);
    EditAngleShore = new QLineEdit(val);
    vl->addRow(QStringLiteral("X軸から反時計回りの沖方向角（゜）："), EditAngleShore);
    RadioButtonArbAngle = new QRadioButton(QStringLiteral("任意方向のベクトル成分"), val);
    vl->addRow(RadioButtonArbAngle);
    EditAngleCal1 = new QLineEdit(val);
    vl->addRow(QStringLiteral("X軸から反時計回りに測った角度（゜）："), EditAngleCal1);
    EditAngleCal2 = new QLineEdit(val);
    vl->addRow(QStringLiteral("Z軸からの角度（゜）："), EditAngleCal2);
    RadioButtonVabs = new QRadioButton(QStringLiteral("ベクトルの大きさ"), val);
    vl->addRow(RadioButtonVabs);
    lay->addWidget(val);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtnCal = new QPushButton(QStringLiteral("計算"), this);
    BitBtnCal->setDefault(true);
    BitBtnHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    buttons->addWidget(BitBtnCal);
    buttons->addWidget(BitBtnHelp);
    lay->addLayout(buttons);

    // Each pair of radio buttons shares a group box and is auto-exclusive, so checking either
    // button of a pair toggles the connected one too; one connection per pair covers both.
    connect(RadioDim2, &QRadioButton::toggled, this, [this] { UpdateVisibility(); });
    connect(RadioPretreatSmooth, &QRadioButton::toggled, this, [this] { UpdateVisibility(); });
    connect(ButtonSmoothing, &QPushButton::clicked, this, [this] {
        if (ShowSmoothingSettings) ShowSmoothingSettings();
    });
    connect(BitBtnCal, &QPushButton::clicked, this, &TFrmVtheta::BitBtnCalClick);
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("ShowVectorComponent");
    });
    // The widgets start from whatever Logic already holds, so settings made before the form
    // existed are shown.
    SettingsToControls();
}

void TFrmVtheta::SettingsToControls() {
    const directvel::VthetaSettings& s = Logic.Settings;
    (s.RadioGroupDim == 1 ? RadioDim3 : RadioDim2)->setChecked(true);
    (s.RadioGroupPretreat == 1 ? RadioPretreatSmooth : RadioPretreatNone)->setChecked(true);
    QRadioButton* mode[] = {RadioButtonMainFluct, RadioButtonArbAngle, RadioButtonVabs};
    // Mode must be one of the three enum values, whose numbers (0, 1, 2) are the indexes of this
    // array in the same order.
    mode[s.Mode]->setChecked(true);
    EditAngleShore->setText(Q(s.EditAngleShore.Text()));
    EditAngleCal1->setText(Q(s.EditAngleCal1.Text()));
    EditAngleCal2->setText(Q(s.EditAngleCal2.Text()));
    // clear() first drops the old list; an ItemIndex of -1 leaves the box with no selection.
    const auto fill = [](QComboBox* c, const directvel::ChannelBox& b) {
        c->clear();
        for (const std::string& s : b.Items)
            c->addItem(Q(s));
        c->setCurrentIndex(b.ItemIndex);
    };
    fill(ComboBoxVeast, Logic.ComboBoxVeast);
    fill(ComboBoxVnorth, Logic.ComboBoxVnorth);
    fill(ComboBoxVup, Logic.ComboBoxVup);
    UpdateVisibility();
}

void TFrmVtheta::ControlsToSettings() {
    directvel::VthetaSettings& s = Logic.Settings;
    s.RadioGroupDim = RadioDim3->isChecked() ? 1 : 0;
    s.RadioGroupPretreat = RadioPretreatSmooth->isChecked() ? 1 : 0;
    // With neither of the other two checked, the principal-axis mode is stored.
    s.Mode = RadioButtonArbAngle->isChecked() ? directvel::vmArbAngle
             : RadioButtonVabs->isChecked()   ? directvel::vmVabs
                                              : directvel::vmMainFluct;
    // Per the settings' rules the texts are kept as typed; a text that is no number raises
    // core::ConversionError only later, when the computation needs it.
    methods::ReadNumber(s.EditAngleShore, EditAngleShore);
    methods::ReadNumber(s.EditAngleCal1, EditAngleCal1);
    methods::ReadNumber(s.EditAngleCal2, EditAngleCal2);
    Logic.ComboBoxVeast.ItemIndex = ComboBoxVeast->currentIndex();
    Logic.ComboBoxVnorth.ItemIndex = ComboBoxVnorth->currentIndex();
    Logic.ComboBoxVup.ItemIndex = ComboBoxVup->currentIndex();
}

// Only EditAngleCal2 is hidden in two dimensions, because the angle from Z means nothing there.
void TFrmVtheta::UpdateVisibility() {
    const bool three = RadioDim3->isChecked();
    LabelVup->setVisible(three);
    ComboBoxVup->setVisible(three);
    EditAngleCal2->setVisible(three);
    ButtonSmoothing->setVisible(RadioPretreatSmooth->isChecked());
}

// Reading the controls first keeps edits not yet stored in Logic; Logic.Initialize can then keep
// the current choices for an unchanged list before the boxes are refilled from it.
void TFrmVtheta::Initialize() {
    ControlsToSettings();
    Logic.Initialize(ChannelNames ? ChannelNames() : std::vector<std::string>{});
    SettingsToControls();
}

// The changes to the button and the modes are undone after exec, so a later Execute shows the
// normal form; the settings are read back even when the form is cancelled.
bool TFrmVtheta::ShowForSetting() {
    Initialize();
    BitBtnCal->setText(QStringLiteral("OK"));
    RadioButtonArbAngle->setEnabled(false);
    RadioButtonVabs->setEnabled(false);
    RadioButtonMainFluct->setChecked(true);
    const bool ok = exec() == QDialog::Accepted;
    BitBtnCal->setText(QStringLiteral("計算"));
    RadioButtonArbAngle->setEnabled(true);
    RadioButtonVabs->setEnabled(true);
    ControlsToSettings();
    return ok;
}

bool TFrmVtheta::Execute() {
    Initialize();
    // Only BitBtnCalClick sets this, so closing the form any other way returns false while still
    // storing the edited settings.
    computed_ = false;
    exec();
    ControlsToSettings();
    return computed_;
}

void TFrmVtheta::BitBtnCalClick() {
    // For the writer of files with added items the button only closes.
    if (BitBtnCal->text() != QStringLiteral("計算") || SaveAddVisible()) {
        accept();
        return;
    }
    ControlsToSettings();
    GuardedCall(prompter_, [&] {
        // Without SampleCount the run gets zero samples.
        const int ns = SampleCount ? SampleCount() : 0;
        // Prompter is set only for this run, so the computation's messages and report appear;
        // Reset's destructor clears it on every way out, including the early returns and an
        // exception.
        Logic.Prompter = &prompter_;
        struct Reset {
            directvel::Vtheta& v;
            ~Reset() { v.Prompter = nullptr; }
        } reset{Logic};
        core::NullProgress progress; // one burst: no progress window
        directvel::VthetaResult r = Logic.Run(Logic.Settings, ns, progress);
        // The form stays open after this message, so the user can change the pretreatment and
        // press again.
        if (!r.Loaded) {
            prompter_.MessageDlg("前処理に失敗しました。", core::MsgType::Error, core::Buttons::Ok);
            return;
        }
        // A failed calculation has already shown its own message through Logic.Prompter; the form
        // stays open.
        if (!r.Ok) return;
        Result = std::move(r.Vp);
        Theta = r.Theta;
        Phi = r.Phi;
        computed_ = true;
        accept();
    });
}
