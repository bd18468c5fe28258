// The statistics window inside Velmora9, reached through the main window's
// commands on a small wave record: each command's tab, the basic table, the
// wave table sorted by a header click and copied, the graph kinds, and the
// wave analysis refused across a gap.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/Statistics/TFrmStatistics.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "core/testing/TestFiles.h"
#include "core/ui/Controls.h"
#include "core/ui/GridCopyMenu.h"
#include "core/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

using velmora::TForm1;

namespace {

// Runs work on the statistics window once it is shown modally, then closes it.
void WhenShown(std::function<void(TFrmStatistics&)> work) {
    // Polls every 20 ms because the caller triggers a command right after this, and that command
    // does not return while its window's modal loop runs; the timer fires inside that loop. Ticks
    // that find no visible statistics window as the active modal widget do nothing. On the first
    // tick that does, the timer stops and is queued for deletion before work runs, so work runs
    // once. Closing the window afterwards ends the modal loop and lets trigger() return to the
    // test.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        auto* w = qobject_cast<TFrmStatistics*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        work(*w);
        w->close();
    });
    timer->start();
}

// One burst of 2000 samples at 500 ms: channel "Level" (m, A = 0.001) holds
// waves of 8 s whose heights grow with the wave number; gapAt >= 0 marks
// that sample missing.
void WriteSdf(const std::string& path, int gapAt = -1) {
    // Each wave is 16 samples (16 × 500 ms = 8 s), so the 2000 samples hold 125 waves. h steps up
    // by 0.01 per wave through integer division: sample 40 lies in wave 40/16 = 2, so h = 1.02,
    // and the last wave has h = 2.24. The half-sample phase shift keeps every sine value off zero.
    // Sample 0 gives lround(1000 × sin(π/16)) = 195, and the largest raw value, about 2240, fits
    // int16.
    core::SDFdata d;
    d.Nch = 1;
    d.NS = 2000;
    d.DT = 500;
    d.SampInterUnit = 1; // msec
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    d.ChItem[0] = "Level";
    d.ChScale[0] = "m";
    d.A[0] = 0.001f;
    d.B[0] = 0.0f;
    d.EditFileName = path;
    // Must come before the loop below, which writes DataInt[0] by index for all NS samples.
    d.ReserveMemArea();
    // On a failed header save the helper returns here; ASSERT_* in a void helper ends only the
    // helper, not the calling test.
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int s = 0; s < d.NS; ++s) {
        const double h = 1 + 0.01 * (s / 16);
        d.DataInt[0][static_cast<std::size_t>(s)] =
            static_cast<int16_t>(std::lround(1000 * h * std::sin(2 * std::numbers::pi * (s + 0.5) / 16)));
    }
    // Overwrites one computed sample with the missing-value code. gapAt 1000 falls mid-record and
    // gapAt 0 on the very first sample, the two cases the gap tests tell apart.
    if (gapAt >= 0) d.DataInt[0][static_cast<std::size_t>(gapAt)] = core::ErrCode;
    ASSERT_TRUE(d.WriteSDFData(0));
}

struct StatisticsInApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    StatisticsInApp() : VelmoraInTempDir("velmora-statistics") {}

    // Each test writes wave.sdf into its own temporary directory, so gapAt changes only that
    // test's record.
    void Open(int gapAt = -1) {
        const std::string path = (tmp.dir / "wave.sdf").string();
        WriteSdf(path, gapAt);
        ASSERT_TRUE(f.OpenFile(path));
    }

    // Gives the texts of all prompts in the order they were shown, so a test can compare the whole
    // sequence; an empty vector means none was shown.
    std::vector<std::string> Messages() const {
        std::vector<std::string> m;
        for (const auto& s : prompter.shown)
            m.push_back(s.text);
        return m;
    }
};

// Opening the window by the menu command and by the tool button must land on the same tab. For
// each command, the shown tab index and isCalKind must both equal the case's tab. The window must
// also start on the first outer page, with the channel Level, the last sample 2000 (the record's
// NS) and all data checked.
TEST_F(StatisticsInApp, EachCommandOpensItsTab) {
    Open();
    struct Case {
        const char* id;
        bool tool;
        int tab;
        const char* caption;
    };
    const Case cases[] = {{"BasicStat", false, 0, "基本統計量"},
                          {"BasicStat", true, 0, "基本統計量"},
                          {"WaveProcessCmd", false, 1, "波形処理"},
                          {"ProbabilityCmd", false, 2, "出現確率"}};
    for (const Case& c : cases) {
        QAction* a = c.tool ? f.ToolButton(c.id) : f.Command(c.id);
        ASSERT_TRUE(a) << c.id;
        ASSERT_TRUE(a->isEnabled()) << c.id;
        // These start at -1 so that a window that never appears fails the checks below instead of
        // matching tab 0.
        int tab = -1, kind = -1;
        QString title;
        WhenShown([&](TFrmStatistics& w) {
            tab = w.PageControl2->currentIndex();
            kind = w.isCalKind;
            title = w.windowTitle();
            EXPECT_EQ(w.PageControl1->currentIndex(), 0);
            EXPECT_EQ(w.ComboBoxItem->currentText(), QStringLiteral("Level"));
            EXPECT_EQ(w.EditLast->text(), QStringLiteral("2000"));
            EXPECT_TRUE(w.CheckBoxAllData->isChecked());
        });
        // Returns only after WhenShown has closed the modal window, so tab, kind and title are
        // filled by then.
        a->trigger();
        EXPECT_EQ(tab, c.tab) << c.id;
        EXPECT_EQ(kind, c.tab) << c.id;
        EXPECT_EQ(title, QString::fromUtf8(c.caption));
    }
    // No prompt may appear while any of the four openings runs.
    EXPECT_TRUE(prompter.shown.empty());
}

// Cell (1, 0) is the valid-sample count, 2000 for a record without gaps. The copy, taken by the
// grid menu's second action, has one label-tab-value line per row, each ending in CRLF. Nine rows
// therefore give nine CRLFs and no header line.
TEST_F(StatisticsInApp, BasicStatisticsFillNineRowsAndDrawTheHistogram) {
    Open();
    int rows = 0;
    QString count, chartTitle, copied;
    int bars = 0;
    WhenShown([&](TFrmStatistics& w) {
        w.ToolButtonRun->click();
        rows = w.StringGridBasicStatistics->RowCount();
        count = w.StringGridBasicStatistics->Cells(1, 0);
        bars = w.Series1->data()->size();
        chartTitle = w.ChartTitle->text();
        EXPECT_EQ(w.StatusPanel0->text(), QStringLiteral("計算終了"));
        EXPECT_EQ(w.Chart1->xAxis->label(), QStringLiteral("Level (m)"));
        coreui::GridCopyMenuOf(w.StringGridBasicStatistics)->actions()[1]->trigger();
        copied = QApplication::clipboard()->text();
        // Screenshots are written only when STATISTICS_GRAB names a path prefix; without it the
        // test saves nothing.
        if (const char* out = std::getenv("STATISTICS_GRAB"))
            w.grab().save(QString::fromLocal8Bit(out) + "-histogram.png");
    });
    f.Command("BasicStat")->trigger();
    EXPECT_EQ(rows, 9);
    EXPECT_EQ(count, QStringLiteral("2000"));
    EXPECT_GT(bars, 3);
    EXPECT_EQ(chartTitle, QStringLiteral("ヒストグラム (N=2000)"));
    EXPECT_TRUE(copied.startsWith(QStringLiteral("有効サンプル数\t2000\r\n最小値\t")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(copied.count(QStringLiteral("\r\n")), 9);
}

// The histogram's ticks stand at class edges; on a small chart only every
// second, third ... edge is labelled, so that no label runs into the next,
// and on a large one every edge is.
TEST_F(StatisticsInApp, HistogramLabelsNeverRunIntoEachOther) {
    // For each window size, this records the x-axis tick step, the histogram's class width, the
    // plot rect's width, the widest tick label in pixels and the smallest pixel gap between
    // neighbouring ticks.
    Open();
    struct Look {
        double step = 0, classWidth = 0, room = 0, widest = 0, closest = 0;
    };
    std::vector<Look> looks;
    WhenShown([&](TFrmStatistics& w) {
        w.ToolButtonRun->click();
        for (const QSize size : {QSize(640, 560), QSize(1900, 900)}) {
            w.resize(size);
            QApplication::sendPostedEvents();
            w.layout()->activate();
            w.Chart1->replot();
            w.Chart1->replot(); // ticks follow the layout of the draw before
            QCPAxis* x = w.Chart1->xAxis;
            const QVector<double> ticks = x->tickVector();
            const QVector<QString> labels = x->tickVectorLabels();
            Look l;
            l.classWidth = w.Series1->width();
            l.room = x->axisRect()->width();
            // With fewer than two ticks the step stays 0, which the ASSERT_GT below rejects.
            l.step = ticks.size() > 1 ? ticks[1] - ticks[0] : 0;
            const QFontMetrics fm(x->tickLabelFont());
            // Starts far above any pixel gap so that the first pair of ticks sets it.
            l.closest = 1e9;
            for (int i = 0; i < ticks.size(); ++i) {
                l.widest = std::max<double>(l.widest, fm.horizontalAdvance(labels[i]));
                if (i > 0)
                    l.closest =
                        std::min(l.closest, x->coordToPixel(ticks[i]) - x->coordToPixel(ticks[i - 1]));
            }
            looks.push_back(l);
        }
    });
    f.Command("BasicStat")->trigger();
    ASSERT_EQ(looks.size(), 2u);
    for (const Look& l : looks) {
        ASSERT_GT(l.classWidth, 0);
        ASSERT_GT(l.step, 0);
        // Ticks on class edges means the step is a whole number of class widths: a step of 0.4
        // over classes 0.2 wide gives 2 and passes, while 0.3 gives 1.5 and fails.
        const double multiple = l.step / l.classWidth;
        EXPECT_NEAR(multiple, std::round(multiple), 1e-6) << "ticks off the class edges";
        // Compares the narrowest gap between tick positions with the widest label, so no pair of
        // neighbouring labels can overlap.
        EXPECT_GT(l.closest, l.widest) << "labels run into each other on a chart " << l.room << " px wide";
    }
    // looks[0] is the 640 × 560 window and looks[1] the 1900 × 900 one, in the order of the size
    // list above.
    EXPECT_GT(looks[0].step, looks[0].classWidth) << "the small chart labels every class edge";
    EXPECT_DOUBLE_EQ(looks[1].step, looks[1].classWidth) << "the large chart leaves class edges out";
}

TEST_F(StatisticsInApp, WaveTableSortsOnAHeaderClickAndCopiesWhole) {
    Open();
    int rows = 0;
    QString nw, firstBefore, firstAfter, lastAfter, copied;
    WhenShown([&](TFrmStatistics& w) {
        w.CheckBoxShowIndWaves->setChecked(true);
        w.ToolButtonRun->click();
        QAbstractItemModel* m = w.StringGridWaveAnaResults->model();
        rows = m->rowCount();
        nw = w.EditNw->text();
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("No."));
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ts"));
        firstBefore = m->index(0, 1).data().toString(); // the highest wave comes first
        // "ts" falls from the first row to the last: a click sorts it ascending.
        QHeaderView* h = w.StringGridWaveAnaResults->horizontalHeader();
        // Clicks the middle of header section 1, in the header viewport's coordinates, which the
        // section's viewport position and size give.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(1) + h->sectionSize(1) / 2, h->height() / 2));
        firstAfter = m->index(0, 1).data().toString();
        lastAfter = m->index(rows - 1, 1).data().toString();
        // After the sort, the first row's No. still reads 1.
        EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("1"));
        QMenu* menu = coreui::GridCopyMenuOf(w.StringGridWaveAnaResults);
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("表のコピー(&T)"));
        menu->actions()[1]->trigger();
        copied = QApplication::clipboard()->text();
    });
    f.Command("WaveProcessCmd")->trigger();
    // The record holds 125 waves of 16 samples, so more than 100 rows are expected.
    ASSERT_GT(rows, 100);
    EXPECT_EQ(nw, QString::number(rows));
    EXPECT_GT(firstBefore.toDouble(), firstAfter.toDouble());
    EXPECT_LT(firstAfter.toDouble(), lastAfter.toDouble());
    // The copy starts with the header line of thirteen tab-separated column names, then row 1. One
    // CRLF per header and per row gives rows + 1.
    EXPECT_TRUE(copied.startsWith(QStringLiteral(
        "No.\tts\tApp\tAzp\tRMS\trp\tT\tAzp/App\tTmax/T\tTz/T\tTmin/T\tTrp/T\tunimodal\r\n1\t")));
    EXPECT_EQ(copied.count(QStringLiteral("\r\n")), rows + 1);
    EXPECT_TRUE(prompter.shown.empty());
}

// Index 1 of the vertical-axis group, chosen under the Q-Q plot, must still be chosen after
// switching to the histogram. The Weibull plot of the peak calculation hides that group.
TEST_F(StatisticsInApp, GraphKindsKeepTheVerticalAxisChoice) {
    Open();
    int afterQQ = -1, afterHistogram = -1;
    bool yVisibleWeibull = true;
    QString qqTitle, weibullTitle;
    WhenShown([&](TFrmStatistics& w) {
        w.ToolButtonRun->click();
        w.PageControl1->setCurrentIndex(1); // the graph tab runs the calculation
        w.RadioGroupGraphKind->Buttons[numerics::gkQQ]->click();
        w.RadioGroupYAxis->Buttons[1]->click(); // untransformed
        afterQQ = w.RadioGroupYAxis->ItemIndex();
        qqTitle = w.Chart1->yAxis->label();
        if (const char* out = std::getenv("STATISTICS_GRAB"))
            w.grab().save(QString::fromLocal8Bit(out) + "-qq.png");
        w.RadioGroupGraphKind->Buttons[numerics::gkHistogram]->click();
        afterHistogram = w.RadioGroupYAxis->ItemIndex();
        // Wave heights are positive: the Weibull plot of the wave analysis.
        w.PageControl2->setCurrentIndex(statwin::calPeak);
        w.RadioGroupGraphKind->Buttons[numerics::gkWeibull]->click();
        yVisibleWeibull = w.RadioGroupYAxis->isVisible();
        weibullTitle = w.ChartTitle->text();
        EXPECT_EQ(w.Editalpha_PP->text(), QStringLiteral("0.3"));
        EXPECT_EQ(w.Editbeta_PP->text(), QStringLiteral("0.4"));
        if (const char* out = std::getenv("STATISTICS_GRAB"))
            w.grab().save(QString::fromLocal8Bit(out) + "-weibull.png");
    });
    f.Command("BasicStat")->trigger();
    EXPECT_EQ(afterQQ, 1);
    EXPECT_EQ(qqTitle, QStringLiteral("Observed Level (m)"));
    EXPECT_EQ(afterHistogram, 1);
    EXPECT_FALSE(yVisibleWeibull);
    EXPECT_TRUE(weibullTitle.startsWith(QStringLiteral("ワイブルプロット (N=")));
    EXPECT_TRUE(weibullTitle.contains(QStringLiteral("m =")));
    // No message box may appear through all of these switches.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// After a second file is opened, a newly shown window must hold nothing calculated for the first
// file: the axis labels, title, wave count, zero level and every table cell outside the No. column
// must be empty.
TEST_F(StatisticsInApp, AnotherFileShowsNoGraphOrTableOfTheFirst) {
    Open();
    WhenShown([&](TFrmStatistics& w) {
        w.ToolButtonRun->click();
        w.PageControl1->setCurrentIndex(1);
        w.RadioGroupGraphKind->Buttons[numerics::gkQQ]->click();
        // These three must be filled here, so that their emptiness after the second file tests a
        // reset and not a value that was never set.
        EXPECT_FALSE(w.Chart1->yAxis->label().isEmpty());
        EXPECT_FALSE(w.EditNw->text().isEmpty());
        EXPECT_FALSE(w.EditZeroLevel->text().isEmpty());
    });
    f.Command("WaveProcessCmd")->trigger();
    const std::string other = (tmp.dir / "other.sdf").string();
    WriteSdf(other);
    ASSERT_TRUE(f.OpenFile(other));
    QString bottom, left, nw, title, zero;
    std::vector<QString> cells;
    WhenShown([&](TFrmStatistics& w) {
        bottom = w.Chart1->xAxis->label();
        left = w.Chart1->yAxis->label();
        title = w.ChartTitle->text();
        nw = w.EditNw->text();
        zero = w.EditZeroLevel->text();
        QAbstractItemModel* m = w.StringGridWaveAnaResults->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 1; c < m->columnCount(); ++c)
                cells.push_back(m->index(r, c).data().toString());
        if (const char* out = std::getenv("STATISTICS_GRAB"))
            w.grab().save(QString::fromLocal8Bit(out) + "-new-file.png");
    });
    f.Command("WaveProcessCmd")->trigger();
    EXPECT_TRUE(bottom.isEmpty()) << bottom.toStdString();
    EXPECT_TRUE(left.isEmpty()) << left.toStdString();
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(nw.isEmpty());
    EXPECT_TRUE(zero.isEmpty()) << "the mean of the first file: " << zero.toStdString();
    // The table keeps rows for the new file; without any rows, the loop below would check nothing.
    ASSERT_FALSE(cells.empty());
    for (const QString& c : cells)
        EXPECT_TRUE(c.isEmpty()) << "a value before 計算: " << c.toStdString();
}

// A missing sample in mid-record makes the wave analysis refuse Level with one message and leave
// the wave count empty. The basic statistics still count 1999 valid samples, 2000 less the gap.
TEST_F(StatisticsInApp, GapAfterTheFirstSampleRefusesTheWaveAnalysis) {
    Open(1000);
    QString nw;
    WhenShown([&](TFrmStatistics& w) {
        w.ToolButtonRun->click();
        nw = w.EditNw->text();
        // The basic statistics still drop the missing sample.
        w.PageControl2->setCurrentIndex(statwin::calBasic);
        EXPECT_EQ(w.StringGridBasicStatistics->Cells(1, 0), QStringLiteral("1999"));
    });
    f.Command("WaveProcessCmd")->trigger();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Levelは欠測値があるため，計算出来ません。"});
    EXPECT_EQ(nw, QString());
}

// A gap on sample 0 does not stop the wave analysis, unlike the gap at 1000. Then, with all data
// unchecked, a step of 0 is refused, and that refusal is the only message.
TEST_F(StatisticsInApp, LeadingGapAndStepZero) {
    Open(0);
    QString nw;
    WhenShown([&](TFrmStatistics& w) {
        w.ToolButtonRun->click();
        nw = w.EditNw->text();
        w.CheckBoxAllData->click();
        w.EditNStep->setText("0");
        w.ToolButtonRun->click();
    });
    f.Command("WaveProcessCmd")->trigger();
    EXPECT_GT(nw.toInt(), 100);
    EXPECT_EQ(Messages(), std::vector<std::string>{"ステップ数：'0' は1以上の整数を入力してください。"});
}

TEST_F(StatisticsInApp, OccurrenceAndGraphData) {
    Open();
    QString prob, freq, duration;
    std::string saved; // the file as the first save wrote it
    const std::string csv = (tmp.dir / "graph").string();
    WhenShown([&](TFrmStatistics& w) {
        w.EditMinLimit->setText("0.5");
        w.ToolButtonRun->click();
        prob = w.EditProb->text();
        freq = w.EditFreq->text();
        duration = w.EditDurationTime->text();
        // Replaces the file dialog with a fixed answer, a path without extension. The save adds
        // .csv to it, which is the name read below.
        w.ExecuteSaveDialog = [&] { return QString::fromStdString(csv); };
        w.ToolButtonSave->click();
        EXPECT_TRUE(prompter.shown.empty());
        // Saved again to the same name: asked, naming the file; No keeps it.
        saved = testfiles::ReadAll(csv + ".csv");
        testfiles::WriteAll(csv + ".csv", "older");
        prompter.Answer(core::mrNo);
        w.ToolButtonSave->click();
    });
    f.Command("ProbabilityCmd")->trigger();
    EXPECT_GT(prob.toDouble(), 0.2);
    EXPECT_LT(prob.toDouble(), 0.5);
    EXPECT_GT(freq.toInt(), 400);
    EXPECT_GT(duration.toDouble(), 3);
    std::istringstream in(saved);
    std::string first;
    std::getline(in, first);
    // getline splits at \n only, so the CRLF line ending leaves \r at the end of the header line.
    EXPECT_EQ(first, "'Level(m)','Relative Frequency'\r");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "同名のファイルが存在します。上書きしてよろしいですか。\n" + csv + ".csv");
    // Answering No leaves the file as it was written just before the second save.
    EXPECT_EQ(testfiles::ReadAll(csv + ".csv"), "older");
}

// Enter in a bound that is no number is refused as 計算の実行 refuses it;
// a bound that is one runs the calculation.
TEST_F(StatisticsInApp, EnterInABoundRunsTheCalculationOrRefusesIt) {
    // Only the refusal of abc prompts. The Enter on 0.5 runs the calculation, so EditProb is
    // already filled while the window is still shown.
    Open();
    WhenShown([&](TFrmStatistics& w) {
        w.EditMinLimit->setFocus();
        w.EditMinLimit->setText("abc");
        QTest::keyClick(w.EditMinLimit, Qt::Key_Return);
        w.EditMinLimit->setText("0.5");
        QTest::keyClick(w.EditMinLimit, Qt::Key_Return);
        EXPECT_GT(w.EditProb->text().toDouble(), 0.2);
    });
    f.Command("ProbabilityCmd")->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "≦'abc' は数値を入力してください。");
}

} // namespace
