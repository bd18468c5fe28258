#pragma once
// The commands of Velmora9's main window in one table: menu place and
// caption, tool-bar button, chart pop-up entry, the enabling rule it follows
// when a file is shown, help topic and handler. The main window builds its
// menus, tool bar and pop-up menu from the table and enables them from it.
//
// Adding a command: its id in CommandIds.h and its row in CommandTable.cpp;
// its handler is plugged by that id from the module's own folder (its
// Register function). A command without a handler is not part of this
// build: all its items stay disabled.
#include "analysis/main/ChartViewLogic.h"
#include "analysis/main/CommandIds.h"
#include "core/CommandRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

// The rule of EnablingFor that an item follows; a command without a
// handler is disabled whatever its rule says.
enum class TEnablingKey {
    Always, // on whenever the command has a handler (its menu may still be off)
    CloseFile,
    SaveData,
    SaveTSD,
    Print,
    PrintPreview,
    SaveGraph,
    SaveGraphFormat,
    HeaderInfo,
    ContAna,
    MultiFile,
    MonthlyAna,
    FileButtons,
    GraphMenu,
    DataMenu,
    AnalysisMenu,
    ToolMenu,
    // Off while no file is shown; with a file the window switches it itself
    // (file navigator, removal of results, the pick-dependent pop-up entry).
    ByWindow,
};

// State of `key` under `e`; ByWindow gives false (its state without a file).
bool EnabledBy(const CommandEnabling& e, TEnablingKey key);

using TVelmoraHandler = std::function<void()>;

struct TVelmoraCommand {
    std::string Id;                // the item's name ("SDFload")
    std::vector<std::string> Menu; // menu path, top level first; empty: no menu item
    std::string Caption;
    bool Separator = false;                       // a separator line before the menu item
    TEnablingKey Enabling = TEnablingKey::Always; // menu item and pop-up entry
    // Tool-bar place: buttons are laid out by slot, a separator between
    // different tens; 0: no button.
    int ToolSlot = 0;
    std::string ToolHint;
    TEnablingKey ToolEnabling = TEnablingKey::Always;
    bool Checkable = false; // the tool button keeps a pressed state
    bool CheckedAtStart = false;
    std::string PopupCaption; // entry of the chart's pop-up menu; empty: none
    std::string HelpTopic;    // help commands: the topic keyword
    TVelmoraHandler Handler;

    bool HasMenuItem() const { return !Menu.empty(); }
    bool HasToolButton() const { return ToolSlot > 0; }
    bool HasPopupItem() const { return !PopupCaption.empty(); }
};

// A menu (top level or submenu) and the rule it follows. A submenu without
// any command that has a handler stays disabled.
struct TVelmoraMenu {
    std::vector<std::string> Path;
    TEnablingKey Enabling = TEnablingKey::Always;
};

class TCommandTable : public core::CommandRegistry<TVelmoraCommand> {
  public:
    // Every command of the main window, in menu order, none plugged.
    TCommandTable();

    const std::vector<TVelmoraMenu>& Menus() const { return menus_; }
    const TVelmoraMenu* FindMenu(const std::vector<std::string>& path) const;
    // Runs the command's handler; false when it has none.
    bool Run(const std::string& id) const;
    bool Run(core::CommandId id) const { return Run(std::string(id.Name)); }

    // The states of a command's items under the file-dependent rules.
    bool ItemEnabled(const TVelmoraCommand& c, const CommandEnabling& e) const;
    bool ToolEnabled(const TVelmoraCommand& c, const CommandEnabling& e) const;
    // A menu follows its rule; a submenu also needs a plugged command in it.
    bool MenuEnabled(const TVelmoraMenu& m, const CommandEnabling& e) const;

    // The commands with a tool button, in tool-bar order.
    std::vector<const TVelmoraCommand*> ToolBar() const;

  private:
    std::vector<TVelmoraMenu> menus_;
};

// Menu captions of the table's paths.
extern const char* const kMenuFile;
extern const char* const kMenuOpen;
extern const char* const kMenuSaveData;
extern const char* const kMenuData;
extern const char* const kMenuGraph;
extern const char* const kMenuCopyGraph;
extern const char* const kMenuAnalysis;
extern const char* const kMenuTool;
extern const char* const kMenuHelp;

} // namespace velmora
