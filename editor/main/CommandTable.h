#pragma once
// The commands of Quillon5's main menu in one table: menu place, caption,
// the open dialog's filter, multiple selection and remembered folder, and
// the handler. A module plugs its handler into the table by the command's
// id (CommandIds.h); a command without a handler is not part of this build
// and its menu item stays disabled.
#include "core/CommandRegistry.h"
#include "editor/main/CommandIds.h"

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

struct TCommandContext {
    std::vector<std::string> Files; // chosen in the open dialog, in its order
    TDialogState& Dialogs;
    std::function<void(const std::string& file)> RememberFolder;
};

using TCommandHandler = std::function<void(TCommandContext&)>;

struct TEditorCommand {
    std::string Id;                // the menu item's name ("SDFH1")
    std::vector<std::string> Menu; // menu path, top level first
    std::string Caption;
    std::string Filter; // empty: the main window runs no open dialog
    TMultiSelect Multi = TMultiSelect::AsBefore;
    bool KeepFileName = false; // else the dialog's file name is cleared first
    TRememberFolder Folder = TRememberFolder::None;
    TFolderTiming Timing = TFolderTiming::BeforeHandler;
    std::string SaveFilter; // set on the output dialog before the handler
    std::string HelpTopic;  // help commands: the topic keyword
    bool Separator = false; // a separator line before the item
    TCommandHandler Handler;
};

class TCommandTable : public core::CommandRegistry<TEditorCommand> {
  public:
    // Every command of the main menu, in menu order, none plugged.
    TCommandTable();

    bool Enabled(const std::string& id) const { return Plugged(id); }

  protected:
    bool Pluggable(const TEditorCommand& c) const override;
};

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

// Menu path entries of the table.
extern const char* const kMenuFile;
extern const char* const kMenuConvert;
extern const char* const kMenuTools;
extern const char* const kMenuInfo;
extern const char* const kMenuHelp;
extern const char* const kMenuRDI; // submenu that is never enabled

} // namespace quillon
