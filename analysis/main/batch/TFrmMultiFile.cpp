/*
 * Dialog that collects every setting for batch summary processing over the files of the shown
 * series, then starts the run. Initialize must be called before showing: it loads the channel and
 * calculated-item lists and range defaults from the shown header into the item lists, ChItem0,
 * DTsec and FileNS. showEvent refreshes the calculated items' titles in ChItem0 and proposes an
 * output path. RunClick packs the widget state with CurrentSettings and app services into a
 * BatchContext and passes both to batch::RunBatch. The dialog closes only on a completed run;
 * otherwise it shows the page of the setting that stopped it.
 */
#include "analysis/main/batch/TFrmMultiFile.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/batch/ZeroCrossRun.h"
#include "analysis/numerics/WaveMethodChoice.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/FileReplace.h"
#include "core/TimeUnits.h"
#include "core/ui/FormKit.h"
#include "platform/DesktopOpen.h"
#include "platform/GuiGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using coreui::AddLabelledEdit;
using coreui::Q;
using coreui::QtFileFilter;
using coreui::S;

// The method pages and wave-method choice are looked up in app_.Objects on each call rather than
// cached.
methods::MethodPages& TFrmMultiFile::Pages() const {
    return app_.Objects.Get<methods::MethodPages>();
}

numerics::WaveMethodChoice& TFrmMultiFile::Choice() const {
    return app_.Objects.Get<numerics::WaveMethodChoice>();
}

namespace {

const char* const kBasicLabels[9] = {"有効データ数(N)", "最小値(Min)",         "最大値(Max)",
                                     "平均(Mean)",      "二乗平均平方根(RMS)", "分散(Variance)",
                                     "標準偏差(SD)",    "歪度(Skewness)",      "尖度(Kurtosis)"};
// Wave-list row w is group w / 10 and property w % 10, the same layout as StatChoice::waves and
// WaveUnit's p.
const char* const kWaveGroups[4] = {"平均波", "最大波", "有義波", "1/10最大波"};
const char* const kWaveProps[10] = {"全振幅", "片振幅",   "RMS値",  "最大変化率", "周期",
                                    "歪み",   "Tmax/T比", "Tz/T比", "Tmin/T比",   "Trp/T比"};

QListWidgetItem* AddCheckable(QListWidget* list, const QString& text) {
    // Creating the item with the list as parent adds it to the list, which then owns it.
    auto* it = new QListWidgetItem(text, list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    return it;
}

// A row past the end counts as unchecked, so an item or wave row that does not exist turns its
// setting off.
bool Checked(const QListWidget* list, int row) {
    return row < list->count() && list->item(row)->checkState() == Qt::Checked;
}

} // namespace

// Only the Excel format shows the memo, so the memo widgets start hidden with CSV chosen.
TFrmMultiFile::TFrmMultiFile(velmora::ModuleContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setWindowTitle(QStringLiteral("複数ファイルの連続処理"));
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1);

    // ---- output
    TabOutput = new QWidget;
    {
        auto* v = new QVBoxLayout(TabOutput);
        auto* fmt = new QGroupBox(QStringLiteral("出力形式"));
        auto* fl = new QHBoxLayout(fmt);
        RadioExcel = new QRadioButton(QStringLiteral("Excel (*.xlsx; *.xls)"));
        RadioCSV = new QRadioButton(QStringLiteral("カンマ区切り(*.csv)"));
        RadioCSV->setChecked(true);
        fl->addWidget(RadioExcel);
        fl->addWidget(RadioCSV);
        v->addWidget(fmt);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("出力ファイル：")));
        EditOutput = new QLineEdit;
        row->addWidget(EditOutput, 1);
        ButtonBrowse = new QPushButton(QStringLiteral("参照"));
        row->addWidget(ButtonBrowse);
        v->addLayout(row);
        CheckRowPerItem = new QCheckBox(QStringLiteral("複数項目を解析する場合は項目ごとに改行して保存"));
        v->addWidget(CheckRowPerItem);
        auto* info = new QGroupBox(QStringLiteral("出力ファイル情報"));
        auto* il = new QHBoxLayout(info);
        CheckFileName = new QCheckBox(QStringLiteral("ファイル名"));
        CheckMemo = new QCheckBox(QStringLiteral("メモ"));
        CheckStartTime = new QCheckBox(QStringLiteral("計測開始時刻"));
        il->addWidget(CheckFileName);
        il->addWidget(CheckMemo);
        il->addWidget(CheckStartTime);
        v->addWidget(info);
        LabelMemo = new QLabel(QStringLiteral("メモ："));
        MemoText = new QPlainTextEdit;
        v->addWidget(LabelMemo);
        v->addWidget(MemoText);
        LabelMemo->setVisible(false);
        MemoText->setVisible(false);
    }
    PageControl1->addTab(TabOutput, QStringLiteral("出力"));

    // ---- analysis data
    TabData = new QWidget;
    {
        auto* v = new QVBoxLayout(TabData);
        ListItems = new QListWidget;
        v->addWidget(ListItems);
        CheckAllData = new QCheckBox(QStringLiteral("全データ"));
        // "All data" starts checked, so the range edits start disabled; the toggled handler keeps
        // them in sync afterward.
        CheckAllData->setChecked(true);
        v->addWidget(CheckAllData);
        auto* how = new QGroupBox(QStringLiteral("範囲の指定方法"));
        auto* hl = new QVBoxLayout(how);
        RadioNumbers = new QRadioButton(QStringLiteral("最初と最後の解析データ番号"));
        RadioLeftOut = new QRadioButton(QStringLiteral("最初と最後の非解析データ数"));
        RadioLeftOut->setChecked(true);
        hl->addWidget(RadioNumbers);
        hl->addWidget(RadioLeftOut);
        v->addWidget(how);
        auto* form = new QFormLayout;
        EditFirst = AddLabelledEdit(form, QStringLiteral("最初の非解析データ数"), &LabelFirst);
        EditLast = AddLabelledEdit(form, QStringLiteral("最後の非解析データ数"), &LabelLast);
        EditFirst->setText("0");
        EditLast->setText("0");
        v->addLayout(form);
        LabelHint = new QLabel;
        v->addWidget(LabelHint);
        EditFirst->setEnabled(false);
        EditLast->setEnabled(false);
    }
    PageControl1->addTab(TabData, QStringLiteral("解析データ"));

    // ---- pre-treatment
    TabPretreat = new QWidget;
    {
        auto* v = new QVBoxLayout(TabPretreat);
        ButtonPretreatMethod = new QPushButton(QStringLiteral("前処理方法"));
        v->addWidget(ButtonPretreatMethod);
        auto* range = new QGroupBox(QStringLiteral("前処理対象範囲"));
        auto* rl = new QVBoxLayout(range);
        RadioPretreatWhole = new QRadioButton(QStringLiteral("ファイル毎のすべてのデータ"));
        RadioPretreatRange = new QRadioButton(QStringLiteral("解析対象範囲のデータ"));
        RadioPretreatWhole->setChecked(true);
        rl->addWidget(RadioPretreatWhole);
        rl->addWidget(RadioPretreatRange);
        v->addWidget(range);
        CheckMissingOnly = new QCheckBox(QStringLiteral("欠測値のみを推定値で置き換える"));
        v->addWidget(CheckMissingOnly);
        auto* form = new QFormLayout;
        EditMaxMissing = AddLabelledEdit(form, QStringLiteral("平滑化処理を行う欠測値の最大発生率(%)："));
        EditMaxMissing->setText("5");
        v->addLayout(form);
        ListPretreat = new QListWidget;
        v->addWidget(ListPretreat);
    }
    PageControl1->addTab(TabPretreat, QStringLiteral("前処理"));

    // ---- basic statistics
    TabBasic = new QWidget;
    {
        auto* v = new QVBoxLayout(TabBasic);
        for (int i = 0; i < 9; ++i) {
            CheckBasic[i] = new QCheckBox(QString::fromUtf8(kBasicLabels[i]));
            v->addWidget(CheckBasic[i]);
        }
        v->addStretch();
    }
    PageControl1->addTab(TabBasic, QStringLiteral("基本情報"));

    // ---- waves
    TabWave = new QWidget;
    {
        auto* v = new QHBoxLayout(TabWave);
        ListWaves = new QListWidget;
        const auto symbols = batch::WaveSymbols(app_.WaveEngine());
        for (int w = 0; w < 40; ++w)
            AddCheckable(ListWaves, QString::fromUtf8(kWaveGroups[w / 10]) +
                                        QString::fromUtf8(kWaveProps[w % 10]) + " " + Q(symbols[w]));
        v->addWidget(ListWaves, 1);
        auto* right = new QVBoxLayout;
        ButtonWaveMethod = new QPushButton(QStringLiteral("波形の処理方法"));
        right->addWidget(ButtonWaveMethod);
        CheckNw = new QCheckBox(QStringLiteral("波数 (Nw)"));
        CheckTp = new QCheckBox(QStringLiteral("スペクトルピーク周期 (Tp)"));
        right->addWidget(CheckNw);
        right->addWidget(CheckTp);
        TpPage = new QWidget;
        auto* tp = new QVBoxLayout(TpPage);
        RadioDFT = new QRadioButton(QStringLiteral("DFT"));
        RadioMEM = new QRadioButton(QStringLiteral("MEM"));
        RadioDFT->setChecked(true);
        // All Tp radios share TpPage as parent and would otherwise be mutually exclusive as one
        // set, so the DFT/MEM pair and the three smoothing radios each get their own button group.
        auto* mg = new QButtonGroup(TpPage);
        mg->addButton(RadioDFT);
        mg->addButton(RadioMEM);
        auto* mh = new QHBoxLayout;
        mh->addWidget(RadioDFT);
        mh->addWidget(RadioMEM);
        tp->addLayout(mh);
        auto* ph = new QHBoxLayout;
        LabelPeriods = new QLabel(QStringLiteral("出力周期範囲(s)："));
        EditTpMin = new QLineEdit("1");
        EditTpMax = new QLineEdit("30");
        ph->addWidget(LabelPeriods);
        ph->addWidget(EditTpMin);
        LabelPeriodsTo = new QLabel(QStringLiteral("～"));
        ph->addWidget(LabelPeriodsTo);
        ph->addWidget(EditTpMax);
        tp->addLayout(ph);
        RadioSpecNone = new QRadioButton(QStringLiteral("平滑化なし"));
        RadioSpecRect = new QRadioButton(QStringLiteral("単純移動平均"));
        RadioSpecTri = new QRadioButton(QStringLiteral("三角移動平均"));
        RadioSpecRect->setChecked(true);
        auto* sg = new QButtonGroup(TpPage);
        sg->addButton(RadioSpecNone);
        sg->addButton(RadioSpecRect);
        sg->addButton(RadioSpecTri);
        tp->addWidget(RadioSpecNone);
        tp->addWidget(RadioSpecRect);
        tp->addWidget(RadioSpecTri);
        auto* sh = new QHBoxLayout;
        sh->addWidget(new QLabel(QStringLiteral("平滑化点数：")));
        SpinSmoothing = new QSpinBox;
        // CurrentSettings turns this into an odd window of 2 × value + 1 points, so 1 to 20 gives
        // 3 to 41.
        SpinSmoothing->setRange(1, 20);
        SpinSmoothing->setValue(1);
        SpinSmoothing->setPrefix(QString());
        sh->addWidget(SpinSmoothing);
        tp->addLayout(sh);
        right->addWidget(TpPage);
        CheckAmpPlus = new QCheckBox(QStringLiteral("平均波正値積分 (Amp_plus)"));
        CheckAmpMinus = new QCheckBox(QStringLiteral("平均波負値積分 (Amp_minus)"));
        CheckStHmax = new QCheckBox(QStringLiteral("最大波開始時刻 (St_Hmax)"));
        right->addWidget(CheckAmpPlus);
        right->addWidget(CheckAmpMinus);
        right->addWidget(CheckStHmax);
        right->addStretch();
        v->addLayout(right);
    }
    PageControl1->addTab(TabWave, QStringLiteral("波形情報"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonRun = new QPushButton(QStringLiteral("実行"));
    ButtonHelp = new QPushButton(QStringLiteral("ヘルプ"));
    buttons->addWidget(ButtonRun);
    buttons->addWidget(ButtonHelp);
    top->addLayout(buttons);

    // The toggled signal fires both when Excel is checked and when it is unchecked, so this one
    // connection also covers choosing CSV; the RadioNumbers and RadioMEM connections below rely on
    // the same behavior.
    connect(RadioExcel, &QRadioButton::toggled, this, [this] { FormatChanged(); });
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(CheckAllData, &QCheckBox::toggled, this, [this](bool on) {
        EditFirst->setEnabled(!on);
        EditLast->setEnabled(!on);
    });
    connect(RadioNumbers, &QRadioButton::toggled, this, [this] { RangeMethodChanged(); });
    connect(CheckTp, &QCheckBox::toggled, this, [this] { UpdateTpPage(); });
    connect(RadioMEM, &QRadioButton::toggled, this, [this] { UpdateTpPage(); });
    connect(ButtonPretreatMethod, &QPushButton::clicked, this,
            [this] { GuardedCall(app_.Prompter, [&] { Pages().ShowSmoothing(); }); });
    connect(ButtonWaveMethod, &QPushButton::clicked, this, [this] {
        GuardedCall(app_.Prompter,
                    [&] { Choice().ShowMethod(app_.AnalysisParameters.Wave[velmora::wrMultiFile]); });
    });
    connect(ButtonRun, &QPushButton::clicked, this,
            [this] { GuardedCall(app_.Prompter, [&] { RunClick(); }); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { app_.ShowHelpTopic("MultiFilesProc"); });
    OpenDocument = [this](const std::string& path) {
        OpenFileOrSay(app_.Prompter, path, app_.Services.OpenDocument);
    };
    // Apply the initial visibility and labels that the handlers would otherwise set only on a
    // change.
    UpdateTpPage();
    RangeMethodChanged();
}

void TFrmMultiFile::Initialize() {
    const core::SDFdata& d = app_.Shown().Header();
    // Sampling interval converted by the factor of its unit; a DT of 10 in a unit whose factor is
    // 0.001 gives 0.01.
    DTsec = static_cast<double>(d.DT * core::TimeUnitAt(d.SampInterUnit).factor);
    FileNS = d.NS;
    // "Numbers" mode proposes the whole file (1 to NS), while "left out" mode proposes no data
    // points left out at either end.
    if (RadioNumbers->isChecked()) {
        EditFirst->setText("1");
        EditLast->setText(QString::number(d.NS));
    } else {
        EditFirst->setText("0");
        EditLast->setText("0");
    }
    RangeMethodChanged();
    Pages().Initial();
    const auto& cal = app_.Shown().CalItems();
    std::vector<batch::ItemName> items;
    // Channels come first, then calculated items; this index order is what CurrentSettings uses
    // for both the item and pretreatment flags.
    for (int c = 0; c < d.Nch; ++c)
        items.push_back({d.ChItem[c], d.ChScale[c]});
    for (int k = 0; k < cal.NumberOfCalItems(); ++k) {
        const auto it = cal.Item(k);
        items.push_back({it.Title, it.Scale});
    }
    // The lists are rebuilt only when the names differ, so the checks stay in place when the same
    // layout is reopened. Both lists are always rebuilt together so their rows stay aligned.
    bool same = ListItems->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < ListItems->count(); ++i)
        same = S(ListItems->item(i)->text()) == items[i].name;
    if (!same) {
        ListItems->clear();
        ListPretreat->clear();
        for (const auto& it : items) {
            AddCheckable(ListItems, Q(it.name));
            AddCheckable(ListPretreat, Q(it.name));
        }
    }
    ChItem0 = items;
}

int TFrmMultiFile::Execute() {
    return exec();
}

void TFrmMultiFile::showEvent(QShowEvent* e) {
    // Calculated items may have changed their titles and units since.
    const auto& cal = app_.Shown().CalItems();
    const int nFile = app_.Shown().Header().Nch;
    // Keeps the channel entries and replaces the calculated-item entries with their current titles
    // and units.
    ChItem0.resize(nFile);
    for (int k = 0; k < cal.NumberOfCalItems(); ++k) {
        const auto it = cal.Item(k);
        ChItem0.push_back({it.Title, it.Scale});
    }
    const auto& files = app_.Shown().FileList();
    if (!files.empty()) {
        std::string dir = core::ExtractFileDir(files[0]);
        if (!dir.empty() && dir.back() != '/') dir += '/';
        // Proposes "summary" in the first file's folder each time the dialog is shown, replacing
        // whatever path was there.
        EditOutput->setText(Q(dir + "summary" + (RadioExcel->isChecked() ? ".xlsx" : ".csv")));
    }
    PageControl1->setCurrentWidget(TabOutput);
    QDialog::showEvent(e);
}

void TFrmMultiFile::hideEvent(QHideEvent* e) {
    // Find returns null when no wave-method window was ever created, so none is created just to be
    // closed.
    if (auto* c = app_.Objects.Find<numerics::WaveMethodChoice>()) c->Close();
    QDialog::hideEvent(e);
}

void TFrmMultiFile::FormatChanged() {
    const bool excel = RadioExcel->isChecked();
    LabelMemo->setVisible(excel);
    MemoText->setVisible(excel);
    const std::string name = S(EditOutput->text());
    if (name.empty()) return;
    std::string ext = ".csv";
    // In Excel mode an existing ".xls" name (in any letter case) is kept; every other name becomes
    // ".xlsx". An empty name is left alone.
    if (excel) ext = core::UpperCase(core::ExtractFileExt(name)) == ".XLS" ? ".xls" : ".xlsx";
    EditOutput->setText(Q(core::ChangeFileExt(name, ext)));
}

void TFrmMultiFile::RangeMethodChanged() {
    const bool numbers = RadioNumbers->isChecked();
    LabelFirst->setText(numbers ? QStringLiteral("最初のデータ番号")
                                : QStringLiteral("最初の非解析データ数"));
    LabelLast->setText(numbers ? QStringLiteral("最後のデータ番号") : QStringLiteral("最後の非解析データ数"));
    LabelHint->setText(
        Q(batch::RangeHint(numbers ? batch::RangeMethod::Numbers : batch::RangeMethod::LeftOut, FileNS)));
}

void TFrmMultiFile::UpdateTpPage() {
    TpPage->setVisible(CheckTp->isChecked());
    const bool mem = RadioMEM->isChecked();
    LabelPeriods->setVisible(mem);
    EditTpMin->setVisible(mem);
    LabelPeriodsTo->setVisible(mem);
    EditTpMax->setVisible(mem);
}

void TFrmMultiFile::Browse() {
    const bool excel = RadioExcel->isChecked();
    const QString filter =
        excel ? QtFileFilter("Excel 2007ファイル (*.xlsx)|*.xlsx|Excel2003 ファイル(*.xls)|*.xls")
              : QtFileFilter("カンマ区切りファイル(*.csv)|*.csv");
    QString chosen;
    const QString name = QFileDialog::getSaveFileName(this, QString(), EditOutput->text(), filter, &chosen);
    if (name.isEmpty()) return;
    std::string ext = ".csv";
    // The filter the user picked decides the extension, overriding whatever extension was typed.
    // Cancelling leaves the edit unchanged.
    if (excel) ext = chosen.contains("xlsx") ? ".xlsx" : ".xls";
    EditOutput->setText(Q(core::ChangeFileExt(S(name), ext)));
}

batch::BatchSettings TFrmMultiFile::CurrentSettings() const {
    batch::BatchSettings s;
    s.output = S(EditOutput->text());
    s.excel = RadioExcel->isChecked();
    s.bookMemo = S(MemoText->toPlainText());
    s.layout.fileName = CheckFileName->isChecked();
    s.layout.memo = CheckMemo->isChecked();
    s.layout.startTime = CheckStartTime->isChecked();
    s.layout.rowPerItem = CheckRowPerItem->isChecked();
    // Both vectors take one entry per ListItems row, and the pretreatment list is read at the same
    // indices.
    for (int i = 0; i < ListItems->count(); ++i) {
        s.items.push_back(Checked(ListItems, i));
        s.pretreat.push_back(Checked(ListPretreat, i));
    }
    auto& c = s.stats;
    bool* basic[9] = {&c.N, &c.Min, &c.Max, &c.Mean, &c.RMS, &c.Var, &c.SD, &c.Skewness, &c.Kurtosis};
    for (int i = 0; i < 9; ++i)
        *basic[i] = CheckBasic[i]->isChecked();
    for (int w = 0; w < 40; ++w)
        c.waves[w] = Checked(ListWaves, w);
    c.Nw = CheckNw->isChecked();
    c.Tp = CheckTp->isChecked();
    c.AmpPlus = CheckAmpPlus->isChecked();
    c.AmpMinus = CheckAmpMinus->isChecked();
    c.StHmax = CheckStHmax->isChecked();
    s.range.allData = CheckAllData->isChecked();
    s.range.method = RadioNumbers->isChecked() ? batch::RangeMethod::Numbers : batch::RangeMethod::LeftOut;
    // The range limits and missing-rate stay as text here and are passed on as text.
    s.range.first = S(EditFirst->text());
    s.range.last = S(EditLast->text());
    s.pretreatWholeBurst = RadioPretreatWhole->isChecked();
    s.replaceMissingOnly = CheckMissingOnly->isChecked();
    s.maxMissingPercent = S(EditMaxMissing->text());
    s.spMethod = RadioMEM->isChecked() ? batch::SpecMethod::MEM : batch::SpecMethod::DFT;
    s.smoothing = RadioSpecNone->isChecked()  ? batch::SpecSmoothing::None
                  : RadioSpecTri->isChecked() ? batch::SpecSmoothing::Triangle
                                              : batch::SpecSmoothing::Rect;
    // Spin value 1 gives 3 points, spin value 20 gives 41.
    s.MoveAve = 2 * SpinSmoothing->value() + 1;
    s.TpMin = EditTpMin->text().toDouble();
    s.TpMax = EditTpMax->text().toDouble();
    s.WaveProcess = app_.AnalysisParameters.Wave[velmora::wrMultiFile];
    s.waveSmoothing = Choice().PretreatmentChoice() == 1;
    s.siUnits = app_.AxisSettings.SIUnits;
    return s;
}

void TFrmMultiFile::RunClick() {
    const batch::BatchSettings s = CurrentSettings();
    const velmora::ShownSeries& shown = app_.Shown();
    // The shown file's name is copied now because ctx.sdf points at the working series, which the
    // run fills with each file in turn.
    const std::string orgFile = shown.Header().SDFfile;
    batch::BatchContext ctx;
    // The files are read where the calculated items read them; the shown
    // file is read again at the end (Restore).
    ctx.sdf = &app_.WorkingSeries();
    ctx.files = shown.FileList();
    ctx.cal = &shown.CalItems();
    ctx.zeroCross = batch::ZeroCrossWith(app_.WaveEngine());
    ctx.waveSymbols = batch::WaveSymbols(app_.WaveEngine());
    ctx.smoothing = &app_.Smoothing();
    ctx.prompter = &app_.Prompter;
    ctx.progress = &app_.Progress();
    ctx.layoutItems = ChItem0;
    const auto& ms = app_.Methods().Settings;
    ctx.methodIsFilter = ms.Method == methods::smDigitalFilter;
    ctx.filterBand = ms.Filter.LowPass || ms.Filter.HighPass;
    // Only whether the range could be set is passed on; the high and low values it computes are
    // discarded, and dt is narrowed to float.
    ctx.FilterRangeOk = [this](double dt, int32_t ns) {
        int high = 0, low = 0;
        return app_.Methods().SetFilterRange(static_cast<float>(dt), ns, high, low);
    };
    ctx.Restore = [this, orgFile] { app_.ReloadShownData(orgFile); };
    ctx.OpenDocument = OpenDocument;
    ctx.xlsNotice = &XlsNotice;
    // The button comes back also when the run ends by an exception.
    struct ShowAgain {
        QPushButton* b;
        ~ShowAgain() { b->setVisible(true); }
    } showAgain{ButtonRun};
    // Hiding the button keeps it from being clicked again while the run is going.
    ButtonRun->setVisible(false);
    LastOutcome = batch::RunBatch(s, ctx);
    // A run that did not start or was cancelled leaves the dialog open so the settings can be
    // corrected.
    if (LastOutcome.started && !LastOutcome.cancelled) accept();
    // A setting that stopped the run: its page in front, its edit focused.
    if (LastOutcome.needs == batch::BatchOutcome::Page::Data) {
        PageControl1->setCurrentWidget(TabData);
        // focus 0 points at the first-limit edit and 1 at the last-limit edit; other values move
        // only the page.
        if (LastOutcome.focus == 0) EditFirst->setFocus();
        if (LastOutcome.focus == 1) EditLast->setFocus();
    } else if (LastOutcome.needs == batch::BatchOutcome::Page::Pretreat) {
        PageControl1->setCurrentWidget(TabPretreat);
    }
}
