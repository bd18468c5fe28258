/*
 * Modal dialog that edits the three axes of the current chart. Execute loads each axis into an
 * AxisProperty record, shows the chosen one, and the controls then edit those records. The title,
 * fonts, tick pens and grid go to the chart at once. The range, tick mode, increment, tick lengths
 * and scale type are written only when OK is pressed. loading_ mutes the signal handlers while the
 * code fills controls itself, and active_ marks that Execute is running. On the time-series x
 * axis, switching between time units and clock format converts the stored range between times from
 * the start and date-times.
 */
#include "analysis/main/dialogs/TFrmAxisSet.h"

#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/TFrmSetFont.h"
#include "analysis/main/dialogs/TFrmTickMark.h"
#include "core/ModuleObjects.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

// Format passed to core::FormatDateTime when the time axis shows date-times.
constexpr const char* kClockFormat = "yyyy/mm/dd hh:nn:ss";

QPushButton* NewButton(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter in the range edits moves the focus; it must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TFrmAxisSet::TFrmAxisSet(QCustomPlot* mainChart, core::SDFdata& sdf, bool& isDateTime,
                         const double& displayedStartTime, core::Prompter& prompter,
                         velmora::TAxisSettings& settings, QWidget* parent)
    : QDialog(parent), FrmSDFdata(&sdf), isDateTime(&isDateTime), DisplayedStartTime(&displayedStartTime),
      Prompter(&prompter), settings_(settings) {
    // Only the time-series slot is filled here. Chart() reads whichever slot idChart selects, and
    // Execute gives up when that slot is empty.
    Charts[chTimeSeries] = mainChart;
    setObjectName("FrmAxisSet");
    setWindowTitle(QStringLiteral("軸の設定"));

    ComboAxis = new QComboBox(this);
    ComboAxis->setObjectName("ComboAxis");
    // Item order matters: indices 0, 1 and 2 are the x, y and right axes in AxisAt and
    // AxisProperty.
    ComboAxis->addItems(
        {QStringLiteral("Ｘ（下）軸"), QStringLiteral("Ｙ（左）軸"), QStringLiteral("Ｒ（右）軸")});
    EditTitle = NewEdit(this, "EditTitle");
    ButtonTitleFont = NewButton(QStringLiteral("フォント"), this, "ButtonTitleFont");
    ButtonLabelFont = NewButton(QStringLiteral("目盛フォント"), this, "ButtonLabelFont");
    ButtonMajorTicks = NewButton(QStringLiteral("主目盛線"), this, "ButtonMajorTicks");
    ButtonMinorTicks = NewButton(QStringLiteral("副目盛線"), this, "ButtonMinorTicks");
    ComboTicks = new QComboBox(this);
    ComboTicks->setObjectName("ComboTicks");
    // Index 0 means automatic. The ticks handler and ShowAxis rely on that.
    ComboTicks->addItems({QStringLiteral("自動"), QStringLiteral("手動")});
    EditMin = NewEdit(this, "EditMin");
    EditMax = NewEdit(this, "EditMax");
    EditInc = NewEdit(this, "EditInc");
    EditMinorCount = new QSpinBox(this);
    EditMinorCount->setObjectName("EditMinorCount");
    EditMinorCount->setRange(0, 100);
    ComboType = new QComboBox(this);
    ComboType->setObjectName("ComboType");
    // Index 1 is logarithmic, or clock time once ShowAxis renames it on the time axis. A record's
    // kind stores whether index 1 is chosen.
    ComboType->addItems({QStringLiteral("線形"), QStringLiteral("対数")});
    ComboGrid = new QComboBox(this);
    ComboGrid->setObjectName("ComboGrid");
    // Item order matches PenStyle, with index 0 meaning no grid.
    ComboGrid->addItems({QStringLiteral("なし"), QStringLiteral("実線"), QStringLiteral("破線"),
                         QStringLiteral("点線"), QStringLiteral("２点破線")});

    GroupTime = new QGroupBox(QStringLiteral("時間表示"), this);
    GroupTime->setObjectName("GroupTime");
    LabelTimeUnit = new QLabel(QStringLiteral("時間単位："), GroupTime);
    CheckSIUnit = new QCheckBox(QStringLiteral("SI単位系で表示"), GroupTime);
    CheckSIUnit->setObjectName("CheckSIUnit");
    // Checked before FillTimeUnits runs, so the first unit list offered is the SI one.
    CheckSIUnit->setChecked(true);
    ComboTimeUnit = new QComboBox(GroupTime);
    ComboTimeUnit->setObjectName("ComboTimeUnit");
    LabelTimeFormat = new QLabel(QStringLiteral("時刻表示："), GroupTime);
    ComboTimeFormat = new QComboBox(GroupTime);
    ComboTimeFormat->setObjectName("ComboTimeFormat");
    for (const char* f : chartdlg::TimeFormats)
        ComboTimeFormat->addItem(QString::fromUtf8(f));
    ComboTimeFormat->setCurrentIndex(0);
    auto* tg = new QGridLayout(GroupTime);
    tg->addWidget(LabelTimeUnit, 0, 0);
    tg->addWidget(ComboTimeUnit, 0, 1);
    tg->addWidget(CheckSIUnit, 1, 1);
    tg->addWidget(LabelTimeFormat, 2, 0);
    tg->addWidget(ComboTimeFormat, 2, 1);

    ButtonOK = NewButton(QStringLiteral("OK"), this, "ButtonOK");
    ButtonCancel = NewButton(QStringLiteral("キャンセル"), this, "ButtonCancel");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("設定する座標軸"), ComboAxis);
    form->addRow(QStringLiteral("タイトル："), EditTitle);
    auto* fonts = new QHBoxLayout;
    fonts->addWidget(ButtonTitleFont);
    fonts->addWidget(ButtonLabelFont);
    fonts->addWidget(ButtonMajorTicks);
    fonts->addWidget(ButtonMinorTicks);
    form->addRow(fonts);
    form->addRow(QStringLiteral("目盛の設定"), ComboTicks);
    form->addRow(QStringLiteral("最小値："), EditMin);
    form->addRow(QStringLiteral("最大値："), EditMax);
    form->addRow(QStringLiteral("増分："), EditInc);
    form->addRow(QStringLiteral("副目盛数："), EditMinorCount);
    form->addRow(QStringLiteral("軸のタイプ"), ComboType);
    form->addRow(QStringLiteral("グリッド"), ComboGrid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(GroupTime);
    top->addLayout(buttons);

    connect(ComboAxis, &QComboBox::currentIndexChanged, this, &TFrmAxisSet::ComboAxisChange);
    connect(EditTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The label reaches the chart live only while Execute runs. Text set by the code under
        // loading_ is ignored here.
        if (loading_ || !active_) return;
        if (QCPAxis* a = AxisAt(PresentAxis)) {
            a->setLabel(text);
            Chart()->replot();
        }
    });
    connect(ButtonTitleFont, &QPushButton::clicked, this, [this] {
        QCPAxis* a = AxisAt(PresentAxis);
        // The font dialog is looked up lazily. With no registry and no dialog, the button does
        // nothing.
        if (!a || !FontDialog()) return;
        const chartdlg::FontBinding f = chartdlg::AxisTitleFont(a);
        // On OK the chosen style is written to the axis through the binding. The replot runs
        // either way.
        if (FrmSetFont->Execute(f) == core::mrOk) f.set(FrmSetFont->Font);
        Chart()->replot();
    });
    connect(ButtonLabelFont, &QPushButton::clicked, this, [this] {
        QCPAxis* a = AxisAt(PresentAxis);
        if (!a || !FontDialog()) return;
        const chartdlg::FontBinding f = chartdlg::AxisLabelFont(a);
        if (FrmSetFont->Execute(f) == core::mrOk) f.set(FrmSetFont->Font);
        Chart()->replot();
    });
    connect(ButtonMajorTicks, &QPushButton::clicked, this, [this] {
        TAxisProperty& r = AxisProperty[PresentAxis];
        if (!r.axis || !TickDialog()) return;
        // The pen is handed over as a binding on the axis, but the lengths are copied back into
        // the record only on OK, and they reach the axis only when this dialog's OK runs.
        FrmTickMark->Ticks = chartdlg::TickPen(r.axis);
        FrmTickMark->TickLength = r.tickLength;
        FrmTickMark->TickInnerLength = r.innerTickLength;
        FrmTickMark->KindOfTicks = tkMajor;
        if (FrmTickMark->Execute() == core::mrOk) {
            r.tickLength = FrmTickMark->TickLength;
            r.innerTickLength = FrmTickMark->TickInnerLength;
        }
        Chart()->replot();
    });
    connect(ButtonMinorTicks, &QPushButton::clicked, this, [this] {
        TAxisProperty& r = AxisProperty[PresentAxis];
        if (!r.axis || !TickDialog()) return;
        FrmTickMark->Ticks = chartdlg::MinorTickPen(r.axis);
        FrmTickMark->TickLength = r.minorTickLength;
        FrmTickMark->KindOfTicks = tkMinor;
        if (FrmTickMark->Execute() == core::mrOk) r.minorTickLength = FrmTickMark->TickLength;
        Chart()->replot();
    });
    connect(ComboTicks, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (loading_) return;
        // ShowAxis reloads the controls so the range edits are enabled or greyed to match the new
        // mode.
        AxisProperty[PresentAxis].automatic = item == 0;
        ShowAxis();
    });
    connect(ComboType, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) ComboTypeChange();
    });
    connect(ComboGrid, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!loading_) ComboGridChange(item);
    });
    connect(EditMin, &QLineEdit::editingFinished, this, [this] {
        // Each range edit is parsed when it loses focus or Enter is pressed, into the record of
        // the axis being shown.
        if (!loading_) ReadRangeEdit(EditMin, AxisProperty[PresentAxis].minimum);
    });
    connect(EditMax, &QLineEdit::editingFinished, this, [this] {
        if (!loading_) ReadRangeEdit(EditMax, AxisProperty[PresentAxis].maximum);
    });
    connect(EditInc, &QLineEdit::editingFinished, this, [this] {
        if (!loading_) ReadIncrement();
    });
    // Enter moves the focus from minimum to maximum, then to increment.
    connect(EditMin, &QLineEdit::returnPressed, EditMax, [this] { EditMax->setFocus(); });
    connect(EditMax, &QLineEdit::returnPressed, EditInc, [this] { EditInc->setFocus(); });
    connect(EditMinorCount, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loading_) AxisProperty[PresentAxis].minorTickCount = v;
    });
    connect(CheckSIUnit, &QCheckBox::toggled, this, [this] {
        if (loading_) return;
        // Rebuilds the unit list with the names of the other unit system.
        FillTimeUnits();
        // The unit texts changed: the title names the unit as now offered.
        if (active_ && IsTimeAxis() && ComboType->currentIndex() == 0 && ComboTimeUnit->currentIndex() >= 0)
            SetTitleEdit(QString::fromStdString(chartdlg::RetitledTimeAxis(
                EditTitle->text().toStdString(), ComboTimeUnit->currentText().toStdString())));
    });
    // Picking a unit rewrites the title as "Time (" plus the unit text plus ")".
    connect(ComboTimeUnit, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_ || ComboTimeUnit->currentIndex() < 0) return;
        SetTitleEdit(QStringLiteral("Time (") + ComboTimeUnit->currentText() + QStringLiteral(")"));
    });
    connect(ComboTimeFormat, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_) return;
        // An empty result from TitleForTimeFormat leaves the title as it is.
        const std::string title = chartdlg::TitleForTimeFormat(ComboTimeFormat->currentText().toStdString());
        if (!title.empty()) SetTitleEdit(QString::fromStdString(title));
    });
    connect(ButtonOK, &QPushButton::clicked, this, &TFrmAxisSet::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFrmAxisSet::ButtonCancelClick);
    // The settings struct follows the time-axis controls, whoever sets them.
    connect(CheckSIUnit, &QCheckBox::toggled, this, [this] { StoreSettings(); });
    connect(ComboTimeUnit, &QComboBox::currentIndexChanged, this, [this] { StoreSettings(); });
    connect(ComboTimeFormat, &QComboBox::currentIndexChanged, this, [this] { StoreSettings(); });
    // Fills the settings once, so they hold the initial control state before any signal fires.
    StoreSettings();
}

QCustomPlot* TFrmAxisSet::Chart() const {
    // idChart picks the chart. AxisAt and every replot go through it.
    return Charts[idChart];
}

QCPAxis* TFrmAxisSet::AxisAt(int i) const {
    QCustomPlot* c = Chart();
    if (!c) return nullptr;
    switch (i) {
    case 0:
        return c->xAxis;
    case 1:
        return c->yAxis;
    case 2:
        return c->yAxis2;
    default:
        // Any other index has no axis, and callers treat null as nothing to edit.
        return nullptr;
    }
}

bool TFrmAxisSet::IsTimeAxis() const {
    // Only the x axis of the time-series chart gets the time group and clock mode.
    return idChart == chTimeSeries && PresentAxis == 0;
}

bool TFrmAxisSet::SIUnits() const {
    return CheckSIUnit->isChecked();
}
int TFrmAxisSet::TimeUnitPosition() const {
    return ComboTimeUnit->currentIndex();
}
QString TFrmAxisSet::TimeUnitText() const {
    return ComboTimeUnit->currentText();
}
QString TFrmAxisSet::TimeFormatText() const {
    return ComboTimeFormat->currentText();
}

void TFrmAxisSet::StoreSettings() {
    settings_.SIUnits = SIUnits();
    // An empty unit list stores position -1 as it is.
    settings_.TimeUnitPosition = TimeUnitPosition();
    settings_.TimeUnit = TimeUnitText().toStdString();
    settings_.TimeFormat = TimeFormatText().toStdString();
}

void TFrmAxisSet::SetTitleEdit(const QString& text) {
    // Goes through the edit's change handler, so the caption follows while shown.
    EditTitle->setText(text);
}

void TFrmAxisSet::Initial() {
    // Index order mirrors the grid combo: none, solid, dash, dot, dash-dot-dot.
    PenStyle = {Qt::NoPen, Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotDotLine};
    if (QCustomPlot* c = Charts[chTimeSeries]) {
        for (QCPAxis* a : {c->xAxis, c->yAxis, c->yAxis2}) {
            QPen p = a->tickPen();
            // Only the cap style changes; the colour and width of the tick pens stay.
            p.setCapStyle(Qt::SquareCap);
            a->setTickPen(p);
            p = a->subTickPen();
            p.setCapStyle(Qt::SquareCap);
            a->setSubTickPen(p);
        }
    }
    FillTimeUnits();
}

void TFrmAxisSet::FillTimeUnits() {
    // loading_ is saved and restored, so a call made inside a loading section leaves it set.
    // Without this guard, clearing the list and setting indexes would run the unit and format
    // handlers.
    const bool wasLoading = loading_;
    loading_ = true;
    // Without data, the shown unit defaults to position 2.
    const int shown = FrmSDFdata ? FrmSDFdata->DisplayUnit : 2;
    ComboTimeUnit->clear();
    // SI offers 6 units and the other system 9, and the shown unit is fitted to the list. For
    // example, SI with unit 7 selects 5, and non-SI with unit 12 selects 8.
    const int n = SIUnits() ? 6 : 9;
    for (int i = 0; i < n; ++i)
        ComboTimeUnit->addItem(QString::fromStdString(chartdlg::TimeUnitText(i, SIUnits())));
    // ItemDay is 5 whichever list is shown.
    ItemDay = 5;
    ComboTimeUnit->setCurrentIndex(SIUnits() ? (shown < 6 ? shown : 5) : std::clamp(shown, 0, 8));
    ComboTimeFormat->setCurrentIndex(0);
    loading_ = wasLoading;
}

void TFrmAxisSet::OptimizeTimeScale() {
    if (!FrmSDFdata) return;
    if (isDateTime && *isDateTime) {
        // Clock-time axes place samples in days from the start: the unit
        // stays days whatever the burst length.
        FrmSDFdata->DisplayUnit = ItemDay;
        FrmSDFdata->ComboBoxSITUnitChange();
        return;
    }
    // Otherwise the helper picks a unit position for the data. The combo and title follow it with
    // the handlers muted, and the time-series x axis gets the same title.
    const int pos = chartdlg::OptimizeTimeScale(*FrmSDFdata, SIUnits());
    const QString title = QString::fromStdString(chartdlg::TimeAxisTitle(pos, SIUnits()));
    loading_ = true;
    // A position past the end of the list leaves the selection as it was.
    if (pos < ComboTimeUnit->count()) ComboTimeUnit->setCurrentIndex(pos);
    EditTitle->setText(title);
    loading_ = false;
    if (QCustomPlot* c = Charts[chTimeSeries]) c->xAxis->setLabel(title);
}

void TFrmAxisSet::TitleTimeAxis() {
    QCustomPlot* c = Charts[chTimeSeries];
    // Clock-time axes, and a missing chart or missing data, leave the title alone.
    if (!FrmSDFdata || !c || (isDateTime && *isDateTime)) return;
    // Clamped to the nine-unit range and selected only if the current list is long enough. With SI
    // (6 items) and unit 7, the combo keeps its selection while the title still names unit 7.
    const int pos = std::clamp(FrmSDFdata->DisplayUnit, 0, 8);
    const bool wasLoading = loading_;
    loading_ = true;
    if (pos < ComboTimeUnit->count()) ComboTimeUnit->setCurrentIndex(pos);
    loading_ = wasLoading;
    const std::string title = chartdlg::RetitledTimeAxis(c->xAxis->label().toStdString(),
                                                         chartdlg::DisplayUnitText(pos, SIUnits()));
    c->xAxis->setLabel(QString::fromStdString(title));
}

void TFrmAxisSet::LoadRecords() {
    for (int i = 0; i < 3; ++i) {
        TAxisProperty& r = AxisProperty[i];
        // Each record starts from defaults, so a missing axis leaves a record with a null axis,
        // which the handlers check.
        r = TAxisProperty{};
        QCPAxis* a = AxisAt(i);
        r.axis = a;
        if (!a) continue;
        // Axes never set read as automatic.
        r.automatic = chartdlg::AxisAutomatic(a);
        r.minimum = a->range().lower;
        r.maximum = a->range().upper;
        const chartdlg::ChartAxisTicker* t = chartdlg::ChartAxisTicker::Find(a);
        // An axis without the custom ticker reads increment 0 and 3 minor ticks.
        r.increment = t ? t->Increment : 0;
        r.minorTickCount = t ? t->MinorTickCount : 3;
        r.tickLength = a->tickLengthOut();
        r.innerTickLength = a->tickLengthIn();
        r.minorTickLength = a->subTickLengthOut();
        // kind means clock time on the time-series x axis, and logarithmic scale on every other
        // axis.
        if (idChart == chTimeSeries && i == 0)
            r.kind = isDateTime && *isDateTime;
        else
            r.kind = a->scaleType() == QCPAxis::stLogarithmic;
    }
    // recordClock_ tracks whether the x record's range currently holds date-times, so
    // ComboTypeChange converts the range only on a real switch.
    recordClock_ = AxisProperty[0].kind && idChart == chTimeSeries;
}

void TFrmAxisSet::ShowAxis() {
    const TAxisProperty& r = AxisProperty[PresentAxis];
    if (!r.axis) return;
    // loading_ mutes the handlers while the controls take the record's values. It is cleared
    // before the last step, because ComboTypeChange and FillRangeEdits run their own loading
    // sections.
    loading_ = true;
    EditTitle->setText(r.axis->label());
    // Seven significant digits. FillRangeEdits later overwrites the minimum and maximum with
    // date-time text on a clock axis.
    EditMin->setText(QString::fromStdString(core::FormatGeneral(r.minimum, 7)));
    EditMax->setText(QString::fromStdString(core::FormatGeneral(r.maximum, 7)));
    EditInc->setText(QString::fromStdString(core::FormatGeneral(r.increment, 7)));
    EditMinorCount->setValue(r.minorTickCount);
    ComboTicks->setCurrentIndex(r.automatic ? 0 : 1);
    for (QWidget* w : {static_cast<QWidget*>(EditMin), static_cast<QWidget*>(EditMax),
                       static_cast<QWidget*>(EditInc), static_cast<QWidget*>(EditMinorCount)})
        w->setEnabled(!r.automatic);
    const bool timeAxis = IsTimeAxis();
    ComboType->setItemText(1, timeAxis ? QStringLiteral("時刻") : QStringLiteral("対数"));
    ComboType->setCurrentIndex(r.kind ? 1 : 0);
    GroupTime->setVisible(timeAxis);

    const QPen grid = r.axis->grid()->pen();
    int item = 0;
    // A hidden grid shows as none whatever its pen. A style not in the list also shows as none.
    if (r.axis->grid()->visible()) {
        switch (grid.style()) {
        case Qt::SolidLine:
            item = 1;
            break;
        case Qt::DashLine:
            item = 2;
            break;
        case Qt::DotLine:
            item = 3;
            break;
        case Qt::DashDotDotLine:
            item = 4;
            break;
        default:
            item = 0;
            break;
        }
    }
    ComboGrid->setCurrentIndex(item);
    loading_ = false;
    // On the time axis, ComboTypeChange sets up the time group and converts the range if the mode
    // differs from the record. Both branches end in FillRangeEdits.
    if (timeAxis)
        ComboTypeChange();
    else
        FillRangeEdits();
}

void TFrmAxisSet::ComboAxisChange(int index) {
    if (loading_) return;
    // Stores the edit's text on the axis being left before switching.
    if (QCPAxis* a = AxisAt(PresentAxis)) a->setLabel(EditTitle->text());
    PresentAxis = index;
    // Before Execute runs, the choice only sets PresentAxis. ShowAxis is then called by Execute.
    if (active_) ShowAxis();
}

void TFrmAxisSet::ComboTypeChange() {
    TAxisProperty& r = AxisProperty[PresentAxis];
    // Index 1 means clock time on the time axis and logarithmic elsewhere. For other axes only
    // kind changes.
    const bool clock = ComboType->currentIndex() == 1;
    if (IsTimeAxis()) {
        LabelTimeUnit->setVisible(!clock);
        CheckSIUnit->setVisible(!clock);
        ComboTimeUnit->setVisible(!clock);
        LabelTimeFormat->setVisible(clock);
        ComboTimeFormat->setVisible(clock);
        // Start of the shown data as a date-time, or 0 when none is given.
        const double start = DisplayedStartTime ? *DisplayedStartTime : 0.0;
        if (!clock) {
            if (FrmSDFdata && ComboTimeUnit->currentIndex() >= 0) {
                // Leaving clock mode applies the chosen unit to the data at once. Execute restores
                // it if the dialog does not end with OK.
                FrmSDFdata->DisplayUnit = ComboTimeUnit->currentIndex();
                FrmSDFdata->ComboBoxSITUnitChange();
            }
            if (recordClock_) {
                // Date-times back to times from the start of the shown data.
                const long double days = core::TimeUnitAt(FrmSDFdata ? FrmSDFdata->DisplayUnit : 2).days;
                // Example: if the unit's days value is 1/24 and the start is S, a minimum of S +
                // 0.5 becomes 12.
                r.minimum = (r.minimum - start) / days;
                r.maximum = (r.maximum - start) / days;
                recordClock_ = false;
            }
            // A title mentioning Date becomes "Time (" plus the data's TimeScale text plus ")".
            if (EditTitle->text().contains(QStringLiteral("Date")) && FrmSDFdata)
                SetTitleEdit(QStringLiteral("Time (") + QString::fromStdString(FrmSDFdata->TimeScale) +
                             QStringLiteral(")"));
        } else {
            if (!recordClock_) {
                // Times in the display unit from the start to date-times.
                const long double days = core::TimeUnitAt(FrmSDFdata ? FrmSDFdata->DisplayUnit : 2).days;
                // Reverse of the conversion above: a minimum of 12 with days 1/24 gives S + 0.5.
                r.minimum = start + r.minimum * days;
                r.maximum = start + r.maximum * days;
                recordClock_ = true;
            }
            // The title turns to Date only when it mentions Time, so other titles are kept.
            if (EditTitle->text().contains(QStringLiteral("Time"))) SetTitleEdit(QStringLiteral("Date"));
        }
    }
    r.kind = clock;
    FillRangeEdits();
}

void TFrmAxisSet::FillRangeEdits() {
    const TAxisProperty& r = AxisProperty[PresentAxis];
    // Date-time text is used only for the time axis in clock mode. Other values use seven
    // significant digits.
    const bool clockText = IsTimeAxis() && r.kind;
    auto text = [clockText](long double v) {
        return QString::fromStdString(clockText ? core::FormatDateTime(kClockFormat, static_cast<double>(v))
                                                : core::FormatGeneral(v, 7));
    };
    loading_ = true;
    EditMin->setText(text(r.minimum));
    EditMax->setText(text(r.maximum));
    // The edits are parsed straight back, so the record holds exactly what the text shows, for
    // example a value rounded to seven digits.
    loading_ = false;
    ReadRangeEdit(EditMin, AxisProperty[PresentAxis].minimum);
    ReadRangeEdit(EditMax, AxisProperty[PresentAxis].maximum);
}

void TFrmAxisSet::ReadRangeEdit(QLineEdit* edit, long double& value) {
    const std::string text = edit->text().toStdString();
    // Follows the type combo, so the edits are read as date-times while clock mode is selected.
    const bool clockText = IsTimeAxis() && ComboType->currentIndex() == 1;
    core::ScriptedPrompter silent;
    // Without a prompter, a silent one is used. If a parse throws, the assignment does not happen,
    // so bad text leaves the record's value as it was.
    core::Prompter& p = Prompter ? *Prompter : static_cast<core::Prompter&>(silent);
    GuardedCall(p, [&] {
        value = clockText ? static_cast<long double>(core::StrToDateTime(text)) : core::StrToFloat(text);
    });
}

void TFrmAxisSet::ReadIncrement() {
    core::ScriptedPrompter silent;
    core::Prompter& p = Prompter ? *Prompter : static_cast<core::Prompter&>(silent);
    long double& inc = AxisProperty[PresentAxis].increment;
    const std::string text = EditInc->text().toStdString();
    GuardedCall(p, [&] { inc = core::StrToFloat(text); });
}

void TFrmAxisSet::ComboGridChange(int item) {
    QCPAxis* a = AxisAt(PresentAxis);
    // Indexes outside PenStyle are ignored, including -1 from a cleared combo.
    if (!a || item < 0 || item >= static_cast<int>(PenStyle.size())) return;
    QPen p = a->grid()->pen();
    p.setStyle(PenStyle[item]);
    a->grid()->setPen(p);
    // Item 0 hides the grid, and its pen style becomes NoPen as well.
    a->grid()->setVisible(item > 0);
    Chart()->replot();
}

int TFrmAxisSet::Execute(int axis) {
    if (!Chart()) return core::mrCancel;
    // A filled table has SolidLine at index 1, so NoPen there means Initial has not run.
    if (PenStyle[1] == Qt::NoPen)
        PenStyle = {Qt::NoPen, Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotDotLine};
    // The unit the chart is drawn in, restored after a close without OK.
    shownDisplayUnit_ = FrmSDFdata ? FrmSDFdata->DisplayUnit : 2;
    if (axis >= 0 && axis <= 2) {
        // Set under loading_ so ComboAxisChange does not run, and PresentAxis is set directly
        // instead. An index outside 0 to 2 keeps the axis shown last.
        loading_ = true;
        ComboAxis->setCurrentIndex(axis);
        loading_ = false;
        PresentAxis = axis;
    }
    // The unit choice shows the unit the chart is drawn in.
    if (FrmSDFdata && idChart == chTimeSeries) {
        loading_ = true;
        const int pos = FrmSDFdata->DisplayUnit;
        if (pos >= 0 && pos < ComboTimeUnit->count()) ComboTimeUnit->setCurrentIndex(pos);
        loading_ = false;
        StoreSettings();
    }
    // Records are reloaded on each run, so edits from an earlier cancelled run do not carry over.
    LoadRecords();
    active_ = true;
    ShowAxis();
    // Runs modally. ButtonOKClick ends it with accept, while Cancel or closing the window ends it
    // with reject.
    const int result = exec() == QDialog::Accepted ? core::mrOk : core::mrCancel;
    active_ = false;
    // Without OK the display unit goes back to what the chart is drawn with.
    if (result != core::mrOk && FrmSDFdata && FrmSDFdata->DisplayUnit != shownDisplayUnit_) {
        FrmSDFdata->DisplayUnit = shownDisplayUnit_;
        FrmSDFdata->ComboBoxSITUnitChange();
    }
    return result;
}

void TFrmAxisSet::ButtonOKClick() {
    // Edits not yet left count as left.
    ReadRangeEdit(EditMin, AxisProperty[PresentAxis].minimum);
    ReadRangeEdit(EditMax, AxisProperty[PresentAxis].maximum);
    ReadIncrement();
    // The dialog is hidden and events are processed first, so it leaves the screen before the axes
    // are changed and redrawn.
    hide();
    QApplication::processEvents();
    QCustomPlot* c = Chart();
    for (int i = 0; i < 3; ++i) {
        const TAxisProperty& r = AxisProperty[i];
        QCPAxis* a = r.axis;
        if (!a) continue;
        // The range is set even in automatic mode; the rescale at the end then replaces it.
        a->setRange(static_cast<double>(r.minimum), static_cast<double>(r.maximum));
        // Also clears the zoomed flag, so the range chosen here is not treated as a zoom.
        chartdlg::SetAxisAutomatic(a, r.automatic);
        chartdlg::ChartAxisTicker* t = chartdlg::ChartAxisTicker::Of(a);
        // Automatic ticks whatever the greyed increment holds; a calendar
        // axis's least step is the time format's, not this field's.
        if (!r.automatic)
            t->Increment = static_cast<double>(r.increment);
        else if (!t->IncrementIsMinimum)
            t->Increment = 0;
        a->setTickLengthOut(r.tickLength);
        a->setTickLengthIn(r.innerTickLength);
        t->MinorTickCount = r.minorTickCount;
        a->setSubTickLengthOut(r.minorTickLength);
        if (idChart == chTimeSeries && i == 0) {
            if (r.kind) {
                // Clock mode puts the data unit at ItemDay, as OptimizeTimeScale does, and
                // switches the ticker to date-time labels in the chosen format.
                if (FrmSDFdata) {
                    FrmSDFdata->DisplayUnit = ItemDay;
                    FrmSDFdata->ComboBoxSITUnitChange();
                }
                if (isDateTime) *isDateTime = true;
                t->DateTime = true;
                t->DateTimeFormat = TimeFormatText().toStdString();
                t->ExactDateTime = true;
            } else {
                if (FrmSDFdata && TimeUnitPosition() >= 0) {
                    FrmSDFdata->DisplayUnit = TimeUnitPosition();
                    FrmSDFdata->ComboBoxSITUnitChange();
                }
                // The title names the unit the numbers are now in.
                if (TimeUnitPosition() >= 0)
                    a->setLabel(QString::fromStdString(
                        chartdlg::RetitledTimeAxis(a->label().toStdString(), TimeUnitText().toStdString())));
                if (isDateTime) *isDateTime = false;
                t->DateTime = false;
            }
        } else {
            // Other axes take the linear or logarithmic choice both on the axis and on its ticker.
            a->setScaleType(r.kind ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
            t->Logarithmic = r.kind;
        }
        // Automatic axes are fitted to their data after all settings, which replaces the range set
        // above.
        if (r.automatic) a->rescale(true);
    }
    // A single replot covers all three axes.
    c->replot();
    accept();
}

void TFrmAxisSet::ButtonCancelClick() {
    // Reloading discards edits held only in the records. Changes already sent to the chart, such
    // as the title, fonts, pens and grid, stay.
    LoadRecords();
    reject();
}

TFrmSetFont* TFrmAxisSet::FontDialog() {
    // Looked up once from the registry and cached. It stays null while no registry is set.
    if (!FrmSetFont && Dialogs) FrmSetFont = Dialogs->Find<TFrmSetFont>();
    return FrmSetFont;
}

TFrmTickMark* TFrmAxisSet::TickDialog() {
    if (!FrmTickMark && Dialogs) FrmTickMark = Dialogs->Find<TFrmTickMark>();
    return FrmTickMark;
}
