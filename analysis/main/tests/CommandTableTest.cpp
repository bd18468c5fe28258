// Velmora9's command table: rows, plugging, the enabling rules of items,
// buttons and menus, the tool-bar order and the help topics, on the table
// as the program has it once every module has added its commands (taken
// without handlers); and how a module's command takes its place.
#include "analysis/main/CommandTable.h"

#include "analysis/main/testing/VelmoraInTempDir.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace velmora;

namespace {

// The program's table, every module's commands added, none plugged.
TCommandTable ProgramTable() {
    // The table is built once, on the first call, from a program set up in a temporary directory
    // that lives only inside the lambda. Each call returns a copy of the static, so a test that
    // plugs handlers leaves every other test's table unplugged.
    static const TCommandTable rows = [] {
        velmoratest::VelmoraInTempDir v("command-table");
        return v.app.Commands.Unplugged();
    }();
    return rows;
}

// Describes one loaded file read from disk: one burst of 100 samples at DT 1, the only file of its
// set. `EnablingFor({})` serves as the no-file state in the tests below.
CommandEnabling WithFile() {
    LoadedFileState s;
    s.Loaded = true;
    s.Iteration = 1;
    s.FromFile = true;
    s.NumFile = 1;
    s.NS = 100;
    s.DT = 1;
    return EnablingFor(s);
}

// Checks each row for a unique id, no handler, and at least one place (menu item, tool button or
// pop-up item). A menu item must also have a caption and a menu that exists, and a tool button
// must have a hint.
TEST(VelmoraCommandTable, EveryCommandOnceSomewhereAndNonePlugged) {
    TCommandTable t = ProgramTable();
    std::set<std::string> ids;
    for (const TVelmoraCommand& c : t.Commands()) {
        // `set::insert` reports false in `.second` for an id already seen, so a repeated row fails
        // here under its own id.
        EXPECT_TRUE(ids.insert(c.Id).second) << c.Id;
        EXPECT_FALSE(c.Handler) << c.Id;
        EXPECT_TRUE(c.HasMenuItem() || c.HasToolButton() || c.HasPopupItem()) << c.Id;
        if (c.HasMenuItem()) {
            EXPECT_FALSE(c.Caption.empty()) << c.Id;
            EXPECT_NE(t.FindMenu(c.Menu), nullptr) << c.Id;
        }
        if (c.HasToolButton()) {
            EXPECT_FALSE(c.ToolHint.empty()) << c.Id;
        }
    }
    EXPECT_EQ(t.Find("SpectrumCmd")->Caption, "スペクトル解析(&S)");
    EXPECT_EQ(t.Find("SaveSDF")->ToolHint, "グラフの保存");
    EXPECT_EQ(t.Find("CopyBitmap")->PopupCaption, "ビットマップにコピー");
    // An unknown id is not found, and plugging it throws instead of adding a row.
    EXPECT_EQ(t.Find("Nope"), nullptr);
    EXPECT_THROW(t.Plug(core::CommandId{"Nope"}, [] {}), core::RangeError);
}

// Help topics are gathered in table order, so their positions follow the menus. The about command
// must sit fifth from the end and carry a separator.
TEST(VelmoraCommandTable, HelpTopicsInMenuOrderBeforeTheAboutBox) {
    TCommandTable t = ProgramTable();
    std::vector<std::pair<std::string, std::string>> topics;
    for (const TVelmoraCommand& c : t.Commands())
        if (!c.HelpTopic.empty()) topics.emplace_back(c.Caption, c.HelpTopic);
    ASSERT_EQ(topics.size(), 8u);
    EXPECT_EQ(topics[0].second, "HowToUse");
    EXPECT_EQ(topics[3], (std::pair<std::string, std::string>{"グラフの操作(&G)", "ManageGraph"}));
    EXPECT_EQ(topics[7].second, "history");
    const auto& all = t.Commands();
    EXPECT_EQ(all[all.size() - 5].Id, "AboutCmd"); // then the own buttons and the pop-up entry
    EXPECT_TRUE(all[all.size() - 5].Separator);
}

// The handler comes before the rule: unplugged, Print is off even with a file, and `Run` returns
// false without calling anything. Plugged, `Run` calls the handler exactly once and the rule
// decides again, turning the command off when no file is loaded.
TEST(VelmoraCommandTable, ACommandWithoutHandlerIsOffWhateverItsRule) {
    TCommandTable t = ProgramTable();
    const CommandEnabling on = WithFile();
    const TVelmoraCommand& print = *t.Find("Print");
    EXPECT_FALSE(t.ItemEnabled(print, on));
    EXPECT_FALSE(t.ToolEnabled(print, on));
    int runs = 0;
    EXPECT_FALSE(t.Run("Print"));
    t.Plug(core::CommandId{"Print"}, [&] { ++runs; });
    EXPECT_TRUE(t.Run("Print"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.ItemEnabled(print, on));
    EXPECT_TRUE(t.ToolEnabled(print, on));
    EXPECT_FALSE(t.ItemEnabled(print, EnablingFor({})));
    EXPECT_FALSE(t.ToolEnabled(print, EnablingFor({})));
}

// Each row gives the expected state of the menu item and of the tool button, without a file and
// with the one-burst file.
TEST(VelmoraCommandTable, RulesOfItemsAndButtonsFollowTheLoadedFile) {
    struct Case {
        const char* id;
        bool itemWithout, itemWith, toolWithout, toolWith;
    };
    // Plugged; without a file and with a one-burst file of 100 s.
    const Case cases[] = {
        {"SDFload", true, true, true, true},
        {"CloseFileCmd", false, true, false, false},
        {"HeaderInfo", false, true, false, true},
        {"ItemSet", true, true, false, true},
        {"MonthlyAnaCmd", false, false, false, false},
        {"ContAnaCmd", false, false, false, false},
        {"RemoveResults", false, false, false, false},
        {"SaveTSD", false, true, false, false},
        {"ToolButtonSetting", false, false, true, true},
    };
    // Each case starts from a fresh copy, so only the command under test is plugged.
    for (const Case& c : cases) {
        TCommandTable t = ProgramTable();
        t.Plug(core::CommandId{c.id}, [] {});
        const TVelmoraCommand& k = *t.Find(c.id);
        // The `&&` makes a command without a menu item read as off. A false column therefore
        // covers both a missing place and a rule that refuses.
        EXPECT_EQ(k.HasMenuItem() && t.ItemEnabled(k, EnablingFor({})), c.itemWithout) << c.id;
        EXPECT_EQ(k.HasMenuItem() && t.ItemEnabled(k, WithFile()), c.itemWith) << c.id;
        EXPECT_EQ(k.HasToolButton() && t.ToolEnabled(k, EnablingFor({})), c.toolWithout) << c.id;
        EXPECT_EQ(k.HasToolButton() && t.ToolEnabled(k, WithFile()), c.toolWith) << c.id;
    }
}

// A submenu stays off until a command inside it is plugged, and then it still follows its rule. A
// top menu follows only its rule, with nothing plugged in it.
TEST(VelmoraCommandTable, ASubmenuNeedsAPluggedCommandTopMenusOnlyTheirRule) {
    TCommandTable t = ProgramTable();
    const TVelmoraMenu& save = *t.FindMenu({kMenuFile, kMenuSaveData});
    const TVelmoraMenu& data = *t.FindMenu({kMenuData});
    EXPECT_FALSE(t.MenuEnabled(save, WithFile()));
    EXPECT_TRUE(t.MenuEnabled(data, WithFile())); // a top menu with nothing plugged in it
    EXPECT_FALSE(t.MenuEnabled(data, EnablingFor({})));
    t.Plug(core::CommandId{"SaveCSV"}, [] {});
    EXPECT_TRUE(t.MenuEnabled(save, WithFile()));
    EXPECT_FALSE(t.MenuEnabled(save, EnablingFor({})));
}

// `ToolBar()` yields the buttons in slot order, which is not their table order.
TEST(VelmoraCommandTable, ToolBarInSlotOrder) {
    TCommandTable t = ProgramTable();
    std::vector<std::string> ids;
    for (const TVelmoraCommand* c : t.ToolBar())
        ids.push_back(c->Id);
    const std::vector<std::string> expected = {
        "SDFload",           "Print",          "SaveSDF",           "HeaderInfo",
        "EditDataCmd",       "SearchCmd",      "ToolButtonSetting", "ItemSet",
        "RemoveResults",     "SetCalItemsCmd", "VectorDisplay",     "BasicStat",
        "SpectrumCmd",       "SmoothingCmd",   "HelpContents",      "ToolButtonPreviousFile",
        "ToolButtonNextFile"};
    EXPECT_EQ(ids, expected);
}

// A default-built table starts with its own rows, counted in `own`. Added commands are placed by
// their place value, not by the order of the `Add` calls: Second (+2) is added first, yet First
// (+1) comes before it.
TEST(VelmoraCommandTable, AModulesCommandTakesItsPlaceAndIsRefusedTwiceOrOutsideTheMenus) {
    TCommandTable t;
    const std::size_t own = t.Commands().size();
    const core::CommandId second{"Second"}, first{"First"}, nowhere{"Nowhere"};
    t.Add(MenuCommand({kMenuAnalysis}, place::AnalysisSeries + 2, second, "second"));
    t.Add(
        WithToolButton(MenuCommand({kMenuAnalysis}, place::AnalysisSeries + 1, first, "first"), 44, "first"));
    std::vector<std::string> analysis;
    for (const TVelmoraCommand& c : t.Commands())
        if (!c.Menu.empty() && c.Menu.front() == kMenuAnalysis) analysis.push_back(c.Id);
    EXPECT_EQ(analysis, (std::vector<std::string>{"First", "Second"}));
    // Between the graph menu's items and the help menu's.
    const auto& all = t.Commands();
    const auto at = std::find_if(all.begin(), all.end(), [](const auto& c) { return c.Id == "First"; });
    ASSERT_NE(at, all.end());
    EXPECT_EQ((at - 1)->Id, "RemoveResults");
    // Two past First, because Second sits between them.
    EXPECT_EQ((at + 2)->Id, "HelpContents");
    // Adding a tool button gives the command the file-buttons enabling key.
    EXPECT_EQ(t.Find("First")->ToolEnabling, TEnablingKey::FileButtons);
    // A repeated id and a menu not in the table are both refused.
    EXPECT_THROW(t.Add(MenuCommand({kMenuAnalysis}, 1, first, "again")), core::RangeError);
    EXPECT_THROW(t.Add(MenuCommand({"無い(&N)"}, 1, nowhere, "nowhere")), core::RangeError);
    // Only the two accepted commands were added, so a refused `Add` leaves no row behind.
    EXPECT_EQ(t.Commands().size(), own + 2);
}

} // namespace
