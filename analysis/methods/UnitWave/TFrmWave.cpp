/*
 * Builds and runs the wave-height processing dialog: its controls mirror the
 * unitwave::WaveSettings held in Logic, and the analysis itself runs inside Logic.
 * SettingsToControls fills the controls from Logic.Settings, and SettingsFromControls reads them
 * back into a copy of it. done stores that copy on every close, so there is no cancel. The flags
 * loading_ and fillingFactor_ hold back the change handlers while code fills controls.
 * ShowFromMain refills the channel list and data range and runs the analysis on OK, while
 * ShowFromOtherForm only collects conditions; every owner-set hook this file calls is tested for
 * being set before use.
 */
#include "analysis/methods/UnitWave/TFrmWave.h"

#include "analysis/methods/NumberEdit.h"
#include "core/NumberText.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/ui/Controls.h"
#include "core/ui/FittingScrollArea.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;
using methods::ReadNumber;

namespace {

// A label whose click runs the range check, as the range labels do.
class ClickLabel : public QLabel {
  public:
    // Keeps the callback that each mouse press on the label runs.
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {}

  protected:
    // The base handling runs first, then the callback on a press of any mouse button; an empty
    // callback is skipped.
    void mousePressEvent(QMouseEvent* e) override {
        QLabel::mousePressEvent(e);
        if (onClick_) onClick_();
    }

  private:
    std::function<void()> onClick_;
};

// Adds one label-and-edit row to form, both parented to parent. When labelOut is given it receives
// the label, so the row can later be hidden or relabelled, as DataTypeChanged does with several of
// these rows.
QLineEdit* Row(QFormLayout* form, QWidget* parent, const QString& label, QLabel** labelOut = nullptr) {
    auto* l = new QLabel(label, parent);
    auto* e = new QLineEdit(parent);
    form->addRow(l, e);
    if (labelOut) *labelOut = l;
    return e;
}

} // namespace

TFrmWave::TFrmWave(core::Prompter& prompter, unitwave::WaveAnalysis& logic, QWidget* parent)
    : QDialog(parent), Logic(logic), prompter_(prompter) {
    setWindowTitle(QStringLiteral("波高データ処理"));
    setObjectName("FrmWave");
    // Sized by its contents: the settings area takes what the screen allows.
    auto* lay = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    ComboBoxInputItem = new QComboBox(this);
    top->addRow(QStringLiteral("波高データ："), ComboBoxInputItem);
    lay->addLayout(top);
    RadioGroupDataType = new TRadioGroup(QStringLiteral("波高計の型式"),
                                         {QStringLiteral("水圧式"), QStringLiteral("超音波式")}, this);
    lay->addWidget(RadioGroupDataType);

    auto* range = new QGroupBox(QStringLiteral("解析データ範囲"), this);
    auto* rl = new QHBoxLayout(range);
    // Either range label rechecks the range when clicked. Only the first-data edit is connected to
    // a text handler below, so a typed last value is checked on a label click or on the next edit
    // of the first value.
    LabelFirstData = new ClickLabel(QStringLiteral("最初："), range, [this] { RangeChanged(); });
    EditFirstData = new QLineEdit(range);
    LabelLastData = new ClickLabel(QStringLiteral("最後："), range, [this] { RangeChanged(); });
    EditLastData = new QLineEdit(range);
    rl->addWidget(LabelFirstData);
    rl->addWidget(EditFirstData);
    rl->addWidget(LabelLastData);
    rl->addWidget(EditLastData);
    lay->addWidget(range);

    auto* pre = new QGroupBox(QStringLiteral("前処理"), this);
    auto* pl = new QHBoxLayout(pre);
    CheckBoxRemoveTrend = new QCheckBox(QStringLiteral("トレンド除去"), pre);
    pl->addWidget(CheckBoxRemoveTrend);
    pl->addWidget(new QLabel(QStringLiteral("トレンドモデル（多項式）の次数："), pre));
    EditDimTrend = new QLineEdit(pre);
    pl->addWidget(EditDimTrend);
    // The trend polynomial order steps between 1 and 7.
    UpDown1 = new TUpDown(EditDimTrend, 1, 7, pre);
    pl->addWidget(UpDown1);
    lay->addWidget(pre);

    auto* filters = new QGroupBox(QStringLiteral("デジタルフィルター"), this);
    auto* fl = new QGridLayout(filters);
    CheckBoxHzMax_pres = new QCheckBox(QStringLiteral("ローパスフィルター"), filters);
    CheckBoxHzMin_pres = new QCheckBox(QStringLiteral("ハイパスフィルター"), filters);
    EditHzMax = new QLineEdit(filters);
    EditHzMin = new QLineEdit(filters);
    fl->addWidget(CheckBoxHzMax_pres, 0, 0);
    fl->addWidget(new QLabel(QStringLiteral("遮断周波数(Hz)："), filters), 0, 1);
    fl->addWidget(EditHzMax, 0, 2);
    fl->addWidget(CheckBoxHzMin_pres, 1, 0);
    fl->addWidget(new QLabel(QStringLiteral("遮断周波数(Hz)："), filters), 1, 1);
    fl->addWidget(EditHzMin, 1, 2);
    lay->addWidget(filters);

    PageControl1 = new QTabWidget(this);
    // The dialog is as wide as the three page names, none cut.
    PageControl1->setElideMode(Qt::ElideNone);
    PageControl1->setUsesScrollButtons(false);
    auto* tab1 = new QWidget;
    auto* t1 = new QFormLayout(tab1);
    Edith_pres = Row(t1, tab1, QStringLiteral("測定点の海底からの高さ(m)："), &LabelH_pres);
    Edith_pres->setObjectName("Edith_pres");
    EditPresFactor = Row(t1, tab1, QStringLiteral("g/cm^2への換算係数:"), &LabelPresFactor);
    EditPresScale = Row(t1, tab1, QStringLiteral("水圧の単位"), &LabelPresScale);
    // Shows the selected channel's unit; UnitChanged writes it, and the user cannot type it.
    EditPresScale->setReadOnly(true);
    EditPresScale->setStyleSheet(QStringLiteral("color: white; background: black;"));
    EditGra = Row(t1, tab1, QStringLiteral("重力加速度(m/s＾2)："));
    EditPresShift = Row(t1, tab1, QStringLiteral("ゲージ圧への補正量："), &LabelPresShift);
    EditDensity = Row(t1, tab1, QStringLiteral("水の密度(g/cm^3)："), &LabelDensity);
    // This box and the deep-water cut box below exclude each other through the toggled handlers
    // connected further down.
    CheckBoxTransferFunc = new QCheckBox(QStringLiteral("1/Kpに上限を設ける"), tab1);
    t1->addRow(CheckBoxTransferFunc);
    EditMaxTransferFunc = Row(t1, tab1, QStringLiteral("上限値："), &LabelMaxTransferFunc);
    CheckBoxCutDeepWaterWave = new QCheckBox(QStringLiteral("深海波領域の成分波をカット"), tab1);
    t1->addRow(CheckBoxCutDeepWaterWave);
    PageControl1->addTab(tab1, QStringLiteral("水深を求めるための諸量"));

    auto* tab2 = new QWidget;
    auto* t2 = new QVBoxLayout(tab2);
    RadioGroupZeroCrossMethod =
        new TRadioGroup(QStringLiteral("水面波形の処理方法"),
                        {QStringLiteral("ゼロアップクロス法"), QStringLiteral("ゼロダウンクロス法")}, tab2);
    t2->addWidget(RadioGroupZeroCrossMethod);
    Button1 = new QPushButton(QStringLiteral("流速波形の処理方法"), tab2);
    t2->addWidget(Button1);
    t2->addStretch(1);
    PageControl1->addTab(tab2, QStringLiteral("波形処理の方法"));

    auto* tab3 = new QWidget;
    auto* t3 = new QVBoxLayout(tab3);
    RadioGroupTpSpectrum = new TRadioGroup(QStringLiteral("スペクトル計算法"),
                                           {QStringLiteral("DFT"), QStringLiteral("MEM")}, tab3);
    t3->addWidget(RadioGroupTpSpectrum);
    GroupBoxTpDFTSet = new QGroupBox(QStringLiteral("平滑化"), tab3);
    auto* dl = new QFormLayout(GroupBoxTpDFTSet);
    RadioButtonNonMA = new QRadioButton(QStringLiteral("平滑化なし"), GroupBoxTpDFTSet);
    RadioButtonRectMA = new QRadioButton(QStringLiteral("単純移動平均"), GroupBoxTpDFTSet);
    RadioButtonTriangleMA = new QRadioButton(QStringLiteral("三角移動平均"), GroupBoxTpDFTSet);
    dl->addRow(RadioButtonNonMA);
    dl->addRow(RadioButtonRectMA);
    dl->addRow(RadioButtonTriangleMA);
    auto* ma = new QHBoxLayout;
    EditMAWidth = new QLineEdit(GroupBoxTpDFTSet);
    EditMAWidth->setReadOnly(true);
    // The up-down steps a position from 1 to 20 and shows the odd width 2*p+1, so widths run from
    // 3 to 41.
    UpDown2 = new TUpDown(EditMAWidth, 1, 20, GroupBoxTpDFTSet);
    UpDown2->Text = [](int p) { return QString::number(2 * p + 1); };
    UpDown2->FromNumber = nullptr; // the width follows the position, not the reverse
    // Position 3 shows a width of 7 until the settings or showEvent set it again.
    UpDown2->SetPosition(3);
    ma->addWidget(EditMAWidth);
    ma->addWidget(UpDown2);
    dl->addRow(QStringLiteral("平滑化点数："), ma);
    t3->addWidget(GroupBoxTpDFTSet);
    GroupBoxTpMEMSet = new QGroupBox(QStringLiteral("MEMの計算条件"), tab3);
    auto* ml = new QGridLayout(GroupBoxTpMEMSet);
    EditTmin = new QLineEdit(GroupBoxTpMEMSet);
    EditTmax = new QLineEdit(GroupBoxTpMEMSet);
    EditNT_MEM = new QLineEdit(GroupBoxTpMEMSet);
    ml->addWidget(new QLabel(QStringLiteral("出力周期範囲(s)："), GroupBoxTpMEMSet), 0, 0);
    ml->addWidget(EditTmin, 0, 1);
    ml->addWidget(new QLabel(QStringLiteral("～"), GroupBoxTpMEMSet), 0, 2);
    ml->addWidget(EditTmax, 0, 3);
    ml->addWidget(new QLabel(QStringLiteral("出力個数："), GroupBoxTpMEMSet), 1, 0);
    ml->addWidget(EditNT_MEM, 1, 1);
    t3->addWidget(GroupBoxTpMEMSet);
    t3->addStretch(1);
    PageControl1->addTab(tab3, QStringLiteral("ピーク周期の求め方"));
    lay->addWidget(PageControl1);

    GroupBox1 = new QGroupBox(QStringLiteral("時系列データの出力"), this);
    auto* gl = new QHBoxLayout(GroupBox1);
    CheckBoxLevel = new QCheckBox(QStringLiteral("水面変動"), GroupBox1);
    CheckBoxVelGivenZ = new QCheckBox(QStringLiteral("軌道流速"), GroupBox1);
    gl->addWidget(CheckBoxLevel);
    gl->addWidget(CheckBoxVelGivenZ);
    lay->addWidget(GroupBox1);

    auto* units = new QHBoxLayout;
    RadioGroupOutputVelUnit = new TRadioGroup(QStringLiteral("流速の出力単位"),
                                              {QStringLiteral("m/s"), QStringLiteral("cm/s")}, this);
    RadioGroupOutputEtaUnit =
        new TRadioGroup(QStringLiteral("波高の出力単位"), {QStringLiteral("m"), QStringLiteral("cm")}, this);
    units->addWidget(RadioGroupOutputVelUnit);
    units->addWidget(RadioGroupOutputEtaUnit);
    lay->addLayout(units);
    auto* hv = new QFormLayout;
    Edith_vel = new QLineEdit(this);
    hv->addRow(QStringLiteral("軌道流速の底面高さ(m)："), Edith_vel);
    lay->addLayout(hv);

    // The settings scroll on a small screen; OK and the status stay in view.
    coreui::FollowCurrentPage(PageControl1);
    // Everything added to lay before this call moves into the fitting scroll area. The buttons and
    // status bar added after it stay outside the scroll area.
    coreui::MoveIntoFittingScrollArea(lay, 140);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Enter in any edit presses OK.
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("ヘルプ"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    lay->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    lay->addWidget(StatusBar1);

    // The default hook sets the application display name and returns the previous one, so Run can
    // put it back after showing the result.
    SetApplicationTitle = [](const std::string& title) {
        const std::string previous = QApplication::applicationDisplayName().toStdString();
        QApplication::setApplicationDisplayName(Q(title));
        return previous;
    };
    // The default hook returns nullopt when the user cancels the input dialog, and otherwise
    // returns the typed text.
    InputQuery = [this](const std::string& caption, const std::string& prompt,
                        const std::string& value) -> std::optional<std::string> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
        if (!ok) return std::nullopt;
        return S(text);
    };

    // The controls are filled before any signal is connected, so this first fill starts none of
    // the handlers below.
    SettingsToControls();

    // Initialize and UnitChanged change the item under loading_, which keeps this handler from
    // calling UnitChanged again.
    connect(ComboBoxInputItem, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) UnitChanged();
    });
    connect(RadioGroupDataType, &TRadioGroup::Clicked, this, [this] { DataTypeChanged(); });
    // A factor the user types belongs to the unit and gauge type shown.
    connect(EditPresFactor, &QLineEdit::textChanged, this, [this] {
        // setText also emits textChanged. A fill by ShowFactor or by the settings loaders must
        // therefore not mark the factor as typed by the user.
        if (fillingFactor_ || loading_) return;
        unitwave::WaveSettings& s = Logic.Settings;
        ReadNumber(s.EditPresFactor, EditPresFactor);
        s.PresFactorUnit = S(EditPresScale->text());
        s.PresFactorDataType = RadioGroupDataType->ItemIndex();
        s.PresFactorTyped = true;
    });
    // textEdited fires only on typing, not on the setText calls in Initialize or TakeBatchInput.
    connect(EditFirstData, &QLineEdit::textEdited, this, [this] { RangeChanged(); });
    // Turning the deep-water cut on clears the upper-limit option and hides its row. Turning it
    // off changes nothing else.
    connect(CheckBoxCutDeepWaterWave, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return;
        CheckBoxTransferFunc->setChecked(false);
        coreui::SetRowVisible(LabelMaxTransferFunc, EditMaxTransferFunc, false);
    });
    // The upper-limit row shows only for the pressure gauge (item 0) with the option on.
    connect(CheckBoxTransferFunc, &QCheckBox::toggled, this, [this](bool on) {
        coreui::SetRowVisible(LabelMaxTransferFunc, EditMaxTransferFunc,
                              on && RadioGroupDataType->ItemIndex() == 0);
        if (on) CheckBoxCutDeepWaterWave->setChecked(false);
    });
    connect(RadioGroupTpSpectrum, &TRadioGroup::Clicked, this, [this] { ShowSpectrumGroups(); });
    // The velocity-waveform method is edited through the owner's hook. Without that hook the
    // button does nothing.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (ShowPeakMethod) ShowPeakMethod(Logic.WaveVelMethod);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmWave::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("WaveProcessing");
    });
}

// Writes every control from Logic.Settings with loading_ set, so the combo and factor handlers
// leave the settings alone during the fill.
void TFrmWave::SettingsToControls() {
    const unitwave::WaveSettings& s = Logic.Settings;
    loading_ = true;
    ComboBoxInputItem->setCurrentIndex(s.ComboBoxInputItem);
    RadioGroupDataType->SetItemIndex(s.RadioGroupDataType);
    EditFirstData->setText(Q(s.EditFirstData.Text()));
    EditLastData->setText(Q(s.EditLastData.Text()));
    CheckBoxRemoveTrend->setChecked(s.CheckBoxRemoveTrend);
    EditDimTrend->setText(Q(s.EditDimTrend.Text()));
    CheckBoxHzMax_pres->setChecked(s.CheckBoxHzMax_pres);
    EditHzMax->setText(Q(s.EditHzMax.Text()));
    CheckBoxHzMin_pres->setChecked(s.CheckBoxHzMin_pres);
    EditHzMin->setText(Q(s.EditHzMin.Text()));
    Edith_pres->setText(Q(s.Edith_pres.Text()));
    EditPresFactor->setText(Q(s.EditPresFactor.Text()));
    EditGra->setText(Q(s.EditGra.Text()));
    EditPresShift->setText(Q(s.EditPresShift.Text()));
    EditDensity->setText(Q(s.EditDensity.Text()));
    CheckBoxCutDeepWaterWave->setChecked(s.CheckBoxCutDeepWaterWave);
    CheckBoxTransferFunc->setChecked(s.CheckBoxTransferFunc);
    EditMaxTransferFunc->setText(Q(s.EditMaxTransferFunc.Text()));
    Edith_vel->setText(Q(s.Edith_vel.Text()));
    RadioGroupOutputEtaUnit->SetItemIndex(s.RadioGroupOutputEtaUnit);
    RadioGroupOutputVelUnit->SetItemIndex(s.RadioGroupOutputVelUnit);
    RadioGroupTpSpectrum->SetItemIndex(s.RadioGroupTpSpectrum);
    (s.SmoothingKind == numerics::TSmoothingSpec::ssNon        ? RadioButtonNonMA
     : s.SmoothingKind == numerics::TSmoothingSpec::ssTriangle ? RadioButtonTriangleMA
                                                               : RadioButtonRectMA)
        ->setChecked(true);
    // The up-down sets the width on show: it stands where the settings' width is.
    if (const int width = s.EditMAWidth.ValueOr(0); width >= 3) UpDown2->SetPosition((width - 1) / 2);
    // This is written after the position, so the edit shows the stored text until showEvent
    // replaces it with 2*Position()+1. For example, a stored width of 8 sets the position to
    // (8-1)/2 = 3, and the dialog then shows 7. A width below 3, or one that cannot be read
    // (ValueOr(0)), leaves the position unchanged.
    EditMAWidth->setText(Q(s.EditMAWidth.Text()));
    EditTmin->setText(Q(s.EditTmin.Text()));
    EditTmax->setText(Q(s.EditTmax.Text()));
    EditNT_MEM->setText(Q(s.EditNT_MEM.Text()));
    RadioGroupZeroCrossMethod->SetItemIndex(s.RadioGroupZeroCrossMethod);
    CheckBoxLevel->setChecked(s.CheckBoxLevel);
    CheckBoxVelGivenZ->setChecked(s.CheckBoxVelGivenZ);
    loading_ = false;
    // loading_ is already cleared at this point. DataTypeChanged therefore relabels the rows for
    // the gauge type and also calls UnitChanged to refresh the unit and factor.
    DataTypeChanged();
    ShowSpectrumGroups();
}

// EditPresFactor is not read here: a typed factor reaches Logic.Settings only through its
// textChanged handler, together with its unit and gauge type. The method leaves Logic unchanged;
// callers assign the copy it returns.
unitwave::WaveSettings TFrmWave::SettingsFromControls() const {
    unitwave::WaveSettings s = Logic.Settings; // the factor's unit is no control
    s.ComboBoxInputItem = ComboBoxInputItem->currentIndex();
    s.RadioGroupDataType = RadioGroupDataType->ItemIndex();
    ReadNumber(s.EditFirstData, EditFirstData);
    ReadNumber(s.EditLastData, EditLastData);
    s.CheckBoxRemoveTrend = CheckBoxRemoveTrend->isChecked();
    ReadNumber(s.EditDimTrend, EditDimTrend);
    s.CheckBoxHzMax_pres = CheckBoxHzMax_pres->isChecked();
    ReadNumber(s.EditHzMax, EditHzMax);
    s.CheckBoxHzMin_pres = CheckBoxHzMin_pres->isChecked();
    ReadNumber(s.EditHzMin, EditHzMin);
    ReadNumber(s.Edith_pres, Edith_pres);
    ReadNumber(s.EditGra, EditGra);
    ReadNumber(s.EditPresShift, EditPresShift);
    ReadNumber(s.EditDensity, EditDensity);
    s.CheckBoxCutDeepWaterWave = CheckBoxCutDeepWaterWave->isChecked();
    s.CheckBoxTransferFunc = CheckBoxTransferFunc->isChecked();
    ReadNumber(s.EditMaxTransferFunc, EditMaxTransferFunc);
    ReadNumber(s.Edith_vel, Edith_vel);
    s.RadioGroupOutputEtaUnit = RadioGroupOutputEtaUnit->ItemIndex();
    s.RadioGroupOutputVelUnit = RadioGroupOutputVelUnit->ItemIndex();
    s.RadioGroupTpSpectrum = RadioGroupTpSpectrum->ItemIndex();
    // When neither the no-smoothing nor the triangle button is checked, the result is rectangular
    // smoothing, even if no button is checked at all.
    s.SmoothingKind = RadioButtonNonMA->isChecked()        ? numerics::TSmoothingSpec::ssNon
                      : RadioButtonTriangleMA->isChecked() ? numerics::TSmoothingSpec::ssTriangle
                                                           : numerics::TSmoothingSpec::ssRect;
    ReadNumber(s.EditMAWidth, EditMAWidth);
    ReadNumber(s.EditTmin, EditTmin);
    ReadNumber(s.EditTmax, EditTmax);
    ReadNumber(s.EditNT_MEM, EditNT_MEM);
    s.RadioGroupZeroCrossMethod = RadioGroupZeroCrossMethod->ItemIndex();
    s.CheckBoxLevel = CheckBoxLevel->isChecked();
    s.CheckBoxVelGivenZ = CheckBoxVelGivenZ->isChecked();
    return s;
}

// Refreshes the unit shown for the selected channel and the gravity used by Logic. It then lets
// unitwave::FollowUnit choose the conversion factor for that unit and shows the result.
void TFrmWave::UnitChanged(bool shown) {
    // When the combo has items but none is current, the first item is selected under loading_, so
    // the combo handler does not start UnitChanged again.
    if (ComboBoxInputItem->currentIndex() < 0 && ComboBoxInputItem->count() > 0) {
        loading_ = true;
        ComboBoxInputItem->setCurrentIndex(0);
        loading_ = false;
    }
    const int ich = ComboBoxInputItem->currentIndex();
    // The unit is empty when the hook is unset or the combo has no items.
    const std::string unit = ChannelUnit && ich >= 0 ? ChannelUnit(ich) : std::string();
    EditPresScale->setText(Q(unit));
    unitwave::WaveSettings& s = Logic.Settings;
    s.RadioGroupDataType = RadioGroupDataType->ItemIndex();
    ReadNumber(s.EditGra, EditGra);
    // The gravity value reaches Logic.gra only for the pressure gauge.
    if (s.RadioGroupDataType == 0) Logic.gra = s.EditGra.ValueOr(0);
    // FollowUnit may rewrite Settings.EditPresFactor. Its result is passed to ShowFactor as the
    // flag that marks the factor for checking.
    ShowFactor(unitwave::FollowUnit(s, unit, shown));
}

// fillingFactor_ keeps the textChanged handler from recording this fill as a typed factor. The red
// mark and tooltip appear only for the pressure gauge.
void TFrmWave::ShowFactor(bool unknownUnit) {
    fillingFactor_ = true;
    EditPresFactor->setText(Q(Logic.Settings.EditPresFactor.Text()));
    fillingFactor_ = false;
    const bool mark = unknownUnit && RadioGroupDataType->ItemIndex() == 0;
    EditPresFactor->setStyleSheet(mark ? QStringLiteral("color: red;") : QString());
    EditPresFactor->setToolTip(mark ? QStringLiteral("要チェック") : QString());
}

// The density, gauge-shift, transfer-limit and deep-water rows show only for the pressure gauge
// (item 0). The factor and unit labels switch between the two gauge types.
void TFrmWave::DataTypeChanged() {
    const bool pressure = RadioGroupDataType->ItemIndex() == 0;
    // The value is the sensor's height above the bed for both gauges; named
    // a water depth, it was typed as one and Hs came out too high.
    LabelH_pres->setText(QStringLiteral("測定点の海底からの高さ(m)："));
    coreui::SetRowVisible(LabelDensity, EditDensity, pressure);
    coreui::SetRowVisible(LabelPresShift, EditPresShift, pressure);
    CheckBoxTransferFunc->setVisible(pressure);
    CheckBoxCutDeepWaterWave->setVisible(pressure);
    coreui::SetRowVisible(LabelMaxTransferFunc, EditMaxTransferFunc,
                          pressure && CheckBoxTransferFunc->isChecked());
    LabelPresFactor->setText(pressure ? QStringLiteral("g/cm^2への換算係数:")
                                      : QStringLiteral("m単位への換算係数:"));
    LabelPresScale->setText(pressure ? QStringLiteral("水圧の単位") : QStringLiteral("観測値の単位"));
    // During a settings fill, the caller runs UnitChanged itself after clearing loading_.
    if (!loading_) UnitChanged();
}

// Stores the typed range in Logic.Settings and lets Logic judge it against the sample count. A Bad
// range shows an error; an Ok range copies the MEM period range and output count that Logic has
// set back into their edits.
void TFrmWave::RangeChanged() {
    if (loading_) return;
    ReadNumber(Logic.Settings.EditFirstData, EditFirstData);
    ReadNumber(Logic.Settings.EditLastData, EditLastData);
    // Without the hook the count is 0, and Logic decides how to treat that.
    const int NS = SampleCount ? SampleCount() : 0;
    switch (Logic.RangeChanged(NS)) {
    case unitwave::WaveAnalysis::RangeState::Bad:
        prompter_.MessageDlg("解析対象のデータ範囲がおかしいです。", core::MsgType::Error, core::Buttons::Ok);
        break;
    case unitwave::WaveAnalysis::RangeState::Ok:
        EditTmax->setText(Q(Logic.Settings.EditTmax.Text()));
        EditTmin->setText(Q(Logic.Settings.EditTmin.Text()));
        EditNT_MEM->setText(Q(Logic.Settings.EditNT_MEM.Text()));
        break;
    case unitwave::WaveAnalysis::RangeState::Skipped:
        break;
    }
}

// Only one of the two groups shows: the MEM conditions for item 1, and the DFT smoothing for the
// other item.
void TFrmWave::ShowSpectrumGroups() {
    const bool mem = RadioGroupTpSpectrum->ItemIndex() == 1;
    GroupBoxTpDFTSet->setVisible(!mem);
    GroupBoxTpMEMSet->setVisible(mem);
}

// Runs before each main-window showing. It first saves the current controls, then rebuilds the
// channel list, picks the default item, and resets the range to the whole file. For example, with
// 2048 samples the range becomes 1 and 2048.
void TFrmWave::Initialize() {
    Logic.Settings = SettingsFromControls();
    const std::vector<std::string> names = ChannelNames ? ChannelNames() : std::vector<std::string>{};
    loading_ = true;
    ComboBoxInputItem->clear();
    for (const std::string& n : names)
        ComboBoxInputItem->addItem(Q(n));
    ComboBoxInputItem->setCurrentIndex(unitwave::DefaultInputItem(names));
    // loading_ covers only the list rebuild. UnitChanged then runs once, explicitly, with shown
    // set.
    loading_ = false;
    UnitChanged(true);
    EditFirstData->setText(QStringLiteral("1"));
    EditLastData->setText(QString::number(SampleCount ? SampleCount() : 0));
    RangeChanged();
    ShowSpectrumGroups();
    // A second save captures the new item and range and the period values that RangeChanged wrote.
    Logic.Settings = SettingsFromControls();
}

// Analysis mode: the output-series group shows, and OK runs the analysis before the dialog closes.
bool TFrmWave::ShowFromMain() {
    Logic.isOnlySetConditions = false;
    GroupBox1->setVisible(true);
    Initialize();
    return exec() == QDialog::Accepted;
}

void TFrmWave::TakeBatchInput(const unitwave::BatchWaveInput& in) {
    ComboBoxInputItem->setCurrentIndex(in.Item);
    EditFirstData->setText(Q(in.FirstData.Text()));
    EditLastData->setText(Q(in.LastData.Text()));
    Edith_pres->setText(Q(in.HeightPressure.Text()));
    Edith_vel->setText(Q(in.HeightVelocity.Text()));
    RadioGroupDataType->SetItemIndex(in.DataType);
    Logic.TakeBatchInput(in);
}

// The two flags go into the checkboxes before the dialog opens and are read back after it closes,
// whatever way it closes.
void TFrmWave::ShowOutputChoice(bool& elevation, bool& orbitalVelocity) {
    CheckBoxLevel->setChecked(elevation);
    CheckBoxVelGivenZ->setChecked(orbitalVelocity);
    ShowFromOtherForm();
    elevation = CheckBoxLevel->isChecked();
    orbitalVelocity = CheckBoxVelGivenZ->isChecked();
}

// Conditions-only mode: no Initialize, so the channel list and range stay as last set, and OK only
// closes the dialog.
bool TFrmWave::ShowFromOtherForm() {
    Logic.isOnlySetConditions = true;
    GroupBox1->setVisible(false);
    return exec() == QDialog::Accepted;
}

// Every showing starts on the first page and refreshes the unit and factor. The width edit is set
// from the up-down position, so a stored width that was not odd shows as the nearest smaller odd
// width.
void TFrmWave::showEvent(QShowEvent* e) {
    PageControl1->setCurrentIndex(0);
    // The factor follows the unit shown, also when another file was shown
    // since the last time.
    UnitChanged(true);
    EditMAWidth->setText(QString::number(2 * UpDown2->Position() + 1));
    // ZeroUp selects item 0, and its absence selects item 1.
    RadioGroupZeroCrossMethod->SetItemIndex(Logic.WaveMethod.ZeroUp ? 0 : 1);
    QDialog::showEvent(e);
}

// Both OK and the close button come here, and both keep the control values.
void TFrmWave::done(int r) {
    // No cancel: closing keeps what the controls hold.
    Logic.Settings = SettingsFromControls();
    QDialog::done(r);
}

// The controls are saved first, so Run and any caller see this state even if the analysis then
// fails.
void TFrmWave::BitBtn1Click() {
    Logic.Settings = SettingsFromControls();
    // The zero-crossing choice is stored in WaveMethod as well as in the settings.
    Logic.WaveMethod.ZeroUp = RadioGroupZeroCrossMethod->ItemIndex() == 0;
    if (Logic.isOnlySetConditions) {
        done(QDialog::Accepted);
        return;
    }
    // Run is called through GuardedCall with the dialog's prompter.
    GuardedCall(prompter_, [this] { Run(); });
}

namespace {

// The dialog's status line as the analysis's progress.
class StatusProgress : public core::ProgressSink {
  public:
    // Shows progress on the status line of the dialog and does not own either widget.
    StatusProgress(QStatusBar* bar, QPushButton* ok) : bar_(bar), ok_(ok) {}
    void Reset(const std::string& caption) override {
        // OK stays disabled while the analysis runs, so it cannot be pressed again during
        // processEvents.
        ok_->setEnabled(false);
        bar_->showMessage(Q(caption));
        // processEvents lets the message paint before the blocking work goes on.
        QApplication::processEvents();
    }
    void BarPosition(int) override {}
    // The analysis cannot be cancelled from here.
    bool IsCancelled() const override { return false; }
    void Hide() override {
        ok_->setEnabled(true);
        bar_->clearMessage();
    }

  private:
    QStatusBar* bar_;
    QPushButton* ok_;
};

} // namespace

// Runs the analysis on the current controls. On failure it only moves to the height edit when the
// depth could not be found. On success it shows the report, offers the computed series as new
// items, and closes the dialog as accepted.
void TFrmWave::Run() {
    unitwave::WaveAnalysis& w = Logic;
    // The hook is set on a copy, so Logic.Input keeps its own SampleCount.
    unitwave::WaveInput input = w.Input;
    input.SampleCount = SampleCount;
    StatusProgress progress(StatusBar1, BitBtn1);
    const unitwave::WaveRecord rec = w.Run(SettingsFromControls(), input, progress);
    if (!rec.Ok) {
        // The message named the height: it is in front to be set.
        if (w.LastLoadFailure == unitwave::WaveAnalysis::LoadFailure::Depth) {
            PageControl1->setCurrentIndex(0);
            Edith_pres->setFocus();
        }
        return;
    }
    // Result keeps the statistics after the dialog closes.
    Result = rec.Stats;
    // The previous title is kept only when the hook exists, and it is restored once the memo has
    // been shown.
    const std::string previous = SetApplicationTitle ? SetApplicationTitle("解析結果") : std::string();
    // The result says what it is of: the file, the burst and the depth used.
    std::string head = ShownPlace ? ShownPlace() + "\n" : std::string();
    // The range is shown as 1-based sample numbers. For example, FirstData 99 with ND 1024 reads
    // as 100 to 1123.
    head += "水深：" + core::FormatGeneral(rec.Depth, 4) + " m（データ " + std::to_string(w.FirstData + 1) +
            "～" + std::to_string(w.FirstData + w.ND) + "）\n";
    if (ShowMemo)
        ShowMemo("計算結果", head + unitwave::WaveReport(Result, w.etaUnit, w.VelUnit), "WaveProcessing");
    if (SetApplicationTitle) SetApplicationTitle(previous);
    QApplication::processEvents();
    const std::size_t n = static_cast<std::size_t>(w.ND);
    std::vector<double> x(n);
    // Without the hook the interval is 1, so the times are plain sample numbers.
    const double si = SamplingInterval ? SamplingInterval() : 1.0;
    for (std::size_t j = 0; j < n; ++j)
        x[j] = static_cast<double>(w.FirstData + static_cast<int>(j)) * si;
    // The dialog hides before the name prompts, so only the input box stays in front.
    hide();
    if (w.Settings.CheckBoxVelGivenZ && InputQuery) {
        // Option 1 takes the second entry of VelUnits; any other value takes the first.
        const std::string unit = unitwave::VelUnits[w.Settings.RadioGroupOutputVelUnit == 1 ? 1 : 0];
        const auto name = coreui::AskResultName(InputQuery, prompter_, std::string("入力ボックス"),
                                                std::string("軌道流速データの項目名を入力して下さい。"),
                                                "u_cal(z=" + w.Settings.Edith_vel.Text() + "m)");
        // A cancelled name, or an unset AddResult, adds nothing. The velocity series is stored
        // with offset 0 and Logic's coefficient as a float.
        if (name && AddResult)
            AddResult(w.ND, x, rec.Velocity, 0.0f, static_cast<float>(w.CoefA_Velpres), *name, unit);
    }
    if (w.Settings.CheckBoxLevel && InputQuery) {
        const auto name = coreui::AskResultName(InputQuery, prompter_, std::string("入力ボックス"),
                                                std::string("水面変動データの項目名を入力して下さい。"),
                                                std::string("eta_cal"));
        if (name && AddResult)
            AddResult(w.ND, x, rec.Elevation, 0.0f, static_cast<float>(w.CoefA_eta), *name, w.etaUnit);
    }
    // Both series have been offered by now, whether or not the user added them.
    done(QDialog::Accepted);
}
