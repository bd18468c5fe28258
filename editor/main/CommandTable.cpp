/*
 * Builds the main window's command table: the menu layout and its own rows in the constructor,
 * then every row that Add receives goes in menu order, and RunCommand drives the shared open
 * dialog and the handler of one row. MenuCommand, OpenCommand and the local Help and Separated
 * helpers only fill fields of a TEditorCommand. Add throws RangeError for a repeated id, and
 * OrderKey throws for a row with no menu; each row is ordered by a key derived from menus_, so the
 * layout must be set before any Add. RunCommand leaves its choices in the TDialogState it is
 * given, where later commands find them.
 */
#include "editor/main/CommandTable.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/MenuOrder.h"
#include "editor/main/CommandIds.h"

#include <algorithm>

namespace quillon {

const char* const kMenuFile = "ファイル(&F)";
const char* const kMenuConvert = "データ変換(&C)";
const char* const kMenuStations = "定点観測データ(&S)";
const char* const kMenuJMA = "気象庁(&M)";
const char* const kMenuJODC = "JODCデータ(&J)";
const char* const kMenuTextFiles = "Excel/テキストデータファイル(&C)";
const char* const kMenuTables = "表形式データ(&T)";
const char* const kMenuModels = "数値計算データ(&N)";
const char* const kMenuInstruments = "測器データ(&I)";
const char* const kMenuJFE = "JFEアドバンテック/旧アレック電子(&J)";
const char* const kMenuNortek = "Nortek(&N)";
const char* const kMenuRDI = "Teledyne RD Instruments(&T)";
const char* const kMenuTools = "ツール(&T)";
const char* const kMenuInfo = "情報(&I)";
const char* const kMenuHelp = "ヘルプ(&H)";

// Fills only id, menu path, place and caption; every other field keeps its default, so the row has
// no filter and no handler and is enabled once plugged.
TEditorCommand MenuCommand(std::vector<std::string> menu, int place, core::CommandId id,
                           std::string caption) {
    TEditorCommand c;
    c.Id = id.Name;
    c.Menu = std::move(menu);
    c.Place = place;
    c.Caption = std::move(caption);
    return c;
}

// Starts from MenuCommand and adds the open-dialog settings RunCommand reads; a non-empty filter
// is what makes RunCommand show the dialog.
TEditorCommand OpenCommand(std::vector<std::string> menu, int place, core::CommandId id, std::string caption,
                           std::string filter, TMultiSelect multi, TRememberFolder folder,
                           TFolderTiming timing, bool keepFileName) {
    TEditorCommand c = MenuCommand(std::move(menu), place, id, std::move(caption));
    c.Filter = std::move(filter);
    c.Multi = multi;
    c.Folder = folder;
    c.Timing = timing;
    c.KeepFileName = keepFileName;
    return c;
}

namespace {

// Help rows sit in the Help menu and carry their topic keyword in HelpTopic; no handler is set
// here.
TEditorCommand Help(int place, core::CommandId id, std::string caption, std::string topic) {
    TEditorCommand c = MenuCommand({kMenuHelp}, place, id, std::move(caption));
    c.HelpTopic = std::move(topic);
    return c;
}

// Takes the row by value and returns the copy with a separator line before it.
TEditorCommand Separated(TEditorCommand c) {
    c.Separator = true;
    return c;
}

} // namespace

TCommandTable::TCommandTable() {
    using namespace place;
    // Paths reused in the layout below: the conversion menu and its stations and instruments
    // submenus.
    const std::vector<std::string> conv{kMenuConvert}, stations{kMenuConvert, kMenuStations},
        inst{kMenuConvert, kMenuInstruments};

    // The menu layout: the menus in menu-bar order, the submenus at their
    // places in their parents.
    menus_ = {{{kMenuFile}},
              {conv},
              {stations, ConvertStations},
              {{kMenuConvert, kMenuStations, kMenuJMA}, StationsJMA},
              {{kMenuConvert, kMenuStations, kMenuJODC}, StationsJODC},
              {{kMenuConvert, kMenuTextFiles}, ConvertTextFiles},
              {{kMenuConvert, kMenuTables}, ConvertTables},
              {{kMenuConvert, kMenuModels}, ConvertModels},
              {inst, ConvertInstruments},
              {{kMenuConvert, kMenuInstruments, kMenuJFE}, InstrumentsJFE},
              {{kMenuConvert, kMenuInstruments, kMenuNortek}, InstrumentsNortek},
              {{kMenuConvert, kMenuInstruments, kMenuRDI}, InstrumentsRDI},
              {{kMenuTools}},
              {{kMenuInfo}},
              {{kMenuHelp}}};

    // The main window's own commands; the modules add theirs in between.
    Add(Separated(MenuCommand({kMenuFile}, FileExit + 1, cmd::Exit, "終了(&Q)")));

    // The RD Instruments importer is not part of the suite: its item keeps
    // its place, disabled.
    {
        // The item goes at place 1 of the RDI submenu, since the items of a submenu of their own
        // are placed from 1.
        TEditorCommand k =
            MenuCommand({kMenuConvert, kMenuInstruments, kMenuRDI}, 1, cmd::ConvertRdiAdcp, "ADCP(&A)");
        // Pluggable answers false for Never rows, so this item stays off whatever a module plugs.
        k.Enabling = TEditorEnabling::Never;
        Add(std::move(k));
    }

    // Help menu: contents, the topics, the about box and the history.
    Add(MenuCommand({kMenuHelp}, HelpContents + 1, cmd::HelpContents, "目次(&C)"));
    // Topics are numbered from HelpTopics + 1, after the contents item at HelpContents + 1; the
    // last argument is the keyword kept in HelpTopic.
    Add(Help(HelpTopics + 1, cmd::HelpAboutProgram, "本プログラムについて(&Q)", "Outline"));
    Add(Help(HelpTopics + 2, cmd::HelpWhatElse, "こんなこともできる(&V)", "VariousWork"));
    Add(Help(HelpTopics + 3, cmd::HelpDragAndDrop, "ドラッグ＆ドロップによるファイル処理(&F)",
             "DragAndDrop"));
    Add(Help(HelpTopics + 4, cmd::HelpSdfEditing, "SDFファイルの編集(&S)", "EditFile"));
    Add(Help(HelpTopics + 5, cmd::HelpConversion, "データ変換(&D)", "Menu_DataTrans"));
    Add(Help(HelpTopics + 6, cmd::HelpTables, "表データ(&T)", "TableData"));
    Add(Help(HelpTopics + 7, cmd::HelpInstruments, "測器データ(&I)", "Instruments"));
    Add(Help(HelpTopics + 8, cmd::HelpTools, "ツール(&T)", "Menu_Tool"));
    Add(Help(HelpTopics + 9, cmd::HelpSites, "位置情報(&P)", "Menu_Information"));
    // The about box opens the group at HelpAbout with a separator line, and the history follows it
    // at HelpAbout + 2.
    Add(Separated(MenuCommand({kMenuHelp}, HelpAbout + 1, cmd::AboutBox, "バージョン情報(&V)")));
    Add(Help(HelpAbout + 2, cmd::HelpHistory, "履歴(&H)", "history"));
}

// Rejects a row without a menu path, then leaves ordering to MenuOrderKey, which works from the
// layout in menus_ and the row's path, place and id.
std::vector<int> TCommandTable::OrderKey(const TEditorCommand& c) const {
    if (c.Menu.empty()) throw core::RangeError("No menu for command " + c.Id);
    return core::MenuOrderKey(menus_, c.Menu, c.Place, c.Id);
}

TEditorCommand& TCommandTable::Add(TEditorCommand c) {
    // The duplicate check comes first, so a repeated id fails before anything is inserted; the key
    // lambda captures this, so each comparison sees the current layout.
    if (Find(c.Id)) throw core::RangeError("Command " + c.Id + " added twice");
    return core::InsertInMenuOrder(commands_, std::move(c),
                                   [this](const TEditorCommand& k) { return OrderKey(k); });
}

TCommandTable TCommandTable::Unplugged() const {
    // Copies the whole table, layout included, and clears each handler in the copy only.
    TCommandTable t(*this);
    for (TEditorCommand& c : t.commands_)
        c.Handler = nullptr;
    return t;
}

bool TCommandTable::Pluggable(const TEditorCommand& c) const {
    // Only rows marked Never are refused; every other row may take a handler.
    return c.Enabling != TEditorEnabling::Never;
}

bool RunCommand(const TEditorCommand& cmd, TDialogState& dialogs, const TFileChooser& choose) {
    // An unplugged row does nothing and reports false, the same answer a cancel gives.
    if (!cmd.Handler) return false;
    // An empty SaveFilter leaves the output dialog's filter as the previous command set it.
    if (!cmd.SaveFilter.empty()) dialogs.SaveFilter = cmd.SaveFilter;
    // Holds dialogs by reference and a copy of the row's Folder; OpenOnly moves only the open
    // dialog's folder, OpenAndSave the output dialog's too. The context also hands it to the
    // handler to call per file.
    auto remember = [&dialogs, folder = cmd.Folder](const std::string& file) {
        if (folder == TRememberFolder::None) return;
        const std::string dir = core::ExtractFileDir(file);
        dialogs.InitialDir = dir;
        if (folder == TRememberFolder::OpenAndSave) dialogs.SaveInitialDir = dir;
    };
    // Files starts empty; for a row without a filter the handler gets it empty.
    TCommandContext ctx{{}, dialogs, remember};
    if (!cmd.Filter.empty()) {
        dialogs.Filter = cmd.Filter;
        // AsBefore keeps the dialog's last multiple-selection setting; Single and Multi set it.
        if (cmd.Multi != TMultiSelect::AsBefore) dialogs.MultiSelect = cmd.Multi == TMultiSelect::Multi;
        // Unless the row keeps it, the previous file name is cleared so the dialog proposes none.
        if (!cmd.KeepFileName) dialogs.FileName.clear();
        // A cancel, or a dialog returning no files, ends the command with false before the
        // handler; the dialog settings made above stay changed.
        if (!choose(dialogs, ctx.Files) || ctx.Files.empty()) return false;
        // The dialog shows the chosen name next time (the settings keep it).
        dialogs.FileName = ctx.Files.front();
        // The folder is taken from the last chosen file; for example, files a/x and b/y make
        // InitialDir b.
        if (cmd.Timing == TFolderTiming::BeforeHandler) remember(ctx.Files.back());
    }
    cmd.Handler(ctx);
    // Runs only while the context still holds files, so a handler that empties Files skips it;
    // ByHandler rows pass both steps untouched.
    if (!ctx.Files.empty() && cmd.Timing == TFolderTiming::AfterHandler) remember(ctx.Files.back());
    return true;
}

} // namespace quillon
