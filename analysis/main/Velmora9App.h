#pragma once
// Owns the single instances of Velmora9's windows and services; modules
// reach each other through it. Windows are created once, in the program's
// fixed order, and kept until exit.
#include "AppServices.h"
#include "AxisSettings.h"
#include "CommandTable.h"
#include "ProgramEvents.h"
#include "ProgramLocation.h"
#include "QtPrompter.h"
#include "SDFdata.h"
#include "SeriesProperty.h"
#include "Settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
class TForm1;
class TAboutBox;
} // namespace velmora
class TFrmAxisSet;
class TFrmCommaData;
class TFrmCalItems;
class TFrmContAna;
class TFrmVtheta;
class TFrmWave;
class TFrmEditData;
class TFrmSearchData;
class TFrmExcel;
class TFrmHarmonicAna;
class TFrmItemAssign;
class TFrmLegendBox;
class TFrmMemo;
class TFrmMethodMenu;
class TFrmMultiFile;
class TFrmMonthlyAna;
class TFrmPeakStat;
class TFrmProgress;
class TFrmSDFdata;
class TFrmSaveAdd;
class TFrmSetFont;
class TFrmSetVector;
class TFrmShowProfile;
class TFrmSmoothing;
class TFrmSpectrum;
class TFrmStatistics;
class TFrmTickMark;
namespace numerics {
class PeakStat;
}
namespace calitems {
class CalItems;
}
namespace smoothing {
class SmoothingService;
}
namespace vectordisp {
class VectorDisplay;
}

class Velmora9App {
  public:
    // services: folders, and the prompter, progress and help to use instead
    // of the program's own; commandLine: the program's arguments, without
    // the program name.
    explicit Velmora9App(AppServices services, std::vector<std::string> commandLine = {});
    ~Velmora9App();
    Velmora9App(const Velmora9App&) = delete;
    Velmora9App& operator=(const Velmora9App&) = delete;

    AppServices Services;              // every service set once the constructor is done
    velmora::ProgramLocation Location; // the settings folder and the files' name
    std::vector<std::string> CommandLine;
    std::string HelpDir; // local HTML help pages beside the program

  private:
    QtPrompter messageBoxes_;
    std::unique_ptr<HtmlHelpViewer> helpPages_;

  public:
    // The shared time-series object and the prompter outlive every window
    // that refers to them.
    core::Prompter& Prompter;
    core::ProgressSink& Progress() { return *Services.Progress; }
    HelpViewer& Help() { return *Services.Help; }
    core::SDFdata FrmSDFdata;
    // The main window's commands; modules plug their handlers by id.
    velmora::TCommandTable Commands;

    // ---- windows, in creation order
    std::unique_ptr<velmora::TForm1> Form1;
    // The table importer; also reads the suite's CSV files with a time column.
    std::unique_ptr<TFrmCommaData> FrmCommaData;
    std::unique_ptr<TFrmAxisSet> FrmAxisSet;
    // The calculated items (the channel list's CalItemSource) and their dialog.
    std::unique_ptr<calitems::CalItems> CalItemTable;
    std::unique_ptr<TFrmCalItems> FrmCalItemsDialog;
    // Per-burst batch analysis.
    std::unique_ptr<TFrmContAna> FrmContAna;
    std::unique_ptr<TFrmItemAssign> FrmItemAssign;
    std::unique_ptr<TFrmLegendBox> FrmLegendBox;
    std::unique_ptr<TFrmMonthlyAna> FrmMonthlyAna; // period statistics, modeless
    std::unique_ptr<TFrmPeakStat> FrmPeakStat;
    std::unique_ptr<velmora::TAboutBox> AboutBox;
    // The vector display (settings, overlay) and its settings dialog.
    std::unique_ptr<vectordisp::VectorDisplay> Vector;
    std::unique_ptr<TFrmSetVector> FrmSetVector;
    // The smoothing service that other windows call, and its dialog.
    std::unique_ptr<smoothing::SmoothingService> Smoothing;
    std::unique_ptr<TFrmSmoothing> FrmSmoothing;
    std::unique_ptr<TFrmSpectrum> FrmSpectrum;
    std::unique_ptr<TFrmStatistics> FrmStatistics;
    std::unique_ptr<TFrmTickMark> FrmTickMark;
    std::unique_ptr<TFrmVtheta> FrmVtheta;
    std::unique_ptr<TFrmMemo> FrmMemo;
    std::unique_ptr<TFrmMethodMenu> FrmMethodMenu;
    std::unique_ptr<TFrmProgress> FrmProgress;
    std::unique_ptr<TFrmSetFont> FrmSetFont;
    std::unique_ptr<TFrmSDFdata> FrmSDFdataDialog; // the header dialog over FrmSDFdata
    std::unique_ptr<TFrmExcel> FrmExcel;
    // Wave analysis from pressure records; other windows use it as a service.
    std::unique_ptr<TFrmWave> FrmWave;
    // Files with added items; uses the wave and velocity dialogs as services.
    std::unique_ptr<TFrmSaveAdd> FrmSaveAdd;
    std::unique_ptr<TFrmMultiFile> FrmMultiFile;
    std::unique_ptr<TFrmShowProfile> FrmShowProfile;
    std::unique_ptr<TFrmHarmonicAna> FrmHarmonicAna;
    std::unique_ptr<TFrmEditData> FrmEditData; // the data editor; edits EditGraphCount
    std::unique_ptr<TFrmSearchData> FrmSearchData;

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

    // What the main window tells the modules (a file shown, the calculated
    // items changed, the program closing); modules subscribe in Register.
    velmora::ProgramEvents Events;

    // ---- start-up services of other windows
    // Seeds the default looks into the item dialog's table and every channel slot.
    void InitialItemAssign();
    void InitialAxisSet();
    void ShowHelpTopic(const std::string& keyword);
    // The zero-crossing engine that every wave analysis runs on.
    numerics::PeakStat& WaveEngine();
    void InitialSDFdataDialog();
    void InitialCommaData();
    // Method settings: defaults that depend on the loaded series, and the
    // default smoother settings file.
    void InitialMethodMenu();
    void LoadDefaultSmoother(const std::string& FL);
    void SaveDefaultSmoother(const std::string& FL);
    // The smoothing dialog's jobs (menu and tool button), and the burst
    // length the smoothing service is prepared for.
    void SmoothingMenu(int job);
    void InitialSmoothing(int NS);
    // The statistics window's sample range follows a newly shown file.
    void InitialStatistics();
    // The harmonic analysis window follows a new channel layout.
    void InitialHarmonicAna();
    // A new file layout: the calculated-item dialog's reference grid and
    // the vector-component dialog's channel choices.
    void InitialCalItems();
    void InitialVtheta();
    // The vector dialog's component lists follow a new file layout.
    void InitialSetVector();
    // A file with a new layout is shown: the data editor's lists follow it.
    void InitialDataEditor();
    // A file of the same layout is shown: the editor's ranges and the
    // search's time range follow it.
    void DataEditorFileShown();
    // The per-burst analysis follows a file taken into the display: its
    // lists for a new layout, its names, range and memo for any file.
    void InitialContAna(bool sameLayout);

    std::string DefaultSmootherFile() const { return Location.ProgramDir + "Default.ngs"; }
    std::string DefaultGraphFormatFile() const { return Location.ProgramDir + "Default.gft"; }
};
