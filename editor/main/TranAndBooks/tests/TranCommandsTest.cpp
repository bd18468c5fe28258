/*
 * Tests the CADMAS-SURF and SDF-to-Excel menu commands end to end through a Quillon5App. SetUp
 * builds each app on a fresh temporary tree. Lambdas stand in for the open and save dialogs
 * (ChooseFiles, ChooseSaveFile), and a ScriptedPrompter records every box and answers questions in
 * the order given. Each test fills those hooks, calls UpdateMenus, then triggers an action by its
 * name and checks the files on disk and the recorded messages. BookDone builds the exact text
 * expected after a workbook is written.
 */
#include "core/DateTime.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Workbook.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "editor/main/TranAndBooks/SdfToWorkbook.h"
#include "editor/main/TranAndBooks/TranFile.h"

#include <QAction>
#include <QApplication>

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The box after a workbook is written: what it holds, named, then the offer to view it.
std::string BookDone(const std::string& book, int bursts) {
    // For example, two bursts give the done message, a line saying two bursts were saved, the
    // path, and the view question, all joined by newlines.
    return std::string(tranbooks::kMsgBookDone) + "\n出力ファイルに" + std::to_string(bursts) +
           "バーストを保存しました。\n" + book + "\nファイルを見ますか。";
}

class TranCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name combines the process id and the test name, so tests and concurrent runs
        // do not share a tree.
        root_ = fs::temp_directory_path() / (std::string("quillon_tran_") + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left from an earlier run with the same name is removed first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "data");
        // Program and settings folders both point into the temporary tree, which TearDown deletes.
        services_.ProgramDir = (root_ / "bin").string();
        services_.SettingsDir = (root_ / "bin").string();
        services_.Prompter = &prompter_;
        // The app takes the services at construction, so any change to them needs a new app, as
        // the view test does.
        app_ = std::make_unique<Quillon5App>(services_);
    }
    void TearDown() override {
        // The app is destroyed before its folders are removed.
        app_.reset();
        fs::remove_all(root_);
    }
    fs::path root_;
    core::ScriptedPrompter prompter_;
    AppServices services_;
    std::unique_ptr<Quillon5App> app_;
};

// A .tran file chosen from the menu is converted to trandata.sdf in the source's own folder.
TEST_F(TranCommands, MenuCommandWritesTrandataBesideTheSource) {
    const fs::path src = root_ / "data" / "run1.tran";
    // Two header lines (a water level and a pressure point), a heading, and rows at 0.0, 0.1 and
    // 0.2 s.
    testfiles::WriteAll(src, "  1  W-LEVEL  1  12\n  2  POINT  P  3  7\n  TIME  A  B\n"
                             "  0.0  0.5  20000\n  0.1  0.25  10000\n  0.2  -0.5  0\n");
    app_->FrmSDFdata.isAutoMode = true;
    app_->Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        EXPECT_EQ(d.Filter, "CADMAS-SURF計算結果時系列データ(*.tran)|*.tran");
        // The open dialog proposes data.tran and filters for *.tran.
        EXPECT_EQ(d.FileName, "data.tran");
        files = {src.string()};
        return true;
    };
    app_->Form1->UpdateMenus();
    // The action is looked up by name and must be enabled after UpdateMenus.
    QAction* a = app_->Form1->Action("ConvertCadmasSurf");
    ASSERT_TRUE(a && a->isEnabled());
    a->trigger();
    const std::string out = (root_ / "data" / "trandata.sdf").string();
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    // SDFfile is set after the header load so that LoadBlockData(0) can read burst 0.
    r.SDFfile = out;
    EXPECT_EQ(r.Nch, 2);
    EXPECT_EQ(r.NS, 3);
    // A step of 0.1 s is a whole number of milliseconds, so it is stored as DT 100.
    EXPECT_EQ(r.DT, 100);
    ASSERT_TRUE(r.LoadBlockData(0));
    // Channel 1 is the pressure column: 20000 Pa read back as 0.02 MPa.
    EXPECT_NEAR(r.Value(1, 0), 0.02, 1e-9);
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().text,
              std::string(tranbooks::kMsgTranSaved) + "\n出力ファイルに1バーストを保存しました。\n" + out);
}

TEST_F(TranCommands, MenuCommandWritesSdfFilesAsWorkbooks) {
    const std::string src = (root_ / "data" / "s.sdf").string();
    {
        core::SDFdata d;
        d.Comment = "memo text";
        d.StartTime = core::EncodeDateTime(2022, 1, 2, 3, 4, 5);
        d.Nch = 1;
        d.NS = 3;
        // DT 1 with SampInterUnit 2 is one second per sample, and the bursts are 10 of unit 2
        // apart.
        d.DT = 1;
        d.SampInterUnit = 2;
        d.BurstInterval = 10;
        d.BurstInterUnit = 2;
        d.Iteration = 2;
        d.ReserveMemArea();
        d.ChItem[0] = "H";
        d.ChScale[0] = "m";
        // Raw 100 k + i with A = 0.01 reads k + 0.01 i, so burst 1, sample 1 is 1.01 m.
        d.A[0] = 0.01f;
        ASSERT_TRUE(d.SaveSDFHeader(src));
        d.SaveFileName = src;
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 3; ++i)
                d.DataInt[0][i] = static_cast<int16_t>(100 * k + i);
            ASSERT_TRUE(d.WriteSDFData(k));
        }
    }
    app_->FrmSDFdata.isAutoMode = true;
    // The answers are consumed in the order asked: first the units question, then the offer to
    // view.
    prompter_.Answer(core::mrNo); // units in a row of their own
    prompter_.Answer(core::mrNo); // do not view the workbook
    app_->Form1->ChooseFiles = [&](const quillon::TDialogState& d, std::vector<std::string>& files) {
        EXPECT_EQ(d.Filter, "時系列データファイル (*.sdf)|*.sdf");
        EXPECT_TRUE(d.MultiSelect);
        // The units question must not be shown while the files are still being chosen.
        EXPECT_TRUE(prompter_.shown.empty()) << "the units question comes after the files are chosen";
        files = {src};
        return true;
    };
    std::string proposed;
    app_->Form1->ChooseSaveFile = [&](const std::string&, const std::string& filter, std::string& path) {
        EXPECT_EQ(filter, "Excelファイル(*.xlsx;*.xls)|*.xlsx;*.xls");
        proposed = path;
        path = (root_ / "data" / "book.xlsx").string();
        return true;
    };
    app_->Form1->UpdateMenus();
    QAction* a = app_->Form1->Action("ConvertSdfToExcel");
    ASSERT_TRUE(a && a->isEnabled());
    a->trigger();
    // The save dialog is first offered the source's name with .xlsx.
    EXPECT_EQ(proposed, (root_ / "data" / "s.xlsx").string());
    ASSERT_GE(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown.front().text, tranbooks::kMsgUnitsQuestion);
    EXPECT_EQ(prompter_.shown.back().text, BookDone((root_ / "data" / "book.xlsx").string(), 2));
    auto book = workbook::OpenWorkbook((root_ / "data" / "book.xlsx").string());
    const workbook::SheetData data = book->ReadSheet(1);
    EXPECT_EQ(data.At(0, 1).text, "H");
    EXPECT_EQ(data.At(1, 1).text, "m");
    // Two heading rows, since the units have a row of their own, plus 2 bursts × 3 samples.
    EXPECT_EQ(data.rowCount, 2 + 6);
    // Row 2 + 4 skips the heading rows and the three rows of burst 0, leaving burst 1, sample 1.
    EXPECT_NEAR(data.At(2 + 4, 1).number, 1.01, 1e-6); // burst 1, sample 1
}

// The units question belongs to the files chosen: a user who closes the
// open dialog is asked nothing, and Cancel to the question writes nothing.
TEST_F(TranCommands, TheUnitsQuestionFollowsTheChosenFiles) {
    const std::string src = (root_ / "data" / "s.sdf").string();
    // An empty file is enough here, since a Cancel to the question stops the command before the
    // file is read.
    testfiles::WriteAll(src, "");
    bool choose = false;
    app_->Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {src};
        // Returning false acts as closing the open dialog, though the file list is filled.
        return choose;
    };
    int saveAsked = 0;
    app_->Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string&) {
        ++saveAsked;
        return false;
    };
    app_->Form1->UpdateMenus();
    QAction* a = app_->Form1->Action("ConvertSdfToExcel");
    a->trigger();
    // Closing the open dialog asks nothing.
    EXPECT_TRUE(prompter_.shown.empty());
    choose = true;
    prompter_.Answer(core::mrCancel);
    a->trigger();
    // Only the units question is shown, with Yes, No and Cancel; the Cancel stops the command
    // before the save dialog.
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown.front().text, tranbooks::kMsgUnitsQuestion);
    EXPECT_EQ(prompter_.shown.front().buttons, core::Buttons::YesNoCancel);
    EXPECT_EQ(saveAsked, 0);
}

// Answering Yes to "view it?" when no program is registered for workbooks
// says so, as the acquisition program does, instead of doing nothing.
TEST_F(TranCommands, ViewingAWorkbookWithoutARegisteredProgramIsReported) {
    // The app is rebuilt so that it picks up the OpenDocument hook set below.
    app_.reset();
    std::vector<std::string> asked;
    services_.OpenDocument = [&asked](const std::string& path) {
        asked.push_back(path);
        return false; // the desktop knows no program for it
    };
    app_ = std::make_unique<Quillon5App>(services_);
    const std::string src = (root_ / "data" / "s.sdf").string();
    {
        core::SDFdata d;
        d.Nch = 1;
        d.NS = 2;
        d.DT = 1;
        d.SampInterUnit = 2;
        d.Iteration = 1;
        d.ReserveMemArea();
        d.ChItem[0] = "H";
        d.ChScale[0] = "m";
        d.A[0] = 0.01f; // a channel whose A is 0 is asked about first
        ASSERT_TRUE(d.SaveSDFHeader(src));
        d.SaveFileName = src;
        ASSERT_TRUE(d.WriteSDFData(0));
    }
    app_->FrmSDFdata.isAutoMode = true;
    prompter_.Answer(core::mrNo);  // units in a row of their own
    prompter_.Answer(core::mrYes); // view the workbook
    app_->Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {src};
        return true;
    };
    const std::string book = (root_ / "data" / "book.xlsx").string();
    app_->Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        path = book;
        return true;
    };
    app_->Form1->UpdateMenus();
    app_->Form1->Action("ConvertSdfToExcel")->trigger();
    // The Yes to viewing passes the workbook path to OpenDocument exactly once.
    ASSERT_EQ(asked, std::vector<std::string>{book});
    ASSERT_GE(prompter_.shown.size(), 3u);
    // The done box comes second to last, and the box saying no program could open the file comes
    // after it.
    EXPECT_EQ(prompter_.shown[prompter_.shown.size() - 2].text, BookDone(book, 1));
    EXPECT_EQ(
        prompter_.shown.back().text,
        "このファイルを開くプログラムが登録されていないか起動できなかったため、ファイルを開けません。\n" +
            book);
}

// A cut-short SDF file is not written as a workbook with its unread samples
// empty: the user is told it is short, by its name, before being asked
// where to save.
TEST_F(TranCommands, CutShortSdfIsReportedAndNoWorkbookWritten) {
    const std::string src = (root_ / "data" / "s.sdf").string();
    {
        core::SDFdata d;
        d.Nch = 1;
        d.NS = 100;
        d.DT = 1;
        d.SampInterUnit = 2;
        // Three bursts of 100 samples are written, then the file is cut to its first 900 bytes
        // below.
        d.Iteration = 3;
        d.ReserveMemArea();
        d.ChItem[0] = "H";
        d.ChScale[0] = "m";
        d.A[0] = 0.01f; // a channel whose A is 0 is asked about first
        ASSERT_TRUE(d.SaveSDFHeader(src));
        d.SaveFileName = src;
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(d.WriteSDFData(k));
    }
    // Only the first 900 bytes remain, which hold one whole burst according to the expected
    // message.
    testfiles::WriteAll(src, testfiles::ReadAll(src).substr(0, 900)); // the first 900 bytes
    app_->FrmSDFdata.isAutoMode = true;
    prompter_.Answer(core::mrNo); // units in a row of their own
    app_->Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& files) {
        files = {src};
        return true;
    };
    int saveAsked = 0;
    app_->Form1->ChooseSaveFile = [&](const std::string&, const std::string&, std::string& path) {
        ++saveAsked;
        path = (root_ / "data" / "book.xlsx").string();
        return true;
    };
    app_->Form1->UpdateMenus();
    app_->Form1->Action("ConvertSdfToExcel")->trigger();
    // The short file is reported before the save dialog, so no path is ever asked for.
    EXPECT_EQ(saveAsked, 0);
    EXPECT_FALSE(fs::exists(root_ / "data" / "book.xlsx"));
    // Two boxes: the units question and the warning about the cut file.
    ASSERT_EQ(prompter_.shown.size(), 2u);
    const std::string& text = prompter_.shown.back().text;
    EXPECT_EQ(
        text.rfind(
            "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは1バーストです。\n" + src,
            0),
        0u)
        << text;
    // Told as every tool tells an input cut short, before the header dialog.
    EXPECT_EQ(prompter_.shown.back().type, core::MsgType::Warning);
    // The warning also says that no output file was saved.
    EXPECT_NE(text.find("出力ファイルは保存していません"), std::string::npos) << text;
}

} // namespace
