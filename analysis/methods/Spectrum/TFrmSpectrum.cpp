/*
 * Modal dialog for spectra and correlations, with one chart per mode: Chart1, with a logarithmic x
 * axis, for spectra and Chart2 for correlations, picked by the value of Mode. Edits on the data
 * tab feed Settings through RangeChange and CountChange, which refill the derived sample count,
 * MEM periods and lag. Pressing the calculate button copies every control into a SpectrumSettings,
 * has ReadInput check it, runs CalSpectrum or CalCorrelation and draws the curves into the graphs
 * and SpectLine series of that chart, which grow and are reused but never removed. Mouse moves
 * pick the nearest point for the status bar and a cross, and the menus save, print or copy
 * whichever chart is shown. The axis dialog shares both chart pointers for the dialog's lifetime.
 */
#include "analysis/methods/Spectrum/TFrmSpectrum.h"

#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <climits>
#include <cmath>

using coreui::Q;
using coreui::S;
using namespace spectrum;

namespace {

// Shown when the calculate button is pressed with no item ticked.
constexpr const char* kNoItemTicked = "解析項目が選択されていません。";

// Curve colours in the order curves are made.
const QColor kPalette[10] = {
    QColor(255, 0, 0),   QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(255, 0, 255), QColor(0, 0, 0),
    QColor(0, 128, 128), QColor(0, 255, 255), QColor(128, 128, 0), QColor(128, 0, 128), QColor(0, 128, 0)};

// Pixel geometry of an axis for FindNearestPoint; a vertical axis starts at the rect's bottom
// because pixel y grows downward.
velmora::PixelAxis PixelAxisOf(const QCPAxis* a) {
    velmora::PixelAxis p;
    const QRect r = a->axisRect()->rect();
    p.Lower = a->range().lower;
    p.Upper = a->range().upper;
    p.Vertical = a->orientation() == Qt::Vertical;
    p.Origin = p.Vertical ? r.bottom() : r.left();
    p.Length = p.Vertical ? r.height() : r.width();
    p.Logarithmic = a->scaleType() == QCPAxis::stLogarithmic;
    return p;
}

QString General7(double v) {
    return Q(core::FormatGeneral(v, 7));
}

// The fallback covers empty or non-numeric text.
int IntOf(const QLineEdit* e, int fallback) {
    return core::StrToIntDef(S(e->text()), fallback);
}

} // namespace

// The build order matters: BuildControls lays out the charts BuildCharts made, BuildMenus sets its
// menu bar on the layout BuildControls created, and ApplyMode needs all of them.
TFrmSpectrum::TFrmSpectrum(const velmora::ShownSeries& shown, const core::SDFdata& sdf,
                           const std::string& inputFile, core::Prompter& prompter, TFrmAxisSet* axisSet,
                           QWidget* parent)
    : QDialog(parent), shown_(shown), sdf_(sdf), inputFile_(inputFile), prompter_(prompter),
      axisSet_(axisSet) {
    setObjectName("FrmSpectrum");
    setModal(true);
    resize(1000, 620);
    BuildCharts();
    BuildControls();
    BuildMenus();
    // The axis dialog gets both charts here and loses them in the destructor, so it never holds a
    // pointer to a destroyed chart.
    if (axisSet_) {
        axisSet_->Charts[chSpectrum] = Chart1;
        axisSet_->Charts[chCorrelation] = Chart2;
    }
    ApplyMode();
}

TFrmSpectrum::~TFrmSpectrum() {
    if (axisSet_) {
        axisSet_->Charts[chSpectrum] = nullptr;
        axisSet_->Charts[chCorrelation] = nullptr;
    }
}

// ---------------------------------------------------------------- building

void TFrmSpectrum::BuildCharts() {
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    Chart2 = new QCustomPlot(this);
    Chart2->setObjectName("Chart2");
    Chart1->xAxis->setScaleType(QCPAxis::stLogarithmic);
    Chart1->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    for (int c = 0; c < 2; ++c) {
        QCustomPlot* chart = c == 0 ? Chart1 : Chart2;
        chart->setBackground(Qt::white);
        chart->legend->setVisible(true);
        chart->setMouseTracking(true);
        chart->setMinimumSize(400, 300);
        for (QCPItemLine*& line : cross_[c]) {
            line = new QCPItemLine(chart);
            line->setLayer(QStringLiteral("overlay"));
            line->setPen(QPen(Qt::blue, 1));
            line->setClipToAxisRect(false);
            line->setSelectable(false);
            line->start->setType(QCPItemPosition::ptAbsolute);
            line->end->setType(QCPItemPosition::ptAbsolute);
            line->setVisible(false);
        }
        connect(chart, &QCustomPlot::mouseMove, this, [this, chart](QMouseEvent* e) {
            // Both charts are connected, but only the chart of the current mode reacts.
            if (chart == ShownChart()) ChartMouseMove(e->pos());
        });
        connect(chart, &QCustomPlot::axisClick, this,
                [this, chart](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* e) {
                    // Axis numbers passed on: 0 for x, 1 for the left y axis, 2 for the right one;
                    // the menu passes -1.
                    if (e->button() != Qt::LeftButton || chart != ShownChart()) return;
                    // The top axis opens nothing.
                    if (axis == chart->xAxis)
                        AxisSetClick(0);
                    else if (axis == chart->yAxis)
                        AxisSetClick(1);
                    else if (axis == chart->yAxis2)
                        AxisSetClick(2);
                });
    }
}

void TFrmSpectrum::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    auto* charts = new QVBoxLayout;
    charts->addWidget(Chart1);
    charts->addWidget(Chart2);
    body->addLayout(charts, 1);

    // The right-hand panel: the pages, then the buttons 15 pixels apart.
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    panel->setFixedWidth(300);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(6, 6, 6, 15);
    side->setSpacing(15);
    PageControl1 = new QTabWidget(panel);
    PageControl1->setObjectName("PageControl1");
    side->addWidget(PageControl1, 1);
    auto* buttons = new QHBoxLayout;
    BitBtnCal = new QPushButton(QStringLiteral("計算"), panel);
    BitBtnCal->setObjectName("BitBtnCal");
    BitBtnCal->setDefault(true);
    BitBtnHelp = new QPushButton(QStringLiteral("ヘルプ"), panel);
    BitBtnHelp->setObjectName("BitBtnHelp");
    BitBtnHelp->setAutoDefault(false);
    buttons->addWidget(BitBtnCal);
    buttons->addWidget(BitBtnHelp);
    side->addLayout(buttons);
    body->addWidget(panel);
    root->addLayout(body, 1);

    auto* status = new QStatusBar(this);
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(status);
        StatusPanels[i]->setFixedWidth(i == 0 ? 300 : 250);
        status->addWidget(StatusPanels[i]);
    }
    root->addWidget(status);

    // ---- data
    TabData = new QWidget;
    auto* data = new QFormLayout(TabData);
    CheckListBox1 = new QListWidget(TabData);
    CheckListBox1->setObjectName("CheckListBox1");
    data->addRow(new QLabel(QStringLiteral("項目：")));
    data->addRow(CheckListBox1);
    EdtFirst = coreui::AddLabelledEdit(data, QStringLiteral("最初："));
    EdtFirst->setObjectName("EdtFirst");
    EdtLast = coreui::AddLabelledEdit(data, QStringLiteral("最後："));
    EdtLast->setObjectName("EdtLast");
    EditSampleSize = coreui::AddLabelledEdit(data, QStringLiteral("データ数："));
    EditSampleSize->setObjectName("EditSampleSize");
    EditSampleSize->setReadOnly(true);
    // The step spin box runs from 1 to 1000.
    EditStep = coreui::AddLabelledEdit(data, QStringLiteral("ステップ数："), nullptr, &UpDownStep, 1, 1000);
    EditStep->setObjectName("EditStep");
    for (QLineEdit* e : {EdtFirst, EdtLast, EditStep})
        e->setValidator(new QIntValidator(0, INT_MAX, e));
    PageControl1->addTab(TabData, QStringLiteral("データ"));

    // ---- method of the spectrum
    TabMethod = new QWidget;
    auto* method = new QVBoxLayout(TabMethod);
    auto* trend = new QHBoxLayout;
    CheckBoxTrend = new QCheckBox(QStringLiteral("トレンドを除去"), TabMethod);
    CheckBoxTrend->setObjectName("CheckBoxTrend");
    ButtonTrend = new QPushButton(QStringLiteral("方法"), TabMethod);
    ButtonTrend->setObjectName("ButtonTrend");
    ButtonTrend->setAutoDefault(false);
    trend->addWidget(CheckBoxTrend);
    trend->addWidget(ButtonTrend);
    method->addLayout(trend);
    RadioGroupMethod =
        new TRadioGroup(QStringLiteral("計算方法"),
                        {QStringLiteral("直接フーリエ変換(DFT)"), QStringLiteral("最大エントロピー法（MEM）"),
                         QStringLiteral("自己共分散関数による方法")},
                        TabMethod);
    RadioGroupMethod->setObjectName("RadioGroupMethod");
    RadioGroupMethod->SetItemIndex(anaDFTSpectrum);
    method->addWidget(RadioGroupMethod);
    MethodPages = new QStackedWidget(TabMethod);
    RadioGroupWindow = new TRadioGroup(QStringLiteral("窓関数"),
                                       {QStringLiteral("矩形窓（なし）"), QStringLiteral("ハン窓"),
                                        QStringLiteral("ハミング窓"), QStringLiteral("ブラックマン窓")});
    RadioGroupWindow->setObjectName("RadioGroupWindow");
    RadioGroupWindow->SetItemIndex(0);
    // Page order follows the method index: 0 the window choice for DFT, 1 the MEM periods, 2 the
    // lag page for the autocovariance method; MethodChange and ApplyMode rely on it.
    MethodPages->addWidget(RadioGroupWindow);
    auto* mem = new QGroupBox(QStringLiteral("MEMの出力周期"));
    mem->setObjectName("GroupBoxMEM");
    auto* memForm = new QFormLayout(mem);
    EdtTmin = coreui::AddLabelledEdit(memForm, QStringLiteral("最小(sec)："), &LabelTmin);
    EdtTmin->setObjectName("EdtTmin");
    EdtTmax = coreui::AddLabelledEdit(memForm, QStringLiteral("最大(sec)："), &LabelTmax);
    EdtTmax->setObjectName("EdtTmax");
    EdtNT = coreui::AddLabelledEdit(memForm, QStringLiteral("個数    ："));
    EdtNT->setObjectName("EdtNT");
    EdtNT->setValidator(new QIntValidator(0, INT_MAX, EdtNT));
    MethodPages->addWidget(mem);
    auto* lagPage = new QWidget;
    lagPage->setLayout(new QVBoxLayout);
    MethodPages->addWidget(lagPage);
    method->addWidget(MethodPages);
    method->addStretch(1);
    PageControl1->addTab(TabMethod, QStringLiteral("方法"));

    // PanelLag starts on the lag page and is moved to the correlation tab and back by ApplyMode.
    PanelLag = new QWidget(lagPage);
    auto* lag = new QFormLayout(PanelLag);
    EditLag = coreui::AddLabelledEdit(lag, QStringLiteral("最大ラグ："));
    EditLag->setObjectName("EditLag");
    EditLag->setValidator(new QIntValidator(0, INT_MAX, EditLag));
    CheckBoxOptLag = new QCheckBox(QStringLiteral("最適ラグ"), PanelLag);
    CheckBoxOptLag->setObjectName("CheckBoxOptLag");
    CheckBoxOptLag->setChecked(true);
    lag->addRow(CheckBoxOptLag);
    lagPage->layout()->addWidget(PanelLag);

    // ---- method of the correlation
    TabCorrelation = new QWidget;
    auto* cor = new QVBoxLayout(TabCorrelation);
    CheckBoxAutoCor = new QCheckBox(QStringLiteral("自己相関関数"), TabCorrelation);
    CheckBoxAutoCor->setObjectName("CheckBoxAutoCor");
    CheckBoxAutoCor->setChecked(true);
    CheckBoxCrossCor = new QCheckBox(QStringLiteral("相互相関関数"), TabCorrelation);
    CheckBoxCrossCor->setObjectName("CheckBoxCrossCor");
    cor->addWidget(CheckBoxAutoCor);
    cor->addWidget(CheckBoxCrossCor);
    cor->addStretch(1);
    // Both method tabs share a caption; ApplyMode shows only one of them at a time.
    PageControl1->addTab(TabCorrelation, QStringLiteral("方法"));

    // ---- output of the spectrum
    TabOutput = new QWidget;
    auto* out = new QVBoxLayout(TabOutput);
    RadioGroupXAxis = new TRadioGroup(
        QStringLiteral("横軸の値"),
        {QStringLiteral("周波数"), QStringLiteral("周期"), QStringLiteral("角周波数")}, TabOutput);
    RadioGroupXAxis->setObjectName("RadioGroupXAxis");
    RadioGroupXAxis->SetItemIndex(xaFrequency);
    RadioGroupYAxis =
        new TRadioGroup(QStringLiteral("縦軸の値"),
                        {QStringLiteral("スペクトル"), QStringLiteral("振幅（フーリエ係数）")}, TabOutput);
    RadioGroupYAxis->setObjectName("RadioGroupYAxis");
    RadioGroupYAxis->SetItemIndex(yaSpectrum);
    out->addWidget(RadioGroupXAxis);
    out->addWidget(RadioGroupYAxis);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("時間の単位："), TabOutput));
    ComboBoxTimeUnit = new QComboBox(TabOutput);
    ComboBoxTimeUnit->setObjectName("ComboBoxTimeUnit");
    for (int u = 0; u < kTimeUnitCount; ++u)
        ComboBoxTimeUnit->addItem(Q(TimeUnitName(u)));
    ComboBoxTimeUnit->setCurrentIndex(kTimeUnitSec);
    unitRow->addWidget(ComboBoxTimeUnit);
    out->addLayout(unitRow);
    RadioGroupSmoothing = new TRadioGroup(
        QStringLiteral("平滑化"),
        {QStringLiteral("平滑化なし"), QStringLiteral("単純移動平均"), QStringLiteral("三角移動平均")},
        TabOutput);
    RadioGroupSmoothing->setObjectName("RadioGroupSmoothing");
    RadioGroupSmoothing->SetItemIndex(0);
    auto* width = new QFormLayout;
    EditMAWidth =
        coreui::AddLabelledEdit(width, QStringLiteral("平滑化点数："), nullptr, &UpDownMAWidth, 1, 20);
    EditMAWidth->setObjectName("EditMAWidth");
    EditMAWidth->setReadOnly(true);
    // Spin position p shows 2p + 1, so positions 1 .. 20 give widths 3 .. 41 and the width is
    // always odd.
    UpDownMAWidth->Text = [](int p) { return QString::number(2 * p + 1); };
    // The inverse of Text: a width of 7 maps back to position 3.
    UpDownMAWidth->FromNumber = [](int v) { return (v - 1) / 2; };
    EditMAWidth->setText(QStringLiteral("3"));
    qobject_cast<QVBoxLayout*>(RadioGroupSmoothing->layout())->addLayout(width);
    out->addWidget(RadioGroupSmoothing);
    out->addStretch(1);
    PageControl1->addTab(TabOutput, QStringLiteral("出力"));

    // ---- control logic
    for (QLineEdit* e : {EdtFirst, EdtLast, EditStep})
        connect(e, &QLineEdit::textChanged, this, [this] { RangeChange(); });
    // The read-only count edit triggers CountChange; RangeChange blocks this signal and calls
    // CountChange itself so it runs once.
    connect(EditSampleSize, &QLineEdit::textChanged, this, [this] { CountChange(); });
    connect(ComboBoxTimeUnit, &QComboBox::currentIndexChanged, this, [this] { TimeUnitChange(); });
    connect(RadioGroupMethod, &TRadioGroup::Clicked, this, [this] { MethodChange(); });
    connect(RadioGroupYAxis, &TRadioGroup::Clicked, this, [this] { YAxisChange(); });
    connect(RadioGroupXAxis, &TRadioGroup::Clicked, this, [this] { XAxisChange(); });
    connect(CheckBoxOptLag, &QCheckBox::toggled, this, [this] { RefreshLag(); });
    connect(ButtonTrend, &QPushButton::clicked, this, [this] {
        if (FrmMethodMenu) FrmMethodMenu->ShowTrend();
    });
    connect(BitBtnCal, &QPushButton::clicked, this, [this] { BitBtnCalClick(); });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp(Mode == mdSpectrum ? "Spectrum" : "Correlation");
    });
}

void TFrmSpectrum::BuildMenus() {
    MainMenu = new QMenuBar(this);
    // The menu bar goes on the root layout that BuildControls created, which is why BuildMenus
    // runs after it.
    qobject_cast<QVBoxLayout*>(layout())->setMenuBar(MainMenu);
    auto item = [this](QMenu* menu, const QString& caption, std::function<void()> run) {
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    MenuFile = MainMenu->addMenu(QStringLiteral("ファイル(&F)"));
    SaveDataAction = item(MenuFile, QStringLiteral("データの保存(&S)"), [this] { SaveDataClick(); });
    SaveImageAction = item(MenuFile, QStringLiteral("画面の保存(&D)"), [this] { SaveImageClick(); });
    PrintPreviewAction = item(MenuFile, QStringLiteral("印刷プレビュー(&V)"),
                              [this] { velmora::PrintPreviewChartClick(ShownChart(), this, prompter_); });
    PrintAction = item(MenuFile, QStringLiteral("印刷(&P)"),
                       [this] { velmora::PrintChartClick(ShownChart(), this, prompter_); });
    MenuGraph = MainMenu->addMenu(QStringLiteral("グラフ(&G)"));
    AxisSetAction = item(MenuGraph, QStringLiteral("軸の設定(&A)"), [this] { AxisSetClick(-1); });
    MenuCopy = MenuGraph->addMenu(QStringLiteral("画面コピー(&C)"));
    CopyMetafileAction = item(MenuCopy, QStringLiteral("メタファイル(&M)"),
                              [this] { velmora::CopyChartToClipboard(ShownChart(), true, prompter_); });
    CopyBitmapAction = item(MenuCopy, QStringLiteral("ビットマップ(&B)"),
                            [this] { velmora::CopyChartToClipboard(ShownChart(), false, prompter_); });
    // Saving and printing stay off until a run produces at least one curve.
    MenuFile->setEnabled(false);
}

// ---------------------------------------------------------------- modes and set-up

void TFrmSpectrum::ShowSpectrum() {
    Mode = mdSpectrum;
    ApplyMode();
    setWindowTitle(QStringLiteral("スペクトル解析"));
    // exec blocks until the dialog closes; showEvent resets the charts and menus first.
    exec();
}

void TFrmSpectrum::ShowCorrelation() {
    Mode = mdCorrelation;
    ApplyMode();
    setWindowTitle(QStringLiteral("自己・相互相関関数"));
    exec();
}

void TFrmSpectrum::ApplyMode() {
    const bool spectrumMode = Mode == mdSpectrum;
    Chart1->setVisible(spectrumMode);
    Chart2->setVisible(!spectrumMode);
    PageControl1->setTabVisible(PageControl1->indexOf(TabMethod), spectrumMode);
    PageControl1->setTabVisible(PageControl1->indexOf(TabOutput), spectrumMode);
    PageControl1->setTabVisible(PageControl1->indexOf(TabCorrelation), !spectrumMode);
    // Widget 2 of MethodPages is the lag page.
    QWidget* lagHome = spectrumMode ? MethodPages->widget(2) : TabCorrelation;
    if (PanelLag->parentWidget() != lagHome) {
        auto* box = qobject_cast<QBoxLayout*>(lagHome->layout());
        // Index 0 puts the lag panel at the top of the lag page; index 2 puts it after the two
        // checkboxes on the correlation tab and before its stretch. insertWidget reparents the
        // panel.
        box->insertWidget(spectrumMode ? 0 : 2, PanelLag);
    }
    // A point picked on the other chart means nothing here.
    ClearPick();
}

bool TFrmSpectrum::ItemsMatch() const {
    // Matches only when the count and every name agree in order.
    if (CheckListBox1->count() != shown_.ChannelCount()) return false;
    for (int i = 0; i < shown_.ChannelCount(); ++i)
        if (S(CheckListBox1->item(i)->text()) != shown_.Channel(i).Item) return false;
    return true;
}

void TFrmSpectrum::FillItems() {
    const int n = shown_.ChannelCount();
    // Updated in place and shortened: ticks of items that stay are kept.
    while (CheckListBox1->count() > n)
        delete CheckListBox1->takeItem(CheckListBox1->count() - 1);
    for (int i = 0; i < n; ++i) {
        const QString name = Q(shown_.Channel(i).Item);
        if (i < CheckListBox1->count()) {
            CheckListBox1->item(i)->setText(name);
            CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        } else {
            auto* it = new QListWidgetItem(name, CheckListBox1);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
        }
    }
    // The first item is ticked, so a run right after set-up has something to compute.
    if (n > 0) CheckListBox1->item(0)->setCheckState(Qt::Checked);
}

void TFrmSpectrum::Initialize() {
    // While updating_ is set, the setText calls below do not trigger RangeChange or CountChange;
    // the single RangeChange at the end then refills the derived edits.
    updating_ = true;
    ComboBoxTimeUnit->setCurrentIndex(kTimeUnitSec);
    const int size = shown_.SampleCount();
    Settings.NFirst = 0;
    Settings.NLast = size - 1;
    Settings.NStep = 1;
    EdtFirst->setText(QStringLiteral("1"));
    EdtLast->setText(QString::number(size));
    EditStep->setText(QStringLiteral("1"));
    RadioGroupWindow->SetItemIndex(numerics::wtRectangular);
    // Half the burst, 150 for 300 samples; the edit is rewritten by RefreshLag through the
    // RangeChange call below.
    Settings.Lag = size / 2;
    EditLag->setText(QString::number(Settings.Lag));
    if (!ItemsMatch()) FillItems();
    updating_ = false;
    RangeChange();
}

void TFrmSpectrum::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    NSeries = 0;
    MenuFile->setEnabled(false);
    // The edits are reset only when the channel list changed or the stored range ends past the
    // current burst; otherwise the previous range and ticks stay.
    if (!ItemsMatch() || Settings.NLast > shown_.SampleCount() - 1) {
        Initialize();
        if (Mode == mdCorrelation) {
            CheckBoxAutoCor->setChecked(true);
            EditLag->setText(QString::number(Settings.Lag));
        }
    }
    // Both charts are emptied on every show, matching NSeries 0 and the disabled File menu.
    ClearCurves(0);
    ClearCurves(1);
    TimeUnitChange();
    MethodChange();
    PageControl1->setCurrentWidget(TabData);
}

// ---------------------------------------------------------------- control logic

double TFrmSpectrum::CurrentDT0() const {
    // A header without a known unit: the interval is taken as it stands.
    if (static_cast<std::size_t>(sdf_.SampInterUnit) >= core::TimeUnitTable.size()) return sdf_.DT;
    return DT0(sdf_.DT, sdf_.SampInterUnit, ComboBoxTimeUnit->currentIndex());
}

void TFrmSpectrum::RangeChange() {
    if (updating_) return;
    const int first = IntOf(EdtFirst, INT_MIN), last = IntOf(EdtLast, INT_MIN),
              step = IntOf(EditStep, INT_MIN);
    // Incomplete edits are ignored and Settings keeps the last complete range.
    if (first == INT_MIN || last == INT_MIN || step < 1) return;
    Settings.NFirst = first - 1;
    Settings.NLast = last - 1;
    Settings.NStep = step;
    // Signals are blocked so the count edit does not call CountChange; the explicit call below
    // runs it once.
    EditSampleSize->blockSignals(true);
    EditSampleSize->setText(QString::number(CountND(Settings.NFirst, Settings.NLast, step)));
    EditSampleSize->blockSignals(false);
    CountChange();
}

void TFrmSpectrum::CountChange() {
    if (updating_) return;
    const int ND = IntOf(EditSampleSize, 0);
    if (ND == 0) return;
    // ND 300, step 2 and DT0 0.01 give dt 0.02, so Tmin 0.04, Tmax 6 and NT 150.
    const double dt = std::max(1, IntOf(EditStep, 1)) * CurrentDT0();
    const MemDefaults m = DefaultMem(ND, dt);
    // Any range or unit change rewrites the MEM edits, replacing values typed earlier.
    EdtTmax->setText(General7(m.Tmax));
    EdtTmin->setText(General7(m.Tmin));
    EdtNT->setText(QString::number(m.NT));
    RefreshLag();
}

void TFrmSpectrum::RefreshLag() {
    const int ND = IntOf(EditSampleSize, 0);
    // Also run by the optimal-lag toggle; an empty or zero count leaves the lag edit as it is.
    if (ND <= 0) return;
    EditLag->setText(QString::number(DefaultLag(ND, CheckBoxOptLag->isChecked())));
}

void TFrmSpectrum::TimeUnitChange() {
    const QString unit = ComboBoxTimeUnit->currentText();
    LabelTmin->setText(QStringLiteral("最小(") + unit + QStringLiteral(")："));
    LabelTmax->setText(QStringLiteral("最大(") + unit + QStringLiteral(")："));
    CountChange();
}

void TFrmSpectrum::MethodChange() {
    const int m = RadioGroupMethod->ItemIndex();
    // An index of -1 (nothing chosen) shows page 0.
    MethodPages->setCurrentIndex(std::max(0, m));
    MethodPages->widget(1)->setEnabled(m == anaMEMSpectrum);
    if (m == anaMEMSpectrum) {
        // The maximum-entropy spectrum has no Fourier amplitude.
        RadioGroupYAxis->SetItemIndex(yaSpectrum);
        RadioGroupYAxis->setEnabled(false);
        YAxisChange();
    } else {
        RadioGroupXAxis->setEnabled(true);
        RadioGroupYAxis->setEnabled(true);
    }
}

void TFrmSpectrum::YAxisChange() {
    // The amplitude view forces the rectangular window and locks the window choice.
    if (RadioGroupYAxis->ItemIndex() == yaAmplitude) {
        RadioGroupWindow->SetItemIndex(numerics::wtRectangular);
        RadioGroupWindow->setEnabled(false);
    } else {
        RadioGroupWindow->setEnabled(true);
    }
}

void TFrmSpectrum::XAxisChange() {
    const int x = RadioGroupXAxis->ItemIndex();
    // This only enables the window choice; the period axis leaves it as it is.
    if (x == xaFrequency || x == xaAngularFrequency) RadioGroupWindow->setEnabled(true);
}

// ---------------------------------------------------------------- curves

void TFrmSpectrum::ClearCurves(int chart) {
    // Graphs are emptied, hidden and taken off the legend but kept for reuse by AddSpectLine.
    for (QCPGraph* g : graphs_[chart]) {
        g->data()->clear();
        g->setVisible(false);
        g->removeFromLegend();
    }
    for (velmora::TLineSeries& s : SpectLine[chart]) {
        s.X.clear();
        s.Y.clear();
        s.Active = false;
    }
    // The pick is cleared only when the emptied chart is the one of the current mode.
    if (chart == Mode) ClearPick();
    (chart == 0 ? Chart1 : Chart2)->replot();
}

void TFrmSpectrum::AddSpectLine(int chart, int n, const std::string& title) {
    QCustomPlot* c = chart == 0 ? Chart1 : Chart2;
    // n is 1-based; missing graphs and their series are created up to n, coloured by creation
    // index, so a reused graph keeps its colour.
    while (static_cast<int>(graphs_[chart].size()) < n) {
        const int k = static_cast<int>(graphs_[chart].size());
        QCPGraph* g = c->addGraph();
        g->setPen(QPen(kPalette[k % 10], 1));
        graphs_[chart].push_back(g);
        SpectLine[chart].emplace_back();
    }
    // Curve n occupies graph and series n - 1.
    QCPGraph* g = graphs_[chart][static_cast<std::size_t>(n - 1)];
    g->setVisible(true);
    g->setName(Q(title));
    g->addToLegend();
    velmora::TLineSeries& s = SpectLine[chart][static_cast<std::size_t>(n - 1)];
    s.Active = true;
    s.Title = title;
}

void TFrmSpectrum::DrawCurve(int chart, int k, ResultCurve&& c) {
    velmora::TLineSeries& s = SpectLine[chart][static_cast<std::size_t>(k)];
    s.X = std::move(c.X);
    s.Y = std::move(c.Y);
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(s.X.size()));
    bool sorted = true;
    for (std::size_t i = 0; i < s.X.size(); ++i) {
        // Points with a NaN x are dropped; a NaN y is kept as a point, which the chart draws as a
        // break.
        if (std::isnan(s.X[i])) continue;
        // The period axis gives falling x values, so sorted turns false and the data container
        // sorts the points itself.
        if (!points.isEmpty() && s.X[i] < points.back().key) sorted = false;
        points.append(QCPGraphData(s.X[i], s.Y[i]));
    }
    graphs_[chart][static_cast<std::size_t>(k)]->data()->set(points, sorted);
}

void TFrmSpectrum::RemoveAllCurves() {
    ClearCurves(0);
    ClearCurves(1);
    NSeries = 0;
    MenuFile->setEnabled(false);
}

// ---------------------------------------------------------------- calculation

void TFrmSpectrum::BitBtnCalClick() {
    GuardedCall(prompter_, [&] {
        // A copy, so Settings stays untouched when the input is refused.
        SpectrumSettings s = Settings;
        s.Mode = Mode;
        s.Method = static_cast<TanaKindSpectrum>(std::max(0, RadioGroupMethod->ItemIndex()));
        s.WindowType = std::max(0, RadioGroupWindow->ItemIndex());
        s.RemoveTrend = CheckBoxTrend->isChecked();
        s.XAxis = static_cast<TXAxis>(std::max(0, RadioGroupXAxis->ItemIndex()));
        s.YAxis = static_cast<TYAxis>(std::max(0, RadioGroupYAxis->ItemIndex()));
        static const numerics::TSmoothingSpec kinds[] = {numerics::TSmoothingSpec::ssNon,
                                                         numerics::TSmoothingSpec::ssRect,
                                                         numerics::TSmoothingSpec::ssTriangle};
        // Clamping maps an unset index of -1 to no smoothing.
        s.SmoothingType = kinds[std::clamp(RadioGroupSmoothing->ItemIndex(), 0, 2)];
        s.MAwidth = IntOf(EditMAWidth, 3);
        s.TimeUnit = ComboBoxTimeUnit->currentIndex();
        s.DT0 = CurrentDT0();
        s.AutoCorrelation = CheckBoxAutoCor->isChecked();
        s.CrossCorrelation = CheckBoxCrossCor->isChecked();
        const InputTexts texts{S(EdtFirst->text()), S(EdtLast->text()), S(EditStep->text()),
                               S(EditLag->text()),  S(EdtTmin->text()), S(EdtTmax->text()),
                               S(EdtNT->text())};
        // The range is checked against the shown burst's sample count.
        const std::string error = ReadInput(texts, shown_.SampleCount(), s);
        if (!error.empty()) {
            prompter_.MessageDlg(error, core::MsgType::Error, core::Buttons::Ok);
            return;
        }
        std::vector<int> ticked;
        std::vector<std::string> items;
        for (int i = 0; i < CheckListBox1->count(); ++i) {
            items.push_back(S(CheckListBox1->item(i)->text()));
            if (CheckListBox1->item(i)->checkState() == Qt::Checked) ticked.push_back(i);
        }
        // Nothing ticked: the curves on the chart stay.
        if (ticked.empty()) {
            prompter_.MessageDlg(kNoItemTicked, core::MsgType::Error, core::Buttons::Ok);
            CheckListBox1->setFocus();
            return;
        }
        // Settings is committed only after the input and tick checks pass.
        Settings = s;
        const int chart = Mode;
        // The chart of this mode is cleared before the run, so a refused lag below leaves it
        // empty.
        ClearCurves(chart);
        NSeries = 0;
        MenuFile->setEnabled(false);
        // Each read fills the whole burst; LoadChannel then picks the analysed samples.
        const ReadChannel read = [this](int ich, std::vector<double>& v) {
            const int n = shown_.SampleCount();
            v.resize(static_cast<std::size_t>(std::max(0, n)));
            if (n > 0) shown_.StoreData(ich, 0, n - 1, v);
        };
        StatusPanels[0]->setText(QStringLiteral("ただいま計算中...."));
        // Lets the status text paint before the long computation while excluding clicks and keys.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Its destructor clears the status text on every way out of this lambda, returns included.
        struct StatusClear {
            QLabel* panel;
            ~StatusClear() { panel->clear(); }
        } clear{StatusPanels[0]};

        RunResult r;
        if (Mode == mdSpectrum) {
            const TrendRemover trend = [this](int ND, std::span<double> d) {
                // Without the method menu, trend removal reports failure and the channel gets the
                // missing-value message.
                return FrmMethodMenu && FrmMethodMenu->Engine().RemoveTrend2(ND, d);
            };
            r = CalSpectrum(s, ticked, items, read, trend, prompter_, Progress, &work_,
                            [this](int ich) { return static_cast<double>(shown_.Channel(ich).A); });
            if (r.Refused) {
                EditLag->setFocus();
                return;
            }
            // The CSV heading is taken from this value whichever mode the saved chart is in.
            LastSpectrumMethod = s.Method;
        } else {
            r = CalCorrelation(s, ticked, items, read);
        }
        for (ResultCurve& c : r.Curves) {
            ++NSeries;
            // NSeries is 1-based for AddSpectLine, and NSeries - 1 is the slot DrawCurve fills.
            AddSpectLine(chart, NSeries, c.Title);
            DrawCurve(chart, NSeries - 1, std::move(c));
        }
        QCustomPlot* plot = ShownChart();
        plot->xAxis->setLabel(Q(r.BottomTitle));
        plot->yAxis->setLabel(Q(r.LeftTitle));
        // rescaleAxes(true) fits only visible graphs, so hidden reused ones do not stretch the
        // axes.
        if (NSeries > 0) plot->rescaleAxes(true);
        plot->replot();
        MenuFile->setEnabled(NSeries > 0);
    });
}

// ---------------------------------------------------------------- read-out

void TFrmSpectrum::ClearPick() {
    if (StatusPanels[0]) StatusPanels[0]->clear();
    // A pick at x 0 means none; DrawCross then hides the cross.
    PrePos = QPoint(0, 0);
    DrawCross();
}

void TFrmSpectrum::DrawCross() {
    for (int c = 0; c < 2; ++c) {
        // The cross shows only on the chart of the current mode, and only while a pick is set.
        const bool on = PrePos.x() != 0 && c == Mode;
        for (QCPItemLine* line : cross_[c])
            line->setVisible(on);
        if (on) {
            const double x = PrePos.x(), y = PrePos.y();
            cross_[c][0]->start->setCoords(x - 10, y);
            cross_[c][0]->end->setCoords(x + 10, y);
            cross_[c][1]->start->setCoords(x, y - 10);
            cross_[c][1]->end->setCoords(x, y + 10);
        }
        (c == 0 ? Chart1 : Chart2)->layer(QStringLiteral("overlay"))->replot();
    }
}

void TFrmSpectrum::ChartMouseMove(const QPoint& pos) {
    QCustomPlot* chart = ShownChart();
    const QRect r = chart->axisRect()->rect();
    // Strict comparisons leave the rect's border outside.
    const bool inside =
        pos.x() > r.left() && pos.x() < r.right() && pos.y() > r.top() && pos.y() < r.bottom();
    velmora::PickResult pick;
    if (inside)
        pick = velmora::FindNearestPoint(SpectLine[Mode], NSeries, PixelAxisOf(chart->xAxis),
                                         PixelAxisOf(chart->yAxis), PixelAxisOf(chart->yAxis2), pos.x(),
                                         pos.y());
    if (!pick.Found()) {
        if (PrePos.x() != 0) ClearPick();
        return;
    }
    const velmora::TLineSeries& s = SpectLine[Mode][static_cast<std::size_t>(pick.Curve)];
    StatusPanels[0]->setText(QStringLiteral("x=") + General7(s.X[pick.Point]) + QStringLiteral(", y=") +
                             General7(s.Y[pick.Point]));
    // The cross is centred on the point's pixel position, not on the mouse.
    PrePos = QPoint(pick.Px, pick.Py);
    DrawCross();
}

void TFrmSpectrum::mousePressEvent(QMouseEvent* e) {
    // A click on the bare form removes every result curve.
    if (e->button() == Qt::LeftButton) RemoveAllCurves();
    QDialog::mousePressEvent(e);
}

// ---------------------------------------------------------------- outputs

void TFrmSpectrum::AxisSetClick(int axis) {
    if (!axisSet_) return;
    // The dialog is pointed at this window's chart for the call and reset to the time-series chart
    // after it returns.
    axisSet_->idChart = Mode == mdSpectrum ? chSpectrum : chCorrelation;
    GuardedCall(prompter_, [&] { axisSet_->Execute(axis); });
    // Other callers open the dialog on the main chart without choosing.
    axisSet_->idChart = chTimeSeries;
    ShownChart()->replot();
}

void TFrmSpectrum::SaveDataClick() {
    // Nothing to save until a run has drawn a curve.
    if (NSeries <= 0) return;
    std::optional<std::string> chosen;
    // When set, ExecuteSaveDataDialog replaces the file dialog; an empty optional cancels the
    // save.
    if (ExecuteSaveDataDialog) {
        chosen = ExecuteSaveDataDialog();
    } else {
        const QString f = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                       QStringLiteral("カンマ区切りファイル(*.csv)"));
        if (!f.isEmpty()) chosen = S(f);
    }
    if (!chosen) return;
    // Whatever name is chosen, the extension becomes .csv.
    const std::string path = CsvFileName(*chosen);
    GuardedCall(prompter_, [&] {
        std::vector<ResultCurve> curves;
        for (int k = 0; k < NSeries && k < static_cast<int>(SpectLine[Mode].size()); ++k) {
            const velmora::TLineSeries& s = SpectLine[Mode][static_cast<std::size_t>(k)];
            curves.push_back({s.Title, s.X, s.Y});
        }
        QCustomPlot* chart = ShownChart();
        const auto range =
            VisibleRange(curves.front().X, chart->xAxis->range().lower, chart->xAxis->range().upper);
        const std::vector<std::string> lines =
            CsvLines(MethodName(LastSpectrumMethod), S(chart->yAxis->label()), inputFile_,
                     S(chart->xAxis->label()), curves, range ? range->first : 1, range ? range->second : 0);
        WriteCsv(path, lines);
    });
}

void TFrmSpectrum::SaveImageClick() {
    const std::optional<velmora::ChosenImageFile> f =
        ExecuteSaveImageDialog ? ExecuteSaveImageDialog()
                               : velmora::ChooseChartImageFile(this, ImageBaseName(inputFile_));
    if (f) velmora::SaveChosenChartImage(ShownChart(), *f, prompter_);
}
