// The smoothing dialog inside Velmora9, reached through the real commands:
// a moving average added with its source's scale and a report, an anomaly
// score without unit, and interpolation of a series without gaps (through
// the tool button).
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/methods/Smoothing/TFrmSmoothing.h"
#include "analysis/methods/Smoothing/tests/SmoothingAppFixture.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "core/SDFdata.h"
#include "core/testing/TestFiles.h"
#include "core/ui/Controls.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

using velmora::TForm1;

namespace {

// A one-burst file: channel "Level" (m, A = 0.01, B = 1) holds a noisy sine.
testfiles::Series NoisySine(int ns) {
    std::srand(5);
    std::vector<int16_t> raw(static_cast<std::size_t>(ns));
    for (int q = 0; q < ns; ++q)
        raw[static_cast<std::size_t>(q)] =
            static_cast<int16_t>(1000 * std::sin(q * 0.1) + (std::rand() % 200 - 100));
    testfiles::Series s;
    s.NS = ns;
    s.Items = {"Level"};
    s.Units = {"m"};
    s.B = {1.0f};
    s.Raw = [raw](int, int, int q) { return raw[static_cast<std::size_t>(q)]; };
    return s;
}

struct InApp : SmoothingApp {
    InApp() : SmoothingApp("velmora-smoothing", "wave.sdf", NoisySine(200)) {}
};

TEST_F(InApp, MovingAverageAddsACurveWithTheSourceScaleAndAReport) {
    auto& s = app.Objects.Find<TFrmMethodMenu>()->Settings();
    s.Method = methods::smMovingAverage;
    s.MovingAverage.Kind = methods::maSMA;
    s.MovingAverage.NumPoints = 9;
    QString memo;
    RunThrough(f.Command("SmoothingCmd"), &memo);
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 2);
    EXPECT_EQ(asked, "Level(SMA)");
    EXPECT_EQ(ch.Channel[1].Item, "Level(SMA)");
    EXPECT_EQ(ch.Channel[1].Scale, "m");
    EXPECT_NEAR(static_cast<double>(ch.Channel[1].A), 0.01, 1e-9);
    EXPECT_NEAR(static_cast<double>(ch.Channel[1].B), 1.0, 1e-9);
    EXPECT_TRUE(memo.startsWith(QStringLiteral("移動平均")));
    EXPECT_TRUE(
        memo.contains(QStringLiteral("データ総数：200　欠測数：0　外れ値の個数：0　未補完データ数:0")));
    EXPECT_FALSE(app.Objects.Find<TFrmSmoothing>()->isVisible());
    if (const char* out = std::getenv("SMOOTHING_GRAB")) f.Chart1->grab().save(QString::fromLocal8Bit(out));
}

TEST_F(InApp, AnAddedCurveKeepsTheWidthFieldOnTheChartsWindow) {
    // A width typed into the time-axis box (its window off) narrows the chart.
    const double whole = f.Chart1->xAxis->range().size();
    ASSERT_GT(whole, 40);
    f.EditWidth->selectAll();
    QTest::keyClicks(f.EditWidth, QStringLiteral("20"));
    QTest::keyClick(f.EditWidth, Qt::Key_Return);
    ASSERT_FALSE(f.CheckBoxTimeScroll->isChecked());
    ASSERT_NEAR(f.Chart1->xAxis->range().size(), 20, 1e-9);
    auto& s = app.Objects.Find<TFrmMethodMenu>()->Settings();
    s.Method = methods::smMovingAverage;
    s.MovingAverage.Kind = methods::maSMA;
    s.MovingAverage.NumPoints = 9;
    // The report's OK, then OK in the item dialog on the new curve: the
    // chart is drawn again.
    WhenShown(Is<TFrmSmoothing>, [this](QWidget*) {
        WhenShown(Is<TFrmMemo>, [](QWidget* w) {
            WhenShown(Is<TFrmItemAssign>,
                      [](QWidget* item) { static_cast<TFrmItemAssign*>(item)->ButtonOK->click(); });
            static_cast<TFrmMemo*>(w)->BitBtnOK->click();
        });
        app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
    });
    f.Command("SmoothingCmd")->trigger();
    ASSERT_EQ(f.Channels().NumberOfChannel, 2);
    // The chart still shows the 20 s; the box says so.
    EXPECT_NEAR(f.Chart1->xAxis->range().size(), 20, 1e-9);
    EXPECT_EQ(f.EditWidth->text(), QStringLiteral("20"));
    EXPECT_EQ(f.EditMin->text().toDouble(), f.Chart1->xAxis->range().lower);
}

TEST_F(InApp, ScoreAddsAnAnomalyCurveWithoutUnit) {
    app.Objects.Find<TFrmMethodMenu>()->Settings().Anomaly.Method = methods::amZScore;
    RunThrough(f.Command("OutlierCmd"), nullptr);
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 2);
    EXPECT_EQ(ch.Channel[1].Item, "Anomaly_Level");
    EXPECT_EQ(ch.Channel[1].Scale, "");
    EXPECT_GT(static_cast<double>(ch.Channel[1].A), 0);
    EXPECT_EQ(app.Objects.Find<TFrmSmoothing>()->windowTitle(), QStringLiteral("異常度スコア"));
}

// One clear message: the warning alone, no calculation error after it.
TEST_F(InApp, InterpolationWithoutGapsWarnsAndAddsNothing) {
    app.Objects.Find<TFrmMethodMenu>()->Settings().Method = methods::smLagrange;
    QStringList texts;
    WhenShown(Is<TFrmSmoothing>, [&](QWidget*) {
        WhenShown(Is<QMessageBox>, [&](QWidget* w) {
            texts << static_cast<QMessageBox*>(w)->text();
            // Any further box is recorded too; then the window closes.
            WhenShown([](QWidget* x) { return Is<QMessageBox>(x) || Is<TFrmSmoothing>(x); },
                      [&](QWidget* next) {
                          if (auto* box = qobject_cast<QMessageBox*>(next)) {
                              texts << box->text();
                              WhenShown(Is<TFrmSmoothing>, [](QWidget* dlg) { dlg->close(); });
                              box->button(QMessageBox::Ok)->click();
                              return;
                          }
                          next->close();
                      });
            static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
        });
        app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
    });
    ASSERT_TRUE(f.ToolButton("SmoothingCmd")->isEnabled());
    f.ToolButton("SmoothingCmd")->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("補間すべき欠測値がありません。")});
    EXPECT_EQ(f.Channels().NumberOfChannel, 1);
}

// A model file whose lower limit is no number loads through the method
// dialog as it stands; the smoothing then fails with the calculation error,
// when it runs, and adds nothing.
TEST_F(InApp, ABadLimitFromAModelFileFailsWhenTheSmoothingRuns) {
    const std::string ngs = (tmp.dir / "bad-limit.ngs").string();
    {
        std::ofstream out(ngs, std::ios::binary);
        out << "[Non-Gaussian Smoother]\r\nSet Range=1\r\nLower Limit=abc\r\nUpper Limit=3\r\n";
    }
    QString shownLower;
    QStringList texts;
    WhenShown(Is<TFrmSmoothing>, [&](QWidget* w) {
        auto* smoothingWindow = static_cast<TFrmSmoothing*>(w);
        WhenShown(Is<TFrmMethodMenu>, [&](QWidget* m) {
            auto* menu = static_cast<TFrmMethodMenu*>(m);
            menu->RadioGroupMethod->Buttons[methods::smNonGaussian]->click();
            WhenShown(Is<QFileDialog>, [&](QWidget* d) {
                auto* fd = static_cast<QFileDialog*>(d);
                // The name typed into the dialog's name field, as a user picks it.
                auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    ADD_FAILURE() << "no name field";
                    fd->reject();
                    return;
                }
                name->setText(QStringLiteral("bad-limit.ngs"));
                QMetaObject::invokeMethod(fd, "accept");
            });
            menu->BtnLoadNG->click();
            shownLower = menu->EditLowerLimit->text();
            menu->BitBtnOK->click();
        });
        smoothingWindow->BitBtnSettings->click();
        WhenShown(Is<QMessageBox>, [&](QWidget* b) {
            texts << static_cast<QMessageBox*>(b)->text();
            static_cast<QMessageBox*>(b)->button(QMessageBox::Ok)->click();
        });
        smoothingWindow->BitBtnRun->click();
        if (smoothingWindow->isVisible()) smoothingWindow->close();
    });
    f.Command("SmoothingCmd")->trigger();
    EXPECT_EQ(shownLower, QStringLiteral("abc"));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(smoothing::kFatalError)});
    EXPECT_EQ(f.Channels().NumberOfChannel, 1);
}

} // namespace
