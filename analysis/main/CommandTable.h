#pragma once
// The commands of Velmora9 in one table: menu place and caption, tool-bar
// button, chart pop-up entry, the enabling rule it follows when a file is
// shown, help topic and handler. The main window builds its menus, tool bar
// and pop-up menu from the table once every module has registered, and
// enables them from it.
//
// The table starts with the menu layout (the menus and the places of their
// groups, below) and the main window's own commands (CommandIds.h). Each
// module declares its commands in its own folder: their ids in its
// <Name>CommandIds.h, their rows added by its Register (Add), which plugs
// their handlers too. A command without a handler is not part of this
// build: all its items stay disabled.
#include "core/CommandRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct CommandEnabling; // ChartViewLogic.h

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

// The items of a module's command that the main window itself reads or
// switches, named so that it reaches them without the module's id: the
// tool button that keeps the calculated items over a file of the same
// layout, the vector overlay's tool button (both released when another
// file is shown), the pop-up entry that needs a picked file channel, the
// menu item that needs several files open.
enum class TItemRole { None, KeepCalItems, VectorOverlay, EditPickedSample, SeveralFiles };

struct TVelmoraCommand {
    std::string Id;                // the item's name ("SDFload")
    std::vector<std::string> Menu; // menu path, top level first; empty: no menu item
    // Its place in its menu: items are listed by place, and a submenu sits
    // at its own place among its parent's items (the layout's groups, in
    // namespace place). Commands without a menu item keep the order of adding.
    int Place = 0;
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
    TItemRole Role = TItemRole::None; // at most one row per role
    std::string PopupCaption;         // entry of the chart's pop-up menu; empty: none
    std::string HelpTopic;            // help commands: the topic keyword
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
    int Place = 0; // a submenu's place among its parent's items
};

class TCommandTable : public core::CommandRegistry<TVelmoraCommand> {
  public:
    // The menu layout and the main window's own commands, none plugged.
    TCommandTable();

    // Adds a module's command at its place in menu order (after those of
    // the same place). RangeError, nothing added, for an id already there or
    // a menu the layout does not have.
    TVelmoraCommand& Add(TVelmoraCommand c);
    // A copy of the rows without their handlers.
    TCommandTable Unplugged() const;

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
    // The row holding a role; nullptr while no module added one.
    const TVelmoraCommand* WithRole(TItemRole role) const;

  private:
    std::vector<int> OrderKey(const TVelmoraCommand& c) const;
    std::vector<TVelmoraMenu> menus_;
};

// A module's row for Add: its menu and place there, id, caption and the
// rule its menu item follows.
TVelmoraCommand MenuCommand(std::vector<std::string> menu, int place, core::CommandId id, std::string caption,
                            TEnablingKey enabling = TEnablingKey::Always);
// The row with a tool button: its slot (a separator between different
// tens), hint and rule (a button that needs a file follows FileButtons).
TVelmoraCommand WithToolButton(TVelmoraCommand c, int slot, std::string hint,
                               TEnablingKey enabling = TEnablingKey::FileButtons);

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

// The places of the menus' groups (and of the submenus); the items of a
// group are placed from its place + 1, those of a submenu from 1.
namespace place {
// File menu.
inline constexpr int FileOpen = 100; // submenu
inline constexpr int FileSave = 200; // submenu
inline constexpr int FilePrint = 300;
inline constexpr int FileClose = 400;
inline constexpr int FileGraphFormat = 500;
inline constexpr int FileExit = 900;
// Data menu.
inline constexpr int DataFile = 100;
inline constexpr int DataEdit = 200;
inline constexpr int DataCalItems = 300;
// Graph menu.
inline constexpr int GraphSettings = 100;
inline constexpr int GraphCopy = 200; // submenu
inline constexpr int GraphOverlay = 300;
inline constexpr int GraphResults = 400;
// Analysis menu.
inline constexpr int AnalysisSeries = 100; // statistics, waves, spectra
inline constexpr int AnalysisSmoothing = 200;
inline constexpr int AnalysisVector = 300;
// Tool menu.
inline constexpr int ToolBatch = 100;
// Help menu.
inline constexpr int HelpContents = 100;
inline constexpr int HelpTopics = 200;
inline constexpr int HelpAbout = 900;
} // namespace place

} // namespace velmora
