#include "analysis/main/TForm1.h"

#include "analysis/main/CommandIds.h"

#include "analysis/main/ChartReplotHold.h"
#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/SeriesProperty.h"
#include "analysis/main/ShownSeriesOf.h"
#include "analysis/main/SvgIconImage.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/ui/FormKit.h"
#include "core/ui/TFrmCommaData.h"
#include "core/ui/TFrmSDFdata.h"
#include "platform/GuiGuard.h"
#include "platform/HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <qcustomplot.h>

#include <utility>

using velmora::TForm1;

// The icons live in this static library: linked in by name. Outside every
// namespace, as the resource's initializer is.
static void InitToolIcons() {
    Q_INIT_RESOURCE(VelmoraIcons);
}

using coreui::Q;

using namespace velmora;

namespace {
const QString kCaption = QStringLiteral("時系列解析 Velmora 9");

// One of the program's own SVG icons, read and drawn only when a button
// first shows it: the bar makes icons for buttons hidden at start too, and
// the start draws only those shown. Drawn as Qt's SVG icon engine draws a
// file (DrawSvgIcon), the modes other than Normal made by the style from the
// Normal picture; at the tool bar's own size the picture drawn when the
// program was built is taken instead of drawing the file again.
class OwnSvgIcon final : public QIconEngine {
  public:
    explicit OwnSvgIcon(QString name) : name_(std::move(name)) {}
    QIconEngine* clone() const override { return new OwnSvgIcon(name_); }
    QString key() const override { return QStringLiteral("svg"); }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap pm = pixmap(size, mode, state);
        return pm.isNull() ? QSize() : pm.size();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        QSize size = rect.size();
        if (painter->device()) size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const QString cacheKey = QStringLiteral("velmora-svg:%1:%2x%3:%4")
                                     .arg(name_)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(mode);
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm)) return pm;
        const BakedIcon* baked =
            size.width() == size.height() ? FindBakedIcon(name_.toStdString(), size.width()) : nullptr;
        const QImage img = baked ? BakedImage(*baked)
                                 : DrawSvgIcon(QStringLiteral(":/velmora/icons/%1.svg").arg(name_), size);
        if (img.isNull()) return pm;
        pm = QPixmap::fromImage(img);
        if (mode != QIcon::Normal) {
            QStyleOption opt(0);
            opt.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            if (!generated.isNull()) pm = generated;
        }
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

  private:
    QString name_;
};

// Icon of a tool button: the desktop theme's where it has a standard one,
// else the program's own SVG; a command without either shows the first
// letter of its caption. The caption is the button's tooltip.
QIcon ToolIcon(const std::string& id, const QString& hint) {
    struct Glyph {
        const char* id;
        const char* theme; // freedesktop icon name, or nullptr
        const char* file;  // in :/velmora/icons/
    };
    static const Glyph glyphs[] = {
        {"SDFload", "document-open", "open"},      {"Print", "document-print", "print"},
        {"SaveSDF", "document-save", "save"},      {"HeaderInfo", "document-properties", "header"},
        {"EditDataCmd", "document-edit", "edit"},  {"SearchCmd", "edit-find", "search"},
        {"ToolButtonSetting", nullptr, "setting"}, {"ItemSet", nullptr, "items"},
        {"RemoveResults", nullptr, "remove"},      {"SetCalItemsCmd", nullptr, "calc"},
        {"VectorDisplay", nullptr, "vector"},      {"BasicStat", nullptr, "stat"},
        {"SpectrumCmd", nullptr, "spectrum"},      {"SmoothingCmd", nullptr, "smoothing"},
        {"HelpContents", "help-contents", "help"}, {"ToolButtonPreviousFile", "go-previous", "previous"},
        {"ToolButtonNextFile", "go-next", "next"},
    };
    for (const Glyph& g : glyphs) {
        if (id != g.id) continue;
        const QIcon own(new OwnSvgIcon(QLatin1String(g.file)));
        return g.theme ? QIcon::fromTheme(QLatin1String(g.theme), own) : own;
    }
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2b, 0x4a, 0x6f), 1.5));
    p.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, hint.left(1));
    return QIcon(pm);
}
} // namespace

TForm1::TForm1(velmora::ModuleContext& app) : app_(app) {
    InitToolIcons();
    setObjectName("Form1");
    setWindowTitle(kCaption);
    resize(900, 600);
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    setCentralWidget(Chart1);
    // No file yet: the chart stays out of the first layout, which would
    // otherwise measure its title and axes (and load their fonts) for nothing.
    Chart1->setVisible(false);
    ChartView = std::make_unique<QcpChart>(Chart1);
    channels_ = std::make_unique<ChannelList>(app_.FrmSDFdata, *ChartView);
    shownSeries_ = std::make_unique<ShownSeriesOf>(
        app_.FrmSDFdata, *channels_, ShownSeriesOf::FileState{&InputFile, &LoadedFile, &NumFile, &iRec_prev});
    shownSeries_->RangeOf = [this] {
        const QCPRange r = Chart1->xAxis->range();
        return ShownSeries::Range{r.lower, r.upper};
    };
    channels_->ResultsChanged = [this](bool any) {
        EnableCommand(cmd::RemoveResults, any);
        EnableToolButton(cmd::RemoveResults, any);
    };
    OpenDataEditor = [this](int ch, int sample) {
        auto* editor = app_.Objects.Find<DataEditorService>();
        return editor ? editor->OpenDataEditor(ch, sample) : static_cast<int>(core::mrCancel);
    };
    // The tool bar and the file slider of its navigator; menus and buttons
    // come when every module has added its commands (BuildCommandItems).
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName("ToolBar1");
    TrackBarFile = new QSlider(Qt::Horizontal, this);
    TrackBarFile->setObjectName("TrackBarFile");
    TrackBarFile->setToolTip(QStringLiteral("表示ファイルの移動"));
    TrackBarFile->setMaximumWidth(120);
    BuildFileControls();
    BuildChartView();
    PlugOwnCommands();
    // FormCreate
    NumFile = 0;
    IniSettings.ListedFile.clear();
}

TForm1::~TForm1() = default;

const velmora::ShownSeries& TForm1::Shown() const {
    return *shownSeries_;
}

// ---------------------------------------------------------------- menus

void TForm1::BuildMenus() {
    QMenuBar* mb = menuBar();
    // Menus are made where their first command sits, so a submenu takes its
    // place among the items of its parent.
    auto menuAt = [this, mb](const std::vector<std::string>& path) {
        for (std::size_t n = 1; n <= path.size(); ++n) {
            const std::vector<std::string> p(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
            if (menus_.count(p)) continue;
            menus_[p] =
                n == 1 ? mb->addMenu(Q(p.back())) : menus_.at({p.begin(), p.end() - 1})->addMenu(Q(p.back()));
        }
        return menus_.at(path);
    };
    PopupMenu1 = new QMenu(this);
    for (const TVelmoraCommand& c : app_.Commands.Commands()) {
        const std::string id = c.Id;
        auto run = [this, id] { app_.Commands.Run(id); };
        if (c.HasMenuItem()) {
            QMenu* m = menuAt(c.Menu);
            if (c.Separator) m->addSeparator();
            QAction* a = m->addAction(Q(c.Caption));
            a->setObjectName(Q(id));
            connect(a, &QAction::triggered, this, run);
            menuItems_[id] = a;
        }
        if (c.HasPopupItem()) {
            QAction* a = PopupMenu1->addAction(Q(c.PopupCaption));
            connect(a, &QAction::triggered, this, run);
            popupItems_[id] = a;
        }
    }
    MenuFile = Menu({kMenuFile});
    MenuOpen = Menu({kMenuFile, kMenuOpen});
    MenuSaveData = Menu({kMenuFile, kMenuSaveData});
    MenuData = Menu({kMenuData});
    MenuGraph = Menu({kMenuGraph});
    MenuCopyGraph = Menu({kMenuGraph, kMenuCopyGraph});
    MenuAnalysis = Menu({kMenuAnalysis});
    MenuTool = Menu({kMenuTool});
    MenuHelp = Menu({kMenuHelp});
}

void TForm1::BuildCommandItems() {
    BuildMenus();
    BuildToolBar();
    // Saving shown data needs a curve to save.
    connect(MenuFile, &QMenu::aboutToShow, this, [this] {
        const TVelmoraMenu* m = app_.Commands.FindMenu({kMenuFile, kMenuSaveData});
        MenuSaveData->menuAction()->setEnabled(isDataLoaded && channels_->NSeries > 0 &&
                                               app_.Commands.MenuEnabled(*m, enabling_));
    });
}

void TForm1::BuildToolBar() {
    // Icons with their captions as tooltips: the whole bar, file navigator
    // included, fits the window.
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(24, 24));
    int group = -1;
    for (const TVelmoraCommand* c : app_.Commands.ToolBar()) {
        if (group >= 0 && c->ToolSlot / 10 != group) ToolBar1->addSeparator();
        group = c->ToolSlot / 10;
        const QString hint = Q(c->ToolHint);
        QAction* a = ToolBar1->addAction(ToolIcon(c->Id, hint), hint);
        a->setToolTip(hint);
        a->setCheckable(c->Checkable);
        a->setChecked(c->CheckedAtStart);
        const std::string id = c->Id;
        connect(a, &QAction::triggered, this, [this, id] { app_.Commands.Run(id); });
        toolButtons_[id] = a;
        // The file slider sits between the navigator's two buttons.
        if (id == cmd::ToolButtonPreviousFile.Name) TrackBarFileAction = ToolBar1->addWidget(TrackBarFile);
    }
    for (core::CommandId id : {cmd::ToolButtonPreviousFile, cmd::ToolButtonNextFile})
        ToolButton(id)->setVisible(false);
    TrackBarFileAction->setVisible(false);
}

QAction* TForm1::Command(const std::string& id) const {
    auto it = menuItems_.find(id);
    return it == menuItems_.end() ? nullptr : it->second;
}

QAction* TForm1::ToolButton(const std::string& id) const {
    auto it = toolButtons_.find(id);
    return it == toolButtons_.end() ? nullptr : it->second;
}

QAction* TForm1::PopupItem(const std::string& id) const {
    auto it = popupItems_.find(id);
    return it == popupItems_.end() ? nullptr : it->second;
}

QMenu* TForm1::Menu(const std::vector<std::string>& path) const {
    auto it = menus_.find(path);
    return it == menus_.end() ? nullptr : it->second;
}

void TForm1::EnableCommand(const std::string& id, bool on) {
    if (QAction* a = Command(id)) a->setEnabled(on && app_.Commands.Plugged(id));
}

void TForm1::EnableToolButton(const std::string& id, bool on) {
    if (QAction* a = ToolButton(id)) a->setEnabled(on && app_.Commands.Plugged(id));
}

void TForm1::EnablePopupItem(const std::string& id, bool on) {
    if (QAction* a = PopupItem(id)) a->setEnabled(on && app_.Commands.Plugged(id));
}

QAction* TForm1::Command(TItemRole role) const {
    const TVelmoraCommand* c = app_.Commands.WithRole(role);
    return c ? Command(c->Id) : nullptr;
}

QAction* TForm1::ToolButton(TItemRole role) const {
    const TVelmoraCommand* c = app_.Commands.WithRole(role);
    return c ? ToolButton(c->Id) : nullptr;
}

QAction* TForm1::PopupItem(TItemRole role) const {
    const TVelmoraCommand* c = app_.Commands.WithRole(role);
    return c ? PopupItem(c->Id) : nullptr;
}

void TForm1::EnableCommand(TItemRole role, bool on) {
    if (const TVelmoraCommand* c = app_.Commands.WithRole(role)) EnableCommand(c->Id, on);
}

void TForm1::EnablePopupItem(TItemRole role, bool on) {
    if (const TVelmoraCommand* c = app_.Commands.WithRole(role)) EnablePopupItem(c->Id, on);
}

// DisableMenus and EnableMenus: TForm1Commands.cpp.

// ---------------------------------------------------------------- start and stop

void TForm1::setVisible(bool visible) {
    if (!visible || shown_) {
        QMainWindow::setVisible(visible);
        return;
    }
    // The first showing sizes the chart, then applies the graph format and
    // the settings: the chart draws once, when they are done (not at all
    // while it is hidden without a file; a file shown replots it).
    const ReplotsHeld held(Chart1);
    QMainWindow::setVisible(true);
}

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
        if (core::FileExists(app_.DefaultGraphFormatFile()))
            LoadGraphFormat(app_.DefaultGraphFormatFile());
        else
            SetDefaultGraphFormat();
    });
    AnaParaFile = loc.FileWithExt(".apf");
    GuardedCall(app_.Prompter, [&] {
        if (core::FileExists(AnaParaFile)) LoadAnalysisParameters(AnaParaFile);
    });
    isDataLoaded = false;
    channels_->isDateTime = false;
    isDrawing = false;
    // The table and header dialogs are made on first use, set up then.
    if (auto* d = app_.Objects.IfMade<TFrmCommaData>()) d->Initial();
    if (auto* d = app_.Objects.IfMade<TFrmSDFdata>())
        d->Initial();
    else
        TFrmSDFdata::InitialState(app_.FrmSDFdata);
    // Every channel slot starts with the default looks; the item dialog,
    // made when first opened, takes them from the channels.
    if (auto* d = app_.Objects.IfMade<TFrmItemAssign>()) {
        d->Initial();
    } else {
        const auto looks = std::make_unique<TSeriesPropTable>();
        SetDefaultSeriesProps(*looks);
        channels_->SeedLooks(*looks);
    }
    app_.Objects.Get<TFrmAxisSet>().Initial();
    app_.Events.StartedEvent.Publish({});
    DisableMenus();

    // The file of the command line opens once the window is up: its header,
    // item and axis dialogs come over the main window, not before it.
    if (!app_.CommandLine.empty()) QTimer::singleShot(0, this, &TForm1::OpenCommandLineFile);
}

void TForm1::OpenCommandLineFile() {
    // Unquoted paths with blanks arrive split: one blank joins them again.
    std::string FL = app_.CommandLine[0];
    for (std::size_t i = 1; i < app_.CommandLine.size(); ++i)
        FL += " " + app_.CommandLine[i];
    if (!SDFloadMain(FL)) {
        close();
        return;
    }
    OpenDialogDir = core::ExtractFileDir(FL);
}

void TForm1::FormClose() {
    app_.Events.ClosingEvent.Publish({});
    if (!iniFL.empty()) {
        GuardedCall(app_.Prompter, [&] { SaveIniSettings(iniFL); });
        GuardedCall(app_.Prompter, [&] { SaveGraphFormat(app_.DefaultGraphFormatFile()); });
    }
    if (!AnaParaFile.empty()) GuardedCall(app_.Prompter, [&] { SaveAnalysisParameters(AnaParaFile); });
}

void TForm1::LoadIniSettings(const std::string& FL) {
    if (core::FileExists(FL)) {
        core::IniFile ini(FL);
        // Saved and restored as the same rectangle (the window without its
        // frame), so a start and close leave the window where it was.
        const QRect g = geometry();
        IniSettings.Window = {g.x(), g.y(), g.width(), g.height()};
        ReadMainIni(ini, IniSettings, app_.FrmCalItems, app_.Location.ProgramDir);
        app_.EditGraphCount =
            ini.ReadString("Edit", "Number of data shown in the graph", app_.EditGraphCount);
        QRect desk(0, 0, 1024, 768);
        if (QScreen* sc = QGuiApplication::primaryScreen()) desk = sc->virtualGeometry();
        // The saved rectangle is the window without its frame: the frame too
        // must stay on the desktop.
        const QRect fr = frameGeometry(), g0 = geometry();
        desk = desk.marginsRemoved(QMargins(g0.left() - fr.left(), g0.top() - fr.top(),
                                            fr.right() - g0.right(), fr.bottom() - g0.bottom()));
        const TScreenRect w =
            FitIntoDesktop(IniSettings.Window, {desk.x(), desk.y(), desk.width(), desk.height()});
        IniSettings.Window = w;
        setGeometry(w.Left, w.Top, std::max(100, w.Width), std::max(100, w.Height));
        BuildRecentFileMenu();
    }
    // Read whether or not the settings file exists: it is rewritten at exit.
    GuardedCall(app_.Prompter, [&] { app_.Methods().LoadNGModelPrm(app_.DefaultSmootherFile()); });
}

void TForm1::SaveIniSettings(const std::string& FL) {
    core::IniFile ini(FL); // keeps sections that other windows write
    const QRect g = geometry();
    IniSettings.Window = {g.x(), g.y(), g.width(), g.height()};
    IniSettings.EditGraphCount = app_.EditGraphCount;
    WriteMainIni(ini, IniSettings, app_.FrmCalItems);
    ini.Save(FL);
    GuardedCall(app_.Prompter, [&] { app_.Methods().SaveNGModelPrm(app_.DefaultSmootherFile()); });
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

// ---------------------------------------------------------------- display channels (files and bursts:
// TForm1Files.cpp)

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

void TForm1::ShowHelpTopic(const std::string& keyword) {
    app_.ShowHelpTopic(keyword);
}
