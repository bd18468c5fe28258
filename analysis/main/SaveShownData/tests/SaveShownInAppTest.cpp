// The "save the shown data" commands in the main window offscreen, reached
// through the File menu: the zoomed window saved as a new file, a cancelled
// header dialog, the CSV and workbook names, calendar mode.
#include "analysis/main/SaveShownData/SaveShownCommands.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/SDFHeader.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/testing/ReadBackFaults.h"
#include "core/ui/TFrmSDFdata.h"
#include "core/workbook/Workbook.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using velmora::TForm1;

namespace fs = std::filesystem;

namespace {

// One channel, 1000 samples at 1 s; raw sample s holds s.
testfiles::Series Burst() {
    testfiles::Series s;
    s.Comment.clear();
    s.Start = core::EncodeDateTime(2024, 6, 1, 10, 0, 0);
    s.NS = 1000;
    s.BurstUnit = 4;
    s.Items = {"Level"};
    s.Raw = [](int, int, int q) { return static_cast<int16_t>(q); };
    return s;
}

// A header dialog that is always cancelled.
struct CancelledDialog : core::HeaderDialog {
    bool LoadHeader(std::string&) override { return false; }
    int SaveHeader(core::TFileKind) override { return core::mrCancel; }
};

struct Window : velmoratest::VelmoraInTempDir {
    std::string source;
    Window() : VelmoraInTempDir("velmora-save-shown") {
        EXPECT_TRUE(WriteAndOpen("burst.sdf", Burst()));
        source = path;
    }
    // Zooms the bottom axis to samples lo..hi.
    void Zoom(double lo, double hi) {
        const double si = velmoratest::SeriesOf(app).SamplingInterval;
        f.Chart1->xAxis->setRange(lo * si, hi * si);
    }
    // Triggers an entry of the File menu's save submenu by its caption.
    void SaveMenu(const QString& caption) {
        QMenu* m = f.Menu({"ファイル(&F)", "表示データの保存(&S)"});
        ASSERT_NE(m, nullptr);
        for (QAction* a : m->actions())
            if (a->text() == caption) {
                ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
                a->trigger();
                return;
            }
        FAIL() << "no entry " << caption.toStdString();
    }
};

TEST(SaveShownData, ZoomedWindowBecomesANewFileAndTheSourceStays) {
    Window w;
    ASSERT_EQ(w.f.InputFile, w.source);
    w.Zoom(100, 199);
    w.SaveMenu("標準形式(*.sdf)(&S)");
    const std::string out = w.tmp.Path("burst-1.sdf");
    ASSERT_TRUE(fs::exists(out));
    core::SDFdata n;
    ASSERT_TRUE(n.ExecLoadHeader(out));
    n.SDFfile = out;
    n.ReserveMemArea();
    ASSERT_TRUE(n.LoadSDFData(0));
    EXPECT_EQ(n.NS, 100);
    EXPECT_EQ(n.Nch, 1);
    EXPECT_EQ(n.DataInt[0][0], 100);
    EXPECT_EQ(n.DataInt[0][99], 199);
    EXPECT_NEAR(n.StartTime, core::EncodeDateTime(2024, 6, 1, 10, 1, 40), 1e-8);
    // The source is shown and held again; the new file heads the recent list.
    EXPECT_EQ(w.f.InputFile, w.source);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).SDFfile, w.source);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).NS, 1000);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][500], 500);
    ASSERT_FALSE(w.f.IniSettings.ListedFile.empty());
    EXPECT_EQ(w.f.IniSettings.ListedFile.front(), out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While it lives no file may grow beyond `bytes` (as on a full disk); the
// limit is lowered for this process alone and raised again at the end.
struct FileSizeLimit {
    rlimit kept{};
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = kept;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

// Saved over an older, larger file of the proposed name: the new file alone
// (no tail of the older one); on a full disk the older file stays whole and
// the failure is told once, in Japanese, with the file's name.
TEST(SaveShownData, OverAnOlderFileTheOlderStaysUntilTheNewIsWhole) {
    for (const char* kind : {"sdf", "tsd"}) {
        SCOPED_TRACE(kind);
        Window w;
        const bool sdf = std::string(kind) == "sdf";
        const std::string out = w.tmp.Path(std::string("burst-1.") + kind);
        testfiles::Series older = Burst();
        older.Iteration = 3;
        testfiles::WriteSeries(out, older);
        const std::string before = ReadBytes(out);
        const QString entry = sdf ? "標準形式(*.sdf)(&S)" : "テキスト形式(*.tsd)(&C)";
        w.Zoom(100, 399);
        w.prompter.shown.clear();
        {
            FileSizeLimit full(sdf ? 600 : 400);
            w.SaveMenu(entry);
        }
        EXPECT_EQ(ReadBytes(out), before);
        for (const auto& e : fs::directory_iterator(w.tmp.dir))
            EXPECT_EQ(e.path().string().find(".$$$"), std::string::npos) << e.path();
        ASSERT_FALSE(w.prompter.shown.empty());
        const std::string told = w.prompter.shown.back().text;
        EXPECT_EQ(told.find("Write error"), std::string::npos) << told;
        EXPECT_EQ(told.find(".$$$"), std::string::npos) << told;
        EXPECT_NE(told.find("ファイルに書き込めませんでした。"), std::string::npos) << told;
        EXPECT_NE(told.find(out), std::string::npos) << told;
        EXPECT_EQ(told.find(out), told.rfind(out)) << told;
        // The data shown are those of the source still.
        EXPECT_EQ(velmoratest::SeriesOf(w.app).SDFfile, w.source);
        EXPECT_EQ(velmoratest::SeriesOf(w.app).NS, 1000);

        // With room, the new file takes the name: 300 samples and nothing after them.
        w.SaveMenu(entry);
        core::SDFdata n;
        ASSERT_TRUE(n.ExecLoadHeader(out));
        EXPECT_EQ(n.NS, 300);
        EXPECT_EQ(n.Iteration, 1);
        if (sdf) {
            EXPECT_EQ(ReadBytes(out).size(), 512u + 300 * 2);
        }
    }
}

// The shown data saved over the shown file itself (its name typed into the
// header dialog, the overwrite agreed): the file now holds one burst, which
// the window reads again at once. The next step asks about no data after
// the old header's end: the new file's one burst is shown.
TEST(SaveShownData, OverTheShownFileTheWindowShowsTheNewFile) {
    velmoratest::VelmoraInTempDir w("velmora-over-shown", core::mrYes);
    testfiles::Series s = Burst();
    s.Iteration = 5;
    s.BurstInterval = 1;
    s.Raw = [](int b, int, int q) { return static_cast<int16_t>(b * 1000 + q); };
    ASSERT_TRUE(w.WriteAndOpen("five.sdf", s));
    const std::string file = w.path;
    velmoratest::SeriesOf(w.app).SetHeaderDialog(&w.app.Objects.Get<TFrmSDFdata>());
    velmoratest::SeriesOf(w.app).isAutoMode = false; // confirmed by its button below
    w.f.ScrollBar1->setValue(2);
    ASSERT_EQ(w.f.iRec_prev, 2);
    const double si = velmoratest::SeriesOf(w.app).SamplingInterval;
    w.f.Chart1->xAxis->setRange(100 * si, 199 * si);
    WhenShown(Is<TFrmSDFdata>, [&](QWidget* dlg) {
        auto* d = static_cast<TFrmSDFdata*>(dlg);
        d->EditFileName->setText(QString::fromStdString(file));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    w.prompter.shown.clear();
    QMenu* save = w.f.Menu({"ファイル(&F)", "表示データの保存(&S)"});
    ASSERT_NE(save, nullptr);
    for (QAction* a : save->actions())
        if (a->text() == "標準形式(*.sdf)(&S)") a->trigger();
    velmoratest::SeriesOf(w.app).SetHeaderDialog(nullptr);

    core::SDFdata n;
    ASSERT_TRUE(n.ExecLoadHeader(file));
    EXPECT_EQ(n.Iteration, 1);
    EXPECT_EQ(n.NS, 100);
    std::string all;
    for (const auto& m : w.prompter.shown)
        all += m.text + "\n--\n";
    ASSERT_EQ(w.prompter.shown.size(), 2u) << all;
    EXPECT_EQ(w.prompter.shown[0].text, "上書きしてよろしいですか。\n" + file);
    EXPECT_EQ(w.prompter.shown[1].text,
              "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" + file +
                  "\n表示中のファイルを置き換えたため、ファイルを読み込み直します。");
    const core::SDFdata& shown = velmoratest::SeriesOf(w.app);
    EXPECT_EQ(shown.Iteration, 1);
    EXPECT_EQ(shown.NS, 100);
    EXPECT_EQ(shown.DataInt[0][0], 2100);
    EXPECT_EQ(w.f.Channels().SampleSize, 100);
    EXPECT_EQ(w.f.InputFile, file);
    // Still one file shown: no file navigator.
    EXPECT_FALSE(w.f.ToolButton("ToolButtonNextFile")->isVisible());

    w.prompter.shown.clear();
    QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
    EXPECT_TRUE(w.prompter.shown.empty()) << w.prompter.shown.front().text;
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][99], 2199);
}

// The burst of a text file cut by the file's end, shown and saved in each
// form: every save repeats the cut first, with how much of the burst there
// was, in the one box that names what it wrote.
TEST(SaveShownData, EverySaveOfACutTextBurstRepeatsTheCut) {
    velmoratest::VelmoraInTempDir w("velmora-save-cut-tsd");
    testfiles::Series s = Burst();
    s.NS = 20;
    s.Iteration = 3;
    s.BurstInterval = 1;
    const std::string file = w.tmp.Path("cut.tsd");
    testfiles::WriteSeries(file, s);
    {
        // Seven whole data lines of the third burst are left.
        std::string text = testfiles::ReadAll(file);
        std::size_t at = text.find("\r\nNo.3\r\n");
        ASSERT_NE(at, std::string::npos);
        at += 8;
        for (int k = 0; k < 7; ++k)
            at = text.find("\r\n", at) + 2;
        text.resize(at);
        testfiles::WriteAll(file, text);
    }
    ASSERT_TRUE(w.f.OpenFile(file));
    w.f.ScrollBar1->setValue(2);
    ASSERT_EQ(w.f.iRec_prev, 2);
    const std::string cut =
        core::CutShortText(file, 3, 2) +
        "\nバースト3は20サンプルのうち初めの7サンプルだけで、保存したのはそのうち表示中のデータです。";
    const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
    saveshown::SaveDialog() = [&](const std::string&,
                                  const std::string& proposed) -> std::optional<std::string> {
        return proposed;
    };
    struct Entry {
        QString caption;
        std::string output;
    };
    for (const Entry& e :
         {Entry{"標準形式(*.sdf)(&S)", "cut-1.sdf"}, Entry{"テキスト形式(*.tsd)(&C)", "cut-1.tsd"},
          Entry{"時間付カンマ区切りデータ(*.csv)(&T)", "cut.csv"},
          Entry{"エクセルファイル(*.xlsx)(&E)", "cut.xlsx"}}) {
        SCOPED_TRACE(e.output);
        w.prompter.shown.clear();
        QMenu* m = w.f.Menu({"ファイル(&F)", "表示データの保存(&S)"});
        ASSERT_NE(m, nullptr);
        for (QAction* a : m->actions())
            if (a->text() == e.caption) a->trigger();
        ASSERT_FALSE(w.prompter.shown.empty());
        const std::string told = w.prompter.shown.back().text;
        EXPECT_EQ(told.rfind(cut + "\n出力ファイルに1バーストを保存しました", 0), 0u) << told;
        EXPECT_NE(told.find(w.tmp.Path(e.output)), std::string::npos) << told;
        EXPECT_EQ(w.prompter.shown.back().type, core::MsgType::Warning);
    }
    saveshown::SaveDialog() = kept;
}

TEST(SaveShownData, CancelledHeaderDialogWritesNothingAndKeepsTheData) {
    Window w;
    CancelledDialog cancel;
    velmoratest::SeriesOf(w.app).SetHeaderDialog(&cancel);
    velmoratest::SeriesOf(w.app).SDFfile.clear(); // data held only in memory
    velmoratest::SeriesOf(w.app).DataInt[0][7] = 1234;
    w.Zoom(0, 10);
    w.SaveMenu("テキスト形式(*.tsd)(&C)");
    velmoratest::SeriesOf(w.app).SetHeaderDialog(nullptr);
    EXPECT_FALSE(fs::exists(w.tmp.Path("burst-1.tsd")));
    EXPECT_EQ(velmoratest::SeriesOf(w.app).NS, 1000);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).Nch, 1);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][7], 1234);
}

TEST(SaveShownData, DataHeldOnlyInMemoryAreShownFromTheNewFileAfterwards) {
    Window w;
    velmoratest::SeriesOf(w.app).SDFfile.clear();
    w.Zoom(10, 19);
    w.SaveMenu("テキスト形式(*.tsd)(&C)");
    const std::string out = w.tmp.Path("burst-1.tsd");
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(w.f.InputFile, out);
    // The files shown together are the new one alone, not the file the
    // data in memory once came from.
    EXPECT_EQ(w.app.Shown().FileList(), std::vector<std::string>{out});
    EXPECT_EQ(velmoratest::SeriesOf(w.app).SDFfile, out);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).NS, 10);
    EXPECT_EQ(velmoratest::SeriesOf(w.app).DataInt[0][0], 10);
    EXPECT_EQ(w.f.Channels().SampleSize, 10);
}

TEST(SaveShownData, NothingVisibleWarnsAndWritesNothing) {
    Window w;
    w.Zoom(5000, 6000);
    w.SaveMenu("標準形式(*.sdf)(&S)");
    ASSERT_FALSE(w.prompter.shown.empty());
    EXPECT_EQ(w.prompter.shown.back().text, "表示ﾃﾞｰﾀがありません。");
    EXPECT_FALSE(fs::exists(w.tmp.Path("burst-1.sdf")));
}

TEST(SaveShownData, CsvAndWorkbookNamesFromTheSaveDialog) {
    Window w;
    w.Zoom(0, 9);
    std::string proposed;
    const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
    saveshown::SaveDialog() = [&](const std::string&, const std::string& p) -> std::optional<std::string> {
        proposed = p;
        return w.tmp.Path("x.foo");
    };
    w.SaveMenu("時間付カンマ区切りデータ(*.csv)(&T)");
    EXPECT_EQ(proposed, w.tmp.Path("burst.csv"));
    EXPECT_TRUE(fs::exists(w.tmp.Path("x.csv")));
    // Each save names the file it wrote and whether an older one was replaced.
    EXPECT_EQ(w.prompter.shown.back().text,
              "出力ファイルに1バーストを保存しました。\n" + w.tmp.Path("x.csv"));
    testfiles::WriteAll(w.tmp.Path("x.xlsx"), "an older workbook");
    w.prompter.Answer(core::mrYes); // replace the older workbook
    w.prompter.Answer(core::mrYes); // units in the names
    w.SaveMenu("エクセルファイル(*.xlsx)(&E)");
    EXPECT_EQ(proposed, w.tmp.Path("burst.xlsx"));
    EXPECT_TRUE(fs::exists(w.tmp.Path("x.xlsx")));
    EXPECT_EQ(w.prompter.shown.back().text,
              "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                  w.tmp.Path("x.xlsx"));
    // A taken name and a refused overwrite leave the file alone.
    const auto before = fs::last_write_time(w.tmp.Path("x.csv"));
    const std::string older = testfiles::ReadAll(w.tmp.Path("x.csv"));
    w.prompter.Answer(core::mrNo);
    w.SaveMenu("時間付カンマ区切りデータ(*.csv)(&T)");
    EXPECT_EQ(w.prompter.shown.back().text,
              "同名のファイルが存在します。上書きしてよろしいですか。\n" + w.tmp.Path("x.csv"));
    EXPECT_EQ(fs::last_write_time(w.tmp.Path("x.csv")), before);
    EXPECT_EQ(testfiles::ReadAll(w.tmp.Path("x.csv")), older);
    saveshown::SaveDialog() = kept;
}

// The output removed, emptied or made unreadable right after its rename:
// every save of the shown data says it could not read the file back, with
// the reason and the file, as a warning; never "0バースト", never saved.
TEST(SaveShownData, AnOutputThatCannotBeReadBackIsToldSo) {
    Window w;
    w.Zoom(0, 9);
    const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
    std::string chosen;
    saveshown::SaveDialog() = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        return chosen;
    };
    struct Save {
        const char* menu;
        const char* output;
        int answers; // Yes answers before the save (the workbook's units question)
    };
    const Save saves[] = {{"標準形式(*.sdf)(&S)", "burst-1.sdf", 0},
                          {"テキスト形式(*.tsd)(&C)", "burst-1.tsd", 0},
                          {"時間付カンマ区切りデータ(*.csv)(&T)", "shown.csv", 0},
                          {"エクセルファイル(*.xlsx)(&E)", "shown.xlsx", 1}};
    for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults())
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string(fault.name) + " " + save.menu);
            const std::string output = w.tmp.Path(save.output);
            chosen = output;
            w.prompter.shown.clear();
            for (int k = 0; k < save.answers; ++k)
                w.prompter.Answer(core::mrYes);
            {
                testfiles::FaultBeforeReadBack injected(fault);
                w.SaveMenu(QString::fromUtf8(save.menu));
            }
            ASSERT_FALSE(w.prompter.shown.empty());
            std::vector<std::string> said;
            for (const auto& m : w.prompter.shown)
                said.push_back(m.text);
            EXPECT_TRUE(testfiles::TellsItCouldNotReadBack(said, output, fault.reason));
            EXPECT_EQ(w.prompter.shown.back().type, core::MsgType::Warning);
            testfiles::ClearFault(output);
            std::error_code ec;
            fs::remove(output, ec);
        }
    saveshown::SaveDialog() = kept;
}

// Coefficients shown with 7 digits in the header dialog and not edited are
// kept bit for bit by the file read through it, by the shown data saved as
// SDF, and by the header rewritten after the burst-count question.
TEST(SaveShownData, CoefficientsPassTheHeaderDialogBitForBit) {
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const float b = std::bit_cast<float>(0x3e48320du); // 0.19550342857837677, shown 0.1955034
    velmoratest::VelmoraInTempDir w("velmora-bits", core::mrYes);
    velmoratest::SeriesOf(w.app).SetHeaderDialog(&w.app.Objects.Get<TFrmSDFdata>());
    testfiles::Series s = Burst();
    s.Iteration = 3;
    s.BurstInterval = 1;
    s.A = {0.1234567891f};
    s.B = {b};
    const std::string file = w.tmp.Path("pressure.sdf");
    testfiles::WriteSeries(file, s);
    // The file ends after its second burst.
    {
        core::SDFdata h;
        ASSERT_TRUE(h.ReadSDFParameters(file));
        fs::resize_file(file, fs::file_size(file) -
                                  static_cast<std::uintmax_t>(core::SDFBlockBytes(h.NS, h.Nch, h.Nch2)));
    }
    ASSERT_TRUE(w.f.OpenFile(file));
    EXPECT_EQ(bits(velmoratest::SeriesOf(w.app).B[0]), 0x3e48320du);
    EXPECT_EQ(bits(velmoratest::SeriesOf(w.app).A[0]), bits(0.1234567891f));

    QMenu* save = w.f.Menu({"ファイル(&F)", "表示データの保存(&S)"});
    ASSERT_NE(save, nullptr);
    for (QAction* a : save->actions())
        if (a->text() == "標準形式(*.sdf)(&S)") a->trigger();
    core::SDFdata r;
    ASSERT_TRUE(r.ReadSDFParameters(w.tmp.Path("pressure-1.sdf")));
    EXPECT_EQ(bits(r.B[0]), 0x3e48320du);
    EXPECT_EQ(bits(r.A[0]), bits(0.1234567891f));

    // The third burst is not there: the count is cut to 2 in the header.
    const std::string expected = w.tmp.Path("expected.sdf");
    fs::copy_file(file, expected);
    w.prompter.Answer(core::mrYes);
    w.f.ScrollBar1->setValue(2);
    core::SDFdata e;
    ASSERT_TRUE(e.ReadSDFParameters(expected));
    e.Iteration = 2;
    ASSERT_TRUE(e.ReplaceSDFHeader(expected));
    EXPECT_TRUE(testfiles::ReadAll(file) == testfiles::ReadAll(expected))
        << "the header rewrite changed more";
}

// The save dialog itself leaves the question about a taken name to the
// program, which asks once about the name it writes.
TEST(SaveShownData, ATakenCsvNameIsAskedAboutOnce) {
    Window w;
    w.Zoom(0, 9);
    testfiles::WriteAll(w.tmp.Path("taken.csv"), "old");
    WhenShown(Is<QFileDialog>, [&](QWidget* dlg) {
        auto* d = static_cast<QFileDialog*>(dlg);
        EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
        // Typed into the name field: selectFile() leaves the field alone
        // once it has the focus, which the shown dialog gives it at any time.
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        EXPECT_NE(name, nullptr);
        if (name) name->setText(QString::fromStdString(w.tmp.Path("taken.csv")));
        QMetaObject::invokeMethod(d, "accept");
    });
    w.prompter.Answer(core::mrNo);
    const std::size_t before = w.prompter.shown.size();
    w.SaveMenu("時間付カンマ区切りデータ(*.csv)(&T)");
    ASSERT_EQ(w.prompter.shown.size(), before + 1);
    EXPECT_EQ(w.prompter.shown.back().text,
              "同名のファイルが存在します。上書きしてよろしいですか。\n" + w.tmp.Path("taken.csv"));
    EXPECT_EQ(testfiles::ReadAll(w.tmp.Path("taken.csv")), "old");
}

// Another program copies a file over the shown one (`cp other.sdf
// shown.sdf`: the same file, its bytes replaced): 一つ先へ says so once and
// shows the file read again, drawn with its own header, and 表示データの保存
// writes its values, not its samples through the header held.
TEST(SaveShownData, AShownFileRewrittenInPlaceIsSavedWithItsOwnHeader) {
    for (const char* ext : {".sdf", ".tsd"}) {
        for (const int otherBursts : {3, 2}) {
            SCOPED_TRACE(std::string(ext) + (otherBursts == 3 ? ", the same size" : ", another size"));
            Window w;
            testfiles::Series shown = Burst();
            shown.NS = 10;
            shown.Iteration = 3;
            shown.Items = {"Pressure"};
            shown.Units = {"Pa"};
            shown.A = {1.0f};
            shown.Raw = [](int b, int, int q) { return static_cast<int16_t>(-31000 + b * 100 + q); };
            ASSERT_TRUE(w.WriteAndOpen(std::string("shown") + ext, shown));
            testfiles::Series other = shown;
            other.Iteration = otherBursts;
            other.Items = {"Depth"};
            other.Units = {"m"};
            other.A = {0.001f};
            other.B = {5.0f};
            other.Raw = [](int b, int, int q) { return static_cast<int16_t>(1000 + b * 100 + q); };
            const std::string from = w.tmp.Path(std::string("other") + ext);
            testfiles::WriteSeries(from, other);
            const std::string theirs = testfiles::ReadAll(from);
            testfiles::WriteAll(w.path, theirs);

            w.prompter.shown.clear();
            QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
            ASSERT_EQ(w.prompter.shown.size(), 1u);
            EXPECT_EQ(w.prompter.shown[0].text,
                      "ファイル情報が変更されたため、ファイルを読み込み直します。\n" + w.path);
            QTest::mouseClick(w.f.BitBtnForward, Qt::LeftButton);
            ASSERT_EQ(w.f.iRec_prev, 1);

            const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
            saveshown::SaveDialog() = [&](const std::string&,
                                          const std::string&) -> std::optional<std::string> {
                return w.tmp.Path("shown.csv");
            };
            w.Zoom(0, 2);
            w.SaveMenu("時間付カンマ区切りデータ(*.csv)(&T)");
            saveshown::SaveDialog() = kept;
            EXPECT_EQ(w.prompter.shown.back().text,
                      "出力ファイルに1バーストを保存しました。\n" + w.tmp.Path("shown.csv"));
            // Burst 2 of the new file: raw 1100 + s, × 0.001 + 5, at the scale's decimals.
            const std::string csv = testfiles::ReadAll(w.tmp.Path("shown.csv"));
            EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Time,Depth");
            EXPECT_NE(csv.find(",m\r\n0,6.100\r\n1,6.101\r\n2,6.102\r\n"), std::string::npos) << csv;
            EXPECT_EQ(testfiles::ReadAll(w.path), theirs);
        }
    }
}

TEST(SaveShownData, CalendarModeGivesDateStampsAndTheWindowsStartTime) {
    Window w;
    // The axis dialog, reached through the menu, switches the time axis to dates.
    WhenShown(Is<TFrmAxisSet>, [](QWidget* dlg) {
        auto* d = static_cast<TFrmAxisSet*>(dlg);
        d->ComboAxis->setCurrentIndex(0);
        d->ComboType->setCurrentIndex(1);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
    });
    QMenu* graph = w.f.Menu({"グラフ(&G)"});
    ASSERT_NE(graph, nullptr);
    for (QAction* a : graph->actions())
        if (a->text() == "軸の設定(&A)") a->trigger();
    ASSERT_TRUE(w.f.Channels().isDateTime);
    const double start = core::EncodeDateTime(2024, 6, 1, 10, 0, 0);
    const double si = velmoratest::SeriesOf(w.app).SamplingInterval;
    ASSERT_NEAR(si, 1.0 / 86400, 1e-12);
    w.f.Chart1->xAxis->setRange(start + 99.75 * si, start + 102.25 * si);

    const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
    saveshown::SaveDialog() = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        return w.tmp.Path("cal.csv");
    };
    w.SaveMenu("時間付カンマ区切りデータ(*.csv)(&T)");
    saveshown::SaveDialog() = kept;
    std::ifstream in(w.tmp.Path("cal.csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Time,Level\r\n"
                          "   ,m\r\n"
                          "2024/06/01 10:01:40,1.00\r\n" // the step's two decimals
                          "2024/06/01 10:01:41,1.01\r\n"
                          "2024/06/01 10:01:42,1.02\r\n");

    // The new file starts at the window's first sample.
    w.SaveMenu("標準形式(*.sdf)(&S)");
    core::SDFdata n;
    ASSERT_TRUE(n.ExecLoadHeader(w.tmp.Path("burst-1.sdf")));
    EXPECT_EQ(n.NS, 3);
    EXPECT_NEAR(n.StartTime, core::EncodeDateTime(2024, 6, 1, 10, 1, 40), 1e-8);
    EXPECT_TRUE(w.f.Channels().isDateTime);
    EXPECT_EQ(w.f.InputFile, w.source);
}

} // namespace

namespace {

// The rows of a CSV file of the shown data after its two header lines.
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(testfiles::ReadAll(path));
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, ',');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

} // namespace

// A pressure of 0.01 Pa steps about 10000 Pa, as an hourly year and as a
// 10 Hz burst, saved through the menu as CSV and as workbook: every time
// and value of the CSV reads back as the workbook's number, the times
// exact to the step, the values with the two decimals their step has.
TEST(SaveShownData, CsvHoldsTheWorkbooksNumbersAtTheStepsDigits) {
    struct Case {
        const char* name;
        int NS;
        int32_t DT;
        uint8_t unit;   // sampling unit: 1 msec, 4 hr
        double seconds; // the step in the time column's seconds
    };
    for (const Case& c : {Case{"hourly.sdf", 8760, 1, 4, 3600}, Case{"tenhz.sdf", 10240, 100, 1, 0.1}}) {
        SCOPED_TRACE(c.name);
        velmoratest::VelmoraInTempDir w("velmora-csv-digits");
        testfiles::Series s;
        s.NS = c.NS;
        s.DT = c.DT;
        s.SampUnit = c.unit;
        s.Items = {"Pressure"};
        s.Units = {"Pa"};
        s.A = {0.01f};
        s.B = {10000.0f};
        s.Raw = [](int, int, int q) { return static_cast<int16_t>((q * 7919) % 60000 - 30000); };
        ASSERT_TRUE(w.WriteAndOpen(c.name, s));
        const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
        saveshown::SaveDialog() = [&](const std::string&,
                                      const std::string& proposed) -> std::optional<std::string> {
            return proposed;
        };
        QMenu* m = w.f.Menu({"ファイル(&F)", "表示データの保存(&S)"});
        ASSERT_NE(m, nullptr);
        for (QAction* a : m->actions())
            if (a->text() == "時間付カンマ区切りデータ(*.csv)(&T)" ||
                a->text() == "エクセルファイル(*.xlsx)(&E)")
                a->trigger();
        saveshown::SaveDialog() = kept;

        const std::vector<std::vector<std::string>> rows = CsvRows(core::ChangeFileExt(w.path, ".csv"));
        const workbook::SheetData data =
            workbook::OpenWorkbook(core::ChangeFileExt(w.path, ".xlsx"))->ReadSheet(1);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.NS));
        ASSERT_EQ(data.rowCount, c.NS + 2); // the titles and the units above the rows
        int changed = 0;
        for (int r = 0; r < c.NS; ++r) {
            const auto& row = rows[static_cast<std::size_t>(r)];
            ASSERT_EQ(row.size(), 2u) << r;
            const double t = std::strtod(row[0].c_str(), nullptr);
            const double v = std::strtod(row[1].c_str(), nullptr);
            EXPECT_EQ(t, data.At(r + 2, 0).number) << r << " " << row[0];
            EXPECT_EQ(v, data.At(r + 2, 1).number) << r << " " << row[1];
            EXPECT_NEAR(t, r * c.seconds, 1e-9 * (1 + r * c.seconds)) << row[0];
            // The value of its raw sample, written with the step's 2 decimals.
            const double raw = (r * 7919) % 60000 - 30000;
            EXPECT_NEAR(v, raw * 0.01 + 10000, 1e-6) << row[1];
            const std::size_t point = row[1].find('.');
            EXPECT_TRUE(point != std::string::npos && row[1].size() - point == 3) << row[1];
            changed += std::fabs(v - std::round(v)) > 1e-9;
            if (HasFailure()) return;
        }
        EXPECT_GT(changed, c.NS / 2); // most values are not whole numbers
    }
}
