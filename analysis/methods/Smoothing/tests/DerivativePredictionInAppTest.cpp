// The derivative and prediction commands inside Velmora9, reached through
// the real menu: the derivative result in unit per second, the method menu
// narrowed while the dialog is open and restored when it closes (also after
// a failed run), and the prediction with its model report in the memo window.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/methods/Smoothing/TFrmSmoothing.h"
#include "analysis/methods/Smoothing/tests/SmoothingAppFixture.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "core/SDFdata.h"
#include "core/testing/TestFiles.h"
#include "core/ui/FormKit.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using velmora::TForm1;

namespace {

// Channels "Level" (m) and "Wind" (m/s), ns samples at 1 s.
testfiles::Series LevelAndWind(int ns) {
    // Builds the two-channel series. The raw counts times A = 0.01 give the physical values.
    testfiles::Series s;
    s.NS = ns;
    s.Items = {"Level", "Wind"};
    s.Units = {"m", "m/s"};
    s.A = {0.01f, 0.01f};
    s.B = {0.0f, 0.0f};
    // The arguments are burst, channel and sample. Level's raw 1000 sin(q/10) becomes 10 sin(q/10)
    // m. Wind for q = 1 is (37 % 23) × 50 = 700 raw, which is 7 m/s.
    s.Raw = [](int, int c, int q) {
        return static_cast<int16_t>(c == 0 ? std::lround(1000 * std::sin(q * 0.1)) : (q * 37) % 23 * 50);
    };
    return s;
}

struct InApp : SmoothingApp {
    InApp() : SmoothingApp("velmora-derivative", "level.sdf", LevelAndWind(200)) {}
    // This is the method menu's settings object, so values set here are what the dialog's run
    // reads.
    methods::MethodSettings& s = app.Objects.Find<TFrmMethodMenu>()->Settings();
};

TEST_F(InApp, DerivativeAddsAResultPerSecondAndRestoresTheSmoothingMenu) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.NumPoints = 5;
    bool narrowed = false;
    QString title;
    // Runs once the modal dialog shows. It records the title and whether Lagrange is disabled,
    // arranges for the item dialog to be closed, and presses Run. A successful run ends exec.
    WhenShown(Is<TFrmSmoothing>, [&](QWidget* w) {
        title = w->windowTitle();
        narrowed = !s.MethodItemEnabled[methods::smLagrange];
        WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
        app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
    });
    QAction* cmd = f.Command("DifferentialCmd");
    ASSERT_TRUE(cmd->isEnabled());
    EXPECT_EQ(cmd->text(), QStringLiteral("微分(&D)"));
    cmd->trigger();
    EXPECT_EQ(title, QStringLiteral("微分"));
    EXPECT_TRUE(narrowed);
    // Read after exec returned, so this checks Restore's destructor put the smoothing menu back.
    EXPECT_TRUE(s.MethodItemEnabled[methods::smLagrange]);
    velmora::ChannelList& ch = f.Channels();
    // The two source channels plus the one result.
    ASSERT_EQ(ch.NumberOfChannel, 3);
    // asked holds the proposed name the fixture's InputQuery accepted unchanged.
    EXPECT_EQ(asked, "(d/dt)Level");
    EXPECT_EQ(ch.Channel[2].Item, "(d/dt)Level");
    EXPECT_EQ(ch.Channel[2].Scale, "m/s");
    std::vector<double> d(200);
    ch.StoreData(2, 0, 199, d);
    // At q = 100 the slope is cos(100 / 10) = cos(10), about -0.84.
    EXPECT_NEAR(d[100], std::cos(10.0), 0.01); // 10 sin(t / 10) m has the slope cos(t / 10) m/s
}

TEST_F(InApp, FailedDerivativeStillRestoresTheSmoothingMenu) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.NumPoints = 2; // no slope over fewer than 3 points
    QString box;
    // A failed run keeps the dialog open, so after the message box the handler re-armed for the
    // dialog closes it to let exec return.
    WhenShown(Is<TFrmSmoothing>, [&](QWidget*) {
        WhenShown(Is<QMessageBox>, [&](QWidget* w) {
            box = static_cast<QMessageBox*>(w)->text();
            WhenShown(Is<TFrmSmoothing>, [](QWidget* dlg) { dlg->close(); });
            static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
        });
        app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
    });
    f.Command("DifferentialCmd")->trigger();
    EXPECT_EQ(box.toStdString(), smoothing::kFatalError);
    EXPECT_TRUE(s.MethodItemEnabled[methods::smLagrange]);
    // Only the two source channels remain.
    EXPECT_EQ(f.Channels().NumberOfChannel, 2);
}

TEST_F(InApp, PredictionAddsTheResultWithItsReportInTheMemoWindow) {
    s.Prediction.Rule = methods::orGiven;
    s.Prediction.Order = 1;
    // Set to 4 here so the check below shows the item choice reset it to 1.
    s.Prediction.StartNo = 4;
    QString memo, title;
    WhenShown(Is<TFrmSmoothing>, [&](QWidget* w) {
        title = w->windowTitle();
        // Choosing an item makes it the explanatory item, with lag 1.
        app.Objects.Find<TFrmSmoothing>()->ComboBoxItem->setCurrentIndex(1);
        // Choosing 1 first guarantees a change signal for 0 even if 0 was already current.
        app.Objects.Find<TFrmSmoothing>()->ComboBoxItem->setCurrentIndex(0);
        WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
            memo = static_cast<TFrmMemo*>(m)->Memo1->toPlainText();
            WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
            static_cast<TFrmMemo*>(m)->BitBtnOK->click();
        });
        app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
    });
    QAction* cmd = f.Command("RegressionCmd");
    ASSERT_TRUE(cmd->isEnabled());
    EXPECT_EQ(cmd->text(), QStringLiteral("予測(&L)"));
    cmd->trigger();
    EXPECT_EQ(title, QStringLiteral("予測"));
    EXPECT_EQ(s.Prediction.Explanatory, 0);
    // ComboBoxItemChange set this while in prediction mode, overriding the 4 set above.
    EXPECT_EQ(s.Prediction.StartNo.Text(), "1");
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 3);
    EXPECT_EQ(ch.Channel[2].Item, "Level(Predicted)");
    EXPECT_EQ(ch.Channel[2].Scale, "m");
    EXPECT_TRUE(memo.contains(QStringLiteral("多項式回帰モデル")));
    EXPECT_TRUE(memo.contains(QStringLiteral("C1=")));
}

} // namespace

// A blank name for the result is refused with a message and asked again;
// the result gets the name given then, never a legend of its number alone.
TEST_F(InApp, ABlankResultNameIsRefusedAndAskedAgain) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.NumPoints = 5;
    int asks = 0;
    QString refused;
    // Overrides the fixture's name box for this test only.
    app.Objects.Find<TFrmSmoothing>()->InputQuery = [&](const QString&, const QString&,
                                                        const QString& value) -> std::optional<QString> {
        ++asks;
        // The second ask answers with the proposal prefixed, giving "v_(d/dt)Level".
        if (asks > 1) return QStringLiteral("v_") + value;
        WhenShown(Is<QMessageBox>, [&](QWidget* w) {
            refused = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
        });
        // A confirmed answer of only a space and an ideographic space, which the refusal message
        // shows is rejected.
        return QStringLiteral(" \u3000");
    };
    WhenShown(Is<TFrmSmoothing>, [&](QWidget*) {
        WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
        app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
    });
    f.Command("DifferentialCmd")->trigger();
    // Exactly one refusal, then the accepted name.
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(refused, QString::fromUtf8(coreui::kNoResultName));
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 3);
    EXPECT_EQ(ch.Channel[2].Item, "v_(d/dt)Level");
}
