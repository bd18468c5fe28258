/*
 * Tests of ReplaceFileContents, which takes a target's new contents from a callback into a
 * temporary file and swaps it in, and of the file-name helpers and the temporary file and folder
 * types. They check that a throw, a SIGKILL in a child process, a read-only target or a chain of
 * symlinks leaves the old contents, links and permissions in place. They also check that nothing
 * is left beside the target. Leftovers are named target.pid-n.$$$, and the next rewrite in a
 * folder removes those whose process has ended.
 */
#include "core/FileReplace.h"
#include "core/Errors.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace core;
namespace fs = std::filesystem;

using testfiles::ReadAll;

TEST(ReplaceFileContents, FailureLeavesTargetAndNoTemporaryFile) {
    // The pid in the folder name keeps test runs in separate processes apart.
    fs::path dir = fs::temp_directory_path() / ("replace_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path target = dir / "a.ini";
    { std::ofstream(target) << "old"; }
    // The callback throws after writing part of the contents; the FileError reaches the caller
    // unchanged and the partial output never becomes the target.
    EXPECT_THROW(ReplaceFileContents(target.string(),
                                     [](std::ostream& os) {
                                         os << "half";
                                         throw FileError("disk full");
                                     }),
                 FileError);
    EXPECT_EQ(ReadAll(target), "old");
    // One entry means the target alone: no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    ReplaceFileContents(target.string(), [](std::ostream& os) { os << "new"; });
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// A rewrite killed half way leaves the target and nothing beside it (the
// temporary file has no name until it replaces the target).
TEST(ReplaceFileContents, AKilledRewriteLeavesTheTargetAndNothingBesideIt) {
    fs::path dir = fs::temp_directory_path() / ("replace_kill_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "a.ini").string();
    { std::ofstream(target) << "old"; }
    // RunInChild runs the lambda in another process so the kill ends only the child; the 64 KiB
    // write and the flush put bytes into the temporary file before it dies.
    const auto end = testfiles::RunInChild([&] {
        ReplaceFileContents(target, [](std::ostream& os) {
            os << std::string(1 << 16, 'x');
            os.flush();
            ::raise(SIGKILL);
        });
        return 0;
    });
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(FileNames, ExtensionsAndFolders) {
    // The extension is taken only after the last slash, so the dot in the folder b.c is not read
    // as one.
    EXPECT_EQ(ExtractFileExt("/a/b.c/name.sdf"), ".sdf");
    EXPECT_EQ(ExtractFileExt("/a/b.c/name"), "");
    EXPECT_EQ(ChangeFileExt("/a/b.c/name.sdf", ".tsd"), "/a/b.c/name.tsd");
    EXPECT_EQ(ChangeFileExt("/a/b.c/name", ".tsd"), "/a/b.c/name.tsd");
    EXPECT_EQ(ExtractFileDir("/a/b/name.sdf"), "/a/b");
    EXPECT_EQ(ExtractFileName("/a/b/name.sdf"), "name.sdf");
}

TEST(ReplaceFileContents, ReadOnlyTargetIsRefusedAndLeft) {
    testfiles::TempDir dir("replace-ro");
    const std::string target = dir.Path("kept.ini");
    testfiles::WriteAll(target, "old");
    // With write permission removed for everyone, the error text must hold the read-only wording
    // and the target's path.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        ReplaceFileContents(target, [](std::ostream& os) { os << "new"; });
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("読み取り専用"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir), fs::directory_iterator()), 1);
}

TEST(ReplaceFileContents, LinkIsFollowedAndKept) {
    testfiles::TempDir dir("replace-link");
    fs::create_directories(dir.dir / "data");
    testfiles::WriteAll(dir.Path("data/real.ini"), "old");
    fs::permissions(dir.Path("data/real.ini"), fs::perms::owner_read | fs::perms::owner_write);
    // The relative link resolves against the link's own folder. The chain link2.ini to link.ini to
    // data/real.ini is followed to the real file, which gets the new contents and keeps its
    // owner-only permissions while both links stay links.
    fs::create_symlink("data/real.ini", dir.dir / "link.ini"); // relative
    fs::create_symlink("link.ini", dir.dir / "link2.ini");     // a link to a link
    ReplaceFileContents(dir.Path("link2.ini"), [](std::ostream& os) { os << "new"; });
    EXPECT_TRUE(fs::is_symlink(dir.dir / "link.ini"));
    EXPECT_TRUE(fs::is_symlink(dir.dir / "link2.ini"));
    EXPECT_EQ(ReadAll(dir.Path("data/real.ini")), "new");
    EXPECT_EQ(fs::status(dir.Path("data/real.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // data holds only real.ini, so the temporary file was made beside the resolved file and none
    // was left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir / "data"), fs::directory_iterator()), 1);
}

TEST(TempFileBeside, LeftoverHasARecognisableName) {
    testfiles::TempDir dir("replace-name");
    TempFileBeside temp(dir.Path("series.sdf"));
    const std::string name = ExtractFileName(temp.Path());
    EXPECT_EQ(ExtractFileDir(temp.Path()), dir.dir.string());
    // The temporary name starts with the target's file name and a dot, ends in .$$$, lies in the
    // target's folder, and exists while the object lives.
    EXPECT_EQ(name.rfind("series.sdf.", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".$$$") << name;
    EXPECT_TRUE(FileExists(temp.Path()));
}

// A run killed between the link of its commit and the rename leaves the new
// contents under the commit's name, one killed inside a workbook save the
// library's temporary folder; the next rewrite in that folder (of any
// target) removes them, and only leftovers whose process has ended.
TEST(ReplaceFileContents, TheNextRewriteRemovesACommitLeftByAKilledRun) {
    testfiles::TempDir dir("replace-killed-commit");
    const std::string target = dir.Path("a.ini");
    { std::ofstream(target) << "old"; }
    // What a kill at the rename leaves: the child's commit name, then SIGKILL.
    const auto end = testfiles::RunInChild([&] {
        // The child writes a file under the name its own commit would use, then kills itself so
        // that pid belongs to an ended process.
        std::ofstream(target + "." + std::to_string(::getpid()) + "-0.$$$") << "new of a killed run";
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(end.signal, SIGKILL);
    pid_t killed = 0;
    for (const auto& e : fs::directory_iterator(dir.dir)) {
        const std::string name = e.path().filename().string();
        // The pid starts after the six characters "a.ini."; stol stops at the dash.
        if (name != "a.ini") killed = static_cast<pid_t>(std::stol(name.substr(6)));
    }
    ASSERT_GT(killed, 0);
    const std::string dead = std::to_string(killed), alive = std::to_string(::getppid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"a.ini." + dead + "-0.$$$", true},
        {"a.ini." + dead + "-3.$$$", true},
        {"a.ini." + alive + "-0.$$$", false}, // a save still running elsewhere
        {"b.ini." + dead + "-0.$$$", true},   // another target's of the folder
        {"a.ini.Xy12Zq.$$$", false},          // a named temporary file
        {"a.ini." + dead + "-0.$$$.txt", false},
        {"a.ini.-" + dead + "-0.$$$", false},
    };
    // Only names of exactly the form name.pid-n.$$$ with an ended pid are removed, for any target
    // in the folder. A live pid (this test's parent), a random suffix, an extension after .$$$ or
    // a dash before the pid are kept.
    for (const auto& c : cases)
        std::ofstream(dir.Path(c.name)) << "left";
    // A workbook library's folder, as TempFolderBeside names it, of the
    // killed run and of this one.
    const std::string deadParts = dir.Path("c.xlsx." + dead + "-1000.$$$");
    // A folder named like the killed run's leftover, with a file inside, stands in for a workbook
    // library's temporary folder.
    fs::create_directory(deadParts);
    std::ofstream(deadParts + "/tmp.AbCdEfGhIj") << "";
    // Holding the TempFolderBeside in an optional lets the test destroy it at a chosen point.
    std::optional<TempFolderBeside> ours(std::in_place, dir.Path("c.xlsx"));
    ASSERT_TRUE(fs::is_directory(ours->Path()));
    EXPECT_EQ(
        fs::path(ours->Path()).filename().string().rfind("c.xlsx." + std::to_string(::getpid()) + "-", 0),
        0u);
    // Rewriting a.ini sweeps the whole folder: the dead run's c.xlsx folder goes with its
    // contents, while this process's folder stays.
    ReplaceFileContents(target, [](std::ostream& os) { os << "new"; });
    EXPECT_FALSE(fs::exists(deadParts));
    EXPECT_TRUE(fs::is_directory(ours->Path()));
    const std::string oursPath = ours->Path();
    ours.reset();
    // Destroying the TempFolderBeside removes its folder.
    EXPECT_FALSE(fs::exists(oursPath));
    EXPECT_EQ(ReadAll(target), "new");
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir.Path(c.name)), !c.removed) << c.name;
}
