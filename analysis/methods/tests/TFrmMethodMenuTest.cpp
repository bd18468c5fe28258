/*
 * Tests the interpolation, smoothing, trend, anomaly-score and prediction settings dialog by
 * driving it as a user would: mouse clicks and key presses while it runs modally. Each test builds
 * a Fixture with a two-channel, 600-sample series whose scripted prompter records messages. It
 * arms WhileShown before calling one of the Show* entry points, whose modal loop then runs the
 * check. The tests assert which pages and fields are visible and what the dialog's Settings hold.
 * The last two tests pass the same settings through smoothing::SmoothingService and the numerics
 * routines, and compare the results with direct calls that use the numbers as typed.
 */
#include "analysis/methods/TFrmMethodMenu.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

// The QApplication is created by the GUI test main(); this only dereferences qApp, so calling it
// without one would be undefined.
QApplication& App() {
    return *qApp;
} // created by the GUI test main()

// The members are declared sdf, then prompter, then dlg, so the dialog is destroyed before the
// series and prompter it was built from.
struct Fixture {
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    std::unique_ptr<TFrmMethodMenu> dlg;
    Fixture() {
        App();
        // Messages go to prompter.shown instead of a message box, so a modal box never blocks a
        // test and each message can be counted.
        sdf.SetPrompter(&prompter);
        sdf.Nch = 2;
        sdf.NS = 600;
        sdf.DT = 500;
        sdf.SampInterUnit = 1;
        sdf.ChItem[0] = "Pressure";
        sdf.ChItem[1] = "Veast";
        // The channel items are set before construction; tests that change Nch later rely on the
        // lists being refilled when the dialog is shown.
        dlg = std::make_unique<TFrmMethodMenu>(sdf);
    }
};

void Click(QAbstractButton* b) {
    // A real mouse event at x = 8, half height, goes through Qt's event path, so clicked and
    // toggled handlers fire as they would for a user.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Select-all plus Delete empties the field first, so the typed text replaces the old value instead
// of being inserted into it.
void TypeInto(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Runs check once the modal dialog is up, then closes it if check left it open.
void WhileShown(TFrmMethodMenu& d, std::function<void()> check) {
    // A zero-delay single shot fires only once an event loop runs, which here is the dialog's
    // modal loop. WhileShown must therefore be called before ShowSmoothing, ShowTrend, ShowOutlier
    // or ShowRegression.
    QTimer::singleShot(0, &d, [&d, check] {
        check();
        // If check left the dialog open, accepting it ends the modal loop so the Show* call
        // returns and the test continues.
        if (d.isVisible()) d.done(QDialog::Accepted);
    });
}

} // namespace

TEST(TFrmMethodMenu, DifferentialThenSmoothingMenuLeavesSavitzkyGolayAndAllItemsEnabled) {
    Fixture f;
    auto& d = *f.dlg;
    // Lagrange is chosen first so that SetDifferentialMenu can be seen moving the choice to index
    // 1, whose neighbours 0, 4 and 5 it disables.
    Click(d.RadioGroupMethod->Buttons[0]); // Lagrange
    EXPECT_EQ(d.Settings().Method, 0);
    d.SetDifferentialMenu();
    EXPECT_EQ(d.RadioGroupMethod->ItemIndex(), 1);
    EXPECT_FALSE(d.RadioGroupMethod->Buttons[0]->isEnabled());
    EXPECT_FALSE(d.RadioGroupMethod->Buttons[4]->isEnabled());
    EXPECT_FALSE(d.RadioGroupMethod->Buttons[5]->isEnabled());
    EXPECT_TRUE(d.RadioButton2D->isChecked());
    EXPECT_FALSE(d.RadioButtonBoxAverage->isEnabled());
    EXPECT_FALSE(d.RadioButtonPolynomial2->isEnabled());
    EXPECT_FALSE(d.EditRepeatMA->isVisibleTo(&d));
    // With the 2D kind checked, the default suffix for the smoothed item is "(2/3DMA)".
    EXPECT_EQ(d.DefaultSmoothedItemSub(), "(2/3DMA)");

    // Returning to the smoothing menu re-enables every method and kind but keeps the 2D kind,
    // which the settings hold as maSG.
    d.SetSmoothingMenu();
    EXPECT_TRUE(d.RadioButton2D->isChecked());
    EXPECT_EQ(d.Settings().MovingAverage.Kind, methods::maSG);
    EXPECT_EQ(d.RadioGroupMethod->ItemIndex(), 1);
    for (auto* b : d.RadioGroupMethod->Buttons)
        EXPECT_TRUE(b->isEnabled());
    for (auto* b : {d.RadioButtonBoxAverage, d.RadioButtonTriangleAverage, d.RadioButton2D,
                    d.RadioButtonPolynomial, d.RadioButtonPolynomial2})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(d.EditRepeatMA->isVisibleTo(&d));
}

TEST(TFrmMethodMenu, OkRefusesPolynomialOrderNotBelowWindowWidth) {
    Fixture f;
    auto& d = *f.dlg;
    bool stayedOpen = false, closedAfterFix = false;
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[1]);
        Click(d.RadioButtonPolynomial);
        EXPECT_EQ(d.Settings().MovingAverage.Kind, methods::maPMA);
        EXPECT_TRUE(d.EditPolynomialDim->isVisible());
        TypeInto(d.EditPolynomialDim, "3");
        TypeInto(d.EditNumPointsMA, "4");
        // Order 3 with width 4 breaks width > order + 1 (4 > 4 is false), so OK must refuse and
        // leave the dialog open. Width 5 then passes, and exactly one message is recorded.
        Click(d.BitBtnOK);
        stayedOpen = d.isVisible();
        TypeInto(d.EditNumPointsMA, "5");
        Click(d.BitBtnOK);
        closedAfterFix = !d.isVisible();
    });
    d.ShowSmoothing();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(closedAfterFix);
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, "ウィンドウ幅＞多項式の次数+1\nでなければなりません。");
    // The width is held as text and checked as a number only when OK is pressed.
    EXPECT_EQ(d.Settings().MovingAverage.NumPoints.Text(), "5");
    EXPECT_EQ(d.windowTitle(), QString("補間と平滑化の設定"));
}

TEST(TFrmMethodMenu, MethodPagesRangeControlsAndTrendTab) {
    Fixture f;
    auto& d = *f.dlg;
    WhileShown(d, [&] {
        EXPECT_TRUE(d.PageControl1->isTabVisible(0));
        EXPECT_FALSE(d.PageControl1->isTabVisible(1));
        EXPECT_FALSE(d.PageControl1->isTabVisible(2));
        // Method 2 leaves exactly one page of PageControl2 visible, the one with the same index,
        // and selects it.
        Click(d.RadioGroupMethod->Buttons[2]);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(d.PageControl2->isTabVisible(i), i == 2) << i;
        EXPECT_EQ(d.PageControl2->currentIndex(), 2);
        EXPECT_TRUE(d.RadioGroupSetRange->isVisible());
        // Range choice 1 (limits) shows the lower/upper group; choice 2 (score) shows the
        // threshold field and the anomaly tab 3 of PageControl1 instead.
        Click(d.RadioGroupSetRange->Buttons[1]);
        EXPECT_TRUE(d.GroupBoxRange->isVisible());
        EXPECT_FALSE(d.EditAnomalyThreshold->isVisible());
        EXPECT_FALSE(d.PageControl1->isTabVisible(3));
        Click(d.RadioGroupSetRange->Buttons[2]);
        EXPECT_FALSE(d.GroupBoxRange->isVisible());
        EXPECT_TRUE(d.EditAnomalyThreshold->isVisible());
        EXPECT_TRUE(d.PageControl1->isTabVisible(3));
        // Lagrange has no range controls, so tab 3 hides even though the range choice is still 2.
        Click(d.RadioGroupMethod->Buttons[0]); // no range controls, no anomaly tab
        EXPECT_FALSE(d.PageControl1->isTabVisible(3));
        EXPECT_FALSE(d.BitBtnHelp->isVisible());

        Click(d.RadioGroupMethod->Buttons[3]);
        EXPECT_TRUE(d.BitBtnHelp->isVisible());
        EXPECT_FALSE(d.CheckBoxRestoreTrend->isVisible());
        // Removing the trend brings in the trend tab and the restore box. Unchecking it hides the
        // box and also clears both the box and Settings().Filter.RestoreTrend, so no hidden
        // restore flag survives.
        Click(d.CheckBoxRemoveTrend);
        EXPECT_TRUE(d.PageControl1->isTabVisible(1));
        EXPECT_TRUE(d.CheckBoxRestoreTrend->isVisible());
        Click(d.CheckBoxRestoreTrend);
        EXPECT_TRUE(d.Settings().Filter.RestoreTrend);
        Click(d.CheckBoxRemoveTrend);
        EXPECT_FALSE(d.PageControl1->isTabVisible(1));
        EXPECT_FALSE(d.CheckBoxRestoreTrend->isVisible());
        EXPECT_FALSE(d.CheckBoxRestoreTrend->isChecked());
        EXPECT_FALSE(d.Settings().Filter.RestoreTrend);
    });
    d.ShowSmoothing();
}

TEST(TFrmMethodMenu, MovingAverageFieldsFollowTheKind) {
    Fixture f;
    auto& d = *f.dlg;
    WhileShown(d, [&] {
        Click(d.RadioButton2D);
        EXPECT_FALSE(d.GroupBoxMACond->isVisible());
        EXPECT_FALSE(d.EditPolynomialDim->isVisible());
        Click(d.RadioButtonPolynomial2);
        EXPECT_TRUE(d.GroupBoxMACond->isVisible());
        EXPECT_TRUE(d.EditPolynomialDim->isVisible());
        EXPECT_TRUE(d.EditTau1->isVisible());
        Click(d.RadioButtonTriangleAverage);
        EXPECT_FALSE(d.EditTau1->isVisible());
        // The width spin steps through odd widths.
        Click(d.UpDownNumPointsMA->Up);
        EXPECT_EQ(d.EditNumPointsMA->text(), QString("5"));
        EXPECT_EQ(d.Settings().MovingAverage.NumPoints.Text(), "5");
    });
    d.ShowSmoothing();
}

TEST(TFrmMethodMenu, ShowPagesAndLiveEdits) {
    Fixture f;
    auto& d = *f.dlg;
    WhileShown(d, [&] {
        // ShowTrend shows only tab 1 of PageControl1; ShowOutlier, below, shows only tab 3.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.PageControl1->isTabVisible(i), i == 1);
        EXPECT_EQ(d.LabelOrder->text(), QString("指定次数："));
        Click(d.RadioGroupTrend->Buttons[0]);
        EXPECT_EQ(d.LabelOrder->text(), QString("最大次数："));
        // The field accepts "x" without complaint; the text is stored as typed.
        TypeInto(d.EditOrder, "x");
        EXPECT_FALSE(d.BitBtnHelp->isVisible());
    });
    d.ShowTrend();
    EXPECT_EQ(d.windowTitle(), QString("トレンドモデルの設定"));
    EXPECT_EQ(d.Settings().Trend.Rule, 0);
    EXPECT_EQ(d.Settings().Trend.Order.Text(), "x");
    std::vector<double> data(20, 1.0);
    // The order is converted only when RemoveTrend2 reads it, so the bad text surfaces there as
    // core::ConversionError rather than when the dialog closed.
    EXPECT_THROW(d.RemoveTrend2(20, data), core::ConversionError); // read when it is used

    WhileShown(d, [&] {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.PageControl1->isTabVisible(i), i == 3);
        EXPECT_TRUE(d.BitBtnHelp->isVisible());
        EXPECT_TRUE(d.EditZmax->isVisible());
        Click(d.RadioGroupOutlierMethod->Buttons[3]);
        EXPECT_FALSE(d.EditZmax->isVisible());
        EXPECT_TRUE(d.EditDiscountingParameter->isVisible());
        EXPECT_TRUE(d.EditARdim->isVisible());
    });
    d.ShowOutlier();
    EXPECT_EQ(d.windowTitle(), QString("異常度スコアの設定"));
    EXPECT_EQ(d.Settings().Anomaly.Method, 3);
}

TEST(TFrmMethodMenu, PredictingAChannelFromItselfFixesTheLag) {
    Fixture f;
    auto& d = *f.dlg;
    // The smoothed item is channel 1 (Veast). Nch is raised to 3 after construction, so the
    // explanatory list must be refilled when shown; the three-item count checks this.
    d.SmoothingItemIndex = [] { return 1; };
    f.sdf.Nch = 3;
    f.sdf.ChItem[2] = "Vnorth";
    WhileShown(d, [&] {
        EXPECT_EQ(d.ComboBoxExplanatory->count(), 3);
        EXPECT_EQ(d.ComboBoxExplanatory->currentIndex(), 0);
        TypeInto(d.EditStartNo, "4");
        d.ComboBoxExplanatory->setFocus();
        // Moving down selects explanatory 1, the smoothed channel itself; the lag is then forced
        // to 1 and locked. Moving on to channel 2 unlocks it.
        QTest::keyClick(d.ComboBoxExplanatory, Qt::Key_Down);
        EXPECT_EQ(d.Settings().Prediction.Explanatory, 1);
        EXPECT_EQ(d.EditStartNo->text(), QString("1"));
        EXPECT_FALSE(d.EditStartNo->isEnabled());
        QTest::keyClick(d.ComboBoxExplanatory, Qt::Key_Down);
        EXPECT_TRUE(d.EditStartNo->isEnabled());
    });
    d.ShowRegression();
    EXPECT_EQ(d.windowTitle(), QString("予測モデルの設定"));
}

TEST(TFrmMethodMenu, NumDivEnterWarnsAboveLimit) {
    Fixture f;
    auto& d = *f.dlg;
    bool open = false;
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[2]);
        TypeInto(d.EditK_CalSect, "3");
        // 600 samples split into 3 sections gives a section length of 600 / 3 = 200.
        EXPECT_EQ(d.EditLengthCalSect->text(), QString("200"));
        TypeInto(d.EditNumDiv, "5000");
        // Enter in the intervals field checks it at once: 5000 exceeds the 3000 limit named in the
        // label, so a warning is shown and the dialog stays open.
        QTest::keyClick(d.EditNumDiv, Qt::Key_Return);
        open = d.isVisible();
    });
    d.ShowSmoothing();
    EXPECT_TRUE(open);
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, "大き過ぎます。");
    EXPECT_EQ(d.LabelNumDiv->text(), QString("分割区当たりの区間数(3000以下)："));
}

TEST(TFrmMethodMenu, LoadedMixtureNoiseShowsItsFourFields) {
    Fixture f;
    auto& d = *f.dlg;
    auto path =
        std::filesystem::temp_directory_path() / ("frm_methods_" + std::to_string(::getpid()) + ".ngs");
    {
        // The .ngs file is INI-style with CRLF line ends. Observation-noise type 3 is the mixture,
        // whose four parameters occupy EditParmON[2] to [5].
        std::ofstream out(path, std::ios::binary);
        out << "[Non-Gaussian Smoother]\r\nNumber of Intervals=250\r\nType of Observation Noise=3\r\n"
               "Parameter 2 for Observation Noise=2\r\nParameter 3 for Observation Noise=0.1\r\n"
               "Parameter 4 for Observation Noise=5\r\nParameter 5 for Observation Noise=9\r\n";
    }
    d.LoadNGModelPrm(path.string());
    std::filesystem::remove(path);
    // The non-Gaussian method is chosen after loading, so the loaded values must already sit in
    // the hidden fields.
    Click(d.RadioGroupMethod->Buttons[5]);
    EXPECT_EQ(d.ComboBoxFuncObservedNoise->currentIndex(), 3);
    EXPECT_EQ(d.EditNumIntervals->text(), QString("250"));
    const char* texts[] = {"2", "0.1", "5", "9"};
    const char* labels[] = {"正常値の分散:", "異常値の発生確率:", "異常値の平均:", "異常値の分散:"};
    for (int i = 2; i <= 5; ++i) {
        EXPECT_TRUE(d.EditParmON[i]->isVisibleTo(&d)) << i;
        EXPECT_EQ(d.EditParmON[i]->text(), QString(texts[i - 2]));
        EXPECT_EQ(d.LabelParmON[i]->text(), QString(labels[i - 2]));
    }
    EXPECT_FALSE(d.EditParmON[6]->isVisibleTo(&d));
    EXPECT_FALSE(d.EditParmON[7]->isVisibleTo(&d));

    // Switching to Pearson shows the observation scale σ2 and b; an empty b gets 1.
    d.ComboBoxFuncObservedNoise->setCurrentIndex(1);
    // Pearson hides the mixture fields and shows EditParmON[6] and [7]; [7] was empty after the
    // load and is given 1.
    EXPECT_TRUE(d.EditParmON[6]->isVisibleTo(&d));
    EXPECT_EQ(d.LabelParmON[6]->text(), QString("σ2："));
    EXPECT_EQ(d.EditParmON[7]->text(), QString("1"));
    EXPECT_FALSE(d.EditParmON[2]->isVisibleTo(&d));

    // A bad file is reported, not raised.
    d.LoadNGModelPrm("/nonexistent/dir/x.ngs");
    d.SaveNGModelPrm("/nonexistent/dir/x.ngs");
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].type, core::MsgType::Error);
}

TEST(TFrmMethodMenu, InitialFillsFilterPeriods) {
    Fixture f;
    auto& d = *f.dlg;
    // Initial fills the filter periods; here the high-pass period equals the fixture's 600
    // samples.
    d.Initial();
    EXPECT_EQ(d.EditLowPass->text(), QString("1"));
    EXPECT_EQ(d.EditHighPass->text(), QString("600"));
    EXPECT_EQ(d.Settings().Filter.LowPassPeriod.Text(), "1");
}

TEST(TFrmMethodMenu, TypedFieldsReachTheSmoothingServiceAsNumbers) {
    Fixture f;
    auto& d = *f.dlg;
    // The service reads the dialog's settings through Engine(), so every Show* below changes what
    // SetSmoothingParameters(600) converts.
    smoothing::SmoothingService svc(f.sdf, &d.Engine());
    svc.Prompter = &f.prompter;

    // Fixed-interval smoother with given noise variances and a normal-value range.
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[methods::smFixedInterval]);
        TypeInto(d.EditOrderARModel2, "7");
        Click(d.CheckBoxSystemNoiseVar);
        TypeInto(d.EditTau2_FIS, "0.25");
        Click(d.CheckBoxObservationNoiseVar);
        // "2.5e-1" and "+4" are legal number text; they must arrive as 0.25 and 4.
        TypeInto(d.EditObservationalNoiseVar, "2.5e-1");
        Click(d.RadioGroupSetRange->Buttons[1]);
        TypeInto(d.EditLowerLimit, "-1.5");
        TypeInto(d.EditUpperLimit, "+4");
    });
    d.ShowSmoothing();
    ASSERT_TRUE(svc.SetSmoothingParameters(600));
    const numerics::FixedIntervalSettings& fi = svc.Params.FixedInterval;
    EXPECT_EQ(fi.m, 7);
    EXPECT_FALSE(fi.SystemNoiseFromFit);
    EXPECT_DOUBLE_EQ(fi.Tau2, 0.25);
    EXPECT_FALSE(fi.EstimateR);
    EXPECT_DOUBLE_EQ(fi.R, 0.25);
    EXPECT_EQ(svc.Params.Range.Kind, smoothing::RangeCheck::Limits);
    EXPECT_DOUBLE_EQ(svc.Params.Range.Lower, -1.5);
    EXPECT_DOUBLE_EQ(svc.Params.Range.Upper, 4);

    // Non-Gaussian smoother: the chosen distributions and their parameters.
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[methods::smNonGaussian]);
        TypeInto(d.EditNumIntervals, "300");
        for (int i = 0; i < 2; ++i) // normal to Pearson
            QTest::keyClick(d.ComboBoxFuncSystemNoise, Qt::Key_Down);
        ASSERT_EQ(d.ComboBoxFuncSystemNoise->currentIndex(), 2);
        TypeInto(d.EditParmSN2, "0.05");
        TypeInto(d.EditParmSN3, "1.5");
        for (int i = 0; i < 2; ++i) // Pearson to the mixture
            QTest::keyClick(d.ComboBoxFuncObservedNoise, Qt::Key_Down);
        ASSERT_EQ(d.ComboBoxFuncObservedNoise->currentIndex(), 3);
        TypeInto(d.EditParmON[2], "0.9");
        TypeInto(d.EditParmON[3], "0.05");
        TypeInto(d.EditParmON[4], "2");
        TypeInto(d.EditParmON[5], "4");
        Click(d.RadioGroupSetRange->Buttons[2]);
        TypeInto(d.EditAnomalyThreshold, "2.5");
    });
    d.ShowSmoothing();
    ASSERT_TRUE(svc.SetSmoothingParameters(600));
    const numerics::NonGaussianSettings& ng = svc.Params.NonGaussian;
    // 300 typed intervals become K = 301 in the non-Gaussian settings.
    EXPECT_EQ(ng.K, 301);
    EXPECT_EQ(ng.SystemNoise, 2);
    EXPECT_DOUBLE_EQ(ng.Tau2, 0.05);
    EXPECT_DOUBLE_EQ(ng.Bv, 1.5);
    EXPECT_EQ(ng.ObservationNoise, 3);
    EXPECT_DOUBLE_EQ(ng.Sig2, 0.9);
    EXPECT_DOUBLE_EQ(ng.Bw, 0.05);
    EXPECT_DOUBLE_EQ(ng.Ks, 2);
    EXPECT_DOUBLE_EQ(ng.Delta2, 4);
    EXPECT_EQ(svc.Params.Range.Kind, smoothing::RangeCheck::Score);
    EXPECT_DOUBLE_EQ(svc.Params.Range.ScoreMax, 2.5);

    // Bayesian spline: sections and intervals become the spline's counts.
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[methods::smBayesSpline]);
        TypeInto(d.EditK_CalSect, "2");
        TypeInto(d.EditNumDiv, "40");
        TypeInto(d.EditOutlinerBayesSpline, "3.5");
        TypeInto(d.EditRep_BS, "3");
        Click(d.RadioGroupLocationScale->Buttons[0]);
        Click(d.RadioGroupSetRange->Buttons[0]);
    });
    d.ShowSmoothing();
    ASSERT_TRUE(svc.SetSmoothingParameters(600));
    const numerics::BayesSettings& b = svc.Params.Bayes;
    // 600 samples over 2·2+1 = 5 steps give Ndiv = 120; NumDiv keeps the typed 40.
    EXPECT_EQ(b.Ndiv, 120); // 600 samples over 2·2+1 steps
    EXPECT_EQ(b.NumDiv, 40);
    EXPECT_DOUBLE_EQ(b.SigMax, 3.5);
    EXPECT_EQ(b.RepMax, 3);
    EXPECT_FALSE(b.MedianMADScale);
    EXPECT_EQ(svc.Params.Range.Kind, smoothing::RangeCheck::None);

    // A field that is no number refuses the settings without a message; an
    // upside-down range refuses them with its message.
    WhileShown(d, [&] { TypeInto(d.EditRep_BS, "3x"); });
    d.ShowSmoothing();
    EXPECT_FALSE(svc.SetSmoothingParameters(600));
    EXPECT_EQ(svc.LastFailure, smoothing::Failure::Settings);
    EXPECT_TRUE(f.prompter.shown.empty());
    WhileShown(d, [&] {
        TypeInto(d.EditRep_BS, "3");
        Click(d.RadioGroupSetRange->Buttons[1]);
        // Lower 5 above upper 4 is refused with kRangeSettingError as the single message.
        TypeInto(d.EditLowerLimit, "5");
        TypeInto(d.EditUpperLimit, "4");
    });
    d.ShowSmoothing();
    EXPECT_FALSE(svc.SetSmoothingParameters(600));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, smoothing::kRangeSettingError);
}

// What a user types and confirms with Enter is what the routines compute
// with, as numbers; the field keeps the text as typed, and so does the
// ".ngs" file written from it.
TEST(TFrmMethodMenu, NumbersTypedWithEnterReachTheRoutines) {
    Fixture f;
    auto& d = *f.dlg;
    const auto& s = d.Settings();
    smoothing::SmoothingService svc(f.sdf, &d.Engine());
    // core::MissingValue marks the gaps that interpolation may fill and the averages must step
    // over.
    const double M = core::MissingValue;
    std::vector<double> wave(120);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::sin(0.2 * static_cast<double>(i)) + (i % 7 == 3 ? 0.5 : 0.0);
    const int n = static_cast<int>(wave.size());

    // Interpolation: the order and the longest gap filled.
    bool closed = false;
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[methods::smLagrange]);
        // The leading zero checks that the value (3) and the kept text ("03") are separate.
        TypeInto(d.EditDimLagrange, "03");
        TypeInto(d.EditMaxInterpolate, "2");
        // Enter in the last field closes the dialog, as the closed flag confirms.
        QTest::keyClick(d.EditMaxInterpolate, Qt::Key_Return);
        closed = !d.isVisible();
    });
    d.ShowSmoothing();
    EXPECT_TRUE(closed);
    EXPECT_EQ(s.Lagrange.Order.Value(), 3);
    EXPECT_EQ(s.Lagrange.Order.Text(), "03");
    std::vector<double> gaps = wave;
    // A gap of 2 is within MaxInterpolate = 2 and is filled; the 3-sample gap at 40 to 42 exceeds
    // it and stays missing.
    gaps[10] = gaps[11] = M;            // filled
    gaps[40] = gaps[41] = gaps[42] = M; // longer than 2: stays
    // The reference settings must match everything the dialog holds, including MaxExtrapolate,
    // which is not typed here, or the two vectors would differ.
    numerics::LagrangeSettings lagrange;
    lagrange.N = 3;
    lagrange.MaxInterpolate = 2;
    lagrange.MaxExtrapolate = 1;
    std::vector<double> want = gaps;
    numerics::Lagrange(lagrange, n, want);
    std::vector<double> got = gaps;
    EXPECT_EQ(svc.Lagrange(n, got), numerics::lgDone);
    EXPECT_EQ(got, want);
    EXPECT_NE(got[10], M);
    EXPECT_EQ(got[41], M);

    // Moving average: width and the share of present points a window needs.
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[methods::smMovingAverage]);
        Click(d.RadioButtonBoxAverage);
        TypeInto(d.EditNumPointsMA, "5");
        TypeInto(d.EditMAPercent, "80.0");
        QTest::keyClick(d.EditMAPercent, Qt::Key_Return);
    });
    d.ShowSmoothing();
    EXPECT_EQ(s.MovingAverage.Percent.Text(), "80.0");
    // Width 5 with at least 80 % of points present, compared with a direct box-average call on the
    // same gapped data.
    numerics::MovingAverageSettings average;
    average.Kind = numerics::maSMA;
    average.NumPoints = 5;
    average.MAPercent = 80;
    want = gaps;
    ASSERT_TRUE(numerics::MovingAverage(average, n, want));
    got = gaps;
    ASSERT_TRUE(svc.MovingAverage(n, got));
    EXPECT_EQ(got, want);

    // Anomaly score by the discounting AR model.
    WhileShown(d, [&] {
        // The discounting rate is typed as "0.10": the text is kept, while the score routine
        // receives 0.1.
        Click(d.RadioGroupOutlierMethod->Buttons[methods::amChangeFinder]);
        TypeInto(d.EditDiscountingParameter, "0.10");
        TypeInto(d.EditARdim, "4");
        QTest::keyClick(d.EditARdim, Qt::Key_Return);
    });
    d.ShowOutlier();
    EXPECT_EQ(s.Anomaly.DiscountingRate.Text(), "0.10");
    numerics::OutlierSettings score;
    score.Method = numerics::omChangeFinder;
    score.DiscountingRate = 0.1;
    score.ARdim = 4;
    std::vector<double> wantScore(wave.size()), gotScore(wave.size());
    ASSERT_TRUE(numerics::ExecOutlier(score, n, wave, wantScore));
    ASSERT_TRUE(svc.ExecOutlier(n, wave, gotScore));
    EXPECT_EQ(gotScore, wantScore);

    // Trend of the given order.
    WhileShown(d, [&] {
        Click(d.RadioGroupTrend->Buttons[methods::orGiven]);
        TypeInto(d.EditOrder, "2");
        QTest::keyClick(d.EditOrder, Qt::Key_Return);
    });
    d.ShowTrend();
    // RemoveTrend2 takes the order from the settings; it must match RemoveTrend called with the
    // order 2 given directly.
    EXPECT_EQ(methods::TrendOrder(s.Trend), 2);
    want = wave;
    ASSERT_TRUE(d.RemoveTrend(n, 2, false, want));
    got = wave;
    ASSERT_TRUE(d.RemoveTrend2(n, got));
    EXPECT_EQ(got, want);

    // Prediction: order, lag and the range of valid explanatory values.
    WhileShown(d, [&] {
        TypeInto(d.EditOrderPrediction, "2");
        TypeInto(d.EditStartNo, "3");
        Click(d.CheckBoxSetRangePrediction);
        TypeInto(d.EditXmin, "-1.0");
        // "1e1" is read as 10 while the text "1e1" is kept.
        TypeInto(d.EditXmax, "1e1");
        QTest::keyClick(d.EditXmax, Qt::Key_Return);
    });
    d.ShowRegression();
    EXPECT_EQ(s.Prediction.Order.Value(), 2);
    EXPECT_EQ(s.Prediction.StartNo.Value(), 3);
    EXPECT_TRUE(s.Prediction.LimitRange);
    EXPECT_DOUBLE_EQ(s.Prediction.Xmin.Value(), -1);
    EXPECT_DOUBLE_EQ(s.Prediction.Xmax.Value(), 10);
    EXPECT_EQ(s.Prediction.Xmax.Text(), "1e1");

    // A system-noise variance typed as "0.10": the smoother gets 0.1, the
    // file keeps "0.10".
    WhileShown(d, [&] {
        Click(d.RadioGroupMethod->Buttons[methods::smNonGaussian]);
        TypeInto(d.EditParmSN2, "0.10");
        QTest::keyClick(d.EditParmSN2, Qt::Key_Return);
    });
    d.ShowSmoothing();
    // Tau2 is read as 0.1, yet SaveNGModelPrm writes the field text, so the file keeps "0.10".
    ASSERT_TRUE(svc.SetSmoothingParameters(n));
    EXPECT_DOUBLE_EQ(svc.Params.NonGaussian.Tau2, 0.1);
    const auto path =
        std::filesystem::temp_directory_path() / ("frm_typed_" + std::to_string(::getpid()) + ".ngs");
    d.SaveNGModelPrm(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // The entry is searched for with its CRLF on both sides, so it matches a whole line.
    EXPECT_NE(file.find("\r\nParameter 2 for System Noise=0.10\r\n"), std::string::npos) << file;
    EXPECT_TRUE(f.prompter.shown.empty());
}
