#pragma once
// Main window of Velmora9: menus, tool bar, status bar and the main chart
// with its display channels. Start-up and shut-down steps run in FormShow
// and FormClose.
#include "analysis/main/BurstStepper.h"
#include "analysis/main/Channels.h"
#include "analysis/main/ChartViewLogic.h"
#include "analysis/main/CommandTable.h"
#include "analysis/main/QcpChart.h"
#include "analysis/main/Settings.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QCPItemLine;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QMouseEvent;
class QPrinter;
class QRubberBand;
class QScrollBar;
class QSlider;
class QTimer;
class QToolBar;
namespace velmora {
class ModuleContext;
class ShownSeries;
class ShownSeriesOf;
} // namespace velmora

namespace velmora {

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(velmora::ModuleContext& app);
    ~TForm1() override;

    // ---- start-up and shut-down
    void FormShow();
    void FormClose();
    // Opens the file named on the command line; a file that cannot be
    // opened ends the program.
    void OpenCommandLineFile();
    void LoadIniSettings(const std::string& FL);
    void SaveIniSettings(const std::string& FL);
    void LoadGraphFormat(const std::string& FL);
    void SaveGraphFormat(const std::string& FL);
    void SetDefaultGraphFormat();
    void LoadAnalysisParameters(const std::string& FL);
    void SaveAnalysisParameters(const std::string& FL);
    void DisableMenus();
    void EnableMenus();

    // ---- files and bursts (TForm1Files.cpp)
    // Reads the header and burst 0 of FL and draws its channels.
    bool OpenFile(const std::string& FL);
    // Shows the chosen files (the Open command after its file dialog).
    void OpenFiles(const std::vector<std::string>& files);
    // False when cancelled or unreadable; then the shown file, the shared
    // time-series object and the file list stay as they were.
    bool SDFloadMain(std::string& FL);
    // After a cancelled open or header view: reads the shown burst again
    // when the dialog changed the sample buffers, and redraws it.
    void RestoreShown(bool readAgain);
    // Takes the file whose header and burst 0 the time-series object holds
    // into the display.
    void SetSDFdataToGraph(const std::string& FL);
    bool ShowBurstData(int iblock);
    void CloseFile();
    void CloseFileClick();
    void ShowFileName(const std::string& FL);
    void AssignFilenames();
    // FL joins the recent-file list (first, once) and its menu.
    void ListRecentFile(const std::string& FL);
    void BuildRecentFileMenu();
    void ListedFileClick(int index);
    void UpdateFileNavigator();
    void TrackBarFileChange(int p);
    // Whether FL names the shown file (another spelling or a link of it too).
    bool IsShownFile(const std::string& FL) const;
    // The shown file was replaced by a save of this program: its header and
    // burst 0 are read again and shown (a list of several files stays); a
    // file that no longer reads is closed, saying so.
    void ReadShownFileAgain();
    // Another writer of this program replaced the shown file with one of
    // another header: said, and the file is read again (ReadShownFileAgain),
    // so that no burst is read with the header held. True when it was.
    bool ReloadIfReplaced();
    // An opened series file shorter than its header says: told once, in the
    // file core's words (before any dialog about it); what it holds is shown.
    void TellIfCutShort(const std::string& cut);
    // Reads path's header and burst 0 into the time-series object, saying
    // what went wrong; false when it does not read.
    bool ReadHeaderAndFirstBurst(const std::string& path);
    // Takes path, read so, into the display and tells its cut.
    void ShowReadFile(const std::string& path);
    // Those words for FL, its header read on its own (empty when it is whole
    // or no series file): with a cut first burst, how much of it is shown.
    std::string CutShortOnItsOwn(const std::string& FL) const;
    // What the shown file holds of the bursts it announces.
    FileHolding Holding();
    // Burst iblock of the shown TSD file, a burst cut by its end as far as
    // it is there.
    bool LoadTsdBurst(int iblock);
    void ScrollBar1Change(int p);
    void ReplayClick(bool reverse);
    void PauseClick() { Replay.Stop(); }
    void ForwardClick();
    void BackClick();
    void HeaderInfoClick();
    bool isPlay() const { return Replay.isPlay; }
    std::vector<std::string> LoadedFile;
    velmora::BurstReplay Replay;
    QGroupBox* GroupBoxDispBlock;
    QScrollBar* ScrollBar1;
    QPushButton *BitBtn2, *BitBtnReverse, *BitBtnPause, *BitBtnReplay, *BitBtnForward;
    QTimer* ReplayTimer; // zero interval: one burst per pass of the event loop
    // The file dialog of the Open command and the input box of its sort
    // question; tests replace them.
    std::function<QStringList()> ExecuteOpenDialog;
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)>
        InputQuery;
    // Item and axis dialogs run when a file is taken in while
    // ToolButtonSetting is pressed; modal results. Unset: the defaults stand.
    std::function<int(int ich)> ItemDialogLoadedData;
    std::function<int()> AxisDialogExecute;

    // ---- display channels; analyses call these
    velmora::ChannelList& Channels() { return *channels_; }
    // What the modules read of the shown series (ModuleContext::Shown()).
    const velmora::ShownSeries& Shown() const;
    unsigned StoreData(int ich, int i1, int i2, std::vector<double>& dat) {
        return channels_->StoreData(ich, i1, i2, dat);
    }
    // A result curve, then the item dialog on it (ChannelList::AddGraph).
    void AddGraph(int n, const std::vector<double>& x, const std::vector<double>& y, float C0, float C1,
                  const std::string& Itm, const std::string& Scl);
    void ResetGraph() { channels_->ResetGraph(); }
    // Reloads OrgFile and its shown burst into the time-series object
    // without touching the channel list or the chart.
    bool RestoreFileData(const std::string& OrgFile);

    // ---- fields
    std::string iniFL, AnaParaFile, InputFile;
    velmora::TMainIniSettings IniSettings; // window place and recent files
    int PosListedFile = 0;
    int NumFile = 0, iFile = -1, iRec_prev = -1;
    // Burst 0 of the file just opened is in the buffers already: showing it
    // does not read it again.
    bool burst0Read_ = false;
    // Whole bursts of the shown TSD file (-1: no TSD file shown).
    int tsdWhole_ = -1;
    bool isDataLoaded = false, isDrawing = false;
    std::string OpenDialogDir, GraphFormatDialogDir;

    QCustomPlot* Chart1;
    std::unique_ptr<QcpChart> ChartView;
    std::vector<QLabel*> StatusPanels; // 0 burst start, 1 mouse read-out, 2 per-burst values

    // Menus, tool bar and chart pop-up menu, built from the program's
    // command table (ModuleContext::Commands, CommandTable.cpp).
    QMenu *MenuFile, *MenuOpen, *MenuSaveData, *MenuData, *MenuGraph, *MenuCopyGraph, *MenuAnalysis,
        *MenuTool, *MenuHelp;
    QMenu* PopupMenu1;
    QToolBar* ToolBar1;
    QAction* TrackBarFileAction;
    QSlider* TrackBarFile;
    // A command's menu item, tool button and pop-up entry by its id in the
    // table; nullptr where it has none.
    // The window's own code names them by typed id or role; the texts are
    // for tests, which find an item as a user would.
    QAction* Command(const std::string& id) const;
    QAction* ToolButton(const std::string& id) const;
    QAction* PopupItem(const std::string& id) const;
    QAction* Command(core::CommandId id) const { return Command(std::string(id.Name)); }
    QAction* ToolButton(core::CommandId id) const { return ToolButton(std::string(id.Name)); }
    // The item of the module's command holding role; nullptr while none does.
    QAction* Command(TItemRole role) const;
    QAction* ToolButton(TItemRole role) const;
    QAction* PopupItem(TItemRole role) const;
    // The menu at a path of the table (top level first); nullptr if none.
    QMenu* Menu(const std::vector<std::string>& path) const;
    // Builds the menus, tool bar and pop-up menu from the command table,
    // once every module has added its commands.
    void BuildCommandItems();
    // Sets the items of every command from the table: plugged and its rule
    // under the current enabling (commands the window switches itself are
    // left alone unless `withWindowOwned`).
    void ApplyCommandStates(bool withWindowOwned);

    // ---- chart view (TForm1Chart.cpp)
    // Axis dialog; axis 0 bottom, 1 left, 2 right, -1 the one last chosen.
    void A1Click(int axis = -1);
    void ItemSetClick();
    // Title and legend dialog on page 0 (legend) or 1 (title).
    void LegendBoxClick(int page);
    void SetDateTimeIncrement();
    void SetTimeScroll();
    void ScrollBar2Change(int position);
    void EditWidthApply();
    void CheckBoxTimeScrollClick();
    // Read-out at a mouse position in chart pixels.
    void Chart1MouseMove(const QPoint& pos);
    // Prints the chart inside the print margins onto an open printer set-up.
    void PrintChart(QPrinter& printer);
    void PrintClick();
    void PrintPreviewClick();
    bool SaveChartImage(const std::string& path, velmora::ChartImageKind kind);
    void SaveGraphClick();
    // The chart to the clipboard: a bitmap, and with asVector also SVG.
    void CopyChartToClipboard(bool asVector);
    void AboutClick();
    const velmora::CommandEnabling& Enabling() const { return enabling_; }

    // Read-out: picked point in pixels (x = 0: none), its channel (-1: none)
    // and sample index.
    QPoint PrePos;
    int PreCh = -1;
    int PreDataID = 0;
    bool isInGraph = false;
    // The time-axis window and its controls.
    velmora::TimeScroll Scroll;
    QToolBar* PanelTimeScroll;
    QGroupBox* GroupBoxScroll;
    QLineEdit *EditMin, *EditWidth;
    QCheckBox* CheckBoxTimeScroll;
    QScrollBar* ScrollBar2;
    // Zoom by dragging a rectangle; off after a dialog or Escape until the
    // mouse moves inside the plot again.
    bool AllowZoom = true;
    // Opens the data editor at a sample of a file channel: the one a module
    // provides (DataEditorService in ModuleContext::Objects). Returns the
    // modal result. Tests replace it.
    std::function<int(int ch, int sample)> OpenDataEditor;

    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void BuildMenus();
    void BuildToolBar();
    // Item states that the window switches: on only when plugged.
    void EnableCommand(core::CommandId id, bool on) { EnableCommand(std::string(id.Name), on); }
    void EnableToolButton(core::CommandId id, bool on) { EnableToolButton(std::string(id.Name), on); }
    void EnableCommand(TItemRole role, bool on);
    void EnablePopupItem(TItemRole role, bool on);
    void EnableCommand(const std::string& id, bool on);
    void EnableToolButton(const std::string& id, bool on);
    void EnablePopupItem(const std::string& id, bool on);
    void SDFloadClick();
    void BuildFileControls();
    int AssignDefaultAxes();
    void SetBurstScroll();
    void SetItemsAndDraw(bool drawn);
    void ReplayStep();
    void LoadGraphFormatClick();
    void SaveGraphFormatClick();
    void ShowHelpTopic(const std::string& keyword);
    // TForm1Chart.cpp / TForm1Commands.cpp
    void BuildChartView();
    void PlugOwnCommands();
    void ClearPick();
    void DrawCross();
    void ApplyBottomRange();
    void Chart1MousePress(QMouseEvent* e);
    void Chart1MouseDrag(QMouseEvent* e);
    void Chart1MouseRelease(QMouseEvent* e);
    void Chart1DoubleClick();
    void ShowPopup(const QPoint& globalPos);

    velmora::ModuleContext& app_;
    std::unique_ptr<velmora::ChannelList> channels_;
    std::unique_ptr<velmora::ShownSeriesOf> shownSeries_;
    std::map<std::string, QAction*> menuItems_, toolButtons_, popupItems_;
    std::map<std::vector<std::string>, QMenu*> menus_;
    bool shown_ = false, closed_ = false;
    velmora::CommandEnabling enabling_;
    QCPItemLine *crossH_ = nullptr, *crossV_ = nullptr;
    QRubberBand* rubber_ = nullptr;
    QPoint dragStart_;
    bool zooming_ = false, panning_ = false, popupAuto_ = true;
    bool applyingWidth_ = false;   // a message box must not apply the width again
    bool timeFieldsSized_ = false; // the time-axis bar's fields, sized when it is first shown
    QPoint panLast_;
};

// The program's main window, for the main window's own commands and
// dialogs (its "-" entries of the module list); a module asks the context
// for what it needs instead (the boundaries test refuses it there).
TForm1& MainWindowOf(ModuleContext& app);

} // namespace velmora
