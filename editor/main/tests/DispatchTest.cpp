/*
 * Tests for RouteDroppedFiles and the command-line helpers. A Recorder builds a TDropRoutes whose
 * callbacks log each call as a line of text, so a test compares that log with the expected
 * sequence and checks the ScriptedPrompter for the boxes shown. Dropped files are taken in order
 * and routed by extension: .sdf in either case goes to EditFile, and .raw goes to identification
 * and then to the reader of the reported family. Other names, such as .h10, .txt or no extension,
 * go to the WaveHunter reader. An unknown model, an absent route or a thrown error ends in a box,
 * and the next file is still taken.
 */
#include "editor/main/Dispatch.h"

#include "core/Errors.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

// Records every call of every route, in order.
struct Recorder {
    // The value EditFile reports back. Setting it to mrCancel shows that the command line then
    // leaves the folder unchanged.
    std::vector<std::string> calls;
    int editResult = core::mrOk;
    // The model that identification reports. It defaults to CWH, so a .raw file reaches the
    // CompactWH reader unless a test changes it.
    TJFEModel model = TJFEModel::CWH;

    TDropRoutes Routes() {
        TDropRoutes r;
        r.EditFile = [this](const std::string& f) {
            calls.push_back("EditFile " + f);
            return editResult;
        };
        r.WaveHunterLoadHeader = [this](const std::string& f) { calls.push_back("WaveHunter " + f); };
        r.IdentifyJFEInstrument = [this](const std::string& f) {
            calls.push_back("Identify " + f);
            return model;
        };
        // Each of the six JFE families gets its own logging reader, so the log shows which reader
        // ran for the identified model.
        const std::pair<TJFEModel, const char*> families[] = {
            {TJFEModel::CEM, "CompactEM"},  {TJFEModel::CWH, "CompactWH"}, {TJFEModel::AEM, "InfinityEM"},
            {TJFEModel::AWH, "InfinityWH"}, {TJFEModel::MDS, "MDS5"},      {TJFEModel::DEFI, "InfinityInst"}};
        for (auto [m, name] : families)
            r.JFELoadHeader[m] = [this, n = std::string(name)](const std::string& f) {
                calls.push_back(n + "LoadHeader " + f);
            };
        return r;
    }
};

TEST(RouteDroppedFiles, ByExtensionInTheOrderGiven) {
    Recorder rec;
    core::ScriptedPrompter prompter;
    // Calls follow the order of the files. A .raw file adds two entries, identification and then
    // the chosen reader, and no box is shown for any of the six files.
    RouteDroppedFiles({"/d/a.SDF", "/d/WH01m.h10", "/d/log.raw", "/d/b.sdf", "/d/notes.txt", "/d/noext"},
                      rec.Routes(), prompter);
    const std::vector<std::string> expected{"EditFile /d/a.SDF",   "WaveHunter /d/WH01m.h10",
                                            "Identify /d/log.raw", "CompactWHLoadHeader /d/log.raw",
                                            "EditFile /d/b.sdf",   "WaveHunter /d/notes.txt",
                                            "WaveHunter /d/noext"};
    EXPECT_EQ(rec.calls, expected);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(RouteDroppedFiles, EachJFEFamilyReachesItsReader) {
    const std::pair<TJFEModel, std::string> cases[] = {
        {TJFEModel::CEM, "CompactEM"},  {TJFEModel::CWH, "CompactWH"}, {TJFEModel::AEM, "InfinityEM"},
        {TJFEModel::AWH, "InfinityWH"}, {TJFEModel::MDS, "MDS5"},      {TJFEModel::DEFI, "InfinityInst"}};
    for (const auto& [model, name] : cases) {
        // A fresh recorder for each case, so the reader's call is always the second entry, right
        // after identification.
        Recorder rec;
        rec.model = model;
        core::ScriptedPrompter prompter;
        RouteDroppedFiles({"x.RAW"}, rec.Routes(), prompter);
        ASSERT_EQ(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[1], name + "LoadHeader x.RAW");
    }
}

TEST(RouteDroppedFiles, UnknownInstrumentAndMissingRoutesSaySo) {
    Recorder rec;
    rec.model = TJFEModel::Unknown;
    core::ScriptedPrompter prompter;
    RouteDroppedFiles({"x.raw"}, rec.Routes(), prompter);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "型式が分かりませんでした。メニューから指定して読み込んで下さい。");
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Information);

    core::ScriptedPrompter p2;
    // A default TDropRoutes has no callbacks at all. Each file then gives its own box naming it,
    // and routing does not stop at the first missing route.
    RouteDroppedFiles({"a.sdf", "b.raw", "c.txt"}, TDropRoutes{}, p2);
    ASSERT_EQ(p2.shown.size(), 3u);
    EXPECT_NE(p2.shown[0].text.find("a.sdf"), std::string::npos);
    EXPECT_NE(p2.shown[1].text.find("b.raw"), std::string::npos);
    EXPECT_NE(p2.shown[2].text.find("c.txt"), std::string::npos);
}

TEST(RouteDroppedFiles, AFailingHandlerIsReportedAndTheNextFileTaken) {
    Recorder rec;
    TDropRoutes r = rec.Routes();
    // This EditFile always throws. The exception's text becomes the only box, nothing is logged
    // for a.sdf, and b.txt is still routed.
    r.EditFile = [](const std::string&) -> int { throw core::FileError("cannot open a.sdf"); };
    core::ScriptedPrompter prompter;
    RouteDroppedFiles({"a.sdf", "b.txt"}, r, prompter);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "cannot open a.sdf");
    EXPECT_EQ(rec.calls, std::vector<std::string>{"WaveHunter b.txt"});
}

TEST(CommandLine, ArgumentsAreJoinedWithBlanks) {
    EXPECT_EQ(JoinCommandLine({"a", "b"}), "a b");
    // Two arguments that came from a path with a blank are joined back into that one path.
    EXPECT_EQ(JoinCommandLine({"/My", "Data/a.sdf"}), "/My Data/a.sdf");
    EXPECT_EQ(JoinCommandLine({}), "");
}

TEST(CommandLine, AnSdfPathOpensTheEditorOthersAreIgnored) {
    Recorder rec;
    core::ScriptedPrompter prompter;
    std::string dir = "/before";
    // Trace: "/My" and "Data/a.sdf" join to "/My Data/a.sdf", which opens in the editor; dir
    // becomes that file's folder, "/My Data".
    EXPECT_TRUE(RunCommandLine({"/My", "Data/a.sdf"}, rec.Routes(), prompter, dir));
    EXPECT_EQ(rec.calls, std::vector<std::string>{"EditFile /My Data/a.sdf"});
    EXPECT_EQ(dir, "/My Data");

    rec.calls.clear();
    // A .tsd path, a joined "a b" and no arguments at all each return false and reach no route.
    EXPECT_FALSE(RunCommandLine({"/d/a.tsd"}, rec.Routes(), prompter, dir));
    EXPECT_FALSE(RunCommandLine({"a", "b"}, rec.Routes(), prompter, dir));
    EXPECT_FALSE(RunCommandLine({}, rec.Routes(), prompter, dir));
    EXPECT_TRUE(rec.calls.empty());

    // The editor cancelled: the folder stays.
    rec.editResult = core::mrCancel;
    EXPECT_TRUE(RunCommandLine({"/other/x.SDF"}, rec.Routes(), prompter, dir));
    EXPECT_EQ(dir, "/My Data");
}

} // namespace
