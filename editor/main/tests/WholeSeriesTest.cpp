/*
 * Tests ConvertWholeSeries with doubles in place of real converters. A Convert callback fills a
 * shared SDFdata with a fixed series of two channels and three samples and names the output.
 * Header dialog doubles answer Cancel or act as if they saved. The checks cover how many files
 * were written, which files got a dialog caption, what the prompter was told, and what is on disk
 * afterwards.
 */
#include "editor/main/WholeSeries.h"

#include "core/Errors.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// A converter double: fills a two-channel, one-burst series.
bool FillSeries(core::SDFdata& d, const std::string& out) {
    d.Comment = "test";
    d.Nch = 2;
    d.Nch2 = 0;
    d.NS = 3;
    d.DT = 1;
    d.SampInterUnit = 4;
    d.Iteration = 1;
    d.BurstInterval = 3;
    d.BurstInterUnit = 4;
    d.StartTime = 45000;
    for (int c = 0; c < 2; ++c) {
        d.ChItem[c] = "ch" + std::to_string(c);
        d.ChScale[c] = "m";
        d.A[c] = 0.01f;
        d.B[c] = 0;
    }
    // Memory is reserved after the layout fields are set. Sample s of channel c is then s*10 + c,
    // so sample 2 of channel 1 is 21, as checked after reading b.sdf back.
    d.ReserveMemArea();
    for (int s = 0; s < 3; ++s)
        for (int c = 0; c < 2; ++c)
            d.DataInt[c][s] = static_cast<int16_t>(s * 10 + c);
    // Returning true means converted; the output's name is left in EditFileName.
    d.EditFileName = out;
    return true;
}

TEST(ConvertWholeSeries, WritesOneSdfPerFileAndSkipsRefusedOnes) {
    fs::path dir = fs::temp_directory_path() / "quillon_whole_series";
    fs::remove_all(dir);
    fs::create_directories(dir);
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    std::vector<std::string> captions;
    TWholeSeries job;
    // Any path containing bad is refused; every other file writes <stem>.sdf into dir.
    job.Convert = [&](const std::string& f) {
        if (f.find("bad") != std::string::npos) return false;
        return FillSeries(sdf, (dir / (fs::path(f).stem().string() + ".sdf")).string());
    };
    job.SetDialogCaption = [&](const std::string& f) { captions.push_back(f); };
    // bad.txt is skipped, so the count is 2 and only the converted files get a caption and a
    // message.
    const int n = ConvertWholeSeries({"/src/a.txt", "/src/bad.txt", "/src/b.txt"}, job, sdf, prompter);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(captions, (std::vector<std::string>{"/src/a.txt", "/src/b.txt"}));
    ASSERT_EQ(prompter.shown.size(), 2u);
    // Each file converted is named with what it holds.
    EXPECT_EQ(prompter.shown[0].text,
              "正常に変換を終了しました。\n出力ファイルに1バーストを保存しました。\n" +
                  (dir / "a.sdf").string());
    EXPECT_FALSE(fs::exists(dir / "bad.sdf"));

    core::SDFdata back;
    std::string fl = (dir / "b.sdf").string();
    ASSERT_TRUE(back.LoadHeader(fl));
    EXPECT_EQ(back.Nch, 2);
    EXPECT_EQ(back.DataInt[1][2], 21);

    // Without the success words (the coastal weather converter) the output
    // is still told, with the older file it replaced.
    job.ReportSuccess = false;
    // An earlier c.sdf makes the report mention that a file was replaced.
    std::ofstream((dir / "c.sdf").string()) << "an older output";
    core::ScriptedPrompter quiet;
    // With ReportSuccess false the success line is dropped, but the output and the replacement are
    // still reported.
    EXPECT_EQ(ConvertWholeSeries({"/src/c.txt"}, job, sdf, quiet), 1);
    ASSERT_EQ(quiet.shown.size(), 1u);
    EXPECT_EQ(quiet.shown[0].text,
              "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                  (dir / "c.sdf").string());
    fs::remove_all(dir);
}

TEST(ConvertWholeSeries, ACancelledHeaderWritesNothing) {
    // The header dialog double answers Cancel.
    struct CancelDialog : core::HeaderDialog {
        bool LoadHeader(std::string&) override { return false; }
        // LoadHeader fails and SaveHeader returns mrCancel, so the count is 0 and no message is
        // shown.
        int SaveHeader(core::TFileKind) override { return core::mrCancel; }
    } dialog;
    core::SDFdata sdf;
    sdf.SetHeaderDialog(&dialog);
    core::ScriptedPrompter prompter;
    TWholeSeries job;
    job.Convert = [&](const std::string&) { return FillSeries(sdf, "/nonexistent/x.sdf"); };
    EXPECT_EQ(ConvertWholeSeries({"a"}, job, sdf, prompter), 0);
    EXPECT_TRUE(prompter.shown.empty());
    // SaveFileName still becomes the input's name plus .sdf, although nothing was saved.
    EXPECT_EQ(sdf.SaveFileName, "a.sdf");
}

TEST(ConvertWholeSeries, AnOutputWhoseBurstCannotBeWrittenIsNamedAndNothingReplacesIt) {
    fs::path dir = fs::temp_directory_path() / "quillon_whole_series_unwritable";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The header "is written", but the output cannot take the burst: a folder
    // stands where the file should be.
    struct FolderDialog : core::HeaderDialog {
        core::SDFdata* sdf = nullptr;
        bool LoadHeader(std::string&) override { return false; }
        int SaveHeader(core::TFileKind) override {
            // The double records the header as saved as SDF, then puts a folder at the output path
            // so the burst cannot be written there.
            sdf->SaveFileName = sdf->EditFileName;
            sdf->SavedKind = core::flkdSDF;
            fs::create_directories(sdf->SaveFileName);
            return core::mrOk;
        }
    } dialog;
    core::SDFdata sdf;
    dialog.sdf = &sdf;
    sdf.SetHeaderDialog(&dialog);
    core::ScriptedPrompter prompter;
    TWholeSeries job;
    const std::string out = (dir / "x.sdf").string();
    job.Convert = [&](const std::string&) { return FillSeries(sdf, out); };
    // Nothing is counted, the folder stays, and the single message names the output path.
    EXPECT_EQ(ConvertWholeSeries({"a"}, job, sdf, prompter), 0);
    EXPECT_TRUE(fs::is_directory(out)); // what was under the name stays
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find(out), std::string::npos) << prompter.shown[0].text;
    fs::remove_all(dir);
}

} // namespace
