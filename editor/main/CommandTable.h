#pragma once
// The commands of Quillon5's main menu in one table: menu place, caption,
// the open dialog's filter, multiple selection and remembered folder, the
// rule that enables it, and the handler. The main window builds its menus
// from the table once every module has registered.
//
// The table starts with the menu layout (the menus and the places of their
// groups and submenus, below) and the main window's own commands
// (CommandIds.h). Each module declares its commands in its own folder:
// their ids in its <Name>CommandIds.h, their rows added by its Register
// (Add), which plugs their handlers too. A command without a handler is not
// part of this build: its menu item stays disabled.
#include "core/CommandRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace quillon {

// The shared open dialog (OpenDialog1) and the output dialog (SaveDialog1)
// as the commands leave them for the next command and the next run.
struct TDialogState {
    std::string Filter; // "text|pattern;pattern|text|pattern"
    bool MultiSelect = false;
    std::string InitialDir;
    std::string FileName;
    std::string SaveFilter;
    std::string SaveInitialDir;
};

enum class TMultiSelect { AsBefore, Single, Multi };
// Which dialogs get the chosen file's folder as their next initial folder.
enum class TRememberFolder { None, OpenOnly, OpenAndSave };
// When that happens: before the handler, after it returns, or per file by
// the handler itself (through TCommandContext::RememberFolder).
enum class TFolderTiming { BeforeHandler, AfterHandler, ByHandler };
// When a menu item is on: once a handler is plugged, or never (an item
// kept in its place for a module not in this build, whatever is plugged).
enum class TEditorEnabling { WhenPlugged, Never };

struct TCommandContext {
    std::vector<std::string> Files; // chosen in the open dialog, in its order
    TDialogState& Dialogs;
    std::function<void(const std::string& file)> RememberFolder;
};

using TCommandHandler = std::function<void(TCommandContext&)>;

struct TEditorCommand {
    std::string Id;                // the menu item's name ("SdfHeaderInfo")
    std::vector<std::string> Menu; // menu path, top level first
    // Its place in its menu: items are listed by place, and a submenu sits
    // at its own place among its parent's items (the layout's groups, in
    // namespace place).
    int Place = 0;
    std::string Caption;
    std::string Filter; // empty: the main window runs no open dialog
    TMultiSelect Multi = TMultiSelect::AsBefore;
    bool KeepFileName = false; // else the dialog's file name is cleared first
    TRememberFolder Folder = TRememberFolder::None;
    TFolderTiming Timing = TFolderTiming::BeforeHandler;
    std::string SaveFilter; // set on the output dialog before the handler
    std::string HelpTopic;  // help commands: the topic keyword
    bool Separator = false; // a separator line before the item
    TEditorEnabling Enabling = TEditorEnabling::WhenPlugged;
    TCommandHandler Handler;
};

// A menu or submenu of the layout; a submenu sits at Place among its
// parent's items.
struct TEditorMenu {
    std::vector<std::string> Path;
    int Place = 0;
};

class TCommandTable : public core::CommandRegistry<TEditorCommand> {
  public:
    // The menu layout and the main window's own commands, none plugged.
    TCommandTable();

    // Adds a module's command at its place in menu order (after those of
    // the same place). RangeError, nothing added, for an id already there or
    // a menu the layout does not have.
    TEditorCommand& Add(TEditorCommand c);
    // A copy of the rows without their handlers.
    TCommandTable Unplugged() const;

    const std::vector<TEditorMenu>& Menus() const { return menus_; }
    bool Enabled(const std::string& id) const { return Plugged(id); }

  protected:
    bool Pluggable(const TEditorCommand& c) const override;

  private:
    std::vector<int> OrderKey(const TEditorCommand& c) const;
    std::vector<TEditorMenu> menus_;
};

// A module's row for Add: its menu and place there, id and caption; the
// main window runs no open dialog for it (its handler does, or needs none).
TEditorCommand MenuCommand(std::vector<std::string> menu, int place, core::CommandId id, std::string caption);
// A row whose open dialog the main window runs before the handler: the
// dialog's filter, multiple selection, the folder remembered and when, and
// whether the dialog keeps its file name.
TEditorCommand OpenCommand(std::vector<std::string> menu, int place, core::CommandId id, std::string caption,
                           std::string filter, TMultiSelect multi, TRememberFolder folder,
                           TFolderTiming timing = TFolderTiming::BeforeHandler, bool keepFileName = false);

// The open dialog as the platform shows it: gives false when cancelled,
// else the chosen files (one unless multiple selection is on).
using TFileChooser = std::function<bool(const TDialogState&, std::vector<std::string>& files)>;
// Save dialog: caption, filter ("text|*.ext|..."), proposed path in; chosen path out; false when cancelled.
using TSaveChooser =
    std::function<bool(const std::string& caption, const std::string& filter, std::string& path)>;

// Runs a command: sets up and runs the open dialog when it has a filter
// (cancel ends the command quietly), remembers the folder and calls the
// handler. False when the command is not plugged or was cancelled.
bool RunCommand(const TEditorCommand& cmd, TDialogState& dialogs, const TFileChooser& choose);

// The platform dialog's form of a filter: coreui::QtFileFilter (core/ui/FormKit.h).

// Menu captions of the layout's paths.
extern const char* const kMenuFile;
extern const char* const kMenuConvert;
extern const char* const kMenuStations;    // fixed stations, in the data conversion menu
extern const char* const kMenuJMA;         // in the stations submenu
extern const char* const kMenuJODC;        // in the stations submenu
extern const char* const kMenuTextFiles;   // in the data conversion menu
extern const char* const kMenuTables;      // in the data conversion menu
extern const char* const kMenuModels;      // in the data conversion menu
extern const char* const kMenuInstruments; // in the data conversion menu
extern const char* const kMenuJFE;         // in the instrument submenu
extern const char* const kMenuNortek;      // in the instrument submenu
extern const char* const kMenuRDI;         // in the instrument submenu; never enabled
extern const char* const kMenuTools;
extern const char* const kMenuInfo;
extern const char* const kMenuHelp;

// The places of the menus' groups and submenus; the items of a group are
// placed from its place + 1, those of a submenu of their own from 1.
namespace place {
// File menu.
inline constexpr int FileSDF = 100;    // header view, SDF editor
inline constexpr int FileSeries = 200; // merging, joining
inline constexpr int FileExit = 900;
// Data conversion menu.
inline constexpr int ConvertSDF = 100;         // conversions of SDF and TSD files
inline constexpr int ConvertStations = 200;    // submenu
inline constexpr int ConvertTextFiles = 300;   // submenu
inline constexpr int ConvertTables = 400;      // submenu
inline constexpr int ConvertModels = 500;      // submenu
inline constexpr int ConvertInstruments = 600; // submenu
// Stations submenu.
inline constexpr int StationsJMA = 100;  // submenu
inline constexpr int StationsJODC = 200; // submenu
inline constexpr int StationsFiles = 300;
// Instrument submenu.
inline constexpr int InstrumentsFirst = 100;
inline constexpr int InstrumentsJFE = 200;    // submenu
inline constexpr int InstrumentsNortek = 300; // submenu
inline constexpr int InstrumentsOther = 400;
inline constexpr int InstrumentsRDI = 500; // submenu
// Tools, information and help.
inline constexpr int ToolsFiles = 100;
inline constexpr int InfoSite = 100;
inline constexpr int HelpContents = 100;
inline constexpr int HelpTopics = 200;
inline constexpr int HelpAbout = 900;
} // namespace place

} // namespace quillon
