/*
 * Drives the main acquisition window end to end through DravelinApp on a simulated device, a
 * manually advanced clock and a scripted prompter. Callbacks for program start, URL opening and
 * program choice only record their arguments, so every run, message box and launch is observed
 * without hardware or a desktop. Each test gets its own temporary folder as the program folder.
 * Open writes an optional default parameter file there before the app is built, and TearDown
 * destroys the app before removing the folder. A run moves only when a test advances the clock and
 * calls Tick, so burst and sample counts are exact at every step.
 */
#include "acquisition/DravelinApp.h"
#include "acquisition/LiveCharts.h"
#include "acquisition/SimulatedAio.h"
#include "acquisition/TForm1.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "core/Cp932.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/SDFdata.h"
#include "core/SeriesReadBack.h"
#include "core/testing/OutputOnDisk.h"
#include "core/testing/ReadBackFaults.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using dravelin::TForm1;

using namespace dravelin;
namespace fs = std::filesystem;

namespace {

// Reads the file in binary mode with no newline translation, so CP932, CR LF parameter files
// compare byte for byte. A file that cannot be opened yields an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owns the fakes a DravelinApp is built on, plus the records of what the window asked of them. app
// is declared last, so it is destroyed before the fakes it points to.
class DravelinWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel processes or
        // consecutive tests never share files. Anything left from an earlier run is removed first.
        dir = fs::temp_directory_path() / ("dravelin_gui_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The app, which may still write into dir or use the fakes, is destroyed before its folder
        // is deleted.
        app.reset();
        fs::remove_all(dir);
    }
    // Starts the program with `apm` (if any) as its default parameter file.
    TForm1& Open(const std::string& apm = {}) {
        // The file must exist before DravelinApp is constructed, because the window reads
        // default.apm from the program folder when it starts.
        if (!apm.empty()) {
            std::ofstream out(dir / "default.apm", std::ios::binary);
            out << apm;
        }
        AppServices services;
        services.ProgramDir = dir.string();
        services.Prompter = &prompter;
        DravelinOptions o;
        o.Device = &dev;
        o.Clock = &clock;
        o.ShowAboutAtStart = false;
        // Each callback records its arguments and returns a flag the test sets. This lets a test
        // make a program start or a desktop hand-over succeed or fail.
        o.Launcher = [this](const QString& program, const QStringList& args, const QString& folder) {
            launches.push_back({program, args, folder});
            return launchSucceeds;
        };
        o.UrlOpener = [this](const QUrl& url) {
            opened.push_back(url);
            return desktopOpens;
        };
        // The folder asked about is recorded. An empty chosenProgram is returned as a cancelled
        // choice.
        o.ProgramChooser = [this](QWidget*, const QString& folder) {
            chooserFolders.push_back(folder);
            return chosenProgram;
        };
        app = std::make_unique<DravelinApp>(services, o);
        app->Form1->show();
        return *app->Form1;
    }
    void SetChannels(TForm1& f, int n) {
        // The combo lists counts from 1, so index n-1 means n channels. ComboChNumChange is called
        // directly so the channel table and graph limits follow at once.
        f.ComboChNum->setCurrentIndex(n - 1);
        f.ComboChNumChange();
    }
    // A run of `bursts` bursts of `samples` samples, one every `intervalSec`
    // seconds, into `file` of the test's folder.
    void SetRun(TForm1& f, int channels, int samples, int bursts, int intervalSec, const char* file) {
        // DataPath is stored with its trailing separator, the form the window keeps it in.
        SetChannels(f, channels);
        f.EditDataNum->setText(QString::number(samples));
        f.EditIteration->setText(QString::number(bursts));
        f.EditBurstInterval->setText(QString::number(intervalSec));
        f.ComboBoxBITUnit->setCurrentIndex(0); // sec
        f.DataPath = dir.string() + "/";
        f.EditFileName->setText(file);
    }
    // Runs the acquisition by the driven clock until it ends or `ticks` pass.
    void RunTicks(TForm1& f, int ticks, double stepMs) {
        // The loop stops as soon as the acquisition ends, so a generous tick count costs nothing
        // once a run is over.
        for (int i = 0; i < ticks && f.Acquisition().Running(); ++i) {
            clock.Advance(stepMs);
            f.Tick();
        }
    }

    // Runs by the driven clock until `sample` samples of burst `burst` are
    // read (and not waiting to be written).
    void RunUntilReading(TForm1& f, int burst, int32_t sample) {
        // The WritePending check waits until the read samples have been handed on, so a stop
        // clicked afterwards meets exactly `sample` samples. The limit of 5000 steps keeps a
        // target that is never reached from hanging the test. Callers then assert the counts.
        for (int i = 0;
             i < 5000 && !(f.Acquisition().BurstCount() == burst && f.Acquisition().SampleCount() == sample &&
                           f.Acquisition().State() != TAcquisition::TState::WritePending);
             ++i) {
            clock.Advance(100);
            f.Tick();
        }
    }

    // The menu command of the main window with this caption.
    static QAction* MenuCommand(TForm1& f, const QString& caption) {
        // Looks only one level deep, at each top-level menu's own actions, and compares whole
        // captions including their & accelerator marks.
        for (QAction* top : f.menuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == caption) return a;
        return nullptr;
    }
    // The tool button that shows `action`.
    static QToolButton* ToolButtonOf(TForm1& f, QAction* action) {
        // widgetForAction gives the widget a tool bar made for the action. The first tool bar
        // holding a tool button for it wins.
        for (QToolBar* bar : f.findChildren<QToolBar*>())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action))) return b;
        return nullptr;
    }

    // One recorded call of the Launcher callback.
    struct Launch {
        QString program;
        QStringList args;
        QString folder;
    };
    // Every launch request is kept, including those that launchSucceeds makes fail.
    std::vector<Launch> launches;
    bool launchSucceeds = true;
    std::vector<QUrl> opened;
    bool desktopOpens = true;
    QString chosenProgram;
    std::vector<QString> chooserFolders;

    fs::path dir;
    // The clock is declared before the device, which takes it when constructed.
    TManualClock clock;
    TSimulatedAio dev{clock};
    // Answers Yes until a test calls Answer. Its `shown` list collects each box with its text,
    // type and buttons.
    core::ScriptedPrompter prompter{core::mrYes};
    std::unique_ptr<DravelinApp> app;
};

// The simulated device offers 31 input ranges and 32 channels, and only channel 1's row shows at
// one channel. default.apm is absent after opening and present after close, so it is written on
// closing.
TEST_F(DravelinWindow, StartsWithDefaultsAndWritesDefaultApmOnlyAfterDeviceSetUp) {
    TForm1& f = Open();
    EXPECT_EQ(f.windowTitle(), "Dravelin");
    EXPECT_EQ(f.EditSInterval->text(), "100");
    EXPECT_EQ(f.ComboSampUnit->currentText(), "msec");
    EXPECT_EQ(f.ComboBoxBITUnit->currentText(), "hr");
    EXPECT_EQ(f.EditDataNum->text(), "512");
    EXPECT_EQ(f.EditFileName->text(), "ADdata.sdf");
    EXPECT_EQ(f.ComboBox_AioSetAiRange->count(), 31);
    // Cells takes the column first and then the row. Other tests show that column 5 holds the
    // graph number and column 2 the unit that becomes a chart's y label.
    EXPECT_EQ(f.StringGridChannel->Cells(1, 1), "Ch.1");
    EXPECT_EQ(f.StringGridChannel->Cells(2, 32), "mV");
    EXPECT_EQ(f.StringGridChannel->Cells(3, 1), "1");
    EXPECT_EQ(f.StringGridChannel->Cells(4, 1), "0");
    EXPECT_EQ(f.StringGridChannel->Cells(5, 1), "1");
    // Row 2 is hidden because only one channel is in use.
    EXPECT_TRUE(f.StringGridChannel->isRowHidden(2));
    EXPECT_EQ(f.ComboBox_DeviceName->currentText(), "AIO000");
    // The simulated device says so: no hardware is read.
    EXPECT_EQ(f.EditDeviceModel->text(), QStringLiteral("AIO-163202FX-USB（模擬デバイス）"));
    EXPECT_FALSE(f.LabelSimulated->isHidden());
    EXPECT_NE(f.LabelSimulated->text().indexOf(QStringLiteral("模擬デバイスです。")), -1);
    EXPECT_EQ(f.EditInput->text(), QStringLiteral("電圧"));
    EXPECT_EQ(f.ComboChNum->count(), 32);
    EXPECT_TRUE(f.BtnAdStart->isEnabled());
    EXPECT_FALSE(f.BtnAdStop->isEnabled());
    EXPECT_FALSE(fs::exists(dir / "default.apm"));
    f.close();
    EXPECT_TRUE(fs::exists(dir / "default.apm"));
}

TEST_F(DravelinWindow, WithoutADeviceNothingIsWrittenOnClose) {
    // With Init failing, no device is set up. Start stays disabled, the status says so, and
    // closing writes no parameter file.
    dev.InjectFailure("Init", 5, 0, 100);
    TForm1& f = Open();
    EXPECT_FALSE(f.BtnAdStart->isEnabled());
    EXPECT_EQ(f.StatusPanel[1]->text(), QStringLiteral("デバイス未設定"));
    f.close();
    EXPECT_FALSE(fs::exists(dir / "default.apm"));
}

TEST_F(DravelinWindow, ParameterFileRoundTripsThroughTheWindow) {
    // The same CP932 text with CR LF line ends as in the parameter-file tests. The window must
    // read it and write it back unchanged.
    const std::string apm = core::Utf8ToCp932(
        "[Main Form]\r\nLeft=40\r\nTop=30\r\nWidth=740\r\nHeight=700\r\nPanel Width=470\r\n\r\n"
        "[Channel Table]\r\nWidth of Column 1=101\r\nWidth of Column 2=51\r\nWidth of Column 3=71\r\n"
        "Width of Column 4=72\r\nWidth of Column 5=73\r\n\r\n"
        "[Device]\r\nName=AIO000\r\nRange ID=16\r\nInput Mode ID=1\r\n\r\n"
        "[Options]\r\nEnding Sound=\r\n\r\n"
        "[Common]\r\nTrigger ID=2\r\nTrigger Channel=2\r\nTrigger Level=0.5\r\nWait "
        "Time=1.5\r\nIteration=3\r\n"
        "Burst Interval=10\r\nBurst Interval Unit=0\r\nSampling Interval=50\r\nSampling Interval Unit=1\r\n"
        "Sample Size=1024\r\nNumber Of Channels=2\r\nNumber of Memo Lines=2\r\n"
        "Memo Line0=東京湾 波浪観測\r\nMemo Line1=センサー No.2 (水深 5m)\r\nNumber of Graphs=2\r\n\r\n"
        "[Channel 1]\r\nItem=水位\r\nScale=cm\r\nA=0.1\r\nB=-5\r\nChart_No=1\r\n\r\n"
        "[Channel 2]\r\nItem=Flow U\r\nScale=cm/s\r\nA=1\r\nB=0\r\nChart_No=2\r\n\r\n"
        "[File]\r\nApplication Soft=/opt/suite/Velmora9\r\nData "
        "Path=/data/観測/\r\nFilename=ADdata.tsd\r\nFileType=1\r\n");
    TForm1& f = Open(apm);
    EXPECT_EQ(f.Nch(), 2);
    EXPECT_EQ(f.ComboBox_AioSetAiRange->currentIndex(), 16);
    EXPECT_EQ(f.RadioGroupInputMode->checkedId(), 1);
    EXPECT_EQ(f.ComboChNum->count(), 16); // differential inputs of the device
    EXPECT_EQ(f.EditNumGraph->value(), 2);
    EXPECT_EQ(f.Charts().NumGraph(), 2);
    EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("東京湾 波浪観測\nセンサー No.2 (水深 5m)"));
    EXPECT_EQ(f.ApplicationSoft, "/opt/suite/Velmora9"); // the default file is trusted
    const std::string copy = (dir / "copy.apm").string();
    f.SaveParameters(copy);
    // Byte equality shows that each value the window read, memo lines and window geometry
    // included, is written back in the same key order.
    EXPECT_EQ(ReadBytes(copy), apm);
}

TEST_F(DravelinWindow, ChannelCountOfAParameterFileIsClamped) {
    // 99 channels exceed the 32 the device offers, so the count becomes 32 and the last row is
    // shown.
    core::IniFile ini;
    ini.WriteInteger("Common", "Number Of Channels", 99);
    TForm1& f = Open(ini.ToText());
    EXPECT_EQ(f.Nch(), 32);
    EXPECT_FALSE(f.StringGridChannel->isRowHidden(32));
}

// Counts outside what the window allows are listed with the other values
// that could not be used, in one message naming the file once.
TEST_F(DravelinWindow, CountsOutOfRangeInAParameterFileAreListed) {
    // Each case writes the file anew and clears the shown boxes, so exactly one warning is checked
    // per load.
    TForm1& f = Open();
    struct Case {
        const char* channels;
        const char* graphs;
        int nch, numGraph;
        std::vector<std::string> lines; // parts of the message, in order
    };
    // The graph limit follows the channel count. With 2 channels, 5 graphs is held to 2 even
    // though 16 is the absolute maximum.
    const Case cases[] = {
        {"999",
         "40",
         32,
         16,
         {"計測チャンネル数 '999'：1から32までの値です。32 にしました。",
          "グラフ数 '40'：1から16までの値です。16 にしました。"}},
        {"-3", "1", 1, 1, {"計測チャンネル数 '-3'：1から32までの値です。1 にしました。"}},
        {"2", "5", 2, 2, {"グラフ数 '5'：1から2までの値です。2 にしました。"}},
    };
    const std::string other = (dir / "other.apm").string();
    for (const Case& c : cases) {
        core::IniFile ini;
        ini.WriteString("Common", "Number Of Channels", c.channels);
        ini.WriteString("Common", "Number of Graphs", c.graphs);
        // Iteration=0 fails the text-field check, so each message lists that line first. `at` then
        // walks forward from it to prove the count lines follow in order.
        ini.WriteString("Common", "Iteration", "0"); // refused as a text field
        ini.Save(other);
        prompter.shown.clear();
        f.LoadParameters(other);
        EXPECT_EQ(f.Nch(), c.nch) << c.channels;
        EXPECT_EQ(f.EditNumGraph->value(), c.numGraph) << c.graphs;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.channels;
        const std::string& m = prompter.shown[0].text;
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
        // rfind at position 0 checks that the message begins with the lead, the path and a line
        // break. Equal find and rfind of the path show it appears only once.
        EXPECT_EQ(m.rfind("計測パラメータファイルの次の値は使えません。\n" + other + "\n", 0), 0u) << m;
        EXPECT_EQ(m.find(other), m.rfind(other)) << m;
        std::size_t at = m.find("バースト記録回数 '0'");
        EXPECT_NE(at, std::string::npos) << m;
        for (const std::string& line : c.lines) {
            const std::size_t next = m.find(line, at);
            EXPECT_NE(next, std::string::npos) << line << "\n" << m;
            at = next;
        }
    }
}

// A program path read from a parameter file other than the default one is asked about. No leaves
// ApplicationSoft empty, and Yes on the second load takes the path.
TEST_F(DravelinWindow, ProgramPathFromAnotherParameterFileNeedsConfirmation) {
    TForm1& f = Open();
    core::IniFile ini;
    ini.WriteString("File", "Application Soft", "/tmp/evil");
    const std::string other = (dir / "other.apm").string();
    ini.Save(other);
    prompter.Answer(core::mrNo);
    f.LoadParameters(other);
    EXPECT_EQ(f.ApplicationSoft, "");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_NE(prompter.shown.back().text.find("/tmp/evil"), std::string::npos);
    prompter.Answer(core::mrYes);
    f.LoadParameters(other);
    EXPECT_EQ(f.ApplicationSoft, "/tmp/evil");
}

TEST_F(DravelinWindow, CopyCutAndPasteCells) {
    TForm1& f = Open();
    SetChannels(f, 3);
    auto* g = f.StringGridChannel;
    // The selection range takes top row, left column, bottom row, right column. Rows 1 to 2 and
    // columns 1 to 2 copy as tab-separated cells with CR LF between rows and none at the end.
    g->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    f.CopyCellsClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "Ch.1\tmV\r\nCh.2\tmV");

    g->clearSelection();
    // Pasting at row 2, column 1 lays the clipboard rows down from there. The short second row
    // leaves column 2 of row 3 unchanged.
    QApplication::clipboard()->setText("a\tb\r\nc\r\n");
    g->setCurrentCell(2, 1);
    g->setRangeSelected(QTableWidgetSelectionRange(2, 1, 2, 1), true);
    f.PasteCellsClick();
    EXPECT_EQ(g->Cells(1, 2), "a");
    EXPECT_EQ(g->Cells(2, 2), "b");
    EXPECT_EQ(g->Cells(1, 3), "c");
    EXPECT_EQ(g->Cells(2, 3), "mV");   // block of two columns, two rows
    EXPECT_EQ(g->Cells(1, 4), "Ch.4"); // the trailing CR LF adds no row

    // a block reaching past the shown rows skips those cells
    g->clearSelection();
    QApplication::clipboard()->setText("x\r\ny\r\nz");
    // Three rows are pasted from row 2 in column 3 while three channels are shown. The third line
    // would land on hidden row 4, so it is dropped.
    g->setRangeSelected(QTableWidgetSelectionRange(2, 3, 2, 3), true);
    f.PasteCellsClick();
    EXPECT_EQ(g->Cells(3, 2), "x");
    EXPECT_EQ(g->Cells(3, 3), "y");
    EXPECT_EQ(g->Cells(3, 4), "1"); // hidden row 4 keeps its text

    g->clearSelection();
    g->setRangeSelected(QTableWidgetSelectionRange(1, 4, 2, 4), true);
    // T1Click cuts: column 4 of rows 1 and 2 goes to the clipboard and those cells are cleared.
    f.T1Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "0\r\n0");
    EXPECT_EQ(g->Cells(4, 1), "");
    EXPECT_EQ(g->Cells(4, 2), "");
    EXPECT_EQ(g->Cells(0, 1), "1"); // fixed cells stay
}

TEST_F(DravelinWindow, GraphIdRaisesTheChartCount) {
    // The graph-count spin box is capped at the channel count, here 3.
    TForm1& f = Open();
    SetChannels(f, 3);
    EXPECT_EQ(f.EditNumGraph->maximum(), 3);
    // A graph number above the current count raises the count and rebuilds the charts to match.
    f.StringGridChannel->SetCell(5, 2, "3");
    EXPECT_EQ(f.EditNumGraph->value(), 3);
    EXPECT_EQ(f.Charts().NumGraph(), 3);
    EXPECT_EQ(f.ChartNo[1], 2);
}

TEST_F(DravelinWindow, WorkbookTypeWithSeveralBurstsIsRefused) {
    // The workbook format holds a single burst. Choosing it with 2 bursts is refused and keeps the
    // .sdf name, and Start is then refused too. With 1 burst the extension follows the chosen
    // format (button 2 workbook, button 1 TSD).
    TForm1& f = Open();
    f.EditIteration->setText("2");
    f.RadioGroupFileType->button(2)->setChecked(true);
    f.RadioGroupFileTypeClick();
    EXPECT_EQ(f.EditFileName->text(), "ADdata.sdf");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text,
              "バースト記録回数が1以外となっています。この形式では保存できません。");
    const auto before = prompter.shown.size();
    f.BtnAdStartClick();
    EXPECT_FALSE(f.Acquisition().Running());
    ASSERT_EQ(prompter.shown.size(), before + 1);
    EXPECT_EQ(prompter.shown.back().text, "この形式はバースト記録回数が1以外では利用できません。");

    f.EditIteration->setText("1");
    f.RadioGroupFileTypeClick();
    EXPECT_EQ(f.EditFileName->text(), "ADdata.xlsx");
    f.RadioGroupFileType->button(1)->setChecked(true);
    f.RadioGroupFileTypeClick();
    EXPECT_EQ(f.EditFileName->text(), "ADdata.tsd");
}

TEST_F(DravelinWindow, ChartsGetChannelsColoursAndTitles) {
    // Channels 1 to 3 go to chart 1 and channels 4 to 5 to chart 2. Each chart colours its lines
    // red, blue, green in turn, restarting per chart. Chart 2 takes its y label from channel 4's
    // unit, and only the last chart labels its time axis.
    TForm1& f = Open();
    SetChannels(f, 5);
    for (int n = 1; n <= 5; ++n)
        f.StringGridChannel->SetCell(5, n, n <= 3 ? "1" : "2");
    f.StringGridChannel->SetCell(2, 4, "cm/s");
    f.EditDataNum->setText("200"); // 20 s: the time axis counts seconds
    f.EditFileName->setText((dir / "c.sdf").string().c_str());
    f.BtnAdStartClick();
    ASSERT_TRUE(f.Acquisition().Running());
    auto& charts = f.Charts();
    ASSERT_EQ(charts.NumGraph(), 2);
    QCustomPlot* c0 = charts.Chart(0);
    QCustomPlot* c1 = charts.Chart(1);
    ASSERT_EQ(c0->graphCount(), 3);
    ASSERT_EQ(c1->graphCount(), 2);
    EXPECT_EQ(c0->graph(0)->pen().color(), QColor(Qt::red));
    EXPECT_EQ(c0->graph(1)->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(c0->graph(2)->pen().color(), QColor(0, 0x80, 0));
    EXPECT_EQ(c1->graph(0)->pen().color(), QColor(Qt::red));
    EXPECT_EQ(c1->graph(1)->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(c0->graph(0)->name(), "Ch.1");
    EXPECT_EQ(c1->yAxis->label(), "cm/s");
    EXPECT_TRUE(c0->xAxis->label().isEmpty());
    EXPECT_EQ(c1->xAxis->label(), "Time (sec)");
    // The legends sit above their plots, never over a line.
    for (QCustomPlot* c : {c0, c1}) {
        c->replot();
        ASSERT_TRUE(c->legend->visible());
        EXPECT_LE(c->legend->outerRect().bottom(), c->axisRect()->rect().top());
    }
    // A few ticks after the stop let the run end before the fixture tears down.
    f.BtnAdStopClick();
    RunTicks(f, 5, 10);
    EXPECT_FALSE(f.Acquisition().Running());
}

TEST_F(DravelinWindow, GraphIdBeyondTheChartsRefusesStart) {
    // Channel 2 points at graph 2 while the count is 2. Lowering the count to 1 leaves that number
    // beyond the charts, so Start is refused and the channel page (index 2) is brought forward.
    TForm1& f = Open();
    SetChannels(f, 2);
    f.EditNumGraph->setValue(2);
    f.StringGridChannel->SetCell(5, 2, "2");
    f.EditNumGraph->setValue(1);
    f.PageControl1->setCurrentIndex(0);
    f.BtnAdStartClick();
    EXPECT_FALSE(f.Acquisition().Running());
    EXPECT_EQ(f.PageControl1->currentIndex(), 2);
    EXPECT_EQ(prompter.shown.back().text, "Graph No.にはグラフ数までの整数を入れて下さい。");
}

TEST_F(DravelinWindow, FailingBurstStartRestoresTheButtons) {
    TForm1& f = Open();
    // With StartAi failing with code 7, the buttons return to idle and the status shows the code
    // with the device's text. No output file is left behind.
    dev.InjectFailure("StartAi", 7, 0, 100);
    f.EditFileName->setText((dir / "x.sdf").string().c_str());
    f.BtnAdStartClick();
    EXPECT_FALSE(f.Acquisition().Running());
    EXPECT_TRUE(f.BtnAdStart->isEnabled());
    EXPECT_FALSE(f.BtnAdStop->isEnabled());
    EXPECT_EQ(f.StatusPanel[1]->text(), QStringLiteral("変換開始エラー 7 : Simulated failure"));
    EXPECT_FALSE(fs::exists(dir / "x.sdf"));
}

TEST_F(DravelinWindow, RecordsAFileAndEnablesOpeningIt) {
    TForm1& f = Open();
    // A mouse click rather than a direct call covers the Start button's signal connection too.
    dev.SamplesPerPoll = 50;
    SetRun(f, 2, 100, 2, 1, "run.sdf");
    // Start disables itself and enables Stop while the run goes on.
    QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
    ASSERT_TRUE(f.Acquisition().Running());
    EXPECT_FALSE(f.BtnAdStart->isEnabled());
    EXPECT_TRUE(f.BtnAdStop->isEnabled());
    RunTicks(f, 1000, 20);
    EXPECT_FALSE(f.Acquisition().Running());
    EXPECT_TRUE(f.BtnAdStart->isEnabled());
    EXPECT_TRUE(f.BitBtnOpenData->isEnabled());
    EXPECT_EQ(f.StatusPanel[0]->text(), QStringLiteral("保存しました"));
    core::SDFdata sdf;
    ASSERT_TRUE(sdf.ExecLoadHeader((dir / "run.sdf").string()));
    EXPECT_EQ(sdf.Iteration, 2);
    EXPECT_EQ(sdf.Nch, 2);
    EXPECT_EQ(sdf.NS, 100);
}

TEST_F(DravelinWindow, AnEndedRunTellsInOneBoxWhatItsFileHolds) {
    // 3 bursts of 100 samples at 100 ms (10 s each), one every 60 s; an
    // older file of the output's name lies beside.
    struct Case {
        // Each case is one run of the same setup, stopped at a different point or not at all.
        const char* name;
        int stopInBurst;      // 0: the run goes to its end
        int32_t stopAtSample; // samples of that burst read when 計測中止 is clicked
        const char* status;
        core::MsgType type;
        std::string told; // before the file's name
    };
    // A stop after burst 1's last sample keeps one whole burst with no padding. A stop at sample
    // 40 of burst 2 keeps two bursts, the second padded with missing values for its other 60
    // samples.
    const std::vector<Case> cases = {
        {"whole", 0, 0, "保存しました", core::MsgType::Information,
         "出力ファイルに3バーストを保存しました（同名の以前のファイルを置き換えました）。"},
        {"inside burst 2", 2, 40, "変換中止", core::MsgType::Warning,
         "計測を中止しました。\n出力ファイルには3バーストのうち初めの2バーストを保存しました。"
         "2バースト目は100サンプルのうち初めの40サンプルだけで、残りを欠測値としました"
         "（同名の以前のファイルを置き換えました）。"},
        {"between bursts 1 and 2", 1, 100, "変換中止", core::MsgType::Warning,
         "計測を中止しました。\n出力ファイルには3バーストのうち初めの1バーストを保存しました"
         "（同名の以前のファイルを置き換えました）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = Open();
        dev.SamplesPerPoll = 20;
        SetRun(f, 1, 100, 3, 60, "run.sdf");
        const std::string file = (dir / "run.sdf").string();
        // The older file at the output's name makes every box add that it was replaced.
        std::ofstream(file) << "an older file";
        prompter.shown.clear();
        QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
        ASSERT_TRUE(f.Acquisition().Running());
        if (c.stopInBurst > 0) {
            // Stop is clicked only once exactly the chosen sample of the chosen burst has been
            // read, so the box's counts are exact.
            RunUntilReading(f, c.stopInBurst, c.stopAtSample);
            ASSERT_EQ(f.Acquisition().BurstCount(), c.stopInBurst);
            ASSERT_EQ(f.Acquisition().SampleCount(), c.stopAtSample);
            QTest::mouseClick(f.BtnAdStop, Qt::LeftButton);
        }
        RunTicks(f, 5000, 100);
        ASSERT_FALSE(f.Acquisition().Running());
        EXPECT_EQ(f.StatusPanel[0]->text(), QString::fromUtf8(c.status));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, c.told + "\n" + file);
        EXPECT_EQ(prompter.shown[0].type, c.type);
        core::SDFdata sdf;
        ASSERT_TRUE(sdf.ExecLoadHeader(file));
        // A stopped run keeps the bursts begun, so the header's iteration count is the burst being
        // read when stopped, or 3 for a whole run.
        EXPECT_EQ(sdf.Iteration, c.stopInBurst > 0 ? c.stopInBurst : 3);
        // The app is destroyed at the end of each pass, so the next Open builds a fresh window
        // over the same folder.
        app.reset();
    }
}

// Each output format, run whole, stopped inside a burst and stopped before
// its first burst, with an older file of the output's name beside: the box
// tells what the file on disk holds (its bursts, the padded samples, the
// older file replaced), or that nothing was saved and the older file stays
// as it was. A stopped workbook record writes nothing.
TEST_F(DravelinWindow, EachFormatsEndTellsWhatItsFileHolds) {
    // One row per format and stop point; type is the file-type button id.
    struct Case {
        const char* name;
        int type;
        const char* file;
        int bursts;
        int stopInBurst;      // 0: not stopped inside a burst
        int32_t stopAtSample; // samples of that burst read when 計測中止 is clicked
        bool stopInWait;      // 計測中止 during the wait before the first burst
        std::string told;     // before the file's name
    };
    // Text expected when the run stops at sample 40 of burst 2 of 2, with the older file replaced.
    const std::string padded =
        "計測を中止しました。\n出力ファイルには2バーストを保存しました。2バースト目は100サンプル"
        "のうち初めの40サンプルだけで、残りを欠測値としました（同名の以前のファイルを置き換えま"
        "した）。";
    const std::string nothing =
        "計測を中止しました。\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。";
    const std::vector<Case> cases = {
        {"SDF whole", ftSDF, "rec.sdf", 2, 0, 0, false,
         "出力ファイルに2バーストを保存しました（同名の以前のファイルを置き換えました）。"},
        {"SDF stopped inside burst 2", ftSDF, "rec.sdf", 2, 2, 40, false, padded},
        {"SDF stopped in the wait", ftSDF, "rec.sdf", 2, 0, 0, true, nothing},
        {"TSD whole", ftTSD, "rec.tsd", 2, 0, 0, false,
         "出力ファイルに2バーストを保存しました（同名の以前のファイルを置き換えました）。"},
        {"TSD stopped inside burst 2", ftTSD, "rec.tsd", 2, 2, 40, false, padded},
        {"TSD stopped in the wait", ftTSD, "rec.tsd", 2, 0, 0, true, nothing},
        {"workbook whole", ftExcel, "rec.xlsx", 1, 0, 0, false,
         "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。"},
        {"workbook stopped inside its burst", ftExcel, "rec.xlsx", 1, 1, 40, false, nothing},
        {"workbook stopped in the wait", ftExcel, "rec.xlsx", 1, 0, 0, true, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = Open();
        dev.SamplesPerPoll = 20;
        f.EditIteration->setText(QString::number(c.bursts));
        // The format is clicked while the iteration field already holds the case's burst count, so
        // the workbook with one burst is accepted.
        QTest::mouseClick(f.RadioGroupFileType->button(c.type), Qt::LeftButton);
        SetRun(f, 1, 100, c.bursts, 60, c.file);
        // A 5-second wait before the first burst lets a stop arrive in the Waiting state. The
        // state is checked 500 ms in, just before the click.
        f.EditWaitTime->setText(c.stopInWait ? "5" : "0");
        const std::string file = (dir / c.file).string();
        testfiles::PutOlderOutput(file);
        prompter.shown.clear();
        QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
        ASSERT_TRUE(f.Acquisition().Running());
        if (c.stopInWait) {
            clock.Advance(500);
            f.Tick();
            ASSERT_EQ(f.Acquisition().State(), TAcquisition::TState::Waiting);
            QTest::mouseClick(f.BtnAdStop, Qt::LeftButton);
        } else if (c.stopInBurst > 0) {
            RunUntilReading(f, c.stopInBurst, c.stopAtSample);
            ASSERT_EQ(f.Acquisition().SampleCount(), c.stopAtSample);
            QTest::mouseClick(f.BtnAdStop, Qt::LeftButton);
        }
        RunTicks(f, 5000, 100);
        ASSERT_FALSE(f.Acquisition().Running());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, c.told + "\n" + file);
        // The workbook is inspected with its own reader and the two series formats with one shared
        // reader. TellsWhatIsOnDisk then checks the box against what actually lies at the path,
        // older content included.
        const testfiles::OnDisk disk = c.type == ftExcel
                                           ? testfiles::MemoDataOnDisk(file, testfiles::kOlderOutput, 3, 100)
                                           : testfiles::SeriesOnDisk(file, testfiles::kOlderOutput);
        EXPECT_TRUE(
            testfiles::TellsWhatIsOnDisk({prompter.shown[0].text}, file, testfiles::kOlderOutput, disk));
        app.reset();
    }
}

// A name whose extension names another format than the one chosen refuses
// the start with the reason, on the saving page: nothing is written.
TEST_F(DravelinWindow, ANameOfAnotherFormatRefusesTheStart) {
    // Each extension belongs to TSD or the workbook while SDF stays chosen. The refusal is
    // FormatNameRefusal's text, the saving page (index 3) is shown, and no output is written.
    for (const char* name : {"t_whole.tsd", "x_whole.xlsx"}) {
        SCOPED_TRACE(name);
        TForm1& f = Open();
        SetRun(f, 1, 100, 2, 60, name);
        ASSERT_EQ(f.RadioGroupFileType->checkedId(), ftSDF);
        prompter.shown.clear();
        QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
        EXPECT_FALSE(f.Acquisition().Running());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, FormatNameRefusal(ftSDF, (dir / name).string()));
        EXPECT_EQ(f.PageControl1->currentIndex(), 3);
        EXPECT_FALSE(fs::exists(dir / name));
        // Recordings are written first under a name holding ".recording-", so no such entry means
        // writing never began.
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".recording-"), std::string::npos) << e.path();
        app.reset();
    }
}

// A run whose recording cannot be written any longer ends with a box that
// says why, what was kept where and that the older file stays; the status
// line tells the failure, never "正常終了". The older file is byte for byte;
// a recording that another hand removed (with its folder, or replaced by
// another file) is moved, with the burst being written, to the user's home
// folder, which the box names.
TEST_F(DravelinWindow, AFailedRecordingTellsWhatWasKeptAndTheOlderFile) {
    // HOME points to a folder inside dir for the test and is restored on exit, because a lost
    // recording is moved to the home folder.
    struct Home {
        std::string kept = std::getenv("HOME") ? std::getenv("HOME") : "";
        explicit Home(const fs::path& to) {
            fs::create_directories(to);
            ::setenv("HOME", to.c_str(), 1);
        }
        ~Home() { ::setenv("HOME", kept.c_str(), 1); }
    } home(dir / "home");
    struct Case {
        const char* name;
        bool removeFolder; // else the recording's name is taken by a folder
    };
    // One case removes the whole folder and the other puts a folder in the recording's place.
    for (const Case& c : {Case{"recording replaced", false}, Case{"folder removed", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path sub = dir / (c.removeFolder ? "gone" : "kept");
        fs::create_directories(sub);
        TForm1& f = Open();
        dev.SamplesPerPoll = 20;
        SetRun(f, 1, 100, 3, 60, "run.sdf");
        f.DataPath = sub.string() + "/";
        const std::string file = (sub / "run.sdf").string();
        std::ofstream(file) << "an older file";
        prompter.shown.clear();
        QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
        ASSERT_TRUE(f.Acquisition().Running());
        // Reaching sample 40 of burst 2 means burst 1 is written and burst 2 is under way. The
        // temporary recording is then found by its "run.recording-" prefix.
        RunUntilReading(f, 2, 40);
        std::string recording;
        for (const auto& e : fs::directory_iterator(sub))
            if (e.path().filename().string().rfind("run.recording-", 0) == 0) recording = e.path().string();
        ASSERT_FALSE(recording.empty());
        // Removing the folder makes the next write fail with ENOENT. A folder in the recording's
        // place makes it fail with EISDIR. The expected box and status are built from these codes.
        if (c.removeFolder) {
            fs::remove_all(sub);
        } else {
            fs::remove(recording);
            fs::create_directory(recording);
        }
        RunTicks(f, 5000, 100);
        ASSERT_FALSE(f.Acquisition().Running());
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string box = prompter.shown[0].text;
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
        // The rescued recording lands in HOME under its own temporary file name.
        const std::string moved = (dir / "home" / fs::path(recording).filename()).string();
        // With its folder gone the older file went too, so only the replaced-recording case says
        // the older file stayed.
        EXPECT_EQ(box,
                  core::WriteFailureText(recording, c.removeFolder ? ENOENT : EISDIR) +
                      "\n記録していたファイルがなくなったため、記録した2バーストは次のファイルに移して残しま"
                      "した。\n" +
                      moved + "\n出力ファイルは保存していません" +
                      (c.removeFolder ? "" : "（同名の以前のファイルはそのままです）") + "。\n" + file);
        core::SDFdata sdf;
        ASSERT_TRUE(sdf.ExecLoadHeader(moved));
        // Both bursts recorded so far, the one under way included, read back from the moved file.
        EXPECT_EQ(core::ReadBackSeries(moved, true).bursts, 2);
        EXPECT_EQ(f.StatusPanel[0]->text(), QStringLiteral("保存できませんでした"));
        EXPECT_EQ(f.StatusPanel[1]->text(),
                  QString::fromStdString(core::SystemErrorText(c.removeFolder ? ENOENT : EISDIR)));
        // Only when the folder survives is there an older file to compare, and it must be
        // unchanged.
        if (!c.removeFolder) {
            EXPECT_EQ(ReadBytes(file), "an older file");
        }
        EXPECT_TRUE(f.BtnAdStart->isEnabled());
        app.reset();
        fs::remove(moved);
    }
}

// With no folder chosen, the file typed in ファイル名 is written to the
// working folder (here not the program's): the box names it there in full,
// as it names any other, and 保存ファイルを開く hands that file on.
TEST_F(DravelinWindow, AnEndedRunNamesInFullTheFileOfANameWithoutAFolder) {
    // The working folder is dir/work for the test and is put back on exit. With DataPath empty,
    // the typed name resolves against it.
    struct WorkingFolder {
        fs::path kept = fs::current_path();
        explicit WorkingFolder(const fs::path& to) {
            fs::create_directories(to);
            fs::current_path(to);
        }
        ~WorkingFolder() { fs::current_path(kept); }
    } working(dir / "work");
    const std::string file = (fs::current_path() / "run.sdf").string();
    // An analysis program file in the program folder lets the open button launch it with the
    // recording as its argument.
    testfiles::WriteAll(dir / "Velmora9", "program");
    // The second pass first puts an older file at the name, which adds the replaced note to the
    // box.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older);
        if (older) std::ofstream(file) << "an older file";
        TForm1& f = Open();
        SetRun(f, 1, 100, 2, 60, "run.sdf");
        f.DataPath.clear();
        prompter.shown.clear();
        QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
        ASSERT_TRUE(f.Acquisition().Running());
        RunTicks(f, 5000, 100);
        ASSERT_FALSE(f.Acquisition().Running());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, std::string("出力ファイルに2バーストを保存しました") +
                                              (older ? "（同名の以前のファイルを置き換えました）" : "") +
                                              "。\n" + file);
        core::SDFdata sdf;
        ASSERT_TRUE(sdf.ExecLoadHeader(file));
        EXPECT_EQ(sdf.Iteration, 2);
        launches.clear();
        QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
        ASSERT_EQ(launches.size(), 1u);
        // The argument is the full path, not the bare name that was typed.
        EXPECT_EQ(launches[0].args, QStringList{QString::fromStdString(file)});
        app.reset();
        fs::remove(file);
    }
}

// A full path typed into ファイル名 while another folder is chosen is the
// file the run writes, never a folder of folders below the chosen one: the
// warning, the open button, the run and its box all mean that file, and
// the older recording there stays whole until the new one is.
TEST_F(DravelinWindow, AFullPathTypedAsTheNameIsTheFileWritten) {
    // Folder a is chosen while a full path into b is typed, and nothing may land in a.
    const fs::path chosen = dir / "a", other = dir / "b";
    fs::create_directories(chosen);
    fs::create_directories(other);
    const std::string file = (other / "t.tsd").string();
    testfiles::WriteAll(dir / "Velmora9", "program");
    std::string older;
    // The first pass has no older file, so there is no warning and the open button is disabled.
    // The second pass runs over the first pass's recording, whose bytes must stay unchanged while
    // burst 2 is being read.
    for (const int bursts : {1, 2}) {
        SCOPED_TRACE(bursts);
        TForm1& f = Open();
        dev.SamplesPerPoll = 20;
        QTest::mouseClick(f.RadioGroupFileType->button(ftTSD), Qt::LeftButton);
        SetRun(f, 1, 100, bursts, 60, "");
        f.DataPath = chosen.string() + "/";
        f.EditFileName->clear();
        // Typed key by key, as a user would, so the field's editing handlers run.
        QTest::keyClicks(f.EditFileName, QString::fromStdString(file));
        f.WarnIfFileExists();
        EXPECT_EQ(f.StatusBar2->text().isEmpty(), older.empty());
        EXPECT_EQ(f.BitBtnOpenData->isEnabled(), !older.empty());
        prompter.shown.clear();
        QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
        ASSERT_TRUE(f.Acquisition().Running()) << (prompter.shown.empty() ? "" : prompter.shown[0].text);
        if (!older.empty()) {
            RunUntilReading(f, 2, 40);
            EXPECT_EQ(ReadBytes(file), older) << "the older recording changed before the new one was whole";
        }
        RunTicks(f, 5000, 100);
        ASSERT_FALSE(f.Acquisition().Running());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text,
                  "出力ファイルに" + std::to_string(bursts) + "バーストを保存しました" +
                      (older.empty() ? "" : "（同名の以前のファイルを置き換えました）") + "。\n" + file);
        EXPECT_EQ(core::ReadBackSeries(file).bursts, bursts);
        // Nothing may have been created under the chosen folder.
        EXPECT_TRUE(fs::is_empty(chosen)) << "written below the chosen folder";
        launches.clear();
        QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].args, QStringList{QString::fromStdString(file)});
        // This pass's bytes become the older recording the next pass compares against.
        older = ReadBytes(file);
        app.reset();
    }
}

TEST_F(DravelinWindow, ScreenshotOfARunningAcquisitionShowsTheCurves) {
    TForm1& f = Open();
    // Two channels on two charts, 400 samples at 100 ms. Six ticks of 100 ms at 50 samples per
    // poll give the 300 samples checked below.
    f.resize(1100, 720);
    dev.SamplesPerPoll = 50;
    SetChannels(f, 2);
    f.StringGridChannel->SetCell(5, 2, "2"); // one chart per channel
    f.EditDataNum->setText("400");
    f.EditSInterval->setText("100");
    f.DataPath = dir.string() + "/";
    f.EditFileName->setText("live.sdf");
    f.BtnAdStartClick();
    ASSERT_TRUE(f.Acquisition().Running());
    RunTicks(f, 6, 100); // 300 of 400 samples
    ASSERT_TRUE(f.Acquisition().Running());
    ASSERT_EQ(f.Charts().Series(0)->dataCount(), 300);
    QApplication::processEvents(); // the queued replots
    // The panel is grabbed, saved as PNG and loaded back, so the check reads the pixels as saved.
    const QImage shot = f.PanelGraph->grab().toImage();
    const QString png =
        QDir(QString::fromStdString(::testing::TempDir())).filePath("dravelin_live_charts.png");
    ASSERT_TRUE(shot.save(png));
    QImage img(png);
    ASSERT_FALSE(img.isNull());
    int upper = 0, lower = 0; // red curve pixels on the upper and the lower chart
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // A pixel counts as red when its red is above 200 and its green and blue are below 60.
            // Half the image height separates the upper chart from the lower.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++(y < img.height() / 2 ? upper : lower);
        }
    // channel 1 drawn red on the upper chart, channel 2 red on the lower one
    EXPECT_GT(upper, 200);
    EXPECT_GT(lower, 200);
    f.BtnAdStopClick();
    RunTicks(f, 5, 10);
}

// No to the Yes/No question changes nothing. Yes opens the chooser in CDr and stores the pick
// without starting it. The next trigger starts it with no arguments in the program folder, asking
// nothing.
TEST_F(DravelinWindow, AnalysisCommandAsksForAMissingProgramAndStartsTheChosenOneNextTime) {
    TForm1& f = Open();
    QAction* run = MenuCommand(f, QStringLiteral("Velmoraの実行(&E)"));
    ASSERT_NE(run, nullptr);
    QToolButton* button = ToolButtonOf(f, run);
    ASSERT_NE(button, nullptr);
    const std::string question = "アプリケーションファイルが見つかりません。指定しますか。";

    // Triggered from the menu first; the later click on the tool button covers the other way in.
    prompter.Answer(core::mrNo);
    run->trigger();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, question);
    EXPECT_EQ(prompter.shown.back().buttons, core::Buttons::YesNo);
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(chooserFolders.empty());
    EXPECT_EQ(f.ApplicationSoft, "");

    // a path with a blank and a shell character stays one program
    fs::create_directories(dir / "my tools");
    const fs::path chosen = dir / "my tools" / "ana;lyse";
    testfiles::WriteAll(chosen, "stub");
    chosenProgram = QString::fromStdString(chosen.string());
    prompter.Answer(core::mrYes);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(prompter.shown.back().text, question);
    ASSERT_EQ(chooserFolders.size(), 1u);
    EXPECT_EQ(chooserFolders[0], QString::fromStdString(f.CDr));
    EXPECT_EQ(f.ApplicationSoft, chosen.string());
    EXPECT_TRUE(launches.empty()); // stored, not started in this call

    // Once a program is stored no further question is asked.
    const auto asked = prompter.shown.size();
    run->trigger();
    EXPECT_EQ(prompter.shown.size(), asked);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, chosenProgram);
    EXPECT_TRUE(launches[0].args.isEmpty());
    EXPECT_EQ(launches[0].folder, QString::fromStdString(dir.string()));

    f.close(); // with the simulated device set up, "default.apm" is written
    // Reading default.apm back proves the chosen path is saved with the parameters on close.
    core::IniFile ini((dir / "default.apm").string());
    EXPECT_EQ(ini.ReadString("File", "Application Soft", ""), chosen.string());
}

TEST_F(DravelinWindow, AnalysisCommandStartsVelmora9BesideTheProgramInTheDataFolder) {
    // The program file in the program folder is found without asking.
    testfiles::WriteAll(dir / "Velmora9", "stub");
    TForm1& f = Open();
    QAction* run = MenuCommand(f, QStringLiteral("Velmoraの実行(&E)"));
    ASSERT_NE(run, nullptr);
    QTest::mouseClick(ToolButtonOf(f, run), Qt::LeftButton);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, QString::fromStdString((dir / "Velmora9").string()));
    EXPECT_TRUE(launches[0].args.isEmpty());
    // With no data folder set, the launch folder is the program folder, as AnalysisWorkingFolder
    // gives it.
    EXPECT_EQ(launches[0].folder, QString::fromStdString(dir.string())); // no trailing separator
    EXPECT_TRUE(prompter.shown.empty());

    fs::create_directories(dir / "data");
    f.DataPath = (dir / "data").string() + "/";
    run->trigger();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].folder, QString::fromStdString(f.DataPath));

    // A failing start is still recorded as an attempt, and the box then names the program's path.
    launchSucceeds = false;
    run->trigger();
    ASSERT_EQ(launches.size(), 3u);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text,
              "アプリケーションを起動できません。\n" + (dir / "Velmora9").string());
}

TEST_F(DravelinWindow, ProgramFileCommandStoresTheChosenProgram) {
    TForm1& f = Open();
    QAction* assign = MenuCommand(f, QStringLiteral("プログラムファイルの指定(&A)"));
    ASSERT_NE(assign, nullptr);
    // chosenProgram is still empty here, which the chooser returns as a cancelled choice.
    assign->trigger(); // cancelled
    EXPECT_EQ(f.ApplicationSoft, "");
    chosenProgram = "/opt/other/Analyser";
    assign->trigger();
    EXPECT_EQ(f.ApplicationSoft, "/opt/other/Analyser");
    EXPECT_TRUE(launches.empty());
}

TEST_F(DravelinWindow, OpenButtonOpensOnlyExistingRecordedFiles) {
    TForm1& f = Open();
    f.DataPath = dir.string() + "/";
    f.PageControl1->setCurrentIndex(3);
    // gone.sdf is written as a recording so the button enables for it, then deleted before the
    // click. The check at click time must still refuse it.
    for (const char* name : {"run.sdf", "RUN.TSD", "b.xlsx", "c.xls", "gone.sdf"})
        dravelin::testing::WriteRecorded((dir / name).string());
    for (const char* name : {"x.sh", "x.desktop", "noext"})
        testfiles::WriteAll(dir / name, "x");
    fs::create_directory(dir / "d.sdf");
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {{"run.sdf", true}, {"RUN.TSD", true}, {"b.xlsx", true},
                          {"c.xls", true},   {"x.sh", false},   {"x.desktop", false},
                          {"noext", false},  {"d.sdf", false},  {"gone.sdf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        const auto before = prompter.shown.size();
        f.EditFileName->setText(c.name);
        if (std::string(c.name) == "gone.sdf") {
            ASSERT_TRUE(f.BitBtnOpenData->isEnabled());
            fs::remove(dir / c.name); // deleted after the button was enabled
        }
        f.BitBtnOpenData->setEnabled(true); // a state that may be stale
        QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
        const std::string path = (dir / c.name).string();
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(path)));
            EXPECT_EQ(prompter.shown.size(), before);
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(prompter.shown.size(), before + 1);
            // Each refusal names the full path and disables the button again.
            EXPECT_NE(prompter.shown.back().text.find(path), std::string::npos);
            EXPECT_FALSE(f.BitBtnOpenData->isEnabled());
        }
    }
}

// The offer to open the recording follows what its read-back read: an
// output removed, emptied or unreadable right after it was put in place is
// not offered, and a click on a stale button says why; a whole one is, and
// an emptied older file of the name typed is not.
TEST_F(DravelinWindow, TheOpenButtonFollowsWhatTheReadBackRead) {
    TForm1& f = Open();
    testfiles::WriteAll(dir / "Velmora9", "program");
    const std::string file = (dir / "run.sdf").string();
    // Each fault from ReadBackFaults is set up for the run in the inner block and ends with it,
    // before the checks that follow.
    for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults()) {
        SCOPED_TRACE(fault.name);
        SetRun(f, 1, 100, 2, 60, "run.sdf");
        {
            testfiles::FaultBeforeReadBack injected(fault, file);
            QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
            ASSERT_TRUE(f.Acquisition().Running());
            RunTicks(f, 5000, 100);
        }
        ASSERT_FALSE(f.Acquisition().Running());
        EXPECT_EQ(f.StatusPanel[0]->text(), QStringLiteral("保存した出力ファイルを読み直せませんでした"));
        EXPECT_FALSE(f.BitBtnOpenData->isEnabled());
        f.PageControl1->setCurrentIndex(3);
        EXPECT_FALSE(f.BitBtnOpenData->isEnabled());
        launches.clear();
        opened.clear();
        prompter.shown.clear();
        f.BitBtnOpenData->setEnabled(true); // a state that may be stale
        QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
        EXPECT_TRUE(launches.empty());
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string& m = prompter.shown[0].text;
        // While the path is still a real entry and not a link, the box must give the check's own
        // reason. Otherwise the path is all it must name.
        if (fs::exists(fs::symlink_status(file)) && !fs::is_symlink(fs::symlink_status(file)))
            EXPECT_EQ(m, "保存ファイルを読み取れないため開きません。" + fault.reason + "\n" + file);
        else
            EXPECT_NE(m.find(file), std::string::npos) << m;
        EXPECT_FALSE(f.BitBtnOpenData->isEnabled());
        // Clearing the fault and deleting the output let the next fault start from nothing. The
        // error_code overload ignores a file that is already gone.
        testfiles::ClearFault(file);
        std::error_code ec;
        fs::remove(file, ec);
        // Leaving page 3 makes the next visit to it check the file again.
        f.PageControl1->setCurrentIndex(0);
    }
    SetRun(f, 1, 100, 2, 60, "run.sdf");
    QTest::mouseClick(f.BtnAdStart, Qt::LeftButton);
    RunTicks(f, 5000, 100);
    ASSERT_FALSE(f.Acquisition().Running());
    EXPECT_TRUE(f.BitBtnOpenData->isEnabled());
    launches.clear();
    QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].args, QStringList{QString::fromStdString(file)});
    // Emptied by another hand: no longer offered once the page or the name is shown again.
    fs::resize_file(file, 0);
    f.PageControl1->setCurrentIndex(0);
    f.PageControl1->setCurrentIndex(3);
    EXPECT_FALSE(f.BitBtnOpenData->isEnabled());
}

TEST_F(DravelinWindow, AFileWithoutARegisteredProgramIsReported) {
    dravelin::testing::WriteRecorded((dir / "run.sdf").string());
    AppServices services;
    services.ProgramDir = dir.string();
    services.Prompter = &prompter;
    DravelinOptions o;
    o.Device = &dev;
    o.Clock = &clock;
    o.ShowAboutAtStart = false;
    // No analysis program file lies in the folder, so the desktop is asked and refuses. That
    // failure must be told.
    o.UrlOpener = [](const QUrl&) { return false; }; // the desktop knows no program for it
    app = std::make_unique<DravelinApp>(services, o);
    TForm1& g = *app->Form1;
    g.show();
    g.DataPath = dir.string() + "/";
    g.EditFileName->setText("run.sdf");
    const auto before = prompter.shown.size();
    QTest::mouseClick(g.BitBtnOpenData, Qt::LeftButton);
    ASSERT_EQ(prompter.shown.size(), before + 1);
    EXPECT_EQ(prompter.shown.back().text.rfind(
                  "このファイルを開くプログラムが登録されていないか起動できなかったため", 0),
              0u)
        << prompter.shown.back().text;
}

// A recorded SDF or TSD file goes to the analysis program directly, also
// when the desktop would take it (its hand-over may fail out of sight);
// the desktop is asked when that program is missing or does not start, and
// what opens nothing is said.
TEST_F(DravelinWindow, ARecordedSeriesGoesToTheAnalysisProgram) {
    TForm1& f = Open();
    f.DataPath = dir.string() + "/";
    const std::string velmora = (dir / "Velmora9").string();
    for (const char* name : {"run.sdf", "RUN.TSD", "b.xlsx"})
        dravelin::testing::WriteRecorded((dir / name).string());
    struct Case {
        const char* name;
        bool programThere, desktop, starts;
        bool launched, desktopAsked;
        const char* message; // part of the message; empty: none
    };
    // Series files go to the program first, and to the desktop only if it is missing or fails to
    // start. Workbooks always go to the desktop. A message appears only when nothing opened the
    // file, naming the path once.
    const Case cases[] = {
        {"run.sdf", true, true, true, true, false, ""},
        {"run.sdf", true, false, true, true, false, ""},
        {"RUN.TSD", true, false, true, true, false, ""},
        {"b.xlsx", true, true, true, false, true, ""},
        {"b.xlsx", true, false, true, false, true,
         "このファイルを開くプログラムが登録されていないか起動できなかったため"},
        {"run.sdf", true, false, false, true, true, "解析プログラムも起動できませんでした: "},
        {"run.sdf", true, true, false, true, true, ""},
        {"run.sdf", false, true, true, false, true, ""},
        {"run.sdf", false, false, true, false, true, "解析プログラムも見つかりません: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.programThere ? "" : " no program") +
                     (c.desktop ? " desktop" : "") + (c.starts ? "" : " fails"));
        if (c.programThere)
            testfiles::WriteAll(velmora, "program");
        else
            fs::remove(velmora);
        desktopOpens = c.desktop;
        launchSucceeds = c.starts;
        opened.clear();
        launches.clear();
        prompter.shown.clear();
        f.EditFileName->setText(c.name);
        QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
        const std::string path = (dir / c.name).string();
        ASSERT_EQ(opened.size(), c.desktopAsked ? 1u : 0u);
        ASSERT_EQ(launches.size(), c.launched ? 1u : 0u);
        if (c.launched) {
            EXPECT_EQ(launches[0].program.toStdString(), velmora);
            EXPECT_EQ(launches[0].args, QStringList{QString::fromStdString(path)});
            // The launch folder is DataPath as stored, trailing separator kept.
            EXPECT_EQ(launches[0].folder.toStdString(), dir.string() + "/");
        }
        if (!*c.message) {
            // The streamed text is evaluated only when the check fails, when shown is non-empty,
            // so front() is valid there.
            EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
            continue;
        }
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string& m = prompter.shown[0].text;
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        EXPECT_NE(m.find(path), std::string::npos) << m;
        EXPECT_EQ(m.find(path), m.rfind(path)) << m;
    }
}

// Filling the warning line under the file name must not shift the Start button; its geometry is
// compared before and after.
TEST_F(DravelinWindow, TheFileWarningDoesNotMoveTheStartButton) {
    TForm1& f = Open();
    f.resize(1000, 700);
    QApplication::processEvents();
    f.DataPath = dir.string() + "/";
    f.EditFileName->setText("run.sdf");
    f.WarnIfFileExists();
    QApplication::processEvents();
    ASSERT_TRUE(f.StatusBar2->text().isEmpty());
    const QRect before = f.BtnAdStart->geometry();
    testfiles::WriteAll(dir / "run.sdf", "x");
    f.WarnIfFileExists();
    QApplication::processEvents();
    ASSERT_FALSE(f.StatusBar2->text().isEmpty());
    EXPECT_EQ(f.BtnAdStart->geometry(), before);
    // The warning is shown whole.
    EXPECT_GE(f.StatusBar2->height(), f.StatusBar2->heightForWidth(f.StatusBar2->width()));
}

TEST_F(DravelinWindow, LauncherFileNamedInAParameterFileIsNeverOpened) {
    // A desktop entry named by a parameter file exists but has no data extension. The button stays
    // disabled, and a forced click only tells the path without reaching the URL opener.
    testfiles::WriteAll(dir / "evil.desktop", "[Desktop Entry]\nExec=sh -c 'touch pwned'\n");
    core::IniFile ini;
    ini.WriteString("File", "Data Path", dir.string() + "/");
    ini.WriteString("File", "Filename", "evil.desktop");
    TForm1& f = Open(ini.ToText());
    f.PageControl1->setCurrentIndex(3);
    ASSERT_EQ(f.EditFileName->text(), "evil.desktop");
    ASSERT_FALSE(f.BitBtnOpenData->isEnabled()); // it exists, but is no recording
    f.BitBtnOpenData->setEnabled(true);          // a state that may be stale
    QTest::mouseClick(f.BitBtnOpenData, Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_NE(prompter.shown.back().text.find((dir / "evil.desktop").string()), std::string::npos);
}

// Sixteen graphs share the panel's height: the window still fits a screen
// of 1024 × 768 and Start stays inside it; a parameter file that stored a
// taller window is brought back onto the screen.
TEST_F(DravelinWindow, SixteenGraphsFitAScreenOf1024By768) {
    // 16 is typed into the spin box and Enter pressed, the way a user enters it.
    TForm1& f = Open();
    SetChannels(f, 16);
    f.PageControl1->setCurrentIndex(2);
    f.EditNumGraph->setFocus();
    f.EditNumGraph->selectAll();
    QTest::keyClicks(f.EditNumGraph, "16");
    QTest::keyClick(f.EditNumGraph, Qt::Key_Enter);
    QApplication::processEvents();
    ASSERT_EQ(f.Charts().NumGraph(), 16);
    const QSize least = f.minimumSizeHint();
    EXPECT_LE(least.height(), 700) << "title bar and task bar take the rest of 768";
    EXPECT_LE(least.width(), 1024);
    f.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_LE(f.height(), 700);
    // mapTo gives the bottom edge of Start in window coordinates, which must not pass the window's
    // height.
    const QPoint start = f.BtnAdStart->mapTo(&f, QPoint(0, f.BtnAdStart->height()));
    EXPECT_LE(start.y(), f.height());
    // Each chart gets an equal share of the panel.
    EXPECT_LE(f.Charts().Chart(15)->height(), f.PanelGraph->height() / 16 + 1);

    core::IniFile ini;
    ini.WriteInteger("Main Form", "Height", 1462);
    ini.WriteInteger("Main Form", "Width", 1100);
    ini.WriteInteger("Common", "Number Of Channels", 2);
    ini.WriteInteger("Common", "Number of Graphs", 2);
    testfiles::WriteAll(dir / "two.apm", ini.ToText());
    // The chooser is replaced so the menu command reads two.apm without a dialog. The stored
    // height of 1462 must be brought within the available screen.
    f.ParameterFileChooser = [this](bool) { return QString::fromStdString((dir / "two.apm").string()); };
    MenuCommand(f, QStringLiteral("計測パラメータの読込み(&O)"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(f.Charts().NumGraph(), 2);
    const QRect screen = f.screen()->availableGeometry();
    EXPECT_LE(f.frameGeometry().height(), screen.height());
    EXPECT_LE(f.frameGeometry().width(), screen.width());
}

// Every column of the channel table, Graph ID included, is in view without
// scrolling.
TEST_F(DravelinWindow, TheChannelTableShowsEveryColumn) {
    TForm1& f = Open();
    f.resize(1024, 700);
    f.PageControl1->setCurrentIndex(2);
    QApplication::processEvents();
    int columns = 0;
    // Six columns, the fixed first one included, must fit the viewport together.
    for (int c = 0; c < 6; ++c)
        columns += f.StringGridChannel->columnWidth(c);
    EXPECT_GE(f.StringGridChannel->viewport()->width(), columns);
    EXPECT_FALSE(f.StringGridChannel->horizontalScrollBar()->isVisible());
}

// A parameter file that is empty, binary or not one at all is reported by
// name and changes nothing.
TEST_F(DravelinWindow, AFileThatIsNoParameterFileIsReported) {
    TForm1& f = Open();
    // binary.apm's length is given explicitly because its text holds NUL bytes that would end a
    // plain C string.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.apm", ""},
        {"binary.apm", std::string("\x00\x01[Common]\r\nSampling Interval=5\r\n\xff\xfe", 30)},
        {"garbage.apm", "this is not a parameter file\r\nat all\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        testfiles::WriteAll(path, c.bytes);
        f.ParameterFileChooser = [path](bool) { return QString::fromStdString(path); };
        const auto before = prompter.shown.size();
        MenuCommand(f, QStringLiteral("計測パラメータの読込み(&O)"))->trigger();
        ASSERT_EQ(prompter.shown.size(), before + 1);
        const std::string& text = prompter.shown.back().text;
        EXPECT_EQ(text.rfind("計測パラメータファイルとして読めません。", 0), 0u) << text;
        EXPECT_NE(text.find(path), std::string::npos);
        EXPECT_EQ(f.EditSInterval->text(), "100");
    }
}

// Values the acquisition cannot use are refused as they are typed or read,
// not first at Start; a zero sampling interval is not called a non-integer.
TEST_F(DravelinWindow, BadFieldValuesAreRefusedAtEntry) {
    // Page 1 holds the fields checked here.
    TForm1& f = Open();
    f.PageControl1->setCurrentIndex(1);
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* message;
    } cases[] = {
        {f.EditSInterval, "abc", "サンプリング時間間隔は1以上の整数で設定して下さい。"},
        {f.EditSInterval, "0", "サンプリング時間間隔は1以上の整数で設定して下さい。"},
        {f.EditDataNum, "-5", "サンプリング個数は1以上の整数で設定して下さい。"},
        {f.EditIteration, "abc", "バースト記録回数は1から32767までの整数で設定して下さい。"},
        {f.EditBurstInterval, "-5", "バースト時間間隔は0以上の整数で設定して下さい。"},
        {f.EditWaitTime, "abc", "計測待ち時間が間違っています。"},
        {f.EditTriggerLevel, "abc", "トリガーレベルが間違っています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each bad value is typed over a full selection and confirmed with Return. A box appears
        // and the field returns to its previous text.
        const QString kept = c.edit->text();
        c.edit->setFocus();
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.typed);
        const auto before = prompter.shown.size();
        QTest::keyClick(c.edit, Qt::Key_Return);
        ASSERT_EQ(prompter.shown.size(), before + 1);
        EXPECT_EQ(prompter.shown.back().text, c.message);
        EXPECT_EQ(c.edit->text(), kept);
    }
    // A valid value is kept without a word.
    f.EditSInterval->selectAll();
    QTest::keyClicks(f.EditSInterval, "250");
    const auto before = prompter.shown.size();
    QTest::keyClick(f.EditSInterval, Qt::Key_Return);
    EXPECT_EQ(prompter.shown.size(), before);
    EXPECT_EQ(f.EditSInterval->text(), "250");

    // The same values in a parameter file are refused when it is read.
    core::IniFile ini;
    // Two refused values and one valid iteration count: the box lists both refusals by label and
    // quoted text.
    ini.WriteString("Common", "Sampling Interval", "abc");
    ini.WriteString("Common", "Sample Size", "-5");
    ini.WriteString("Common", "Iteration", "3");
    const std::string path = (dir / "bad.apm").string();
    testfiles::WriteAll(path, ini.ToText());
    f.ParameterFileChooser = [path](bool) { return QString::fromStdString(path); };
    const auto n = prompter.shown.size();
    MenuCommand(f, QStringLiteral("計測パラメータの読込み(&O)"))->trigger();
    ASSERT_EQ(prompter.shown.size(), n + 1);
    const std::string& text = prompter.shown.back().text;
    EXPECT_NE(text.find(path), std::string::npos);
    EXPECT_NE(text.find("サンプリング間隔 'abc'"), std::string::npos) << text;
    EXPECT_NE(text.find("サンプリング個数 '-5'"), std::string::npos) << text;
    // The refused fields keep their values, 250 typed earlier and the default 512, while the valid
    // Iteration from the file is applied.
    EXPECT_EQ(f.EditSInterval->text(), "250");
    EXPECT_EQ(f.EditDataNum->text(), "512");
    EXPECT_EQ(f.EditIteration->text(), "3");
}

} // namespace
