// The spline, filter, derivative and prediction entries of the smoothing
// service with the live method settings, without windows.
#include "analysis/services/Smoothing/SplineFilterJobs.h"

#include "analysis/main/Channels.h"
#include "analysis/main/ShownSeriesOf.h"
#include "analysis/numerics/BayesSpline.h"
#include "analysis/numerics/Differential.h"
#include "analysis/numerics/FourierFilter.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Shorthand for the missing marker: it seeds buffers before StoreData fills them and plants the
// gaps that the jobs must refuse.
constexpr double M = core::MissingValue;
// Turns a signed loop index into a vector subscript, so indexing needs no implicit sign
// conversion.
std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// Every call does nothing, so the channel list can be built and updated without any chart behind
// it.
class NoChart : public velmora::ChartSink {
  public:
    void SetCurveCount(int) override {}
    void UpdateCurve(int, const velmora::TLineSeries&) override {}
    void SetVerticalAxisTitles(const std::string&, const std::string&) override {}
    void Replot() override {}
};

// Two channels of 100 samples at 1 s: "Level" (m, a smooth wave) and "Wind"
// (m/s, the explanatory series).
struct Jobs : ::testing::Test {
    // Members are built in declaration order, so the prompter, menu, data and chart already exist
    // when the channel list, the shown-series view and the service take references to them. Moving
    // one above what it uses would hand it an unbuilt object.
    core::ScriptedPrompter prompter;
    methods::MethodMenu menu{prompter};
    core::SDFdata sdf;
    NoChart chart;
    velmora::ChannelList channels{sdf, chart};
    velmora::ShownSeriesOf shown{sdf, channels, {}};
    smoothing::SmoothingService svc{sdf, &menu};
    // Tests change the method through this reference, and the service reads the same menu it was
    // given, so nothing has to be copied across.
    methods::MethodSettings& s = menu.Settings;
    // Each memo from the service or the menu is kept as caption, a bar, then text, so a test can
    // count the memos and check how they begin.
    std::vector<std::string> memos;
    static constexpr int kNS = 100;

    void SetUp() override {
        // The spline and filter jobs are plugged in before the service is wired to the view, the
        // results and the memo sink.
        smoothing::PlugSplineAndFilters(svc);
        svc.Shown = &shown;
        svc.Results = &channels;
        // Only the caption and the text are kept; the second and fourth arguments are ignored.
        auto memo = [this](const std::string& caption, const std::string&, const std::string& text,
                           const std::string&) { memos.push_back(caption + "|" + text); };
        svc.ShowMemo = memo;
        menu.ShowMemo = memo;
        velmora::TSeriesPropTable looks;
        velmora::SetDefaultSeriesProps(looks);
        channels.SeedLooks(looks);
        sdf.Nch = 2;
        sdf.NS = kNS;
        sdf.DT = 1;
        sdf.SampInterUnit = 2;
        sdf.SamplingInterval = 1;
        sdf.ChItem[0] = "Level";
        sdf.ChScale[0] = "m";
        sdf.ChItem[1] = "Wind";
        sdf.ChScale[1] = "m/s";
        for (int c = 0; c < 2; ++c) {
            // With a raw amplitude of 300 and a scale of 0.01, Level becomes the 3·sin(0.1 t) wave
            // whose slope the derivative test checks.
            sdf.A[c] = 0.01f;
            sdf.B[c] = 0.0f;
        }
        sdf.DataInt.assign(2, std::vector<int16_t>(kNS));
        for (int i = 0; i < kNS; ++i) {
            sdf.DataInt[0][U(i)] = static_cast<int16_t>(std::lround(300 * std::sin(0.1 * i)));
            // Wind counts run from 0 to 2200 in steps of 100. For example, i = 1 gives 37 % 23 =
            // 14, so 1400 counts, or 14 m/s after scaling, which lies above the 0 to 10 range used
            // in the prediction test.
            sdf.DataInt[1][U(i)] = static_cast<int16_t>(((i * 37) % 23) * 100);
        }
        // Runs only after the sizes, names, scales and raw data are set, so the channels it takes
        // see them.
        channels.TakeFileChannels(0);
        channels.AssignDefaultAxes();
    }

    // Physical values of a display channel.
    std::vector<double> Values(int ich) {
        // Any sample that StoreData does not write stays marked missing. The range 0 to kNS − 1 is
        // inclusive.
        std::vector<double> y(kNS, M);
        channels.StoreData(ich, 0, kNS - 1, y);
        return y;
    }
    std::vector<double> Level() { return Values(0); }
};

// Each case sets the section count from text, reads the parameters, checks the division count the
// service derived, smooths Level and checks the report. The standard-error line and the ABIC line
// must appear only when there is one section.
TEST_F(Jobs, SplineMethodReportsRmsAndAbicOnlyForOneSection) {
    s.Method = methods::smBayesSpline;
    s.Spline.Intervals = 50;
    s.Spline.Fits = 2;
    svc.Prompter = &prompter;
    const struct {
        const char* K;
        int Ndiv;
        bool oneSection;
    } cases[] = {{"1", 33, true}, {"2", 20, false}};
    for (const auto& c : cases) {
        s.Spline.Sections = methods::IntSetting::FromText(c.K);
        ASSERT_TRUE(svc.SetSmoothingParameters(kNS));
        EXPECT_EQ(svc.Params.Bayes.Ndiv, c.Ndiv);
        std::vector<double> d = Level();
        ASSERT_TRUE(svc.ExecSmoothing(kNS, d)) << c.K;
        const std::string& rep = svc.LastReport;
        EXPECT_EQ(rep.rfind("修正ベイズ型スプライン回帰\r\n", 0), 0u);
        EXPECT_NE(rep.find("分割区当たりのデータ数："), std::string::npos);
        EXPECT_NE(rep.find("\r\n　有意点：2.5\r\n　再帰回数：2\r\n　外れ値検出数："), std::string::npos);
        EXPECT_EQ(rep.find("推定値の標準誤差：") != std::string::npos, c.oneSection) << c.K;
        EXPECT_EQ(rep.find("\r\nABIC = ") != std::string::npos, c.oneSection) << c.K;
        // The smoothed value at sample 50 must stay within 0.1 of the raw wave, whose amplitude is
        // 3.
        EXPECT_NEAR(d[50], Level()[50], 0.1);
    }
    // K = 60: no section of 3 samples.
    s.Spline.Sections = 60;
    // The parameters are still accepted here; the refusal comes only from ExecSmoothing.
    ASSERT_TRUE(svc.SetSmoothingParameters(kNS));
    std::vector<double> d = Level();
    EXPECT_FALSE(svc.ExecSmoothing(kNS, d));
}

TEST_F(Jobs, IntervalCountOutsideOneToThreeThousandIsNamedInTheError) {
    s.Method = methods::smBayesSpline;
    svc.Prompter = &prompter;
    // The texts cover empty, non-numeric, zero, negative, above 3000 and fractional input. Each
    // must fail with exactly one message that names the interval field.
    for (const char* text : {"", "abc", "0", "-5", "3001", "2.5"}) {
        s.Spline.Intervals = methods::IntSetting::FromText(text);
        prompter.shown.clear();
        EXPECT_FALSE(svc.SetSmoothingParameters(kNS)) << text;
        ASSERT_EQ(prompter.shown.size(), 1u) << text;
        EXPECT_NE(prompter.shown[0].text.find("分割区当たりの区間数"), std::string::npos);
        // the derivative job reads the same field
        s.Method = methods::smBayesSpline;
        std::vector<double> d = Level();
        // The derivative job gets the service itself as its first argument and must refuse the
        // same bad field.
        EXPECT_FALSE(svc.ExecDifferential(svc, kNS, d));
    }
    // 3000 is the top of the accepted range.
    s.Spline.Intervals = 3000;
    EXPECT_TRUE(svc.SetSmoothingParameters(kNS));
}

TEST_F(Jobs, DigitalFilterAroundATrend) {
    s.Method = methods::smDigitalFilter;
    s.Filter.RemoveTrend = true;
    s.Trend.Rule = methods::orGiven;
    s.Trend.Order = 1;
    std::vector<double> ramp(kNS);
    // A slope of 0.5 per sample, plus a wave of 5 cycles and a smaller one of 30 cycles over the
    // 100 samples, so the 5-cycle wave lies in bin 5 and the 30-cycle wave in bin 30.
    for (int i = 0; i < kNS; ++i)
        ramp[U(i)] = 0.5 * i + std::sin(2 * std::numbers::pi * 5 * i / kNS) +
                     0.2 * std::sin(2 * std::numbers::pi * 30 * i / kNS);
    ASSERT_TRUE(svc.SetSmoothingParameters(kNS));

    // Trend removal alone: the detrended series.
    std::vector<double> d = ramp, expect = ramp;
    // The reference is the menu's own order-1 trend removal. With no band option set, the job must
    // reproduce it to 1e-12.
    ASSERT_TRUE(menu.RemoveTrend(kNS, 1, false, expect));
    ASSERT_TRUE(svc.ExecSmoothing(kNS, d));
    for (int i = 0; i < kNS; ++i)
        EXPECT_NEAR(d[U(i)], expect[U(i)], 1e-12) << i;
    EXPECT_TRUE(svc.LastReport.empty()); // the filter has no report

    // Low-pass of 10 s keeps bins 0 .. 10, the trend comes back.
    s.Filter.RestoreTrend = true;
    s.Filter.LowPass = true;
    s.Filter.LowPassPeriod = 10;
    ASSERT_TRUE(svc.SetSmoothingParameters(kNS));
    EXPECT_EQ(svc.Params.Nlow, 10);
    d = ramp;
    std::vector<double> trend = ramp;
    // The expected result is built by hand in the order the job must follow: take the trend,
    // subtract it, band-pass with the service's own Nhigh and Nlow, then add the trend back. With
    // Nlow at 10, the 30-cycle wave is removed and the 5-cycle wave is kept.
    ASSERT_TRUE(menu.CalTrend(false, 1, false, trend, kNS));
    expect = ramp;
    for (int i = 0; i < kNS; ++i)
        expect[U(i)] -= trend[U(i)];
    ASSERT_TRUE(numerics::BandPassFilter(expect, kNS, svc.Params.Nhigh, svc.Params.Nlow));
    ASSERT_TRUE(svc.ExecSmoothing(kNS, d));
    for (int i = 0; i < kNS; ++i)
        EXPECT_NEAR(d[U(i)], expect[U(i)] + trend[U(i)], 1e-12) << i;

    // Missing values are refused with their message.
    svc.Prompter = &prompter;
    d = ramp;
    d[7] = M;
    EXPECT_FALSE(svc.ExecSmoothing(kNS, d));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kMissingNotAllowed);
}

TEST_F(Jobs, DerivativeBySlopeSplineAndFilter) {
    const std::vector<double> src = Level();
    s.Method = methods::smMovingAverage;
    // 7 and 8 points: half-width 3.
    std::vector<double> m3 = src;
    // The reference slope uses a half-width of 3 and a step of 1.0. Both point counts must give
    // exactly this vector, so an even count of 8 lands on the same half-width as 7.
    ASSERT_TRUE(numerics::Differential2D(3, kNS, m3, 1.0));
    for (const char* points : {"7", "8"}) {
        s.MovingAverage.NumPoints = methods::IntSetting::FromText(points);
        std::vector<double> d = src;
        ASSERT_TRUE(svc.ExecDifferential(svc, kNS, d)) << points;
        EXPECT_EQ(d, m3) << points;
    }
    s.MovingAverage.NumPoints = 2; // m = 0: no slope
    std::vector<double> d = src;
    EXPECT_FALSE(svc.ExecDifferential(svc, kNS, d));

    // Spline: close to the slope of 3 sin(0.1 t).
    s.Method = methods::smBayesSpline;
    // One section of 99 intervals. Only samples 10 to 89 are checked, which keeps the ends out,
    // and the 0.03 tolerance is a tenth of the slope's amplitude of 0.3.
    s.Spline.Sections = 1;
    s.Spline.Intervals = 99;
    d = src;
    ASSERT_TRUE(svc.ExecDifferential(svc, kNS, d));
    for (int i = 10; i < 90; ++i)
        EXPECT_NEAR(d[U(i)], 0.3 * std::cos(0.1 * i), 0.03) << i;

    // Fourier filter: the filter on the series as it is.
    s.Method = methods::smDigitalFilter;
    d = src;
    std::vector<double> f = src;
    ASSERT_TRUE(svc.ExecDifferential(svc, kNS, d));
    // The band 0 to 50 spans every one-sided bin of 100 samples (kNS / 2), which is what the job
    // must use when no filter option is set.
    ASSERT_TRUE(numerics::DigitalDifferentialFilter(f, kNS, 0, 50, 1.0));
    EXPECT_EQ(d, f);
    svc.Prompter = &prompter;
    d[4] = M;
    EXPECT_FALSE(svc.ExecDifferential(svc, kNS, d));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, smoothing::kMissingNotAllowed);

    // The Lagrange method has no derivative job, so the call is refused.
    s.Method = methods::smLagrange;
    d = src;
    EXPECT_FALSE(svc.ExecDifferential(svc, kNS, d));
}

TEST_F(Jobs, DerivativeJobNamesItsResultPerTimeUnit) {
    s.Method = methods::smMovingAverage;
    s.MovingAverage.NumPoints = 5;
    const auto r = svc.RunJob(smoothing::prDifferential, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Name, "(d/dt)Level");
    EXPECT_EQ(r.Unit, "m/s");
    // With 5 points (half-width 2), the first sample has no left neighbours and stays missing.
    EXPECT_TRUE(core::IsMissing(svc.y[0]));
    const std::vector<double> y = Level();
    // This is the least-squares slope over ±2 samples with a step of 1 s: Σ k·(y[i+k] − y[i−k])
    // for k = 1, 2, divided by 2·(1² + 2²) = 10.
    EXPECT_NEAR(svc.y[50], ((y[52] - y[48]) * 2 + (y[51] - y[49])) / 10, 1e-12);
}

// Least squares of y[i] on x[i-1] over the pairs where both are present.
void LaggedLine(const std::vector<double>& x, const std::vector<double>& y, double& c0, double& c1) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    // The loop starts at 1, since y[0] has no earlier x to pair with.
    for (std::size_t i = 1; i < y.size(); ++i) {
        if (core::IsMissing(x[i - 1]) || core::IsMissing(y[i])) continue;
        n += 1;
        sx += x[i - 1];
        sy += y[i];
        sxx += x[i - 1] * x[i - 1];
        sxy += x[i - 1] * y[i];
    }
    // Ordinary least squares: c1 = (nΣxy − ΣxΣy) / (nΣx² − (Σx)²), and c0 comes from the means.
    c1 = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    c0 = (sy - c1 * sx) / n;
}

TEST_F(Jobs, PredictionIsTheLaggedLeastSquaresLine) {
    // Channel 1 (Wind) explains Level with order 1 from the first sample on, so each prediction
    // uses only the previous wind value.
    s.Prediction.Explanatory = 1;
    s.Prediction.Rule = methods::orGiven; // order as given
    s.Prediction.Order = 1;
    s.Prediction.StartNo = 1;
    const std::vector<double> x = Values(1);
    const std::vector<double> y = Level();
    double c0 = 0, c1 = 0;
    LaggedLine(x, y, c0, c1);
    auto r = svc.RunJob(smoothing::prRegression, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Name, "Level(Predicted)");
    EXPECT_EQ(r.Unit, "m");
    // Predictions are compared from i = 1, because sample 0 has no lagged x.
    for (int i = 1; i < kNS; ++i)
        EXPECT_NEAR(svc.y[U(i)], c0 + c1 * x[U(i - 1)], 1e-9) << i;
    ASSERT_EQ(memos.size(), 1u);
    // Exactly one memo is shown, and it begins with the regression caption.
    EXPECT_EQ(memos[0].rfind(methods::kRegressionCaption, 0), 0u);

    // With the range 0 .. 10 the values above 10 are left out.
    s.Prediction.LimitRange = true;
    s.Prediction.Xmin = 0;
    s.Prediction.Xmax = 10;
    std::vector<double> ranged = x;
    int dropped = 0;
    for (double& v : ranged)
        if (v > 10) {
            v = M;
            ++dropped;
        }
    // Guards the check below: without at least one dropped value (such as 14 m/s at i = 1), the
    // range would change nothing.
    ASSERT_GT(dropped, 0);
    LaggedLine(ranged, y, c0, c1);
    r = svc.RunJob(smoothing::prRegression, 0);
    ASSERT_TRUE(r.ok);
    for (int i = 1; i < kNS; ++i)
        if (!core::IsMissing(ranged[U(i - 1)])) {
            EXPECT_NEAR(svc.y[U(i)], c0 + c1 * x[U(i - 1)], 1e-9) << i;
        }

    // A negative explanatory channel makes the whole job fail.
    s.Prediction.Explanatory = -1;
    EXPECT_FALSE(svc.RunJob(smoothing::prRegression, 0).ok);
}

} // namespace
