// Quillon5's command table: its rows as the program has them once every
// module has added its commands (taken without handlers), plugging, the
// open dialogs the rows set up; and how a module's command takes its place.
#include "editor/main/CommandTable.h"

#include "core/Errors.h"
#include "core/Prompt.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/testing/ProgramCommands.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace quillon;

namespace {

// The program's table, every module's commands added, none plugged.
TCommandTable ProgramTable() {
    // Returns the table by value, so each test works on its own TCommandTable and Plug calls made
    // in one test stay in that test.
    return quillontest::ProgramCommands();
}

// A file dialog double: records what it was shown and answers from a script.
struct FakeDialog {
    // Every TDialogState handed to the chooser, in call order. Tests read back() for the latest
    // dialog, and size() to prove that no dialog was opened.
    std::vector<TDialogState> shown;
    // The file list copied into the caller's vector on each call that is not cancelled. It is
    // reused across calls until a test changes it.
    std::vector<std::string> answer;
    // When true, the chooser returns false and leaves the output vector untouched. RunCommand
    // treats this as the user cancelling.
    bool cancel = false;
    // The lambda captures this, so the FakeDialog must outlive every RunCommand that receives it.
    // Members are read at call time, so changes made after Chooser() still apply.
    TFileChooser Chooser() {
        return [this](const TDialogState& d, std::vector<std::string>& files) {
            // The state is recorded before the cancel check, so a cancelled dialog still counts in
            // shown.
            shown.push_back(d);
            if (cancel) return false;
            files = answer;
            return true;
        };
    }
};

// Each Id must be new to the set, because insert's second is false on a duplicate. No row may have
// a handler yet, and each must sit in a menu. The test then spot-checks some ids, a caption and a
// help topic. Plugging an id the table lacks must throw RangeError rather than be ignored.
TEST(CommandTable, HoldsEveryMenuCommandOnceAndNoneIsPlugged) {
    TCommandTable t = ProgramTable();
    std::set<std::string> ids;
    for (const auto& c : t.Commands()) {
        EXPECT_TRUE(ids.insert(c.Id).second) << c.Id;
        EXPECT_FALSE(c.Handler) << c.Id;
        EXPECT_FALSE(c.Menu.empty()) << c.Id;
    }
    for (const char* id : {"SdfHeaderInfo", "JoinFiles", "ConvertJmaWeather", "ConvertJodcCurrentMeter",
                           "ConvertTimedCsv", "ConvertYearDayTable", "ConvertCadmasSurf", "ConvertWaveHunter",
                           "ConvertOtherInfinity", "ConvertNortekVectrino", "ConvertAdcpTable",
                           "ConvertRdiAdcp", "PairRepeated", "SiteList", "HelpContents", "HelpHistory"})
        EXPECT_NE(t.Find(id), nullptr) << id;
    EXPECT_EQ(t.Find("ConvertJodcCurrentMeter")->Caption, "流速計データ(&C)");
    EXPECT_EQ(t.Find("HelpSites")->HelpTopic, "Menu_Information");
    EXPECT_THROW(t.Plug(core::CommandId{"Nope"}, [](TCommandContext&) {}), core::RangeError);
}

// Every row of the started program has its handler, but those kept in
// place for a module this build does not have; no count to keep up.
TEST(CommandTable, EveryCommandIsPluggedByItsModule) {
    // The table after the modules have plugged their handlers. A row has a handler exactly when
    // its Enabling is not Never, so a Never row stands for a module that this build lacks.
    const TCommandTable t = quillontest::StartedProgramCommands();
    // Without this guard, an empty table would pass the loop below with no checks made.
    ASSERT_FALSE(t.Commands().empty());
    for (const auto& c : t.Commands())
        EXPECT_EQ(static_cast<bool>(c.Handler), c.Enabling != TEditorEnabling::Never) << c.Id;
}

// A handler usually makes a command enabled. ConvertRdiAdcp stays disabled even when plugged, so
// Enabled depends on the row's enabling rule as well as on its handler.
TEST(CommandTable, PluggingEnablesExceptTheRDInstrumentsSubmenu) {
    TCommandTable t = ProgramTable();
    EXPECT_FALSE(t.Enabled("ConvertKyowaDL2"));
    t.Plug(core::CommandId{"ConvertKyowaDL2"}, [](TCommandContext&) {});
    EXPECT_TRUE(t.Enabled("ConvertKyowaDL2"));
    t.Plug(core::CommandId{"ConvertRdiAdcp"}, [](TCommandContext&) {});
    EXPECT_FALSE(t.Enabled("ConvertRdiAdcp"));
}

// One table and one dialog state serve four commands in turn, so each step starts from the folders
// the step before left. Each command brings its own settings: the filter, multi-select, whether
// FileName is cleared, and which of InitialDir and SaveInitialDir take the chosen file's folder.
TEST(RunCommand, SetsTheDialogRemembersTheFolderAndCallsTheHandler) {
    TCommandTable t = ProgramTable();
    std::vector<std::string> got;
    auto record = [&](TCommandContext& ctx) { got = ctx.Files; };
    for (const char* id :
         {"ConvertMdsMkV", "ConvertJodcCurrentMeter", "ConvertJodcCoastalWeather", "ConvertTimedCsv"})
        t.Plug(core::CommandId{id}, record);
    TDialogState d;
    d.FileName = "/old/file.txt";
    d.InitialDir = "/old";
    d.SaveInitialDir = "/oldsave";
    FakeDialog dlg;

    dlg.answer = {"/in/x.RAW"};
    // For ConvertMdsMkV, the choice "/in/x.RAW" gives the folder "/in", and the handler receives
    // exactly the chosen list.
    ASSERT_TRUE(RunCommand(*t.Find("ConvertMdsMkV"), d, dlg.Chooser()));
    EXPECT_EQ(dlg.shown.back().Filter, "MDS-MkV raw files (*.raw)|*.RAW");
    EXPECT_FALSE(dlg.shown.back().MultiSelect);
    EXPECT_EQ(dlg.shown.back().FileName, ""); // cleared before the dialog
    EXPECT_EQ(got, dlg.answer);
    EXPECT_EQ(d.InitialDir, "/in"); // both dialogs
    EXPECT_EQ(d.SaveInitialDir, "/in");

    // The current-meter command keeps the file name, selects several, remembers the open folder only.
    d.FileName = "/in/keep.txt";
    dlg.answer = {"/jodc/a.txt", "/jodc/b.txt"};
    ASSERT_TRUE(RunCommand(*t.Find("ConvertJodcCurrentMeter"), d, dlg.Chooser()));
    EXPECT_EQ(dlg.shown.back().FileName, "/in/keep.txt");
    EXPECT_TRUE(dlg.shown.back().MultiSelect);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(d.InitialDir, "/jodc");
    // SaveInitialDir is still "/in" from the first step, because this command remembers the open
    // folder only.
    EXPECT_EQ(d.SaveInitialDir, "/in");

    // The coastal-weather command remembers no folder.
    dlg.answer = {"/coast/c.txt"};
    ASSERT_TRUE(RunCommand(*t.Find("ConvertJodcCoastalWeather"), d, dlg.Chooser()));
    // Still "/jodc" from the step before, although the chosen file lies in "/coast".
    EXPECT_EQ(d.InitialDir, "/jodc");

    // Cancel ends the command quietly.
    got.clear();
    dlg.cancel = true;
    // RunCommand returns false, the handler never runs (got stays empty) and no folder is updated.
    EXPECT_FALSE(RunCommand(*t.Find("ConvertTimedCsv"), d, dlg.Chooser()));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(d.InitialDir, "/jodc");
    // An unplugged command shows no dialog.
    const auto before = dlg.shown.size();
    EXPECT_FALSE(RunCommand(*t.Find("ConvertKyowaDL2"), d, dlg.Chooser()));
    EXPECT_EQ(dlg.shown.size(), before);
}

// Three timings of remembering the folder, from d.InitialDir starting at "/start". ConvertMdsMkV
// sets the folder before its handler, so the handler sees "/a". ConvertCompactWH sets it after, so
// its handler still sees "/a" and d becomes "/b" once it returns. ConvertNortekVectrino leaves it
// to the handler, once for each file.
TEST(RunCommand, FolderTimingBeforeAfterAndPerFile) {
    TCommandTable t = ProgramTable();
    TDialogState d;
    d.InitialDir = "/start";
    std::vector<std::string> seen;
    t.Plug(core::CommandId{"ConvertMdsMkV"},
           [&](TCommandContext& ctx) { seen.push_back(ctx.Dialogs.InitialDir); });
    t.Plug(core::CommandId{"ConvertCompactWH"},
           [&](TCommandContext& ctx) { seen.push_back(ctx.Dialogs.InitialDir); });
    // RememberFolder is called for each file, so the folder follows the files handled: "/c", then
    // "/d". The break at "stop" means "/e" is never remembered.
    t.Plug(core::CommandId{"ConvertNortekVectrino"}, [&](TCommandContext& ctx) {
        for (const auto& f : ctx.Files) {
            ctx.RememberFolder(f);
            seen.push_back(ctx.Dialogs.InitialDir);
            if (f.find("stop") != std::string::npos) break;
        }
    });
    FakeDialog dlg;
    dlg.answer = {"/a/x.raw"};
    RunCommand(*t.Find("ConvertMdsMkV"), d, dlg.Chooser());
    dlg.answer = {"/b/x.raw"};
    RunCommand(*t.Find("ConvertCompactWH"), d, dlg.Chooser());
    EXPECT_EQ(d.InitialDir, "/b");
    dlg.answer = {"/c/1.hdr", "/d/stop.hdr", "/e/3.hdr"};
    RunCommand(*t.Find("ConvertNortekVectrino"), d, dlg.Chooser());
    EXPECT_EQ(seen, (std::vector<std::string>{"/a", "/a", "/c", "/d"}));
    // ctx.Dialogs writes straight into d, and RememberFolder set both the open and the save folder
    // here.
    EXPECT_EQ(d.InitialDir, "/d");
    EXPECT_EQ(d.SaveInitialDir, "/d");
}

// MergeChannels opens no chooser and runs its handler with an empty file list. RunCommand still
// writes the row's save filter into the dialog state.
TEST(RunCommand, CombineSetsTheFiltersWithoutADialog) {
    TCommandTable t = ProgramTable();
    bool ran = false;
    t.Plug(core::CommandId{"MergeChannels"}, [&](TCommandContext& ctx) { ran = ctx.Files.empty(); });
    TDialogState d;
    FakeDialog dlg;
    ASSERT_TRUE(RunCommand(*t.Find("MergeChannels"), d, dlg.Chooser()));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dlg.shown.empty());
    EXPECT_EQ(d.SaveFilter, "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd");
}

// Starting from a bare table, three module commands are added in an order unlike their places.
// Commands() lists them by menu position, not by when they were added. They sit between Exit and
// ConvertRdiAdcp, and the nested item falls at the Nortek submenu's place among the instruments
// items.
TEST(CommandTable, AModulesCommandTakesItsPlaceAndIsRefusedTwiceOrOutsideTheMenus) {
    TCommandTable t;
    const std::size_t own = t.Commands().size();
    const core::CommandId second{"Second"}, first{"First"}, nested{"Nested"}, nowhere{"Nowhere"};
    const std::vector<std::string> inst{kMenuConvert, kMenuInstruments};
    t.Add(MenuCommand(inst, place::InstrumentsOther + 2, second, "second"));
    // OpenCommand also carries the filter, the multi-select choice and the folder rule. Find
    // returns them unchanged below, and the row still has no handler.
    t.Add(OpenCommand(inst, place::InstrumentsFirst + 1, first, "first", "F|*.f", TMultiSelect::Multi,
                      TRememberFolder::OpenOnly));
    // A submenu's items sit at the submenu's place among its parent's.
    t.Add(MenuCommand({kMenuConvert, kMenuInstruments, kMenuNortek}, 1, nested, "nested"));
    std::vector<std::string> order;
    for (const TEditorCommand& c : t.Commands())
        order.push_back(c.Id);
    // Between the file menu's exit and the RD Instruments item, the help menu last.
    const std::vector<std::string> expected{"Exit",   "First",          "Nested",
                                            "Second", "ConvertRdiAdcp", "HelpContents"};
    // Only the first six rows are compared; the help rows follow, and the last must be
    // HelpHistory.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6), expected);
    EXPECT_EQ(order.back(), "HelpHistory");
    EXPECT_EQ(t.Find("First")->Filter, "F|*.f");
    EXPECT_EQ(t.Find("First")->Folder, TRememberFolder::OpenOnly);
    EXPECT_FALSE(t.Find("First")->Handler);

    // Four refused cases: a duplicate id, a top menu not in the layout, an unknown submenu under a
    // known menu, and an empty path. Each throws RangeError.
    EXPECT_THROW(t.Add(MenuCommand(inst, 1, first, "again")), core::RangeError);
    EXPECT_THROW(t.Add(MenuCommand({"無い(&N)"}, 1, nowhere, "nowhere")), core::RangeError);
    EXPECT_THROW(t.Add(MenuCommand({kMenuConvert, "無い(&N)"}, 1, nowhere, "nowhere")), core::RangeError);
    EXPECT_THROW(t.Add(MenuCommand({}, 1, nowhere, "no menu")), core::RangeError);
    // own + 3 counts only the three accepted Add calls, so none of the refused ones left a row
    // behind.
    EXPECT_EQ(t.Commands().size(), own + 3);
}

// A fresh TCommandTable holds only these fourteen rows, in this order. The loop then checks that
// the menu layout forms a tree. Each menu whose path has two or more captions must find its
// parent, which is that path without its last caption, among the menus.
TEST(CommandTable, TheMainWindowKeepsItsOwnCommandsAndTheLayoutOnly) {
    TCommandTable t;
    std::vector<std::string> ids;
    for (const TEditorCommand& c : t.Commands())
        ids.push_back(c.Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"Exit", "ConvertRdiAdcp", "HelpContents", "HelpAboutProgram",
                                             "HelpWhatElse", "HelpDragAndDrop", "HelpSdfEditing",
                                             "HelpConversion", "HelpTables", "HelpInstruments", "HelpTools",
                                             "HelpSites", "AboutBox", "HelpHistory"}));
    // Every menu of the layout is found below its parent.
    for (const TEditorMenu& m : t.Menus()) {
        // A top-level menu has a path of one caption and no parent to find, so it is skipped.
        if (m.Path.size() < 2) continue;
        const std::vector<std::string> parent(m.Path.begin(), m.Path.end() - 1);
        EXPECT_TRUE(std::any_of(t.Menus().begin(), t.Menus().end(), [&](const auto& p) {
            return p.Path == parent;
        })) << m.Path.back();
    }
}

} // namespace
