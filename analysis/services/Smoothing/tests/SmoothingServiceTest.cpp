// The smoothing service without windows: settings, range step, the
// interpolation codes, the report, and the jobs on a shown channel.
#include "analysis/services/Smoothing/SmoothingService.h"

#include "analysis/main/Channels.h"
#include "analysis/main/ShownSeriesOf.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The missing-value marker, written M so expected series stay short.
constexpr double M = core::MissingValue;
using smoothing::Failure;

// The channel list needs a chart sink; this one ignores every call, so the tests run without
// windows.
class NoChart : public velmora::ChartSink {
  public:
    void SetCurveCount(int) override {}
    void UpdateCurve(int, const velmora::TLineSeries&) override {}
    void SetVerticalAxisTitles(const std::string&, const std::string&) override {}
    void Replot() override {}
};

// Members are built in declaration order, and each is built from those above it: the prompter
// before the menu, sdf before the channels, series and service.
struct Service : ::testing::Test {
    core::ScriptedPrompter prompter;
    methods::MethodMenu menu{prompter};
    core::SDFdata sdf;
    NoChart chart;
    velmora::ChannelList channels{sdf, chart};
    velmora::ShownSeriesOf shown{sdf, channels, {}};
    smoothing::SmoothingService svc{sdf, &menu};
    methods::MethodSettings& s = menu.Settings;
    std::vector<std::string> memos;

    // One channel of 20 raw samples 0..19 with A = 0.5 and B = 2, so the physical value at i is 2
    // + 0.5·i, e.g. 4.5 at i = 5. Prompter stays unset, so the service is silent unless a test
    // sets it.
    void SetUp() override {
        svc.Shown = &shown;
        svc.Results = &channels;
        svc.ShowMemo = [this](const std::string& caption, const std::string&, const std::string& text,
                              const std::string&) { memos.push_back(caption + "|" + text); };
        velmora::TSeriesPropTable looks;
        velmora::SetDefaultSeriesProps(looks);
        channels.SeedLooks(looks);
        sdf.Nch = 1;
        sdf.NS = 20;
        sdf.DT = 1;
        sdf.SampInterUnit = 2;
        sdf.SamplingInterval = 1;
        sdf.ChItem[0] = "Level";
        sdf.ChScale[0] = "m";
        sdf.A[0] = 0.5f;
        sdf.B[0] = 2.0f;
        sdf.DataInt.assign(1, std::vector<int16_t>(20));
        for (int i = 0; i < 20; ++i)
            sdf.DataInt[0][static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
        channels.TakeFileChannels(0);
        channels.AssignDefaultAxes();
    }
};

// Limits −3..3 remove −4 and 5 (two outliers). With the one missing input value, three values are
// left unfilled, and a 1-point average leaves 0 as it is.
TEST_F(Service, RangeStepCountsRemovedValuesAndTheReportKeepsItsLabels) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.Kind = methods::maSMA;
    s.MovingAverage.NumPoints = 1;
    s.Range.Kind = methods::rgLimits;
    ASSERT_TRUE(svc.SetSmoothingParameters(4));
    std::vector<double> d{-4, 0, 5, M};
    svc.Prompter = &prompter; // as while the dialog runs
    ASSERT_TRUE(svc.ExecSmoothing(4, d));
    EXPECT_EQ(d, (std::vector<double>{M, 0, M, M}));
    EXPECT_EQ(svc.LastReport, "移動平均\r\nデータ総数：4　欠測数：1　外れ値の個数：2　未補完データ数:3\r\n");
    ASSERT_EQ(memos.size(), 1u);
    // The memo's caption is the report caption, and its text is the full report.
    EXPECT_EQ(memos[0], "計算結果|" + svc.LastReport);
}

// The same refusal is silent without a prompter and shows one message with it; a bound that is no
// number fails as Settings.
TEST_F(Service, UpsideDownRangeAndBadNumbersAreRefused) {
    s.Method = methods::smMovingAverage;
    s.Range.Kind = methods::rgLimits;
    s.Range.Lower = 3;
    s.Range.Upper = -3;
    EXPECT_FALSE(svc.SetSmoothingParameters(10));
    EXPECT_TRUE(prompter.shown.empty()); // silent as a service
    svc.Prompter = &prompter;
    EXPECT_FALSE(svc.SetSmoothingParameters(10));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kRangeSettingError);
    s.Range.Lower = methods::RealSetting::FromText("x");
    EXPECT_FALSE(svc.SetSmoothingParameters(10));
    EXPECT_EQ(svc.LastFailure, Failure::Settings);
}

// The median and MAD score flags 100 against 1..4. A method value outside the enum makes the range
// step fail before any smoothing.
TEST_F(Service, ScoreThresholdRemovesOutliersBeforeSmoothing) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.NumPoints = 1;
    s.Range.Kind = methods::rgScore;
    s.Anomaly.Method = methods::amMedianMAD;
    ASSERT_TRUE(svc.SetSmoothingParameters(5));
    std::vector<double> d{1, 2, 3, 4, 100};
    ASSERT_TRUE(svc.ExecSmoothing(5, d));
    EXPECT_EQ(d, (std::vector<double>{1, 2, 3, 4, M}));
    s.Anomaly.Method = static_cast<methods::AnomalyMethod>(5); // no method: the step fails
    std::vector<double> e{1, 2, 3};
    EXPECT_FALSE(svc.ExecSmoothing(3, e));
    EXPECT_EQ(svc.LastFailure, Failure::RangeStep);
}

// No missing value gives NothingToFill, shown as a warning only with a prompter; a run of five
// missing values gives CannotInterpolate, and one gap on a straight line fills to exactly 3.
TEST_F(Service, InterpolationTellsWhyItDidNothing) {
    s.Method = methods::smLagrange;
    s.Lagrange.Order = 3;
    ASSERT_TRUE(svc.SetSmoothingParameters(5));
    std::vector<double> full{1, 2, 3, 4, 5};
    EXPECT_FALSE(svc.ExecSmoothing(5, full));
    EXPECT_EQ(svc.LastFailure, Failure::NothingToFill);
    EXPECT_TRUE(prompter.shown.empty());
    svc.Prompter = &prompter;
    EXPECT_FALSE(svc.ExecSmoothing(5, full));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kNothingToFill);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
    std::vector<double> longGap{1, 2, 3, M, M, M, M, M, 9, 10};
    EXPECT_FALSE(svc.ExecSmoothing(10, longGap));
    EXPECT_EQ(svc.LastFailure, Failure::CannotInterpolate);
    std::vector<double> d{1, 2, M, 4, 5};
    EXPECT_TRUE(svc.ExecSmoothing(5, d));
    EXPECT_NEAR(d[2], 3, 1e-12);
}

// An empty slot fails as NotAvailable; once the slot is filled, its report block ends LastReport.
TEST_F(Service, MethodsWithoutRoutineFailAndFilledEntriesRun) {
    s.Method = methods::smFixedInterval;
    ASSERT_TRUE(svc.SetSmoothingParameters(3));
    std::vector<double> d{1, 2, 3};
    EXPECT_FALSE(svc.ExecSmoothing(3, d));
    EXPECT_EQ(svc.LastFailure, Failure::NotAvailable);
    svc.MethodRoutines[methods::smFixedInterval] = [](smoothing::SmoothingService&, int NS,
                                                      std::span<double> v, std::string& report) {
        for (int i = 0; i < NS; ++i)
            v[static_cast<std::size_t>(i)] = 0;
        report = "ARモデルの次数：1";
        return true;
    };
    EXPECT_TRUE(svc.ExecSmoothing(3, d));
    EXPECT_EQ(svc.LastReport.substr(svc.LastReport.size() - std::string("ARモデルの次数：1").size()),
              "ARモデルの次数：1");
}

// A moving average of a straight line gives the line back; the result keeps the source's name,
// unit and scale.
TEST_F(Service, SmoothingJobKeepsTheSourceScale) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.Kind = methods::maSMA;
    const auto r = svc.RunJob(smoothing::prSmoothing, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Name, "Level(SMA)");
    EXPECT_EQ(r.Unit, "m");
    EXPECT_DOUBLE_EQ(r.A, 0.5);
    EXPECT_DOUBLE_EQ(r.B, 2.0);
    EXPECT_DOUBLE_EQ(svc.y[5], 4.5); // 2 + 0.5·5, a straight line
    EXPECT_DOUBLE_EQ(svc.x[5], 5.0);
    EXPECT_EQ(svc.Ne, 20);
}

// A constant series scores zero everywhere, so max = min and the scale falls back to A = 1, B = 0.
// In the second check, max 1 and min −3 give A = 4/60000 and B = (1 − 3)/2 = −1, with M skipped.
TEST_F(Service, ScoreJobGetsAFiniteScaleAlsoWhenAllScoresAreZero) {
    for (auto& v : sdf.DataInt[0])
        v = 7;
    s.Anomaly.Method = methods::amZScore;
    const auto r = svc.RunJob(smoothing::prOutlier, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Name, "Anomaly_Level");
    EXPECT_EQ(r.Unit, "");
    EXPECT_DOUBLE_EQ(r.A, 1);
    EXPECT_DOUBLE_EQ(r.B, 0);
    double A = 0, B = 0;
    std::vector<double> y{-3, M, 1};
    ASSERT_TRUE(smoothing::ScaleOfResult(y, A, B));
    EXPECT_DOUBLE_EQ(A, 4.0 / 60000);
    EXPECT_DOUBLE_EQ(B, -1);
}

// With no derivative routine plugged, the job fails with the fatal box; one present value is too
// little for a trend; an all-missing channel leaves a score result with nothing present.
TEST_F(Service, FailedAndEmptyJobsSayWhy) {
    svc.Prompter = &prompter;
    // derivative routine not built: the fatal box
    EXPECT_FALSE(svc.RunJob(smoothing::prDifferential, 0).ok);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kFatalError);
    // a trend of one present value
    for (auto& v : sdf.DataInt[0])
        v = core::ErrCode;
    sdf.DataInt[0][3] = 5;
    prompter.shown.clear();
    EXPECT_FALSE(svc.RunJob(smoothing::prTrend, 0).ok);
    ASSERT_GE(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kNoObservedData);
    // a score job whose result holds nothing present
    for (auto& v : sdf.DataInt[0])
        v = core::ErrCode;
    prompter.shown.clear();
    EXPECT_FALSE(svc.RunJob(smoothing::prOutlier, 0).ok);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kNoValidResult);
}

// A given order 1 makes every step of y equal; the raw 90 at index 7 pulls the line above where
// the straight series would put it.
TEST_F(Service, TrendJobReplacesTheSeriesByItsLineWithTheSourceScale) {
    s.Trend.Rule = methods::orGiven;
    s.Trend.Order = 1;
    sdf.DataInt[0][7] = 90; // off the line, pulls the fit up a little
    const auto r = svc.RunJob(smoothing::prTrend, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Name, "Level(trend)");
    EXPECT_DOUBLE_EQ(r.A, 0.5);
    const double slope = svc.y[11] - svc.y[10];
    for (int i = 1; i < 20; ++i)
        EXPECT_NEAR(svc.y[i] - svc.y[i - 1], slope, 1e-9) << i;
    EXPECT_GT(svc.y[7], 2 + 0.5 * 7 - 10);
}

// A highest period of 1 s at 1 s sampling leaves an empty band and fails as Settings; 10 s gives
// indices 2 and 10 for these 20 samples.
TEST_F(Service, EmptyFilterBandIsRefused) {
    s.Method = methods::smDigitalFilter;
    s.Filter.HighPass = true;
    s.Filter.HighPassPeriod = 1; // longest period 1 s at 1 s sampling: above the low-pass index
    EXPECT_FALSE(svc.SetSmoothingParameters(20));
    EXPECT_EQ(svc.LastFailure, Failure::Settings);
    s.Filter.HighPassPeriod = 10;
    EXPECT_TRUE(svc.SetSmoothingParameters(20));
    EXPECT_EQ(svc.Params.Nhigh, 2);
    EXPECT_EQ(svc.Params.Nlow, 10);
}

// The cut counts characters, not bytes, and only the time unit has "sec" shortened, so the
// full-width letters inside the unit stay.
TEST(DerivativeUnit, CutsToNineCharactersAndShortensSeconds) {
    EXPECT_EQ(smoothing::DerivativeUnit("m", "sec"), "m/s");
    EXPECT_EQ(smoothing::DerivativeUnit("abcdefghijk", "msec"), "abcdefghi/ms");
    EXPECT_EQ(smoothing::DerivativeUnit("ｍ／ｓｅｃａｂｃｄｅ", "min"), "ｍ／ｓｅｃａｂｃｄ/min");
}

} // namespace
