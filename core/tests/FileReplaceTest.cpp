#include "Errors.h"
#include "TestFiles.h"
#include "FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace core;
namespace fs = std::filesystem;

using testfiles::ReadAll;

TEST(ReplaceFileContents, FailureLeavesTargetAndNoTemporaryFile) {
    fs::path dir = fs::temp_directory_path() / ("replace_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path target = dir / "a.ini";
    { std::ofstream(target) << "old"; }
    EXPECT_THROW(ReplaceFileContents(target.string(), [](std::ostream& os) {
                     os << "half";
                     throw FileError("disk full");
                 }),
                 FileError);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    ReplaceFileContents(target.string(), [](std::ostream& os) { os << "new"; });
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(FileNames, ExtensionsAndFolders) {
    EXPECT_EQ(ExtractFileExt("/a/b.c/name.sdf"), ".sdf");
    EXPECT_EQ(ExtractFileExt("/a/b.c/name"), "");
    EXPECT_EQ(ChangeFileExt("/a/b.c/name.sdf", ".tsd"), "/a/b.c/name.tsd");
    EXPECT_EQ(ChangeFileExt("/a/b.c/name", ".tsd"), "/a/b.c/name.tsd");
    EXPECT_EQ(ExtractFileDir("/a/b/name.sdf"), "/a/b");
    EXPECT_EQ(ExtractFileName("/a/b/name.sdf"), "name.sdf");
}
