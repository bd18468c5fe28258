/*
 * Tests the SDF-to-workbook conversion through ConvertSdfFilesToWorkbooks and WriteSdfWorkbook.
 * Each test writes small SDF files with WriteSdf, scripts the answers of a ScriptedPrompter, and
 * supplies TBookChoices callbacks in place of the save and view dialogs. The fixture gives every
 * test its own temporary folder and an SDFdata with the prompter attached in SetUp. It also
 * provides one XlsNotice, which each call shares across the files it converts. Checks either read
 * the written workbook back (a "memo" sheet, then a "data" sheet) or inspect the messages the
 * prompter recorded, in the order they were shown.
 */
#include "editor/main/TranAndBooks/SdfToWorkbook.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/testing/ReadBackFaults.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Books.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tranbooks;
using testfiles::TempDir;
namespace fs = std::filesystem;

namespace {

// Channels X (m) and Y (no unit), `bursts` bursts of 4 samples at 10 msec,
// bursts 1 minute apart; sample 2 of burst 0 of Y is missing.
void WriteSdf(const std::string& path, int bursts, int ns = 4) {
    // The header fields are set first, then the header is saved, and only then does SaveFileName
    // let WriteSDFData(k) add burst k. An ASSERT failing here returns from WriteSdf only, not from
    // the calling test.
    core::SDFdata d;
    d.Comment = "two channels";
    d.StartTime = core::EncodeDateTime(2021, 3, 4, 5, 6, 7);
    d.Nch = 2;
    d.NS = ns;
    // With SampInterUnit 1, a DT of 10 gives the 10 msec of the comment above. BurstInterval 1
    // with unit 3 gives the one minute between bursts, which the time check below reads as k /
    // 1440 of a day.
    d.DT = 10;
    d.SampInterUnit = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 3;
    d.Iteration = static_cast<int16_t>(bursts);
    // Called only once Nch and NS are set; the channel arrays and DataInt are indexed only after
    // it.
    d.ReserveMemArea();
    d.ChItem[0] = "X";
    d.ChScale[0] = "m";
    d.ChItem[1] = "Y";
    d.ChScale[1] = "";
    d.A[0] = d.A[1] = 0.001f;
    ASSERT_TRUE(d.SaveSDFHeader(path));
    d.SaveFileName = path;
    for (int k = 0; k < bursts; ++k) {
        for (int i = 0; i < ns; ++i) {
            // X holds 1000 k + i, so with A = 0.001 burst 2, sample 3 reads 2.003 m. Y holds -i,
            // except that ErrCode marks burst 0, sample 2 as missing.
            d.DataInt[0][i] = static_cast<int16_t>(1000 * k + i);
            d.DataInt[1][i] = (k == 0 && i == 2) ? core::ErrCode : static_cast<int16_t>(-i);
        }
        ASSERT_TRUE(d.WriteSDFData(k));
    }
}

// The prompter is built with mrNo, which stands for any question a test does not script, such as
// the offer to view the workbook.
class SdfToWorkbookTest : public ::testing::Test {
  protected:
    TempDir dir{"sdfbook-test"};
    core::SDFdata sdf;
    core::ScriptedPrompter prompter{core::mrNo};
    workbook::XlsNotice notice;
    void SetUp() override { sdf.SetPrompter(&prompter); }
};

// For both unit placements, the save dialog is offered s.xlsx beside the source, and all three
// bursts are written one after another.
TEST_F(SdfToWorkbookTest, UnitsInTheNameOrInRowTwoAndEveryBurstInOrder) {
    const std::string src = dir.Path("s.sdf");
    WriteSdf(src, 3);
    for (bool inName : {true, false}) {
        const std::string out = dir.Path(inName ? "a.xlsx" : "b.xlsx");
        TBookChoices ch;
        ch.chooseSave = [&](std::string& p) {
            EXPECT_EQ(p, dir.Path("s.xlsx"));
            p = out;
            return true;
        };
        ASSERT_EQ(ConvertSdfFilesToWorkbooks(sdf, {src}, inName, ch, notice), 1);
        auto book = workbook::OpenWorkbook(out);
        ASSERT_EQ(book->SheetNames(), (std::vector<std::string>{"memo", "data"}));
        EXPECT_EQ(book->ReadSheet(0).At(0, 0).text.rfind("two channels", 0), 0u); // as the header holds it
        const workbook::SheetData data = book->ReadSheet(1);
        // With units in the heading ("X (m)"), data starts in row 1. Otherwise row 1 holds the
        // units, and data starts in row 2.
        const int first = inName ? 1 : 2; // data row, from 0
        EXPECT_EQ(data.At(0, 0).text, "Time");
        if (inName) {
            EXPECT_EQ(data.At(0, 1).text, "X (m)");
            EXPECT_EQ(data.At(0, 2).text, "Y");
        } else {
            EXPECT_EQ(data.At(0, 1).text, "X");
            EXPECT_EQ(data.At(1, 1).text, "m");
            EXPECT_TRUE(data.At(1, 2).IsEmpty());
        }
        // Three bursts of four samples make 12 data rows after the heading rows.
        EXPECT_EQ(data.rowCount, first + 12);
        const double start = core::EncodeDateTime(2021, 3, 4, 5, 6, 7);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i) {
                const int r = first + 4 * k + i;
                // Times are day numbers. For example, k = 2 and i = 3 give start + 2/1440 + 3 ×
                // 0.01 / 86400, i.e. about start + 0.0013889 + 3.5e-7.
                EXPECT_NEAR(data.At(r, 0).number, start + k / 1440.0 + i * 0.01 / 86400, 1e-9) << r;
                EXPECT_NEAR(data.At(r, 1).number, 1.0 * k + 0.001 * i, 1e-6) << r;
            }
        // Row first + 2 is burst 0, sample 2, whose ErrCode becomes an empty cell rather than a
        // number.
        EXPECT_TRUE(data.At(first + 2, 2).IsEmpty()); // the missing sample
        // Y's raw -3 times A = 0.001.
        EXPECT_NEAR(data.At(first + 3, 2).number, -0.003, 1e-7);
        // The last box names the burst count and the chosen path, then asks whether to view the
        // file.
        EXPECT_EQ(prompter.shown.back().text, std::string(kMsgBookDone) +
                                                  "\n出力ファイルに3バーストを保存しました。\n" + out +
                                                  "\nファイルを見ますか。");
    }
}

// A workbook removed, emptied or made unreadable right after its rename is
// not said converted, nor offered for viewing: the box says it could not be
// read back, why, and names it.
TEST_F(SdfToWorkbookTest, AWorkbookThatCannotBeReadBackIsNotOffered) {
    const std::string src = dir.Path("s.sdf");
    WriteSdf(src, 2);
    // Each fault from ReadBackFaults is applied between writing the workbook and reading it back.
    for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults()) {
        SCOPED_TRACE(fault.name);
        const std::string out = dir.Path("gone.xlsx");
        TBookChoices ch;
        ch.chooseSave = [&](std::string& p) {
            p = out;
            return true;
        };
        bool viewed = false;
        ch.view = [&](const std::string&) { viewed = true; };
        prompter.shown.clear();
        // Yes is scripted so that `viewed` staying false shows the view question was never asked.
        prompter.Answer(core::mrYes); // a Yes would open it, were it asked
        {
            // The fault stays active only within this scope, so the checks below run without it.
            testfiles::FaultBeforeReadBack injected(fault);
            // The file still counts in the returned total, although its box is a warning and no
            // view is offered.
            EXPECT_EQ(ConvertSdfFilesToWorkbooks(sdf, {src}, true, ch, notice), 1);
        }
        EXPECT_FALSE(viewed);
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown.back().type, core::MsgType::Warning);
        EXPECT_EQ(prompter.shown.back().buttons, core::Buttons::Ok);
        EXPECT_TRUE(testfiles::TellsItCouldNotReadBack({prompter.shown.back().text}, out, fault.reason));
        // The fault is cleared and the output removed, so the next fault starts with no file. The
        // error_code overload does not throw when the file is already gone.
        testfiles::ClearFault(out);
        std::error_code ec;
        fs::remove(out, ec);
    }
}

// As the first argument rises, the format drops its finer fields: 0 and 1 keep milliseconds, 2
// keeps seconds, 4 minutes, 6 the date, and 7 and 8 only the year.
TEST_F(SdfToWorkbookTest, TimeFormatsAndNamesWithoutExtension) {
    EXPECT_EQ(workbook::SDFTimeFormat(1, 3), "yyyy/m/d hh:mm:ss.000");
    EXPECT_EQ(workbook::SDFTimeFormat(0, 3), "yyyy/m/d hh:mm:ss.000");
    EXPECT_EQ(workbook::SDFTimeFormat(2, 3), "yyyy/m/d hh:mm:ss");
    EXPECT_EQ(workbook::SDFTimeFormat(4, 3), "yyyy/m/d hh:mm");
    EXPECT_EQ(workbook::SDFTimeFormat(6, 3), "yyyy/m/d");
    EXPECT_EQ(workbook::SDFTimeFormat(7, 3), "yyyy");
    EXPECT_EQ(workbook::SDFTimeFormat(8, 3), "yyyy");
    // A name without an extension gets ".xls"; an existing extension is kept, whatever its case.
    EXPECT_EQ(WorkbookNameFor("/a/out"), "/a/out.xls");
    EXPECT_EQ(WorkbookNameFor("/a/out.XLSX"), "/a/out.XLSX");

    const std::string s1 = dir.Path("s1.sdf"), s2 = dir.Path("s2.sdf");
    WriteSdf(s1, 1);
    WriteSdf(s2, 2);
    int n = 0;
    TBookChoices ch;
    ch.chooseSave = [&](std::string& p) {
        // The chosen names out1 and out2 lack an extension, so the files are written as out1.xls
        // and out2.xls.
        p = dir.Path("out" + std::to_string(++n));
        return true;
    };
    std::vector<std::string> viewed;
    ch.view = [&](const std::string& p) { viewed.push_back(p); };
    // The answers are consumed in order: Ok to the xls notice, Yes to viewing the first book, and
    // No to viewing the second.
    prompter.Answer(core::mrOk);
    prompter.Answer(core::mrYes);
    prompter.Answer(core::mrNo);
    ASSERT_EQ(ConvertSdfFilesToWorkbooks(sdf, {s1, s2}, true, ch, notice), 2);
    EXPECT_TRUE(fs::exists(dir.Path("out1.xls")));
    EXPECT_TRUE(fs::exists(dir.Path("out2.xls")));
    // The ".xls" file starts with the zip signature "PK", so it holds the zip-based workbook
    // format despite its name.
    EXPECT_EQ(testfiles::ReadAll(dir.Path("out1.xls")).substr(0, 2), "PK");
    int told = 0;
    for (const auto& s : prompter.shown)
        told += s.text == workbook::XlsNotice::Text();
    // Both outputs end in .xls, yet the shared notice is shown only once.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(viewed, std::vector<std::string>{dir.Path("out1.xls")});
}

// A folder in the way of the first output makes that write fail. The second file is still
// converted, so the count is 1.
TEST_F(SdfToWorkbookTest, AFailedFileIsNamedAndTheNextWritten) {
    const std::string s1 = dir.Path("s1.sdf"), s2 = dir.Path("s2.sdf");
    WriteSdf(s1, 1);
    WriteSdf(s2, 1);
    fs::create_directories(dir.Path("blocked.xlsx")); // a folder where the file should go
    int n = 0;
    TBookChoices ch;
    ch.chooseSave = [&](std::string& p) {
        p = ++n == 1 ? dir.Path("blocked.xlsx") : dir.Path("good.xlsx");
        return true;
    };
    EXPECT_EQ(ConvertSdfFilesToWorkbooks(sdf, {s1, s2}, false, ch, notice), 1);
    ASSERT_GE(prompter.shown.size(), 2u);
    // Named once, however the failure is worded.
    const std::string& said = prompter.shown[0].text;
    const std::string blocked = dir.Path("blocked.xlsx");
    const auto at = said.find(blocked);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(said.find(blocked, at + 1), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(dir.Path("good.xlsx")));
}

// An older workbook of the chosen name is replaced only after the question,
// which names it; "いいえ" leaves it as it was and the next file follows.
TEST_F(SdfToWorkbookTest, AnExistingWorkbookIsReplacedOnlyWhenTheUserSaysSo) {
    // Both chosen names already exist, so each file asks the overwrite question before anything is
    // written.
    const std::string s1 = dir.Path("s1.sdf"), s2 = dir.Path("s2.sdf");
    WriteSdf(s1, 1);
    WriteSdf(s2, 2);
    const std::string older1 = dir.Path("older1.xlsx"), older2 = dir.Path("older2.xlsx");
    testfiles::WriteAll(older1, "older workbook 1");
    testfiles::WriteAll(older2, "older workbook 2");
    int n = 0;
    TBookChoices ch;
    ch.chooseSave = [&](std::string& p) {
        p = ++n == 1 ? older1 : older2;
        return true;
    };
    // No keeps older1 untouched. Yes replaces older2, and the last No declines viewing it.
    prompter.Answer(core::mrNo);  // keep older1
    prompter.Answer(core::mrYes); // replace older2
    prompter.Answer(core::mrNo);  // do not view it
    EXPECT_EQ(ConvertSdfFilesToWorkbooks(sdf, {s1, s2}, true, ch, notice), 1);
    // Three boxes: the two overwrite questions and the done box for older2.
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const std::string& asked = prompter.shown[static_cast<std::size_t>(i)].text;
        EXPECT_EQ(asked, std::string(kMsgOverwrite) + "\n" + (i == 0 ? older1 : older2));
    }
    EXPECT_EQ(testfiles::ReadAll(older1), "older workbook 1");
    // The replaced file now begins with the zip signature of a workbook.
    EXPECT_EQ(testfiles::ReadAll(older2).substr(0, 2), "PK");
}

TEST_F(SdfToWorkbookTest, RowsBeyondASheetAreRefusedBeforeWriting) {
    const std::string src = dir.Path("big.sdf");
    // Two bursts of 524288 samples give 1,048,576 data rows. With the heading rows added, they
    // exceed the 1,048,576 rows an xlsx sheet can hold.
    WriteSdf(src, 2, 524288); // 1,048,576 rows and the heading rows
    // WriteSdfWorkbook works from the header already loaded into sdf.
    ASSERT_TRUE(sdf.ExecLoadHeader(src));
    core::NullProgress progress;
    // The limit is checked before any file is created, so no partial workbook is left behind.
    EXPECT_THROW(WriteSdfWorkbook(sdf, src, dir.Path("big.xlsx"), true, progress), core::RangeError);
    EXPECT_FALSE(fs::exists(dir.Path("big.xlsx")));
}

} // namespace
