/*
 * Window of the per-period statistics. The data page picks the items and the sample range, the
 * calculation page the treatment, unit and statistics, and the output page the chart fonts, grid
 * and CSV name. Calculate runs ReadSettings, which checks the input into Settings and Range, and
 * BuildCharts adds one chart per item × checked statistic from Labels. Compute then fills x with
 * one row per chart in that order, and those rows become Points either as normal values
 * (stat_array) or as a series over the periods. DrawResults plots the Points, and the CSV is
 * written when asked. TakeShownFile reloads the items and range from the shown file on every show,
 * and on a newly shown file while visible.
 */
#include "analysis/methods/MonthlyAna/TFrmMonthlyAna.h"

#include "analysis/main/ChartOutput.h"
#include "analysis/main/Settings.h"
#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/OverwriteQuestion.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using namespace monthlyana;
using coreui::Q;
using coreui::S;

namespace {

// Tab indices used to send the user to the page of a refused setting.
constexpr int kPageData = 0, kPageCalc = 1;

QListWidgetItem* AddCheckItem(QListWidget* list, const QString& text, bool checked) {
    auto* it = new QListWidgetItem(text, list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return it;
}

// A disabled item counts as unchecked, so a disabled SD entry never reaches the settings, labels
// or default name. A missing row also gives false.
bool Checked(const QListWidget* list, int row) {
    const QListWidgetItem* it = list->item(row);
    return it && (it->flags() & Qt::ItemIsEnabled) && it->checkState() == Qt::Checked;
}

// A positive whole number, or 0.
int PositiveInt(const QString& text) {
    // Surrounding spaces are ignored; "0", "-3" or "abc" give 0, which the font handlers take as
    // no change.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

} // namespace

// Builds the chart column on the left and the fixed settings panel on the right. The output page
// must exist before the toggled handler and the visibility calls below, since they touch
// EditFLOutput, Button2 and ButtonDefaultName.
TFrmMonthlyAna::TFrmMonthlyAna(const velmora::ShownSeries& shown, const core::SDFdata& sdf,
                               const std::string& shownFile, core::Prompter& prompter,
                               velmora::TAnalysisParameters& params, QWidget* parent)
    : QWidget(parent, AnalysisWindowFlags()), shown_(shown), sdf_(sdf), shownFile_(shownFile),
      prompter_(prompter), params_(params) {
    setObjectName("FrmMonthlyAna");
    setWindowTitle(QStringLiteral("期間別処理"));
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    ChartPanel = new QWidget(this);
    ChartPanel->setObjectName("ChartPanel");
    auto* charts = new QVBoxLayout(ChartPanel);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    left->addWidget(ChartPanel, 1);
    StatusBar1 = new QStatusBar(this);
    StatusText = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusText, 1);
    left->addWidget(StatusBar1);
    top->addLayout(left, 1);

    Panel1 = new QWidget(this);
    // The settings panel keeps 348 px, and the chart column takes all the stretch.
    Panel1->setFixedWidth(348);
    auto* right = new QVBoxLayout(Panel1);
    right->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel1);
    right->addWidget(PageControl1, 1);
    BuildDataPage();
    BuildCalcPage();
    BuildOutputPage();
    auto* buttons = new QHBoxLayout;
    CheckBoxFLOutput = new QCheckBox(QStringLiteral("ファイルに出力"));
    CheckBoxFLOutput->setObjectName("CheckBoxFLOutput");
    BitBtn1 = new QPushButton(QStringLiteral("計算"));
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QStringLiteral("ヘルプ"));
    buttons->addWidget(CheckBoxFLOutput);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    right->addLayout(buttons);
    top->addWidget(Panel1);

    // Both entries copy the chart whose context menu was last opened, because BuildCharts sets
    // popupChart_ just before the menu pops up. One copies the chart as a vector image and the
    // other as a bitmap.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("メタファイルにコピー(&M)"), this,
                          [this] { CopyChart(popupChart_, true); });
    PopupMenu1->addAction(QStringLiteral("ビットマップファイルにコピー(&B)"), this,
                          [this] { CopyChart(popupChart_, false); });

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("PeriodCal");
    });
    connect(CheckBoxFLOutput, &QCheckBox::toggled, this, [this](bool on) {
        EditFLOutput->setVisible(on);
        Button2->setVisible(on);
        ButtonDefaultName->setVisible(on);
    });
    // The box already starts unchecked, so this emits no toggled signal; the three file widgets
    // are hidden explicitly for that reason.
    CheckBoxFLOutput->setChecked(false);
    EditFLOutput->setVisible(false);
    Button2->setVisible(false);
    ButtonDefaultName->setVisible(false);
    resize(1000, 680);
}

TFrmMonthlyAna::~TFrmMonthlyAna() = default;

void TFrmMonthlyAna::BuildDataPage() {
    TabSheetData = new QWidget;
    PageControl1->addTab(TabSheetData, QStringLiteral("データ"));
    auto* lay = new QVBoxLayout(TabSheetData);
    lay->addWidget(new QLabel(QStringLiteral("処理対象項目：")));
    CheckListBox1 = new QListWidget;
    CheckListBox1->setObjectName("CheckListBox1");
    CheckListBox1->setFlow(QListView::TopToBottom);
    lay->addWidget(CheckListBox1, 1);
    auto* sel = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("すべて選択"));
    Button3 = new QPushButton(QStringLiteral("すべて非選択"));
    sel->addWidget(Button1);
    sel->addWidget(Button3);
    lay->addLayout(sel);
    // Sets every row, whether or not its item is enabled.
    const auto setAll = [this](bool on) {
        for (int i = 0; i < CheckListBox1->count(); ++i)
            CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(Button1, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(Button3, &QPushButton::clicked, this, [setAll] { setAll(false); });

    auto* range = new QGroupBox(QStringLiteral("時間範囲"));
    auto* form = new QFormLayout(range);
    ScrollBar1 = new QScrollBar(Qt::Horizontal);
    ScrollBar1->setObjectName("ScrollBar1");
    EditFirstTime = new QLineEdit;
    EditFirstTime->setObjectName("EditFirstTime");
    ScrollBar2 = new QScrollBar(Qt::Horizontal);
    ScrollBar2->setObjectName("ScrollBar2");
    EditLastTime = new QLineEdit;
    EditLastTime->setObjectName("EditLastTime");
    form->addRow(ScrollBar1);
    form->addRow(QStringLiteral("開始時刻："), EditFirstTime);
    form->addRow(ScrollBar2);
    form->addRow(QStringLiteral("最終時刻："), EditLastTime);
    lay->addWidget(range);
    // Moving a scroll bar rewrites both time fields. A finished edit moves its own bar to the
    // typed time.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBarChanged(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBarChanged(); });
    connect(EditFirstTime, &QLineEdit::editingFinished, this,
            [this] { TimeTyped(EditFirstTime, ScrollBar1); });
    connect(EditLastTime, &QLineEdit::editingFinished, this, [this] { TimeTyped(EditLastTime, ScrollBar2); });
}

void TFrmMonthlyAna::BuildCalcPage() {
    TabSheetCalc = new QWidget;
    PageControl1->addTab(TabSheetCalc, QStringLiteral("計算内容"));
    auto* lay = new QVBoxLayout(TabSheetCalc);
    // Index 0 is normal values and 1 is the time series; the code tests ItemIndex() == 0
    // everywhere for the normal mode.
    RadioGroupTreatment =
        new TRadioGroup(QStringLiteral("平年値/時系列"), {QStringLiteral("年毎の値から平年値を求める"),
                                                          QStringLiteral("期間毎に解析し，時系列を求める")});
    RadioGroupTreatment->setObjectName("RadioGroupTreatment");
    RadioGroupTreatment->SetItemIndex(0);
    lay->addWidget(RadioGroupTreatment);
    // The buttons are in TPeriodUnit order, so ItemIndex() casts straight to the unit, and
    // Buttons[puYear] and Buttons[puHour] address those buttons.
    RadioGroupTimeUnit = new TRadioGroup(QStringLiteral("単位期間"),
                                         {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("旬"),
                                          QStringLiteral("日"), QStringLiteral("時")});
    RadioGroupTimeUnit->setObjectName("RadioGroupTimeUnit");
    if (auto* box = qobject_cast<QBoxLayout*>(RadioGroupTimeUnit->layout()))
        box->setDirection(QBoxLayout::LeftToRight);
    RadioGroupTimeUnit->SetItemIndex(0);
    lay->addWidget(RadioGroupTimeUnit);
    lay->addWidget(new QLabel(QStringLiteral("統計量：")));
    CheckListBoxCalItems = new QListWidget;
    CheckListBoxCalItems->setObjectName("CheckListBoxCalItems");
    // The rows are in TStatKind order, so a row index is a statistic kind for Checked, item(stSD)
    // and the settings.
    for (const char* t : {"非超過確率", "超過確率", "最大値", "最小値", "平均値", "標準偏差", "q分位数"})
        AddCheckItem(CheckListBoxCalItems, QString::fromUtf8(t), false);
    lay->addWidget(CheckListBoxCalItems, 1);
    auto* form = new QFormLayout;
    // Entered in percent; ReadSettings divides by 100 to get PercentOK.
    LabeledEditPercentOK = new QLineEdit(QStringLiteral("80"));
    form->addRow(QStringLiteral("計算に必要なデータ取得率(%)： "), LabeledEditPercentOK);
    lay->addLayout(form);
    GroupBoxProbCond = new QGroupBox(QStringLiteral("確率の計算条件"));
    auto* prob = new QFormLayout(GroupBoxProbCond);
    LabeledEditCritical = new QLineEdit(QStringLiteral("1"));
    prob->addRow(QStringLiteral("閾値："), LabeledEditCritical);
    EditNL = new QLineEdit(QStringLiteral("1"));
    // The run length of the probabilities can be set from 1 to 10000 by the spin control.
    UpDownNL = new TUpDown(EditNL, 1, 10000);
    auto* nl = new QHBoxLayout;
    nl->addWidget(EditNL);
    nl->addWidget(UpDownNL);
    prob->addRow(QStringLiteral("継続データ点数："), nl);
    lay->addWidget(GroupBoxProbCond);
    auto* qForm = new QFormLayout;
    EditQ = new QLineEdit(QStringLiteral("0.5"));
    LabelQ = new QLabel(QStringLiteral("q分位数のq値(0～1)："));
    qForm->addRow(LabelQ, EditQ);
    lay->addLayout(qForm);
    RadioGroupErrorBar =
        new TRadioGroup(QStringLiteral("エラーバー"),
                        {QStringLiteral("なし"), QStringLiteral("mean±sd"), QStringLiteral("mean±se")});
    RadioGroupErrorBar->SetItemIndex(1);
    lay->addWidget(RadioGroupErrorBar);

    connect(RadioGroupTreatment, &TRadioGroup::Clicked, this, [this] { TreatmentChanged(); });
    connect(RadioGroupTimeUnit, &TRadioGroup::Clicked, this, [this] { TimeUnitChanged(); });
    connect(CheckListBoxCalItems, &QListWidget::itemChanged, this, [this] { CalItemsChanged(); });
    // Sets the first visibility of the probability and q fields for the all-unchecked list. Its
    // FollowDefaultName returns early, because the output page does not exist yet.
    CalItemsChanged();
}

void TFrmMonthlyAna::BuildOutputPage() {
    TabSheetOutput = new QWidget;
    PageControl1->addTab(TabSheetOutput, QStringLiteral("出力"));
    auto* lay = new QVBoxLayout(TabSheetOutput);
    RadioGroupTimeDisp =
        new TRadioGroup(QStringLiteral("期間の表示"), {QStringLiteral("日本語"), QStringLiteral("英語")});
    RadioGroupTimeDisp->SetItemIndex(0);
    lay->addWidget(RadioGroupTimeDisp);
    auto* form = new QFormLayout;
    // Fonts and grid start from the shared analysis parameters, and every edit writes back to them
    // at once.
    EditTickFontSize = new QLineEdit(QString::number(params_.MonthlyTickFontSize));
    EditTitleFontSize = new QLineEdit(QString::number(params_.MonthlyTitleFontSize));
    form->addRow(QStringLiteral("目盛フォントサイズ："), EditTickFontSize);
    form->addRow(QStringLiteral("タイトルフォントサイズ："), EditTitleFontSize);
    lay->addLayout(form);
    CheckBoxGrid = new QCheckBox(QStringLiteral("グリッド表示"));
    CheckBoxGrid->setChecked(params_.MonthlyGrid);
    lay->addWidget(CheckBoxGrid);
    lay->addWidget(new QLabel(QStringLiteral("出力ファイル名：")));
    EditFLOutput = new QLineEdit;
    EditFLOutput->setObjectName("EditFLOutput");
    lay->addWidget(EditFLOutput);
    auto* row = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("参照"));
    ButtonDefaultName = new QPushButton(QStringLiteral("ﾃﾞﾌｫﾙﾄ名"));
    row->addWidget(Button2);
    row->addWidget(ButtonDefaultName);
    lay->addLayout(row);
    lay->addStretch(1);

    // Only positive sizes are stored and applied, so clearing the field or typing text keeps the
    // last size.
    connect(EditTickFontSize, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (const int v = PositiveInt(t)) {
            params_.MonthlyTickFontSize = v;
            ApplyFonts();
        }
    });
    connect(EditTitleFontSize, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (const int v = PositiveInt(t)) {
            params_.MonthlyTitleFontSize = v;
            ApplyFonts();
        }
    });
    connect(CheckBoxGrid, &QCheckBox::toggled, this, [this](bool on) {
        params_.MonthlyGrid = on;
        ApplyGrid();
    });
    connect(ButtonDefaultName, &QPushButton::clicked, this, [this] { ButtonDefaultNameClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(
            this, QString(), EditFLOutput->text(), coreui::QtFileFilter("カンマ区切りファイル(*.csv)|*.CSV"));
        if (!f.isEmpty()) EditFLOutput->setText(f);
    });
}

// Each show reloads the shown file, which resets the item checks, the range, the default name and
// the current page.
void TFrmMonthlyAna::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Fonts and grid may have been read from the parameter file since.
    EditTickFontSize->setText(QString::number(params_.MonthlyTickFontSize));
    EditTitleFontSize->setText(QString::number(params_.MonthlyTitleFontSize));
    CheckBoxGrid->setChecked(params_.MonthlyGrid);
    TakeShownFile();
}

// A hidden window ignores the event, since its next show reloads anyway. Results and charts are
// dropped because their channels belong to the previous file.
void TFrmMonthlyAna::FileShown() {
    if (!isVisible()) return;
    ClearCharts();
    stat_array.clear();
    x.clear();
    Points.clear();
    StatusText->clear();
    TakeShownFile();
}

void TFrmMonthlyAna::TakeShownFile() {
    CheckListBox1->clear();
    // Only the first item starts checked.
    for (int i = 0; i < shown_.ChannelCount(); ++i)
        AddCheckItem(CheckListBox1, Q(shown_.Channel(i).Item), i == 0);
    BitBtn1->setEnabled(true);
    // The sampling interval in days: DT times the day length of its unit, multiplied in long
    // double.
    dt = static_cast<double>(static_cast<long double>(sdf_.DT) * core::TimeUnitAt(sdf_.SampInterUnit).days);
    // With NS of 0 or 1, both bars get the range 0..0.
    const int last = std::max(0, sdf_.NS - 1);
    {
        // Signals are blocked so that the edits are filled once, by ScrollBarChanged, after both
        // ranges and values are set.
        const QSignalBlocker b1(ScrollBar1), b2(ScrollBar2);
        ScrollBar1->setRange(0, last);
        ScrollBar2->setRange(0, last);
        ScrollBar1->setValue(0);
        ScrollBar2->setValue(last);
    }
    ScrollBarChanged();
    // Reapplies the SD and unit limits of the current treatment before the default name is rebuilt
    // from them.
    TreatmentChanged();
    // After the unit follows the treatment: a name for normal values per
    // year ("平年年…") names nothing the window can compute.
    ButtonDefaultNameClick();
    PageControl1->setCurrentIndex(kPageData);
    isReadyGraph = false;
}

void TFrmMonthlyAna::closeEvent(QCloseEvent* e) {
    ClearCharts();
    stat_array.clear();
    x.clear();
    Points.clear();
    QWidget::closeEvent(e);
}

// position is a sample index counted from the file's StartTime, the same basis as the scroll bars
// and Range.NoFirst.
std::string TFrmMonthlyAna::TimeText(int position) const {
    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss zzz", sdf_.StartTime + position * dt);
}

void TFrmMonthlyAna::ScrollBarChanged() {
    EditFirstTime->setText(Q(TimeText(ScrollBar1->value())));
    EditLastTime->setText(Q(TimeText(ScrollBar2->value())));
}

// A readable time moves the bar to the nearest sample: StartTime + 10.4 dt gives 10, clamped to
// the bar's range. The blocker avoids a second refresh, and ScrollBarChanged then rewrites both
// fields in the full format. Unreadable text, or a dt of 0 or less, is an error only when the text
// differs from the current display, so leaving an untouched field stays silent.
void TFrmMonthlyAna::TimeTyped(QLineEdit* edit, QScrollBar* bar) {
    const std::string text = S(edit->text());
    core::TDateTime t = 0;
    if (core::TryStrToDateTime(text, t) && dt > 0) {
        const long double at = std::round((static_cast<long double>(t) - sdf_.StartTime) / dt);
        const long double clamped = std::clamp<long double>(at, bar->minimum(), bar->maximum());
        const QSignalBlocker b(bar);
        bar->setValue(static_cast<int>(clamped));
    } else if (text != TimeText(bar->value())) {
        prompter_.MessageDlg("時刻を読めません：" + text + "\n「yyyy/mm/dd hh:nn:ss」の形で入れて下さい。",
                             core::MsgType::Error, core::Buttons::Ok);
    }
    ScrollBarChanged();
}

// Normal values uncheck and disable SD, and they disable year and hour, moving such a choice to
// month, since SlotCount gives no slots of the year for those two. The blocker keeps itemChanged
// quiet, so CalItemsChanged is called explicitly at the end.
void TFrmMonthlyAna::TreatmentChanged() {
    const bool normal = RadioGroupTreatment->ItemIndex() == 0;
    QListWidgetItem* sd = CheckListBoxCalItems->item(stSD);
    {
        const QSignalBlocker b(CheckListBoxCalItems);
        if (normal) {
            sd->setCheckState(Qt::Unchecked);
            sd->setFlags(sd->flags() & ~Qt::ItemIsEnabled);
        } else {
            sd->setFlags(sd->flags() | Qt::ItemIsEnabled);
        }
    }
    RadioGroupTimeUnit->Buttons[puYear]->setEnabled(!normal);
    RadioGroupTimeUnit->Buttons[puHour]->setEnabled(!normal);
    if (normal && (RadioGroupTimeUnit->ItemIndex() == puYear || RadioGroupTimeUnit->ItemIndex() == puHour))
        RadioGroupTimeUnit->SetItemIndex(puMonth);
    RadioGroupErrorBar->setVisible(normal);
    CalItemsChanged();
}

void TFrmMonthlyAna::TimeUnitChanged() {
    CalItemsChanged();
}

// The probability conditions show when either probability is checked, and the q field shows when
// the quantile is checked.
void TFrmMonthlyAna::CalItemsChanged() {
    GroupBoxProbCond->setVisible(Checked(CheckListBoxCalItems, stNonExceed) ||
                                 Checked(CheckListBoxCalItems, stExceed));
    const bool q = Checked(CheckListBoxCalItems, stQuantile);
    EditQ->setVisible(q);
    LabelQ->setVisible(q);
    FollowDefaultName();
}

void TFrmMonthlyAna::ButtonDefaultNameClick() {
    std::array<bool, kNumStatKinds> st{};
    for (int j = 0; j < kNumStatKinds; ++j)
        st[static_cast<std::size_t>(j)] = Checked(CheckListBoxCalItems, j);
    // The name is remembered so that FollowDefaultName can tell a default name from one the user
    // typed.
    defaultName_ =
        DefaultOutputName(shownFile_, RadioGroupTreatment->ItemIndex() == 0,
                          static_cast<TPeriodUnit>(std::max(0, RadioGroupTimeUnit->ItemIndex())), st);
    EditFLOutput->setText(Q(defaultName_));
}

// The output name follows the settings only while it still equals the last default, so a typed or
// browsed name is kept.
void TFrmMonthlyAna::FollowDefaultName() {
    // Built before the output page: nothing to follow yet.
    if (EditFLOutput && S(EditFLOutput->text()) == defaultName_) ButtonDefaultNameClick();
}

int TFrmMonthlyAna::CheckedItemCount() const {
    int n = 0;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        n += Checked(CheckListBox1, i);
    return n;
}

// Reads everything into the locals s and r and copies them to Settings and Range only when every
// check passes, so a refused run leaves the last settings. The threshold and run length are read
// only when a probability is checked; otherwise they keep the defaults of 1. A q that is NaN fails
// the 0..1 test, because both comparisons are false.
bool TFrmMonthlyAna::ReadSettings() {
    const auto err = [this](const char* text) {
        prompter_.MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
        return false;
    };
    TPeriodSettings s;
    s.Unit = static_cast<TPeriodUnit>(std::max(0, RadioGroupTimeUnit->ItemIndex()));
    for (int j = 0; j < kNumStatKinds; ++j)
        s.Stat[static_cast<std::size_t>(j)] = Checked(CheckListBoxCalItems, j);
    if (s.Stat[stNonExceed] || s.Stat[stExceed]) {
        s.Datcrit = static_cast<double>(core::StrToFloat(S(LabeledEditCritical->text())));
        s.NumCrit = core::StrToInt(S(EditNL->text()));
    }
    if (s.Stat[stQuantile]) {
        s.Qua = static_cast<double>(core::StrToFloat(S(EditQ->text())));
        if (!(s.Qua >= 0 && s.Qua <= 1)) return err("q分位数のq値は0～1の値を入れて下さい。");
    }
    // "80" gives 0.8.
    s.PercentOK = static_cast<double>(core::StrToFloat(S(LabeledEditPercentOK->text()))) / 100;
    TSampleRange r;
    r.StartTime = sdf_.StartTime;
    r.dt = dt;
    r.NoFirst = ScrollBar1->value();
    r.NoLast = ScrollBar2->value();
    const bool normal = RadioGroupTreatment->ItemIndex() == 0;
    if (CheckedItemCount() == 0) {
        err("対象項目が設定されていません。");
        PageControl1->setCurrentIndex(kPageData);
        return false;
    }
    if (s.NumStat() == 0) {
        err("選択された統計量がありません。");
        PageControl1->setCurrentIndex(kPageCalc);
        return false;
    }
    // Two years are taken as 730 days of samples, Count × dt: 730 daily samples pass, 729 are
    // refused.
    if (normal && static_cast<double>(r.Count()) * r.dt < 730)
        return err("２年以上のデータがないため，平年値は計算できません。");
    // The chart count handed to CheckRun is the number of checked items × the number of checked
    // statistics, the count BuildCharts will create.
    const std::string refused = CheckRun(s, r, normal, CheckedItemCount() * s.NumStat());
    if (!refused.empty()) return err(refused.c_str());
    Settings = s;
    Range = r;
    return true;
}

// For each checked item in list order, x gets one row per checked statistic in ascending kind
// order. This matches the order of Labels, the charts and Points. The values buffer is sized once
// for Range and refilled per item. On cancellation, x is emptied and false is returned.
bool TFrmMonthlyAna::Compute() {
    items_.clear();
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (Checked(CheckListBox1, i)) items_.push_back(i);
    Periods = PeriodsOfRange(Range, Settings.Unit);
    x.clear();
    std::vector<double> values(static_cast<std::size_t>(Range.Count()));
    core::NullProgress none;
    // Without a progress sink, a local NullProgress takes its place, so the calls below need no
    // null tests.
    core::ProgressSink& progress = Progress ? *Progress : none;
    for (int ich : items_) {
        progress.Reset("ただ今処理中.....");
        progress.SetComment(shown_.Channel(ich).Item + "の解析中");
        shown_.StoreData(ich, Range.NoFirst, Range.NoLast, values);
        std::vector<std::vector<double>> one;
        if (!CalPeriodStatistics(Settings, Range, values, Periods, one, &progress)) {
            progress.Hide();
            x.clear();
            return false;
        }
        for (auto& c : one)
            x.push_back(std::move(c));
    }
    progress.Hide();
    return true;
}

void TFrmMonthlyAna::BitBtn1Click() {
    // Exceptions inside, such as the FileError from WriteCsvFile, are reported by GuardedCall
    // through the prompter. The name is refreshed and the overwrite question asked before the
    // settings are read, so a declined overwrite computes nothing.
    GuardedCall(prompter_, [this] {
        const bool toFile = CheckBoxFLOutput->isChecked();
        FollowDefaultName();
        const std::string out = S(EditFLOutput->text());
        if (toFile && core::FileExists(out) &&
            prompter_.MessageDlg(
                core::OverwriteQuestion("同名のファイルがあります。\n上書きしてよろしいですか。", out),
                core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes)
            return;
        if (!ReadSettings()) return;
        const bool normal = RadioGroupTreatment->ItemIndex() == 0;
        isReadyGraph = false;
        TLabelTexts t;
        t.English = RadioGroupTimeDisp->ItemIndex() == 1;
        t.CritText = S(LabeledEditCritical->text());
        t.QText = S(EditQ->text());
        // Refilled by Compute; only Labels is built here.
        items_.clear();
        Labels.clear();
        for (int i = 0; i < CheckListBox1->count(); ++i) {
            if (!Checked(CheckListBox1, i)) continue;
            const velmora::ShownChannel& ch = shown_.Channel(i);
            for (int j : Settings.CheckedStats())
                Labels.push_back(ChartLabel(j, velmora::Trim(ch.Item), velmora::Trim(ch.Scale), t));
        }
        // The charts are made before computing, so they appear empty while the statistics run.
        BuildCharts();
        if (!Compute()) return;
        std::string csv;
        // The error-bar choice only matters for normal values; the series path ignores it.
        const TErrorBar bar = static_cast<TErrorBar>(std::max(0, RadioGroupErrorBar->ItemIndex()));
        if (normal) {
            stat_array.clear();
            for (const auto& c : x)
                stat_array.push_back(NormalValues(c, Periods, Settings.Unit, bar));
            Points = NormalValuePoints(Settings.Unit, bar, t.English, stat_array);
            csv = NormalValuesCsv(Labels, Settings.Unit, bar, stat_array);
        } else {
            Points = PeriodSeriesPoints(Periods, Settings.Unit, t.English, x);
            csv = PeriodSeriesCsv(Labels, Periods, Settings.Unit, x);
        }
        DrawResults(normal);
        // true only after normal values have been drawn.
        isReadyGraph = normal;
        if (!toFile) return;
        WriteCsvFile(out, csv); // a failure is shown with the file's name
        prompter_.MessageDlg("計算結果を保存しました。\n" + out, core::MsgType::Information,
                             core::Buttons::Ok);
    });
}

// Each QCustomPlot owns its graphs and error bars, so deleting the charts frees them, and the
// other two arrays are only cleared.
void TFrmMonthlyAna::ClearCharts() {
    for (QCustomPlot* c : ArrayOfChart)
        delete c;
    ArrayOfChart.clear();
    ArrayOfSeries.clear();
    ArrayOfBars.clear();
}

// One chart per label, at the same index as x and Points; the error-bar slot stays null until
// DrawResults adds bars.
void TFrmMonthlyAna::BuildCharts() {
    ClearCharts();
    auto* lay = static_cast<QVBoxLayout*>(ChartPanel->layout());
    for (std::size_t c = 0; c < Labels.size(); ++c) {
        auto* chart = new QCustomPlot(ChartPanel);
        chart->setObjectName(QStringLiteral("Chart %1").arg(c));
        chart->setBackground(Qt::white);
        chart->axisRect()->setBackground(Qt::white);
        chart->yAxis->setLabel(Q(Labels[c]));
        QCPGraph* g = chart->addGraph();
        g->setPen(QPen(QColor(255, 0, 0)));
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black), QBrush(Qt::red), 4));
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
        const int index = static_cast<int>(c);
        connect(chart, &QWidget::customContextMenuRequested, this, [this, chart, index](const QPoint& p) {
            popupChart_ = index;
            PopupMenu1->popup(chart->mapToGlobal(p));
        });
        connect(chart, &QCustomPlot::mouseMove, this,
                [this, index](QMouseEvent* ev) { ShowPointValue(index, ev->position()); });
        lay->addWidget(chart, 1);
        ArrayOfChart.push_back(chart);
        ArrayOfSeries.push_back(g);
        ArrayOfBars.push_back(nullptr);
    }
    ApplyFonts();
    ApplyGrid();
    // Lets the new, empty charts lay out and paint before the computation blocks the window.
    QApplication::processEvents();
}

void TFrmMonthlyAna::DrawResults(bool normal) {
    const int nt = SlotCount(Settings.Unit);
    // Bars are drawn only for normal values with "mean±sd" or "mean±se" chosen, which is when
    // Points carry Err.
    const bool bars = normal && RadioGroupErrorBar->ItemIndex() > 0;
    for (std::size_t c = 0; c < ArrayOfChart.size() && c < Points.size(); ++c) {
        QCustomPlot* chart = ArrayOfChart[c];
        const TChartPoints& p = Points[c];
        QCPGraph* g = ArrayOfSeries[c];
        // X is already ascending, so the data is passed as sorted.
        g->setData(QVector<double>(p.X.begin(), p.X.end()), QVector<double>(p.Y.begin(), p.Y.end()), true);
        if (bars) {
            auto* eb = new QCPErrorBars(chart->xAxis, chart->yAxis);
            eb->setDataPlottable(g);
            eb->setPen(QPen(Qt::blue, 1));
            eb->setWhiskerWidth(8);
            eb->setData(QVector<double>(p.Err.begin(), p.Err.end()));
            ArrayOfBars[c] = eb;
        }
        // The bottom axis names the periods by their point labels, not by
        // their indices, as many as fit side by side.
        auto ticker = QSharedPointer<QCPAxisTickerText>::create();
        const QFontMetrics fm(chart->xAxis->tickLabelFont());
        int widest = 1;
        for (const std::string& l : p.Labels)
            widest = std::max(widest, fm.horizontalAdvance(Q(l)));
        // Example: a chart 900 px wide with the widest label at 60 px fits (900 − 100) / (60 + 16)
        // = 10 labels. For 36 points the step is 4, so ticks fall at 0, 4, …, 32.
        const auto fit = static_cast<std::size_t>(std::max(1, (chart->width() - 100) / (widest + 16)));
        const std::size_t step = std::max<std::size_t>(1, (p.X.size() + fit - 1) / fit);
        for (std::size_t i = 0; i < p.X.size() && i < p.Labels.size(); i += step)
            ticker->addTick(p.X[i], Q(p.Labels[i]));
        chart->xAxis->setTicker(ticker);
        if (normal) {
            // Normal values always span every slot of the year, whether or not points are missing.
            chart->xAxis->setRange(-0.1, nt - 1 + 0.1);
        } else if (!p.X.empty()) {
            // Half a period beyond the first and the last: no point on the frame.
            chart->xAxis->setRange(p.X.front() - 0.5, p.X.back() + 0.5);
        }
        if (p.Any) {
            double lo = p.Lo, hi = p.Hi;
            // An equal low and high get 10 % of the value on each side, or 1 around zero: 5 gives
            // [4.5, 5.5].
            if (!(hi > lo)) {
                // One value: a range around it.
                const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
                lo -= pad;
                hi += pad;
            }
            int n = 5;
            chartdlg::OptimizeTickInterval(lo, hi, n);
            chart->yAxis->setRange(lo, hi);
        }
        chart->replot();
    }
}

// Applies the sizes to the charts that already exist; BuildCharts calls this for the new ones.
void TFrmMonthlyAna::ApplyFonts() {
    for (QCustomPlot* c : ArrayOfChart) {
        for (QCPAxis* a : {c->xAxis, c->yAxis}) {
            QFont tick = a->tickLabelFont();
            tick.setPointSize(params_.MonthlyTickFontSize);
            a->setTickLabelFont(tick);
            QFont title = a->labelFont();
            title.setPointSize(params_.MonthlyTitleFontSize);
            a->setLabelFont(title);
        }
        c->replot();
    }
}

void TFrmMonthlyAna::ApplyGrid() {
    for (QCustomPlot* c : ArrayOfChart) {
        c->xAxis->grid()->setVisible(params_.MonthlyGrid);
        c->yAxis->grid()->setVisible(params_.MonthlyGrid);
        c->replot();
    }
}

// Picks the point nearest the cursor in pixels, within 6 px (a squared distance below 36). The
// status bar then shows its label, the chart's label and the value with 7 as the FormatGeneral
// precision. Away from every point, the last text stays.
void TFrmMonthlyAna::ShowPointValue(int c, const QPointF& pos) {
    if (c < 0 || static_cast<std::size_t>(c) >= Points.size() ||
        static_cast<std::size_t>(c) >= ArrayOfChart.size())
        return;
    const TChartPoints& p = Points[static_cast<std::size_t>(c)];
    QCustomPlot* chart = ArrayOfChart[static_cast<std::size_t>(c)];
    int best = -1;
    double bestD = 36; // within 6 pixels
    for (std::size_t i = 0; i < p.X.size(); ++i) {
        const double dx = chart->xAxis->coordToPixel(p.X[i]) - pos.x();
        const double dy = chart->yAxis->coordToPixel(p.Y[i]) - pos.y();
        if (dx * dx + dy * dy < bestD) {
            bestD = dx * dx + dy * dy;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) return;
    const auto b = static_cast<std::size_t>(best);
    StatusText->setText(
        Q(p.Labels[b] + ", " + Labels[static_cast<std::size_t>(c)] + " =" + core::FormatGeneral(p.Y[b], 7)));
}

void TFrmMonthlyAna::CopyChart(int c, bool asVector) {
    // popupChart_ can point past the charts after they have been cleared, hence the bounds test.
    if (c < 0 || static_cast<std::size_t>(c) >= ArrayOfChart.size()) return;
    velmora::CopyChartToClipboard(ArrayOfChart[static_cast<std::size_t>(c)], asVector, prompter_);
}
