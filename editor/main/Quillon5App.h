#pragma once
// Owns the single instances of Quillon5's windows and services, created
// once at start-up, main window first; modules reach each other through it
// and plug their commands and drop routes into it.
#include "AppServices.h"
#include "CommandTable.h"
#include "Dispatch.h"
#include "EditorHelp.h"
#include "QtPrompter.h"
#include "SDFdata.h"
#include "ToolServices.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {
class TForm1;
class TAboutBox;
} // namespace quillon
class TFrmLocation;
class TFrmKyowaS;
class TFrmAlec;
class TFrmEditSDF;
class TFrmCommaData;
class TFrmExcel;
class TFrmCombineSDF;
class TFrmDateYearTable;
class TFrmLinkSDF;
class TFrmInputBox;
class TFrmProgress;
class TFrmSDFdata;
class TFrmWaveHunter;
class TFrmNortek;
class TForm2;
class TFrmUnifyRepeatedFL;
class TFrmJODCdata;
class TFrmADCPdata;

// Where the program's files are. Settings files (".ini", "Location.dat")
// go to SettingsDir: the program folder, or the user's configuration folder
// when the program folder is not writable.
struct TQuillonPaths {
    std::string ProgramDir; // holds the news file and the help file
    std::string SettingsDir;
    std::string ProgramName = "Quillon5";
};

class Quillon5App {
  public:
    // services: folders (the settings folder chosen by the caller), and the
    // prompter, progress and help to use instead of the program's own.
    explicit Quillon5App(AppServices services);
    ~Quillon5App();
    Quillon5App(const Quillon5App&) = delete;
    Quillon5App& operator=(const Quillon5App&) = delete;

    core::Prompter& Prompter() { return *prompter_; }
    core::ProgressSink& Progress() { return *Services.Progress; }

    AppServices Services;                 // every service set once the constructor is done
    TQuillonPaths Paths;                  // the folders of Services
    std::vector<std::string> CommandLine; // program arguments, run when the main window is first shown
    quillon::TCommandTable Commands;
    quillon::TDropRoutes DropRoutes;
    quillon::TEditorHelp Help;
    core::SDFdata FrmSDFdata;

    // In the order of creation.
    std::unique_ptr<quillon::TForm1> Form1;
    std::unique_ptr<quillon::TAboutBox> AboutBox;
    std::unique_ptr<TFrmLocation> FrmLocation;
    std::unique_ptr<TFrmKyowaS> FrmKyowaS;
    std::unique_ptr<TFrmAlec> FrmAlec;
    std::unique_ptr<TFrmEditSDF> FrmEditSDF;
    std::unique_ptr<TFrmCommaData> FrmCommaData;
    std::unique_ptr<TFrmCombineSDF> FrmCombineSDF;
    std::unique_ptr<TFrmLinkSDF> FrmLinkSDF;
    std::unique_ptr<TFrmDateYearTable> FrmDateYearTable;
    std::unique_ptr<TFrmInputBox> FrmInputBox;
    std::unique_ptr<TFrmNortek> FrmNortek;
    std::unique_ptr<TFrmProgress> FrmProgress;
    std::unique_ptr<TFrmSDFdata> FrmSDFdataDialog; // the header dialog over FrmSDFdata
    std::unique_ptr<TFrmExcel> FrmExcel;
    std::unique_ptr<TFrmWaveHunter> FrmWaveHunter;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TFrmUnifyRepeatedFL> FrmUnifyRepeatedFL;
    std::unique_ptr<TFrmJODCdata> FrmJODCdata;
    std::unique_ptr<TFrmADCPdata> FrmADCPdata;
    std::vector<std::string> CreationOrder; // class names, for checking the start-up order

    // The value input dialogs as the converters call them.
    void InputValue(const std::string& caption, const std::string& label, const std::string& def,
                    std::string& value);
    int ShowYesNoCancelInput(const std::string& caption, const std::string& message, std::string& text);
    // Plain text input box: caption, prompt and default text in; the text
    // entered out, the default when cancelled. Tests replace it.
    std::function<std::string(const std::string& caption, const std::string& prompt, const std::string& def)>
        InputBox;

    // Plugs a whole-series converter into its command: each chosen file is
    // converted, confirmed in the header dialog and written as one SDF file.
    void PlugWholeSeries(core::CommandId id, std::function<bool(const std::string&)> convert,
                         bool reportSuccess);

  private:
    void PlugOwnCommands();
    void PlugFileTools();
    // The main window's file dialogs as the file tools reach them.
    quillon::TToolDialogs ToolDialogs();
    void PlugWaveHunter();
    void PlugNortek();
    // Shows or hides the site window over an importer's dialog.
    void ShowSiteOver(QWidget* importer, bool on);
    // The site window back under the main window, hidden.
    void ParkSiteWindow();

    QtPrompter qtPrompter_;
    core::Prompter* prompter_;
};
