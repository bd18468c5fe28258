// Methods 4 and 5 through the smoothing service: the AR fit by the method
// settings' regression, the passes, the reports and the messages, the
// non-Gaussian settings and their refusals.
#include "analysis/services/Smoothing/StateSpaceMethods.h"

#include "analysis/numerics/FixedIntervalSmoother.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double M = core::MissingValue;

// The series of fixed_interval_reference.py: three waves, gaps at 10-12, 30 and 45-47.
std::vector<double> ReferenceSeries() {
    // Sixty samples of three sinusoids around a level of 2.
    std::vector<double> d(60);
    for (int i = 0; i < 60; ++i)
        d[static_cast<std::size_t>(i)] =
            2 + std::sin(0.3 * i) + 0.5 * std::sin(1.7 * i + 0.4) + 0.3 * std::cos(5.1 * i);
    // Seven samples are blanked, the missing count that the report line is checked against.
    for (int i : {10, 11, 12, 30, 45, 46, 47})
        d[static_cast<std::size_t>(i)] = M;
    return d;
}

struct StateSpace : ::testing::Test {
    // The service's Prompter starts unset, so messages reach this prompter only after a test
    // assigns it.
    core::ScriptedPrompter prompter; // the dialog's, lent while it runs
    core::ScriptedPrompter always;   // the program's, for service callers
    methods::MethodMenu menu{prompter};
    core::SDFdata sdf;
    smoothing::SmoothingService svc{sdf, &menu};
    methods::MethodSettings& s = menu.Settings;

    // The always prompter is handed to the state-space plug-in. The non-Gaussian refusals reach it
    // even while no dialog prompter is set, whereas the fixed-interval failures stay silent then.
    void SetUp() override { smoothing::PlugStateSpaceSmoothers(svc, &always); }
};

TEST_F(StateSpace, FixedIntervalOrderThreeMatchesTheReference) {
    s.Method = methods::smFixedInterval;
    // Without the given-order rule, the AR order would come from the regression's own choice
    // rather than from AROrder.
    s.Prediction.Rule = methods::orGiven; // the given order, as the reference fits it
    s.FixedInterval.AROrder = 3;
    std::vector<double> d = ReferenceSeries();
    ASSERT_TRUE(svc.SetSmoothingParameters(60));
    EXPECT_EQ(svc.Params.FixedInterval.m, 3);
    // The observation noise variance is estimated unless the settings turn that off, as the next
    // test does.
    EXPECT_TRUE(svc.Params.FixedInterval.EstimateR);
    ASSERT_TRUE(svc.ExecSmoothing(60, d));
    const std::vector<double> expected{
        2.7518592724352873, 2.6448673599463381, 2.1678994402584895, 2.3293146895225636, 2.9487825376265837,
        2.9839263608940128, 2.5342981497256316, 2.4556782212812509, 2.5633569558498661, 2.2660230532779537,
        1.9496572637114644, 1.9820290452110749, 1.8164593852810758, 1.2492229342408425, 1.1139484893483607,
        1.5528636927651698, 1.5998134032382036, 1.1949137719016338, 1.2600021067917735, 1.7298213456503899,
        1.858764599389749,  1.8978380445502085, 2.3216049792090137, 2.5632373174292513, 2.3080100910571142,
        2.3611441480297102, 2.9052514473420818, 2.9615755232494081, 2.3787351787541304, 2.1035458299973824,
        2.2634908089449834, 2.1688901436765153, 1.7908239174392522, 1.6951669512535359, 1.6113218503773932,
        1.2082316820315391, 1.1228728658051215, 1.5607542465855122, 1.6372369929678032, 1.2267338623259711,
        1.3050710779029067, 1.9218302225421775, 2.1717999193454856, 2.076370769251894,  2.2148252562955628,
        2.3077869013340888, 2.1501075206778495, 2.2950796709623744, 2.815161344461762,  2.7624592214446677,
        2.0872328921838186, 1.8972234745848493, 2.2812058287874426, 2.1610091583697555, 1.4995312744327118,
        1.2696862280073959, 1.4640214826037568, 1.3744274938332304, 1.164299175111168,  1.3049238345836942};
    // Every smoothed value, gaps included, must match the reference to 1e-9.
    for (std::size_t i = 0; i < d.size(); ++i)
        EXPECT_NEAR(d[i], expected[i], 1e-9) << i;
    // The noise variances of the run are kept in LastRun and also printed, rounded, in the report.
    EXPECT_NEAR(svc.LastRun.Tau2, 0.16902524454487006, 1e-12);
    EXPECT_NEAR(svc.LastRun.Sig2, 0.62865773873517017, 1e-10);
    const std::string& r = svc.LastReport;
    EXPECT_NE(r.find("固定区間平滑化\r\nデータ総数：60　欠測数：7　外れ値の個数：0　未補完データ数:0\r\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("ARモデルの次数：3\r\nシステムノイズ分散：0.16903\r\n観測ノイズ分散の推定値：0.62866\r\n"
                     "残差分散：0.099469\r\nAIC：124.98"),
              std::string::npos)
        << r;
    // The last six characters are the AIC value itself, so nothing may follow it.
    EXPECT_EQ(r.substr(r.size() - 6), "124.98"); // the block ends without a line break
}

TEST_F(StateSpace, FixedIntervalFailuresSpeakOnlyWhileTheDialogRuns) {
    s.Method = methods::smFixedInterval;
    // An AR order of 51 does not fit a series of 60 samples with 7 of them missing.
    s.FixedInterval.AROrder = 51;
    std::vector<double> d = ReferenceSeries();
    const std::vector<double> before = d;
    ASSERT_TRUE(svc.SetSmoothingParameters(60));
    // With no dialog prompter the failure makes no sound: neither prompter records anything.
    EXPECT_FALSE(svc.ExecSmoothing(60, d));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(always.shown.empty());
    svc.Prompter = &prompter;
    EXPECT_FALSE(svc.ExecSmoothing(60, d));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kFixedIntervalError);
    // A failed run leaves the series exactly as it was given.
    EXPECT_EQ(d, before);
    // An order of 0 is refused the same way.
    s.FixedInterval.AROrder = 0;
    ASSERT_TRUE(svc.SetSmoothingParameters(60));
    EXPECT_FALSE(svc.ExecSmoothing(60, d));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, smoothing::kFixedIntervalError);
    // A series too short for the fit: the regression's own box, then the AR message.
    s.FixedInterval.AROrder = 3;
    std::vector<double> shortSeries{1, 2, M, 3};
    ASSERT_TRUE(svc.SetSmoothingParameters(4));
    // The four-sample series fails twice over: first the regression's computation error, then the
    // AR-model message. So the count rises from 2 to 4.
    EXPECT_FALSE(svc.ExecSmoothing(4, shortSeries));
    ASSERT_EQ(prompter.shown.size(), 4u);
    EXPECT_EQ(prompter.shown[2].text, methods::kComputationErrorText);
    EXPECT_EQ(prompter.shown[3].text, smoothing::kArModelError);
}

TEST_F(StateSpace, GivenNoiseVariancesAreUsedAsTheyStand) {
    s.Method = methods::smFixedInterval;
    s.FixedInterval.AROrder = 2;
    s.FixedInterval.SystemNoiseFromFit = false;
    s.FixedInterval.Tau2 = 0.25;
    s.FixedInterval.EstimateObservationNoise = false;
    s.FixedInterval.ObservationNoiseVar = 1;
    // With the fit and the estimate both turned off, Tau2 and R are taken from the settings
    // unchanged.
    ASSERT_TRUE(svc.SetSmoothingParameters(60));
    EXPECT_FALSE(svc.Params.FixedInterval.EstimateR);
    EXPECT_DOUBLE_EQ(svc.Params.FixedInterval.R, 1);
    std::vector<double> d = ReferenceSeries();
    ASSERT_TRUE(svc.ExecSmoothing(60, d));
    EXPECT_DOUBLE_EQ(svc.LastRun.Tau2, 0.25);
    EXPECT_NE(svc.LastReport.find("システムノイズ分散：0.25\r\n"), std::string::npos);
    // Fixed-interval smoothing fills every gap.
    for (double v : d)
        EXPECT_FALSE(core::IsMissing(v));
}

TEST_F(StateSpace, NonGaussianReadsPearsonObservationFromItsOwnFields) {
    s.Method = methods::smNonGaussian;
    s.NonGaussian.Intervals = 200;
    s.NonGaussian.SystemNoiseKind = methods::sysPearson;
    s.NonGaussian.SystemParm2 = 0.05;
    s.NonGaussian.SystemParm3 = 1.5;
    s.NonGaussian.ObservationNoiseKind = methods::obsPearson;
    // The −1 values mark slots that the Pearson observation kind must not read. The checks below
    // show that its variance and shape come from slots 6 and 7.
    s.NonGaussian.ObservationParm[2] = -1; // not the Pearson fields
    s.NonGaussian.ObservationParm[3] = -1;
    s.NonGaussian.ObservationParm[6] = 0.3;
    s.NonGaussian.ObservationParm[7] = 2;
    ASSERT_TRUE(svc.SetSmoothingParameters(60));
    // K is one more than the number of intervals: 200 gives 201.
    EXPECT_EQ(svc.Params.NonGaussian.K, 201);
    EXPECT_EQ(svc.Params.NonGaussian.SystemNoise, 2);
    EXPECT_DOUBLE_EQ(svc.Params.NonGaussian.Tau2, 0.05);
    EXPECT_DOUBLE_EQ(svc.Params.NonGaussian.Bv, 1.5);
    EXPECT_EQ(svc.Params.NonGaussian.ObservationNoise, 1);
    EXPECT_DOUBLE_EQ(svc.Params.NonGaussian.Sig2, 0.3);
    EXPECT_DOUBLE_EQ(svc.Params.NonGaussian.Bw, 2);
    std::vector<double> d = ReferenceSeries();
    svc.Prompter = &prompter;
    // The non-Gaussian run also fills every gap.
    ASSERT_TRUE(svc.ExecSmoothing(60, d));
    for (double v : d)
        EXPECT_FALSE(core::IsMissing(v));
    const std::string& r = svc.LastReport;
    EXPECT_NE(r.find("非ガウス型状態空間モデル\r\n"), std::string::npos);
    EXPECT_NE(r.find("システムノイズ分散：0.05\r\n観測ノイズ分散：0.3\r\n対数尤度："), std::string::npos)
        << r;
}

TEST_F(StateSpace, NonGaussianRefusalsReachServiceCallersToo) {
    s.Method = methods::smNonGaussian;
    s.NonGaussian.ObservationNoiseKind = methods::obsNormal;
    s.NonGaussian.ObservationParm[2] = 1;
    struct Case {
        const char* what;
        int systemKind;
        const char* shape;
        std::vector<double> d;
    };
    // Each case fails only in ExecSmoothing (the parameters are accepted). Each must produce one
    // message on the program's prompter and leave the series untouched.
    const std::vector<Case> cases{
        {"constant series", 0, "1", {2, 2, M, 2}},
        {"nothing present", 0, "1", {M, M, M}},
        {"Pearson shape 1/2", 2, "0.5", {1, 2, 3, 2}},
        {"system kind 3", 3, "1", {1, 2, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        always.shown.clear();
        // The integer is cast straight to the system-noise enum. Case 3 checks that a kind beyond
        // the accepted ones is refused.
        s.NonGaussian.SystemNoiseKind = static_cast<methods::SystemNoise>(c.systemKind);
        s.NonGaussian.SystemParm3 = methods::RealSetting::FromText(c.shape);
        std::vector<double> d = c.d;
        const int n = static_cast<int>(d.size());
        ASSERT_TRUE(svc.SetSmoothingParameters(n));
        EXPECT_FALSE(svc.ExecSmoothing(n, d));
        ASSERT_EQ(always.shown.size(), 1u);
        EXPECT_EQ(always.shown[0].text, smoothing::kNonGaussianError);
        EXPECT_EQ(d, c.d);
    }
    // While the dialog runs, the dialog's prompter says it.
    always.shown.clear();
    s.NonGaussian.SystemNoiseKind = methods::sysNormal;
    svc.Prompter = &prompter;
    std::vector<double> flat{5, 5, 5};
    ASSERT_TRUE(svc.SetSmoothingParameters(3));
    EXPECT_FALSE(svc.ExecSmoothing(3, flat));
    EXPECT_TRUE(always.shown.empty());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kNonGaussianError);
}

TEST_F(StateSpace, NonPositiveNoiseVariancesAreRefusedWhenRead) {
    s.Method = methods::smNonGaussian;
    s.NonGaussian.SystemParm2 = 0;
    svc.Prompter = &prompter;
    // A non-positive system variance is refused when the parameters are read, before any run.
    EXPECT_FALSE(svc.SetSmoothingParameters(10));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "システムノイズの分散が非正値です。\n正の値に設定して下さい。");
    s.NonGaussian.SystemParm2 = 0.1;
    s.NonGaussian.ObservationNoiseKind = methods::obsPearson;
    // Slot 6 is read as the Pearson observation variance, so −2 is refused.
    s.NonGaussian.ObservationParm[6] = -2;
    s.NonGaussian.ObservationParm[7] = 1;
    EXPECT_FALSE(svc.SetSmoothingParameters(10));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "観測ノイズの分散が非正値です。\n正の値に設定して下さい。");
    s.NonGaussian.ObservationNoiseKind =
        methods::obsDoubleExponential; // double exponential reads no variance
    // After the switch, slot 6 still holds −2, yet the parameters are accepted.
    EXPECT_TRUE(svc.SetSmoothingParameters(10));
}

} // namespace
