/*
 * Two-page dialog (legend, title) that edits a QCustomPlot in place: each control's handler writes
 * straight to the chart and replots, so OK only closes the window. Execute chooses the page, fills
 * that page's controls from the chart and runs the dialog modally. While controls are filled from
 * the chart, loading_ is raised so their change signals do not write the half-loaded values back.
 * Legend placement, offsets and the row/column grid are read and written as one
 * chartdlg::LegendState, and the grid is recomputed from the number of shown series whenever the
 * placement changes.
 */
#include "analysis/main/dialogs/TFrmLegendBox.h"

#include "analysis/main/dialogs/PenEditor.h"
#include "analysis/main/dialogs/TFrmSetFont.h"
#include "core/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

using chartdlg::LegendPlace;

namespace {

// Spin box for a legend offset in percent of the chart, limited to 0..100.
QSpinBox* NewPercentBox(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, 100);
    return s;
}

} // namespace

// Chart may be null; every handler and Execute check it before touching the chart.
TFrmLegendBox::TFrmLegendBox(QCustomPlot* chart, QWidget* parent) : QDialog(parent), Chart(chart) {
    setObjectName("FrmLegendBox");
    setWindowTitle(QStringLiteral("グラフの設定"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    auto* legendPage = new QWidget;
    CheckLegendVisible = new QCheckBox(QStringLiteral("表示"), legendPage);
    CheckLegendVisible->setObjectName("CheckLegendVisible");
    ComboPosition = new QComboBox(legendPage);
    ComboPosition->setObjectName("ComboPosition");
    // The item index is cast to LegendPlace and, except for Custom, to LegendAlign in
    // ComboPositionChange, so this order must match the order of those enums.
    ComboPosition->addItems({QStringLiteral("左側"), QStringLiteral("右側"), QStringLiteral("上側"),
                             QStringLiteral("下側"), QStringLiteral("任意")});
    LabelLeft = new QLabel(QStringLiteral("左端からの位置(%)："), legendPage);
    EditLeft = NewPercentBox(legendPage, "EditLeft");
    LabelTop = new QLabel(QStringLiteral("上端からの位置(%)："), legendPage);
    EditTop = NewPercentBox(legendPage, "EditTop");
    EditRows = new QSpinBox(legendPage);
    EditRows->setObjectName("EditRows");
    EditRows->setRange(0, 999);
    EditRows->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The row limit is read-only here; it only shows the value that ComboPositionChange gets from
    // GridForPlace.
    EditRows->setReadOnly(true);
    EditRows->setToolTip(QStringLiteral("このバージョンでは変更できません"));
    ButtonLegendFont = new QPushButton(QStringLiteral("文字フォント"), legendPage);
    ButtonLegendFont->setObjectName("ButtonLegendFont");
    ButtonFrame = new QPushButton(QStringLiteral("枠"), legendPage);
    ButtonFrame->setObjectName("ButtonFrame");
    auto* lf = new QFormLayout(legendPage);
    lf->addRow(CheckLegendVisible);
    lf->addRow(QStringLiteral("位置"), ComboPosition);
    lf->addRow(LabelLeft, EditLeft);
    lf->addRow(LabelTop, EditTop);
    lf->addRow(QStringLiteral("表示行数："), EditRows);
    auto* lb = new QHBoxLayout;
    lb->addWidget(ButtonLegendFont);
    lb->addWidget(ButtonFrame);
    lf->addRow(lb);
    PageControl1->addTab(legendPage, QStringLiteral("凡例"));

    auto* titlePage = new QWidget;
    EditTitle = new QLineEdit(titlePage);
    EditTitle->setObjectName("EditTitle");
    CheckTitleVisible = new QCheckBox(QStringLiteral("表示"), titlePage);
    CheckTitleVisible->setObjectName("CheckTitleVisible");
    ButtonTitleFont = new QPushButton(QStringLiteral("文字フォント"), titlePage);
    ButtonTitleFont->setObjectName("ButtonTitleFont");
    auto* tf = new QFormLayout(titlePage);
    tf->addRow(QStringLiteral("グラフのタイトル："), EditTitle);
    tf->addRow(CheckTitleVisible);
    tf->addRow(ButtonTitleFont);
    PageControl1->addTab(titlePage, QStringLiteral("タイトル"));

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName("ButtonOK");
    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1);
    top->addWidget(ButtonOK, 0, Qt::AlignRight);
    // The pen editor is a child of this dialog, so Qt deletes it with the dialog.
    FrmPenEdit = new TFrmPenEdit(this);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // Switching tabs reloads the new page from the chart. While the dialog is hidden this is
    // skipped, because Execute loads the page itself.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (!isVisible() || !Chart) return;
        if (page == 0)
            ShowLegendPage();
        else
            ShowTitlePage();
    });
    connect(CheckLegendVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_ || !Chart) return;
        Chart->legend->setVisible(on);
        Replot();
    });
    connect(ComboPosition, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) ComboPositionChange();
    });
    // Read-modify-write of the whole legend state, so only the left offset changes and the other
    // fields keep the chart's values.
    connect(EditLeft, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_ || !Chart) return;
        chartdlg::LegendState s = chartdlg::GetLegendState(Chart);
        s.LeftPercent = v;
        chartdlg::SetLegendState(Chart, s);
        Replot();
    });
    connect(EditTop, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_ || !Chart) return;
        chartdlg::LegendState s = chartdlg::GetLegendState(Chart);
        s.TopPercent = v;
        chartdlg::SetLegendState(Chart, s);
        Replot();
    });
    connect(EditRows, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loading_) EditRowsChange(v);
    });
    // FrmSetFont stays null until the owner sets it. The font dialog writes each edit to the
    // legend as it happens, so the chart is replotted even after Cancel.
    connect(ButtonLegendFont, &QPushButton::clicked, this, [this] {
        if (!Chart || !FrmSetFont) return;
        const chartdlg::FontBinding font = chartdlg::LegendFont(Chart->legend);
        if (FrmSetFont->Execute(font) == core::mrOk) font.set(FrmSetFont->Font);
        Replot();
    });
    // The pen editor works on the legend frame's pen binding. Its result is not checked, and the
    // chart is replotted either way.
    connect(ButtonFrame, &QPushButton::clicked, this, [this] {
        if (!Chart) return;
        FrmPenEdit->Execute(chartdlg::LegendFramePen(Chart->legend));
        Replot();
    });
    // The edit's whole text becomes the title. ShowTitlePage shows a multi-line title with commas
    // in place of its line breaks, and that text is written back as it stands.
    connect(EditTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (loading_ || !Chart) return;
        chartdlg::ChartTitle(Chart)->setText(text); // always exactly one line
        Replot();
    });
    connect(CheckTitleVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_ || !Chart) return;
        chartdlg::ChartTitle(Chart)->setVisible(on);
        Replot();
    });
    // Unlike the legend font button, this one also closes the dialog with accept once the font
    // dialog returns.
    connect(ButtonTitleFont, &QPushButton::clicked, this, [this] {
        if (!Chart || !FrmSetFont) return;
        const chartdlg::FontBinding font = chartdlg::TitleFont(chartdlg::ChartTitle(Chart));
        if (FrmSetFont->Execute(font) == core::mrOk) font.set(FrmSetFont->Font);
        Replot();
        accept();
    });
}

// The owner's NumShownSeries hook wins when it is set. Otherwise the visible plottables are
// counted, which gives 0 when there is no chart.
int TFrmLegendBox::ShownSeries() const {
    if (NumShownSeries) return NumShownSeries();
    int n = 0;
    if (Chart)
        for (int i = 0; i < Chart->plottableCount(); ++i)
            if (Chart->plottable(i)->visible()) ++n;
    return n;
}

void TFrmLegendBox::Replot() {
    if (Chart) Chart->replot();
}

// Needs a non-null Chart; its callers check this. The combo shows Custom when the legend has a
// custom position and the alignment otherwise. ComboPositionChange is then run once on purpose,
// outside loading_, so the offset boxes' visibility and the grid are refreshed and written to the
// chart.
void TFrmLegendBox::ShowLegendPage() {
    const chartdlg::LegendState s = chartdlg::GetLegendState(Chart);
    loading_ = true;
    CheckLegendVisible->setChecked(Chart->legend->visible());
    ComboPosition->setCurrentIndex(s.CustomPosition ? static_cast<int>(LegendPlace::Custom)
                                                    : static_cast<int>(s.Alignment));
    loading_ = false;
    ComboPositionChange();
}

// Turns the combo's place into legend state. Custom shows the offset boxes and loads them from the
// state. Any other place hides them and uses the place index as the alignment. In both cases the
// grid is recomputed from the shown series count and the current row limit, then the whole state
// is written back.
void TFrmLegendBox::ComboPositionChange() {
    if (!Chart) return;
    chartdlg::LegendState s = chartdlg::GetLegendState(Chart);
    const auto place = static_cast<LegendPlace>(ComboPosition->currentIndex());
    const bool custom = place == LegendPlace::Custom;
    s.CustomPosition = custom;
    for (QWidget* w : {static_cast<QWidget*>(LabelLeft), static_cast<QWidget*>(EditLeft),
                       static_cast<QWidget*>(LabelTop), static_cast<QWidget*>(EditTop)})
        w->setVisible(custom);
    EditRows->setEnabled(custom);
    // Guarded so the offset and row boxes' valueChanged handlers do not write a partly updated
    // state to the chart.
    loading_ = true;
    if (custom) {
        EditLeft->setValue(s.LeftPercent);
        EditTop->setValue(s.TopPercent);
        EditRows->setValue(s.MaxNumRows);
    } else {
        s.Alignment = static_cast<chartdlg::LegendAlign>(place);
    }
    const chartdlg::LegendGrid g = chartdlg::GridForPlace(place, ShownSeries(), s.MaxNumRows);
    // This overrides the row limit set in the custom branch just above with the grid's MaxRows.
    EditRows->setValue(g.MaxRows);
    loading_ = false;
    s.MaxNumRows = g.MaxRows;
    s.Rows = g.Rows;
    s.Columns = g.Columns;
    chartdlg::SetLegendState(Chart, s);
    Replot();
}

// Recomputes rows and columns from a requested row count and the number of shown series, then
// stores them in the legend state.
void TFrmLegendBox::EditRowsChange(int rows) {
    if (!Chart) return;
    chartdlg::LegendState s = chartdlg::GetLegendState(Chart);
    const chartdlg::LegendGrid g = chartdlg::GridForRows(ShownSeries(), rows);
    s.MaxNumRows = g.MaxRows;
    s.Rows = g.Rows;
    s.Columns = g.Columns;
    chartdlg::SetLegendState(Chart, s);
    Replot();
}

// Needs a non-null Chart. For example, a title "Flow\nLevel" is shown as "Flow,Level".
void TFrmLegendBox::ShowTitlePage() {
    QCPTextElement* title = chartdlg::ChartTitle(Chart);
    loading_ = true;
    // Lines of the title as one comma-separated text.
    EditTitle->setText(title->text().split(QLatin1Char('\n')).join(QLatin1Char(',')));
    CheckTitleVisible->setChecked(title->visible());
    loading_ = false;
}

int TFrmLegendBox::Execute(int page) {
    if (!Chart) return core::mrCancel;
    // Signals are blocked so that setting the tab does not start the currentChanged reload; the
    // page is loaded explicitly below. Any page other than 1 opens the legend page.
    PageControl1->blockSignals(true);
    PageControl1->setCurrentIndex(page == 1 ? 1 : 0);
    PageControl1->blockSignals(false);
    loading_ = true;
    // Only the title's first line goes into the edit here. On the title page ShowTitlePage then
    // replaces it with all lines joined. On the legend page it stays until the title tab is opened
    // and reloads it.
    EditTitle->setText(chartdlg::ChartTitle(Chart)->text().section(QLatin1Char('\n'), 0, 0));
    loading_ = false;
    if (page == 1)
        ShowTitlePage();
    else
        ShowLegendPage();
    // Closing by the title bar gives mrCancel, but any changes made so far are already on the
    // chart.
    return exec() == QDialog::Accepted ? core::mrOk : core::mrCancel;
}
