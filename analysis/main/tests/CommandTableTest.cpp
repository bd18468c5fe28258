// Velmora9's command table without widgets: rows, plugging, the enabling
// rules of items, buttons and menus, the tool-bar order and the help topics.
#include "analysis/main/CommandTable.h"

#include "core/Errors.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmora;

namespace {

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

TEST(VelmoraCommandTable, EveryCommandOnceSomewhereAndNonePlugged) {
    TCommandTable t;
    std::set<std::string> ids;
    for (const TVelmoraCommand& c : t.Commands()) {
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
    EXPECT_EQ(t.Find("Nope"), nullptr);
    EXPECT_THROW(t.Plug("Nope", [] {}), core::RangeError);
}

TEST(VelmoraCommandTable, HelpTopicsInMenuOrderBeforeTheAboutBox) {
    TCommandTable t;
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

TEST(VelmoraCommandTable, ACommandWithoutHandlerIsOffWhateverItsRule) {
    TCommandTable t;
    const CommandEnabling on = WithFile();
    const TVelmoraCommand& print = *t.Find("Print");
    EXPECT_FALSE(t.ItemEnabled(print, on));
    EXPECT_FALSE(t.ToolEnabled(print, on));
    int runs = 0;
    EXPECT_FALSE(t.Run("Print"));
    t.Plug("Print", [&] { ++runs; });
    EXPECT_TRUE(t.Run("Print"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.ItemEnabled(print, on));
    EXPECT_TRUE(t.ToolEnabled(print, on));
    EXPECT_FALSE(t.ItemEnabled(print, EnablingFor({})));
    EXPECT_FALSE(t.ToolEnabled(print, EnablingFor({})));
}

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
    for (const Case& c : cases) {
        TCommandTable t;
        t.Plug(c.id, [] {});
        const TVelmoraCommand& k = *t.Find(c.id);
        EXPECT_EQ(k.HasMenuItem() && t.ItemEnabled(k, EnablingFor({})), c.itemWithout) << c.id;
        EXPECT_EQ(k.HasMenuItem() && t.ItemEnabled(k, WithFile()), c.itemWith) << c.id;
        EXPECT_EQ(k.HasToolButton() && t.ToolEnabled(k, EnablingFor({})), c.toolWithout) << c.id;
        EXPECT_EQ(k.HasToolButton() && t.ToolEnabled(k, WithFile()), c.toolWith) << c.id;
    }
}

TEST(VelmoraCommandTable, ASubmenuNeedsAPluggedCommandTopMenusOnlyTheirRule) {
    TCommandTable t;
    const TVelmoraMenu& save = *t.FindMenu({kMenuFile, kMenuSaveData});
    const TVelmoraMenu& data = *t.FindMenu({kMenuData});
    EXPECT_FALSE(t.MenuEnabled(save, WithFile()));
    EXPECT_TRUE(t.MenuEnabled(data, WithFile())); // a top menu with nothing plugged in it
    EXPECT_FALSE(t.MenuEnabled(data, EnablingFor({})));
    t.Plug("SaveCSV", [] {});
    EXPECT_TRUE(t.MenuEnabled(save, WithFile()));
    EXPECT_FALSE(t.MenuEnabled(save, EnablingFor({})));
}

TEST(VelmoraCommandTable, ToolBarInSlotOrder) {
    TCommandTable t;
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

} // namespace
