/*
 * Tests the SDF editor's core: entry strings, list drops, selection carry-over, and
 * WriteEditedFile from end to end on files written through the file core. WriteSource builds
 * fixtures whose raw values encode burst, channel and sample, so a value read back shows which
 * source sample it came from. FakeHeaderDialog stands in for the save dialog and counts its calls,
 * which shows whether a refusal came before it. Fault cases inject failures through the block
 * hook, the progress cancel step and child processes, then compare the source bytes and the folder
 * listing with their state before.
 */
#include "editor/main/EditSDF/EditSDF.h"
#include "core/CutShort.h"
#include "core/testing/CommitAtEnd.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/TestFiles.h"
#include "core/testing/ToldOnce.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

using namespace editsdf;
using testfiles::ReadAll;
using testfiles::WriteAll;
namespace fs = std::filesystem;

namespace {

// Raw value of burst b, channel c, sample s in the fixtures.
int16_t RawAt(int b, int c, int s) {
    // E.g. burst 2, channel 1, sample 7 gives 2107. Samples wrap every 100, so sample 110 gives
    // the same value as sample 10.
    return static_cast<int16_t>(b * 1000 + c * 100 + s % 100);
}

// A source of `nch` interval and `nch2` burst channels written through the file core.
void WriteSource(const std::string& path, int ns, int bursts, int nch = 3, int nch2 = 1) {
    core::SDFdata x;
    core::ScriptedPrompter p;
    x.SetPrompter(&p);
    x.Comment = "source";
    x.StartTime = core::EncodeDateTime(2021, 3, 4, 5, 0, 0);
    x.Nch = static_cast<int16_t>(nch);
    x.Nch2 = static_cast<int16_t>(nch2);
    x.NS = ns;
    x.DT = 100;
    x.SampInterUnit = 1; // msec
    x.Iteration = static_cast<int16_t>(bursts);
    x.BurstInterval = 30;
    x.BurstInterUnit = 3; // min
    // Channels are named item0, item1 and so on, which entries such as "ch000:item0" refer to.
    // With A=0.5 and B=1 a value reads 0.5*raw+1.
    for (int c = 0; c < nch + nch2; ++c) {
        x.ChItem[c] = "item" + std::to_string(c);
        x.ChScale[c] = "cm";
        x.A[c] = 0.5f;
        x.B[c] = 1.0f;
    }
    x.ReserveMemArea();
    x.EditFileName = path;
    ASSERT_EQ(x.SaveHeader(core::flkdSDF), core::mrOk); // unattended: the name decides the kind
    testfiles::CommitAtEnd commitAtEnd{x};
    for (int b = 0; b < bursts; ++b) {
        for (int c = 0; c < nch; ++c)
            for (int s = 0; s < ns; ++s)
                x.DataInt[c][s] = RawAt(b, c, s);
        for (int k = 0; k < nch2; ++k)
            x.DataInt2[k] = RawAt(b, 9, k);
        ASSERT_TRUE(x.WriteBlockData(b));
    }
}

// The header dialog as a test answers it: declines, or confirms the
// proposed name as the program's dialog would write it.
class FakeHeaderDialog : public core::HeaderDialog {
  public:
    FakeHeaderDialog(core::SDFdata& sdf, int answer) : sdf_(sdf), answer_(answer) {}
    bool LoadHeader(std::string&) override { return false; }
    // Every call counts. A declining answer returns mrCancel before anything is written; otherwise
    // a ".tsd" extension picks the TSD kind and any other the SDF kind.
    int SaveHeader(core::TFileKind) override {
        ++calls;
        if (answer_ != core::mrOk) return core::mrCancel;
        sdf_.SaveFileName = sdf_.EditFileName;
        const bool tsd = core::UpperCase(core::ExtractFileExt(sdf_.SaveFileName)) == ".TSD";
        sdf_.SavedKind = tsd ? core::flkdTSD : core::flkdSDF;
        sdf_.BeginSave(sdf_.SaveFileName); // as the real dialog: nothing under the name yet
        return (tsd ? sdf_.SaveTSDHeader(sdf_.SaveFileName) : sdf_.SaveSDFHeader(sdf_.SaveFileName))
                   ? core::mrOk
                   : core::mrCancel;
    }
    int calls = 0;

  private:
    core::SDFdata& sdf_;
    int answer_;
};

class EditSDFTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
    }
    std::set<std::string> Folder() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.dir))
            names.insert(e.path().filename().string());
        return names;
    }
    // Loads the source into the fixture's sdf and asks for everything: all channels, the full
    // range and the steps as TEditRequest sets them.
    TEditRequest AllOf(const std::string& source, const std::string& output) {
        EXPECT_TRUE(sdf.ExecLoadHeader(source));
        sdf.SDFfile = source;
        TEditRequest r;
        r.Source = source;
        r.Output = output;
        r.Comment = "edited";
        r.IntervalEntries = IntervalEntries(sdf);
        r.BurstEntries = BurstEntries(sdf);
        r.First = 0;
        // Count-1 is the last position: the last sample of a single burst, or the last burst.
        r.Last = RangeOf(sdf).Count - 1;
        return r;
    }

    testfiles::TempDir tmp{"editsdf"};
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
};

// An entry is "ch", three digits, a colon and the item. EntryNumber gives -1 when the digits are
// missing or not all digits, and FindListItem returns the first of duplicate entries.
TEST(EditSDFEntries, EntriesNumbersAndLookUp) {
    EXPECT_EQ(ChannelEntry(7, "X"), "ch007:X");
    EXPECT_EQ(ChannelEntry(123, "流速"), "ch123:流速");
    EXPECT_EQ(EntryNumber("ch007:X"), 7);
    EXPECT_EQ(EntryNumber("ch12"), -1);
    EXPECT_EQ(EntryNumber("chA07:X"), -1);
    const std::vector<std::string> list{"ch000:a", "ch001:b", "ch001:b"};
    EXPECT_EQ(FindListItem(list, "ch001:b"), 1u);
    EXPECT_EQ(FindListItem(list, "ch002:c"), kNoListItem);
}

TEST(EditSDFEntries, DropsMoveSelectedEntriesToTheEndOfTheTarget) {
    std::vector<std::string> a{"ch000:a", "ch001:b", "ch002:c", "ch003:d"};
    // Onto its own list: the picked entries move to its end, in list order.
    DropEntries(a, {2, 0}, a);
    EXPECT_EQ(a, (std::vector<std::string>{"ch001:b", "ch003:d", "ch000:a", "ch002:c"}));
    // Across lists, rows 1 and 3 of b,d,a,c (d and c) leave the source and are appended to the
    // target in source order.
    std::vector<std::string> b{"ch009:z"};
    DropEntries(a, {1, 3}, b);
    EXPECT_EQ(a, (std::vector<std::string>{"ch001:b", "ch000:a"}));
    EXPECT_EQ(b, (std::vector<std::string>{"ch009:z", "ch003:d", "ch002:c"}));
}

TEST(EditSDFEntries, SelectionCarriesOverOnlyForTheSameChannels) {
    const std::vector<std::string> three{"ch000:u", "ch001:v", "ch002:w"};
    TChannelLists lists;
    EXPECT_FALSE(CarryOver(lists, three)); // first file: all selected
    EXPECT_EQ(lists.Selected, three);
    // The user unselects channel 2 (entry index 1) of the first file.
    DropEntries(lists.Selected, {1}, lists.Unselected);
    for (int file = 2; file <= 3; ++file) {
        EXPECT_TRUE(CarryOver(lists, three)) << file;
        EXPECT_EQ(lists.Unselected, std::vector<std::string>{"ch001:v"}) << file;
    }
    // Other channels (another item, or another count) reset the lists.
    EXPECT_FALSE(CarryOver(lists, {"ch000:u", "ch001:V", "ch002:w"}));
    EXPECT_TRUE(lists.Unselected.empty());
    // A split that matches neither the file's count nor its items resets: all of a two-channel
    // file's entries become selected.
    DropEntries(lists.Selected, {0}, lists.Unselected);
    EXPECT_FALSE(CarryOver(lists, {"ch000:u", "ch001:V"}));
    EXPECT_EQ(lists.Selected.size(), 2u);
}

// 1000 samples at 100 msec, cut to samples 100..199 taking every 10th: 10 samples with DT 1000.
// Start moves by 100 samples of 0.1 s, which is 10/86400 days. Channels come out in the request's
// order, 2 then 0.
TEST_F(EditSDFTest, OneBurstRangeAndSampleStep) {
    const std::string src = tmp.Path("one.sdf"), out = tmp.Path("cut.sdf");
    WriteSource(src, 1000, 1);
    TEditRequest r = AllOf(src, out);
    const core::TDateTime start = sdf.StartTime;
    r.First = 100;
    r.Last = 199;
    r.DataStep = 10;
    r.IntervalEntries = {"ch002:item2", "ch000:item0"};
    ASSERT_TRUE(WriteEditedFile(sdf, r));

    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(out));
    EXPECT_EQ(back.NS, 10);
    EXPECT_EQ(back.DT, 1000);
    EXPECT_EQ(back.SampInterUnit, 1);
    EXPECT_EQ(back.Nch, 2);
    EXPECT_EQ(back.Nch2, 1);
    EXPECT_EQ(back.ChItem[0], "item2");
    EXPECT_EQ(back.ChItem[1], "item0");
    EXPECT_EQ(back.Comment.substr(0, back.Comment.find_last_not_of(' ') + 1),
              "edited"); // stored blank-padded
    EXPECT_NEAR(back.StartTime, start + 100 * 0.1 / 86400, 1e-9);
    back.SDFfile = out;
    ASSERT_TRUE(back.LoadSDFData(0));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(back.DataInt[0][i], RawAt(0, 2, 100 + 10 * i)) << i;
        EXPECT_EQ(back.DataInt[1][i], RawAt(0, 0, 100 + 10 * i)) << i;
    }
    // The burst channel keeps its one value for the burst.
    EXPECT_EQ(back.DataInt2[0], RawAt(0, 9, 0));
    EXPECT_TRUE(fs::exists(src));
    EXPECT_EQ(Folder(), (std::set<std::string>{"one.sdf", "cut.sdf"}));
    // Told with the file written and the bursts it holds.
    EXPECT_EQ(prompter.shown.back().text,
              "ファイルを保存しました。\n出力ファイルに1バーストを保存しました。\n" + out);
}

// Bursts 2..11 every 3rd give 2, 5, 8 and 11: 4 bursts at an interval of 30 min*3=90. Start moves
// by two 30-minute intervals, which is 2*30/1440 days.
TEST_F(EditSDFTest, BurstRangeAndBurstStepOntoTheSourceItself) {
    const std::string src = tmp.Path("bursts.sdf");
    WriteSource(src, 20, 24);
    TEditRequest r = AllOf(src, src);
    const core::TDateTime start = sdf.StartTime;
    r.First = 2;
    r.Last = 11;
    r.BurstStep = 3;
    ASSERT_TRUE(WriteEditedFile(sdf, r));

    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(src));
    EXPECT_EQ(back.Iteration, 4);
    EXPECT_EQ(back.BurstInterval, 90);
    EXPECT_EQ(back.BurstInterUnit, 3);
    EXPECT_EQ(back.NS, 20);
    EXPECT_NEAR(back.StartTime, start + 2 * 30.0 / 1440, 1e-9);
    back.SDFfile = src;
    const int taken[] = {2, 5, 8, 11};
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(back.LoadSDFData(k));
        EXPECT_EQ(back.DataInt[1][7], RawAt(taken[k], 1, 7)) << k;
        EXPECT_EQ(back.DataInt2[0], RawAt(taken[k], 9, 0)) << k;
    }
    EXPECT_EQ(Folder(), std::set<std::string>{"bursts.sdf"}); // no temporary copy left
}

// With A=0.5 and B=1, raw 0 and 100 give 1 and 51 on the first sample line. Raw 101 gives 51.5 and
// the ErrCode sample is written as "=".
TEST_F(EditSDFTest, TsdOutputWritesMissingSamplesAsEquals) {
    const std::string src = tmp.Path("m.sdf"), out = tmp.Path("m.tsd");
    WriteSource(src, 4, 1, 2, 0);
    {
        // Sample 1 of channel 0 is missing.
        core::SDFdata x;
        ASSERT_TRUE(x.ExecLoadHeader(src));
        x.SDFfile = src;
        ASSERT_TRUE(x.LoadSDFData(0));
        x.DataInt[0][1] = core::ErrCode;
        x.SaveFileName = src;
        ASSERT_TRUE(x.WriteSDFData(0));
    }
    TEditRequest r = AllOf(src, out);
    ASSERT_TRUE(WriteEditedFile(sdf, r));
    const std::string text = ReadAll(out);
    EXPECT_NE(text.find("No.1\r\n1,51\r\n=,51.5\r\n"), std::string::npos) << text;
}

// Every case must be refused with exactly one error message and before the header dialog, leaving
// the source and the folder as they were. With 50 samples in one burst, a step of 50 and a burst
// step of 2 lie above the maxima. Entry "ch003:x" names the burst channel's number with another
// item.
TEST_F(EditSDFTest, RefusedRequestsTouchNoFile) {
    const std::string src = tmp.Path("r.sdf");
    WriteSource(src, 50, 1);
    const std::string before = ReadAll(src);
    struct Case {
        const char* name;
        std::function<void(TEditRequest&)> change;
    };
    const Case cases[] = {
        {"first after last", [](TEditRequest& r) { r.First = 30, r.Last = 20; }},
        {"step 0", [](TEditRequest& r) { r.DataStep = 0; }},
        {"step above the maximum", [](TEditRequest& r) { r.DataStep = 50; }},
        {"burst step above the maximum", [](TEditRequest& r) { r.BurstStep = 2; }},
        {"no interval channel", [](TEditRequest& r) { r.IntervalEntries.clear(); }},
        {"channel not in the file", [](TEditRequest& r) { r.IntervalEntries = {"ch003:x"}; }},
    };
    FakeHeaderDialog dialog(sdf, core::mrOk);
    sdf.SetHeaderDialog(&dialog);
    for (const auto& c : cases) {
        TEditRequest r = AllOf(src, tmp.Path("o.sdf"));
        c.change(r);
        prompter.shown.clear();
        EXPECT_FALSE(WriteEditedFile(sdf, r)) << c.name;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error) << c.name;
    }
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_EQ(ReadAll(src), before);
    EXPECT_EQ(Folder(), std::set<std::string>{"r.sdf"});
}

// A source cut short inside its last burst is refused before the header
// dialog, in the file core's wording: its bursts are not written padded.
TEST_F(EditSDFTest, SourceCutShortIsRefusedBeforeTheDialog) {
    const std::string src = tmp.Path("cut.sdf");
    WriteSource(src, 20, 4);
    // Dropping 10 bytes leaves the last of 4 bursts short. The expected text is the core's
    // cut-short message followed by the editor's.
    fs::resize_file(src, fs::file_size(src) - 10);
    const std::string before = ReadAll(src);
    FakeHeaderDialog dialog(sdf, core::mrOk);
    sdf.SetHeaderDialog(&dialog);
    TEditRequest r = AllOf(src, tmp.Path("o.sdf"));
    EXPECT_FALSE(WriteEditedFile(sdf, r));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(src, 4, 3) + "\n" + kMsgCutShortNotWritten);
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_EQ(ReadAll(src), before);
    EXPECT_EQ(Folder(), std::set<std::string>{"cut.sdf"});
}

// The editor holds the source's header from its opening: a source another
// program rewrites in place meanwhile (`cp other.sdf source.sdf`), before
// the run or while the header dialog is open, is not cut with the header
// held. The run is refused naming the source, which stays as the other
// program wrote it, and no output is written.
TEST_F(EditSDFTest, ASourceRewrittenByAnotherProgramIsNotCutWithTheHeaderHeld) {
    // Runs a hook just before the fake dialog's save, so the source can change while the dialog is
    // open.
    struct Dialog : FakeHeaderDialog {
        using FakeHeaderDialog::FakeHeaderDialog;
        std::function<void()> meanwhile;
        int SaveHeader(core::TFileKind kd) override {
            if (meanwhile) meanwhile();
            return FakeHeaderDialog::SaveHeader(kd);
        }
    };
    // All four pairings of when the source changes and whether the output is the source itself.
    for (const bool duringDialog : {false, true}) {
        for (const bool ontoSource : {false, true}) {
            SCOPED_TRACE(std::string(duringDialog ? "during the dialog" : "before the run") +
                         (ontoSource ? ", onto the source" : ""));
            const std::string src = tmp.Path("s.sdf"), other = tmp.Path("other.sdf");
            const std::string out = ontoSource ? src : tmp.Path("o.sdf");
            WriteSource(src, 20, 4);
            // other.sdf is written only to take its bytes, then removed so the folder holds the
            // source alone.
            WriteSource(other, 30, 2, 2, 0);
            const std::string theirs = ReadAll(other);
            fs::remove(other);
            Dialog dialog(sdf, core::mrOk);
            sdf.SetHeaderDialog(&dialog);
            TEditRequest r = AllOf(src, out);
            r.First = 1;
            const auto rewrite = [&] { testfiles::WriteAll(src, theirs); };
            prompter.shown.clear();
            std::string said;
            // A change during the dialog ends in a thrown FormatError after one dialog call. A
            // change before the run gives one prompter message and no dialog call.
            if (duringDialog) {
                dialog.meanwhile = rewrite;
                try {
                    (void)WriteEditedFile(sdf, r);
                    ADD_FAILURE() << "not refused";
                } catch (const core::FormatError& e) {
                    said = e.what();
                }
                EXPECT_EQ(dialog.calls, 1);
            } else {
                rewrite();
                EXPECT_FALSE(WriteEditedFile(sdf, r));
                ASSERT_EQ(prompter.shown.size(), 1u);
                said = prompter.shown[0].text;
                EXPECT_EQ(dialog.calls, 0);
            }
            EXPECT_NE(said.find("ファイルを開き直してください"), std::string::npos) << said;
            EXPECT_NE(said.find(src), std::string::npos) << said;
            // The source is named exactly once in the message.
            EXPECT_EQ(said.find(src), said.rfind(src)) << said;
            EXPECT_EQ(ReadAll(src), theirs);
            EXPECT_EQ(Folder(), std::set<std::string>{"s.sdf"});
            // Unplugged before the dialog goes out of scope at the end of the iteration.
            sdf.SetHeaderDialog(nullptr);
            fs::remove(src);
        }
    }
}

// Every way a rewrite can end early leaves the source byte for byte under
// its name and nothing else in the folder.
enum class Fault { DeclinedDialog, ReadFailure, WriteFailure, CancelAfterTwo };

struct RewriteCase {
    Fault fault;
    bool ontoSource;
    const char* ext; // of source and output
};

class RewriteFaults : public EditSDFTest, public ::testing::WithParamInterface<RewriteCase> {};

// The hook sees each burst once it is written. WriteFailure throws after the second,
// CancelAfterTwo stops at progress step 2, and ReadFailure loses burst 4's header, so only 3
// bursts are written.
TEST_P(RewriteFaults, SourceStaysAndNothingIsLeft) {
    const RewriteCase c = GetParam();
    const std::string src = tmp.Path(std::string("src") + c.ext);
    const std::string out = c.ontoSource ? src : tmp.Path(std::string("out") + c.ext);
    WriteSource(src, 10, 6);
    // The "No." lines exist only in the TSD text, which is why ReadFailure runs on ".tsd" alone.
    if (c.fault == Fault::ReadFailure) {
        // Burst 4 of the text file loses its "No." line.
        std::string text = ReadAll(src);
        const auto at = text.find("No.4\r\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 6, "Nr.4\r\n");
        WriteAll(src, text);
    }
    const std::string before = ReadAll(src);

    FakeHeaderDialog dialog(sdf, c.fault == Fault::DeclinedDialog ? core::mrCancel : core::mrOk);
    sdf.SetHeaderDialog(&dialog);
    TEditRequest r = AllOf(src, out);
    TBlockHook hook;
    int written = 0;
    hook = [&](int k) {
        written = k + 1;
        if (c.fault == Fault::WriteFailure && k == 1) throw core::FileError("disk full");
    };
    if (c.fault == Fault::CancelAfterTwo) progress.cancelAtStep = 2;

    if (c.fault == Fault::WriteFailure) {
        EXPECT_THROW(WriteEditedFile(sdf, r, hook), core::FileError);
    } else {
        EXPECT_FALSE(WriteEditedFile(sdf, r, hook));
    }

    // Exactly one dialog call in every case: each fault comes after the header is confirmed or
    // declined.
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(ReadAll(src), before);
    EXPECT_EQ(Folder(), std::set<std::string>{core::ExtractFileName(src)});
    if (c.fault == Fault::CancelAfterTwo) {
        EXPECT_EQ(written, 2);
    }
    if (c.fault == Fault::ReadFailure) {
        EXPECT_EQ(written, 3);
        // One message: the rewrite's end, what the reader found and the source, named once.
        EXPECT_TRUE(testfiles::ToldOnce(prompter, "ソースデータの読み取りでエラー発生。終了します。",
                                        "ブロックデータ異常", src));
    }
    // The header object describes the source again, for another try.
    EXPECT_EQ(sdf.Iteration, 6);
    EXPECT_EQ(sdf.SDFfile, src);
}

// Builds names such as "CancelOntoSourceTsd" from the fault, whether the output is the source, and
// the extension.
std::string FaultName(const ::testing::TestParamInfo<RewriteCase>& info) {
    const char* names[] = {"Declined", "ReadFailure", "WriteFailure", "Cancel"};
    return std::string(names[static_cast<int>(info.param.fault)]) +
           (info.param.ontoSource ? "OntoSource" : "OntoOther") +
           (std::string(info.param.ext) == ".tsd" ? "Tsd" : "Sdf");
}

INSTANTIATE_TEST_SUITE_P(Table, RewriteFaults,
                         ::testing::Values(RewriteCase{Fault::DeclinedDialog, true, ".sdf"},
                                           RewriteCase{Fault::DeclinedDialog, false, ".sdf"},
                                           RewriteCase{Fault::ReadFailure, true, ".tsd"},
                                           RewriteCase{Fault::ReadFailure, false, ".tsd"},
                                           RewriteCase{Fault::WriteFailure, true, ".sdf"},
                                           RewriteCase{Fault::WriteFailure, false, ".sdf"},
                                           RewriteCase{Fault::WriteFailure, true, ".tsd"},
                                           RewriteCase{Fault::CancelAfterTwo, true, ".sdf"},
                                           RewriteCase{Fault::CancelAfterTwo, false, ".sdf"},
                                           RewriteCase{Fault::CancelAfterTwo, true, ".tsd"}),
                         FaultName);

// Editing in place through a link rewrites the file the link names and keeps
// the link, for absolute and relative links alike.
TEST_F(EditSDFTest, InPlaceThroughALinkKeepsTheLink) {
    // Each pass writes real.sdf again and links to it, first by absolute path and then relative to
    // the link's folder.
    fs::create_directories(tmp.dir / "data");
    const std::string real = tmp.Path("data/real.sdf");
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        WriteSource(real, 20, 6);
        const fs::path link = tmp.dir / (relative ? "rel.sdf" : "abs.sdf");
        fs::remove(link);
        if (relative)
            fs::create_symlink("data/real.sdf", link);
        else
            fs::create_symlink(real, link);
        TEditRequest r = AllOf(link.string(), link.string());
        r.First = 1;
        r.Last = 2;
        ASSERT_TRUE(WriteEditedFile(sdf, r));
        // The link is still a link, and data/ holds only real.sdf, with no temporary left beside
        // it.
        EXPECT_TRUE(fs::is_symlink(link));
        core::SDFdata back;
        ASSERT_TRUE(back.ExecLoadHeader(real));
        EXPECT_EQ(back.Iteration, 2);
        back.SDFfile = real;
        ASSERT_TRUE(back.LoadSDFData(1));
        EXPECT_EQ(back.DataInt[0][3], RawAt(2, 0, 3));
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir / "data"), fs::directory_iterator()), 1);
    }
}

// A kill after the first burst, or a full disk, leaves the source and an
// existing output byte for byte, and no copy of the source under another name.
TEST_F(EditSDFTest, KillOrFullDiskLeavesSourceAndOutputWhole) {
    // 400 samples per burst over 6 bursts, and an existing output that must survive.
    const std::string src = tmp.Path("src.sdf"), out = tmp.Path("out.tsd");
    WriteSource(src, 400, 6);
    WriteAll(out, "an older output\r\n");
    const std::string source = ReadAll(src), older = ReadAll(out);
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "to another file");
        // The child raises SIGKILL after the first burst, so nothing in it can clean up; the
        // parent then checks the files are whole.
        const auto killed = testfiles::RunInChild([&] {
            TEditRequest r = AllOf(src, inPlace ? src : out);
            WriteEditedFile(sdf, r, [](int k) {
                if (k == 0) ::raise(SIGKILL);
            });
            return 0;
        });
        EXPECT_EQ(killed.signal, SIGKILL);
        EXPECT_EQ(ReadAll(src), source);
        EXPECT_EQ(ReadAll(out), older);
        EXPECT_EQ(Folder(), (std::set<std::string>{"src.sdf", "out.tsd"}));

        // The child's exit code reports what it saw. 0 means the FileError named the file being
        // written and showed neither "Write error" nor a ".$$$" name. 2 means any other message,
        // and 1 means nothing was thrown.
        const auto full = testfiles::RunInChild(
            [&] {
                TEditRequest r = AllOf(src, inPlace ? src : out);
                try {
                    WriteEditedFile(sdf, r);
                } catch (const core::FileError& e) {
                    const std::string m = e.what(), named = inPlace ? src : out;
                    return m.find(named) != std::string::npos && m.find("Write error") == std::string::npos &&
                                   m.find(".$$$") == std::string::npos
                               ? 0
                               : 2;
                }
                return 1;
            },
            1000);
        ASSERT_TRUE(full.exited);
        EXPECT_EQ(full.code, 0);
        EXPECT_EQ(ReadAll(src), source);
        EXPECT_EQ(ReadAll(out), older);
        EXPECT_EQ(Folder(), (std::set<std::string>{"src.sdf", "out.tsd"}));
    }
}

// Three bursts 30 minutes apart from 05:00 put position 2 at 06:00. Each step's maximum is one
// below the count of samples or of bursts.
TEST_F(EditSDFTest, PositionTimesFollowTheRangeKind) {
    const std::string src = tmp.Path("t.sdf");
    WriteSource(src, 20, 3);
    ASSERT_TRUE(sdf.ExecLoadHeader(src));
    const TRange range = RangeOf(sdf);
    EXPECT_FALSE(range.OneBurst);
    EXPECT_EQ(range.Count, 3);
    EXPECT_EQ(PositionTime(sdf, range, 2), "2021/03/04 06:00:00");
    EXPECT_EQ(MaxDataStep(sdf), 19);
    EXPECT_EQ(MaxBurstStep(sdf), 2);
}

} // namespace
