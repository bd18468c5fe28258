// The burst-means template in a started Quillon5, which lists it as it lists
// every module: its menu item runs the main window's open dialog, then
// writes each chosen file's table and says what it wrote.
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "editor/template/BurstMeans/BurstMeans.h"

#include <QAction>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(BurstMeansCommand, TheMenuItemWritesTheTableOfEachChosenFileAndSaysWhatItWrote) {
    testfiles::TempDir dir("burst_means_cmd");
    core::ScriptedPrompter prompter;
    AppServices services;
    services.ProgramDir = dir.Path("");
    services.SettingsDir = dir.Path("");
    services.Prompter = &prompter;
    Quillon5App app(services);
    testfiles::Series s;
    s.Iteration = 2;
    const std::string file = dir.Path("two.sdf");
    testfiles::WriteSeries(file, s);
    std::string filter;
    app.Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        filter = d.Filter;
        files = {file, dir.Path("missing.sdf")};
        return true;
    };
    app.Form1->UpdateMenus();
    QAction* item = app.Form1->Action("BurstMeansCmd");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_NE(filter.find("*.sdf"), std::string::npos);
    const std::string out = burstmeans::OutputFor(file);
    EXPECT_TRUE(std::filesystem::exists(out));
    // One message per file: what was written, then the file that did not read.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "出力ファイルに2バーストを保存しました。\n" + out);
    EXPECT_NE(prompter.shown[1].text.find("missing.sdf"), std::string::npos) << prompter.shown[1].text;
}

} // namespace
