/*
 * Runs a harmonic analysis of a tide-height channel, or of an east and north current pair, from
 * the record the shown series exposes, in a window with settings, graph and tables tabs. Showing
 * the window or changing the record calls TakeShownRecord: it clears any fit, reads the longitude,
 * fills the constituent table and applies the chosen preset. CalculateClick then runs
 * FitHarmonics, which stores Fit and Terms. ShowResultTables and ShowGraph present them. The isCal
 * flag marks that Fit matches the current settings: any change of channel, kind or constituents
 * clears it, and the graph and tables tabs are shown only while it holds.
 */
#include "analysis/methods/HarmonicAna/TFrmHarmonicAna.h"

#include "analysis/main/ChartOutput.h"

#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/numerics/Statistics.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridCopyMenu.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace harmonic;
using coreui::Q;

namespace {

// Tab indices, in the order the constructor calls the three page builders that add them.
constexpr int kTabSettings = 0, kTabGraph = 1, kTabTables = 2;

// Colours of the ellipses in drawing order; the eleventh takes the first again.
const std::array<QColor, 10> kEllipseColors{
    QColor(Qt::red),   QColor(Qt::blue),  QColor(0, 128, 0),   QColor(128, 0, 128), QColor(Qt::cyan),
    QColor(0, 0, 128), QColor(128, 0, 0), QColor(Qt::magenta), QColor(128, 128, 0), QColor(0, 128, 128)};

// Only a left press draws the zoom rectangle: a right press opens the
// pop-up, which takes the release, and a rectangle started by it would
// follow the pointer afterwards.
class LeftButtonZoom : public QObject {
  public:
    // Parented to the chart, so the filter is deleted with it; no one else keeps a pointer to it.
    explicit LeftButtonZoom(QCustomPlot* chart) : QObject(chart), chart_(chart) {
        chart->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // The mode is set on every press, before the chart handles the press, so a right press
        // starts no rectangle and the next left press restores zooming.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            chart_->setSelectionRectMode(
                static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton ? QCP::srmZoom : QCP::srmNone);
        // Returning false lets the chart still receive and handle the event.
        return false;
    }

  private:
    QCustomPlot* chart_;
};

// Ticks of a zoomed range: about six, whatever the range.
void AutomaticTicks(QCustomPlot* chart) {
    // Each axis gets its own ticker, which replaces the fixed-step ticker SetSquareAxes installs.
    for (QCPAxis* a : {chart->xAxis, chart->yAxis}) {
        auto ticker = QSharedPointer<QCPAxisTicker>::create();
        ticker->setTickCount(6);
        a->setTicker(ticker);
    }
}

// Column 0 of the constituent table: a check box per data row.
class CheckCellDelegate : public QStyledItemDelegate {
  public:
    CheckCellDelegate(std::function<bool(int row)> checked, QObject* parent)
        : QStyledItemDelegate(parent), checked_(std::move(checked)) {}
    // Row 0 is the header and draws its text; every other row draws a centred check box over the
    // button colour instead of the cell's own text.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->fillRect(option.rect, option.palette.button());
        if (index.row() == 0) {
            p->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        index.data().toString());
            return;
        }
        QStyleOptionButton box;
        // At most 14 pixels, and 4 less than the row height: a 20-pixel row gives 14, a 16-pixel
        // row gives 12.
        const int side = std::min(option.rect.height() - 4, 14);
        box.rect = QRect(option.rect.x() + (option.rect.width() - side) / 2,
                         option.rect.y() + (option.rect.height() - side) / 2, side, side);
        // The state comes from the callback, not from the model, so the grid itself stores no
        // check state and TideChecked stays the only record of it.
        box.state = QStyle::State_Enabled | (checked_(index.row()) ? QStyle::State_On : QStyle::State_Off);
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
    }

  private:
    std::function<bool(int)> checked_;
};

} // namespace

// sdf_ is taken from the shown series' header; every sample count, step and start time below is
// read through it.
TFrmHarmonicAna::TFrmHarmonicAna(const velmora::ShownSeries& shown, velmora::ResultCurves& results,
                                 core::Prompter& prompter, QWidget* parent)
    : QWidget(parent, AnalysisWindowFlags()), sdf_(shown.Header()), shown_(shown), results_(results),
      prompter_(prompter) {
    setObjectName("FrmHarmonicAna");
    setWindowTitle(QStringLiteral("潮汐・潮流の調和解析"));
    // sigma holds the angular speed of each constituent, indexed as TideConstituents is.
    sigma = Speeds();
    // Display order by decreasing mean relative amplitude.
    std::array<double, kNumTides> amp{};
    // idx starts as the identity and is permuted along with amp by the sort, so afterwards
    // IDtbl[r] is the catalogue index shown on display row r+1 when isDescent is set.
    std::array<int32_t, kNumTides> idx{};
    for (int i = 0; i < kNumTides; ++i) {
        amp[static_cast<std::size_t>(i)] = TideConstituents[static_cast<std::size_t>(i)].relamp;
        idx[static_cast<std::size_t>(i)] = i;
    }
    numerics::HeapSortIndexed(false, kNumTides, amp, idx);
    for (int i = 0; i < kNumTides; ++i)
        IDtbl[static_cast<std::size_t>(i)] = idx[static_cast<std::size_t>(i)];

    // Returns nullopt when the dialog is cancelled; OfferPrediction hands it to AskResultName.
    InputQuery = [this](const QString& caption, const QString& prompt, const QString& value) {
        bool ok = false;
        const QString t = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        return ok ? std::optional<QString>(t) : std::nullopt;
    };

    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1, 1);
    // The builders run in this order so that each page's tab index equals its kTab constant.
    BuildSettingsPage();
    BuildGraphPage();
    BuildTablesPage();
    StatusBar1 = new QStatusBar(this);
    // Panel 0 carries progress text such as "計算中..."; panel 1 carries the pointer read-out of
    // ChartMouseMove.
    for (std::size_t i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setMinimumWidth(i == 0 ? 200 : 300);
        StatusBar1->addWidget(StatusPanels[i]);
    }
    top->addWidget(StatusBar1);
    // The graph is drawn only when its tab becomes current, not when a fit finishes on another
    // tab.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == kTabGraph) GraphPageShown();
    });
    resize(760, 640);
}

TFrmHarmonicAna::~TFrmHarmonicAna() = default;

void TFrmHarmonicAna::BuildSettingsPage() {
    TabSheetSettings = new QWidget;
    PageControl1->addTab(TabSheetSettings, QStringLiteral("設定"));
    auto* lay = new QVBoxLayout(TabSheetSettings);

    auto* row1 = new QHBoxLayout;
    RadioGroupKind =
        new TRadioGroup(QStringLiteral("解析項目"), {QStringLiteral("潮位"), QStringLiteral("潮流")});
    // Index 1 is the current; isCurrent tests for it.
    RadioGroupKind->SetItemIndex(1);
    row1->addWidget(RadioGroupKind);
    auto* items = new QFormLayout;
    LabelItem1 = new QLabel(QStringLiteral("東方成分："));
    ComboBoxItem1 = new QComboBox;
    ComboBoxItem1->setObjectName("ComboBoxItem1");
    LabelItem2 = new QLabel(QStringLiteral("北方成分："));
    ComboBoxItem2 = new QComboBox;
    ComboBoxItem2->setObjectName("ComboBoxItem2");
    items->addRow(LabelItem1, ComboBoxItem1);
    items->addRow(LabelItem2, ComboBoxItem2);
    row1->addLayout(items, 1);
    lay->addLayout(row1);

    RadioGroupTides =
        new TRadioGroup(QStringLiteral("解析に用いる分潮"),
                        {QStringLiteral("主要4分潮"), QStringLiteral("主要10分潮"),
                         QStringLiteral("主要13分潮"), QStringLiteral("すべて"), QStringLiteral("任意")});
    // The presets are laid out in one row when the group's layout is a box layout; otherwise the
    // group keeps its own layout.
    if (auto* grid = qobject_cast<QBoxLayout*>(RadioGroupTides->layout()))
        grid->setDirection(QBoxLayout::LeftToRight);
    RadioGroupTides->SetItemIndex(1);
    lay->addWidget(RadioGroupTides);

    StringGridTideComp = new TStringGrid;
    StringGridTideComp->setObjectName("StringGridTideComp");
    StringGridTideComp->SetColCount(5);
    // A header row plus one row per constituent; ShowConstituentTable sets the same count again.
    StringGridTideComp->SetRowCount(61);
    NewFixedCellDelegate(*StringGridTideComp);
    StringGridTideComp->setItemDelegateForColumn(
        0, new CheckCellDelegate(
               [this](int row) {
                   // Display row r shows catalogue entry r-1, or IDtbl[r-1] when the table is
                   // sorted, the same mapping ShowConstituentTable and ConstituentCellClicked use.
                   const int r = isDescent ? IDtbl[static_cast<std::size_t>(row - 1)] : row - 1;
                   return TideChecked[static_cast<std::size_t>(r)];
               },
               StringGridTideComp));
    // The header row stays in view while the 60 constituents scroll.
    StringGridTideComp->FreezeFirstRow();
    // Starting widths only; ShowConstituentTable auto-sizes the columns and then resets column 0
    // to 30.
    const int widths[] = {30, 48, 151, 97, 97};
    for (int c = 0; c < 5; ++c)
        StringGridTideComp->setColumnWidth(c, widths[c]);
    lay->addWidget(StringGridTideComp, 1);

    auto* form = new QFormLayout;
    EditPairs = new QLineEdit;
    EditPairs->setReadOnly(true);
    form->addRow(QStringLiteral("うなりを生じる角速度の近い分潮の組："), EditPairs);
    CheckBoxOdamaki = new QCheckBox(QStringLiteral("小田巻(1981)により角速度の近い分潮を分離"));
    LabelLongitude = new QLabel(QStringLiteral("経度(°):"));
    // Unset, the field shows the default the table's arguments take as a
    // placeholder, so that it does not look typed.
    EditLongitude = new QLineEdit;
    // The field is left empty, so LongitudeFromField later finds no value and ComputeAstro falls
    // back to kDefaultLongitude.
    EditLongitude->setPlaceholderText(Q(LongitudeText(0)));
    EditLongitude->setObjectName("EditLongitude");
    auto* odamaki = new QHBoxLayout;
    odamaki->addWidget(CheckBoxOdamaki);
    odamaki->addWidget(LabelLongitude);
    odamaki->addWidget(EditLongitude);
    form->addRow(odamaki);
    lay->addLayout(form);

    auto* row3 = new QHBoxLayout;
    auto* cond = new QGroupBox(QStringLiteral("分潮の選択条件"));
    auto* condForm = new QFormLayout(cond);
    EditPind = new QLineEdit(QStringLiteral("0.5"));
    EditProar = new QLineEdit(QStringLiteral("0.5"));
    condForm->addRow(QStringLiteral("観測期間／周期の下限："), EditPind);
    condForm->addRow(QStringLiteral("観測期間／うなり周期の下限："), EditProar);
    row3->addWidget(cond);
    CheckBoxPrediction = new QCheckBox(QStringLiteral("予測曲線を出力"));
    row3->addWidget(CheckBoxPrediction);
    BitBtnHelp = new QPushButton(QStringLiteral("ヘルプ"));
    BitBtnCalc = new QPushButton(QStringLiteral("計算"));
    BitBtnCalc->setObjectName("BitBtnCalc");
    row3->addStretch(1);
    row3->addWidget(BitBtnHelp);
    row3->addWidget(BitBtnCalc);
    lay->addLayout(row3);
    // Hidden until SelectPairTides finds pairs of close angular speed; the longitude controls then
    // follow this check box.
    CheckBoxOdamaki->setVisible(false);
    LabelLongitude->setVisible(false);
    EditLongitude->setVisible(false);

    connect(RadioGroupKind, &TRadioGroup::Clicked, this, [this](int) { KindClick(); });
    // Activating either channel box makes any fit stale, so Calculate must be pressed again.
    connect(ComboBoxItem1, &QComboBox::activated, this, [this](int) { isCal = false; });
    connect(ComboBoxItem2, &QComboBox::activated, this, [this](int) { isCal = false; });
    connect(RadioGroupTides, &TRadioGroup::Clicked, this, [this](int) { PresetClick(); });
    connect(StringGridTideComp, &QTableWidget::cellClicked, this,
            [this](int row, int col) { ConstituentCellClicked(row, col); });
    // GuardedCall reports a number the parser refuses, and Proar then keeps its former value.
    auto readProar = [this] {
        GuardedCall(prompter_, [this] {
            Proar = static_cast<double>(core::StrToFloat(EditProar->text().toStdString()));
        });
    };
    // Both threshold fields set Proar; Pind is read when a preset is applied.
    connect(EditProar, &QLineEdit::editingFinished, this, readProar);
    // Leaving either field refreshes Proar; Pind is only stored by ReadThresholds.
    connect(EditPind, &QLineEdit::editingFinished, this, readProar);
    // Only typing marks the arguments stale; setText in TakeShownRecord does not emit textEdited.
    connect(EditLongitude, &QLineEdit::textEdited, this, [this] { isAstroCalculated = false; });
    // The table shows the arguments of the longitude in the field.
    connect(EditLongitude, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field without having typed in it does not recompute the arguments.
        if (isAstroCalculated) return;
        ComputeAstro();
        SelectPairTides();
    });
    // clicked is emitted only for user clicks, so setChecked from code would not change these.
    connect(CheckBoxOdamaki, &QCheckBox::clicked, this, [this] {
        LabelLongitude->setVisible(CheckBoxOdamaki->isChecked());
        EditLongitude->setVisible(CheckBoxOdamaki->isChecked());
    });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] {
        // ShowHelp may be left empty, and then the button does nothing.
        if (ShowHelp) ShowHelp("HarmonicAna");
    });
    connect(BitBtnCalc, &QPushButton::clicked, this, [this] { CalculateClick(); });
}

void TFrmHarmonicAna::BuildGraphPage() {
    TabSheetGraph = new QWidget;
    PageControl1->addTab(TabSheetGraph, QStringLiteral("グラフ"));
    auto* lay = new QVBoxLayout(TabSheetGraph);
    Chart1 = new QCustomPlot(TabSheetGraph);
    Chart1->setObjectName("Chart1");
    Chart1->setBackground(Qt::white);
    // Zoom by rectangle by default; LeftButtonZoom switches it per press.
    Chart1->setSelectionRectMode(QCP::srmZoom);
    new LeftButtonZoom(Chart1);
    // After a zoom the fixed step of the whole picture would leave one or two
    // ticks.
    connect(Chart1->selectionRect(), &QCPSelectionRect::accepted, this, [this] {
        AutomaticTicks(Chart1);
        Chart1->replot();
    });
    Chart1->setMouseTracking(true);
    Chart1->xAxis->setLabelFont(QFont(QStringLiteral("Arial"), 12));
    Chart1->yAxis->setLabelFont(QFont(QStringLiteral("Arial"), 12));
    // The legend floats at 15% of the axis rect's width from its left and 5% of its height from
    // its top.
    Chart1->axisRect()->insetLayout()->setInsetPlacement(0, QCPLayoutInset::ipFree);
    Chart1->axisRect()->insetLayout()->setInsetRect(0, QRectF(0.15, 0.05, 0, 0));
    Chart1->legend->setVisible(false);
    // The one curve holds either the observed-against-predicted points of a tide or the hodograph
    // of a current; ellipses are separate curves in LineSeries.
    Series1 = new QCPCurve(Chart1->xAxis, Chart1->yAxis);
    Series1->setPen(QPen(Qt::red));
    Series1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red), QBrush(Qt::red), 2));
    Series1->removeFromLegend();
    // Two unbounded lines through the origin: zeroX_ is the vertical line x = 0, zeroY_ the
    // horizontal line y = 0.
    zeroX_ = new QCPItemStraightLine(Chart1);
    zeroY_ = new QCPItemStraightLine(Chart1);
    zeroX_->point1->setCoords(0, 0), zeroX_->point2->setCoords(0, 1);
    zeroY_->point1->setCoords(0, 0), zeroY_->point2->setCoords(1, 0);
    crossH_ = new QCPItemLine(Chart1);
    crossV_ = new QCPItemLine(Chart1);
    // The cross-hair is placed in pixels, as ChartMouseMove computes pixel positions, and stays
    // hidden until a point is under the pointer.
    for (QCPItemLine* l : {crossH_, crossV_}) {
        l->setPen(QPen(Qt::blue, 1));
        l->start->setType(QCPItemPosition::ptAbsolute);
        l->end->setType(QCPItemPosition::ptAbsolute);
        l->setVisible(false);
        velmora::MarkReadOut(l);
    }
    lay->addWidget(Chart1, 1);
    connect(Chart1, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { ChartMouseMove(e->pos()); });
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    ChartPopup = new QMenu(Chart1);
    connect(ChartPopup->addAction(QStringLiteral("メタファイルとしてコピー(&M)")), &QAction::triggered, this,
            [this] { CopyChart(true); });
    connect(ChartPopup->addAction(QStringLiteral("ビットマップとしてコピー(&B)")), &QAction::triggered, this,
            [this] { CopyChart(false); });
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ChartPopup->popup(Chart1->mapToGlobal(p)); });
    // Before each replot the zero lines are shown only where the ranges contain 0: the vertical
    // one needs x to cross zero, the horizontal one both x and y.
    connect(Chart1, &QCustomPlot::beforeReplot, this, [this] {
        const QCPRange x = Chart1->xAxis->range(), y = Chart1->yAxis->range();
        const bool spans = x.lower < 0 && x.upper > 0;
        zeroX_->setVisible(spans);
        zeroY_->setVisible(spans && y.lower < 0 && y.upper > 0);
    });

    auto* controls = new QHBoxLayout;
    RadioGroupDisplay =
        new TRadioGroup(QStringLiteral("表示"), {QStringLiteral("ホドグラフ"), QStringLiteral("潮流楕円")});
    RadioGroupDisplay->SetItemIndex(0);
    controls->addWidget(RadioGroupDisplay);
    CheckListBox1 = new QListWidget;
    CheckListBox1->setObjectName("CheckListBox1");
    // Items run down in columns and wrap into further columns within the 110-pixel height.
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setMaximumHeight(110);
    controls->addWidget(CheckListBox1, 1);
    auto* boxes = new QVBoxLayout;
    CheckBoxMaxCurrent = new QCheckBox(QStringLiteral("大潮時最強流速(青矢印)を表示"));
    RadioGroupMaxTides =
        new TRadioGroup(QStringLiteral("最大・最小値の予測に用いる分潮"),
                        {QStringLiteral("M2+S2+K1+O1"), QStringLiteral("M2+S2+K1+O1+M4+MS4")});
    RadioGroupMaxTides->SetItemIndex(0);
    CheckBoxMeanCurrent = new QCheckBox(QStringLiteral("恒流成分(緑矢印)を表示"));
    ButtonRedraw = new QPushButton(QStringLiteral("再描画"));
    boxes->addWidget(CheckBoxMaxCurrent);
    boxes->addWidget(RadioGroupMaxTides);
    boxes->addWidget(CheckBoxMeanCurrent);
    boxes->addWidget(ButtonRedraw);
    controls->addLayout(boxes);
    lay->addLayout(controls);

    // The term list is shown only for the ellipse view, and the whole graph is redrawn.
    connect(RadioGroupDisplay, &TRadioGroup::Clicked, this, [this](int i) {
        CheckListBox1->setVisible(i == 1);
        GuardedCall(prompter_, [this] { ShowGraph(); });
    });
    connect(ButtonRedraw, &QPushButton::clicked, this,
            [this] { GuardedCall(prompter_, [this] { ShowGraph(); }); });
    // The check boxes only add or remove their lines, without redrawing the data.
    connect(CheckBoxMaxCurrent, &QCheckBox::clicked, this, [this] {
        MaxCurrentArrows();
        Replot();
    });
    connect(CheckBoxMeanCurrent, &QCheckBox::clicked, this, [this] {
        MeanCurrentArrows();
        Replot();
    });
    connect(RadioGroupMaxTides, &TRadioGroup::Clicked, this, [this](int) { SpringTideChanged(); });
}

namespace {

// The height of a table's rows, its header and frame, and a scroll bar
// beneath: the most it needs.
int RowsHeight(const TStringGrid& g) {
    // The horizontal scroll bar's height is counted whether or not it shows, so a table at this
    // height never needs a vertical scroll bar.
    int h = 2 * g.frameWidth() + g.horizontalScrollBar()->sizeHint().height();
    if (!g.horizontalHeader()->isHidden()) h += g.horizontalHeader()->sizeHint().height();
    for (int r = 0; r < g.rowCount(); ++r)
        if (!g.isRowHidden(r)) h += g.rowHeight(r);
    return h;
}

// A scroll area over a word-wrapped label. A label given a new text or
// shown while the area or its page is hidden tells no one of its new
// height, and the area fits the label to its width only when it is resized
// or asked to lay it out: so it asks itself each time it is shown, once the
// layouts have placed it.
class NoteScrollArea : public QScrollArea {
  protected:
    // The request is posted, so it is handled after the layouts placed on this show have run;
    // QScrollArea then refits the label to its width.
    void showEvent(QShowEvent* e) override {
        QScrollArea::showEvent(e);
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
};

} // namespace

void TFrmHarmonicAna::BuildTablesPage() {
    TabSheetTables = new QWidget;
    PageControl1->addTab(TabSheetTables, QStringLiteral("数表"));
    auto* lay = new QVBoxLayout(TabSheetTables);
    StringGridResults = new TStringGrid;
    StringGridResults->setObjectName("StringGridResults");
    StringGridResults->SetColCount(2);
    // A two-by-two placeholder; ShowResultTables sets the size from the fit.
    StringGridResults->SetRowCount(2);
    StringGridResults->SetCell(0, 0, QStringLiteral("記号"));
    StringGridResults->SetCell(1, 0, QStringLiteral("角速度(°/h)"));
    StringGridStatistics = new TStringGrid;
    StringGridStatistics->setObjectName("StringGridStatistics");
    StringGridStatistics->SetColCount(3);
    StringGridStatistics->SetRowCount(3);
    // The results' header row stays in view while its rows scroll.
    StringGridResults->FreezeFirstRow();
    for (TStringGrid* g : {StringGridResults, StringGridStatistics}) {
        NewFixedCellDelegate(*g);
        SetGridEditMode(*g, 0);
        coreui::AttachGridCopyMenu(g);
    }
    LabelUnresolved = new QLabel;
    LabelUnresolved->setObjectName("LabelUnresolved");
    LabelUnresolved->setWordWrap(true);
    // Read from the top, however much room the note is given.
    LabelUnresolved->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelUnresolved->setVisible(false);
    // The note takes the room the tables leave (they are no taller than
    // their rows); a note longer than that scrolls, and a long table keeps
    // the larger share.
    NoteArea = new NoteScrollArea;
    NoteArea->setWidgetResizable(true);
    NoteArea->setFrameShape(QFrame::NoFrame);
    NoteArea->setWidget(LabelUnresolved);
    // The note area keeps at least three lines of text even when the tables take the rest.
    NoteArea->setMinimumHeight(LabelUnresolved->fontMetrics().lineSpacing() * 3);
    NoteArea->setVisible(false);
    // Stretch 3:2:1 among results, note and statistics; ShowResultTables caps the tables' heights
    // when a note shows.
    lay->addWidget(StringGridResults, 3);
    lay->addWidget(NoteArea, 2);
    lay->addWidget(StringGridStatistics, 1);
    // Graph and tables stay hidden until a fit succeeds.
    for (int t : {kTabGraph, kTabTables})
        PageControl1->setTabVisible(t, false);
}

// ---------------------------------------------------------------- window steps

bool TFrmHarmonicAna::isCurrent() const {
    // The kind group lists tide height first and current second.
    return RadioGroupKind->ItemIndex() == 1;
}

void TFrmHarmonicAna::FillItemBox(QComboBox* box, const char* fallback) {
    // The box's current text is kept across records; on a first fill the box is empty and the
    // component name itself is sought.
    const QString keep = box->count() > 0 ? box->currentText() : QString::fromUtf8(fallback);
    const QString component = QString::fromUtf8(fallback);
    box->clear();
    // The item kept from the previous record; when this record has none of
    // that name, its own item of the component ("Veast" for the east box),
    // so that the two boxes do not both start on the first item.
    int sel = -1, named = -1;
    for (int i = 0; i < shown_.ChannelCount(); ++i) {
        const QString name = Q(shown_.Channel(i).Item);
        box->addItem(name);
        if (name == keep) sel = i;
        // The first item containing the component name, case-insensitively, is taken unless an
        // exact match comes later: with items "Veast1" and "Veast", named is 0 after the first and
        // 1 after the second.
        if (name.contains(component, Qt::CaseInsensitive) && (named < 0 || name == component)) named = i;
    }
    // With neither a kept nor a named item the box starts on item 0.
    if (sel < 0) sel = std::max(named, 0);
    // A record with no channels leaves the box empty with no selection.
    if (box->count() > 0) box->setCurrentIndex(sel);
}

void TFrmHarmonicAna::initialize() {
    // Hiding here runs hideEvent, which clears the fit; the next programmatic show then takes the
    // record.
    if (isVisible()) hide();
    FillItemBox(ComboBoxItem1, "Veast");
    FillItemBox(ComboBoxItem2, "Vnorth");
    // A record of one channel has no pair for a current, so tide height is chosen.
    if (shown_.ChannelCount() == 1) RadioGroupKind->SetItemIndex(0);
    KindClick();
}

void TFrmHarmonicAna::KindClick() {
    // A fit of the other kind has nothing to show, so its tabs are hidden and isCal cleared.
    for (int t : {kTabGraph, kTabTables})
        PageControl1->setTabVisible(t, false);
    const bool current = isCurrent();
    LabelItem1->setText(current ? QStringLiteral("東方成分：") : QStringLiteral("潮位："));
    LabelItem2->setVisible(current);
    ComboBoxItem2->setVisible(current);
    isCal = false;
}

void TFrmHarmonicAna::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A spontaneous show, such as the system restoring a minimised window, keeps the fit; only a
    // show from code reloads the record.
    if (e->spontaneous()) return;
    TakeShownRecord();
}

void TFrmHarmonicAna::FileShown() {
    // A hidden window takes the record when it is next shown, through showEvent.
    if (isVisible()) TakeShownRecord();
}

void TFrmHarmonicAna::ChartRedrawn() {
    // Another burst drawn: the fit and the table's arguments were the former's.
    if (isVisible() && (shown_.FileName() != recordFile_ || shown_.Burst() != recordBurst_))
        TakeShownRecord();
}

void TFrmHarmonicAna::TakeShownRecord() {
    // ClearFit runs first, so no table or graph of the former record stays while the new one is
    // read.
    ClearFit();
    recordFile_ = shown_.FileName();
    recordBurst_ = shown_.Burst();
    // Ties refused on the former record say nothing of this one.
    RefusedTies.clear();
    // The longitude first: the table's arguments are those of the shown
    // record's middle and of the longitude the field shows.
    try {
        const double lon = ParseLongitude(sdf_.Comment);
        // A longitude of 0 leaves the field empty, so the placeholder shows and later reads fall
        // back to the default.
        EditLongitude->setText(lon == 0 ? QString() : Q(LongitudeText(lon)));
    } catch (const core::Error& err) {
        // The other steps of the showing still run.
        EditLongitude->clear();
        prompter_.MessageDlg(err.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    // The arguments belonged to the former record's middle time; ShowConstituentTable then shows
    // five columns until they are computed again.
    isAstroCalculated = false;
    ShowConstituentTable();
    PresetClick(); // computes the arguments when a constituent is chosen
    PageControl1->setCurrentIndex(kTabSettings);
    isCal = false;
}

void TFrmHarmonicAna::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Only a hide from code, such as initialize's, drops the fit; minimising keeps it.
    if (e->spontaneous()) return;
    ClearFit();
}

void TFrmHarmonicAna::ClearFit() {
    isCal = false;
    // Fit, Terms and IDPoint are emptied together, as ShowResultTables, ShowGraph and
    // ChartMouseMove read them together.
    Fit = {};
    Terms.clear();
    IDPoint.clear();
    Series1->data()->clear();
    ClearEllipses();
    ClearLines(maxLines_);
    ClearLines(meanLines_);
    CheckListBox1->clear();
    LabelUnresolved->clear();
    LabelUnresolved->setVisible(false);
    NoteArea->setVisible(false);
    Chart1->legend->setVisible(false);
    ClearReadOut();
    // Row 0 holds the headers and is kept; every other cell is blanked.
    for (TStringGrid* g : {StringGridResults, StringGridStatistics})
        for (int r = 1; r < g->RowCount(); ++r)
            for (int c = 0; c < g->ColCount(); ++c)
                g->SetCell(c, r, QString());
    for (int t : {kTabGraph, kTabTables})
        PageControl1->setTabVisible(t, false);
    // Replotting removes the cleared curves and lines from view at once.
    Replot();
}

void TFrmHarmonicAna::ClearReadOut() {
    StatusPanels[1]->clear();
    // PrePos at (0,0) means no point is marked; ChartMouseMove clears the mark only when its x is
    // above 0.
    PrePos = QPoint(0, 0);
    crossH_->setVisible(false);
    crossV_->setVisible(false);
}

double TFrmHarmonicAna::DtDays() const {
    // The sampling step DT expressed in days, by the days of the record's time unit.
    return sdf_.DT * static_cast<double>(core::TimeUnitAt(sdf_.SampInterUnit).days);
}

double TFrmHarmonicAna::RecordHours() const {
    return harmonic::RecordHours(sdf_.NS, DtDays());
}

core::TDateTime TFrmHarmonicAna::MiddleOfRecord() const {
    // The time of the middle sample: 721 samples one hour apart put it 360 hours, 15 days, after
    // StartTime.
    return sdf_.StartTime + DtDays() * (sdf_.NS - 1) / 2.0;
}

void TFrmHarmonicAna::ComputeAstro() {
    // An empty or refused field gives kDefaultLongitude.
    longitude = LongitudeFromField(EditLongitude->text().toStdString()).value_or(kDefaultLongitude);
    Astro = CalAstronomicalArguments(MiddleOfRecord(), longitude);
    // Kept so that CalculateClick can tell whether the arguments in force are those of the
    // longitude it is about to use.
    astroLongitude_ = longitude;
    isAstroCalculated = true;
    // Redrawing the table adds the f and V+u columns for the new arguments.
    ShowConstituentTable();
}

void TFrmHarmonicAna::ShowConstituentTable() {
    TStringGrid& g = *StringGridTideComp;
    // Seven columns once arguments exist, five before: the last two show f and V+u.
    g.SetColCount(isAstroCalculated ? 7 : 5);
    g.SetRowCount(61);
    g.SetCell(0, 0, QStringLiteral("  "));
    const char* heads[] = {"記号", "分潮名", "角速度(°/h)", "平均相対振幅", "f[i]", "V[i]+u[i](°)"};
    for (int c = 1; c < g.ColCount(); ++c)
        g.SetCell(c, 0, QString::fromUtf8(heads[c - 1]));
    for (int r = 1; r <= kNumTides; ++r) {
        // The same row-to-constituent mapping as the check-box delegate uses.
        const auto i = static_cast<std::size_t>(isDescent ? IDtbl[static_cast<std::size_t>(r - 1)] : r - 1);
        const TTideConstituent& c = TideConstituents[i];
        g.SetCell(1, r, QString::fromUtf8(c.symbol));
        g.SetCell(2, r, QString::fromUtf8(c.name));
        g.SetCell(3, r, Q(Fixed(sigma[i], 6)));
        // A constituent with a catalogue amplitude of 0 shows "-" rather than 0.000.
        g.SetCell(4, r, c.relamp == 0 ? QStringLiteral("-") : Q(Fixed(c.relamp, 3)));
        if (isAstroCalculated) {
            g.SetCell(5, r, Q(Fixed(Astro.f[i], 5)));
            // V+u is held in radians and shown in degrees.
            g.SetCell(6, r, Q(Fixed(Astro.V_u[i] * 180 / std::numbers::pi, 3)));
        }
    }
    AutoSizeGridColumns(g);
    // Auto-sizing would fit column 0 to its two-space header, so its width is set back.
    g.setColumnWidth(0, 30);
    g.viewport()->update();
}

bool TFrmHarmonicAna::ReadThresholds() {
    return GuardedCall(prompter_, [this] {
        // Both fields are parsed before either is stored, so a refused entry in one leaves Pind
        // and Proar both unchanged.
        const double pind = static_cast<double>(core::StrToFloat(EditPind->text().toStdString()));
        const double proar = static_cast<double>(core::StrToFloat(EditProar->text().toStdString()));
        Pind = pind;
        Proar = proar;
    });
}

void TFrmHarmonicAna::PresetClick() {
    if (!ReadThresholds()) {
        // The selection stays as it was, and so does the preset that shows it.
        RadioGroupTides->SetItemIndex(appliedPreset_);
        return;
    }
    const int preset = RadioGroupTides->ItemIndex();
    appliedPreset_ = preset;
    // No checked button counts as preset 1; the selection depends on the record length in hours
    // and on Pind.
    TideChecked = SelectByPreset(preset < 0 ? 1 : preset, RecordHours(), Pind);
    // TideOffered starts again from the preset; later ticks only add to it.
    TideOffered = TideChecked;
    isCal = false;
    StringGridTideComp->viewport()->update();
    SelectPairTides();
}

void TFrmHarmonicAna::SelectPairTides() {
    // With no constituent chosen nothing is searched, and the pair text and check boxes keep their
    // former state.
    if (std::none_of(TideChecked.begin(), TideChecked.end(), [](bool b) { return b; })) return;
    // Arguments are computed lazily, the first time a search needs them for this record.
    if (!isAstroCalculated) ComputeAstro();
    PairSearch = harmonic::SelectPairTides(TideChecked, RecordHours(), Proar, Astro,
                                           HoursFromArgumentsToFirstSample(sdf_.StartTime, MiddleOfRecord()));
    EditPairs->setText(Q(PairSearch.Text));
    const bool pairs = !PairSearch.Pairs.empty();
    CheckBoxOdamaki->setVisible(pairs);
    // The longitude field shows only when pairs exist and the check box is ticked.
    const bool lon = pairs && CheckBoxOdamaki->isChecked();
    LabelLongitude->setVisible(lon);
    EditLongitude->setVisible(lon);
}

void TFrmHarmonicAna::ConstituentCellClicked(int row, int col) {
    // Only fixed cells react: the check column and the header row.
    if (!StringGridTideComp->IsFixed(col, row)) return;
    if (col == 0 && row > 0) {
        const auto r =
            static_cast<std::size_t>(isDescent ? IDtbl[static_cast<std::size_t>(row - 1)] : row - 1);
        TideChecked[r] = !TideChecked[r];
        // TideOffered keeps every constituent ticked since the last preset, even after it is
        // unticked again.
        TideOffered[r] = TideOffered[r] || TideChecked[r];
        isCal = false;
        StringGridTideComp->viewport()->update();
    } else if (row == 0 && col == 4) {
        isDescent = !isDescent;
        ShowConstituentTable();
    }
    // Any reacting click, a sort included, runs the pair search again.
    SelectPairTides();
}

void TFrmHarmonicAna::CalculateClick() {
    isOdamakiUsed = false;
    // The tie is used only when its check box is visible, which requires pairs, and is ticked.
    if (CheckBoxOdamaki->isVisible() && CheckBoxOdamaki->isChecked() && !PairSearch.Pairs.empty()) {
        const std::string text = EditLongitude->text().toStdString();
        const std::optional<double> entered = LongitudeFromField(text);
        // Any longitude in the field is the user's, 135°E too; an empty one
        // (the placeholder shown) is none.
        const bool unset = EditLongitude->text().trimmed().isEmpty();
        // An empty field and an unreadable one are refused with different messages; the field is
        // focused and selected for correction and nothing is fitted.
        if (unset || !entered) {
            prompter_.MessageDlg(unset ? std::string("小田巻の方法を用いる場合は、経度を入力して下さい。")
                                       : LongitudeFieldRefusal(text),
                                 core::MsgType::Warning, core::Buttons::Ok);
            EditLongitude->setFocus();
            EditLongitude->selectAll();
            return;
        }
        const double lon = *entered;
        // Arguments of another longitude (a field set without typing) are recomputed too.
        if (!isAstroCalculated || lon != astroLongitude_) {
            longitude = lon;
            ComputeAstro();
        }
        // The pairs' ratios and phases follow the arguments now in force.
        SelectPairTides();
        isOdamakiUsed = true;
    }
    BitBtnCalc->setEnabled(false);
    StatusPanels[0]->setText(QStringLiteral("計算中..."));
    // Processing events lets the status text paint before the fit blocks the window.
    QApplication::processEvents();
    GuardedCall(prompter_, [this] {
        try {
            FitHarmonics();
        } catch (...) {
            StatusPanels[0]->clear(); // no box stands under "計算中..."
            throw;
        }
    });
    // isCal is set only at the end of FitHarmonics, so a refusal, an error or an exception all
    // take the else branch.
    if (isCal) {
        ShowResultTables();
        for (int t : {kTabGraph, kTabTables})
            PageControl1->setTabVisible(t, true);
        // setCurrentIndex on the graph tab triggers GraphPageShown through currentChanged; when
        // that tab is already current no signal comes, so it is called directly.
        if (PageControl1->currentIndex() == kTabGraph)
            GraphPageShown();
        else
            PageControl1->setCurrentIndex(kTabGraph);
    } else {
        // A refused fit leaves no table of an earlier choice on show.
        PageControl1->setCurrentIndex(kTabSettings);
        for (int t : {kTabGraph, kTabTables})
            PageControl1->setTabVisible(t, false);
    }
    BitBtnCalc->setEnabled(true);
    StatusPanels[0]->clear();
}

void TFrmHarmonicAna::FitHarmonics() {
    // Cleared at the start, so every early return or throw leaves no fit marked valid.
    isCal = false;
    const int NS = sdf_.NS;
    if (NS <= 0) throw core::RangeError("計算エラーが発生しました。");
    // An empty box gives index -1, read as channel 0.
    ich1_ = std::max(0, ComboBoxItem1->currentIndex());
    ich2_ = std::max(0, ComboBoxItem2->currentIndex());
    // y2 stays empty for a tide height; only a current reads the north channel.
    std::vector<double> y1(static_cast<std::size_t>(NS)), y2;
    shown_.StoreData(ich1_, 0, NS - 1, y1);
    if (isCurrent()) {
        y2.resize(static_cast<std::size_t>(NS));
        shown_.StoreData(ich2_, 0, NS - 1, y2);
    }
    THarmonicSettings s;
    s.TideChecked = TideChecked;
    s.isOdamakiUsed = isOdamakiUsed;
    s.Pairs = PairSearch.Pairs;
    s.dtDays = DtDays();
    s.PairRule =
        harmonic::TPairRule{Proar, Astro, HoursFromArgumentsToFirstSample(sdf_.StartTime, MiddleOfRecord())};
    // The centimetre factor is taken from the first channel's scale for both components.
    s.centimetre = harmonic::CentimetreIn(shown_.Channel(ich1_).Scale);
    THarmonicFit fit = harmonic::FitHarmonics(s, y1, y2);
    // Computed: what follows shows it, and no box stands under "計算中...".
    StatusPanels[0]->clear();
    // Ties refused on one pair of channels do not carry to another pair, so the list restarts when
    // the pair changes.
    if (refusedOn_ != std::pair{ich1_, ich2_}) {
        RefusedTies.clear();
        refusedOn_ = {ich1_, ich2_};
    }
    if (!fit.Inseparable.empty()) {
        // Refused with the tie in use, paired or not (a row left unpaired
        // because its partner was taken pairs anew once that one goes): the
        // tie does not bring it back on this record.
        if (isOdamakiUsed)
            RefusedTies.insert(RefusedTies.end(), fit.Inseparable.begin(), fit.Inseparable.end());
        // The tie is offered only where the record, once it is chosen, keeps its rows.
        prompter_.MessageDlg(harmonic::InseparableMessage(fit.Inseparable, TideChecked, RecordHours(),
                                                          fit.TieOffer, isOdamakiUsed),
                             core::MsgType::Warning, core::Buttons::Ok);
        // A refusal leaves the previous Fit, Terms and tables untouched and isCal false.
        return;
    }
    if (!fit.ok) {
        prompter_.MessageDlg("計算エラーが発生しました。", core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    // The note's offer to tie the rows its terms carry, followed before it is
    // made (the rows ticked again, the tie chosen at this longitude).
    NoteTieRefused = harmonic::NoteTieRefusals(s, fit, TideOffered, RefusedTies, y1, y2);
    Fit = std::move(fit);
    Terms = TermsOf(Fit);
    const velmora::ShownChannel& c1 = shown_.Channel(ich1_);
    Item1Name = c1.Item;
    Scl = c1.Scale;
    // A tide's observed-against-predicted points are drawn here, at fit time; a current's
    // hodograph waits for ShowGraph.
    if (!isCurrent()) {
        Hmax = CalHmax(Fit);
        DrawObservedPredicted(Fit.pred1, y1);
        if (CheckBoxPrediction->isChecked())
            OfferPrediction(Fit.pred1, ich1_, QStringLiteral("潮汐予測の項目名を入力して下さい。"),
                            Item1Name + "_pred");
    } else {
        if (CheckBoxPrediction->isChecked())
            OfferPrediction(Fit.pred1, ich1_, QStringLiteral("東流予測の項目名を入力して下さい。"),
                            Item1Name + "_pred");
        const velmora::ShownChannel& c2 = shown_.Channel(ich2_);
        Item2Name = c2.Item;
        // Scl takes the north channel's scale after the east prediction has been offered with the
        // east one, so each prediction carries its own channel's unit.
        Scl = c2.Scale;
        if (CheckBoxPrediction->isChecked())
            OfferPrediction(Fit.pred2, ich2_, QStringLiteral("北流予測の項目名を入力して下さい。"),
                            Item2Name + "_pred");
    }
    isCal = true;
}

void TFrmHarmonicAna::OfferPrediction(const std::vector<double>& pred, int ich, const QString& prompt,
                                      const std::string& name) {
    const auto entered =
        coreui::AskResultName(InputQuery, prompter_, QStringLiteral("入力ボックス"), prompt, Q(name));
    // A cancelled name adds no curve.
    if (!entered) return;
    const int NS = static_cast<int>(pred.size());
    std::vector<double> x(pred.size());
    // The time axis of the new curve starts at 0 and steps by the record's sampling interval.
    for (int t = 0; t < NS; ++t)
        x[static_cast<std::size_t>(t)] = t * sdf_.SamplingInterval;
    const velmora::ShownChannel& c = shown_.Channel(ich);
    // The new curve takes its B and A from the channel it predicts and is then opened in the item
    // dialog.
    results_.OpenItemDialogOn(results_.AddCurve(NS, x, pred, static_cast<float>(c.B), static_cast<float>(c.A),
                                                entered->toStdString(), Scl));
}

void TFrmHarmonicAna::ShowResultTables() {
    const bool current = isCurrent();
    const QString unit = Q(Scl);
    TStringGrid& r = *StringGridResults;
    // A current has the two speed columns plus amplitude and phase of east and north and the
    // ellipse's two axes; a tide has the two plus amplitude and phase.
    r.SetColCount(current ? 10 : 4);
    r.SetRowCount(static_cast<int>(Terms.size()) + 1);
    r.SetCell(0, 0, QStringLiteral("記号"));
    r.SetCell(1, 0, QStringLiteral("角速度(°/h)"));
    if (current) {
        const QString heads[] = {"東方成分振幅(" + unit + ")", QStringLiteral("東方成分遅角(°)"),
                                 "北方成分振幅(" + unit + ")", QStringLiteral("北方成分遅角(°)"),
                                 "長軸径(" + unit + ")",       QStringLiteral("長軸方位角(°)"),
                                 "短軸径(" + unit + ")",       QStringLiteral("短軸方位角(°)")};
        for (int c = 0; c < 8; ++c)
            r.SetCell(c + 2, 0, heads[c]);
    } else {
        r.SetCell(2, 0, "振幅(" + unit + ")");
        r.SetCell(3, 0, QStringLiteral("遅角(°)"));
    }
    constexpr double toDeg = 180 / std::numbers::pi;
    for (std::size_t k = 0; k < Terms.size(); ++k) {
        const TTerm& t = Terms[k];
        const int row = static_cast<int>(k) + 1;
        r.SetCell(0, row, Q(t.label));
        r.SetCell(1, row, Q(Fixed(sigma[static_cast<std::size_t>(t.row)], 7)));
        // A term not fitted fills every value column with "-" and draws no ellipse.
        if (!t.fitted) {
            // Tied at nothing: no value of its own, as its catalogue amplitude.
            for (int c = 2; c < r.ColCount(); ++c)
                r.SetCell(c, row, QStringLiteral("-"));
            continue;
        }
        // Amplitude and phase come from the cosine and sine coefficients of the east, or only,
        // component.
        const TAmpPhase e = AmplitudePhase(t.ae, t.be);
        r.SetCell(2, row, Q(core::FormatGeneral(e.amp, 7)));
        r.SetCell(3, row, Q(Fixed(e.phaseDeg, 3)));
        if (!current) continue;
        const TAmpPhase n = AmplitudePhase(t.an, t.bn);
        r.SetCell(4, row, Q(core::FormatGeneral(n.amp, 7)));
        r.SetCell(5, row, Q(Fixed(n.phaseDeg, 3)));
        const TEllipse el = CalTidalEllipse(t.ae, t.be, t.an, t.bn);
        r.SetCell(6, row, Q(core::FormatGeneral(el.major.radius, 7)));
        // Axis directions are held in radians and shown in degrees to two places.
        r.SetCell(7, row, Q(Fixed(el.major.direction * toDeg, 2)));
        r.SetCell(8, row, Q(core::FormatGeneral(el.minor.radius, 7)));
        r.SetCell(9, row, Q(Fixed(el.minor.direction * toDeg, 2)));
    }
    AutoSizeGridColumns(r);

    TStringGrid& s = *StringGridStatistics;
    s.SetColCount(2);
    s.SetCell(0, 0, QStringLiteral("項目"));
    s.SetCell(1, 0, QStringLiteral("値"));
    if (!current) {
        s.SetRowCount(4);
        s.SetCell(0, 1, "平均潮位(" + unit + ")");
        s.SetCell(1, 1, Q(core::FormatGeneral(Fit.ax[0], 7)));
        s.SetCell(0, 2, "主要4分潮の振幅の和(" + unit + ")");
        // Without Hmax the sum of the main four amplitudes is shown as not computable.
        s.SetCell(1, 2, Hmax ? Q(core::FormatGeneral(*Hmax, 7)) : QStringLiteral("計算不能"));
        s.SetCell(0, 3, "RMS誤差(" + unit + ")");
        s.SetCell(1, 3, Q(core::FormatGeneral(Fit.RMSerr1, 7)));
    } else {
        // The strongest spring-tide current uses the four main constituents, or six when the
        // second option is chosen; Umax and Vmax are kept for MaxCurrentArrows.
        const TVec v = CalSpringTideMaxCurrent(Terms, RadioGroupMaxTides->ItemIndex() == 1);
        Umax = v.U, Vmax = v.V;
        s.SetRowCount(7);
        s.SetCell(0, 1, "恒流の速度 (" + unit + ")");
        // The mean current's speed is the length of the two constant terms: ax[0]=3 and ay[0]=4
        // give 5.
        s.SetCell(1, 1, Q(core::FormatGeneral(std::hypot(Fit.ax[0], Fit.ay[0]), 7)));
        s.SetCell(0, 2, QStringLiteral("恒流の流向 (°)"));
        s.SetCell(1, 2, Q(Fixed(DirectionDeg(Fit.ax[0], Fit.ay[0]), 3)));
        s.SetCell(0, 3, "大潮時最強流の流速振幅 (" + unit + ")");
        s.SetCell(1, 3, Q(core::FormatGeneral(std::hypot(Umax, Vmax), 7)));
        s.SetCell(0, 4, QStringLiteral("大潮時最強流の流向(°)"));
        s.SetCell(1, 4, Q(Fixed(DirectionDeg(Umax, Vmax), 3)));
        s.SetCell(0, 5, "東方成分のRMS誤差(" + unit + ")");
        s.SetCell(1, 5, Q(core::FormatGeneral(Fit.RMSerr1, 7)));
        s.SetCell(0, 6, "北方成分のRMS誤差(" + unit + ")");
        s.SetCell(1, 6, Q(core::FormatGeneral(Fit.RMSerr2, 7)));
    }
    AutoSizeGridColumns(s);

    // The tie is offered only for pairs the record keeps once it is chosen.
    // What the record cannot split comes first, each joint value and what
    // moves it beside the pairs it qualifies.
    std::string note =
        UnresolvedPairsNote(UnresolvedPairs(Fit, RecordHours()), RecordHours(), Fit.TieOffer, isOdamakiUsed);
    const std::string moved = MovedValuesNote(Fit.Moved, RecordHours(), Scl);
    // Each note part is added only when not empty, separated from the text before by a newline.
    if (!moved.empty()) note += (note.empty() ? "" : "\n") + moved;
    // Every constituent solved on its own and both members of each pair.
    std::vector<int> fitted(Fit.IDsoli.begin(), Fit.IDsoli.end());
    for (const TPairTide& p : Fit.Pairs)
        fitted.insert(fitted.end(), {p.TideID1, p.TideID2});
    // The note offers no tie the record refuses once it is followed.
    std::vector<int> refusedTies = RefusedTies;
    // Ties refused on this record and those the note check refused are both kept from the offer.
    refusedTies.insert(refusedTies.end(), NoteTieRefused.begin(), NoteTieRefused.end());
    const std::string carried =
        CarriedNeighboursNote(NamedCarriedNeighbours(Fit, TideOffered, RecordHours()), RecordHours(), Proar,
                              isOdamakiUsed, refusedTies, fitted);
    if (!carried.empty()) note += (note.empty() ? "" : "\n") + carried;
    const std::string unconfirmed = UnconfirmedTiesNote(Fit, RecordHours());
    if (!unconfirmed.empty()) note += (note.empty() ? "" : "\n") + unconfirmed;
    const std::string weather = WeatherNote(Fit, RecordHours());
    if (!weather.empty()) note += (note.empty() ? "" : "\n") + weather;
    LabelUnresolved->setText(Q(note));
    LabelUnresolved->setVisible(!note.empty());
    NoteArea->setVisible(!note.empty());
    // With a note, the tables are no taller than their rows and the room
    // they leave goes to it; without one, they fill the page.
    for (TStringGrid* g : {StringGridResults, StringGridStatistics})
        g->setMaximumHeight(note.empty() ? QWIDGETSIZE_MAX : RowsHeight(*g));

    // Each call rebuilds the term list with every term unchecked, so SpringTideChanged also clears
    // the ellipses chosen.
    CheckListBox1->clear();
    for (const TTerm& t : Terms) {
        auto* it = new QListWidgetItem(Q(t.label), CheckListBox1);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        // A term with nothing fitted has no ellipse to draw.
        if (!t.fitted) it->setFlags(it->flags() & ~Qt::ItemIsEnabled);
    }
}

// ---------------------------------------------------------------- chart

void TFrmHarmonicAna::GraphPageShown() {
    // Before any fit the tab shows nothing.
    if (!isCal) return;
    RadioGroupDisplay->Buttons[1]->setEnabled(true);
    // A tide's lines stand at the mean ± the four main amplitudes.
    CheckBoxMaxCurrent->setEnabled(isCurrent() || Hmax.has_value());
    int count = 0;
    // Counts how many of the six main constituents are ticked: four enable the first option, six
    // the second.
    for (const char* sym : {"M2", "S2", "K1", "O1", "M4", "MS4"})
        if (TideChecked[static_cast<std::size_t>(RowOfSymbol(sym))]) ++count;
    RadioGroupMaxTides->Buttons[0]->setEnabled(count >= 4);
    RadioGroupMaxTides->Buttons[1]->setEnabled(count >= 6);
    // The choice only concerns the current's ellipses.
    RadioGroupMaxTides->setEnabled(isCurrent());
    // The term list shows only for a current in the ellipse view.
    CheckListBox1->setVisible(isCurrent() && RadioGroupDisplay->ItemIndex() == 1);
    GuardedCall(prompter_, [this] { ShowGraph(); });
}

void TFrmHarmonicAna::ShowGraph() {
    if (!isCal) return;
    // The marked point and its read-out belonged to the previous drawing.
    ClearReadOut(); // the marked point was one of the previous drawing
    const QString unit = Q(Scl);
    // For a tide the points drawn by FitHarmonics stay; only labels and check-box texts change.
    if (!isCurrent()) {
        RadioGroupDisplay->setVisible(false);
        CheckListBox1->setVisible(false);
        CheckBoxMaxCurrent->setText(QStringLiteral("最低・最高水面の予測値(青線)を表示"));
        CheckBoxMeanCurrent->setText(QStringLiteral("平均水面(緑線)を表示"));
        Chart1->xAxis->setLabel("Predicted Tidal Height (" + unit + ")");
        Chart1->yAxis->setLabel("Observed Tidal Height (" + unit + ")");
    } else {
        // A current's view is rebuilt from scratch each time: curve and ellipses cleared, then
        // drawn anew.
        Series1->data()->clear();
        ClearEllipses();
        RadioGroupDisplay->setVisible(true);
        CheckListBox1->setVisible(false);
        CheckBoxMaxCurrent->setText(QStringLiteral("大潮時最強流速(青矢印)を表示"));
        CheckBoxMeanCurrent->setText(QStringLiteral("恒流成分(緑矢印)を表示"));
        Chart1->xAxis->setLabel(Q(Item1Name) + " (" + unit + ")");
        Chart1->yAxis->setLabel(Q(Item2Name) + " (" + unit + ")");
        if (RadioGroupDisplay->ItemIndex() == 0) {
            DrawHodograph();
        } else {
            CheckListBox1->setVisible(true);
            bool any = false;
            for (int i = 0; i < CheckListBox1->count(); ++i)
                any = any || CheckListBox1->item(i)->checkState() == Qt::Checked;
            // With no term ticked the chart is left empty and no arrows are laid.
            if (!any) {
                Chart1->legend->setVisible(false);
                Replot();
                return;
            }
            DrawEllipses();
        }
    }
    // Lines and arrows are laid after the data, so their extent can widen the square axes.
    MaxCurrentArrows();
    MeanCurrentArrows();
    Replot();
}

void TFrmHarmonicAna::DrawObservedPredicted(const std::vector<double>& predicted,
                                            const std::vector<double>& observed) {
    StatusPanels[0]->setText(QStringLiteral("グラフの描画中..."));
    QApplication::processEvents();
    ClearReadOut();
    // isDrawing keeps ChartMouseMove from reading the curve while it is being rebuilt.
    isDrawing = true;
    ClearEllipses();
    Series1->data()->clear();
    Series1->setLineStyle(QCPCurve::lsNone);
    IDPoint.clear();
    QVector<double> x, y;
    for (std::size_t t = 0; t < predicted.size() && t < observed.size(); ++t) {
        // The negated comparison also skips NaN, as well as samples at or above the missing-value
        // limit.
        if (!(predicted[t] < core::MissingValueLimit) || !(observed[t] < core::MissingValueLimit)) continue;
        x.push_back(predicted[t]);
        y.push_back(observed[t]);
        // IDPoint maps each plotted point to its sample index, for the read-out time.
        IDPoint.push_back(static_cast<unsigned>(t));
    }
    Series1->setData(x, y);
    Chart1->rescaleAxes();
    // The extreme points are drawn whole, inside the frame.
    for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis})
        a->scaleRange(1.06, a->range().center());
    AutomaticTicks(Chart1);
    isDrawing = false;
    StatusPanels[0]->clear();
}

void TFrmHarmonicAna::DrawHodograph() {
    const int NS = sdf_.NS;
    std::vector<double> e(static_cast<std::size_t>(NS)), n(static_cast<std::size_t>(NS));
    // The record is read again from the shown series for both channels.
    shown_.StoreData(ich1_, 0, NS - 1, e);
    shown_.StoreData(ich2_, 0, NS - 1, n);
    isDrawing = true;
    Series1->data()->clear();
    // Points are joined in time order, tracing the current vector's tip.
    Series1->setLineStyle(QCPCurve::lsLine);
    IDPoint.clear();
    QVector<double> x, y;
    for (std::size_t t = 0; t < e.size(); ++t) {
        if (!(e[t] < core::MissingValueLimit) || !(n[t] < core::MissingValueLimit)) continue;
        x.push_back(e[t]);
        y.push_back(n[t]);
        IDPoint.push_back(static_cast<unsigned>(t));
    }
    Series1->setData(x, y);
    Chart1->xAxis->setRange(0, 1); // forces SetSquareAxes to apply its range
    SetSquareAxes();
    isDrawing = false;
}

void TFrmHarmonicAna::ClearEllipses() {
    for (QCPCurve* c : LineSeries)
        Chart1->removePlottable(c);
    LineSeries.clear();
}

void TFrmHarmonicAna::DrawEllipses() {
    int i = 0;
    // The list and Terms are built together in ShowResultTables, so index k names the same term in
    // both.
    for (int k = 0; k < CheckListBox1->count() && k < static_cast<int>(Terms.size()); ++k) {
        if (CheckListBox1->item(k)->checkState() != Qt::Checked) continue;
        const TTerm& t = Terms[static_cast<std::size_t>(k)];
        if (!t.fitted) continue;
        auto* c = new QCPCurve(Chart1->xAxis, Chart1->yAxis);
        c->setName(QString::fromUtf8(TideConstituents[static_cast<std::size_t>(t.row)].symbol));
        // i counts ellipses drawn, not terms, so colours follow drawing order and repeat after
        // ten.
        const QColor color = kEllipseColors[static_cast<std::size_t>(i) % kEllipseColors.size()];
        c->setPen(QPen(color));
        c->setScatterStyle(QCPScatterStyle::ssNone);
        QVector<double> x, y;
        // 361 points, 0° to 360° inclusive, close the ellipse.
        for (int deg = 0; deg <= 360; ++deg) {
            const double th = deg * std::numbers::pi / 180;
            // The tip of the term's current over one cycle: east ae·cosθ + be·sinθ, north an·cosθ
            // + bn·sinθ.
            x.push_back(t.ae * std::cos(th) + t.be * std::sin(th));
            y.push_back(t.an * std::cos(th) + t.bn * std::sin(th));
        }
        c->setData(x, y);
        LineSeries.push_back(c);
        ++i;
    }
    // A single ellipse needs no legend.
    Chart1->legend->setVisible(LineSeries.size() >= 2);
    // Changing the range defeats SetSquareAxes' return on an unchanged range, so it always applies
    // its own.
    Chart1->xAxis->setRange(0, 1);
    SetSquareAxes();
}

QCPItemLine* TFrmHarmonicAna::AddLine(double x1, double y1, double x2, double y2, const QColor& color,
                                      bool head) {
    // The chart owns the item; ClearLines removes it when it is no longer wanted.
    auto* l = new QCPItemLine(Chart1);
    l->start->setCoords(x1, y1);
    l->end->setCoords(x2, y2);
    l->setPen(QPen(color, 2));
    // The arrow head is at the end point, the start stays plain.
    if (head) l->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 8));
    return l;
}

void TFrmHarmonicAna::ClearLines(std::vector<QCPItemLine*>& lines) {
    for (QCPItemLine* l : lines)
        Chart1->removeItem(l);
    lines.clear();
}

void TFrmHarmonicAna::MaxCurrentArrows() {
    ClearLines(maxLines_);
    if (!isCal || !CheckBoxMaxCurrent->isChecked()) return;
    if (!isCurrent() && !Hmax) return;
    if (isCurrent()) {
        const double me = Fit.ax[0], mn = Fit.ay[0];
        // Two arrows from the origin to the mean plus and minus the strongest current: mean (2,1)
        // with (30,40) points to (32,41) and (-28,-39).
        maxLines_.push_back(AddLine(0, 0, me + Umax, mn + Vmax, Qt::blue, true));
        maxLines_.push_back(AddLine(0, 0, me - Umax, mn - Vmax, Qt::blue, true));
        // SetSquareAxes counts the arrow ends, so both arrows fit the frame.
        SetSquareAxes();
    } else {
        auto lay = [this] {
            const QCPRange r = Chart1->xAxis->range();
            const double m = Fit.ax[0];
            // Horizontal lines at the mean plus and minus Hmax across the whole current x range.
            maxLines_.push_back(AddLine(r.lower, m + *Hmax, r.upper, m + *Hmax, Qt::blue, false));
            maxLines_.push_back(AddLine(r.lower, m - *Hmax, r.upper, m - *Hmax, Qt::blue, false));
        };
        lay();
        const QCPRange before = Chart1->xAxis->range();
        SetSquareAxes();
        // When squaring changes the range, the lines are laid again to span the new one.
        if (Chart1->xAxis->range() != before) {
            ClearLines(maxLines_);
            lay();
        }
    }
}

void TFrmHarmonicAna::MeanCurrentArrows() {
    ClearLines(meanLines_);
    if (!isCal || !CheckBoxMeanCurrent->isChecked()) return;
    if (isCurrent()) {
        // The mean current as a green arrow from the origin.
        meanLines_.push_back(AddLine(0, 0, Fit.ax[0], Fit.ay[0], QColor(0, 255, 0), true));
    } else {
        const QCPRange r = Chart1->xAxis->range();
        // The mean level as a horizontal line across the x range in force; ShowGraph calls this
        // after MaxCurrentArrows has squared the axes.
        meanLines_.push_back(AddLine(r.lower, Fit.ax[0], r.upper, Fit.ax[0], QColor(0, 255, 0), false));
    }
}

void TFrmHarmonicAna::SpringTideChanged() {
    if (!isCal || !isCurrent()) return;
    // The tables are rebuilt first, as ShowResultTables computes the Umax and Vmax the arrows use.
    ShowResultTables();
    MaxCurrentArrows();
    Replot();
}

// Gives both axes one range covering every x and y of the curve, the ellipses and the
// maximum-current lines; the mean lines are not counted.
void TFrmHarmonicAna::SetSquareAxes() {
    double lo = 0, hi = 0;
    bool any = false;
    auto take = [&](double x, double y) {
        // The first pair seeds the bounds, so they need not start from 0.
        if (!any) lo = std::min(x, y), hi = std::max(x, y), any = true;
        lo = std::min({lo, x, y});
        hi = std::max({hi, x, y});
    };
    for (auto it = Series1->data()->constBegin(); it != Series1->data()->constEnd(); ++it)
        take(it->key, it->value);
    for (QCPCurve* c : LineSeries)
        for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it)
            take(it->key, it->value);
    for (QCPItemLine* l : maxLines_) {
        take(l->start->coords().x(), l->start->coords().y());
        take(l->end->coords().x(), l->end->coords().y());
    }
    if (!any) return;
    // A margin keeps the extreme points and arrow heads inside the frame.
    const double pad = (hi - lo) * 0.03;
    lo -= pad;
    hi += pad;
    // An unchanged range returns without touching ticks, which is why callers first set the x
    // range to 0 to 1.
    if (lo == Chart1->xAxis->range().lower && hi == Chart1->xAxis->range().upper) return;
    int n = 6;
    if (hi > lo)
        chartdlg::OptimizeTickInterval(lo, hi, n);
    else
        lo -= 1, hi += 1;
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    // The step is the range divided by n, at least 1, and one ticker is shared by both axes.
    ticker->setTickStep((hi - lo) / std::max(1, n));
    for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis}) {
        a->setTicker(ticker);
        a->setRange(lo, hi);
    }
}

void TFrmHarmonicAna::Replot() {
    Chart1->replot();
}

void TFrmHarmonicAna::ChartMouseMove(const QPoint& pos) {
    if (isDrawing || Series1->data()->isEmpty()) return;
    // isInGraph is set only while the pointer is inside the axis rect.
    isInGraph = false;
    const QRect area = Chart1->axisRect()->rect();
    // A one-pixel inset keeps the frame itself out.
    if (!area.adjusted(1, 1, -1, -1).contains(pos)) return;
    isInGraph = true;
    int found = -1;
    QPointF px;
    int k = 0;
    for (auto it = Series1->data()->constBegin(); it != Series1->data()->constEnd(); ++it, ++k) {
        const double x = Chart1->xAxis->coordToPixel(it->key), y = Chart1->yAxis->coordToPixel(it->value);
        // The first point within 4 pixels on both axes is taken, a square box, not the nearest
        // point.
        if (std::fabs(x - pos.x()) < 4 && std::fabs(y - pos.y()) < 4) {
            found = k;
            px = QPointF(x, y);
            break;
        }
    }
    // IDPoint is checked so a point without a sample index shows no read-out.
    if (found >= 0 && static_cast<std::size_t>(found) < IDPoint.size()) {
        const auto it = Series1->data()->at(found);
        // The sample's time is the start plus its index times the step in days.
        const double t = shown_.StartTime() + IDPoint[static_cast<std::size_t>(found)] * DtDays();
        StatusPanels[1]->setText("x=" + Q(core::FormatGeneral(it->key, 7)) +
                                 ", y=" + Q(core::FormatGeneral(it->value, 7)) + " (" +
                                 Q(core::FormatDateTime("yyyy/mm/dd hh:nn", t)) + ")");
        // PrePos records that a mark is shown, so leaving the point clears it once.
        PrePos = px.toPoint();
        crossH_->start->setCoords(px.x() - 10, px.y());
        crossH_->end->setCoords(px.x() + 10, px.y());
        crossV_->start->setCoords(px.x(), px.y() - 10);
        crossV_->end->setCoords(px.x(), px.y() + 10);
        crossH_->setVisible(true);
        crossV_->setVisible(true);
        Replot();
    } else if (PrePos.x() > 0) {
        StatusPanels[1]->clear();
        PrePos = QPoint(0, 0);
        crossH_->setVisible(false);
        crossV_->setVisible(false);
        Replot();
    }
}

void TFrmHarmonicAna::CopyChart(bool asVector) {
    // asVector is true for the metafile entry of the pop-up, false for the bitmap one.
    velmora::CopyChartToClipboard(Chart1, asVector, prompter_);
}
