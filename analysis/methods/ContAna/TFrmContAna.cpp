/*
 * A dialog that edits a ContAna object's settings over six tabs and starts its run.
 * ControlsToLogic copies every control into Logic.Settings, and LogicToControls refills every
 * control, combo box and check list from the logic. Most handlers store first, call the logic,
 * then refill. loading_ stays set during a refill so the change signals it triggers are ignored.
 * Logic reports progress through Reset, SetComment and BarPosition, which pump events. This lets
 * the stop button set isCancel_ while running_ holds. Other windows (save dialog, wave-processing
 * setup, smoothing, help, result, file restore) are optional hooks that are checked before each
 * call.
 */
#include "analysis/methods/ContAna/TFrmContAna.h"

#include "analysis/methods/NumberEdit.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/FileReplace.h"
#include "core/ui/Controls.h"
#include "core/ui/FittingScrollArea.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;
using methods::ReadNumber;

namespace {

// Each check list gets a minimum height of 160 so its rows stay usable inside a form.
QListWidget* NewCheckList(QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setMinimumHeight(160);
    return l;
}

// labelOut receives the row's label so the row can later be hidden whole with SetRowVisible.
QLineEdit* Row(QFormLayout* f, const QString& label, QLabel** labelOut = nullptr) {
    return coreui::AddLabelledEdit(f, label, labelOut);
}

// Filters are description|pattern pairs, turned into Qt form by QtFileFilter when the Qt dialog is
// used.
const char* const kSdfFilter = "SDF files (*.sdf)|*.sdf";
const char* const kCsvFilter = "時刻付カンマ区切りファイル(*.csv)|*.csv";
const char* const kExcelFilter = "Excel 2007ファイル (*.xlsx)|*.xlsx|Excel2003 ファイル(*.xls)|*.xls";

} // namespace

// Setting Logic.Svc.Progress to this routes the run's reports to this dialog. The Connect steps
// follow the page builders because they reference the widgets those create. LogicToControls comes
// last and fills every control from the logic.
TFrmContAna::TFrmContAna(contana::Services services, numerics::TWaveProcessing& itemProcess,
                         numerics::TWaveProcessing& velProcess, QWidget* parent)
    : QDialog(parent), Logic(std::move(services), itemProcess, velProcess) {
    Logic.Svc.Progress = this;
    setWindowTitle(QStringLiteral("バースト記録データの連続処理"));
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1);

    // The velocity tab is added here, but BuildButtonsAndStatus hides it. Only LogicToControls
    // shows it, when Logic.VelocityTabVisible is set.
    PageControl1->addTab(BuildOutputPage(), QStringLiteral("出力"));
    PageControl1->addTab(BuildRangePage(), QStringLiteral("範囲"));
    PageControl1->addTab(BuildPretreatmentPage(), QStringLiteral("前処理"));
    PageControl1->addTab(BuildItemsPage(), QStringLiteral("記録項目"));
    PageControl1->addTab(BuildVelocityPage(), QStringLiteral("流速ﾃﾞｰﾀ処理"));
    PageControl1->addTab(BuildWavePage(), QStringLiteral("波高ﾃﾞｰﾀ処理"));
    BuildButtonsAndStatus(top);
    ConnectFileAndRange();
    ConnectSettings();
    ConnectOtherDialogs();
    ConnectButtons();
    LogicToControls();
}

// ---- pages

QWidget* TFrmContAna::BuildOutputPage() {
    auto* out = new QWidget;
    auto* fo = new QFormLayout(out);
    RadioGroupFileForm = new TRadioGroup(QStringLiteral("出力形式"),
                                         {QStringLiteral("バイナリ形式(*.sdf)"),
                                          QStringLiteral("時刻付カンマ区切り形式(*.csv)"),
                                          QStringLiteral("エクセルファイル(*.xlsx)")},
                                         out);
    fo->addRow(RadioGroupFileForm);
    EditFileName = new QLineEdit(out);
    BitBtn3 = new QPushButton(QStringLiteral("参照"), out);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(EditFileName);
    nameRow->addWidget(BitBtn3);
    fo->addRow(QStringLiteral("出力ファイル名："), nameRow);
    Label7 = new QLabel(QStringLiteral("メモ："), out);
    Memo1 = new QPlainTextEdit(out);
    Memo1->setMaximumHeight(80);
    fo->addRow(Label7, Memo1);
    auto* prec = new QGroupBox(QStringLiteral("保存データの精度"), out);
    auto* fp = new QFormLayout(prec);
    EditPeriodCoefA = Row(fp, QStringLiteral("周期(s)："));
    fo->addRow(prec);
    return out;
}

QWidget* TFrmContAna::BuildRangePage() {
    auto* range = new QWidget;
    auto* vr = new QVBoxLayout(range);
    GroupBox9 = new QGroupBox(QStringLiteral("バースト記録毎の解析範囲"), range);
    auto* f9 = new QFormLayout(GroupBox9);
    EditFirstData = Row(f9, QStringLiteral("最初のデータ番号："));
    EditLastData = Row(f9, QStringLiteral("最後のデータ番号："));
    vr->addWidget(GroupBox9);
    auto* period = new QGroupBox(QStringLiteral("解析対象期間"), range);
    auto* fpd = new QFormLayout(period);
    // Both bars select burst indices, and LogicToControls sets their range. Either bar's change
    // refreshes both time fields.
    ScrollBar1 = new QScrollBar(Qt::Horizontal, period);
    ScrollBar2 = new QScrollBar(Qt::Horizontal, period);
    EditFirstTime = new QLineEdit(period);
    EditLastTime = new QLineEdit(period);
    // The time fields only display the bars' bursts, filled by ShowBurstTimes.
    EditFirstTime->setReadOnly(true);
    EditLastTime->setReadOnly(true);
    fpd->addRow(QStringLiteral("最初の時刻："), EditFirstTime);
    fpd->addRow(ScrollBar1);
    fpd->addRow(QStringLiteral("最後の時刻："), EditLastTime);
    fpd->addRow(ScrollBar2);
    vr->addWidget(period);
    return range;
}

QWidget* TFrmContAna::BuildPretreatmentPage() {
    auto* pre = new QWidget;
    auto* fpre = new QFormLayout(pre);
    PretreatedItem = NewCheckList(pre);
    fpre->addRow(QStringLiteral("前処理を行う項目："), PretreatedItem);
    BitBtn4 = new QPushButton(QStringLiteral("前処理方法"), pre);
    fpre->addRow(BitBtn4);
    RadioGroupPretreatmentRange = new TRadioGroup(
        QStringLiteral("前処理対象範囲"),
        {QStringLiteral("バースト毎のすべてのデータ"), QStringLiteral("解析対象範囲のデータ")}, pre);
    fpre->addRow(RadioGroupPretreatmentRange);
    CheckBoxTreatMissingData = new QCheckBox(QStringLiteral("欠測値のみを推定値で置き換える"), pre);
    fpre->addRow(CheckBoxTreatMissingData);
    EditMaxComplemented = Row(fpre, QStringLiteral("平滑化処理を行う欠測値の最大発生率(%)："));
    return pre;
}

QWidget* TFrmContAna::BuildItemsPage() {
    auto* items = new QWidget;
    auto* vi = new QVBoxLayout(items);
    CheckListBoxItem = NewCheckList(items);
    vi->addWidget(CheckListBoxItem);
    ButtonWaveProcess = new QPushButton(QStringLiteral("波形処理方法の設定"), items);
    vi->addWidget(ButtonWaveProcess);
    return items;
}

QWidget* TFrmContAna::BuildVelocityPage() {
    TabSheetVelocity = new QWidget;
    auto* vv = new QVBoxLayout(TabSheetVelocity);
    RadioGroupDim = new TRadioGroup(
        QStringLiteral("流速"),
        {QStringLiteral("１次元"), QStringLiteral("２次元"), QStringLiteral("３次元")}, TabSheetVelocity);
    vv->addWidget(RadioGroupDim);
    auto* fv = new QFormLayout;
    LabelVeast = new QLabel(QStringLiteral("X(東方)成分："), TabSheetVelocity);
    LabelVnorth = new QLabel(QStringLiteral("Y(北方)成分："), TabSheetVelocity);
    LabelVup = new QLabel(QStringLiteral("Z(上方)成分："), TabSheetVelocity);
    ComboBoxVeast = new QComboBox(TabSheetVelocity);
    ComboBoxVnorth = new QComboBox(TabSheetVelocity);
    ComboBoxVup = new QComboBox(TabSheetVelocity);
    fv->addRow(LabelVeast, ComboBoxVeast);
    fv->addRow(LabelVnorth, ComboBoxVnorth);
    fv->addRow(LabelVup, ComboBoxVup);
    CheckBoxPressureWaveDirection =
        new QCheckBox(QStringLiteral("岸沖方向を波高データから判定"), TabSheetVelocity);
    fv->addRow(CheckBoxPressureWaveDirection);
    // LabelAngle is kept so ShowVelocityView can hide the bearing row.
    EditAngle = Row(fv, QStringLiteral("北から時計回りの沖方向角（゜）："), &LabelAngle);
    RadioGroupUnitVel = new TRadioGroup(QStringLiteral("流速データの単位"),
                                        {QStringLiteral("m/s"), QStringLiteral("cm/s")}, TabSheetVelocity);
    fv->addRow(RadioGroupUnitVel);
    ButtonZeroCrossVel = new QPushButton(QStringLiteral("波形処理方法の設定"), TabSheetVelocity);
    fv->addRow(ButtonZeroCrossVel);
    vv->addLayout(fv);
    vv->addWidget(BuildVelocityLists());
    return TabSheetVelocity;
}

// The velocity page's own pages, one per list.
QTabWidget* TFrmContAna::BuildVelocityLists() {
    // Tab indices 1 and 2 (principal-axis and given-direction) are enabled by index in
    // LogicToControls, so the tab order here must stay.
    PageControl2 = new QTabWidget(TabSheetVelocity);
    CheckListBoxVelocity = NewCheckList(PageControl2);
    PageControl2->addTab(CheckListBoxVelocity, QStringLiteral("基本項目"));
    CheckListBoxMainFluctVel = NewCheckList(PageControl2);
    PageControl2->addTab(CheckListBoxMainFluctVel, QStringLiteral("主変動流速"));
    auto* spec = new QWidget;
    auto* fs = new QFormLayout(spec);
    CheckListBoxSpecDirectVel = NewCheckList(spec);
    fs->addRow(CheckListBoxSpecDirectVel);
    EditSpecAng1 = Row(fs, QStringLiteral("X軸からの偏角θ："));
    EditSpecAng2 = Row(fs, QStringLiteral("Z軸からの偏角φ："), &LabelSpecAng2);
    PageControl2->addTab(spec, QStringLiteral("指定方向流速"));
    auto* peak = new QWidget;
    auto* fk = new QFormLayout(peak);
    CheckListBoxPeakVel = NewCheckList(peak);
    fk->addRow(CheckListBoxPeakVel);
    EditPeakthreshold = Row(fk, QStringLiteral("ﾋﾟｰｸ値の閾値："));
    PageControl2->addTab(peak, QStringLiteral("ピーク流速"));
    auto* tw = new QWidget;
    auto* ft = new QFormLayout(tw);
    CheckListBoxVelToWave = NewCheckList(tw);
    ft->addRow(CheckListBoxVelToWave);
    // LabelDepth is kept so the depth row hides while the depth comes from the gauge.
    EditDepth = Row(ft, QStringLiteral("水深(m)："), &LabelDepth);
    Ediths = Row(ft, QStringLiteral("海底からの高さ(m)："));
    CheckBoxDepthFromWaveMeter = new QCheckBox(QStringLiteral("水深を波高データから与える"), tw);
    ft->addRow(CheckBoxDepthFromWaveMeter);
    CheckBoxHzMax_vel = new QCheckBox(QStringLiteral("高域遮断周波数"), tw);
    EditHzMax_vel = new QLineEdit(tw);
    ft->addRow(CheckBoxHzMax_vel, EditHzMax_vel);
    CheckBoxHzMin_vel = new QCheckBox(QStringLiteral("低域遮断周波数"), tw);
    EditHzMin_vel = new QLineEdit(tw);
    ft->addRow(CheckBoxHzMin_vel, EditHzMin_vel);
    PageControl2->addTab(tw, QStringLiteral("波高・底面流速"));
    return PageControl2;
}

QWidget* TFrmContAna::BuildWavePage() {
    auto* wave = new QWidget;
    auto* fw = new QFormLayout(wave);
    ComboBoxWaveItem = new QComboBox(wave);
    fw->addRow(QStringLiteral("波高データ："), ComboBoxWaveItem);
    RadioGroupDataType = new TRadioGroup(QStringLiteral("波高計の型式"),
                                         {QStringLiteral("水圧式"), QStringLiteral("超音波式")}, wave);
    fw->addRow(RadioGroupDataType);
    Edith_pres = Row(fw, QStringLiteral("海底からのセンサーの高さ(m)："));
    Button1 = new QPushButton(QStringLiteral("詳細"), wave);
    fw->addRow(Button1);
    CheckListBoxPresToWave = NewCheckList(wave);
    fw->addRow(QStringLiteral("出力項目："), CheckListBoxPresToWave);
    Edith_velcal = Row(fw, QStringLiteral("軌道流速の底面高さ(m)："));
    Button2 = new QPushButton(QStringLiteral("流速波形の処理方法"), wave);
    fw->addRow(Button2);
    return wave;
}

// The pages scroll on a small screen, the buttons stay in view.
void TFrmContAna::BuildButtonsAndStatus(QVBoxLayout* top) {
    coreui::FollowCurrentPage(PageControl1);
    coreui::FollowCurrentPage(PageControl2);
    coreui::MoveIntoFittingScrollArea(top, 160);
    auto* buttons = new QHBoxLayout;
    ButtonAllSelected = new QPushButton(QStringLiteral("全選択"), this);
    ButtonClear = new QPushButton(QStringLiteral("クリア"), this);
    BitBtn1 = new QPushButton(QStringLiteral("計算"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("中止"), this);
    BitBtnHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    buttons->addWidget(ButtonAllSelected);
    buttons->addWidget(ButtonClear);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtnHelp})
        buttons->addWidget(b);
    top->addLayout(buttons);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // One width is needed per status panel: the count, the caption and the burst time.
    const int widths[] = {100, 100, 200};
    for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
        StatusPanels[i] = new QLabel(status);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        status->addWidget(StatusPanels[i]);
    }
    top->addWidget(status);
    // The tab is found by widget rather than position, so the page order above can change.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetVelocity), false);
}

// ---- events

void TFrmContAna::ConnectFileAndRange() {
    // Typed values are stored before FileFormChanged. The refill then shows whatever it changed,
    // and the name is selected for overtyping.
    connect(RadioGroupFileForm, &TRadioGroup::Clicked, this, [this](int) {
        ControlsToLogic();
        Logic.FileFormChanged();
        LogicToControls();
        EditFileName->selectAll();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        const int form = RadioGroupFileForm->ItemIndex();
        // The filter follows the selected form, and any other index gets the SDF filter.
        const char* filter = form == contana::ffCSV     ? kCsvFilter
                             : form == contana::ffExcel ? kExcelFilter
                                                        : kSdfFilter;
        std::string chosen;
        if (SaveDialog)
            chosen = SaveDialog(filter, S(EditFileName->text()));
        else
            chosen = S(QFileDialog::getSaveFileName(this, QString(), EditFileName->text(),
                                                    coreui::QtFileFilter(filter)));
        // An empty answer means the dialog was cancelled, and the typed name stays.
        if (chosen.empty()) return;
        EditFileName->setText(Q(chosen));
        EditFileName->selectAll();
    });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int) { ShowBurstTimes(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int) { ShowBurstTimes(); });
}

// Controls whose change the logic follows at once, and the lists' marks.
void TFrmContAna::ConnectSettings() {
    connect(RadioGroupDim, &TRadioGroup::Clicked, this, [this](int) {
        ControlsToLogic();
        Logic.SetVelocityDimension();
        LogicToControls();
    });
    // Only the east component's combo box calls back into the logic; the other two are just read
    // by ControlsToLogic.
    connect(ComboBoxVeast, &QComboBox::activated, this, [this](int) {
        ControlsToLogic();
        Logic.VeastChanged();
        LogicToControls();
    });
    // No refill follows, so the combo box keeps the user's selection as it is.
    connect(ComboBoxWaveItem, &QComboBox::activated, this, [this](int) {
        ControlsToLogic();
        Logic.WaveItemChanged();
    });
    connect(CheckBoxPressureWaveDirection, &QCheckBox::toggled, this, [this](bool) {
        // LogicToControls sets this box while loading_ holds. The guard keeps that from re-storing
        // half-filled controls.
        if (loading_) return;
        ControlsToLogic();
        ShowVelocityView();
    });
    // This row rule matches the one LogicToControls applies, so it holds both on refill and on a
    // click.
    connect(CheckBoxDepthFromWaveMeter, &QCheckBox::toggled, this,
            [this](bool on) { coreui::SetRowVisible(LabelDepth, EditDepth, !on); });
    for (auto& [widget, list] : Lists()) {
        // The bound pair is copied into plain locals so the lambda can capture them.
        QListWidget* w = widget;
        contana::CheckList* l = list;
        connect(w, &QListWidget::itemChanged, this, [this, w, l](QListWidgetItem* it) {
            if (loading_) return;
            // The widget row is the CheckList row, which holds because LogicToControls fills each
            // widget in list order.
            l->Check(w->row(it), it->checkState() == Qt::Checked);
        });
    }
}

// The buttons that open the other windows' settings.
void TFrmContAna::ConnectOtherDialogs() {
    connect(ButtonWaveProcess, &QPushButton::clicked, this, [this] {
        if (ShowPeakMethod) ShowPeakMethod(Logic.WaveItemProcess);
    });
    connect(ButtonZeroCrossVel, &QPushButton::clicked, this, [this] {
        if (ShowPeakMethod) ShowPeakMethod(Logic.WaveVelProcess);
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        // Both hooks must be set: one supplies the wave analysis' velocity method and the other
        // shows it.
        if (ShowPeakMethod && WaveVelMethod) ShowPeakMethod(WaveVelMethod());
    });
    connect(BitBtn4, &QPushButton::clicked, this, [this] {
        if (ShowSmoothing) ShowSmoothing();
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Typed values are stored before the wave dialog opens. Afterwards its heights and gauge
        // type are copied back, and the controls are refilled.
        ControlsToLogic();
        if (!ShowWaveDialog) return;
        ShowWaveDialog();
        // The wave dialog's choices come back.
        if (unitwave::WaveAnalysis* w = Logic.Svc.Wave) {
            Logic.Settings.Edith_pres = w->Settings.Edith_pres;
            Logic.Settings.Edith_velcal = w->Settings.Edith_vel;
            Logic.Settings.RadioGroupDataType = w->Settings.RadioGroupDataType;
        }
        LogicToControls();
    });
}

void TFrmContAna::ConnectButtons() {
    // Both buttons refill the controls from the logic: what was typed is
    // stored first, as every other handler does.
    connect(ButtonAllSelected, &QPushButton::clicked, this, [this] {
        ControlsToLogic();
        for (auto& [w, list] : Lists())
            if (w == PresentList()) list->CheckAll();
        LogicToControls();
    });
    connect(ButtonClear, &QPushButton::clicked, this, [this] {
        ControlsToLogic();
        for (auto& [w, list] : Lists())
            if (w == PresentList()) list->ClearAll();
        LogicToControls();
    });
    // 全選択 and クリア act on the list of the page in front; a page without
    // one (出力, 範囲) leaves them off instead of pressing to no effect.
    const auto selectButtons = [this] {
        const bool list = PresentList() != nullptr;
        ButtonAllSelected->setEnabled(list);
        ButtonClear->setEnabled(list);
    };
    connect(PageControl1, &QTabWidget::currentChanged, this, selectButtons);
    connect(PageControl2, &QTabWidget::currentChanged, this, selectButtons);
    selectButtons();
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // reject() only raises the cancel flag while a run is going.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("BurstProcessing");
    });
}

TFrmContAna::~TFrmContAna() = default;

// Pairs each list widget with the logic's list in a fixed order. The mark, select and refill loops
// all use this pairing.
std::vector<std::pair<QListWidget*, contana::CheckList*>> TFrmContAna::Lists() {
    return {{PretreatedItem, &Logic.PretreatedItem},
            {CheckListBoxItem, &Logic.CheckListBoxItem},
            {CheckListBoxVelocity, &Logic.CheckListBoxVelocity},
            {CheckListBoxMainFluctVel, &Logic.CheckListBoxMainFluctVel},
            {CheckListBoxSpecDirectVel, &Logic.CheckListBoxSpecDirectVel},
            {CheckListBoxPeakVel, &Logic.CheckListBoxPeakVel},
            {CheckListBoxVelToWave, &Logic.CheckListBoxVelToWave},
            {CheckListBoxPresToWave, &Logic.CheckListBoxPresToWave}};
}

// On the velocity page the inner tab decides: either the tab itself is a list, or the first list
// on it is used. Other pages use their first list. nullptr means the page has none.
QListWidget* TFrmContAna::PresentList() const {
    QWidget* page = PageControl1->currentWidget();
    if (page == TabSheetVelocity) {
        const QList<QListWidget*> lists = PageControl2->currentWidget()->findChildren<QListWidget*>();
        if (auto* l = qobject_cast<QListWidget*>(PageControl2->currentWidget())) return l;
        return lists.isEmpty() ? nullptr : lists.first();
    }
    const QList<QListWidget*> lists = page->findChildren<QListWidget*>();
    return lists.isEmpty() ? nullptr : lists.first();
}

// loading_ covers the whole refill. Combo boxes and check lists are rebuilt each time, so their
// indices always refer to the logic's current names. Each list keeps its current row when that row
// still exists, and otherwise goes to row 0. Rows whose Enabled flag is off show their mark but
// cannot be changed.
void TFrmContAna::LogicToControls() {
    loading_ = true;
    const contana::ContAnaSettings& s = Logic.Settings;
    RadioGroupFileForm->SetItemIndex(s.RadioGroupFileForm);
    EditFileName->setText(Q(s.EditFileName));
    Memo1->setPlainText(Q(s.Memo1));
    Memo1->setVisible(s.RadioGroupFileForm != contana::ffCSV);
    Label7->setVisible(s.RadioGroupFileForm != contana::ffCSV);
    EditPeriodCoefA->setText(Q(s.EditPeriodCoefA.Text()));
    EditFirstData->setText(Q(s.EditFirstData.Text()));
    EditLastData->setText(Q(s.EditLastData.Text()));
    // The bars range up to the last burst index, or 0 when there is no file or no burst. Values
    // are set after the range so the old range cannot clamp them.
    const int last = Logic.Svc.Sdf ? std::max(Logic.Svc.Sdf->BurstsInFile() - 1, 0) : 0;
    ScrollBar1->setRange(0, last);
    ScrollBar2->setRange(0, last);
    ScrollBar1->setValue(s.ScrollBar1);
    ScrollBar2->setValue(s.ScrollBar2);
    RadioGroupPretreatmentRange->SetItemIndex(s.RadioGroupPretreatmentRange);
    CheckBoxTreatMissingData->setChecked(s.CheckBoxTreatMissingData);
    EditMaxComplemented->setText(Q(s.EditMaxComplemented.Text()));
    RadioGroupDim->SetItemIndex(s.RadioGroupDim);
    for (QComboBox* c : {ComboBoxVeast, ComboBoxVnorth, ComboBoxVup}) {
        c->clear();
        for (const std::string& n : Logic.ItemNames)
            c->addItem(Q(n));
    }
    ComboBoxVeast->setCurrentIndex(s.ComboBoxVeast);
    ComboBoxVnorth->setCurrentIndex(s.ComboBoxVnorth);
    ComboBoxVup->setCurrentIndex(s.ComboBoxVup);
    CheckBoxPressureWaveDirection->setChecked(s.CheckBoxPressureWaveDirection);
    EditAngle->setText(Q(s.EditAngle.Text()));
    EditSpecAng1->setText(Q(s.EditSpecAng1.Text()));
    EditSpecAng2->setText(Q(s.EditSpecAng2.Text()));
    EditPeakthreshold->setText(Q(s.EditPeakthreshold.Text()));
    EditDepth->setText(Q(s.EditDepth.Text()));
    Ediths->setText(Q(s.Ediths.Text()));
    CheckBoxDepthFromWaveMeter->setChecked(s.CheckBoxDepthFromWaveMeter);
    coreui::SetRowVisible(LabelDepth, EditDepth, !s.CheckBoxDepthFromWaveMeter);
    CheckBoxHzMax_vel->setChecked(s.CheckBoxHzMax_vel);
    CheckBoxHzMin_vel->setChecked(s.CheckBoxHzMin_vel);
    EditHzMax_vel->setText(Q(s.EditHzMax_vel.Text()));
    EditHzMin_vel->setText(Q(s.EditHzMin_vel.Text()));
    RadioGroupUnitVel->SetItemIndex(s.RadioGroupUnitVel);
    ComboBoxWaveItem->clear();
    for (const std::string& n : Logic.WaveItemNames)
        ComboBoxWaveItem->addItem(Q(n));
    ComboBoxWaveItem->setCurrentIndex(s.ComboBoxWaveItem);
    RadioGroupDataType->SetItemIndex(s.RadioGroupDataType);
    Edith_pres->setText(Q(s.Edith_pres.Text()));
    Edith_velcal->setText(Q(s.Edith_velcal.Text()));
    for (auto& [w, list] : Lists()) {
        const int row = w->currentRow();
        w->clear();
        for (int i = 0; i < list->Count(); ++i) {
            auto* it = new QListWidgetItem(Q(list->Items[static_cast<std::size_t>(i)]), w);
            Qt::ItemFlags f = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
            if (list->Enabled[static_cast<std::size_t>(i)]) f |= Qt::ItemIsEnabled;
            it->setFlags(f);
            it->setCheckState(list->IsChecked(i) ? Qt::Checked : Qt::Unchecked);
        }
        w->setCurrentRow(row >= 0 && row < w->count() ? row : 0);
    }
    PageControl2->setTabEnabled(1, Logic.CheckListBoxMainFluctVel.PageEnabled);
    PageControl2->setTabEnabled(2, Logic.CheckListBoxSpecDirectVel.PageEnabled);
    // The velocity tab is only ever shown here; a later false leaves it visible.
    if (Logic.VelocityTabVisible) PageControl1->setTabVisible(PageControl1->indexOf(TabSheetVelocity), true);
    ShowVelocityView();
    ShowBurstTimes();
    loading_ = false;
}

// std::max(…, 0) stores 0 where a control reports -1 for no selection.
void TFrmContAna::ControlsToLogic() {
    contana::ContAnaSettings& s = Logic.Settings;
    s.RadioGroupFileForm = std::max(RadioGroupFileForm->ItemIndex(), 0);
    s.EditFileName = S(EditFileName->text());
    s.Memo1 = S(Memo1->toPlainText());
    ReadNumber(s.EditPeriodCoefA, EditPeriodCoefA);
    ReadNumber(s.EditFirstData, EditFirstData);
    ReadNumber(s.EditLastData, EditLastData);
    s.ScrollBar1 = ScrollBar1->value();
    s.ScrollBar2 = ScrollBar2->value();
    s.RadioGroupPretreatmentRange = std::max(RadioGroupPretreatmentRange->ItemIndex(), 0);
    s.CheckBoxTreatMissingData = CheckBoxTreatMissingData->isChecked();
    ReadNumber(s.EditMaxComplemented, EditMaxComplemented);
    s.RadioGroupDim = std::max(RadioGroupDim->ItemIndex(), 0);
    s.ComboBoxVeast = std::max(ComboBoxVeast->currentIndex(), 0);
    s.ComboBoxVnorth = std::max(ComboBoxVnorth->currentIndex(), 0);
    s.ComboBoxVup = std::max(ComboBoxVup->currentIndex(), 0);
    s.CheckBoxPressureWaveDirection = CheckBoxPressureWaveDirection->isChecked();
    ReadNumber(s.EditAngle, EditAngle);
    ReadNumber(s.EditSpecAng1, EditSpecAng1);
    ReadNumber(s.EditSpecAng2, EditSpecAng2);
    ReadNumber(s.EditPeakthreshold, EditPeakthreshold);
    ReadNumber(s.EditDepth, EditDepth);
    ReadNumber(s.Ediths, Ediths);
    s.CheckBoxDepthFromWaveMeter = CheckBoxDepthFromWaveMeter->isChecked();
    s.CheckBoxHzMax_vel = CheckBoxHzMax_vel->isChecked();
    s.CheckBoxHzMin_vel = CheckBoxHzMin_vel->isChecked();
    ReadNumber(s.EditHzMax_vel, EditHzMax_vel);
    ReadNumber(s.EditHzMin_vel, EditHzMin_vel);
    s.RadioGroupUnitVel = std::max(RadioGroupUnitVel->ItemIndex(), 0);
    s.ComboBoxWaveItem = std::max(ComboBoxWaveItem->currentIndex(), 0);
    s.RadioGroupDataType = std::max(RadioGroupDataType->ItemIndex(), 0);
    ReadNumber(s.Edith_pres, Edith_pres);
    ReadNumber(s.Edith_velcal, Edith_velcal);
}

// Visibility and labels come from the logic's view of the current dimension and settings, so only
// the logic decides them.
void TFrmContAna::ShowVelocityView() {
    const contana::VelocityView v = Logic.ViewOfVelocity();
    LabelVeast->setText(Q(v.LabelVeast));
    LabelVnorth->setVisible(v.NorthVisible);
    ComboBoxVnorth->setVisible(v.NorthVisible);
    LabelVup->setVisible(v.UpVisible);
    ComboBoxVup->setVisible(v.UpVisible);
    coreui::SetRowVisible(LabelAngle, EditAngle, v.EditAngleVisible);
    coreui::SetRowVisible(LabelSpecAng2, EditSpecAng2, v.EditSpecAng2Visible);
    EditSpecAng1->setEnabled(v.EditSpecAng1Enabled);
    CheckBoxPressureWaveDirection->setVisible(v.PressureWaveDirectionVisible);
}

void TFrmContAna::ShowBurstTimes() {
    // Without an SDF file the time fields keep their text.
    if (!Logic.Svc.Sdf) return;
    EditFirstTime->setText(Q(Logic.BurstStartText(ScrollBar1->value())));
    EditLastTime->setText(Q(Logic.BurstStartText(ScrollBar2->value())));
}

// While the dialog is hidden the logic alone holds the settings; the
// controls are filled when it is shown, so a file of many channels costs
// no list rows until then.
void TFrmContAna::Initialize() {
    // Storing first keeps typed values from being lost when Logic.Initialize works from the
    // settings.
    if (isVisible()) ControlsToLogic();
    Logic.Initialize();
    if (isVisible()) LogicToControls();
}

void TFrmContAna::SetDefaultParameters() {
    if (isVisible()) ControlsToLogic();
    Logic.SetDefaultParameters();
    if (isVisible()) LogicToControls();
}

void TFrmContAna::done(int r) {
    // Closing keeps what the controls hold.
    ControlsToLogic();
    QDialog::done(r);
}

// Each showing re-enables both buttons, clears the status panels and refills the controls. It then
// prepares the wave dialog, lets the logic follow the wave item, titles the range box with the
// sample count (0 without a file) and opens the first tab.
void TFrmContAna::showEvent(QShowEvent* e) {
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true); // also closes the idle dialog
    for (QLabel* p : StatusPanels)
        p->clear();
    LogicToControls();
    if (PrepareWaveDialog) PrepareWaveDialog();
    Logic.WaveItemChanged();
    const int ns = Logic.Svc.Sdf ? Logic.Svc.Sdf->NS : 0;
    GroupBox9->setTitle(QStringLiteral("バースト記録毎の解析範囲 (1～%1)").arg(ns));
    PageControl1->setCurrentIndex(0);
    QDialog::showEvent(e);
}

void TFrmContAna::reject() {
    // During a run, the stop button and Escape only ask the run to stop; the dialog stays open.
    if (running_) {
        isCancel_ = true;
        return;
    }
    QDialog::reject();
}

void TFrmContAna::Reset(const std::string& caption) {
    StatusPanels[0]->setText(Q(caption));
    // Pumping events lets the caption repaint during the run.
    QCoreApplication::processEvents();
}

void TFrmContAna::SetComment(const std::string& text) {
    // "k/n yyyy/mm/dd hh:nn:ss": the counter, then the burst's start time.
    const std::size_t blank = text.find(' ');
    // With no blank, the whole text goes to the counter panel and the time panel is cleared.
    StatusPanels[1]->setText(Q(text.substr(0, blank)));
    StatusPanels[2]->setText(blank == std::string::npos ? QString() : Q(text.substr(blank + 1)));
}

void TFrmContAna::BarPosition(int) {
    // Where the stop button is seen.
    QCoreApplication::processEvents();
}

void TFrmContAna::BitBtn1Click() {
    ControlsToLogic();
    // The current file name is remembered so the hook can reload it after a run that read other
    // bursts.
    const std::string previous = Logic.Svc.Sdf ? Logic.Svc.Sdf->SDFfile : std::string();
    contana::RunResult r;
    isCancel_ = false;
    running_ = true;
    BitBtn1->setEnabled(false);
    // GuardedCall returns false when the run threw. That path restores the file, while a run that
    // merely refused (!r.Ran) leaves it as it is. Both paths point at the refused field.
    const bool guarded = GuardedCall(
        *Logic.Svc.Prompter, [&] { r = Logic.Run(Logic.Settings, *Logic.Svc.Sdf, *Logic.Svc.Progress); });
    running_ = false;
    BitBtn1->setEnabled(true);
    if (!guarded || !r.Ran) {
        // A run that stopped inside may have read bursts of the file.
        if (!guarded && RestoreFile) RestoreFile(previous);
        ShowRefusedField();
        return;
    }
    // The result is shown only for a successful run that asks for it when the hook is set;
    // otherwise the previous file is restored. A successful run then closes the dialog with
    // accept.
    if (r.Ok && r.ShowResult && ShowResult)
        ShowResult(r.Output);
    else if (RestoreFile)
        RestoreFile(previous);
    if (r.Ok)
        accept();
    else
        ShowRefusedField();
}

void TFrmContAna::ShowRefusedField() {
    using Field = contana::ContAna::Field;
    QWidget* field = nullptr;
    // Field::None means nothing is to be pointed at, and the dialog stays on its current page.
    switch (Logic.RefusedField) {
    case Field::Items:
        field = CheckListBoxItem;
        break;
    case Field::Depth:
        field = EditDepth;
        break;
    case Field::Height:
        field = Ediths;
        break;
    case Field::MaxComplemented:
        field = EditMaxComplemented;
        break;
    case Field::HzMax:
        field = EditHzMax_vel;
        break;
    case Field::HzMin:
        field = EditHzMin_vel;
        break;
    case Field::SpecAng1:
        field = EditSpecAng1;
        break;
    case Field::SpecAng2:
        field = EditSpecAng2;
        break;
    case Field::PeakThreshold:
        field = EditPeakthreshold;
        break;
    case Field::PeriodCoefA:
        field = EditPeriodCoefA;
        break;
    case Field::Angle:
        field = EditAngle;
        break;
    case Field::HeightPressure:
        field = Edith_pres;
        break;
    case Field::HeightVelocity:
        field = Edith_velcal;
        break;
    case Field::None:
        return;
    }
    // Bring every page that holds the field to the front, then the field.
    for (QWidget* w = field; w; w = w->parentWidget())
        if (auto* tabs =
                qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            if (const int i = tabs->indexOf(w); i >= 0) tabs->setCurrentIndex(i);
    field->setFocus();
}
