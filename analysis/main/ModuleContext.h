#pragma once
// What Velmora9's modules take from the program: its services, the shown
// series, the command table, the program events, the engines that several
// modules drive, calls for what they ask of the main window, and the place
// where a module keeps the window it creates in its Register. Nothing here
// names a module's window; a module reaches another only through this and
// the events. The main window and its time-series object are not theirs.
#include "analysis/main/AxisSettings.h"
#include "analysis/main/CommandTable.h"
#include "analysis/main/ProgramEvents.h"
#include "analysis/main/ProgramLocation.h"
#include "analysis/main/SeriesProperty.h"
#include "analysis/main/Settings.h"
#include "core/ModuleObjects.h"
#include "core/SDFdata.h"
#include "platform/AppServices.h"
#include "platform/QtPrompter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCustomPlot;
class QWidget;
class Velmora9App;
namespace velmora {
class TForm1;
class ChannelList;
class ShownSeries;
class ResultCurves;
} // namespace velmora
namespace velmoratest {
struct ProgramParts;
}
namespace numerics {
class PeakStat;
}
namespace methods {
class MethodMenu;
}
namespace calitems {
class CalItems;
}
namespace smoothing {
class SmoothingService;
}

namespace velmora {

class ModuleContext {
  public:
    ModuleContext(const ModuleContext&) = delete;
    ModuleContext& operator=(const ModuleContext&) = delete;

    AppServices Services;              // every service set once the program is built
    velmora::ProgramLocation Location; // the settings folder and the files' name
    std::vector<std::string> CommandLine;
    std::string HelpDir; // local HTML help pages beside the program

  private:
    void WindowMade(QWidget& w);

  protected:
    explicit ModuleContext(AppServices services, std::vector<std::string> commandLine);
    ~ModuleContext();
    QtPrompter messageBoxes_;
    std::unique_ptr<HtmlHelpViewer> helpPages_;
    // No help pages beside the program: the help buttons of windows made
    // later are left out too.
    bool helpLeftOut_ = false;
    std::unique_ptr<numerics::PeakStat> waveEngine_;
    std::unique_ptr<methods::MethodMenu> methods_;

  public:
    // The shared time-series object and the prompter outlive every window
    // that refers to them.
    core::Prompter& Prompter;
    core::ProgressSink& Progress() { return *Services.Progress; }
    HelpViewer& Help() { return *Services.Help; }
    void ShowHelpTopic(const std::string& keyword) { Help().ShowTopic(keyword); }

  private:
    // The main window's time-series object: the shown file's header and
    // burst. The header dialog and the calculated items work on it. Modules
    // read it through Shown().Header(); work that must go through the
    // header dialog or the calculated items borrows it (WorkingSeries()).
    core::SDFdata FrmSDFdata;

  public:
    // The main window's commands; modules plug their handlers by id.
    velmora::TCommandTable Commands;
    // What the main window tells the modules (a file shown, a new layout,
    // the calculated items changed, the program closing); modules subscribe
    // in Register.
    velmora::ProgramEvents Events;

    // A module's window, made the first time the window (or one of
    // Interfaces, which it implements) is found in Objects: the first run
    // of its command, mostly. Its charts draw when it is first shown.
    template <class W, class... Interfaces>
    void AddWindowOnFirstUse(std::function<std::unique_ptr<W>()> make) {
        Objects.AddOnFirstUse<W, Interfaces...>([this, make = std::move(make)] {
            std::unique_ptr<W> w = make();
            WindowMade(*w);
            return w;
        });
    }
    // Whether a series is shown now: a window made late reads its layout then.
    bool SeriesShown() const;

  private:
    // The main window, made by the application object. Modules do not reach
    // into it: they read the shown series through Shown() and ask for what
    // they need of the window through the calls below; the main window's
    // own code reaches it through MainWindowOf (TForm1.h), tests through
    // velmoratest::ProgramParts (analysis/main/testing/).
    std::unique_ptr<velmora::TForm1> Form1;
    friend class ::Velmora9App;
    friend class velmora::TForm1;
    friend struct velmoratest::ProgramParts;
    friend velmora::TForm1& MainWindowOf(ModuleContext& app);

  public:
    // The parent of every module's window.
    QWidget* MainWidget() const;

    // ---- the shown series
    // What is shown: header and burst, display channels, time axis, files.
    const velmora::ShownSeries& Shown() const;
    // Where analyses add result curves to the main chart.
    velmora::ResultCurves& Results();
    // The main window's time-series object, for work that reads other
    // files through the header dialog or the calculated items (batch, the
    // per-burst analysis, files with added items), writes the shown data
    // with the header dialog, or edits the shown burst. Work that reads
    // another file into it ends with ReloadShownData or ShowLoadedFile.
    // Everything else reads Shown().Header().
    core::SDFdata& WorkingSeries() { return FrmSDFdata; }
    // Reads file's header and the shown burst into the working series again
    // (after work that used it for other files); the display stays. The
    // shown file, replaced by the work with one of another header, is
    // shown anew (ReadShownFileAgain).
    bool ReloadShownData(const std::string& file);
    // Takes FL into the display as the Open command does; false when
    // cancelled or unreadable (the shown file stays then).
    bool ShowFile(std::string& FL);
    // The working series holds FL's header and burst 0, read by a module:
    // the display takes it in as the shown file (a list of several files
    // stays).
    void ShowLoadedFile(const std::string& FL);
    // The shown burst drawn again from the working series (after an edit
    // of its samples); the chart and its overlays follow.
    void RedrawShown();
    // Shows burst b of the shown file; false where it does not read (or
    // where the file, replaced meanwhile with another header, was read
    // again from its start).
    bool ShowBurst(int b);
    // Whether FL names the shown file (another spelling or a link of it too).
    bool IsShownFile(const std::string& FL) const;
    // The shown burst of an SDF or TSD file cut by the file's end: the cut in
    // the shared wording, how much of the burst there is and `use`, what is
    // made of it; empty for a whole burst.
    std::string ShownBurstCut(const std::string& use);
    // The shown file was just replaced by a save of this program: its
    // header and first burst are read again and shown (a list of several
    // files stays); a file that no longer reads is closed, saying so.
    void ReadShownFileAgain();
    // The shown file was written under FL (a replacement saved elsewhere):
    // the recent-file list and the open dialog's folder follow it.
    void ShownFileRenamed(const std::string& FL);
    // FL's name in the main window's caption and chart title (the search
    // names each file it scans).
    void ShowFileName(const std::string& FL);
    // FL, written from the shown data, joins the recent-file list.
    void ListRecentFile(const std::string& FL);
    // The file channel and sample the user last picked on the main chart
    // (channel -1: none).
    struct PickedSample {
        int Channel = -1, Sample = 0;
    };
    PickedSample Picked() const;
    // The vertical axis channel ich is drawn against; Both outside the list.
    velmora::TVertAxis ChannelAxis(int ich) const;
    // How many curves the main chart draws now.
    int CurvesDrawn() const;
    // The main chart's channel list, for the main window's folder's modules
    // that write what it shows (the boundaries test refuses naming it
    // elsewhere).
    const velmora::ChannelList& ChartChannels() const;
    // The main chart (overlays draw on it) and a command's tool button
    // (nullptr where it has none).
    QCustomPlot* MainChart() const;
    QAction* ToolButton(core::CommandId id) const;
    // The calculated items went from oldCount to their table's count: the
    // display channels and added results move with them.
    void CalItemCountChanged(int oldCount);

    // ---- engines and services that several modules use
    // The zero-crossing engine that every wave analysis runs on.
    numerics::PeakStat& WaveEngine() { return *waveEngine_; }
    // The method settings and their services (trend removal, least squares,
    // ".ngs" files); the method dialog edits them, batch work calls them.
    methods::MethodMenu& Methods() { return *methods_; }
    // The calculated items (the channel list's CalItemSource).
    calitems::CalItems& CalItems() { return *calItems_; }
    // The smoothing service that other windows call.
    smoothing::SmoothingService& Smoothing() { return *smoothing_; }

  protected:
    // Made by the program's application object; declared here so that they
    // go after the windows (Objects) that use them.
    std::unique_ptr<calitems::CalItems> calItems_;
    std::unique_ptr<smoothing::SmoothingService> smoothing_;

  public:
    // The report window: caption, label above the text, text, help topic;
    // edited gets the text as the user left it. The modal result.
    int ShowMemo(const std::string& caption, const std::string& label, const std::string& text,
                 const std::string& topic, std::string& edited);
    // The items a channel choice lists: the shown channels, or, for work
    // over a file's bursts (batch, files with added items), the file's
    // channels followed by the calculated items.
    std::vector<std::string> ChannelChoices(bool fileWithCalItems) const;

    // ---- fields of windows that the settings files keep; the windows
    // take them over as they are built
    velmora::CalItemsFields FrmCalItems;
    velmora::TAnalysisParameters AnalysisParameters;
    velmora::TGraphFormat GraphFormat;   // format in effect on the main chart
    velmora::TAxisSettings AxisSettings; // the axis dialog's time-axis choices
    std::string EditGraphCount = "100";  // data editor's point-count box
    // The time-stamped CSV file whose data, read without conversion, are
    // the ones in memory; opened again while shown, it is not read again.
    std::string CsvInMemory;

    std::string DefaultSmootherFile() const { return Location.ProgramDir + "Default.ngs"; }
    std::string DefaultGraphFormatFile() const { return Location.ProgramDir + "Default.gft"; }

    // The windows and other objects of the modules and of the main window,
    // created in the program's order; destroyed before the services above.
    core::ModuleObjects Objects;
};

} // namespace velmora
