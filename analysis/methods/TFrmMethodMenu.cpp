/*
 * Builds a modal settings dialog for the smoothing, trend, prediction and anomaly-score methods on
 * top of a methods::MethodMenu engine whose Settings it edits in place. Edits and checks write
 * their Settings field as the user changes them. The refreshers_ write the Settings back into the
 * controls inside SettingsToControls, with updating_ set so those writes do not echo back.
 * ApplyVisibility then uses ViewOfSmoothing and ViewOfOutlier to decide which tabs and rows show
 * and where the shared range panel sits. ShowPage shows one outer tab and runs exec; the remaining
 * public methods forward to the engine, some under GuardedCall with the dialog's prompter.
 */
#include "analysis/methods/TFrmMethodMenu.h"

#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/ui/Controls.h"
#include "core/ui/FittingScrollArea.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

using coreui::AddLabelledEdit;
using coreui::Q;
using coreui::SetRowVisible;

using methods::MethodPage;

namespace {

const char* const kNGFilterVcl = "非ガウス型モデルパラメータファイル(*.ngs)|*.ngs";

} // namespace

// Passes messages to the prompter that the series object holds at the time,
// so the program may plug its message boxes in after this dialog exists.
class TFrmMethodMenu::Forwarder : public core::Prompter {
  public:
    // Holds the series object by reference, so the SDFdata must outlive this forwarder and the
    // dialog that owns it.
    explicit Forwarder(core::SDFdata& sdf) : sdf_(sdf) {}
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        return sdf_.Prompt().MessageDlg(text, type, buttons);
    }
    void ShowMessage(const std::string& text) override { sdf_.Prompt().ShowMessage(text); }
    void Beep() override { sdf_.Prompt().Beep(); }

  private:
    core::SDFdata& sdf_;
};

// This dialog makes and owns its engine. The initializers need prompter_, then ownEngine_, then
// engine_ to be constructed in that order, because the engine takes *prompter_ and engine_ binds
// to *ownEngine_.
TFrmMethodMenu::TFrmMethodMenu(core::SDFdata& sdf, QWidget* parent)
    : QDialog(parent), sdf_(sdf), prompter_(std::make_unique<Forwarder>(sdf)),
      ownEngine_(std::make_unique<methods::MethodMenu>(*prompter_)), engine_(*ownEngine_) {
    Build();
}

// Works on the caller's engine and leaves ownEngine_ empty; that engine must outlive the dialog,
// which keeps only a reference to it.
TFrmMethodMenu::TFrmMethodMenu(methods::MethodMenu& engine, core::SDFdata& sdf, QWidget* parent)
    : QDialog(parent), sdf_(sdf), prompter_(std::make_unique<Forwarder>(sdf)), engine_(engine) {
    Build();
}

void TFrmMethodMenu::Build() {
    // Uses native separators with a trailing separator; the .ngs save and open dialogs start in
    // this directory.
    ProgramDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/").toStdString();
    // Default channel list: the names of the first Nch + Nch2 channels, stopping at kMaxChannels
    // even when the sum is larger.
    DisplayChannels = [this] {
        std::vector<std::string> items;
        for (int i = 0; i < sdf_.Nch + sdf_.Nch2 && i < core::kMaxChannels; ++i)
            items.push_back(sdf_.ChItem[i]);
        return items;
    };
    // The default -1 matches no combo index, so the explanatory choice never takes the
    // same-channel branch until a caller replaces this hook.
    SmoothingItemIndex = [] { return -1; };
    // The default sample count for the section lengths is the whole record's NS.
    SmoothingND = [this] { return static_cast<int>(sdf_.NS); };
    // Message boxes take the application's title as their caption.
    engine_.SetApplicationTitle = [](const std::string& title) {
        // Returns the name it replaced, so a caller can put it back.
        const std::string previous = QApplication::applicationDisplayName().toStdString();
        QApplication::setApplicationDisplayName(Q(title));
        return previous;
    };

    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(388, 494);

    auto* main = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    main->addWidget(PageControl1);
    auto* smoothing = new QWidget;
    auto* trend = new QWidget;
    auto* prediction = new QWidget;
    auto* outlier = new QWidget;
    PageControl1->addTab(smoothing, "補間と平滑化");
    PageControl1->addTab(trend, "トレンド");
    PageControl1->addTab(prediction, "予　測");
    PageControl1->addTab(outlier, "異常度スコア");
    // PageControl2 is created inside BuildSmoothingPage, so these builders must run before
    // FollowCurrentPage(PageControl2) below.
    BuildSmoothingPage(smoothing);
    BuildTrendPage(trend);
    BuildPredictionPage(prediction);
    BuildOutlierPage(outlier);

    // Each page and each method's page takes its own height, not the tallest's.
    coreui::FollowCurrentPage(PageControl1);
    coreui::FollowCurrentPage(PageControl2);
    coreui::MoveIntoFittingScrollArea(main, 120);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtnOK = new QPushButton("OK", this);
    BitBtnOK->setDefault(true);
    // OK is the default button, so Enter in a field presses it; Help is kept from becoming the
    // default button when it takes focus.
    BitBtnOK->setAutoDefault(true);
    BitBtnHelp = new QPushButton("ヘルプ", this);
    BitBtnHelp->setAutoDefault(false);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnHelp);
    main->addLayout(buttons);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFrmMethodMenu::BitBtnOKClick);
    connect(BitBtnHelp, &QPushButton::clicked, this, &TFrmMethodMenu::BitBtnHelpClick);

    // Selects the moving-average tab first. SettingsToControls then loads every control from the
    // engine's settings, and its ApplyVisibility may switch to another method's tab.
    PageControl2->setCurrentIndex(methods::smMovingAverage);
    SettingsToControls();
}

TFrmMethodMenu::~TFrmMethodMenu() = default;

// ------------------------------------------------------------------ building

// The field's text becomes the setting as typed (a number, or a text that is
// none, which the method needing it refuses when it runs); the setting is
// shown as its text, so the field never rewrites what the user typed.
template <class T> void TFrmMethodMenu::BindText(QLineEdit* edit, methods::NumberSetting<T>& field) {
    // While SettingsToControls runs, updating_ is set, so the refresher's own setText does not
    // parse back into the field. Both lambdas hold field by reference into engine_.Settings, so
    // the engine must outlive the dialog.
    connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString& t) {
        if (!updating_) field = methods::NumberSetting<T>::FromText(t.toStdString());
    });
    refreshers_.push_back([edit, &field] {
        if (edit->text().toStdString() != field.Text()) edit->setText(Q(field.Text()));
    });
}

void TFrmMethodMenu::BindCheck(QCheckBox* box, bool& field) {
    // Each toggle reapplies visibility at once, since a check may change what ApplyVisibility
    // shows. During a refresh, the guard skips both the write and the reapply.
    connect(box, &QCheckBox::toggled, this, [this, &field](bool on) {
        if (updating_) return;
        field = on;
        ApplyVisibility();
    });
    refreshers_.push_back([box, &field] { box->setChecked(field); });
}

void TFrmMethodMenu::BuildSmoothingPage(QWidget* page) {
    // The methods beside the method's page, whose height is the window's:
    // the tallest pages then fit a screen of 768 lines.
    auto* lay = new QHBoxLayout(page);
    auto* methods = new QVBoxLayout;
    lay->addLayout(methods);
    RadioGroupMethod = new TRadioGroup("方法",
                                       {"ラグランジュ補間", "移動平均", "修正ベイズ型スプライン回帰",
                                        "デジタルフィルター", "固定区間平滑化", "非ガウス型状態空間モデル"},
                                       page);
    methods->addWidget(RadioGroupMethod);
    methods->addStretch();
    // The radio order must match methods::SmoothingMethod, since the click index is cast straight
    // to it.
    connect(RadioGroupMethod, &TRadioGroup::Clicked, this, [this](int i) {
        engine_.Settings.Method = static_cast<methods::SmoothingMethod>(i);
        ApplyVisibility();
    });
    // Restores the selection, the whole group's enabled state and each of the six buttons' enabled
    // state from the settings.
    refreshers_.push_back([this] {
        auto& st = engine_.Settings;
        RadioGroupMethod->SetItemIndex(st.Method);
        RadioGroupMethod->setEnabled(st.MethodGroupEnabled);
        for (int i = 0; i < 6; ++i)
            RadioGroupMethod->Buttons[i]->setEnabled(st.MethodItemEnabled[i]);
    });

    PageControl2 = new QTabWidget(page);
    // Stretch factor 1 gives the method pages all the width the radio column leaves.
    lay->addWidget(PageControl2, 1);
    const char* titles[6] = {"ラグランジュ補間",   "移動平均",       "ベイズ型スプライン回帰",
                             "デジタルフィルター", "固定区間平滑化", "非ガウス状態空間モデル"};
    QWidget* pages[6];
    // Tab i holds method i, the same index as the radio button; ApplyVisibility leaves only one of
    // these tabs visible.
    for (int i = 0; i < 6; ++i) {
        pages[i] = new QWidget;
        PageControl2->addTab(pages[i], titles[i]);
    }

    BuildLagrangePage(pages[0]);
    BuildMovingAveragePage(pages[1]);
    BuildSplinePage(pages[2]);
    BuildFilterPage(pages[3]);
    BuildFixedIntervalPage(pages[4]);
    BuildNonGaussianPage(pages[5]);
    // Runs last because it places the shared panel into rangeHosts_[1], which
    // BuildMovingAveragePage filled.
    BuildRangePanel();
}

// Lagrange interpolation: the polynomial's order and the longest gaps it
// fills.
void TFrmMethodMenu::BuildLagrangePage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    v->addLayout(f);
    TUpDown* spin = nullptr;
    // The spin pointer is only an out-parameter here; each call overwrites it and these spins are
    // not kept. The order ranges 1–10 and interpolated gaps 1–10000, while the extrapolation limit
    // may be 0.
    EditDimLagrange = AddLabelledEdit(f, "ラグランジュの補間多項式の次数： ", nullptr, &spin, 1, 10);
    EditMaxInterpolate = AddLabelledEdit(f, "内挿を行う最長欠測数： ", nullptr, &spin, 1, 10000);
    EditMaxExtrapolate = AddLabelledEdit(f, "外挿を行う最長欠測数： ", nullptr, &spin, 0, 10000);
    v->addStretch();
    BindText(EditDimLagrange, s.Lagrange.Order);
    BindText(EditMaxInterpolate, s.Lagrange.MaxInterpolate);
    BindText(EditMaxExtrapolate, s.Lagrange.MaxExtrapolate);
}

// Moving average: its kind, width and repeats, the missing-value
// condition.
void TFrmMethodMenu::BuildMovingAveragePage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    RadioButtonBoxAverage = new QRadioButton("単純移動平均(SMA)");
    RadioButtonTriangleAverage = new QRadioButton("三角移動平均(TMA)");
    RadioButton2D = new QRadioButton("２・３次多項式(Savitzky-Golay法; 2/3DMA)");
    RadioButtonPolynomial = new QRadioButton("任意多項式回帰(PMA)");
    RadioButtonPolynomial2 = new QRadioButton("任意多項式回帰（外れ値除外；PMA2）");
    QRadioButton* kinds[5] = {RadioButtonBoxAverage, RadioButtonTriangleAverage, RadioButton2D,
                              RadioButtonPolynomial, RadioButtonPolynomial2};
    // Two columns, down the first: the page's rows are many.
    auto* kindGrid = new QGridLayout;
    v->addLayout(kindGrid);
    for (int k = 0; k < 5; ++k) {
        // k % 3 gives the row and k / 3 the column: kinds 0–2 fill the first column, and kinds 3
        // and 4 the top two rows of the second.
        kindGrid->addWidget(kinds[k], k % 3, k / 3);
        // The checked state counts, also when the keyboard checked it.
        connect(kinds[k], &QRadioButton::toggled, this, [this, k](bool checked) {
            const auto kind = static_cast<methods::MovingAverageKind>(k);
            // An exclusive group also emits toggled(false) for the button it leaves, and that is
            // skipped. A refresher's setChecked on the stored kind also lands here and returns at
            // the equality test, which does the updating_ guard's work for this handler.
            if (!checked || engine_.Settings.MovingAverage.Kind == kind) return;
            engine_.Settings.MovingAverage.Kind = kind;
            ApplyVisibility();
        });
    }
    refreshers_.push_back([this] {
        QRadioButton* kb[5] = {RadioButtonBoxAverage, RadioButtonTriangleAverage, RadioButton2D,
                               RadioButtonPolynomial, RadioButtonPolynomial2};
        const auto& st = engine_.Settings;
        // A kind of 5 or above checks no button and leaves the previous one checked.
        if (st.MovingAverage.Kind < 5) kb[st.MovingAverage.Kind]->setChecked(true);
        for (int k = 0; k < 5; ++k)
            kb[k]->setEnabled(st.MovingAverage.KindEnabled[k]);
    });
    auto* f = new QFormLayout;
    v->addLayout(f);
    EditNumPointsMA = AddLabelledEdit(f, "平滑化点数：", nullptr, &UpDownNumPointsMA, 1, 50);
    // The spin steps through odd widths 3..101.
    UpDownNumPointsMA->Text = [](int p) { return QString::number(2 * p + 1); };
    UpDownNumPointsMA->FromNumber = [](int w) {
        return static_cast<int>((static_cast<long long>(w) - 1) / 2);
    };
    EditRepeatMA = AddLabelledEdit(f, "再帰回数：", &LabelRepeatMA, &UpDownRepeatMA, 1, 10);
    EditPolynomialDim = AddLabelledEdit(f, "多項式の次数：", &LabelPolynomialDim, &UpDownPolynomialDim, 1, 7);
    EditTau1 = AddLabelledEdit(f, "外れ値の有意点：", &LabelTau1);
    EditTau1->setToolTip("標準化残差が有意点を超えたものを除外");
    GroupBoxMACond = new QGroupBox("欠測値処理");
    auto* g = new QFormLayout(GroupBoxMACond);
    CheckBoxMACond = new QCheckBox("設定");
    g->addRow(CheckBoxMACond);
    EditMAPercent = AddLabelledEdit(g, "必要測得率（％）：");
    v->addWidget(GroupBoxMACond);
    CheckBoxLagrandeAfterMA = new QCheckBox("処理後に欠測値をラグランジュ補間する");
    v->addWidget(CheckBoxLagrandeAfterMA);
    AddRangeHost(v, 1);
    BindText(EditNumPointsMA, s.MovingAverage.NumPoints);
    BindText(EditRepeatMA, s.MovingAverage.Repeat);
    BindText(EditPolynomialDim, s.MovingAverage.PolynomialDim);
    BindText(EditTau1, s.MovingAverage.Tau1);
    BindText(EditMAPercent, s.MovingAverage.Percent);
    BindCheck(CheckBoxMACond, s.MovingAverage.Cond);
    BindCheck(CheckBoxLagrandeAfterMA, s.MovingAverage.LagrangeAfter);
}

// Bayesian spline regression: sections, intervals and the outlier limit.
void TFrmMethodMenu::BuildSplinePage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    v->addLayout(f);
    EditK_CalSect = AddLabelledEdit(f, "時間領域分割数：", nullptr, &UpDownK_CalSect, 1, 999);
    UpDownK_CalSect->FromNumber = nullptr; // the spin keeps its own position
    // The spin's presses go to SectionsSpin, kept apart from the typed Sections text.
    connect(UpDownK_CalSect, &TUpDown::Pressed, this,
            [this](int p) { engine_.Settings.Spline.SectionsSpin = p; });
    refreshers_.push_back([this] { UpDownK_CalSect->SetPosition(engine_.Settings.Spline.SectionsSpin); });
    EditLengthCalSect = AddLabelledEdit(f, "分割区当たりのデータ数：");
    // Both read-only fields show lengths derived from the sample count and the two counts beside
    // them.
    EditLengthCalSect->setReadOnly(true);
    EditNumDiv =
        AddLabelledEdit(f, QString("分割区当たりの区間数(%1以下)：").arg(methods::kMaxNumDiv), &LabelNumDiv);
    // eventFilter catches Enter here so that the interval count is checked before OK can fire.
    EditNumDiv->installEventFilter(this);
    EditLengthBetweenNodes = AddLabelledEdit(f, "区間当たりのデータ数：");
    EditLengthBetweenNodes->setReadOnly(true);
    EditOutlinerBayesSpline = AddLabelledEdit(f, "外れ値の有意点：");
    TUpDown* spin = nullptr;
    EditRep_BS = AddLabelledEdit(f, "再帰回数：", nullptr, &spin, 1, 10);
    RadioGroupLocationScale = new TRadioGroup("分布の位置とスケール", {"meanとSD", "medianとMAD"});
    v->addWidget(RadioGroupLocationScale);
    connect(RadioGroupLocationScale, &TRadioGroup::Clicked, this,
            [this](int i) { engine_.Settings.Spline.Scale = static_cast<methods::ResidualScale>(i); });
    refreshers_.push_back([this] { RadioGroupLocationScale->SetItemIndex(engine_.Settings.Spline.Scale); });
    AddRangeHost(v, 2);
    BindText(EditK_CalSect, s.Spline.Sections);
    BindText(EditNumDiv, s.Spline.Intervals);
    // Registered after the two bindings, so a refresh shows lengths for the counts it has just
    // written.
    refreshers_.push_back([this] { ShowSectionLengths(); });
    BindText(EditOutlinerBayesSpline, s.Spline.OutlierLimit);
    BindText(EditRep_BS, s.Spline.Fits);
    // Connected after BindText, and Qt calls slots in connection order, so Settings already holds
    // the new count when the lengths are recomputed.
    connect(EditK_CalSect, &QLineEdit::textChanged, this, [this] {
        if (!updating_) UpdateSectionLengths();
    });
    connect(EditNumDiv, &QLineEdit::textChanged, this, [this] {
        if (!updating_) UpdateSectionLengths();
    });
}

// Digital filter: the pass bands and the trend.
void TFrmMethodMenu::BuildFilterPage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    v->addLayout(f);
    CheckBoxLowPass = new QCheckBox("ローパスフィルター/最短周期(s)：");
    EditLowPass = new QLineEdit;
    f->addRow(CheckBoxLowPass, EditLowPass);
    CheckBoxHighPass = new QCheckBox("ハイパスフィルター/最長周期(s)：");
    EditHighPass = new QLineEdit;
    f->addRow(CheckBoxHighPass, EditHighPass);
    CheckBoxRemoveTrend = new QCheckBox("トレンド除去後にフィルターをかける");
    CheckBoxRestoreTrend = new QCheckBox("フィルター後にトレンドを復元する");
    v->addWidget(CheckBoxRemoveTrend);
    v->addWidget(CheckBoxRestoreTrend);
    v->addStretch();
    BindCheck(CheckBoxLowPass, s.Filter.LowPass);
    BindCheck(CheckBoxHighPass, s.Filter.HighPass);
    BindText(EditLowPass, s.Filter.LowPassPeriod);
    BindText(EditHighPass, s.Filter.HighPassPeriod);
    BindCheck(CheckBoxRestoreTrend, s.Filter.RestoreTrend);
    // Turning removal off also clears RestoreTrend. The full refresh then unchecks that box and
    // reapplies visibility, where restoreTrendVisible decides whether it shows.
    connect(CheckBoxRemoveTrend, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        auto& st = engine_.Settings;
        st.Filter.RemoveTrend = on;
        if (!on) st.Filter.RestoreTrend = false;
        SettingsToControls();
    });
    refreshers_.push_back([this] { CheckBoxRemoveTrend->setChecked(engine_.Settings.Filter.RemoveTrend); });
}

// Fixed-interval smoother: the AR model and the noise variances.
void TFrmMethodMenu::BuildFixedIntervalPage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    v->addLayout(f);
    TUpDown* spin = nullptr;
    EditOrderARModel2 = AddLabelledEdit(f, "ARモデルの次数：", nullptr, &spin, 1, 100);
    CheckBoxSystemNoiseVar = new QCheckBox("最小２乗法によるARモデルの分散を用いる");
    f->addRow(CheckBoxSystemNoiseVar);
    EditTau2_FIS = AddLabelledEdit(f, "システムノイズ分散：");
    CheckBoxObservationNoiseVar = new QCheckBox("最尤推定値を用いる");
    f->addRow(CheckBoxObservationNoiseVar);
    EditObservationalNoiseVar = AddLabelledEdit(f, "観測ノイズ分散：");
    AddRangeHost(v, 4);
    BindText(EditOrderARModel2, s.FixedInterval.AROrder);
    BindText(EditTau2_FIS, s.FixedInterval.Tau2);
    BindText(EditObservationalNoiseVar, s.FixedInterval.ObservationNoiseVar);
    BindCheck(CheckBoxSystemNoiseVar, s.FixedInterval.SystemNoiseFromFit);
    BindCheck(CheckBoxObservationNoiseVar, s.FixedInterval.EstimateObservationNoise);
}

// Non-Gaussian state-space model: the noise distributions and their
// parameters.
void TFrmMethodMenu::BuildNonGaussianPage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    v->addLayout(f);
    EditNumIntervals = AddLabelledEdit(f, "区間数：", nullptr, &UpDownNumIntervals, 1, 1000);
    auto* gs = new QGroupBox("システムノイズ分布の設定");
    auto* fs = new QFormLayout(gs);
    ComboBoxFuncSystemNoise = new QComboBox;
    ComboBoxFuncSystemNoise->addItems({"正規分布", "コーシー分布", "ピアソン分布"});
    fs->addRow(ComboBoxFuncSystemNoise);
    EditParmSN2 = AddLabelledEdit(fs, "τ2：", &LabelParmSN2);
    EditParmSN3 = AddLabelledEdit(fs, "b：", &LabelParmSN3);
    v->addWidget(gs);
    auto* go = new QGroupBox("観測ノイズ分布の設定");
    auto* fo = new QFormLayout(go);
    ComboBoxFuncObservedNoise = new QComboBox;
    ComboBoxFuncObservedNoise->addItems({"正規分布", "ピアソン分布", "２重指数分布", "混合分布"});
    fo->addRow(ComboBoxFuncObservedNoise);
    // Observation parameters use indices 2–7; ApplyNoiseFields gives each of these rows its label
    // and visibility for the chosen distribution.
    for (int i = 2; i <= 7; ++i) {
        EditParmON[i] = AddLabelledEdit(fo, "", &LabelParmON[i]);
        BindText(EditParmON[i], s.NonGaussian.ObservationParm[i]);
    }
    v->addWidget(go);
    auto* nb = new QHBoxLayout;
    BtnSaveNG = new QPushButton("保存");
    BtnSaveNG->setToolTip("非ガウスモデルのパラメータを保存します");
    BtnLoadNG = new QPushButton("読込み");
    BtnLoadNG->setToolTip("非ガウス型モデルのパラメータを読み込みます");
    BtnSaveNG->setAutoDefault(false);
    BtnLoadNG->setAutoDefault(false);
    nb->addWidget(BtnSaveNG);
    nb->addWidget(BtnLoadNG);
    nb->addStretch();
    v->addLayout(nb);
    AddRangeHost(v, 5);
    BindText(EditNumIntervals, s.NonGaussian.Intervals);
    BindText(EditParmSN2, s.NonGaussian.SystemParm2);
    BindText(EditParmSN3, s.NonGaussian.SystemParm3);
    // Calls ApplyNoiseDefaults for the new kind, then refreshes every control from the settings.
    // The guard matters because the refresher's setCurrentIndex emits this same signal.
    connect(ComboBoxFuncSystemNoise, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_) return;
        engine_.Settings.NonGaussian.SystemNoiseKind = static_cast<methods::SystemNoise>(i);
        engine_.ApplyNoiseDefaults();
        SettingsToControls();
    });
    connect(ComboBoxFuncObservedNoise, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_) return;
        engine_.Settings.NonGaussian.ObservationNoiseKind = static_cast<methods::ObservationNoise>(i);
        engine_.ApplyNoiseDefaults();
        SettingsToControls();
    });
    refreshers_.push_back([this] {
        ComboBoxFuncSystemNoise->setCurrentIndex(engine_.Settings.NonGaussian.SystemNoiseKind);
        ComboBoxFuncObservedNoise->setCurrentIndex(engine_.Settings.NonGaussian.ObservationNoiseKind);
    });
    connect(BtnSaveNG, &QPushButton::clicked, this, &TFrmMethodMenu::BtnSaveNGClick);
    connect(BtnLoadNG, &QPushButton::clicked, this, &TFrmMethodMenu::BtnLoadNGClick);
}

// The place for the range controls at the end of method `method`'s page
// (ApplyVisibility moves them to the page shown).
void TFrmMethodMenu::AddRangeHost(QVBoxLayout* v, int method) {
    // The host sits before the stretch, so the panel stays directly under the page's fields. The
    // index is the method number, and only 1, 2, 4 and 5 get a host.
    auto* host = new QVBoxLayout;
    v->addLayout(host);
    rangeHosts_[method] = host;
    v->addStretch();
}

// The range controls, shared by the pages of methods 1, 2, 4 and 5: placed
// on the moving average's page; ApplyVisibility moves them to the page shown.
void TFrmMethodMenu::BuildRangePanel() {
    auto& s = engine_.Settings;
    PanelRange = new QWidget;
    auto* pr = new QVBoxLayout(PanelRange);
    pr->setContentsMargins(0, 0, 0, 0);
    RadioGroupSetRange =
        new TRadioGroup("範囲設定", {"設定しない", "正常値の範囲を指定", "異常度スコアで指定"}, 3);
    pr->addWidget(RadioGroupSetRange);
    GroupBoxRange = new QGroupBox("範囲");
    auto* limits = new QHBoxLayout(GroupBoxRange);
    auto* lower = new QFormLayout;
    auto* upper = new QFormLayout;
    limits->addLayout(lower);
    limits->addLayout(upper);
    EditLowerLimit = AddLabelledEdit(lower, "下限：");
    EditUpperLimit = AddLabelledEdit(upper, "上限：");
    pr->addWidget(GroupBoxRange);
    auto* ft = new QFormLayout;
    EditAnomalyThreshold = AddLabelledEdit(ft, "異常値スコア閾値：", &LabelAnomalyThreshold);
    pr->addLayout(ft);
    rangeHosts_[1]->addWidget(PanelRange);
    // A new range kind changes whether ApplyVisibility shows the limits group and the threshold
    // row.
    connect(RadioGroupSetRange, &TRadioGroup::Clicked, this, [this](int i) {
        engine_.Settings.Range.Kind = static_cast<methods::RangeKind>(i);
        ApplyVisibility();
    });
    refreshers_.push_back([this] { RadioGroupSetRange->SetItemIndex(engine_.Settings.Range.Kind); });
    BindText(EditLowerLimit, s.Range.Lower);
    BindText(EditUpperLimit, s.Range.Upper);
    BindText(EditAnomalyThreshold, s.Range.ScoreThreshold);
}

void TFrmMethodMenu::BuildTrendPage(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    RadioGroupTrend = new TRadioGroup("トレンドモデル", {"AICによる最適多項式", "次数指定多項式"});
    v->addWidget(RadioGroupTrend);
    auto* f = new QFormLayout;
    v->addLayout(f);
    TUpDown* spin = nullptr;
    EditOrder = AddLabelledEdit(f, "指定次数：", &LabelOrder, &spin, 1, 20);
    v->addStretch();
    // Only the order label follows the rule here; no refresh or visibility pass runs.
    connect(RadioGroupTrend, &TRadioGroup::Clicked, this, [this](int i) {
        engine_.Settings.Trend.Rule = static_cast<methods::OrderRule>(i);
        LabelOrder->setText(Q(methods::OrderLabel(engine_.Settings.Trend.Rule)));
    });
    refreshers_.push_back([this] {
        RadioGroupTrend->SetItemIndex(engine_.Settings.Trend.Rule);
        LabelOrder->setText(Q(methods::OrderLabel(engine_.Settings.Trend.Rule)));
    });
    BindText(EditOrder, engine_.Settings.Trend.Order);
}

void TFrmMethodMenu::BuildPredictionPage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    v->addLayout(f);
    ComboBoxExplanatory = new QComboBox;
    f->addRow(new QLabel("説明変数 x："), ComboBoxExplanatory);
    // activated fires only on a user's choice, so RefillExplanatory's clear and setCurrentIndex do
    // not reach this handler. Choosing the channel being smoothed pins the lag r to 1 and disables
    // its field; any other channel re-enables it and keeps r.
    connect(ComboBoxExplanatory, &QComboBox::activated, this, [this](int i) {
        auto& st = engine_.Settings;
        st.Prediction.Explanatory = i;
        // Predicting a channel from itself: the first lag must be 1.
        if (i == SmoothingItemIndex()) {
            st.Prediction.StartNo = 1;
            st.Prediction.StartNoEnabled = false;
        } else {
            st.Prediction.StartNoEnabled = true;
        }
        SettingsToControls();
    });
    RadioGroup2 = new TRadioGroup("モデルの次数指定", {"AICによる自動選択", "手動で与える"});
    v->addWidget(RadioGroup2);
    connect(RadioGroup2, &TRadioGroup::Clicked, this,
            [this](int i) { engine_.Settings.Prediction.Rule = static_cast<methods::OrderRule>(i); });
    refreshers_.push_back([this] { RadioGroup2->SetItemIndex(engine_.Settings.Prediction.Rule); });
    auto* g = new QGroupBox("y[i]=C0+C1*x[i-r]+C2*x[i-r-1]+...+Cm*x[i-r-m+1]");
    auto* fg = new QFormLayout(g);
    TUpDown* spin = nullptr;
    EditOrderPrediction = AddLabelledEdit(fg, "最高次数 m：", nullptr, &spin, 0, 10000);
    // UpDownStartNo is kept so that the refresher below can enable it together with its edit.
    EditStartNo = AddLabelledEdit(fg, "開始番号の差 r：", nullptr, &UpDownStartNo, 0, 10000);
    v->addWidget(g);
    auto* gr = new QGroupBox("有効な観測値の範囲の設定");
    auto* fr = new QFormLayout(gr);
    CheckBoxSetRangePrediction = new QCheckBox("設定する");
    fr->addRow(CheckBoxSetRangePrediction);
    EditXmin = AddLabelledEdit(fr, "下限：");
    EditXmax = AddLabelledEdit(fr, "上限：");
    v->addWidget(gr);
    v->addStretch();
    BindText(EditOrderPrediction, s.Prediction.Order);
    BindText(EditStartNo, s.Prediction.StartNo);
    BindText(EditXmin, s.Prediction.Xmin);
    BindText(EditXmax, s.Prediction.Xmax);
    BindCheck(CheckBoxSetRangePrediction, s.Prediction.LimitRange);
    refreshers_.push_back([this] {
        EditStartNo->setEnabled(engine_.Settings.Prediction.StartNoEnabled);
        UpDownStartNo->setEnabled(engine_.Settings.Prediction.StartNoEnabled);
    });
}

void TFrmMethodMenu::BuildOutlierPage(QWidget* page) {
    auto& s = engine_.Settings;
    auto* v = new QVBoxLayout(page);
    RadioGroupOutlierMethod = new TRadioGroup(
        "異常度スコア", {"標準化得点の絶対値 |z|", "標準化得点の絶対値（パラメータの再帰的計算）",
                         "標準化得点の絶対値（中央値と中央絶対偏差）", "忘却型学習ARモデルの対数予測損失"});
    v->addWidget(RadioGroupOutlierMethod);
    auto* f = new QFormLayout;
    v->addLayout(f);
    EditZmax = AddLabelledEdit(f, "再帰的計算に用いる|Z|の上限：", &LabelZmax);
    EditDiscountingParameter = AddLabelledEdit(f, "忘却パラメータ (0-1)：", &LabelDiscountingParameter);
    EditARdim = AddLabelledEdit(f, "ARモデルの次数：", &LabelARdim);
    v->addStretch();
    // A new anomaly method changes which parameter rows ViewOfOutlier shows.
    connect(RadioGroupOutlierMethod, &TRadioGroup::Clicked, this, [this](int i) {
        engine_.Settings.Anomaly.Method = static_cast<methods::AnomalyMethod>(i);
        ApplyVisibility();
    });
    refreshers_.push_back([this] { RadioGroupOutlierMethod->SetItemIndex(engine_.Settings.Anomaly.Method); });
    BindText(EditZmax, s.Anomaly.Zmax);
    BindText(EditDiscountingParameter, s.Anomaly.DiscountingRate);
    BindText(EditARdim, s.Anomaly.ARdim);
}

// ------------------------------------------------------------------ state

void TFrmMethodMenu::SettingsToControls() {
    // updating_ stays true while all refreshers run, in registration order, so the change handlers
    // they set off leave the settings alone. Visibility is applied once, after they finish.
    updating_ = true;
    for (auto& r : refreshers_)
        r();
    updating_ = false;
    ApplyVisibility();
}

void TFrmMethodMenu::ApplyVisibility() {
    const auto& s = engine_.Settings;
    const auto view = methods::ViewOfSmoothing(s);

    // Only the inner tab for the view's page stays visible; an innerPage outside 0–5 hides all six
    // tabs and keeps the current index.
    for (int i = 0; i < 6; ++i)
        PageControl2->setTabVisible(i, i == view.innerPage);
    if (view.innerPage >= 0 && view.innerPage < 6) PageControl2->setCurrentIndex(view.innerPage);

    // A negative rangeHost leaves the shared panel where it is. Otherwise the panel is removed
    // from every host and added to the view's host, but only when that host does not hold it yet.
    if (view.rangeHost >= 0) {
        QVBoxLayout* host = rangeHosts_[view.rangeHost];
        if (host->indexOf(PanelRange) < 0) {
            for (auto* h : rangeHosts_)
                if (h) h->removeWidget(PanelRange);
            host->addWidget(PanelRange);
            PanelRange->show(); // reparenting hid it
        }
        GroupBoxRange->setVisible(view.rangeGroupVisible);
        LabelAnomalyThreshold->setVisible(view.thresholdVisible);
        EditAnomalyThreshold->setVisible(view.thresholdVisible);
    }
    // The Trend and Outlier outer tabs are toggled only on the smoothing page; on the other pages,
    // the single visible tab that ShowPage chose stands.
    if (page_ == MethodPage::Smoothing) {
        PageControl1->setTabVisible(static_cast<int>(MethodPage::Outlier), view.anomalyTabVisible);
        PageControl1->setTabVisible(static_cast<int>(MethodPage::Trend), view.trendTabVisible);
    }
    CheckBoxRestoreTrend->setVisible(view.restoreTrendVisible);

    GroupBoxMACond->setVisible(view.maCondGroupVisible);
    SetRowVisible(LabelPolynomialDim, EditPolynomialDim, view.polynomialDimVisible);
    SetRowVisible(LabelTau1, EditTau1, view.tau1Visible);
    SetRowVisible(LabelRepeatMA, EditRepeatMA, view.repeatMAVisible);
    // These two edits are enabled or disabled by the view, never hidden.
    EditTau2_FIS->setEnabled(view.tau2Enabled);
    EditObservationalNoiseVar->setEnabled(view.observationNoiseVarEnabled);

    const auto outlier = methods::ViewOfOutlier(s);
    LabelZmax->setVisible(outlier.zmaxVisible);
    EditZmax->setVisible(outlier.zmaxVisible);
    LabelDiscountingParameter->setVisible(outlier.discountingVisible);
    EditDiscountingParameter->setVisible(outlier.discountingVisible);
    LabelARdim->setVisible(outlier.discountingVisible);
    EditARdim->setVisible(outlier.discountingVisible);

    // A caller can set the dynamic property helpLeftOut to keep Help hidden whatever the page and
    // method.
    BitBtnHelp->setVisible(methods::HelpButtonVisible(page_, s.Method) &&
                           !BitBtnHelp->property("helpLeftOut").toBool());
    ApplyNoiseFields();
    // Rows shown or hidden change the page's height.
    coreui::FitShownWindowSoon(this);
}

// System noise uses rows 2 and 3, and observation noise uses rows 2–7. Each row's label text and
// visibility come from the field tables for the chosen kinds.
void TFrmMethodMenu::ApplyNoiseFields() {
    const auto sys = methods::SystemNoiseFields(engine_.Settings.NonGaussian.SystemNoiseKind);
    LabelParmSN2->setText(Q(sys[2].label));
    SetRowVisible(LabelParmSN2, EditParmSN2, sys[2].shown);
    LabelParmSN3->setText(Q(sys[3].label));
    SetRowVisible(LabelParmSN3, EditParmSN3, sys[3].shown);
    const auto obs = methods::ObservedNoiseFields(engine_.Settings.NonGaussian.ObservationNoiseKind);
    for (int i = 2; i <= 7; ++i) {
        LabelParmON[i]->setText(Q(obs[i].label));
        SetRowVisible(LabelParmON[i], EditParmON[i], obs[i].shown);
    }
}

void TFrmMethodMenu::UpdateSectionLengths() {
    // With no SmoothingND hook, the sample count passed is 0.
    methods::UpdateSectionLengths(engine_.Settings, SmoothingND ? SmoothingND() : 0);
    ShowSectionLengths();
}

void TFrmMethodMenu::ShowSectionLengths() {
    // Saves and restores updating_ instead of clearing it, since this also runs as a refresher
    // inside SettingsToControls, where the guard must stay set until all refreshers finish.
    const bool was = updating_;
    updating_ = true;
    EditLengthCalSect->setText(Q(methods::SamplesPerSectionText(engine_.Settings.Spline)));
    EditLengthBetweenNodes->setText(Q(methods::SamplesPerIntervalText(engine_.Settings.Spline)));
    updating_ = was;
}

void TFrmMethodMenu::RefillExplanatory() {
    // Refills the combo from the current channel list and resets Explanatory to the first channel.
    // With no channels it becomes -1, which leaves the combo without a selection.
    ComboBoxExplanatory->clear();
    for (const auto& item : DisplayChannels ? DisplayChannels() : std::vector<std::string>{})
        ComboBoxExplanatory->addItem(Q(item));
    engine_.Settings.Prediction.Explanatory = ComboBoxExplanatory->count() > 0 ? 0 : -1;
    ComboBoxExplanatory->setCurrentIndex(engine_.Settings.Prediction.Explanatory);
}

// ------------------------------------------------------------------ services

void TFrmMethodMenu::Initial() {
    // Runs engine.Initial under GuardedCall with this dialog's prompter, then refreshes the
    // controls whatever the call did.
    GuardedCall(*prompter_, [&] { engine_.Initial(sdf_); });
    SettingsToControls();
}

// page_ is set before SettingsToControls so that ApplyVisibility sees it. The int cast of page
// must match the addTab order in Build (smoothing, trend, prediction, outlier). exec blocks until
// the dialog closes.
void TFrmMethodMenu::ShowPage(MethodPage page, const char* caption) {
    setWindowTitle(QString::fromUtf8(caption));
    page_ = page;
    for (int i = 0; i < 4; ++i)
        PageControl1->setTabVisible(i, i == static_cast<int>(page));
    PageControl1->setCurrentIndex(static_cast<int>(page));
    RefillExplanatory();
    if (page == MethodPage::Smoothing) {
        // Only the smoothing page resets the noise defaults and recomputes the section lengths
        // from SmoothingND before the controls load.
        engine_.ApplyNoiseDefaults();
        methods::UpdateSectionLengths(engine_.Settings, SmoothingND ? SmoothingND() : 0);
    }
    SettingsToControls();
    coreui::FitWindowToContents(*this);
    exec();
}

void TFrmMethodMenu::ShowSmoothing() {
    ShowPage(MethodPage::Smoothing, "補間と平滑化の設定");
}
void TFrmMethodMenu::ShowTrend() {
    ShowPage(MethodPage::Trend, "トレンドモデルの設定");
}
void TFrmMethodMenu::ShowRegression() {
    ShowPage(MethodPage::Prediction, "予測モデルの設定");
}
void TFrmMethodMenu::ShowOutlier() {
    ShowPage(MethodPage::Outlier, "異常度スコアの設定");
}

// Both menu presets change the engine's settings and then refresh every control from them.
void TFrmMethodMenu::SetSmoothingMenu() {
    engine_.SetSmoothingMenu();
    SettingsToControls();
}

void TFrmMethodMenu::SetDifferentialMenu() {
    engine_.SetDifferentialMenu();
    SettingsToControls();
}

void TFrmMethodMenu::SetMethodItemEnabled(int index, bool enabled) {
    // Indices outside 0–5 are ignored without a message.
    if (index < 0 || index >= 6) return;
    engine_.Settings.MethodItemEnabled[index] = enabled;
    SettingsToControls();
}

// This method and the calculation methods below forward straight to the engine, without
// GuardedCall and without refreshing the controls.
bool TFrmMethodMenu::SetFilterRange(float DTsec, int ND, int& Nhigh, int& Nlow) const {
    return engine_.SetFilterRange(DTsec, ND, Nhigh, Nlow);
}

std::string TFrmMethodMenu::DefaultSmoothedItemSub() const {
    return engine_.DefaultSmoothedItemSub();
}

void TFrmMethodMenu::LoadNGModelPrm(const std::string& FL) {
    // The controls are refreshed after the load whatever its outcome, so loaded parameters appear
    // at once; saving below has no refresh.
    GuardedCall(*prompter_, [&] { engine_.LoadNGModelPrm(FL); });
    SettingsToControls();
}

void TFrmMethodMenu::SaveNGModelPrm(const std::string& FL) {
    GuardedCall(*prompter_, [&] { engine_.SaveNGModelPrm(FL); });
}

bool TFrmMethodMenu::CalTrend(bool isShowMessage, uint16_t m, bool isOpti, std::span<double> d, int ND) {
    return engine_.CalTrend(isShowMessage, m, isOpti, d, ND);
}

bool TFrmMethodMenu::RemoveTrend(int ND, uint16_t m, bool isOpti, std::span<double> d) {
    return engine_.RemoveTrend(ND, m, isOpti, d);
}

bool TFrmMethodMenu::RemoveTrend2(int ND, std::span<double> d) {
    return engine_.RemoveTrend2(ND, d);
}

bool TFrmMethodMenu::LeastSquareRegression(std::span<const double> x, int r, int m, int ND, bool isShowResult,
                                           uint8_t& NCmin, std::span<double> C, std::span<double> y,
                                           double& SS) {
    return engine_.LeastSquareRegression(x, r, m, ND, isShowResult, NCmin, C, y, SS);
}

// ------------------------------------------------------------------ events

void TFrmMethodMenu::BitBtnOKClick() {
    // OkAllowed fills error when it refuses; the message then shows and the dialog stays open.
    GuardedCall(*prompter_, [&] {
        std::string error;
        if (engine_.OkAllowed(error))
            accept();
        else
            prompter_->MessageDlg(error, core::MsgType::Error, core::Buttons::Ok);
    });
}

void TFrmMethodMenu::BitBtnHelpClick() {
    const std::string topic = methods::HelpTopic(page_, engine_.Settings.Method);
    // Does nothing when the page and method give no topic or no ShowHelp hook is set.
    if (!topic.empty() && ShowHelp) ShowHelp(topic);
}

void TFrmMethodMenu::EditNumDivEnter() {
    GuardedCall(*prompter_, [&] {
        // Compares the stored Value(), not the text. A count over kMaxNumDiv warns and keeps focus
        // in the field; otherwise focus moves to OK, so the next Enter presses it.
        if (engine_.Settings.Spline.Intervals.Value() > methods::kMaxNumDiv) {
            prompter_->MessageDlg("大き過ぎます。", core::MsgType::Warning, core::Buttons::Ok);
            EditNumDiv->setFocus();
        } else {
            BitBtnOK->setFocus();
        }
    });
}

bool TFrmMethodMenu::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the interval count checks it instead of pressing OK.
    if (watched == EditNumDiv && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EditNumDivEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmMethodMenu::BtnSaveNGClick() {
    // Whatever extension is chosen, the file is saved as .ngs: dir/model.txt becomes
    // dir/model.ngs, and dir/a.b.c becomes dir/a.b.ngs. A cancelled dialog gives an empty name and
    // nothing is saved.
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), Q(ProgramDir), coreui::QtFileFilter(kNGFilterVcl));
    if (name.isEmpty()) return;
    const QFileInfo fi(name);
    SaveNGModelPrm(QDir(fi.path()).filePath(fi.completeBaseName() + ".ngs").toStdString());
}

void TFrmMethodMenu::BtnLoadNGClick() {
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), Q(ProgramDir), coreui::QtFileFilter(kNGFilterVcl));
    // A cancelled dialog gives an empty name and nothing is loaded. As when saving, the chosen
    // name's extension is replaced by .ngs before loading.
    if (name.isEmpty()) return;
    const QFileInfo fi(name);
    LoadNGModelPrm(QDir(fi.path()).filePath(fi.completeBaseName() + ".ngs").toStdString());
}
