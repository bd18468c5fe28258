#pragma once
// Owns the single instances of Velmora9's windows and services; modules
// reach each other through it. Windows are created once, in the program's
// fixed order, and kept until exit.
#include "ProgramLocation.h"
#include "QtPrompter.h"
#include "SDFdata.h"
#include "SeriesProperty.h"
#include "Settings.h"

#include <memory>
#include <string>
#include <vector>

class TForm1;
class TFrmProgress;

class Velmora9App {
public:
    // location: where the settings files live (injectable for tests);
    // commandLine: the program's arguments, without the program name.
    explicit Velmora9App(velmora::ProgramLocation location, std::vector<std::string> commandLine = {});
    ~Velmora9App();

    velmora::ProgramLocation Location;
    std::vector<std::string> CommandLine;
    std::string HelpDir; // local HTML help pages

    // The shared time-series object and the message boxes outlive every
    // window that refers to them.
    QtPrompter Prompter;
    core::SDFdata FrmSDFdata;

    // ---- windows, in creation order
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TFrmProgress> FrmProgress;

    // ---- fields of windows that the settings files keep; the windows
    // take them over as they are built
    velmora::TSeriesPropTable SeriesProp; // item-assignment dialog's table of looks
    velmora::CalItemsFields FrmCalItems;
    velmora::TAnalysisParameters AnalysisParameters;
    velmora::TGraphFormat GraphFormat; // format in effect on the main chart
    std::string EditGraphCount = "100"; // data editor's point-count box

    // ---- start-up services of other windows
    // Seeds the default looks into the look table and every channel slot.
    void InitialItemAssign();
    // Header dialog set-up; nothing until the dialog is plugged in.
    void InitialSDFdataDialog();
    // Method settings: defaults that depend on the loaded series, and the
    // default smoother settings file. Nothing until the dialog is wired.
    void InitialMethodMenu();
    void LoadDefaultSmoother(const std::string& FL);
    void SaveDefaultSmoother(const std::string& FL);

    std::string DefaultSmootherFile() const { return Location.ProgramDir + "Default.ngs"; }
    std::string DefaultGraphFormatFile() const { return Location.ProgramDir + "Default.gft"; }
};
