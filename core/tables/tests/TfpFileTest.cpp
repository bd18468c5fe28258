/*
 * Checks that SaveTfp and LoadTfp carry table-import dialog settings through a .tfp file of CRLF
 * lines with CP932 text. LoadTfp fills both the TTableDialog fields and the TTableImporter's
 * per-channel arrays. The arrays are indexed by column (isItem) or packed by read column (ChItem,
 * ChScale, A, B). Each test works in its own TempDir.
 */
#include "core/tables/TfpFile.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace tables;

TEST(TfpFile, SettingsRoundTripIntoAFreshDialog) {
    testfiles::TempDir dir("tfp");
    core::ScriptedPrompter prompter;
    core::SDFdata sdf;
    TTableDialog d;
    // Japanese text shows that the memo is stored in CP932 rather than UTF-8.
    d.memo = {"観測点 A", "second line"};
    d.startFromFile = true;
    d.startRow = "2";
    d.startCol = "3";
    d.samplingInterval = "5";
    d.samplingUnit = 3;
    d.burst = true;
    d.samplesPerBurst = "600";
    d.burstInterval = "30";
    d.burstUnit = 3;
    d.skip = "4";
    d.step = "2";
    d.last = "99";
    d.errorCodeUsed = true;
    d.errorCode = "-999";
    // Column 0 is not read, so only columns 1 and 2 become channels.
    d.columns = {{false, "", "", "", ""}, {true, "水温", "℃", "0.01", "10"}, {true, "Depth", "m", "1", "0"}};
    // TfpName swaps the extension for .tfp.
    const std::string path = TfpName(dir.Path("layout.txt"));
    EXPECT_EQ(path, dir.Path("layout.tfp"));
    SaveTfp(path, d);
    const std::string bytes = testfiles::ReadAll(path);
    EXPECT_NE(bytes.find(core::Utf8ToCp932("Line 1=観測点 A") + "\r\n"), std::string::npos);

    TTableImporter fresh(sdf, prompter);
    TTableDialog e;
    // Five columns, more than the file's three, so the untouched ones can be checked.
    e.columns.resize(5);
    e.columns[3] = {true, "keep", "", "1", "0"};
    LoadTfp(path, e, fresh);
    EXPECT_EQ(e.memo, d.memo);
    EXPECT_TRUE(e.startFromFile);
    EXPECT_EQ(e.startRow, "2");
    EXPECT_EQ(e.startCol, "3");
    EXPECT_EQ(e.samplingInterval, "5");
    EXPECT_EQ(e.samplingUnit, 3);
    EXPECT_TRUE(e.burst);
    EXPECT_EQ(e.samplesPerBurst, "600");
    EXPECT_EQ(e.burstInterval, "30");
    EXPECT_EQ(e.skip, "4");
    EXPECT_EQ(e.step, "2");
    EXPECT_EQ(e.last, "99");
    EXPECT_TRUE(e.errorCodeUsed);
    EXPECT_EQ(e.errorCode, "-999");
    // isItem follows column numbers, while the channel arrays hold only read columns: column 1
    // lands in slot 0 and column 2 in slot 1.
    EXPECT_FALSE(fresh.isItem[0]);
    EXPECT_TRUE(fresh.isItem[1]);
    EXPECT_EQ(fresh.ChItem[0], "水温");
    EXPECT_EQ(fresh.ChScale[0], "℃");
    EXPECT_DOUBLE_EQ(fresh.A[0], 0.01);
    EXPECT_DOUBLE_EQ(fresh.B[0], 10);
    EXPECT_EQ(fresh.ChItem[1], "Depth");
    // The dialog keeps the scale factor as the text "0.01" and the importer as a number.
    EXPECT_EQ(e.columns[1].a, "0.01");
    // Columns beyond the file's count keep what they had.
    EXPECT_EQ(e.columns[3].item, "keep");
}

TEST(TfpFile, BurstKeysOnlyWithBurstsAndDefaultsForMissingKeys) {
    testfiles::TempDir dir("tfp");
    core::ScriptedPrompter prompter;
    core::SDFdata sdf;
    const std::string path = dir.Path("b.tfp");
    // Written by hand with burst off but burst keys present, Skip out of range, Step 0 and an
    // unreadable A.
    testfiles::WriteAll(path, "[Sampling]\r\nBurst Sampling=0\r\nNumber of Samples=7\r\nBurst Interval=8\r\n"
                              "[Table]\r\nSkip=5000\r\nStep=0\r\nNumber of Columns=1\r\n"
                              "[Ch0]\r\nRead or not=1\r\nA=abc\r\n");
    TTableImporter importer(sdf, prompter);
    TTableDialog d;
    d.samplesPerBurst = "100";
    d.burstInterval = "1";
    LoadTfp(path, d, importer);
    // With bursts off the burst keys are ignored, so the dialog's own values stay.
    EXPECT_FALSE(d.burst);
    EXPECT_EQ(d.samplesPerBurst, "100");
    EXPECT_EQ(d.burstInterval, "1");
    // Skip 5000 is clamped to 1000, and Step 0 is raised to 1.
    EXPECT_EQ(d.skip, "1000");
    EXPECT_EQ(d.step, "1");
    // Unreadable A falls back to 1, and missing B to 0.
    EXPECT_DOUBLE_EQ(importer.A[0], 1);
    EXPECT_DOUBLE_EQ(importer.B[0], 0);

    d.skip = "x";
    // A full save converts Skip to a number, so "x" throws. The subset save below writes any text.
    EXPECT_THROW(SaveTfp(dir.Path("c.tfp"), d), core::ConversionError);
}

TEST(TfpFile, TheOlderSubsetKeepsMemoAndErrorCodeAsTheyWereAndSkipAndStepAsTexts) {
    testfiles::TempDir dir("tfp");
    core::ScriptedPrompter prompter;
    core::SDFdata sdf;
    const std::string path = dir.Path("older.tfp");
    TTableDialog full;
    full.memo = {"kept"};
    full.errorCodeUsed = true;
    full.errorCode = "-999";
    // A full save first puts a memo and an error code into the file.
    SaveTfp(path, full);

    TTableDialog d;
    d.memo = {"not written"};
    d.errorCode = "-1";
    d.skip = "3x"; // the boxes take any text
    d.step = "150";
    d.columns = {{true, "V", "m", "1", "0"}};
    // The subset save rewrites the file but keeps the memo and error-code lines already there, so
    // "kept" and -999 survive and the new memo is not written.
    SaveTfp(path, d, TfpKeys::NoMemoNoErrorCode);
    const std::string bytes = testfiles::ReadAll(path);
    EXPECT_NE(bytes.find("Skip=3x\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Line 1=kept\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("not written"), std::string::npos);
    EXPECT_NE(bytes.find("value=-999\r\n"), std::string::npos);

    TTableImporter importer(sdf, prompter);
    TTableDialog e;
    e.memo = {"mine"};
    e.errorCode = "7";
    // The subset load does not read memo or error code, so e keeps "mine" and "7".
    LoadTfp(path, e, importer, TfpKeys::NoMemoNoErrorCode);
    EXPECT_EQ(e.skip, "3x");
    EXPECT_EQ(e.step, "150"); // not clamped to an up-down's range
    EXPECT_EQ(e.memo, std::vector<std::string>{"mine"});
    EXPECT_FALSE(e.errorCodeUsed);
    EXPECT_EQ(e.errorCode, "7");
    EXPECT_EQ(importer.ChItem[0], "V");

    TTableDialog missing;
    missing.skip = "9";
    // A missing file does not throw; Skip and Step take the defaults "0" and "1".
    LoadTfp(dir.Path("none.tfp"), missing, importer, TfpKeys::NoMemoNoErrorCode);
    EXPECT_EQ(missing.skip, "0");
    EXPECT_EQ(missing.step, "1");
}

} // namespace
