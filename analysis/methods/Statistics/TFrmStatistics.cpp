/*
 * Builds and runs the statistics dialog: a chart on the left, data and graph settings on one pair
 * of tabs, and three analysis tabs whose index is also the calculation kind. Every run goes
 * through ExecCalculation. It reads and checks the range, bounds and graph settings, loads the
 * chosen channel through LoadStatData and hands the kept values to BasicStatistics, AnalyseWaves
 * or CalOccurrence, each of which draws through Draw. While the form sets its own widgets, the
 * quiet_ flag stops tab and radio handlers from starting a run. The wave results sit in a
 * TWaveTable shown through WaveModel, and every change to that table is wrapped in a model reset.
 */
#include "analysis/methods/Statistics/TFrmStatistics.h"

#include "analysis/main/ChartOutput.h"

#include "analysis/numerics/PeakStat.h"
#include "analysis/numerics/Statistics.h"
#include "analysis/numerics/WaveMethodChoice.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/OverwriteQuestion.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridCopyMenu.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"
#include "platform/GuiGuard.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using coreui::Q;
using coreui::S;

namespace {

// Both arrays follow the tab order of PageControl2, which is also the order of TCalKind, so a tab
// index picks both a caption and a help topic.
const char* const kTabCaptions[3] = {"基本統計量", "波形処理", "出現確率"};
const char* const kHelpTopics[3] = {"BasicCal", "WaveFormAna", "OccurrenceProb"};

QLineEdit* ReadOnlyEdit() {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

// Ticks at every step (a class width, say) as long as their labels fit
// side by side on the axis; where they do not, at every second, third ...
// one, so that no label runs into the next on a small window.
class FittingFixedTicker final : public QCPAxisTickerFixed {
  public:
    explicit FittingFixedTicker(QCPAxis* axis) : axis_(axis) {}

  protected:
    // Worked example: a class width of 0.5 over a range of 0 to 20 gives 40 ticks. With 400 pixels
    // of room and labels 40 pixels wide including the gap, 10 labels fit, so the step becomes 0.5
    // × ceil(40 / 10) = 2.
    double getTickStep(const QCPRange& range) override {
        const double step = tickStep();
        const bool across = axis_->orientation() == Qt::Horizontal;
        const int room = across ? axis_->axisRect()->width() : axis_->axisRect()->height();
        if (step <= 0 || room <= 0) return step; // not laid out yet
        const QFontMetrics fm(axis_->tickLabelFont());
        // A vertical axis needs only the font height per label. A horizontal one measures the
        // widest of three sample labels, formed in the axis's own number format and precision.
        int label = fm.height();
        if (across) {
            const QString format = axis_->numberFormat();
            // Without a number format 'g' is used; otherwise only the first character of the
            // format string is passed to QLocale::toString.
            const char f = format.isEmpty() ? 'g' : format.at(0).toLatin1();
            const QLocale& locale = axis_->parentPlot()->locale();
            for (const double v : {range.lower, range.upper, range.lower + step})
                label =
                    std::max(label, fm.horizontalAdvance(locale.toString(v, f, axis_->numberPrecision())));
        }
        label += 2 * fm.horizontalAdvance(QLatin1Char('0')); // a gap between labels
        const double ticks = range.size() / step;
        // room / label is integer division. The max with 1 keeps the divisor from being zero even
        // when a single label is wider than the whole axis.
        const double fitting = std::max(1, room / label);
        // The max with 1.0 keeps the result from going below the set step, so ticks only ever thin
        // out by whole multiples and stay on the step's grid.
        return step * std::max(1.0, std::ceil(ticks / fitting));
    }

  private:
    QCPAxis* axis_;
};

// Fixed ticks only where they stay few; otherwise the chart's own.
void ApplyAxis(QCPAxis* axis, const numerics::TAxisRange& r) {
    // An empty or inverted range leaves the axis range unchanged; ClearChart sets it to 0..1
    // before every draw.
    if (r.Max > r.Min) axis->setRange(r.Min, r.Max);
    // Example: a range of 0..100 with increment 5 gives 20 ticks and gets the fixed ticker.
    // Increment 1 gives 100 ticks and falls back to the automatic ticker, as does any increment of
    // zero or below.
    if (r.Increment > 0 && (r.Max - r.Min) / r.Increment <= 40) {
        auto ticker = QSharedPointer<FittingFixedTicker>::create(axis);
        ticker->setTickStep(r.Increment);
        // ssNone keeps the step at exactly the increment, so ticks fall on class edges;
        // FittingFixedTicker only multiplies it.
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        axis->setTicker(ticker);
    } else {
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
}

} // namespace

// The wave table as a model: the first row of the table is the header row,
// cells are formed when the view asks for them.
class TFrmStatistics::WaveModel : public QAbstractTableModel {
  public:
    // The model holds a reference, so the table must outlive it; both are members of the form.
    explicit WaveModel(statwin::TWaveTable& t) : t_(t) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // Row 0 of TWaveTable is its header, so the model shows RowCount() - 1 data rows and reads
        // view row r from table row r + 1. The max with 0 covers a table without even a header.
        return parent.isValid() ? 0 : std::max(0, t_.RowCount() - 1);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : t_.ColCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return Q(t_.Cell(index.column(), index.row() + 1));
    }
    // The horizontal header comes from table row 0. The vertical header numbers rows from 1,
    // although BuildAnalysisTabs hides it.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return Q(t_.Cell(section, 0));
        return QString::number(section + 1);
    }
    // Every change to the table must go through Reset, so that the view never asks for cells of
    // rows that the change removed or reordered.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

  private:
    statwin::TWaveTable& t_;
};

// The form keeps references to shown, sdf and waveProcess, so they must outlive it. The build
// helpers must run before the connect loop below, because that loop uses edits they create.
TFrmStatistics::TFrmStatistics(const velmora::ShownSeries& shown, const core::SDFdata& sdf,
                               numerics::TWaveProcessing& waveProcess, QWidget* parent)
    : QDialog(parent), WaveProcess(waveProcess), shown_(shown), sdf_(sdf) {
    setObjectName("FrmStatistics");
    resize(1000, 640);
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body, 1);

    Chart1 = new QCustomPlot;
    Chart1->setObjectName("Chart1");
    Chart1->setMinimumSize(420, 360);
    Chart1->legend->setVisible(false);
    // The inserted row above the axis rect holds the chart title in row 0.
    Chart1->plotLayout()->insertRow(0);
    ChartTitle = new QCPTextElement(Chart1, QString(), QFont(font().family(), 10, QFont::Bold));
    Chart1->plotLayout()->addElement(0, 0, ChartTitle);
    Series1 = new QCPBars(Chart1->xAxis, Chart1->yAxis);
    // wtPlotCoords gives bar widths in axis units, so the distribution's BarWidth can equal a
    // class width.
    Series1->setWidthType(QCPBars::wtPlotCoords);
    Series1->setPen(QPen(Qt::black));
    Series1->setBrush(QColor(0x80, 0x80, 0xff));
    // Series2 draws the line of the distribution and Series3 its points; Draw fills them from
    // LineX/LineY and PointX/PointY.
    Series2 = Chart1->addGraph();
    Series2->setPen(QPen(Qt::red, 1));
    Series3 = Chart1->addGraph();
    Series3->setLineStyle(QCPGraph::lsNone);
    Series3->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::red, Qt::red, 3));
    body->addWidget(Chart1, 1);

    auto* right = new QVBoxLayout;
    body->addLayout(right);
    auto* tools = new QHBoxLayout;
    ToolButtonSave = new QPushButton(Q("グラフデータの保存"));
    ToolButtonPrint = new QPushButton(Q("グラフの印刷"));
    ToolButtonRun = new QPushButton(Q("計算の実行"));
    ToolButtonHelp = new QPushButton(Q("ヘルプ"));
    for (QPushButton* b : {ToolButtonSave, ToolButtonPrint, ToolButtonRun, ToolButtonHelp}) {
        // With autoDefault off, Enter in an edit does not press a toolbar button. Enter in chosen
        // edits is bound to the run instead.
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    right->addLayout(tools);

    PageControl1 = new QTabWidget;
    auto* dataPage = new QWidget;
    auto* graphPage = new QWidget;
    PageControl1->addTab(dataPage, Q("データ"));
    PageControl1->addTab(graphPage, Q("グラフ"));
    BuildDataTab(dataPage);
    BuildGraphTab(graphPage);
    right->addWidget(PageControl1);
    // PageControl2 must exist before BuildAnalysisTabs, which adds its three tabs.
    PageControl2 = new QTabWidget;
    BuildAnalysisTabs();
    right->addWidget(PageControl2, 1);

    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel;
    StatusPanel1 = new QLabel;
    StatusPanel0->setFixedWidth(200);
    StatusPanel1->setFixedWidth(200);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    top->addWidget(StatusBar1);

    // ToolButtonSaveClick calls this and stops on an empty name, so a cancelled dialog saves
    // nothing.
    ExecuteSaveDialog = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(),
                                            coreui::QtFileFilter("カンマ区切りファイル (*.csv)|*.csv"));
    };

    connect(ToolButtonRun, &QPushButton::clicked, this, [this] { ExecCalculation(); });
    // Enter in a range or bound runs the calculation, so that an entry the
    // run cannot read is refused instead of passing unnoticed.
    for (QLineEdit* e :
         {EditFirst, EditLast, EditNStep, EditThresholdMin, EditThresholdMax, EditMinLimit, EditMaxLimit})
        connect(e, &QLineEdit::returnPressed, this, [this] { ExecCalculation(); });
    connect(ToolButtonSave, &QPushButton::clicked, this, [this] { ToolButtonSaveClick(); });
    connect(ToolButtonPrint, &QPushButton::clicked, this, [this] { PrintGraph(); });
    connect(ToolButtonHelp, &QPushButton::clicked, this, [this] { ToolButtonHelpClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { PageControl1Change(i); });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int i) { PageControl2Change(i); });
    // The window title is the caption of the current analysis tab.
    SetCaption();
}

TFrmStatistics::~TFrmStatistics() = default;

void TFrmStatistics::BuildDataTab(QWidget* page) {
    auto* g = new QGridLayout(page);
    ComboBoxItem = new QComboBox;
    ComboBoxItem->setMinimumWidth(160);
    g->addWidget(new QLabel(Q("項目：")), 0, 0);
    g->addWidget(ComboBoxItem, 0, 1, 1, 2);
    CheckBoxAllData = new QCheckBox(Q("全データ"));
    // Starting with all data checked keeps the range and bound edits disabled until the user
    // unchecks it.
    CheckBoxAllData->setChecked(true);
    g->addWidget(CheckBoxAllData, 0, 3);

    auto intEdit = [](const char* name) {
        auto* e = new QLineEdit(QStringLiteral("1"));
        e->setObjectName(name);
        // The validator admits only whole numbers from 1 upward. The upper limit against the
        // sample count is left to CheckRange at run time.
        e->setValidator(new QIntValidator(1, 2147483647, e));
        e->setMaximumWidth(90);
        return e;
    };
    EditFirst = intEdit("EditFirst");
    EditLast = intEdit("EditLast");
    EditNStep = intEdit("EditNStep");
    EditTimeFirst = ReadOnlyEdit();
    EditTimeLast = ReadOnlyEdit();
    EditTimeFirst->setMinimumWidth(180);
    EditTimeLast->setMinimumWidth(180);
    ScrollBarFirst = new QScrollBar(Qt::Horizontal);
    ScrollBarLast = new QScrollBar(Qt::Horizontal);
    ScrollBarStep = new QScrollBar(Qt::Horizontal);
    // The range stays 1..1 until Initialize sets it to the sample count.
    for (QScrollBar* b : {ScrollBarFirst, ScrollBarLast, ScrollBarStep}) {
        b->setRange(1, 1);
        b->setMinimumWidth(80);
    }
    g->addWidget(new QLabel(Q("最初：")), 1, 0);
    g->addWidget(EditFirst, 1, 1);
    g->addWidget(ScrollBarFirst, 1, 2);
    g->addWidget(EditTimeFirst, 1, 3);
    g->addWidget(new QLabel(Q("最後：")), 2, 0);
    g->addWidget(EditLast, 2, 1);
    g->addWidget(ScrollBarLast, 2, 2);
    g->addWidget(EditTimeLast, 2, 3);
    g->addWidget(new QLabel(Q("ステップ数：")), 3, 0);
    g->addWidget(EditNStep, 3, 1);
    g->addWidget(ScrollBarStep, 3, 2);

    auto* range = new QHBoxLayout;
    EditThresholdMin = new QLineEdit;
    EditThresholdMax = new QLineEdit;
    range->addWidget(EditThresholdMin);
    range->addWidget(new QLabel(Q("～")));
    range->addWidget(EditThresholdMax);
    g->addWidget(new QLabel(Q("値の範囲：")), 4, 0);
    g->addLayout(range, 4, 1, 1, 3);
    g->setRowStretch(5, 1);

    connect(CheckBoxAllData, &QCheckBox::clicked, this, [this] { CheckBoxAllDataClick(); });
    connect(EditFirst, &QLineEdit::textChanged, this, [this] { EditFirstChange(); });
    connect(EditLast, &QLineEdit::textChanged, this, [this] { EditLastChange(); });
    // The step edit has no time field, so it moves its scroll bar here directly. A value outside
    // the bar's range leaves the bar where it is, and the blocker stops the bar from writing the
    // text back.
    connect(EditNStep, &QLineEdit::textChanged, this, [this] {
        const int v = core::StrToIntDef(S(EditNStep->text()), 0);
        if (v >= ScrollBarStep->minimum() && v <= ScrollBarStep->maximum()) {
            const QSignalBlocker block(ScrollBarStep);
            ScrollBarStep->setValue(v);
        }
    });
    // A scroll bar move writes its edit, and the edit's textChanged then updates the time field.
    // The edits block the bar's signals when they move it, so the two never loop.
    connect(ScrollBarFirst, &QScrollBar::valueChanged, this,
            [this](int v) { EditFirst->setText(QString::number(v)); });
    connect(ScrollBarLast, &QScrollBar::valueChanged, this,
            [this](int v) { EditLast->setText(QString::number(v)); });
    connect(ScrollBarStep, &QScrollBar::valueChanged, this,
            [this](int v) { EditNStep->setText(QString::number(v)); });
}

void TFrmStatistics::BuildGraphTab(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    auto* row1 = new QHBoxLayout;
    QStringList kinds;
    for (const char* k : numerics::kGraphKindCaptions)
        kinds << Q(k);
    RadioGroupGraphKind = new TRadioGroup(Q("グラフの種類"), kinds);
    RadioGroupGraphKind->SetItemIndex(numerics::gkHistogram);
    RadioGroupYAxis = new TRadioGroup(Q("縦軸の表示"), {Q("度数"), Q("相対頻度"), Q("百分率")});
    RadioGroupYAxis->SetItemIndex(1);
    row1->addWidget(RadioGroupGraphKind);
    row1->addWidget(RadioGroupYAxis);
    v->addLayout(row1);

    GroupBoxClass = new QGroupBox(Q("級設定"));
    auto* cg = new QHBoxLayout(GroupBoxClass);
    RadioGroupClass = new TRadioGroup(QString(), {Q("自動"), Q("手動")});
    RadioGroupClass->SetItemIndex(0);
    auto* cf = new QFormLayout;
    EditClassStart = new QLineEdit;
    EditClassWidth = new QLineEdit;
    cf->addRow(Q("始点："), EditClassStart);
    cf->addRow(Q("級幅："), EditClassWidth);
    cg->addWidget(RadioGroupClass);
    cg->addLayout(cf);
    v->addWidget(GroupBoxClass);

    CheckBoxPlotMedium = new QCheckBox(Q("同値は中間点のみ出力"));
    v->addWidget(CheckBoxPlotMedium);

    GroupBoxPlottingPosition = new QGroupBox(Q("Fi = (i-α)/(n+β)"));
    auto* pp = new QHBoxLayout(GroupBoxPlottingPosition);
    Editalpha_PP = new QLineEdit;
    Editbeta_PP = new QLineEdit;
    CheckBoxPlottingPosition = new QCheckBox(Q("デフォルト値"));
    CheckBoxPlottingPosition->setChecked(true);
    pp->addWidget(new QLabel(Q("α=")));
    pp->addWidget(Editalpha_PP);
    pp->addWidget(new QLabel(Q("β=")));
    pp->addWidget(Editbeta_PP);
    pp->addWidget(CheckBoxPlottingPosition);
    v->addWidget(GroupBoxPlottingPosition);

    RadioGroupLocationScale = new TRadioGroup(Q("分布の位置とスケール"), {Q("meanとSD"), Q("medianとMAD")});
    RadioGroupLocationScale->SetItemIndex(0);
    v->addWidget(RadioGroupLocationScale);
    v->addStretch();

    connect(RadioGroupGraphKind, &TRadioGroup::Clicked, this, [this](int) { RadioGroupGraphKindClick(); });
    // A new y-axis choice redraws at once, unless the form is being set up.
    connect(RadioGroupYAxis, &TRadioGroup::Clicked, this, [this](int) {
        if (!quiet_) ExecCalculation();
    });
    // Class start and width can be edited only for manual classes (index 1); both start disabled
    // at the end of this method.
    connect(RadioGroupClass, &TRadioGroup::Clicked, this, [this](int i) {
        EditClassStart->setEnabled(i == 1);
        EditClassWidth->setEnabled(i == 1);
    });
    connect(CheckBoxPlottingPosition, &QCheckBox::clicked, this, [this] { SetPlottingPositionDefaults(); });
    // quiet_ lets RadioGroupGraphKindClick lay out the controls for the histogram without running
    // a calculation before the form is shown.
    quiet_ = true;
    RadioGroupGraphKindClick();
    quiet_ = false;
    EditClassStart->setEnabled(false);
    EditClassWidth->setEnabled(false);
}

void TFrmStatistics::BuildAnalysisTabs() {
    auto* basic = new QWidget;
    auto* bv = new QVBoxLayout(basic);
    StringGridBasicStatistics = new TStringGrid;
    StringGridBasicStatistics->setObjectName("StringGridBasicStatistics");
    StringGridBasicStatistics->SetColCount(2);
    // There is one row per caption, with the captions in the fixed first column. BasicStatistics
    // writes the values into column 1.
    StringGridBasicStatistics->SetRowCount(static_cast<int>(statwin::BasicStatCaptions.size()));
    StringGridBasicStatistics->SetFixedRows(0);
    StringGridBasicStatistics->SetFixedCols(1);
    for (std::size_t r = 0; r < statwin::BasicStatCaptions.size(); ++r)
        StringGridBasicStatistics->SetCell(0, static_cast<int>(r), Q(statwin::BasicStatCaptions[r]));
    StringGridBasicStatistics->setItemDelegate(NewMarkedCellDelegate(*StringGridBasicStatistics));
    AutoSizeGridColumns(*StringGridBasicStatistics);
    coreui::AttachGridCopyMenu(StringGridBasicStatistics);
    bv->addWidget(StringGridBasicStatistics);
    PageControl2->addTab(basic, Q(kTabCaptions[0]));

    auto* wave = new QWidget;
    auto* wv = new QVBoxLayout(wave);
    auto* wr = new QHBoxLayout;
    RadioGroupWaveAnaOutputItem =
        new TRadioGroup(Q("グラフ出力"), {Q("全振幅"), Q("片振幅（最大値）"), Q("RMS値"), Q("周期")});
    RadioGroupWaveAnaOutputItem->SetItemIndex(0);
    wr->addWidget(RadioGroupWaveAnaOutputItem);
    auto* wf = new QFormLayout;
    BitBtn3 = new QPushButton(Q("計算方法"));
    BitBtn3->setAutoDefault(false);
    EditNw = ReadOnlyEdit();
    EditZeroLevel = ReadOnlyEdit();
    wf->addRow(BitBtn3);
    wf->addRow(Q("有効波数："), EditNw);
    wf->addRow(Q("基準値："), EditZeroLevel);
    wr->addLayout(wf);
    wv->addLayout(wr);
    CheckBoxShowIndWaves = new QCheckBox(Q("個々波の諸元を表に出力"));
    wv->addWidget(CheckBoxShowIndWaves);
    // A view on a model rather than a string grid, so only the cells in sight are formed even for
    // a very large wave table.
    StringGridWaveAnaResults = new QTableView;
    StringGridWaveAnaResults->setObjectName("StringGridWaveAnaResults");
    waveModel_ = std::make_unique<WaveModel>(waveTable_);
    StringGridWaveAnaResults->setModel(waveModel_.get());
    StringGridWaveAnaResults->verticalHeader()->hide();
    // Fixed row heights spare the view measuring every row.
    StringGridWaveAnaResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridWaveAnaResults->verticalHeader()->setDefaultSectionSize(20);
    StringGridWaveAnaResults->horizontalHeader()->setSectionsClickable(true);
    // Resizing to contents looks at only 100 rows per column, which bounds the cost of
    // resizeColumnsToContents after a large analysis.
    StringGridWaveAnaResults->horizontalHeader()->setResizeContentsPrecision(100);
    StringGridWaveAnaResults->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGridWaveAnaResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    coreui::AttachGridCopyMenu(StringGridWaveAnaResults);
    wv->addWidget(StringGridWaveAnaResults, 1);
    PageControl2->addTab(wave, Q(kTabCaptions[1]));

    auto* prob = new QWidget;
    auto* pv = new QVBoxLayout(prob);
    auto* cond = new QHBoxLayout;
    EditMinLimit = new QLineEdit;
    EditMaxLimit = new QLineEdit;
    cond->addWidget(EditMinLimit);
    cond->addWidget(new QLabel(Q("≦ x ＜")));
    cond->addWidget(EditMaxLimit);
    pv->addLayout(cond);
    auto* pf = new QFormLayout;
    EditProb = ReadOnlyEdit();
    EditFreq = ReadOnlyEdit();
    EditDurationTime = ReadOnlyEdit();
    pf->addRow(Q("確率（相対頻度）："), EditProb);
    pf->addRow(Q("頻度："), EditFreq);
    pf->addRow(Q("平均持続測点数："), EditDurationTime);
    pv->addLayout(pf);
    pv->addStretch();
    PageControl2->addTab(prob, Q(kTabCaptions[2]));

    connect(RadioGroupWaveAnaOutputItem, &TRadioGroup::Clicked, this, [this](int) {
        if (!quiet_) ExecCalculation();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // A header click sorts inside a model reset so the view reloads in the new order. SortByColumn
    // does nothing for the last column or the class table.
    connect(StringGridWaveAnaResults->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { waveModel_->Reset([&] { waveTable_.SortByColumn(col); }); });
}

// ---------------------------------------------------------------- showing

void TFrmStatistics::ShowOn(statwin::TCalKind kind) {
    // isCalKind is set before the tab changes, because PageControl2Change under quiet_ returns
    // without setting it or running a calculation. exec then blocks until the dialog closes, and
    // showEvent resets the form first.
    isCalKind = kind;
    quiet_ = true;
    PageControl2->setCurrentIndex(kind);
    quiet_ = false;
    SetCaption();
    exec();
}

void TFrmStatistics::ProcessBasicStat() {
    ShowOn(statwin::calBasic);
}
void TFrmStatistics::ProcessPeak() {
    ShowOn(statwin::calPeak);
}
void TFrmStatistics::ProcessProb() {
    ShowOn(statwin::calProb);
}

void TFrmStatistics::SetCaption() {
    setWindowTitle(PageControl2->tabText(PageControl2->currentIndex()));
}

void TFrmStatistics::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a non-spontaneous show, such as the one from exec, resets the form. A show that the
    // window system sends on its own keeps the results as they are.
    if (!e->spontaneous()) FormShow();
}

void TFrmStatistics::hideEvent(QHideEvent* e) {
    // The wave-method window closes together with this one.
    if (FrmPeakStat) FrmPeakStat->Close();
    QDialog::hideEvent(e);
}

void TFrmStatistics::FormShow() {
    // Every result, edit and chart is cleared, and the item list and graph kind are reset under
    // quiet_, so none of these changes starts a run.
    quiet_ = true;
    Initialize();
    EditClassStart->clear();
    EditClassWidth->clear();
    EditProb->clear();
    EditFreq->clear();
    EditDurationTime->clear();
    waveModel_->Reset([this] { waveTable_.Clear(); });
    EditNw->clear();
    // A zero level the analysis took as the mean was the last record's.
    if (!WaveProcess.SetZeroLevel) EditZeroLevel->clear();
    for (int r = 0; r < StringGridBasicStatistics->RowCount(); ++r)
        StringGridBasicStatistics->SetCell(1, r, QString());
    PageControl1->setCurrentIndex(0);
    // Nch keeps the channel count of the series at show time.
    Nch = shown_.ChannelCount();
    FillItems();
    RadioGroupGraphKind->SetItemIndex(numerics::gkHistogram);
    RadioGroupGraphKindClick();
    StatusPanel0->clear();
    StatusPanel1->clear();
    ClearChart();
    quiet_ = false;
}

void TFrmStatistics::FillItems() {
    ComboBoxItem->clear();
    int shown = -1;
    for (int i = 0; i < shown_.ChannelCount(); ++i) {
        const velmora::ShownChannel& c = shown_.Channel(i);
        ComboBoxItem->addItem(Q(c.Item));
        // The first drawn channel is preselected, or else channel 0. With no channels the index is
        // -1, and ExecCalculation then returns at once.
        if (shown < 0 && shown_.Drawn(i)) shown = i;
    }
    int chosen = shown;
    if (chosen < 0 && ComboBoxItem->count() > 0) chosen = 0;
    ComboBoxItem->setCurrentIndex(chosen);
}

// Runs at show, on each layout change, and once from the factory. It restores the caller's quiet_,
// so a call from FormShow stays quiet afterwards.
void TFrmStatistics::Initialize() {
    const int size = shown_.SampleCount();
    const bool wasQuiet = quiet_;
    quiet_ = true;
    EditLast->setText(QString::number(size));
    if (!CheckBoxAllData->isChecked()) {
        const int first = core::StrToIntDef(S(EditFirst->text()), 0);
        const int last = core::StrToIntDef(S(EditLast->text()), 0);
        const int step = core::StrToIntDef(S(EditNStep->text()), 0);
        if (first >= size || last >= size || step >= size) CheckBoxAllData->setChecked(true);
    }
    // The max with 1 keeps the scroll ranges valid for an empty series.
    const int top = std::max(size, 1);
    for (QScrollBar* b : {ScrollBarFirst, ScrollBarLast}) {
        // The blockers keep a range change from writing a clamped value back into the edits.
        const QSignalBlocker block(b);
        b->setRange(1, top);
    }
    {
        const QSignalBlocker block(ScrollBarStep);
        ScrollBarStep->setRange(1, top);
    }
    // The all-data state is applied first, and the two time fields and scroll positions are then
    // derived from the resulting edits.
    CheckBoxAllDataClick();
    EditFirstChange();
    EditLastChange();
    // These fallbacks apply when an edit holds no number: 1 for first and step, the sample count
    // for last.
    NFirst = core::StrToIntDef(S(EditFirst->text()), 1);
    NLast = core::StrToIntDef(S(EditLast->text()), size);
    NStep = core::StrToIntDef(S(EditNStep->text()), 1);
    quiet_ = wasQuiet;
}

// With all data checked, every range and bound control is disabled and reset to the whole series,
// so earlier entries cannot affect the run.
void TFrmStatistics::CheckBoxAllDataClick() {
    const bool all = CheckBoxAllData->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditFirst, EditLast, EditNStep, ScrollBarFirst, ScrollBarLast,
                                         ScrollBarStep, EditThresholdMin, EditThresholdMax})
        w->setEnabled(!all);
    if (all) {
        EditThresholdMin->clear();
        EditThresholdMax->clear();
        EditFirst->setText(QStringLiteral("1"));
        EditNStep->setText(QStringLiteral("1"));
        EditLast->setText(QString::number(shown_.SampleCount()));
    }
}

void TFrmStatistics::ShowSampleTime(QLineEdit* edit, QLineEdit* timeEdit, QScrollBar* bar) {
    // Text that is not a number gives 0, which leaves the bar alone and clears the time.
    const int v = core::StrToIntDef(S(edit->text()), 0);
    if (v >= bar->minimum() && v <= bar->maximum()) {
        const QSignalBlocker block(bar);
        bar->setValue(v);
    }
    // A sample below 1 or a unit code above 8 shows no time; AnalyseWaves treats unit codes above
    // 8 the same way.
    if (v < 1 || sdf_.SampInterUnit > 8) {
        timeEdit->clear();
        return;
    }
    const double days = static_cast<double>(core::TimeUnitAt(sdf_.SampInterUnit).days);
    // Sample v lies v - 1 intervals after the start. For example, with DT 0.5 in a unit of 1/86400
    // day, sample 3 shows one second after the start time.
    const double t = shown_.StartTime() + (v - 1.0) * sdf_.DT * days;
    timeEdit->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t)));
}

void TFrmStatistics::EditFirstChange() {
    ShowSampleTime(EditFirst, EditTimeFirst, ScrollBarFirst);
}

void TFrmStatistics::EditLastChange() {
    ShowSampleTime(EditLast, EditTimeLast, ScrollBarLast);
}

void TFrmStatistics::PageControl1Change(int index) {
    if (quiet_) return;
    // Opening the graph tab (index 1) runs the calculation so the chart matches the settings.
    // Going back to the data tab re-applies the all-data state.
    if (index == 1)
        ExecCalculation();
    else
        CheckBoxAllDataClick();
}

void TFrmStatistics::PageControl2Change(int index) {
    SetCaption();
    // The caption follows the tab even under quiet_. Of the three kinds, only the basic and
    // probability tabs run on selection; the wave tab waits for an explicit run.
    if (quiet_ || index < 0) return;
    isCalKind = static_cast<statwin::TCalKind>(index);
    if (isCalKind != statwin::calPeak) ExecCalculation();
}

void TFrmStatistics::RadioGroupGraphKindClick() {
    const int kind = std::max(0, RadioGroupGraphKind->ItemIndex());
    const int previous = RadioGroupYAxis->ItemIndex();
    auto& b = RadioGroupYAxis->Buttons;
    // Kinds up to gkExceedance offer three y-axis choices and gkQQ offers two, with the third
    // button hidden. The previous choice is kept where it still exists. Any other kind leaves the
    // buttons as they were.
    if (kind <= numerics::gkExceedance) {
        b[0]->setText(Q("度数"));
        b[1]->setText(Q("相対頻度"));
        b[2]->setText(Q("百分率"));
        b[2]->setVisible(true);
        RadioGroupYAxis->SetItemIndex(previous < 0 ? 0 : previous);
    } else if (kind == numerics::gkQQ) {
        b[0]->setText(Q("標準化された値"));
        b[1]->setText(Q("無変換値"));
        b[2]->setVisible(false);
        RadioGroupYAxis->SetItemIndex(previous >= 0 && previous < 2 ? previous : 0);
    }
    RadioGroupYAxis->setVisible(kind != numerics::gkWeibull);
    GroupBoxClass->setVisible(kind == numerics::gkHistogram);
    // This relies on the kind constants from gkCumulative through gkQQ being contiguous.
    CheckBoxPlotMedium->setVisible(kind >= numerics::gkCumulative && kind <= numerics::gkQQ);
    RadioGroupLocationScale->setVisible(kind == numerics::gkQQ);
    GroupBoxPlottingPosition->setVisible(kind != numerics::gkHistogram);
    // The default α and β depend on the graph kind, so they are refreshed on every kind change.
    SetPlottingPositionDefaults();
    if (!quiet_) ExecCalculation();
}

void TFrmStatistics::SetPlottingPositionDefaults() {
    const bool defaults = CheckBoxPlottingPosition->isChecked();
    Editalpha_PP->setEnabled(!defaults);
    Editbeta_PP->setEnabled(!defaults);
    if (!defaults) return;
    double a = 0, b = 0;
    // Only when defaults are chosen are the edits overwritten with the kind's defaults; otherwise
    // the user's α and β stay.
    numerics::DefaultPlottingPosition(RadioGroupGraphKind->ItemIndex(), a, b);
    Editalpha_PP->setText(Q(core::FormatGeneral(a, 5)));
    Editbeta_PP->setText(Q(core::FormatGeneral(b, 5)));
}

void TFrmStatistics::BitBtn3Click() {
    if (!FrmPeakStat) return;
    // The zero level is shown here only when the method dialog is accepted with a fixed level.
    // Otherwise a run shows the level it actually used.
    if (FrmPeakStat->ShowMethod(WaveProcess) && WaveProcess.SetZeroLevel)
        EditZeroLevel->setText(Q(core::FormatGeneral(WaveProcess.ZeroLevel, 5)));
}

void TFrmStatistics::ToolButtonHelpClick() {
    // The clamp keeps the index inside the three help topics whatever isCalKind holds.
    if (ShowHelp) ShowHelp(kHelpTopics[std::clamp(static_cast<int>(isCalKind), 0, 2)]);
}

// ---------------------------------------------------------------- the run

core::Prompter& TFrmStatistics::Messages() {
    // Without a window prompter, messages go to a single static scripted prompter, so Error and
    // overwrite questions still have somewhere to go.
    static core::ScriptedPrompter silent;
    return Prompter ? *Prompter : silent;
}

void TFrmStatistics::Error(const std::string& text) {
    Messages().MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

std::string TFrmStatistics::ItemName() const {
    // ich comes from the last run. An index outside the channels gives an empty name and unit
    // rather than failing.
    if (ich < 0 || ich >= shown_.ChannelCount()) return {};
    return shown_.Channel(ich).Item;
}

std::string TFrmStatistics::ItemUnit() const {
    if (ich < 0 || ich >= shown_.ChannelCount()) return {};
    return shown_.Channel(ich).Scale;
}

// Reads only the fields the kind uses: class start and width only for a histogram with manual
// classes, and α and β for every other kind. An unreadable or non-finite entry is reported with
// its caption and stops the run.
bool TFrmStatistics::ReadGraphSettings(numerics::TDistributionSettings& s) {
    s.Kind = std::max(0, RadioGroupGraphKind->ItemIndex());
    s.YAxis = std::max(0, RadioGroupYAxis->ItemIndex());
    s.ManualClasses = RadioGroupClass->ItemIndex() == 1;
    s.PlotMedium = CheckBoxPlotMedium->isChecked();
    s.LocationScale = std::max(0, RadioGroupLocationScale->ItemIndex());
    const auto number = [this](QLineEdit* e, const char* caption, double& out) {
        long double v = 0;
        // Entries that parse to infinity or NaN are refused as well.
        if (core::TryStrToFloat(S(e->text()), v) && std::isfinite(static_cast<double>(v))) {
            out = static_cast<double>(v);
            return true;
        }
        Error(std::string(caption) + "'" + S(e->text()) + "' は数値を入力してください。");
        return false;
    };
    if (s.Kind == numerics::gkHistogram && s.ManualClasses) {
        if (!number(EditClassStart, "始点：", s.ClassStart) ||
            !number(EditClassWidth, "級幅：", s.ClassWidth))
            return false;
    }
    if (s.Kind != numerics::gkHistogram) {
        if (!number(Editalpha_PP, "α=", s.Alpha) || !number(Editbeta_PP, "β=", s.Beta)) return false;
    }
    return true;
}

void TFrmStatistics::ExecCalculation() {
    ich = ComboBoxItem->currentIndex();
    if (ich < 0) return;
    const int size = shown_.SampleCount();
    statwin::TSampleRange range;
    // Range, lower bound and upper bound are read in turn, each only if the one before passed, so
    // only the first error is shown.
    std::string msg =
        statwin::CheckRange(S(EditFirst->text()), S(EditLast->text()), S(EditNStep->text()), size, range);
    std::optional<double> lower, upper;
    if (msg.empty()) msg = statwin::ReadBound("値の範囲：", S(EditThresholdMin->text()), lower);
    if (msg.empty()) msg = statwin::ReadBound("～", S(EditThresholdMax->text()), upper);
    if (!msg.empty()) {
        Error(msg);
        return;
    }
    numerics::TDistributionSettings gs;
    if (!ReadGraphSettings(gs)) return;
    // Graph settings and NFirst, NLast, NStep are stored only after every entry has been read, so
    // a refused run leaves the previous ones in place.
    graphSettings_ = gs;
    NFirst = range.NFirst;
    NLast = range.NLast;
    NStep = range.NStep;

    GuardedCall(Messages(), [&] {
        // The whole channel is read and LoadStatData then picks the range and bounds. The full
        // copy is released before the analysis runs.
        std::vector<double> all(static_cast<std::size_t>(size));
        shown_.StoreData(ich, 0, size - 1, all);
        statwin::TStatData loaded = statwin::LoadStatData(all, range, lower, upper);
        all = {};
        NS = static_cast<int>(loaded.dat.size());
        // No kept value, for example when every sample in range is missing or outside the value
        // range, stops the run with a message.
        if (NS == 0) {
            Error(statwin::kNoValidData);
            return;
        }
        StatusPanel0->setText(Q("計算中...."));
        // Processing events lets the status text paint before a long analysis.
        QApplication::processEvents();
        switch (isCalKind) {
        case statwin::calPeak:
            AnalyseWaves(loaded.dat, loaded);
            break;
        case statwin::calProb:
            CalOccurrence(loaded.dat);
            break;
        default:
            BasicStatistics(loaded.dat);
            break;
        }
        StatusPanel0->setText(Q("計算終了"));
    });
}

void TFrmStatistics::Draw(const std::vector<double>& sorted, const std::string& bottomTitle) {
    // graph_ and its item and unit are kept for SaveGraphData, so a save writes the last drawn
    // graph with the channel it came from, even if the item choice has changed since.
    graph_ = numerics::DrawDistribution(static_cast<int>(sorted.size()), sorted, bottomTitle, graphSettings_);
    graphItem_ = ItemName();
    graphUnit_ = ItemUnit();
    NumberOfData = graph_.NumberOfData;
    const numerics::TDistribution& d = graph_;
    ClearChart();
    // An error from the distribution is reported, but whatever it produced is still drawn. Its
    // axis ranges are applied only when there is no error or there are points to show.
    if (!d.Error.empty()) Error(d.Error);
    ChartTitle->setText(Q(d.Title2.empty() ? d.Title : d.Title + "\n" + d.Title2));
    Chart1->xAxis->setLabel(Q(d.BottomTitle));
    Chart1->yAxis->setLabel(Q(d.LeftTitle));
    // The classes actually used are written back, so automatic classes can be seen and then edited
    // as manual ones.
    if (d.ShowsClasses) {
        EditClassStart->setText(Q(core::FormatGeneral(d.ClassStart, 7)));
        EditClassWidth->setText(Q(core::FormatGeneral(d.ClassWidth, 7)));
    }
    const auto vec = [](const std::vector<double>& v) { return QVector<double>(v.begin(), v.end()); };
    Series1->setWidth(d.BarWidth);
    Series1->setData(vec(d.BarX), vec(d.BarY), true);
    Series2->setData(vec(d.LineX), vec(d.LineY), true);
    Series3->setData(vec(d.PointX), vec(d.PointY), true);
    if (d.Error.empty() || !d.PointX.empty()) {
        ApplyAxis(Chart1->xAxis, d.Bottom);
        ApplyAxis(Chart1->yAxis, d.Left);
    }
    Chart1->replot();
}

void TFrmStatistics::ClearChart() {
    Series1->data()->clear();
    Series2->data()->clear();
    Series3->data()->clear();
    ChartTitle->setText(QString());
    // Titles, ticks and ranges were those of the last graph.
    for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis}) {
        a->setLabel(QString());
        a->setTicker(QSharedPointer<QCPAxisTicker>::create());
        a->setRange(0, 1);
    }
    Chart1->replot();
}

void TFrmStatistics::BasicStatistics(std::vector<double>& dat) {
    // Sorting leaves the same ascending values as a heap sort, faster.
    std::sort(dat.begin(), dat.end());
    // Draw and BasicStatTexts both need ascending values, so dat is sorted in place once, before
    // either.
    Draw(dat, ItemName() + " (" + ItemUnit() + ")");
    const std::array<std::string, 9> t = statwin::BasicStatTexts(dat);
    for (std::size_t r = 0; r < t.size(); ++r)
        StringGridBasicStatistics->SetCell(1, static_cast<int>(r), Q(t[r]));
    AutoSizeGridColumns(*StringGridBasicStatistics);
}

void TFrmStatistics::AnalyseWaves(std::vector<double>& dat, const statwin::TStatData& loaded) {
    // Waves would straddle the closed gap of a dropped sample.
    if (loaded.MissingAfterFirst) {
        Error(statwin::MissingGapMessage(ItemName()));
        return;
    }
    if (loaded.OutOfRangeAfterFirst) {
        Error(statwin::OutOfRangeGapMessage(ItemName()));
        return;
    }
    // Without the method window or the engine the analysis does not run, and the earlier results
    // stay.
    if (!FrmPeakStat || !WaveEngine) return;
    const int n = static_cast<int>(dat.size());
    // Unit codes above 8 take DT as seconds. For example, DT 0.1 in a unit with factor 1 and a
    // step of 5 gives 0.5 s between kept values.
    const double unitSeconds =
        sdf_.SampInterUnit <= 8 ? static_cast<double>(core::TimeUnitAt(sdf_.SampInterUnit).factor) : 1.0;
    const double DTsec = sdf_.DT * unitSeconds * NStep;
    // Smoothing runs only when pretreatment 1 is chosen and the smoothing parameters are accepted
    // for n values. It rewrites dat in place before the waves are found.
    if (FrmPeakStat->PretreatmentChoice() == 1 && Smoothing && Smoothing->SetSmoothingParameters(n)) {
        if (!Smoothing->ExecSmoothing(n, dat)) {
            Error(statwin::kPretreatFailed);
            return;
        }
    }
    const int item = std::max(0, RadioGroupWaveAnaOutputItem->ItemIndex());
    numerics::PeakStat& engine = *WaveEngine;
    // Cease calls CeaseZeroCross on every way out, including an exception caught by GuardedCall,
    // but only after the table below has copied the waves it needs.
    struct Cease {
        numerics::PeakStat& e;
        ~Cease() { e.CeaseZeroCross(); }
    } cease{engine};
    const statwin::TWaveResult r =
        statwin::AnalyseWaves(engine, dat, DTsec, sdf_.SamplingInterval * NStep, WaveProcess, item);
    // Without a wave, the chart is cleared and graph_ emptied, so a later save cannot write an
    // older graph.
    if (r.NW < 1) {
        ClearChart();
        graph_ = {};
    } else {
        Draw(r.Sorted, statwin::WaveAxisTitle(item, ItemName(), ItemUnit()));
    }
    EditNw->setText(QString::number(std::max(r.NW, 0)));
    // The zero level used is shown unless it is missing; otherwise the previous text stays.
    if (!core::IsMissing(r.ZeroLevel)) EditZeroLevel->setText(Q(core::FormatGeneral(r.ZeroLevel, 5)));
    waveModel_->Reset([&] {
        // The individual table copies the first NW waves out of the engine, whose Waves are given
        // up when Cease runs at the end of this method. Otherwise the class table is shown.
        if (CheckBoxShowIndWaves->isChecked() && r.NW >= 1) {
            std::vector<numerics::TWaveProperty> waves(
                engine.Waves.begin(), engine.Waves.begin() + static_cast<std::ptrdiff_t>(r.NW));
            waveTable_.SetWaves(std::move(waves), r.Ascending);
        } else {
            waveTable_.SetClasses(r.Stat);
        }
    });
    // This measures only 100 rows per column, as set on the header.
    StringGridWaveAnaResults->resizeColumnsToContents();
}

void TFrmStatistics::CalOccurrence(std::vector<double>& dat) {
    std::optional<double> a, b;
    // The probability bounds are read here rather than in ExecCalculation, so a bad bound is
    // reported after the load and before anything is shown.
    std::string msg = statwin::ReadBound("≦", S(EditMinLimit->text()), a);
    if (msg.empty()) msg = statwin::ReadBound("＜", S(EditMaxLimit->text()), b);
    if (!msg.empty()) {
        Error(msg);
        return;
    }
    // Runs are counted over the values in sample order, so the occurrence is computed before dat
    // is sorted for the graph.
    const statwin::TOccurrence o = statwin::CalOccurrence(dat, a, b);
    EditProb->setText(Q(o.ProbText));
    EditFreq->setText(Q(o.FreqText));
    EditDurationTime->setText(Q(o.DurationText));
    std::sort(dat.begin(), dat.end());
    Draw(dat, ItemName() + " (" + ItemUnit() + ")");
}

// ---------------------------------------------------------------- graph output

void TFrmStatistics::ToolButtonSaveClick() {
    QString name = ExecuteSaveDialog ? ExecuteSaveDialog() : QString();
    if (name.isEmpty()) return;
    // Example: "/x/run.txt" becomes "/x/run.csv". "/a.b/run" becomes "/a.b/run.csv", because its
    // only dot lies before the last slash and is not cut.
    if (!name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        const int dot = name.lastIndexOf('.');
        const int slash = name.lastIndexOf('/');
        if (dot > slash) name.truncate(dot);
        name += QStringLiteral(".csv");
    }
    // Exceptions from writing are reported through Messages rather than escaping the click.
    GuardedCall(Messages(), [&] { SaveGraphData(S(name)); });
}

bool TFrmStatistics::SaveGraphData(const std::string& FL) {
    // Declining the overwrite question returns false and leaves the file as it was.
    if (core::FileExists(FL) &&
        Messages().MessageDlg(
            core::OverwriteQuestion("同名のファイルが存在します。上書きしてよろしいですか。", FL),
            core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
        return false;
    const std::vector<std::string> lines = numerics::GraphDataLines(graph_, graphItem_, graphUnit_);
    // Each line is converted from UTF-8 to CP932 and ended with CRLF. The file's contents are
    // replaced through the callback.
    core::ReplaceFileContents(FL, [&](std::ostream& out) {
        for (const std::string& l : lines)
            out << core::Utf8ToCp932(l) << "\r\n";
    });
    return true;
}

// The graph printed on one page through the print preview.
void TFrmStatistics::PrintGraph() {
    // Prints what Chart1 shows now: the last drawn graph, or an empty chart after a clear.
    velmora::PrintPreviewChartClick(Chart1, this, Messages(), {0.1, 0.1, 0.1, 0.1});
}
