// The spectrum and correlation window inside Velmora9, reached through the
// main window's real commands on a file of three channels.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/testing/ProgramParts.h"
#include "analysis/methods/Spectrum/TFrmSpectrum.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/TestFiles.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "core/ui/Controls.h"

using velmora::TForm1;

namespace {

// Builds a mouse event at pos in w's own pixels, maps the same point to screen coordinates, and
// delivers it with sendEvent, so w's handler has finished when this returns. button is the button
// that changed; buttons are the ones held after the event.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
           Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A left click sent as two events at the same point: a press with the left button held, then a
// release with no button held.
void Click(QWidget* w, QPoint pos) {
    Mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Channels a, b, c: sines of periods 16, 40 and 7 samples, 0.5 s apart.
void WriteSdf(const std::string& path, int ns) {
    // Saves the header first, then fills and writes the samples. Each sample is a sine of
    // amplitude 1000 plus a cosine of amplitude 200 whose rate grows with the channel. For channel
    // a at s = 4 that gives 1000·sin(π/2) + 200·cos(1.48) ≈ 1000 + 18 = 1018.
    core::SDFdata d;
    d.Nch = 3;
    d.NS = ns;
    // 500 in milliseconds gives the 0.5 s spacing. The tests build on it: a frequency step of 1 /
    // (1024 × 0.5 s) and a last lag of 80 × 0.5 s = 40 s.
    d.DT = 500;
    d.SampInterUnit = 1; // msec
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    const char* names[] = {"a", "b", "c"};
    const double periods[] = {16, 40, 7};
    for (int c = 0; c < 3; ++c) {
        d.ChItem[c] = names[c];
        d.ChScale[c] = "m";
        d.A[c] = 0.001f;
    }
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < ns; ++s)
            d.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = static_cast<int16_t>(
                std::lround(1000 * std::sin(2 * M_PI * s / periods[c]) + 200 * std::cos(0.37 * s * (c + 1))));
    // A failed ASSERT here marks the test failed but only returns from this helper.
    ASSERT_TRUE(d.WriteSDFData(0));
}

// Splits the file at '\n' and drops a trailing '\r', so CRLF lines compare equal to plain strings.
// A final newline adds no empty entry, which keeps the row counts at two header lines plus the
// data.
std::vector<std::string> Lines(const std::string& path) {
    std::istringstream in(testfiles::ReadAll(path));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Counts only the graphs drawn, skipping any hidden graph the chart still holds.
int VisibleGraphs(QCustomPlot* c) {
    int n = 0;
    for (int i = 0; i < c->graphCount(); ++i)
        if (c->graph(i)->visible()) ++n;
    return n;
}

// Saves a picture of the widget beside the test program; the format follows the name's suffix. The
// tests ignore the returned path.
QString Grab(QWidget* w, const char* name) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    w->grab().save(path);
    return path;
}

// Each test gets its own temporary folder, a 1024-sample file of three channels, and a whole
// application opened on that file. The prompter records messages instead of showing them, and the
// help viewer records the topics asked for.
struct InApp : ::testing::Test {
    testfiles::TempDir tmp{"velmora-spectrum"};
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    RecordingHelpViewer help;
    std::string file;
    std::unique_ptr<Velmora9App> app;
    TForm1* f = nullptr;

    void SetUp() override {
        // With 1024 samples the window should propose: last sample 1024, lag 80 (2.5 × √1024 = 2.5
        // × 32), Tmax 512, and spectra of 512 points.
        file = tmp.Path("waves.sdf");
        WriteSdf(file, 1024);
        AppServices s;
        s.ProgramDir = tmp.dir.string();
        s.Prompter = &prompter;
        s.Progress = &progress;
        s.Help = &help;
        app = std::make_unique<Velmora9App>(s, std::vector<std::string>{file});
        velmoratest::SeriesOf(*app).isAutoMode = true;
        f = &velmoratest::MainWindowOf(*app);
        f->ToolButton("ToolButtonSetting")->setChecked(false);
        f->resize(900, 600);
        f->show();
        // The command-line file opens once the window is up.
        for (int i = 0; i < 250 && !f->isDataLoaded; ++i)
            QTest::qWait(20);
        ASSERT_TRUE(f->isDataLoaded);
    }
    void TearDown() override { f->close(); }
};

} // namespace

// One pass through the spectrum mode: defaults on opening, a run on two channels, the mouse
// read-out, the axis dialog, the data file, the image and the clipboard.
TEST_F(InApp, SpectrumMenuDrawsOneCurvePerTickedChannel) {
    TFrmSpectrum& w = *app->Objects.Find<TFrmSpectrum>();
    QAction* command = f->Command("SpectrumCmd");
    ASSERT_TRUE(command->isEnabled());
    EXPECT_TRUE(f->ToolButton("SpectrumCmd")->isEnabled());
    bool shown = false;
    // Registered before the trigger at the end, whose modal loop runs this callback. shown proves
    // it ran, because a failed ASSERT inside only leaves the lambda.
    WhenModalShown([&](QWidget* m) {
        shown = true;
        EXPECT_EQ(m, &w);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("スペクトル解析"));
        EXPECT_TRUE(w.Chart1->isVisible());
        EXPECT_FALSE(w.Chart2->isVisible());
        // The File menu stays disabled until a run has drawn curves; it is checked enabled after
        // the run below.
        EXPECT_FALSE(w.MenuFile->isEnabled());
        ASSERT_EQ(w.CheckListBox1->count(), 3);
        EXPECT_EQ(w.CheckListBox1->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(w.EdtLast->text(), QStringLiteral("1024"));
        EXPECT_EQ(w.EditSampleSize->text(), QStringLiteral("1024"));
        EXPECT_EQ(w.EditLag->text(), QStringLiteral("80")); // 2.5 sqrt(1024)
        EXPECT_EQ(w.EdtTmax->text(), QStringLiteral("512"));
        // Item 0 starts ticked, so ticking b gives two curves: NSeries 2 and the CSV columns a,b.
        w.CheckListBox1->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(w.BitBtnCal, Qt::LeftButton);

        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(w.NSeries, 2);
        EXPECT_EQ(VisibleGraphs(w.Chart1), 2);
        EXPECT_EQ(w.Chart1->xAxis->scaleType(), QCPAxis::stLogarithmic);
        EXPECT_EQ(w.Chart1->xAxis->label(), QStringLiteral("Frequency (Hz)"));
        EXPECT_EQ(w.Chart1->yAxis->label(), QStringLiteral("Power Spectrum"));
        EXPECT_EQ(w.Chart1->graph(0)->pen().color(), QColor(255, 0, 0));
        EXPECT_EQ(w.Chart1->graph(1)->pen().color(), QColor(0, 0, 255));
        // Half of 1024 samples, starting at 1 / (1024 × 0.5 s) = 0.001953125 Hz, the value the
        // first CSV row is checked for.
        ASSERT_EQ(w.SpectLine[0][0].X.size(), 512u);
        EXPECT_TRUE(w.MenuFile->isEnabled());
        Grab(&w, "spectrum_window.png");

        // The read-out: a mouse move onto a point shows it and the cross.
        w.Chart1->replot();
        // A point well inside the plot (the peak touches the top edge).
        const QRect plot = w.Chart1->axisRect()->rect().adjusted(6, 6, -6, -6);
        // Takes the first point of curve a whose pixel lies at least 6 px inside the plot, so the
        // move lands on a drawn point and not on the border.
        QPoint at;
        for (std::size_t k = 0; k < w.SpectLine[0][0].X.size() && at.isNull(); ++k) {
            const QPoint p(
                static_cast<int>(std::lround(w.Chart1->xAxis->coordToPixel(w.SpectLine[0][0].X[k]))),
                static_cast<int>(std::lround(w.Chart1->yAxis->coordToPixel(w.SpectLine[0][0].Y[k]))));
            if (plot.contains(p)) at = p;
        }
        ASSERT_FALSE(at.isNull());
        // On a point, status panel 0 shows "x=…, y=…" and PrePos takes the pixel. At (2, 2),
        // outside the plot, both are cleared, and (0, 0) means no pick.
        Mouse(w.Chart1, QEvent::MouseMove, at);
        const QString text = w.StatusPanels[0]->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("x=")) && text.contains(QStringLiteral(", y=")))
            << text.toStdString();
        EXPECT_NE(w.PrePos.x(), 0);
        Mouse(w.Chart1, QEvent::MouseMove, QPoint(2, 2));
        EXPECT_TRUE(w.StatusPanels[0]->text().isEmpty());
        EXPECT_EQ(w.PrePos.x(), 0);

        // A click on the left axis opens the axis dialog on the spectrum chart.
        int kind = -1, axis = -1;
        WhenModalShown([&](QWidget*) {
            kind = app->Objects.Find<TFrmAxisSet>()->idChart;
            axis = app->Objects.Find<TFrmAxisSet>()->ComboAxis->currentIndex();
            QTest::mouseClick(app->Objects.Find<TFrmAxisSet>()->ButtonCancel, Qt::LeftButton);
        });
        const QRect r = w.Chart1->axisRect()->rect();
        // Three pixels left of the plot at mid height lies on the left axis. Inside the dialog the
        // chart is the spectrum and the axis index is 1; afterwards the dialog belongs to the main
        // chart again.
        Click(w.Chart1, QPoint(r.left() - 3, r.center().y()));
        EXPECT_EQ(kind, chSpectrum);
        EXPECT_EQ(axis, 1);
        EXPECT_EQ(app->Objects.Find<TFrmAxisSet>()->idChart, chTimeSeries); // the main chart's again

        // The data file: the whole curve, then only what the zoom shows.
        const std::string csv = tmp.Path("spec.csv");
        // The dialog answer has no extension, and the file read back is spec.csv.
        w.ExecuteSaveDataDialog = [&] { return std::optional<std::string>(tmp.Path("spec")); };
        w.SaveDataAction->trigger();
        std::vector<std::string> lines = Lines(csv);
        ASSERT_EQ(lines.size(), 2u + 512u);
        EXPECT_EQ(lines[0], "DFT Power Spectrum for " + file);
        EXPECT_EQ(lines[1], "Frequency (Hz),a,b");
        EXPECT_EQ(lines[2].rfind("0.001953125,", 0), 0u) << lines[2]; // 1 / (1024 × 0.5 s)
        // A zoom of 0.1–0.2 Hz covers about 0.1 / 0.001953125 ≈ 51 steps. The second save writes
        // just those rows, counted here from SpectLine itself.
        w.Chart1->xAxis->setRange(0.1, 0.2);
        w.SaveDataAction->trigger();
        lines = Lines(csv);
        std::size_t inside = 0;
        for (double v : w.SpectLine[0][0].X)
            if (v >= 0.1 && v <= 0.2) ++inside;
        EXPECT_EQ(lines.size(), 2u + inside);
        EXPECT_LT(inside, 100u);

        // The chart image under the proposed name.
        const std::string svg = tmp.Path("waves-Spectral.svg");
        // The chosen path must equal the proposed one, the file name's base with "-Spectral" and
        // ".svg", as checked after the save.
        w.ExecuteSaveImageDialog = [&] {
            return std::optional<velmora::ChosenImageFile>(
                velmora::ChosenImageFile{svg, velmora::ChartImageKind::Svg});
        };
        w.SaveImageAction->trigger();
        EXPECT_NE(testfiles::ReadAll(svg).find("<svg"), std::string::npos);
        EXPECT_EQ(velmora::ChartImageFileName(spectrum::ImageBaseName(file), velmora::ChartImageKind::Svg),
                  svg);

        // The clipboard copy: a bitmap with SVG beside it.
        w.CopyMetafileAction->trigger();
        const QMimeData* clip = QApplication::clipboard()->mimeData();
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->hasImage());
        EXPECT_TRUE(clip->hasFormat("image/svg+xml"));
        EXPECT_TRUE(prompter.shown.empty());
        w.close();
    });
    // Opens the window modally and returns once the callback closes it.
    command->trigger();
    EXPECT_TRUE(shown);
}

// Reaches the window through the tool button. With MEM the Y-axis choice is disabled, and equal
// Tmin and Tmax are refused with one message starting "MEM", before anything is drawn.
TEST_F(InApp, ToolButtonAndMemWithEqualPeriodsRefusedAtOnce) {
    TFrmSpectrum& w = *app->Objects.Find<TFrmSpectrum>();
    bool shown = false;
    WhenModalShown([&](QWidget*) {
        shown = true;
        // Buttons are indexed by the method value.
        w.RadioGroupMethod->Buttons[spectrum::anaMEMSpectrum]->click();
        EXPECT_FALSE(w.RadioGroupYAxis->isEnabled());
        w.EdtTmin->setText("5");
        w.EdtTmax->setText("5");
        QTest::mouseClick(w.BitBtnCal, Qt::LeftButton);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text.rfind("MEM", 0), 0u) << prompter.shown[0].text;
        EXPECT_EQ(w.NSeries, 0);
        QTest::mouseClick(w.BitBtnHelp, Qt::LeftButton);
        w.close();
    });
    f->ToolButton("SpectrumCmd")->trigger();
    EXPECT_TRUE(shown);
    ASSERT_FALSE(help.Topics.empty());
    EXPECT_EQ(help.Topics.back(), "Spectrum");
}

// The correlation mode shows Chart2, ticks the autocorrelation, and puts the lag field on the
// correlation tab.
TEST_F(InApp, CorrelationMenuDrawsAnAutocorrelationStartingAtOne) {
    TFrmSpectrum& w = *app->Objects.Find<TFrmSpectrum>();
    bool shown = false;
    WhenModalShown([&](QWidget*) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("自己・相互相関関数"));
        EXPECT_TRUE(w.Chart2->isVisible());
        EXPECT_FALSE(w.Chart1->isVisible());
        EXPECT_TRUE(w.CheckBoxAutoCor->isChecked());
        EXPECT_TRUE(w.EditLag->isVisibleTo(w.TabCorrelation));
        QTest::mouseClick(w.BitBtnCal, Qt::LeftButton);
        ASSERT_EQ(w.NSeries, 1);
        const auto data = w.Chart2->graph(0)->data();
        // Lags 0 through 80 give 81 points. The key is lag × 0.5 s, and the value at lag 0 is 1.
        ASSERT_EQ(data->size(), 81);
        EXPECT_DOUBLE_EQ(data->at(0)->key, 0.0);
        EXPECT_DOUBLE_EQ(data->at(0)->value, 1.0);
        EXPECT_DOUBLE_EQ(data->at(80)->key, 40.0); // lag 80 × 0.5 s
        EXPECT_EQ(w.Chart2->yAxis->label(), QStringLiteral("Autocorrelation"));
        EXPECT_EQ(w.Chart2->xAxis->label(), QStringLiteral("Lag (sec)"));
        EXPECT_EQ(w.Chart2->graph(0)->name(), QStringLiteral("Autocor. a"));

        // Cross-correlations of the three channels, in list order.
        for (int i = 1; i < 3; ++i)
            w.CheckListBox1->item(i)->setCheckState(Qt::Checked);
        w.CheckBoxAutoCor->setChecked(false);
        w.CheckBoxCrossCor->setChecked(true);
        QTest::mouseClick(w.BitBtnCal, Qt::LeftButton);
        ASSERT_EQ(w.NSeries, 3);
        EXPECT_EQ(w.Chart2->graph(0)->name(), QStringLiteral("Cross Cor. a vs b"));
        EXPECT_EQ(w.Chart2->graph(1)->name(), QStringLiteral("Cross Cor. a vs c"));
        EXPECT_EQ(w.Chart2->graph(2)->name(), QStringLiteral("Cross Cor. b vs c"));
        Grab(&w, "correlation_window.png");

        // A click on the bare form removes every result curve.
        Click(&w, QPoint(w.width() - 2, w.height() - 2));
        EXPECT_EQ(w.NSeries, 0);
        EXPECT_EQ(VisibleGraphs(w.Chart2), 0);
        EXPECT_FALSE(w.MenuFile->isEnabled());
        w.close();
    });
    f->Command("CorrelationCmd")->trigger();
    EXPECT_TRUE(shown);
}

// 計算 with no item ticked says so and keeps the curves drawn before.
TEST_F(InApp, CalculationWithNoItemTickedIsRefusedAndKeepsTheChart) {
    TFrmSpectrum& w = *app->Objects.Find<TFrmSpectrum>();
    // Runs the same check in both modes, clearing the recorded messages each round so back() below
    // is this round's last message.
    for (const char* command : {"CorrelationCmd", "SpectrumCmd"}) {
        SCOPED_TRACE(command);
        prompter.shown.clear();
        bool shown = false;
        WhenModalShown([&](QWidget*) {
            shown = true;
            w.CheckListBox1->item(0)->setCheckState(Qt::Checked);
            QTest::mouseClick(w.BitBtnCal, Qt::LeftButton);
            ASSERT_GE(w.NSeries, 1);
            const int drawn = w.NSeries;
            // Whichever chart the current mode shows.
            QCustomPlot* chart = w.Chart1->isVisible() ? w.Chart1 : w.Chart2;
            for (int i = 0; i < w.CheckListBox1->count(); ++i)
                w.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(w.BitBtnCal, Qt::LeftButton);
            EXPECT_EQ(w.NSeries, drawn);
            EXPECT_EQ(VisibleGraphs(chart), drawn);
            // After the refusal, focus goes back to the list.
            EXPECT_EQ(w.focusWidget(), w.CheckListBox1); // the window itself may not be active yet
            w.close();
        });
        f->Command(command)->trigger();
        EXPECT_TRUE(shown);
        ASSERT_FALSE(prompter.shown.empty());
        // Read after the modal loop ends; the refusal is the last message shown.
        EXPECT_EQ(prompter.shown.back().text, "解析項目が選択されていません。");
    }
}
