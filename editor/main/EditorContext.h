#pragma once
// What Quillon5's modules take from the program: its services, the shared
// time-series object, the command table and drop routes, the program
// events, the main window's file dialogs and status line, the site window
// and the value questions several converters ask, and the place where a module
// keeps the window it creates in its Register. Nothing here names a
// module's window; a module reaches another only through this and the
// events.
#include "core/ModuleObjects.h"
#include "core/SDFdata.h"
#include "editor/main/CommandTable.h"
#include "editor/main/Dispatch.h"
#include "editor/main/EditorEvents.h"
#include "editor/main/EditorHelp.h"
#include "editor/main/ToolServices.h"
#include "platform/AppServices.h"
#include "platform/QtPrompter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
namespace quillon {
class TForm1;
}

// Where the program's files are. Settings files (".ini", "Location.dat")
// go to SettingsDir: the program folder, or the user's configuration folder
// when the program folder is not writable.
struct TQuillonPaths {
    std::string ProgramDir; // holds the news file and the help file
    std::string SettingsDir;
    std::string ProgramName = "Quillon5";
};

namespace quillon {

// The site window as the importers reach it (made by the site module).
class SiteWindow {
  public:
    virtual ~SiteWindow() = default;
    // Degrees of the chosen site; importers read it at conversion time.
    virtual double Declination() const = 0;
    // Shows or hides the site window over an importer's modal dialog, so
    // that the site can be chosen during the import.
    virtual void ShowOver(QWidget* importer, bool on) = 0;
};

class ModuleContext {
  protected:
    // Made first and gone last: every window may ask a question as it goes.
    QtPrompter qtPrompter_;
    core::Prompter* prompter_ = nullptr;

  public:
    ModuleContext(const ModuleContext&) = delete;
    ModuleContext& operator=(const ModuleContext&) = delete;

    core::Prompter& Prompter() { return *prompter_; }
    core::ProgressSink& Progress() { return *Services.Progress; }

    AppServices Services;                 // every service set once the program is built
    TQuillonPaths Paths;                  // the folders of Services
    std::vector<std::string> CommandLine; // program arguments, run when the main window is first shown
    // The main menu's commands; modules plug their handlers by id.
    quillon::TCommandTable Commands;
    // Where dropped files and the command line go; modules set their routes.
    quillon::TDropRoutes DropRoutes;
    quillon::TEditorHelp Help;
    core::SDFdata FrmSDFdata;
    // What the main window tells the modules; they subscribe in Register.
    quillon::EditorEvents Events;

  protected:
    // The main window, the application object's (and its tests'): a module
    // asks the calls below. Made before the modules' windows, its
    // children, and gone after them (Objects below).
    std::unique_ptr<quillon::TForm1> Form1;

  public:
    // The main window as the parent of every module's window.
    QWidget* MainWidget() const;
    // The main window's open and save dialogs as the commands and file tools
    // reach them.
    quillon::TToolDialogs ToolDialogs();
    // The main window's status line.
    void ShowStatus(const std::string& text);
    // The main window's "several files in a row" box, shown and ticked while
    // a run goes through several files.
    void ShowContinuousTreatment(bool on);

    // The site window; present once the site module is registered.
    SiteWindow& Site() { return Objects.Get<SiteWindow>(); }

    // The value input dialogs as the converters call them.
    void InputValue(const std::string& caption, const std::string& label, const std::string& def,
                    std::string& value);
    int ShowYesNoCancelInput(const std::string& caption, const std::string& message, std::string& text);
    // Plain text input box: caption, prompt and default text in; the text
    // entered out, the default when cancelled. Tests replace it.
    std::function<std::string(const std::string& caption, const std::string& prompt, const std::string& def)>
        InputBox;

    // Takes over a window a module creates, noting its class name in
    // CreationOrder.
    template <class T> T& AddWindow(const char* className, std::unique_ptr<T> window) {
        CreationOrder.push_back(className);
        return Objects.Add(std::move(window));
    }
    std::vector<std::string> CreationOrder; // class names, for checking the start-up order

    // The windows and other objects of the modules and of the main window,
    // created in the program's order; destroyed before the services above.
    core::ModuleObjects Objects;

  protected:
    explicit ModuleContext(AppServices services);
    ~ModuleContext();
};

} // namespace quillon
