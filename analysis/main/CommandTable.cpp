/*
 * Builds the main window's command table. The constructor lays out the menus and adds the core
 * commands through the same Add that modules call later, and Add keeps the rows sorted in menu
 * order by a key derived from the layout. The enabling queries combine a row's handler with
 * EnabledBy, which reads one field of the CommandEnabling made by EnablingFor. Run, ToolBar and
 * WithRole read the finished table.
 */
#include "analysis/main/CommandTable.h"

#include "analysis/main/ChartViewLogic.h"
#include "analysis/main/CommandIds.h"
#include "core/Errors.h"
#include "core/MenuOrder.h"

#include <algorithm>

namespace velmora {

// Menu paths are compared as whole strings (FindMenu, MenuEnabled), so paths must be built from
// these constants, accelerator marks included.
const char* const kMenuFile = "ファイル(&F)";
const char* const kMenuOpen = "読み込み(&O)";
const char* const kMenuSaveData = "表示データの保存(&S)";
const char* const kMenuData = "データ(&D)";
const char* const kMenuGraph = "グラフ(&G)";
const char* const kMenuCopyGraph = "グラフのコピー(&C)";
const char* const kMenuAnalysis = "解析(&A)";
const char* const kMenuTool = "ツール(&T)";
const char* const kMenuHelp = "ヘルプ(&H)";

bool EnabledBy(const CommandEnabling& e, TEnablingKey key) {
    using K = TEnablingKey;
    // There is one case per key. ByWindow leaves the switch and yields false, its state without a
    // file; with a file, the window switches those items itself.
    switch (key) {
    case K::Always:
        return true;
    case K::CloseFile:
        return e.CloseFile;
    case K::SaveData:
        return e.SaveData;
    case K::SaveTSD:
        return e.SaveTSD;
    case K::Print:
        return e.Print;
    case K::PrintPreview:
        return e.PrintPreview;
    case K::SaveGraph:
        return e.SaveGraph;
    case K::SaveGraphFormat:
        return e.SaveGraphFormat;
    case K::HeaderInfo:
        return e.HeaderInfo;
    case K::ContAna:
        return e.ContAna;
    case K::MultiFile:
        return e.MultiFile;
    case K::MonthlyAna:
        return e.MonthlyAna;
    case K::FileButtons:
        return e.FileButtons;
    case K::GraphMenu:
        return e.GraphMenu;
    case K::DataMenu:
        return e.DataMenu;
    case K::AnalysisMenu:
        return e.AnalysisMenu;
    case K::ToolMenu:
        return e.ToolMenu;
    case K::ByWindow:
        break;
    }
    return false;
}

TVelmoraCommand MenuCommand(std::vector<std::string> menu, int place, core::CommandId id, std::string caption,
                            TEnablingKey enabling) {
    // Only the menu fields and the rule are set. The row has no tool button, pop-up entry or
    // handler until the module adds them.
    TVelmoraCommand c;
    c.Id = id.Name;
    c.Menu = std::move(menu);
    c.Place = place;
    c.Caption = std::move(caption);
    c.Enabling = enabling;
    return c;
}

TVelmoraCommand WithToolButton(TVelmoraCommand c, int slot, std::string hint, TEnablingKey enabling) {
    // Works on and returns a copy, for building a row before it is passed to Add.
    c.ToolSlot = slot;
    c.ToolHint = std::move(hint);
    c.ToolEnabling = enabling;
    return c;
}

namespace {

using K = TEnablingKey;

TVelmoraCommand Cmd(std::vector<std::string> menu, int place, core::CommandId id, std::string caption,
                    K enabling = K::Always) {
    // Shorthand within this file; the rule defaults to Always.
    return MenuCommand(std::move(menu), place, id, std::move(caption), enabling);
}

// A tool button on a command.
TVelmoraCommand& Tool(TVelmoraCommand& c, int slot, std::string hint, K enabling) {
    // Writes into the row already stored, through the reference that add returns. Each use here
    // finishes before the next add.
    c.ToolSlot = slot;
    c.ToolHint = std::move(hint);
    c.ToolEnabling = enabling;
    return c;
}

TVelmoraCommand Help(int place, core::CommandId id, std::string caption, std::string topic) {
    TVelmoraCommand c = Cmd({kMenuHelp}, place, id, std::move(caption));
    // Help rows follow Always, so they are on whenever they are plugged.
    c.HelpTopic = std::move(topic);
    return c;
}

} // namespace

TCommandTable::TCommandTable() {
    // The paths are built once and reused, so every row of a menu uses the same strings as its
    // layout entry.
    const std::vector<std::string> file{kMenuFile}, open{kMenuFile, kMenuOpen};
    const std::vector<std::string> data{kMenuData}, graph{kMenuGraph}, copy{kMenuGraph, kMenuCopyGraph};
    const std::vector<std::string> analysis{kMenuAnalysis}, tool{kMenuTool}, help{kMenuHelp};

    // The menu layout: the menus in menu-bar order, the submenus at their
    // places in their parents.
    menus_ = {{file, K::Always},
              {open, K::Always, place::FileOpen},
              {{kMenuFile, kMenuSaveData}, K::SaveData, place::FileSave},
              {data, K::DataMenu},
              {graph, K::GraphMenu},
              {copy, K::Always, place::GraphCopy},
              {analysis, K::AnalysisMenu},
              {tool, K::ToolMenu},
              {help, K::Always}};

    // The constructor's rows go through Add like any module's, so they get the same duplicate
    // check and ordering.
    auto add = [this](TVelmoraCommand k) -> TVelmoraCommand& { return Add(std::move(k)); };
    // Sets a separator line before the item, starting a new group in the menu.
    auto sep = [](TVelmoraCommand k) {
        k.Separator = true;
        return k;
    };
    using namespace place;

    // The main window's own commands; the modules add theirs in between.
    // File menu.
    Tool(add(Cmd(open, 1, cmd::SDFload, "標準時系列ファイル(*.sdf,*tsd)(&S)")), 11, "ファイルの読み込み",
         K::Always);
    // The menu item follows Print while the button follows FileButtons, so the two can differ for
    // the same command.
    Tool(add(sep(Cmd(file, FilePrint + 1, cmd::Print, "印刷(&P)", K::Print))), 12, "グラフの印刷",
         K::FileButtons);
    add(Cmd(file, FilePrint + 2, cmd::PrintPreview, "印刷プレビュー(&R)", K::PrintPreview));
    add(Cmd(file, FilePrint + 3, cmd::SaveGraph, "グラフの保存(&E)", K::SaveGraph));
    // Places are the group plus n: Close at 401 sorts after Save Graph at 303 and before the
    // graph-format items at 501 and 502.
    add(sep(Cmd(file, FileClose + 1, cmd::CloseFileCmd, "ファイルを閉じる(&C)", K::CloseFile)));
    add(sep(Cmd(file, FileGraphFormat + 1, cmd::LoadGraphFormatCmd, "グラフ様式の読み込み(&G)")));
    add(Cmd(file, FileGraphFormat + 2, cmd::SaveGraphFormatCmd, "グラフ様式の保存(&T)", K::SaveGraphFormat));
    add(sep(Cmd(file, FileExit + 1, cmd::ExitCmd, "終了(&Q)")));

    // Data menu.
    Tool(add(Cmd(data, DataFile + 1, cmd::HeaderInfo, "ファイル情報の表示(&H)", K::HeaderInfo)), 21,
         "ファイル情報の表示", K::FileButtons);

    // Graph menu.
    add(Cmd(copy, 1, cmd::CopyMetafile, "メタファイル(&M)")).PopupCaption = "メタファイルにコピー";
    // A non-empty PopupCaption also gives the command an entry in the chart's pop-up menu.
    add(Cmd(copy, 2, cmd::CopyBitmap, "ビットマップ(&B)")).PopupCaption = "ビットマップにコピー";
    // On while analysis results are shown.
    Tool(add(Cmd(graph, GraphResults + 1, cmd::RemoveResults, "解析結果の消去(&R)", K::ByWindow)), 33,
         "解析結果の消去", K::ByWindow);

    // Help menu: contents, the topics, the about box.
    Tool(add(Cmd(help, HelpContents + 1, cmd::HelpContents, "目次(&C)")), 51, "ヘルプ", K::Always);
    // The topics take places 201 to 208, between Contents at 101 and About at 901.
    add(Help(HelpTopics + 1, cmd::HelpHowToUse, "こんなこともできる(&K)", "HowToUse"));
    add(Help(HelpTopics + 2, cmd::HelpMenuFile, "ファイルについて(&F)", "Menu_File"));
    add(Help(HelpTopics + 3, cmd::HelpMenuData, "データについて(&D)", "Menu_Data"));
    add(Help(HelpTopics + 4, cmd::HelpManageGraph, "グラフの操作(&G)", "ManageGraph"));
    add(Help(HelpTopics + 5, cmd::HelpMenuAnalysis, "解析について(&A)", "Menu_Analysis"));
    add(Help(HelpTopics + 6, cmd::HelpMenuTool, "ツールについて(&T)", "Menu_Tool"));
    add(Help(HelpTopics + 7, cmd::HelpOutline, "本プログラムについて(&P)", "Outline"));
    add(Help(HelpTopics + 8, cmd::HelpHistory, "履歴(&H)", "history"));
    add(sep(Cmd(help, HelpAbout + 1, cmd::AboutCmd, "バージョン情報(&V)")));

    // Tool buttons of their own.
    {
        // Read when a file is taken in: pressed, the item and axis dialogs
        // run first. Its handler only keeps the pressed state.
        TVelmoraCommand& k = Tool(add(Cmd({}, 0, cmd::ToolButtonSetting, {})), 31,
                                  "ファイル読み込み時に必ず項目設定を行う", K::Always);
        // The button can stay pressed, and it starts pressed.
        k.Checkable = k.CheckedAtStart = true;
    }
    // The file navigator; the window shows it with several files.
    Tool(add(Cmd({}, 0, cmd::ToolButtonPreviousFile, {})), 61, "一つ前のファイルへ", K::ByWindow);
    // Rows without a menu take place 0 and an empty caption; only their tool buttons and hints are
    // shown.
    Tool(add(Cmd({}, 0, cmd::ToolButtonNextFile, {})), 62, "次のファイルへ", K::ByWindow);
}

// menus_ has nine entries here, so a row without a menu gets the key {9}. A row with a menu gets
// its key from core::MenuOrderKey, using the layout.
std::vector<int> TCommandTable::OrderKey(const TVelmoraCommand& c) const {
    // Commands without a menu item come after every menu's.
    if (c.Menu.empty()) return {static_cast<int>(menus_.size())};
    return core::MenuOrderKey(menus_, c.Menu, c.Place, c.Id);
}

TVelmoraCommand& TCommandTable::Add(TVelmoraCommand c) {
    // Checked before inserting, so a duplicate throws and leaves the table unchanged.
    if (Find(c.Id)) throw core::RangeError("Command " + c.Id + " added twice");
    return core::InsertInMenuOrder(commands_, std::move(c),
                                   [this](const TVelmoraCommand& k) { return OrderKey(k); });
}

TCommandTable TCommandTable::Unplugged() const {
    // The copy keeps the layout, the order, the tool slots and the roles. With no handlers, every
    // item and submenu reports disabled.
    TCommandTable t(*this);
    for (TVelmoraCommand& c : t.commands_)
        c.Handler = nullptr;
    return t;
}

const TVelmoraMenu* TCommandTable::FindMenu(const std::vector<std::string>& path) const {
    // Needs the whole path to be equal: {File} does not find {File, Open}. The pointer points into
    // menus_.
    auto it = std::find_if(menus_.begin(), menus_.end(), [&](const auto& m) { return m.Path == path; });
    return it == menus_.end() ? nullptr : &*it;
}

bool TCommandTable::Run(const std::string& id) const {
    const TVelmoraCommand* c = Find(id);
    // An unknown id and an unplugged one both give false.
    if (!c || !c->Handler) return false;
    // A copy: the handler may plug commands anew while it runs.
    const TVelmoraHandler h = c->Handler;
    h();
    return true;
}

bool TCommandTable::ItemEnabled(const TVelmoraCommand& c, const CommandEnabling& e) const {
    // Example: the header-info item stays off while FromFile is false, even when it is plugged.
    return c.Handler && EnabledBy(e, c.Enabling);
}

bool TCommandTable::ToolEnabled(const TVelmoraCommand& c, const CommandEnabling& e) const {
    return c.Handler && EnabledBy(e, c.ToolEnabling);
}

bool TCommandTable::MenuEnabled(const TVelmoraMenu& m, const CommandEnabling& e) const {
    if (!EnabledBy(e, m.Enabling)) return false;
    // A top-level menu depends on its rule alone. A submenu such as {File, Open} also needs some
    // plugged command whose path starts with its own, counting commands in deeper submenus.
    if (m.Path.size() < 2) return true;
    return std::any_of(commands_.begin(), commands_.end(), [&](const auto& c) {
        return c.Handler && c.Menu.size() >= m.Path.size() &&
               std::equal(m.Path.begin(), m.Path.end(), c.Menu.begin());
    });
}

std::vector<const TVelmoraCommand*> TCommandTable::ToolBar() const {
    std::vector<const TVelmoraCommand*> out;
    for (const auto& c : commands_)
        if (c.HasToolButton()) out.push_back(&c);
    // stable_sort keeps the menu order among buttons in the same slot.
    std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->ToolSlot < b->ToolSlot; });
    return out;
}

const TVelmoraCommand* TCommandTable::WithRole(TItemRole role) const {
    // None is excluded because it is the default that every row carries unless set; otherwise the
    // first row with the role is returned.
    if (role == TItemRole::None) return nullptr;
    for (const auto& c : commands_)
        if (c.Role == role) return &c;
    return nullptr;
}

} // namespace velmora
