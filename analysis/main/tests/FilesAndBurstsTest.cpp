// The file side of the main window offscreen: several files in order with
// the navigator, the recent list, bursts by scroll bar, steps and replay,
// a file that holds fewer bursts than it announces, cancelled opens, and
// the sample file drawn from the command line.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/testing/ProgramParts.h"
#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/ui/TFrmSDFdata.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using velmora::TForm1;

namespace fs = std::filesystem;

namespace {

struct TempDir : testfiles::TempDir {
    TempDir() : testfiles::TempDir("velmora-files") {}
    AppServices Services(core::Prompter& prompter) const {
        AppServices s;
        s.ProgramDir = dir.string();
        s.Prompter = &prompter;
        return s;
    }
};

struct Channel {
    std::string item, unit;
};

// An SDF file (or its text twin) whose sample s of channel c in burst b
// holds raw b*100 + s + c.
void WriteSdf(const std::string& path, core::TDateTime start, int bursts, int ns,
              const std::vector<Channel>& channels = {{"Level", "m"}, {"Temp", "degC"}},
              const std::vector<Channel>& perBurst = {}, core::TFileKind kind = core::flkdSDF) {
    core::SDFdata d;
    d.StartTime = start;
    d.Nch = static_cast<int16_t>(channels.size());
    d.Nch2 = static_cast<int16_t>(perBurst.size());
    d.NS = ns;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = static_cast<int16_t>(bursts);
    d.BurstInterval = 1;
    d.BurstInterUnit = 4; // hr
    std::size_t i = 0;
    for (const auto& c : channels) {
        d.ChItem[i] = c.item;
        d.ChScale[i] = c.unit;
        d.A[i++] = 0.01f;
    }
    for (const auto& c : perBurst) {
        d.ChItem[i] = c.item;
        d.ChScale[i] = c.unit;
        d.A[i++] = 0.1f;
    }
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(kind), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int b = 0; b < bursts; ++b) {
        for (int c = 0; c < d.Nch; ++c)
            for (int s = 0; s < ns; ++s)
                d.DataInt[c][s] = static_cast<int16_t>(b * 100 + s + c);
        for (int k = 0; k < d.Nch2; ++k)
            d.DataInt2[k] = k == 1 ? core::ErrCode : static_cast<int16_t>(185 + b);
        ASSERT_TRUE(kind == core::flkdTSD ? d.WriteTSDData(b) : d.WriteSDFData(b));
    }
}

// Cuts the text file at `path` after `lines` data lines of burst `burst`
// (0-based), and when `partLine` also after the first bytes of the line
// that follows, without its line end: its first value and `into`
// characters of its second.
void CutTsd(const std::string& path, int burst, int lines, bool partLine, std::size_t into = 1) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t at = text.find("\r\nNo." + std::to_string(burst + 1) + "\r\n");
    ASSERT_NE(at, std::string::npos);
    at = text.find("\r\n", at + 2) + 2;
    for (int k = 0; k < lines; ++k)
        at = text.find("\r\n", at) + 2;
    if (partLine) at = text.find(',', at) + 1 + into; // into the second value
    text.resize(at);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

core::TDateTime At(int hour) {
    return core::EncodeDateTime(2024, 6, 1, hour, 0, 0);
}

// The last question or message the window showed.
std::string LastShown(const core::ScriptedPrompter& p) {
    return p.shown.empty() ? std::string() : p.shown.back().text;
}

// Answers as scripted; `whileAsked`, when set, runs once while the next
// question is open (another program at work meanwhile).
struct ActingPrompter : core::ScriptedPrompter {
    std::function<void()> whileAsked;
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        if (buttons != core::Buttons::Ok && whileAsked) std::exchange(whileAsked, {})();
        return ScriptedPrompter::MessageDlg(text, type, buttons);
    }
};

// A window whose header dialog is not plugged in: files open at once.
// Questions are answered by `prompter`: OK, or what the test scripts.
struct Window {
    TempDir tmp;
    ActingPrompter prompter;
    Velmora9App app;
    TForm1& f;
    explicit Window(std::vector<std::string> commandLine = {}, bool dialog = false)
        : app(tmp.Services(prompter), std::move(commandLine)), f(velmoratest::MainWindowOf(app)) {
        if (!dialog) velmoratest::SeriesOf(app).SetHeaderDialog(nullptr);
        velmoratest::SeriesOf(app).isAutoMode = true;
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.show();
    }
    ~Window() { f.close(); }
};

TEST(OpenSeveralFiles, ListedByStartTimeWithTheNavigatorAndCaption) {
    Window w;
    const std::string a = w.tmp.Path("A.sdf"), b = w.tmp.Path("B.sdf"), c = w.tmp.Path("C.sdf");
    WriteSdf(a, At(10), 1, 10);
    WriteSdf(b, At(9), 1, 10);
    WriteSdf(c, At(9), 1, 10);
    QString prompt;
    w.f.InputQuery = [&](const QString& caption, const QString& text,
                         const QString& value) -> std::optional<QString> {
        EXPECT_EQ(caption, QStringLiteral("ファイルの並べ替え方法"));
        EXPECT_EQ(value, QStringLiteral("1"));
        prompt = text;
        return QStringLiteral("1");
    };
    w.f.OpenFiles({a, b, c});
    EXPECT_EQ(w.f.LoadedFile, (std::vector<std::string>{b, c, a}));
    EXPECT_EQ(w.f.InputFile, b);
    EXPECT_EQ(w.f.NumFile, 3);
    EXPECT_EQ(w.f.windowTitle(), QStringLiteral("時系列解析 Velmora 9 - B.sdf (1/3)"));
    EXPECT_TRUE(w.f.TrackBarFileAction->isVisible());
    EXPECT_FALSE(w.f.ToolButton("ToolButtonPreviousFile")->isEnabled());
    EXPECT_TRUE(w.f.ToolButton("ToolButtonNextFile")->isEnabled());

    // The navigator moves to the last file.
    w.f.ToolButton("ToolButtonNextFile")->trigger();
    EXPECT_EQ(w.f.windowTitle(), QStringLiteral("時系列解析 Velmora 9 - C.sdf (2/3)"));
    w.f.TrackBarFile->setValue(2);
    EXPECT_EQ(w.f.InputFile, a);
    EXPECT_EQ(w.f.iFile, 2);
    EXPECT_TRUE(w.f.ToolButton("ToolButtonPreviousFile")->isEnabled());
    EXPECT_FALSE(w.f.ToolButton("ToolButtonNextFile")->isEnabled());

    // A file of the set that became unreadable: the shown file and the
    // navigator stay, and the user is told.
    { std::ofstream(c, std::ios::binary | std::ios::trunc) << "garbage"; }
    w.prompter.shown.clear();
    w.f.TrackBarFile->setValue(1);
    ASSERT_EQ(w.prompter.shown.size(), 2u); // the reader's own message, then the window's
    EXPECT_EQ(
        LastShown(w.prompter).rfind("ファイルを読み込めませんでした。表示中のファイルのままです。\n", 0), 0u);
    EXPECT_NE(LastShown(w.prompter).find("C.sdf"), std::string::npos) << LastShown(w.prompter);
    EXPECT_EQ(w.f.iFile, 2);
    EXPECT_EQ(w.f.TrackBarFile->value(), 2);
    EXPECT_EQ(w.f.InputFile, a);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).SDFfile, a);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).StartTime, At(10));
}

TEST(OpenSeveralFiles, ACancelledSortQuestionOrABadAnswerOpensNothing) {
    Window w;
    const std::string a = w.tmp.Path("a.sdf"), b = w.tmp.Path("b.sdf");
    WriteSdf(a, At(1), 1, 10);
    WriteSdf(b, At(2), 1, 10);
    w.f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
        return {};
    };
    w.f.OpenFiles({a, b});
    EXPECT_FALSE(w.f.isDataLoaded);
    EXPECT_TRUE(w.prompter.shown.empty());
    w.f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
        return "x";
    };
    w.f.OpenFiles({a, b});
    ASSERT_EQ(w.prompter.shown.size(), 1u); // the bad answer is reported
    EXPECT_EQ(w.prompter.shown[0].buttons, core::Buttons::Ok);
    EXPECT_FALSE(w.f.isDataLoaded);
    EXPECT_EQ(w.f.NumFile, 0);
}

TEST(RecentFiles, TheTwentyFirstOpenedFileDropsTheOldestEntry) {
    Window w;
    for (int i = 0; i < 20; ++i)
        w.f.IniSettings.ListedFile.push_back(w.tmp.Path("old" + std::to_string(i) + ".sdf"));
    w.f.BuildRecentFileMenu();
    const std::string file = w.tmp.Path("new.sdf");
    WriteSdf(file, At(1), 1, 10);
    ASSERT_TRUE(w.f.OpenFile(file));
    ASSERT_EQ(w.f.IniSettings.ListedFile.size(), 20u);
    EXPECT_EQ(w.f.IniSettings.ListedFile.front(), file);
    EXPECT_EQ(w.f.IniSettings.ListedFile.back(), w.tmp.Path("old18.sdf"));
    const QList<QAction*> open = w.f.MenuOpen->actions();
    ASSERT_EQ(open.size(), w.f.PosListedFile + 21); // separator and 20 entries
    EXPECT_EQ(open[w.f.PosListedFile + 1]->text(), QStringLiteral("&0:new.sdf"));

    // An entry whose file is gone is removed on Yes.
    w.prompter.Answer(core::mrYes);
    w.f.ListedFileClick(5);
    EXPECT_EQ(LastShown(w.prompter), "指定されたファイルが見つかりません。メニューから削除しますか。");
    EXPECT_EQ(w.prompter.shown.back().buttons, core::Buttons::YesNo);
    EXPECT_EQ(w.f.IniSettings.ListedFile.size(), 19u);
    EXPECT_EQ(w.f.MenuOpen->actions().size(), w.f.PosListedFile + 20);
}

TEST(RecentFiles, ACsvEntryInAnotherLayoutIsRefusedAndTheShownFileStays) {
    Window w;
    const std::string sdf = w.tmp.Path("shown.sdf"), csv = w.tmp.Path("table.csv");
    WriteSdf(sdf, At(1), 1, 10);
    { std::ofstream(csv) << "time,a\n"; }
    ASSERT_TRUE(w.f.OpenFile(sdf));
    w.f.IniSettings.ListedFile.insert(w.f.IniSettings.ListedFile.begin(), csv);
    w.f.BuildRecentFileMenu();
    w.f.ListedFileClick(0);
    EXPECT_EQ(LastShown(w.prompter), "このファイルは時刻付カンマ切り形式ではありません。\n" + csv);
    EXPECT_EQ(w.f.InputFile, sdf);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).NS, 10);
    EXPECT_EQ(w.f.windowTitle(), QStringLiteral("時系列解析 Velmora 9 - shown.sdf"));
}

TEST(Bursts, ScrollBarAndStepsShowBurstsWithTheirStartTimeAndPerBurstValues) {
    Window w;
    const std::string file = w.tmp.Path("bursts.sdf");
    WriteSdf(file, At(0), 4, 10, {{"Level", "m"}}, {{"Temp", "degC"}, {"Sal", "psu"}});
    ASSERT_TRUE(w.f.OpenFile(file));
    EXPECT_TRUE(w.f.GroupBoxDispBlock->isVisibleTo(&w.f));
    EXPECT_EQ(w.f.ScrollBar1->maximum(), 3);
    EXPECT_EQ(w.f.iRec_prev, 0);
    EXPECT_EQ(w.f.StatusPanels[2]->text(), QStringLiteral("Temp:18.5 degC, Sal:= psu"));

    w.f.ScrollBar1->setValue(2);
    EXPECT_EQ(w.f.iRec_prev, 2);
    EXPECT_EQ(w.f.StatusPanels[0]->text(), QStringLiteral("開始時刻：2024/06/01 02:00:00.000"));
    EXPECT_EQ(w.f.StatusPanels[2]->text(), QStringLiteral("Temp:18.7 degC, Sal:= psu"));
    EXPECT_NEAR(w.f.Chart1->graph(0)->data()->at(0)->value, 2.0, 1e-6); // raw 200 × 0.01

    // Showing another burst removes the added analysis results.
    // The item dialog that opens on an added result is closed as it shows.
    CloseWhenShown(w.app.Objects.Find<TFrmItemAssign>());
    w.f.AddGraph(2, {0, 1}, {5, 6}, 0, 1, "Result", "m");
    EXPECT_EQ(w.f.Chart1->graphCount(), 2);
    QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
    EXPECT_EQ(w.f.iRec_prev, 3);
    EXPECT_EQ(w.f.ScrollBar1->value(), 3);
    EXPECT_EQ(w.f.Chart1->graphCount(), 1);
    QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton); // already at the last burst
    EXPECT_EQ(w.f.iRec_prev, 3);
    QTest::mouseClick(w.f.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(w.f.iRec_prev, 2);
}

TEST(Bursts, ReplayStepsThroughTheBurstsForwardAndBackward) {
    Window w;
    const std::string file = w.tmp.Path("replay.sdf");
    WriteSdf(file, At(0), 6, 20);
    ASSERT_TRUE(w.f.OpenFile(file));
    std::vector<int> seen;
    QTest::mouseClick(w.f.BitBtnReplay, Qt::LeftButton);
    EXPECT_TRUE(w.f.isPlay());
    for (int i = 0; i < 500 && w.f.isPlay(); ++i) {
        QCoreApplication::processEvents();
        if (seen.empty() || seen.back() != w.f.iRec_prev) seen.push_back(w.f.iRec_prev);
    }
    EXPECT_FALSE(w.f.isPlay());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(w.f.ScrollBar1->value(), 5);

    QTest::mouseClick(w.f.BitBtnReverse, Qt::LeftButton);
    for (int i = 0; i < 500 && w.f.isPlay(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(w.f.iRec_prev, 0);
}

TEST(Bursts, StopHaltsTheReplayWhileTheWindowStaysResponsive) {
    Window w;
    const std::string file = w.tmp.Path("long.sdf");
    WriteSdf(file, At(0), 300, 20);
    ASSERT_TRUE(w.f.OpenFile(file));
    QTest::mouseClick(w.f.BitBtnReplay, Qt::LeftButton);
    for (int i = 0; i < 1000 && w.f.iRec_prev < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_GE(w.f.iRec_prev, 3);
    QTest::mouseClick(w.f.BitBtnPause, Qt::LeftButton);
    EXPECT_FALSE(w.f.isPlay());
    const int stopped = w.f.iRec_prev;
    QTest::qWait(50);
    EXPECT_EQ(w.f.iRec_prev, stopped);
    EXPECT_LT(stopped, 299);
}

TEST(Bursts, AFileHoldingFewerBurstsThanItAnnouncesIsCorrectedAfterAsking) {
    Window w;
    const std::string file = w.tmp.Path("short.sdf");
    WriteSdf(file, At(0), 6, 50);
    {
        core::SDFdata d;
        ASSERT_TRUE(d.ExecLoadHeader(file));
        // Bursts 0..2 are whole, burst 3 is cut in its middle, 4 and 5 are gone.
        fs::resize_file(file, d.NRecPm() * 256 + 3 * d.LRecBlock() + d.LRecBlock() / 2);
    }
    ASSERT_TRUE(w.f.OpenFile(file));
    ASSERT_EQ(velmoratest::SeriesOf(w.app).Iteration, 6);
    w.f.ScrollBar1->setValue(1);

    // No: nothing changes, the shown burst stays.
    w.prompter.Answer(core::mrNo);
    w.f.ScrollBar1->setValue(5);
    EXPECT_EQ(w.f.ScrollBar1->value(), 1);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).Iteration, 6);

    // Yes: the count drops to the whole bursts the file holds, not below
    // them; the burst cut in its middle is said and left out of it.
    w.prompter.Answer(core::mrYes);
    w.f.ScrollBar1->setValue(5);
    // The time the file's data end, not the start of the shown burst.
    EXPECT_EQ(LastShown(w.prompter),
              "2024/06/01 03:00:24.000以後のデータがありません。\n"
              "バースト4は50サンプルのうち初めの25サンプルだけのため、変更後の回数3には含めませ"
              "ん。\nバースト記録リピート回数を変更しますか。");
    EXPECT_EQ(w.prompter.shown.back().buttons, core::Buttons::YesNo);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).Iteration, 3);
    EXPECT_EQ(w.f.ScrollBar1->maximum(), 2);
    EXPECT_EQ(w.f.iRec_prev, 1);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][0], 100); // the shown burst is in memory again
    core::SDFdata reread;
    ASSERT_TRUE(reread.ExecLoadHeader(file));
    EXPECT_EQ(reread.Iteration, 3); // header corrected in place
    EXPECT_EQ(reread.BurstsInFile(), 3);
}

// Stepping from the burst cut by the end past the data: shown, it is said
// how much of it there is; corrected, the count is of the whole bursts and
// the last whole burst takes its place on screen.
TEST(Bursts, TheBurstCutByTheEndIsShownButNotCountedWhenTheCountIsCorrected) {
    Window w;
    const std::string file = w.tmp.Path("short.sdf");
    WriteSdf(file, At(0), 6, 50);
    {
        core::SDFdata d;
        ASSERT_TRUE(d.ExecLoadHeader(file));
        fs::resize_file(file, d.NRecPm() * 256 + 3 * d.LRecBlock() + d.LRecBlock() / 2);
    }
    ASSERT_TRUE(w.f.OpenFile(file));
    w.f.ScrollBar1->setValue(3);
    EXPECT_EQ(w.f.iRec_prev, 3);
    EXPECT_EQ(LastShown(w.prompter),
              core::CutShortText(file, 6, 3) +
                  "\nバースト4は50サンプルのうち初めの25サンプルだけがあり、それを表示します。");
    w.prompter.Answer(core::mrYes);
    w.f.ScrollBar1->setValue(4);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).Iteration, 3);
    EXPECT_EQ(w.f.ScrollBar1->maximum(), 2);
    EXPECT_EQ(w.f.ScrollBar1->value(), 2);
    EXPECT_EQ(w.f.iRec_prev, 2);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][0], 200); // burst 3 on screen, whole
    core::SDFdata reread;
    ASSERT_TRUE(reread.ExecLoadHeader(file));
    EXPECT_EQ(reread.Iteration, 3);
}

// A step button onto a burst the file does not hold says so as the scroll
// bar does, instead of doing nothing.
TEST(Bursts, TheStepButtonSaysWhenTheNextBurstIsNotInTheFile) {
    Window w;
    const std::string file = w.tmp.Path("cut.sdf");
    WriteSdf(file, At(0), 3, 50);
    {
        core::SDFdata d;
        ASSERT_TRUE(d.ExecLoadHeader(file));
        fs::resize_file(file, d.NRecPm() * 256 + d.LRecBlock()); // burst 0 alone
    }
    ASSERT_TRUE(w.f.OpenFile(file));
    w.prompter.shown.clear();
    w.prompter.Answer(core::mrNo);
    QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
    EXPECT_EQ(w.f.iRec_prev, 0);
    EXPECT_EQ(w.f.ScrollBar1->value(), 0);
    ASSERT_EQ(w.prompter.shown.size(), 1u);
    EXPECT_EQ(LastShown(w.prompter),
              "2024/06/01 00:00:49.000以後のデータがありません。\nバースト記録リピート回数を変更しますか。");
    EXPECT_EQ(velmoratest::SeriesOf(w.app).Iteration, 3);
}

// Another writer of the program (the SDF editor's code, a save over the
// file) renames a file of another header over the shown file: the next step
// reads no burst with the header held (no question about data after its
// end, no burst cut), but says so and shows the new file from its start.
TEST(Bursts, AFileReplacedWithAnotherHeaderIsReadAgainAtTheNextStep) {
    Window w;
    const std::string file = w.tmp.Path("replaced.sdf"), other = w.tmp.Path("other.sdf");
    WriteSdf(file, At(4), 5, 50);
    ASSERT_TRUE(w.f.OpenFile(file));
    w.f.ScrollBar1->setValue(2);
    ASSERT_EQ(w.f.iRec_prev, 2);
    WriteSdf(other, At(0), 2, 30, {{"Level", "m"}});
    {
        core::TempFileBeside save(file, core::TempName::Unnamed);
        core::CopyFileContents(other, save.Path(), file);
        save.Commit();
    }
    w.prompter.shown.clear();
    QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
    ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
    EXPECT_EQ(LastShown(w.prompter), "ファイル情報が変更されたため、ファイルを読み込み直します。\n" + file);
    const core::SDFdata& d = velmoratest::SeriesOf(w.app);
    EXPECT_EQ(d.Iteration, 2);
    EXPECT_EQ(d.NS, 30);
    EXPECT_EQ(d.Nch, 1);
    EXPECT_EQ(w.f.ScrollBar1->maximum(), 1);
    EXPECT_EQ(w.f.iRec_prev, 0);
    EXPECT_EQ(w.f.StatusPanels[0]->text(), QStringLiteral("開始時刻：2024/06/01 00:00:00.000"));
    // Stepping goes on in the new file.
    QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
    EXPECT_EQ(w.f.iRec_prev, 1);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][0], 100);
    EXPECT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
}

// Another program writes over the shown file (`cp other.sdf shown.sdf`:
// the same file, its bytes replaced, at the same size or another; or a file
// renamed over it): the next step draws no burst of it with the header
// held, asks nothing about data after that header's end, but says so once
// and shows the file from its start with its own header. The file stays
// as the other program wrote it.
TEST(Bursts, AShownFileChangedByAnotherProgramIsReadAgainAtTheNextStep) {
    enum class How { InPlace, Renamed };
    struct Case {
        const char* what;
        How how;
        int bursts, ns;
    };
    const Case cases[] = {
        {"in place, the same size", How::InPlace, 5, 50},
        {"in place, fewer bursts", How::InPlace, 2, 50},
        {"in place, more and longer bursts", How::InPlace, 7, 80},
        {"renamed over it", How::Renamed, 2, 30},
    };
    for (const core::TFileKind kind : {core::flkdSDF, core::flkdTSD}) {
        const std::string ext = kind == core::flkdSDF ? ".sdf" : ".tsd";
        for (const Case& c : cases) {
            SCOPED_TRACE(ext + ", " + c.what);
            Window w;
            const std::string file = w.tmp.Path("shown" + ext), other = w.tmp.Path("other" + ext);
            WriteSdf(file, At(4), 5, 50, {{"Level", "m"}, {"Temp", "degC"}}, {}, kind);
            ASSERT_TRUE(w.f.OpenFile(file));
            w.f.ScrollBar1->setValue(2);
            ASSERT_EQ(w.f.iRec_prev, 2);
            WriteSdf(other, At(0), c.bursts, c.ns, {{"Depth", "m"}, {"Temp", "degC"}}, {}, kind);
            const std::string theirs = testfiles::ReadAll(other);
            if (c.how == How::InPlace)
                testfiles::WriteAll(file, theirs);
            else
                ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
            w.prompter.shown.clear();
            QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
            ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
            EXPECT_EQ(LastShown(w.prompter),
                      "ファイル情報が変更されたため、ファイルを読み込み直します。\n" + file);
            const core::SDFdata& d = velmoratest::SeriesOf(w.app);
            EXPECT_EQ(d.ChItem[0], "Depth");
            EXPECT_EQ(d.Iteration, c.bursts);
            EXPECT_EQ(d.NS, c.ns);
            EXPECT_EQ(w.f.iRec_prev, 0);
            EXPECT_EQ(w.f.ScrollBar1->maximum(), c.bursts - 1);
            EXPECT_EQ(w.f.StatusPanels[0]->text(), QStringLiteral("開始時刻：2024/06/01 00:00:00.000"));
            // Stepping goes on in the new file, with its own header.
            QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
            EXPECT_EQ(w.f.iRec_prev, 1);
            EXPECT_EQ(d.DataInt[0][3], 103);
            EXPECT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
            EXPECT_EQ(testfiles::ReadAll(file), theirs);
        }
    }
}

// The question after a step past the data ("…以後のデータがありません。
// バースト記録リピート回数を変更しますか。") is open while another program
// copies a file over the shown one: はい writes nothing of the header held
// (the other file keeps its own header and samples, byte for byte), the
// file is read again and that is said once.
TEST(Bursts, AFileChangedWhileTheQuestionIsOpenKeepsItsOwnHeader) {
    for (const core::TFileKind kind : {core::flkdSDF, core::flkdTSD}) {
        for (const bool sameSize : {true, false}) {
            const std::string ext = kind == core::flkdSDF ? ".sdf" : ".tsd";
            SCOPED_TRACE(ext + (sameSize ? ", the same size" : ", another size"));
            Window w;
            const std::string file = w.tmp.Path("cut" + ext), other = w.tmp.Path("other" + ext);
            WriteSdf(file, At(0), 3, 50, {{"Level", "m"}, {"Temp", "degC"}}, {}, kind);
            if (kind == core::flkdSDF) {
                core::SDFdata d;
                ASSERT_TRUE(d.ExecLoadHeader(file));
                fs::resize_file(file, d.NRecPm() * 256 + d.LRecBlock()); // burst 0 alone
            } else {
                CutTsd(file, 1, 0, false); // burst 0 and the "No.2" line
            }
            const auto cutSize = fs::file_size(file);
            // Another file of that size: a whole burst of 25 samples where the
            // shown file holds half of one of 50.
            WriteSdf(other, At(4), sameSize && kind == core::flkdSDF ? 2 : 4, sameSize ? 25 : 40,
                     {{"Depth", "m"}, {"Temp", "degC"}}, {}, kind);
            if (sameSize && kind == core::flkdSDF) {
                ASSERT_EQ(fs::file_size(other), cutSize);
            }
            const std::string theirs = testfiles::ReadAll(other);
            ASSERT_TRUE(w.f.OpenFile(file));
            w.prompter.shown.clear();
            w.prompter.Answer(core::mrYes);
            w.prompter.whileAsked = [&] { testfiles::WriteAll(file, theirs); };
            QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
            ASSERT_EQ(w.prompter.shown.size(), 2u) << LastShown(w.prompter);
            EXPECT_NE(w.prompter.shown[0].text.find("バースト記録リピート回数を変更しますか。"),
                      std::string::npos);
            EXPECT_EQ(LastShown(w.prompter),
                      "ファイル情報が変更されたため、ファイルを読み込み直します。\n" + file);
            EXPECT_EQ(testfiles::ReadAll(file), theirs);
            const core::SDFdata& d = velmoratest::SeriesOf(w.app);
            EXPECT_EQ(d.ChItem[0], "Depth");
            EXPECT_EQ(w.f.iRec_prev, 0);
            EXPECT_EQ(w.f.StatusPanels[0]->text(), QStringLiteral("開始時刻：2024/06/01 04:00:00.000"));
        }
    }
}

// A file cut short on its way (a day of one-minute samples of which 494
// arrived, or three and a half of six bursts) is told once on opening, in
// the file core's words (with how much of a cut first burst is shown, or
// the part of a burst after the whole ones), and what it holds is shown; a
// whole file opens without a word.
TEST(Opening, AFileCutShortIsToldOnceAndWhatItHoldsIsShown) {
    const struct {
        int bursts, ns;
        int64_t keepBytes; // -1: the whole file
        int shownSamples;  // of burst 0 before the missing ones
        const char* held;  // what the cut sentence says the file holds; empty: the file core's words
        const char* part;  // told after the cut
    } cases[] = {{1, 1440, 1500, 494, "",
                  "\nバースト1は1440サンプルのうち初めの494サンプルだけがあり、それを表示します。"},
                 {6, 50, 256 * 2 + 3 * 200 + 100, 50, "3バーストと、バースト4の初めの25サンプル", ""},
                 {1, 1440, -1, 1440, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bursts) + " " + std::to_string(c.keepBytes));
        Window w;
        const std::string file = w.tmp.Path("cut.sdf");
        if (c.bursts == 1)
            WriteSdf(file, At(0), 1, c.ns, {{"Level", "m"}}); // 3392 bytes
        else
            WriteSdf(file, At(0), c.bursts, c.ns);
        if (c.keepBytes >= 0) fs::resize_file(file, static_cast<uintmax_t>(c.keepBytes));
        ASSERT_TRUE(w.f.OpenFile(file));
        const core::SDFdata& d = velmoratest::SeriesOf(w.app);
        if (c.keepBytes < 0) {
            EXPECT_TRUE(w.prompter.shown.empty()) << LastShown(w.prompter);
        } else {
            ASSERT_EQ(w.prompter.shown.size(), 1u);
            const std::string cut = *c.held ? "ファイルが途中で切れています。ヘッダのバースト数は" +
                                                  std::to_string(c.bursts) + "、ファイルにあるのは" + c.held +
                                                  "です。\n" + file
                                            : core::CutShortSDFMessage(d, file);
            EXPECT_EQ(w.prompter.shown[0].text, cut + c.part);
            EXPECT_EQ(w.prompter.shown[0].type, core::MsgType::Warning);
        }
        EXPECT_EQ(w.f.InputFile, file);
        EXPECT_EQ(d.DataInt[0][static_cast<std::size_t>(c.shownSamples - 1)], c.shownSamples - 1);
        if (c.shownSamples < c.ns) {
            EXPECT_EQ(d.DataInt[0][static_cast<std::size_t>(c.shownSamples)], core::ErrCode);
        }
    }
}

// A text file cut short is told on opening as a binary one is, counting
// whole bursts as its conversion does; stepping into its cut burst shows
// what is there and says so, and past it the question names the time of
// its last sample and leaves the cut burst out of the corrected count.
TEST(Opening, ATextFileCutShortIsToldOnceAndItsCutBurstShown) {
    const struct {
        const char* name;
        int cutBurst, lines; // -1: the whole file
        bool partLine;
        int whole;
        const char* pastEnd;   // the time named stepping past the data
        std::size_t into = 1;  // characters of the cut line's second value left
        bool bare = false;     // whole, without its last line end
        bool doubtful = false; // the last value may be cut: missing, told when its burst is shown
    } cases[] = {
        {"whole", -1, 0, false, 6, ""},
        // Its last value "5.5" may be "5.51" cut.
        {"whole, without its last line end", -1, 0, false, 6, "", 1, true, true},
        {"at a burst's end", 3, -1, false, 3, "2024/06/01 02:00:49.000"},
        {"inside burst 4", 3, 20, false, 3, "2024/06/01 03:00:19.000"},
        // "5." of "5.5": the line's first value kept, the burst held.
        {"inside the last line", 5, 49, true, 6, "", 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        const std::string file = w.tmp.Path("cut.tsd");
        WriteSdf(file, At(0), 6, 50, {{"Level", "m"}, {"Temp", "degC"}}, {}, core::flkdTSD);
        // A cut at a burst's end leaves the next burst's "No." line out too.
        if (c.cutBurst >= 0 && c.lines >= 0) CutTsd(file, c.cutBurst, c.lines, c.partLine, c.into);
        if (c.bare) fs::resize_file(file, fs::file_size(file) - 2);
        if (c.cutBurst >= 0 && c.lines < 0) {
            CutTsd(file, c.cutBurst - 1, 50, false);
        }
        ASSERT_TRUE(w.f.OpenFile(file));
        const core::SDFdata& d = velmoratest::SeriesOf(w.app);
        if (c.whole == 6) {
            EXPECT_TRUE(w.prompter.shown.empty()) << LastShown(w.prompter);
        } else {
            // The part of the burst after the whole ones is counted too.
            const int there = c.partLine ? c.lines : std::max(c.lines, 0);
            const std::string held = std::to_string(c.whole) + "バースト" +
                                     (there > 0 ? "と、バースト" + std::to_string(c.whole + 1) + "の初めの" +
                                                      std::to_string(there) + "サンプル"
                                                : std::string());
            ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
            EXPECT_EQ(w.prompter.shown[0].text,
                      "ファイルが途中で切れています。ヘッダのバースト数は6、ファイルにあるのは" + held +
                          "です。\n" + file);
            EXPECT_EQ(w.prompter.shown[0].type, core::MsgType::Warning);
        }
        EXPECT_EQ(d.DataInt[1][49], 50);
        // Every whole burst steps without a word, but for a last value
        // that may be cut, told with its burst.
        w.prompter.shown.clear();
        for (int b = 1; b < c.whole; ++b)
            w.f.ScrollBar1->setValue(b);
        if (c.doubtful) {
            ASSERT_EQ(w.prompter.shown.size(), 1u);
            EXPECT_EQ(w.prompter.shown[0].type, core::MsgType::Warning);
            EXPECT_EQ(w.prompter.shown[0].text,
                      core::DoubtfulLastValueText(12 + 6 * 51, c.bare ? "5.5" : "5.") + "\n" + file);
            w.prompter.shown.clear();
        }
        EXPECT_TRUE(w.prompter.shown.empty()) << LastShown(w.prompter);
        EXPECT_EQ(w.f.iRec_prev, c.whole - 1);
        if (c.whole == 6) {
            // The last burst's last sample as written, or missing.
            EXPECT_EQ(d.DataInt[0][49], 549);
            EXPECT_EQ(d.DataInt[1][49], c.doubtful ? core::ErrCode : 550);
            continue;
        }
        const int part = c.partLine ? c.lines : std::max(c.lines, 0);
        w.prompter.Answer(core::mrNo);
        w.f.ScrollBar1->setValue(c.whole);
        if (part > 0) {
            // The cut burst: its samples there, the rest missing.
            EXPECT_EQ(w.f.iRec_prev, c.whole);
            ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
            EXPECT_EQ(w.prompter.shown[0].text, core::CutShortText(file, 6, c.whole) + "\nバースト" +
                                                    std::to_string(c.whole + 1) + "は50サンプルのうち初めの" +
                                                    std::to_string(part) +
                                                    "サンプルだけがあり、それを表示します。");
            EXPECT_EQ(d.DataInt[0][static_cast<std::size_t>(part - 1)], c.whole * 100 + part - 1);
            EXPECT_EQ(d.DataInt[0][static_cast<std::size_t>(part)], core::ErrCode);
            EXPECT_EQ(d.DataInt[1][49], core::ErrCode);
            if (c.whole + 1 >= 6) continue;
            w.prompter.shown.clear();
            w.prompter.Answer(core::mrNo);
            w.f.ScrollBar1->setValue(c.whole + 1);
            ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
            EXPECT_EQ(w.prompter.shown[0].text,
                      std::string(c.pastEnd) + "以後のデータがありません。\nバースト" +
                          std::to_string(c.whole + 1) + "は50サンプルのうち初めの" + std::to_string(part) +
                          "サンプルだけのため、変更後の回数" + std::to_string(c.whole) +
                          "には含めません。\nバースト記録リピート回数を変更しますか。");
            EXPECT_EQ(w.f.iRec_prev, c.whole);
        } else {
            ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
            EXPECT_EQ(w.prompter.shown[0].text,
                      std::string(c.pastEnd) +
                          "以後のデータがありません。\nバースト記録リピート回数を変更しますか。");
            EXPECT_EQ(w.f.iRec_prev, c.whole - 1);
        }
    }
}

// A file cut inside its first burst, opened through the menu and its real
// header dialog or reached by the file navigator: the cut is told once, with
// how much of burst 1 there is, and that much is shown, the rest missing;
// the header dialog's read of burst 1 says nothing more.
TEST(Opening, AFileCutInsideItsFirstBurstShowsWhatItHoldsOfIt) {
    const struct {
        const char* name;
        core::TFileKind kind;
        int bursts;
        bool navigator; // reached by the navigator, not opened through the menu
    } cases[] = {
        {"text, 6 bursts", core::flkdTSD, 6, false},
        {"text, 1 burst", core::flkdTSD, 1, false},
        {"binary, 6 bursts", core::flkdSDF, 6, false},
        {"binary, 1 burst", core::flkdSDF, 1, false},
        {"text, by the navigator", core::flkdTSD, 6, true},
        {"binary, by the navigator", core::flkdSDF, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w({}, true);
        const std::string file = w.tmp.Path(c.kind == core::flkdTSD ? "cut.tsd" : "cut.sdf");
        WriteSdf(file, At(2), c.bursts, 50, {{"Level", "m"}, {"Temp", "degC"}}, {}, c.kind);
        // 20 whole samples of burst 1, then part of the 21st.
        if (c.kind == core::flkdTSD)
            CutTsd(file, 0, 20, true);
        else
            fs::resize_file(file, 256 * 2 + 20 * 4 + 1);
        if (c.navigator) {
            const std::string first = w.tmp.Path("first.sdf");
            WriteSdf(first, At(0), 2, 50);
            w.f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
                return QStringLiteral("1"); // by start time: `first`, then the cut file
            };
            w.f.OpenFiles({first, file});
            ASSERT_EQ(w.f.InputFile, first);
            w.prompter.shown.clear();
            w.f.TrackBarFile->setValue(1);
        } else {
            // The header dialog read by its 読込み button; one whose read
            // fails stays open, and is closed here so that the test goes on.
            velmoratest::SeriesOf(w.app).isAutoMode = false;
            WhenShown(Is<TFrmSDFdata>, [](QWidget* dialog) {
                auto* header = qobject_cast<TFrmSDFdata*>(dialog);
                QTest::mouseClick(header->BitBtn1, Qt::LeftButton);
                if (header->isVisible()) {
                    ADD_FAILURE() << "the header dialog's read failed";
                    header->reject();
                }
            });
            w.f.ExecuteOpenDialog = [&file] { return QStringList{QString::fromStdString(file)}; };
            w.f.Command("SDFload")->trigger();
        }
        // A text's 21st line, cut inside its second value, is there with
        // its first value; the second may be cut and is missing.
        const bool text = c.kind == core::flkdTSD;
        ASSERT_EQ(w.prompter.shown.size(), 1u) << LastShown(w.prompter);
        EXPECT_EQ(w.prompter.shown[0].text, core::CutShortText(file, c.bursts, 0) +
                                                "\nバースト1は50サンプルのうち初めの" + (text ? "21" : "20") +
                                                "サンプルだけがあり、それを表示します。");
        EXPECT_EQ(w.prompter.shown[0].type, core::MsgType::Warning);
        EXPECT_EQ(w.f.InputFile, file);
        if (c.bursts > 1) {
            EXPECT_EQ(w.f.iRec_prev, 0);
        }
        const core::SDFdata& d = velmoratest::SeriesOf(w.app);
        EXPECT_EQ(d.StartTime, At(2));
        EXPECT_EQ(d.DataInt[0][19], 19);
        EXPECT_EQ(d.DataInt[1][19], 20);
        EXPECT_EQ(d.DataInt[0][20], text ? 20 : core::ErrCode);
        EXPECT_EQ(d.DataInt[1][20], core::ErrCode);
        EXPECT_EQ(d.DataInt[0][21], core::ErrCode);
        EXPECT_EQ(d.DataInt[1][49], core::ErrCode);
    }
}

// The cut is told before the header dialog asks anything about the file.
TEST(Opening, AFileCutShortIsToldBeforeItsHeaderDialog) {
    struct Dialog : core::HeaderDialog {
        core::SDFdata& series;
        core::ScriptedPrompter& prompter;
        std::size_t toldBefore = 99;
        Dialog(core::SDFdata& s, core::ScriptedPrompter& p) : series(s), prompter(p) {}
        bool LoadHeader(std::string& FL) override {
            toldBefore = prompter.shown.size();
            series.SetHeaderDialog(nullptr); // read as the dialog's OK would
            const bool ok = series.LoadHeader(FL);
            series.SetHeaderDialog(this);
            return ok;
        }
        int SaveHeader(core::TFileKind) override { return core::mrCancel; }
    };
    Window w;
    Dialog dialog(velmoratest::SeriesOf(w.app), w.prompter);
    velmoratest::SeriesOf(w.app).SetHeaderDialog(&dialog);
    const std::string file = w.tmp.Path("cut.sdf");
    WriteSdf(file, At(0), 6, 50);
    fs::resize_file(file, 256 * 2 + 3 * 200 + 100);
    ASSERT_TRUE(w.f.OpenFile(file));
    EXPECT_EQ(dialog.toldBefore, 1u);
    ASSERT_EQ(w.prompter.shown.size(), 1u); // told once
    EXPECT_EQ(w.prompter.shown[0].text, core::CutShortText(file, 6, 3, 25));
    velmoratest::SeriesOf(w.app).SetHeaderDialog(nullptr);
}

// An old-format file cut inside burst 3 of 5 is told once, first, as any cut
// file is; the update question names it, and the updated file keeps the
// header's 5 bursts and only what it held. Refused, the file stays as it was.
TEST(Opening, AnOldFormatFileCutShortIsToldBeforeItsUpdateAndStaysCut) {
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update);
        Window w;
        const std::string file = w.tmp.Path("old.sdf");
        WriteSdf(file, At(0), 5, 50); // 2 channels: 200 bytes a burst, 256 in the old layout
        const std::string old = testfiles::RewriteAsVersion3(file, 512 + 2 * 256 + 100);
        w.prompter.Answer(core::mrOk); // the cut, told
        w.prompter.Answer(update ? core::mrYes : core::mrNo);
        EXPECT_EQ(w.f.OpenFile(file), update);
        ASSERT_EQ(w.prompter.shown.size(), 2u) << LastShown(w.prompter);
        // 100 bytes of burst 3: 25 samples of 2 channels.
        EXPECT_EQ(w.prompter.shown[0].text,
                  "ファイルが途中で切れています。ヘッダのバースト数は5、ファイルにあるのは"
                  "2バーストと、バースト3の初めの25サンプルです。\n" +
                      file);
        EXPECT_EQ(w.prompter.shown[0].type, core::MsgType::Warning);
        EXPECT_EQ(w.prompter.shown[1].text, "データの形式が旧式です。更新してよろしいですか。\n" + file);
        if (!update) {
            EXPECT_EQ(testfiles::ReadAll(file), old);
            continue;
        }
        const core::SDFdata& d = velmoratest::SeriesOf(w.app);
        EXPECT_EQ(w.f.InputFile, file);
        EXPECT_EQ(d.Iteration, 5);
        EXPECT_EQ(d.BurstsInFile(), 2);
        EXPECT_EQ(testfiles::ReadAll(file).size(), 512u + 2 * 200 + 100);
        EXPECT_EQ(core::CutShortSDFMessage(d, file), core::CutShortText(file, 5, 2));
        EXPECT_EQ(d.DataInt[1][49], 50);
    }
}

TEST(Opening, ACancelledHeaderDialogLeavesThePreviousFileOnScreenWithItsData) {
    Window w({}, true);
    const std::string first = w.tmp.Path("first.sdf"), second = w.tmp.Path("second.sdf");
    WriteSdf(first, At(3), 2, 30);
    WriteSdf(second, At(5), 1, 10, {{"Speed", "m/s"}, {"Dir", "deg"}, {"Depth", "m"}});
    ASSERT_TRUE(w.f.OpenFile(first)); // confirmed by the dialog's auto mode
    w.f.ScrollBar1->setValue(1);
    // A change made in memory stays too: the dialog only read a header.
    velmoratest::SeriesOf(w.app).DataInt[0][5] = 777;
    const auto dataBefore = velmoratest::SeriesOf(w.app).DataInt[0];
    const int curves = w.f.Chart1->graphCount();

    velmoratest::SeriesOf(w.app).isAutoMode = false;
    QTimer::singleShot(100, [&] { w.app.Objects.Find<TFrmSDFdata>()->BitBtn2->click(); });
    EXPECT_FALSE(w.f.OpenFile(second));
    EXPECT_EQ(w.f.InputFile, first);
    EXPECT_EQ(w.f.windowTitle(), QStringLiteral("時系列解析 Velmora 9 - first.sdf"));
    EXPECT_EQ(w.f.NumFile, 1);
    EXPECT_EQ(w.f.LoadedFile, (std::vector<std::string>{first}));
    const core::SDFdata& d = velmoratest::SeriesOf(w.app);
    EXPECT_EQ(d.Nch, 2);
    EXPECT_EQ(d.ChItem[0], "Level");
    EXPECT_EQ(d.StartTime, At(3));
    EXPECT_EQ(d.SDFfile, first);
    EXPECT_EQ(d.DataInt[0], dataBefore);
    EXPECT_EQ(w.f.Chart1->graphCount(), curves);
    EXPECT_EQ(w.f.iRec_prev, 1);
    EXPECT_EQ(w.f.Channels().Channel[0].Item, "Level");
}

// Nothing keeps a copy of the shown samples: when the navigator reaches a
// file whose header reads but whose burst does not, the shown file's
// header comes back and its shown burst is read again from it.
TEST(Opening, AFailedBurstReadOfAnotherFileReadsTheShownBurstAgain) {
    Window w;
    const std::string a = w.tmp.Path("A.sdf"), b = w.tmp.Path("B.tsd");
    WriteSdf(a, At(9), 2, 10);
    {
        core::SDFdata h; // a text file of a header and no burst
        h.StartTime = At(10);
        h.Nch = 3;
        h.NS = 40;
        h.DT = 1;
        h.Iteration = 1;
        for (int c = 0; c < 3; ++c) {
            h.ChItem[c] = "x";
            h.ChScale[c] = "m";
            h.A[c] = 1;
        }
        h.EditFileName = b;
        ASSERT_EQ(h.SaveHeader(core::flkdTSD), core::mrOk);
        testfiles::CommitAtEnd commitAtEnd{h};
    }
    w.f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
        return QStringLiteral("1");
    };
    w.f.OpenFiles({a, b});
    ASSERT_EQ(w.f.InputFile, a);
    w.f.ScrollBar1->setValue(1);
    const core::SDFdata& d = velmoratest::SeriesOf(w.app);
    w.prompter.shown.clear();
    w.f.TrackBarFile->setValue(1);
    EXPECT_EQ(LastShown(w.prompter).rfind("ファイルを読み込めませんでした。", 0), 0u)
        << LastShown(w.prompter);
    EXPECT_EQ(w.f.InputFile, a);
    EXPECT_EQ(d.SDFfile, a);
    EXPECT_EQ(d.Nch, 2);
    EXPECT_EQ(d.NS, 10);
    EXPECT_EQ(w.f.iRec_prev, 1);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(d.DataInt[c].size(), 10u);
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(d.DataInt[c][s], 100 + s + c) << c << " " << s;
    }
    // The chart draws the shown burst.
    EXPECT_NEAR(w.f.Chart1->graph(0)->data()->at(3)->value, 1.03, 1e-6);
}

TEST(Opening, ThreeUnitsPutTwoOnTheAxesAndHideTheThird) {
    Window w;
    const std::string file = w.tmp.Path("three.sdf");
    WriteSdf(file, At(1), 1, 10, {{"Speed", "m/s"}, {"Dir", "deg"}, {"Depth", "m"}, {"U", "m/s"}});
    ASSERT_TRUE(w.f.OpenFile(file));
    const auto& ch = w.f.Channels().Channel;
    EXPECT_TRUE(ch[0].Line.Active);
    EXPECT_TRUE(ch[1].Line.Active);
    EXPECT_FALSE(ch[2].Line.Active);
    EXPECT_TRUE(ch[3].Line.Active);
    EXPECT_EQ(ch[0].Line.VertAxis, velmora::TVertAxis::Left);
    EXPECT_EQ(ch[1].Line.VertAxis, velmora::TVertAxis::Right);
    EXPECT_EQ(ch[3].Line.VertAxis, velmora::TVertAxis::Left);
    EXPECT_EQ(w.f.Chart1->graphCount(), 3);
    EXPECT_EQ(w.f.Chart1->yAxis->label(), QStringLiteral("m/s"));
    EXPECT_EQ(w.f.Chart1->yAxis2->label(), QStringLiteral("deg"));
}

TEST(Closing, HidesTheBurstBoxAndStatusBarAndForgetsTheFileSet) {
    Window w;
    const std::string file = w.tmp.Path("bursts.sdf");
    WriteSdf(file, At(0), 3, 10);
    ASSERT_TRUE(w.f.OpenFile(file));
    w.f.Command("CloseFileCmd")->trigger();
    EXPECT_FALSE(w.f.GroupBoxDispBlock->isVisibleTo(&w.f));
    EXPECT_FALSE(w.f.statusBar()->isVisibleTo(&w.f));
    EXPECT_EQ(w.f.NumFile, 0);
    EXPECT_EQ(w.f.iFile, -1);
    EXPECT_FALSE(w.f.isDataLoaded);
    EXPECT_FALSE(w.f.Command("CloseFileCmd")->isEnabled());
    EXPECT_EQ(w.f.Chart1->graphCount(), 0);
    // The next file brings the status bar back.
    ASSERT_TRUE(w.f.OpenFile(file));
    EXPECT_TRUE(w.f.statusBar()->isVisibleTo(&w.f));
}

TEST(SampleFile, OpensFromTheCommandLineAndDrawsBurstZeroWithTitledAxes) {
    const std::string sample = std::string(SUITE_SOURCE_DIR) + "/samples/sample.sdf";
    ASSERT_TRUE(fs::exists(sample));
    Window w({sample}, true); // the header dialog confirms itself after a second
    TForm1& f = w.f;
    // The file opens once the window is up.
    for (int i = 0; i < 250 && !f.isDataLoaded; ++i)
        QTest::qWait(20);
    ASSERT_TRUE(f.isDataLoaded);
    EXPECT_EQ(f.iRec_prev, 0);
    ASSERT_GE(f.Chart1->graphCount(), 1);
    EXPECT_EQ(f.Chart1->graph(0)->data()->size(), 2047); // one missing sample
    EXPECT_FALSE(f.Chart1->xAxis->label().isEmpty());
    EXPECT_FALSE(f.Chart1->yAxis->label().isEmpty());
    EXPECT_TRUE(f.StatusPanels[2]->text().startsWith(QStringLiteral("水温:18.5 ")));

    f.resize(900, 600);
    const QImage img = f.Chart1->toPixmap(800, 500).toImage();
    img.save(QString::fromStdString(w.tmp.Path("chart.png")));
    // The first curve lies under the second (pressure follows the level).
    std::vector<QColor> pens;
    for (int g = 0; g < f.Chart1->graphCount(); ++g)
        pens.push_back(f.Chart1->graph(g)->pen().color());
    int curvePixels = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (std::find(pens.begin(), pens.end(), img.pixelColor(x, y)) != pens.end()) ++curvePixels;
    EXPECT_GT(curvePixels, 500);
}

} // namespace
