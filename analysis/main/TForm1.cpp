#include "TForm1.h"

#include "FileReplace.h"
#include "GuiGuard.h"
#include "HelpViewer.h"
#include "IniFile.h"
#include "Velmora9App.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <qcustomplot.h>

using namespace velmora;

namespace {
const QString kCaption = QStringLiteral("時系列解析 Velmora 9");
} // namespace

TForm1::TForm1(Velmora9App& app) : app_(app) {
    setObjectName("Form1");
    setWindowTitle(kCaption);
    resize(900, 600);
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    setCentralWidget(Chart1);
    ChartView = std::make_unique<QcpChart>(Chart1);
    channels_ = std::make_unique<ChannelList>(app_.FrmSDFdata, *ChartView);
    channels_->ResultsChanged = [this](bool any) {
        Enable(RemoveResults, any);
        Enable(ToolButtonRemove, any);
    };
    BuildMenus();
    BuildToolBar();
    BuildFileControls();
    BuildChartView();
    BuildCommands();
    // FormCreate
    NumFile = 0;
    IniSettings.ListedFile.clear();
}

TForm1::~TForm1() = default;

// ---------------------------------------------------------------- menus

void TForm1::BuildMenus() {
    auto add = [this](QMenu* m, const char* caption, bool built) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        if (!built) unbuilt_.insert(a);
        return a;
    };
    QMenuBar* mb = menuBar();
    MenuFile = mb->addMenu(QStringLiteral("ファイル(&F)"));
    MenuOpen = MenuFile->addMenu(QStringLiteral("読み込み(&O)"));
    SDFload = add(MenuOpen, "標準時系列ファイル(*.sdf,*tsd)(&S)", true);
    CSVTimeLoad = add(MenuOpen, "時刻付カンマ区切りファイル(*.csv)(&T)", false);
    TableLoadComma = add(MenuOpen, "エクセル/カンマ区切りファイル(*.xlsx;*.xls;*.csv)(&C)", false);
    TableLoadSpace = add(MenuOpen, "スペース区切りテキストファイル(*.txt;*.dat)(&P)", false);
    TableLoadTab = add(MenuOpen, "タブ区切りファイル(*.tsv;*.txt;*.dat)(&B)", false);
    MenuSaveData = MenuFile->addMenu(QStringLiteral("表示データの保存(&S)"));
    SaveSDF = add(MenuSaveData, "標準形式(*.sdf)(&S)", false);
    SaveTSD = add(MenuSaveData, "テキスト形式(*.tsd)(&C)", false);
    SaveCSV = add(MenuSaveData, "時間付カンマ区切りデータ(*.csv)(&T)", false);
    SaveExcel = add(MenuSaveData, "エクセルファイル(*.xlsx)(&E)", false);
    unbuilt_.insert(MenuSaveData->menuAction());
    MenuFile->addSeparator();
    Print = add(MenuFile, "印刷(&P)", false);
    PrintPreview = add(MenuFile, "印刷プレビュー(&R)", false);
    SaveGraph = add(MenuFile, "グラフの保存(&E)", false);
    MenuFile->addSeparator();
    CloseFileCmd = add(MenuFile, "ファイルを閉じる(&C)", true);
    MenuFile->addSeparator();
    LoadGraphFormatCmd = add(MenuFile, "グラフ様式の読み込み(&G)", true);
    SaveGraphFormatCmd = add(MenuFile, "グラフ様式の保存(&T)", true);
    MenuFile->addSeparator();
    ExitCmd = add(MenuFile, "終了(&Q)", true);

    MenuData = mb->addMenu(QStringLiteral("データ(&D)"));
    HeaderInfo = add(MenuData, "ファイル情報の表示(&H)", false);
    EditDataCmd = add(MenuData, "編集(&E)", false);
    SearchCmd = add(MenuData, "検索(&S)", false);
    ReplaceCmd = add(MenuData, "置換(&R)", false);
    SetCalItemsCmd = add(MenuData, "計算項目の設定(&K)", false);

    MenuGraph = mb->addMenu(QStringLiteral("グラフ(&G)"));
    ItemSet = add(MenuGraph, "項目の設定(&I)", false);
    AxisSet = add(MenuGraph, "軸の設定(&A)", false);
    TitleSet = add(MenuGraph, "タイトルの設定(&T)", false);
    LegendSet = add(MenuGraph, "凡例の設定(&L)", false);
    MenuCopyGraph = MenuGraph->addMenu(QStringLiteral("グラフのコピー(&C)"));
    CopyMetafile = add(MenuCopyGraph, "メタファイル(&M)", false);
    CopyBitmap = add(MenuCopyGraph, "ビットマップ(&B)", false);
    unbuilt_.insert(MenuCopyGraph->menuAction());
    VectorDisplay = add(MenuGraph, "ベクトル表示(&V)", false);
    RemoveResults = add(MenuGraph, "解析結果の消去(&R)", true);

    MenuAnalysis = mb->addMenu(QStringLiteral("解析(&A)"));
    BasicStat = add(MenuAnalysis, "基本統計量の計算(&T)", false);
    WaveProcessCmd = add(MenuAnalysis, "波形処理(&W)", false);
    SpectrumCmd = add(MenuAnalysis, "スペクトル解析(&S)", false);
    CorrelationCmd = add(MenuAnalysis, "自己・相互相関関数(&C)", false);
    ProbabilityCmd = add(MenuAnalysis, "出現確率(&P)", false);
    SmoothingCmd = add(MenuAnalysis, "補間と平滑化(&H)", false);
    TrendCmd = add(MenuAnalysis, "トレンド推定(&R)", false);
    RegressionCmd = add(MenuAnalysis, "予測(&L)", false);
    DifferentialCmd = add(MenuAnalysis, "微分(&D)", false);
    OutlierCmd = add(MenuAnalysis, "異常度スコア(&A)", false);
    VectorComponent = add(MenuAnalysis, "ベクトル成分の表示(&V)", false);

    MenuTool = mb->addMenu(QStringLiteral("ツール(&T)"));
    ContAnaCmd = add(MenuTool, "バースト記録データの連続処理(&C)", false);
    MultiFileCmd = add(MenuTool, "複数ファイルの連続処理(&M)", false);
    MonthlyAnaCmd = add(MenuTool, "期間別処理(&P)", false);
    SaveAddItemsCmd = add(MenuTool, "計算項目データの連続ファイル保存(&S)", false);
    WaveDataCmd = add(MenuTool, "波高データ処理(&W)", false);
    ShowProfileCmd = add(MenuTool, "鉛直分布の表示(&V)", false);
    HarmonicAnaCmd = add(MenuTool, "潮汐・潮流の調和解析(&H)", false);

    MenuHelp = mb->addMenu(QStringLiteral("ヘルプ(&H)"));
    HelpContents = add(MenuHelp, "目次(&C)", true);
    MenuHelp->addSeparator();
    AboutCmd = add(MenuHelp, "バージョン情報(&V)", false);

    PopupMenu1 = new QMenu(this);
    PopupCopyMetafile = add(PopupMenu1, "メタファイルにコピー", false);
    PopupCopyBitmap = add(PopupMenu1, "ビットマップにコピー", false);
    PopupEditData = add(PopupMenu1, "データの編集画面を開く", false);

    for (const QAction* a : unbuilt_) const_cast<QAction*>(a)->setEnabled(false);

    connect(SDFload, &QAction::triggered, this, [this] { SDFloadClick(); });
    connect(CloseFileCmd, &QAction::triggered, this, [this] { CloseFileClick(); });
    connect(LoadGraphFormatCmd, &QAction::triggered, this, [this] { LoadGraphFormatClick(); });
    connect(SaveGraphFormatCmd, &QAction::triggered, this, [this] { SaveGraphFormatClick(); });
    connect(ExitCmd, &QAction::triggered, this, &QWidget::close);
    connect(RemoveResults, &QAction::triggered, this, [this] {
        GuardedCall(app_.Prompter, [this] { channels_->RemoveAddedResults(); });
    });
    connect(HelpContents, &QAction::triggered, this, [this] { ShowHelpTopic({}); });
}

void TForm1::BuildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName("ToolBar1");
    auto tool = [this](const char* hint, QAction* target, bool built) {
        QAction* a = ToolBar1->addAction(QString::fromUtf8(hint));
        a->setToolTip(QString::fromUtf8(hint));
        if (target) connect(a, &QAction::triggered, target, &QAction::trigger);
        if (!built) {
            unbuilt_.insert(a);
            a->setEnabled(false);
        }
        return a;
    };
    ToolButtonOpen = tool("ファイルの読み込み", SDFload, true);
    ToolButtonPrint = tool("グラフの印刷", Print, false);
    ToolButtonSave = tool("グラフの保存", SaveSDF, false); // saves the shown data as SDF
    ToolBar1->addSeparator();
    ToolButtonHeader = tool("ファイル情報の表示", HeaderInfo, false);
    ToolButtonEditData = tool("データ編集", EditDataCmd, false);
    ToolButtonSearch = tool("検索", SearchCmd, false);
    ToolBar1->addSeparator();
    // Read when a file is loaded; clicking it only changes its state.
    ToolButtonSetting = tool("ファイル読み込み時に必ず項目設定を行う", nullptr, true);
    ToolButtonSetting->setCheckable(true);
    ToolButtonSetting->setChecked(true);
    ToolButtonItem = tool("項目の設定", ItemSet, false);
    ToolButtonRemove = tool("解析結果の消去", RemoveResults, true);
    ToolButtonSetCalItems = tool("計算項目の設定", SetCalItemsCmd, false);
    ToolButtonSetCalItems->setCheckable(true);
    ToolButtonVector = tool("ベクトルを表示する", VectorDisplay, false);
    ToolButtonVector->setCheckable(true);
    ToolBar1->addSeparator();
    ToolButtonStat = tool("基本統計量の計算", BasicStat, false);
    ToolButtonSpectrum = tool("スペクトル解析", SpectrumCmd, false);
    ToolButtonSmoothing = tool("補間と平滑化", SmoothingCmd, false);
    ToolBar1->addSeparator();
    ToolButtonHelp = tool("ヘルプ", HelpContents, true);
    ToolBar1->addSeparator();
    ToolButtonPreviousFile = tool("一つ前のファイルへ", nullptr, false);
    TrackBarFile = new QSlider(Qt::Horizontal, this);
    TrackBarFile->setObjectName("TrackBarFile");
    TrackBarFile->setToolTip(QStringLiteral("表示ファイルの移動"));
    TrackBarFile->setMaximumWidth(120);
    TrackBarFileAction = ToolBar1->addWidget(TrackBarFile);
    ToolButtonNextFile = tool("次のファイルへ", nullptr, false);
    ToolButtonPreviousFile->setVisible(false);
    TrackBarFileAction->setVisible(false);
    ToolButtonNextFile->setVisible(false);
}

void TForm1::Enable(QAction* a, bool on) { a->setEnabled(on && IsBuilt(a)); }

void TForm1::EnableMenu(QMenu* m, bool on) { m->menuAction()->setEnabled(on); }

// DisableMenus and EnableMenus: TForm1Commands.cpp.

// ---------------------------------------------------------------- start and stop

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QMainWindow::closeEvent(e);
}

void TForm1::FormShow() {
    const ProgramLocation& loc = app_.Location;
    iniFL = loc.FileWithExt(".ini");
    GraphFormatDialogDir = loc.ProgramDir;
    setWindowTitle(kCaption);
    // Three panels: burst start time (300), mouse read-out (300), per-burst values.
    if (StatusPanels.empty()) {
        for (int i = 0; i < 3; ++i) {
            auto* p = new QLabel(this);
            p->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
            if (i < 2) p->setFixedWidth(300);
            statusBar()->addWidget(p, i == 2 ? 1 : 0);
            StatusPanels.push_back(p);
        }
    }
    PosListedFile = static_cast<int>(MenuOpen->actions().size());
    GuardedCall(app_.Prompter, [&] { LoadIniSettings(iniFL); });
    GuardedCall(app_.Prompter, [&] {
        if (core::FileExists(app_.DefaultGraphFormatFile())) LoadGraphFormat(app_.DefaultGraphFormatFile());
        else SetDefaultGraphFormat();
    });
    AnaParaFile = loc.FileWithExt(".apf");
    GuardedCall(app_.Prompter, [&] {
        if (core::FileExists(AnaParaFile)) LoadAnalysisParameters(AnaParaFile);
    });
    isDataLoaded = false;
    channels_->isDateTime = false;
    isDrawing = false;
    app_.InitialSDFdataDialog();
    app_.InitialItemAssign();
    app_.InitialAxisSet();
    app_.InitialMethodMenu();
    DisableMenus();

    if (!app_.CommandLine.empty()) {
        // Unquoted paths with blanks arrive split: one blank joins them again.
        std::string FL = app_.CommandLine[0];
        for (std::size_t i = 1; i < app_.CommandLine.size(); ++i) FL += " " + app_.CommandLine[i];
        if (!SDFloadMain(FL)) {
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
        OpenDialogDir = core::ExtractFileDir(FL);
    }
}

void TForm1::FormClose() {
    if (!iniFL.empty()) {
        GuardedCall(app_.Prompter, [&] { SaveIniSettings(iniFL); });
        GuardedCall(app_.Prompter, [&] { SaveGraphFormat(app_.DefaultGraphFormatFile()); });
    }
    if (!AnaParaFile.empty()) GuardedCall(app_.Prompter, [&] { SaveAnalysisParameters(AnaParaFile); });
}

void TForm1::LoadIniSettings(const std::string& FL) {
    if (core::FileExists(FL)) {
        core::IniFile ini(FL);
        const QRect fr = frameGeometry();
        IniSettings.Window = {fr.x(), fr.y(), fr.width(), fr.height()};
        ReadMainIni(ini, IniSettings, app_.FrmCalItems, app_.Location.ProgramDir);
        app_.EditGraphCount = ini.ReadString("Edit", "Number of data shown in the graph", app_.EditGraphCount);
        QRect desk(0, 0, 1024, 768);
        if (QScreen* sc = QGuiApplication::primaryScreen()) desk = sc->virtualGeometry();
        const TScreenRect w = FitIntoDesktop(IniSettings.Window, {desk.x(), desk.y(), desk.width(), desk.height()});
        IniSettings.Window = w;
        // The saved size is the outer frame; the frame's extra is kept.
        const int dw = fr.width() - width(), dh = fr.height() - height();
        move(w.Left, w.Top);
        resize(std::max(100, w.Width - dw), std::max(100, w.Height - dh));
        BuildRecentFileMenu();
    }
    // Read whether or not the settings file exists: it is rewritten at exit.
    app_.LoadDefaultSmoother(app_.DefaultSmootherFile());
}

void TForm1::SaveIniSettings(const std::string& FL) {
    core::IniFile ini(FL); // keeps sections that other windows write
    const QRect fr = frameGeometry();
    IniSettings.Window = {fr.x(), fr.y(), fr.width(), fr.height()};
    IniSettings.EditGraphCount = app_.EditGraphCount;
    WriteMainIni(ini, IniSettings, app_.FrmCalItems);
    ini.Save(FL);
    app_.SaveDefaultSmoother(app_.DefaultSmootherFile());
}

void TForm1::LoadGraphFormat(const std::string& FL) {
    core::IniFile ini(FL);
    // Keys that are missing leave what the chart shows.
    app_.GraphFormat = ChartView->CaptureGraphFormat();
    ReadGraphFormat(ini, app_.GraphFormat);
    ChartView->ApplyGraphFormat(app_.GraphFormat);
}

void TForm1::SaveGraphFormat(const std::string& FL) {
    // The chart dialogs edit the chart in place: the chart holds the format.
    app_.GraphFormat = ChartView->CaptureGraphFormat();
    core::IniFile ini;
    WriteGraphFormat(ini, app_.GraphFormat);
    ini.Save(FL);
}

void TForm1::SetDefaultGraphFormat() {
    velmora::SetDefaultGraphFormat(app_.GraphFormat);
    ChartView->ApplyGraphFormat(app_.GraphFormat);
}

void TForm1::LoadAnalysisParameters(const std::string& FL) {
    core::IniFile ini(FL);
    ReadAnalysisParameters(ini, app_.AnalysisParameters);
}

void TForm1::SaveAnalysisParameters(const std::string& FL) {
    core::IniFile ini;
    WriteAnalysisParameters(ini, app_.AnalysisParameters);
    ini.Save(FL);
}

// ---------------------------------------------------------------- display channels (files and bursts: TForm1Files.cpp)

void TForm1::AddGraph(int n, const std::vector<double>& x, const std::vector<double>& y, float C0, float C1,
                      const std::string& Itm, const std::string& Scl) {
    channels_->AddGraph(n, x, y, C0, C1, Itm, Scl);
}

bool TForm1::RestoreFileData(const std::string& OrgFile) {
    core::SDFdata& d = app_.FrmSDFdata;
    d.SDFfile = OrgFile;
    if (!d.ExecLoadHeader(OrgFile)) return false;
    d.ReserveMemArea();
    d.SDFfile = OrgFile;
    const int burst = d.Iteration > 1 ? std::max(0, iRec_prev) : 0;
    return d.isFileKind == core::flkdTSD ? d.LoadTSDData(burst) : d.LoadSDFData(burst);
}

// LoadGraphFormatClick and SaveGraphFormatClick: TForm1Chart.cpp.

void TForm1::ShowHelpTopic(const std::string& keyword) { ShowHelp(app_.Prompter, app_.HelpDir, keyword); }
