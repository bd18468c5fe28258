/*
 * Builds the wave settings dialog and moves a TWaveProcessing record between it and its controls.
 * ShowMethod presets the controls from the caller's record, copies that record into edited_ and
 * runs the dialog modally. OK runs ReadControls into edited_ and accepts only when the level text
 * parses, and only an accepted dialog copies edited_ back to the caller. The pretreatment choice
 * bypasses that path: a click stores it in Pretreatment at once. The zero-crossing engine is
 * either borrowed from the caller or owned through ownEngine_.
 */
#include "analysis/methods/PeakStat/TFrmPeakStat.h"

#include "analysis/services/model/MethodPages.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using coreui::Q;

// engine_ binds to *ownEngine_, which works only because ownEngine_ is declared before engine_ in
// the class and is therefore constructed first.
TFrmPeakStat::TFrmPeakStat(QWidget* parent)
    : QDialog(parent), ownEngine_(std::make_unique<numerics::PeakStat>()), engine_(*ownEngine_) {
    Build();
}

// The engine is borrowed and ownEngine_ stays null, so the caller's engine must outlive the
// dialog.
TFrmPeakStat::TFrmPeakStat(numerics::PeakStat& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    Build();
}

void TFrmPeakStat::Build() {
    setWindowTitle(Q("波形処理方法の設定"));
    auto* top = new QVBoxLayout(this);

    auto* pre = new QHBoxLayout;
    RadioGroupPretreat = new TRadioGroup(Q("前処理"), {Q("前処理なし"), Q("平滑化")}, this);
    RadioGroupPretreat->SetItemIndex(0);
    // The choice is stored on the click, not on OK, so it survives a close without OK.
    connect(RadioGroupPretreat, &TRadioGroup::Clicked, this, [this](int i) { Pretreatment = i; });
    BitBtn1 = new QPushButton(Q("平滑化方法の設定"), this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmPeakStat::BitBtn1Click);
    pre->addWidget(RadioGroupPretreat, 1);
    pre->addWidget(BitBtn1, 0, Qt::AlignVCenter);
    top->addLayout(pre);

    RadioGroupZeroCrossMethod =
        new TRadioGroup(Q("計算方法"), {Q("ゼロアップクロス法"), Q("ゼロダウンクロス法")}, this);
    // Index 1 (zero-down) is the preset; ShowMethod overwrites it from the record anyway.
    RadioGroupZeroCrossMethod->SetItemIndex(1);
    top->addWidget(RadioGroupZeroCrossMethod);

    RadioGroupSortItem =
        new TRadioGroup(Q("並べ替えの基準項目"), {Q("全振幅"), Q("片振幅（最大値）"), Q("RMS値")}, this);
    RadioGroupSortItem->SetItemIndex(0);
    top->addWidget(RadioGroupSortItem);

    RadioGroupPeakKind = new TRadioGroup(
        Q("検出するピーク"), {Q("個々波内の最大値と最小値"), Q("ゼロクロス点前後の極大値と極小値")}, this);
    RadioGroupPeakKind->SetItemIndex(0);
    top->addWidget(RadioGroupPeakKind);

    CheckBoxHmaxOption = new QCheckBox(Q("最大波の選択基準に微分の単峰型変化を追加"), this);
    CheckBoxHmaxOption->setToolTip(
        Q("検出ピーク値間の曲線の勾配が増加してから１回のみ減少する波形の中から最大波を選択する"));
    top->addWidget(CheckBoxHmaxOption);

    auto* level = new QHBoxLayout;
    RadioGroupZeroLevel = new TRadioGroup(Q("基準値の設定"), {Q("平均値"), Q("指定")}, this);
    RadioGroupZeroLevel->SetItemIndex(0);
    // Switching between mean and given level shows or hides the label and edit through
    // ShowLevelEdit.
    connect(RadioGroupZeroLevel, &TRadioGroup::Clicked, this, [this](int) { ShowLevelEdit(); });
    LabelZeroLevel = new QLabel(Q("基準値："), this);
    EditZeroLevel = new QLineEdit(QStringLiteral("0"), this);
    // Typing is held to number characters; a half-typed number ("-", "1e")
    // is caught when OK is pressed.
    auto* validator = new QDoubleValidator(EditZeroLevel);
    // Scientific notation lets "1e2" be typed; the C locale fixes '.' as the decimal point
    // whatever the system locale is, and group separators are refused, so the text stays in a form
    // TryStrToFloat can read.
    validator->setNotation(QDoubleValidator::ScientificNotation);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    EditZeroLevel->setValidator(validator);
    level->addWidget(RadioGroupZeroLevel);
    level->addWidget(LabelZeroLevel);
    level->addWidget(EditZeroLevel);
    top->addLayout(level);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(Q("OK"), this);
    BitBtn2->setDefault(true);
    BitBtn3 = new QPushButton(Q("ヘルプ"), this);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmPeakStat::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmPeakStat::BitBtn3Click);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    top->addLayout(buttons);

    // The initial level choice is 0 (mean), so the label and edit start hidden.
    ShowLevelEdit();
}

TFrmPeakStat::~TFrmPeakStat() = default;

// Only hides the dialog, which stays alive for the next ShowMethod.
void TFrmPeakStat::Close() {
    if (isVisible()) hide();
}

void TFrmPeakStat::SetPretreatment(int index) {
    Pretreatment = index;
    RadioGroupPretreat->SetItemIndex(index);
}

void TFrmPeakStat::ShowLevelEdit() {
    // Index 1 is the given-level choice; the edit is shown only then.
    const bool given = RadioGroupZeroLevel->ItemIndex() == 1;
    LabelZeroLevel->setVisible(given);
    EditZeroLevel->setVisible(given);
}

bool TFrmPeakStat::ShowMethod(numerics::TWaveProcessing& method) {
    RadioGroupZeroCrossMethod->SetItemIndex(method.ZeroUp ? 0 : 1);
    RadioGroupSortItem->SetItemIndex(method.SortItem);
    RadioGroupPeakKind->SetItemIndex(method.PeakKind);
    CheckBoxHmaxOption->setChecked(method.HmaxOption);
    RadioGroupZeroLevel->SetItemIndex(method.SetZeroLevel ? 1 : 0);
    // Up to 15 significant digits, so -2.25 is shown as "-2.25".
    EditZeroLevel->setText(QString::fromStdString(core::FormatGeneral(method.ZeroLevel, 15)));
    ShowLevelEdit();
    // edited_ starts as the caller's record, so fields the dialog has no control for pass through
    // unchanged.
    edited_ = method;
    // Any close other than accept returns false before method is touched.
    if (exec() != QDialog::Accepted) return false;
    method = edited_;
    return true;
}

bool TFrmPeakStat::ReadControls(numerics::TWaveProcessing& method) {
    // The controls are read into a copy so that a refused level leaves method as it was.
    numerics::TWaveProcessing m = method;
    m.ZeroUp = RadioGroupZeroCrossMethod->ItemIndex() == 0;
    // A group left without a choice (a stored value out of its range) keeps it.
    if (const int i = RadioGroupSortItem->ItemIndex(); i >= 0) m.SortItem = static_cast<std::uint8_t>(i);
    if (const int i = RadioGroupPeakKind->ItemIndex(); i >= 0) m.PeakKind = static_cast<std::uint8_t>(i);
    m.HmaxOption = CheckBoxHmaxOption->isChecked();
    m.SetZeroLevel = RadioGroupZeroLevel->ItemIndex() == 1;
    const std::string text = EditZeroLevel->text().toStdString();
    long double level = 0;
    // The text is parsed even when the mean is chosen, so a valid hidden value is still stored;
    // invalid hidden text keeps the old ZeroLevel.
    if (core::TryStrToFloat(text, level)) {
        m.ZeroLevel = static_cast<double>(level);
    } else if (m.SetZeroLevel) {
        // With the mean as level the hidden text does not matter.
        if (Prompter)
            Prompter->MessageDlg("基準値：'" + text + "' は数値ではありません。", core::MsgType::Error,
                                 core::Buttons::Ok);
        // Focus and selection let the user retype the level at once; the dialog stays open because
        // accept is skipped.
        EditZeroLevel->setFocus();
        EditZeroLevel->selectAll();
        return false;
    }
    method = m;
    return true;
}

// Without a method dialog the button does nothing; otherwise the method group is enabled first,
// since another window may have left it disabled, and then the smoothing page is shown.
void TFrmPeakStat::BitBtn1Click() {
    if (!FrmMethodMenu) return;
    FrmMethodMenu->Settings().MethodGroupEnabled = true;
    FrmMethodMenu->ShowSmoothing();
}

void TFrmPeakStat::BitBtn2Click() {
    // accept only on a valid read, so a bad level keeps the dialog open with edited_ unchanged.
    if (ReadControls(edited_)) accept();
}

// After the help topic, help acts as OK: it writes back and closes the dialog when the level is
// valid.
void TFrmPeakStat::BitBtn3Click() {
    if (ShowHelp) ShowHelp("WaveFormAna");
    BitBtn2Click();
}
