#include "acquisition/AnalysisStart.h"

#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravelin;

TEST(AnalysisStart, ProgramAndWorkingFolder) {
    EXPECT_EQ(AnalysisProgram("", "/opt/suite/"), "/opt/suite/Velmora9");
    EXPECT_EQ(AnalysisProgram("/usr/bin/my tool;x", "/opt/suite/"), "/usr/bin/my tool;x");
    EXPECT_EQ(AnalysisWorkingFolder("", "/opt/suite/"), "/opt/suite");
    EXPECT_EQ(AnalysisWorkingFolder("/data/run/", "/opt/suite/"), "/data/run/");
    EXPECT_EQ(AnalysisWorkingFolder("", "/"), "/"); // the root keeps its separator
}

TEST(AnalysisStart, OnlyExistingDataFilesAreOpened) {
    testfiles::TempDir tmp("recorded-file");
    for (const char* name :
         {"run.sdf", "RUN.TSD", "b.xlsx", "c.xls", "x.sh", "x.desktop", "noext", "a.sdf.sh"})
        testfiles::WriteAll(tmp.dir / name, "x");
    std::filesystem::create_directory(tmp.dir / "d.sdf");
    std::filesystem::create_directory(tmp.dir / "dir.x");
    struct Case {
        const char* name;
        RecordedFileCheck expected;
    };
    const Case cases[] = {
        {"run.sdf", RecordedFileCheck::Ok},
        {"RUN.TSD", RecordedFileCheck::Ok},
        {"b.xlsx", RecordedFileCheck::Ok},
        {"c.xls", RecordedFileCheck::Ok},
        {"x.sh", RecordedFileCheck::NotADataFile},
        {"x.desktop", RecordedFileCheck::NotADataFile},
        {"noext", RecordedFileCheck::NotADataFile},
        {"a.sdf.sh", RecordedFileCheck::NotADataFile},
        {"dir.x/noext", RecordedFileCheck::NotADataFile}, // a dot in the folder is no extension
        {"d.sdf", RecordedFileCheck::Missing},            // a folder
        {"gone.sdf", RecordedFileCheck::Missing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRecordedFile(tmp.Path(c.name)), c.expected) << c.name;
}

TEST(AnalysisStart, RefusalNamesTheFile) {
    EXPECT_EQ(RecordedFileMessage(RecordedFileCheck::Ok, "/d/a.sdf"), "");
    EXPECT_NE(RecordedFileMessage(RecordedFileCheck::NotADataFile, "/d/x.sh").find("/d/x.sh"),
              std::string::npos);
    EXPECT_NE(RecordedFileMessage(RecordedFileCheck::Missing, "/d/a.sdf").find("/d/a.sdf"),
              std::string::npos);
}
