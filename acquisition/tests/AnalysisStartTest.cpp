/*
 * Checks the helpers that start the analysis program and decide whether a recorded file may be
 * opened. AnalysisProgram and AnalysisWorkingFolder choose a program path and a working folder,
 * either from a stored setting or from the program folder. CheckRecordedFile sorts a path into Ok,
 * NotADataFile, Missing or Unreadable by its extension, by whether it is a regular file, and by
 * whether its bytes read back as a recording. RecordedFileMessage turns a refusal into text that
 * names the file. Every case runs against real files in a temporary folder.
 */
#include "acquisition/AnalysisStart.h"
#include "acquisition/tests/AcqTestSupport.h"

#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravelin;

// An empty stored program falls back to the analysis program in the program folder. A stored
// program is returned exactly as given, blanks and semicolon included. The working folder drops
// the program folder's trailing separator, so "/opt/suite/" gives "/opt/suite", but "/" alone is
// kept.
TEST(AnalysisStart, ProgramAndWorkingFolder) {
    EXPECT_EQ(AnalysisProgram("", "/opt/suite/"), "/opt/suite/Velmora9");
    EXPECT_EQ(AnalysisProgram("/usr/bin/my tool;x", "/opt/suite/"), "/usr/bin/my tool;x");
    EXPECT_EQ(AnalysisWorkingFolder("", "/opt/suite/"), "/opt/suite");
    EXPECT_EQ(AnalysisWorkingFolder("/data/run/", "/opt/suite/"), "/data/run/");
    EXPECT_EQ(AnalysisWorkingFolder("", "/"), "/"); // the root keeps its separator
}

// Names with a data extension are written as real recordings so that their read-back passes. The
// other names hold one byte of text, so only their extension or their kind can decide the result.
TEST(AnalysisStart, OnlyExistingDataFilesAreOpened) {
    testfiles::TempDir tmp("recorded-file");
    for (const char* name : {"run.sdf", "RUN.TSD", "b.xlsx", "c.xls"})
        dravelin::testing::WriteRecorded(tmp.Path(name));
    for (const char* name : {"x.sh", "x.desktop", "noext", "a.sdf.sh"})
        testfiles::WriteAll(tmp.dir / name, "x");
    // A folder named like a data file must come out as Missing, never Ok.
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

// Only what reads back as a recording is offered: a series by the format
// its bytes hold (an SDF under a ".tsd" name opens), with a whole burst; a
// workbook with its sheets. An emptied, cut or foreign file is refused
// with the reason.
TEST(AnalysisStart, OnlyFilesThatReadBackAreOpened) {
    testfiles::TempDir tmp("recorded-read");
    dravelin::testing::WriteRecorded(tmp.Path("sdf_as.tsd"), true);
    testfiles::WriteSeriesHeader(tmp.Path("header_only.sdf"), testfiles::Series{});
    for (const char* name : {"empty.sdf", "empty.tsd", "empty.xlsx"})
        testfiles::WriteAll(tmp.dir / name, "");
    for (const char* name : {"junk.sdf", "junk.tsd", "junk.xlsx", "junk.xls"})
        testfiles::WriteAll(tmp.dir / name, "an older note, not a recording");
    struct Case {
        const char* name;
        RecordedFileCheck expected;
        std::string unread;
    };
    // These are the exact reasons CheckRecordedFile writes into its out parameter. For an Ok file
    // the out parameter stays empty.
    const std::string empty = "ファイルが空です。";
    const std::string unreadable = "ファイルを読み取れませんでした。";
    const Case cases[] = {
        {"sdf_as.tsd", RecordedFileCheck::Ok, ""},
        {"header_only.sdf", RecordedFileCheck::Unreadable, "ファイルに保存されたバーストがありません。"},
        {"empty.sdf", RecordedFileCheck::Unreadable, empty},
        {"empty.tsd", RecordedFileCheck::Unreadable, empty},
        {"empty.xlsx", RecordedFileCheck::Unreadable, empty},
        {"junk.sdf", RecordedFileCheck::Unreadable, "ファイルのヘッダーを読み取れませんでした。"},
        {"junk.tsd", RecordedFileCheck::Unreadable, "ファイルのヘッダーを読み取れませんでした。"},
        {"junk.xlsx", RecordedFileCheck::Unreadable, unreadable},
        {"junk.xls", RecordedFileCheck::Unreadable, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string unread;
        EXPECT_EQ(CheckRecordedFile(tmp.Path(c.name), &unread), c.expected);
        EXPECT_EQ(unread, c.unread);
        if (c.expected == RecordedFileCheck::Ok) continue;
        // The refusal is a fixed lead, the reason from the check, a line break and the path, so
        // the reason must appear unchanged.
        EXPECT_EQ(RecordedFileMessage(c.expected, tmp.Path(c.name), unread),
                  "保存ファイルを読み取れないため開きません。" + c.unread + "\n" + tmp.Path(c.name));
    }
}

// Called without a reason, the message still carries the path. An Ok result yields an empty
// string.
TEST(AnalysisStart, RefusalNamesTheFile) {
    EXPECT_EQ(RecordedFileMessage(RecordedFileCheck::Ok, "/d/a.sdf"), "");
    EXPECT_NE(RecordedFileMessage(RecordedFileCheck::NotADataFile, "/d/x.sh").find("/d/x.sh"),
              std::string::npos);
    EXPECT_NE(RecordedFileMessage(RecordedFileCheck::Missing, "/d/a.sdf").find("/d/a.sdf"),
              std::string::npos);
}
