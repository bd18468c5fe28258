// The spectrum window's arithmetic: defaults, drawn range and smoothing,
// the two drivers with their messages, input checks and the CSV table.
#include "analysis/methods/Spectrum/SpectrumWindow.h"

#include "core/Cp932.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

using namespace spectrum;

namespace {

// n samples of a sine of period 16 samples plus a slower one.
std::vector<double> Wave(int n, double phase = 0) {
    // Sample i is a sine of period 16 samples plus 0.3 times a cosine of period 50. phase shifts
    // only the fast sine, so channels built with different phases differ.
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] =
            std::sin(2 * M_PI * i / 16.0 + phase) + 0.3 * std::cos(2 * M_PI * i / 50.0);
    return v;
}

// Covers samples 0 to n - 1 with step 1, so ND = n. dt becomes DT0, the interval the axes are
// scaled by.
SpectrumSettings Whole(int n, double dt = 0.5) {
    SpectrumSettings s;
    s.NFirst = 0;
    s.NLast = n - 1;
    s.NStep = 1;
    s.DT0 = dt;
    return s;
}

// Channels by name, read as the main window's StoreData would.
struct Source {
    std::vector<std::string> items;
    std::vector<std::vector<double>> data;
    ReadChannel Reader() const {
        // at() throws for a channel index past data, so items may hold more names than data only
        // when those channels are never read.
        return [this](int ich, std::vector<double>& v) { v = data.at(static_cast<std::size_t>(ich)); };
    }
};

// Leaves the data as it is and reports success, so no channel is skipped for its trend.
const TrendRemover kNoTrend = [](int, std::span<double>) { return true; };

} // namespace

TEST(SpectrumDefaults, CountsLagsMemAndInterval) {
    // The count is (last - first) / step + 1, for example (999 - 0) / 2 + 1 = 500 and (19 - 10) /
    // 3 + 1 = 4. A step of 0 gives 0.
    EXPECT_EQ(CountND(0, 1023, 1), 1024);
    EXPECT_EQ(CountND(0, 999, 2), 500);
    EXPECT_EQ(CountND(10, 19, 3), 4);
    EXPECT_EQ(CountND(0, 10, 0), 0);
    // With true the lag is 2.5 sqrt(n) rounded down (100 gives 25); with false it is n / 2 in
    // integers (101 gives 50).
    EXPECT_EQ(DefaultLag(100, true), 25);
    EXPECT_EQ(DefaultLag(1000, true), 79); // 2.5 sqrt(1000) = 79.06
    EXPECT_EQ(DefaultLag(1000, false), 500);
    EXPECT_EQ(DefaultLag(101, false), 50);
    // For 1000 samples at 0.5, Tmin is 2 dt = 1, Tmax is n dt = 500 and NT is n / 2 = 500.
    const MemDefaults m = DefaultMem(1000, 0.5);
    EXPECT_DOUBLE_EQ(m.Tmin, 1.0);
    EXPECT_DOUBLE_EQ(m.Tmax, 500.0);
    EXPECT_EQ(m.NT, 500);
    // The arguments are the value, its unit and the wanted unit, with 1 = ms, 2 = sec, 3 = min, as
    // the cases below show.
    EXPECT_DOUBLE_EQ(DT0(0.5, 2, 2), 0.5); // sec in sec
    EXPECT_DOUBLE_EQ(DT0(30, 2, 3), 0.5);  // 30 s in minutes
    EXPECT_DOUBLE_EQ(DT0(2, 3, 2), 120.0); // 2 min in seconds
    EXPECT_DOUBLE_EQ(DT0(500, 1, 2), 0.5); // 500 ms in seconds
    EXPECT_EQ(TimeUnitName(0), "usec");
    EXPECT_EQ(TimeUnitName(5), "days");
}

TEST(SpectrumTitles, AxesByChoiceAndUnit) {
    // Frequency titles take the reciprocal of the time unit, and period titles take the unit
    // itself.
    EXPECT_EQ(BottomTitle(xaFrequency, kTimeUnitSec), "Frequency (Hz)");
    EXPECT_EQ(BottomTitle(xaFrequency, 3), "Frequency (1/min)");
    EXPECT_EQ(BottomTitle(xaPeriod, 4), "Period (hr)");
    EXPECT_EQ(BottomTitle(xaAngularFrequency, kTimeUnitSec), "Radian Frequency (rad/sec)");
    EXPECT_EQ(LeftTitle(yaSpectrum), "Power Spectrum");
    EXPECT_EQ(LeftTitle(yaAmplitude), "Amplitude");
    EXPECT_EQ(CorrelationLeftTitle(true, false), "Autocorrelation");
    EXPECT_EQ(CorrelationLeftTitle(false, true), "Crosscorrelation");
    EXPECT_EQ(CorrelationLeftTitle(true, true), "Autocorrelation, Crosscorrelation");
    EXPECT_EQ(LagTitle(kTimeUnitSec), "Lag (sec)");
    EXPECT_EQ(MethodName(anaDFTSpectrum), "DFT");
    EXPECT_EQ(MethodName(anaMEMSpectrum), "MEM");
    EXPECT_EQ(MethodName(anaAVSpectrum), "Fourier transf. of autocovariance");
}

TEST(SpectrumDrawing, PowerOfTwoAndOtherLengthsDrawFromPointOne) {
    core::ScriptedPrompter p;
    // Covers a power-of-two length and one that is not, so both length paths are checked to start
    // at point 1.
    for (const int n : {1024, 1000}) {
        const Source src{{"a"}, {Wave(n)}};
        const SpectrumSettings s = Whole(n);
        const RunResult r = CalSpectrum(s, {0}, src.items, src.Reader(), kNoTrend, p);
        ASSERT_EQ(r.Curves.size(), 1u);
        const ResultCurve& c = r.Curves[0];
        ASSERT_EQ(c.X.size(), static_cast<std::size_t>(n / 2)) << n;
        // The frequency step is 1 / (n dt). For n = 1000 and dt = 0.5 there are 500 points, from
        // 0.002 Hz up to 500 / 500 = 1 Hz.
        EXPECT_DOUBLE_EQ(c.X.front(), 1.0 / (n * 0.5));    // k = 1
        EXPECT_DOUBLE_EQ(c.X.back(), (n / 2) / (n * 0.5)); // k = n/2
        EXPECT_EQ(c.Title, "a");
    }
    EXPECT_TRUE(p.shown.empty());
}

TEST(SpectrumDrawing, SmoothingDrawsOnlySmoothedPointsUpToTheLast) {
    const int n = 1000;
    std::vector<double> d = Wave(n);
    const numerics::SpectrumCurve raw = numerics::CalDFTSpectrum(std::span<double>(d), 0, 0.5);
    for (const auto kind : {numerics::TSmoothingSpec::ssRect, numerics::TSmoothingSpec::ssTriangle}) {
        SpectrumSettings s = Whole(n);
        s.SmoothingType = kind;
        s.MAwidth = 3;
        const ResultCurve c = DrawSpectrum(raw, s, "a");
        // Width 3 draws k = 2 to 499, which is 498 points, leaving out k = 1 and the last point,
        // 500.
        ASSERT_EQ(c.X.size(), 498u); // k = 2..499
        EXPECT_DOUBLE_EQ(c.X.front(), raw.F[2]);
        EXPECT_DOUBLE_EQ(c.X.back(), raw.F[499]);
        const bool rect = kind == numerics::TSmoothingSpec::ssRect;
        for (const int k : {2, 250, 499}) {
            // Rect weights are 1, 1, 1 over 3; triangle weights are 1, 2, 1 over 4. For example,
            // at k = 250 the triangle gives (S249 + 2 S250 + S251) / 4.
            const double expect = rect ? (raw.S[k - 1] + raw.S[k] + raw.S[k + 1]) / 3
                                       : (raw.S[k - 1] + 2 * raw.S[k] + raw.S[k + 1]) / 4;
            EXPECT_NEAR(c.Y[static_cast<std::size_t>(k - 2)], expect, 1e-12 * std::abs(expect)) << k;
        }
    }
}

TEST(SpectrumDrawing, PeriodAxisLeavesOutPointZeroAndAmplitudeSkipsNegativeValues) {
    numerics::SpectrumCurve c;
    c.Np = 4;
    c.F = {0, 0.1, 0.2, 0.3, 0.4};
    c.S = {5, 2, -1, 8, 0.5};
    // Only ND and dt matter here: the amplitude is scaled by ND dt = 8 × 1.25 = 10.
    SpectrumSettings s = Whole(8, 1.25); // ND = 8, dt = 1.25
    s.XAxis = xaPeriod;
    ResultCurve r = DrawSpectrum(c, s, "a");
    ASSERT_EQ(r.X.size(), 4u);
    // The period axis draws 1 / F for points 1 to 4: 1 / 0.1 = 10 and 1 / 0.4 = 2.5. Point 0, with
    // F = 0, would give an infinity.
    EXPECT_DOUBLE_EQ(r.X[0], 10.0);
    EXPECT_DOUBLE_EQ(r.X[3], 2.5);
    for (double x : r.X)
        EXPECT_TRUE(std::isfinite(x));

    s.XAxis = xaAngularFrequency;
    s.YAxis = yaAmplitude;
    r = DrawSpectrum(c, s, "a");
    EXPECT_DOUBLE_EQ(r.X[0], 2 * M_PI * 0.1);
    // The amplitude is 2 sqrt(S / (ND dt)); point 1 with S = 2 gives 2 sqrt(0.2).
    EXPECT_DOUBLE_EQ(r.Y[0], 2 * std::sqrt(2 / (8 * 1.25)));
    EXPECT_TRUE(std::isnan(r.Y[1])); // S < 0 is not square-rooted
    EXPECT_DOUBLE_EQ(r.Y[2], 2 * std::sqrt(8 / (8 * 1.25)));
}

// The autocovariance lag may be at most ND / 2; with 100 samples that is 50, and 60 is refused
// with a warning naming 50.
TEST(SpectrumDriver, AutocovarianceLagAboveHalfTheCountIsRefused) {
    core::ScriptedPrompter p;
    const Source src{{"a"}, {Wave(100)}};
    SpectrumSettings s = Whole(100);
    s.Method = anaAVSpectrum;
    s.Lag = 60;
    const RunResult r = CalSpectrum(s, {0}, src.items, src.Reader(), kNoTrend, p);
    EXPECT_TRUE(r.Refused);
    EXPECT_TRUE(r.Curves.empty());
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "ラグを50以下にして下さい。");
    EXPECT_EQ(p.shown[0].type, core::MsgType::Warning);

    s.Lag = 50;
    p.shown.clear();
    const RunResult ok = CalSpectrum(s, {0}, src.items, src.Reader(), kNoTrend, p);
    ASSERT_EQ(ok.Curves.size(), 1u);
    // Points i = 1 to Lag are drawn, so a lag of 50 gives 50 points.
    EXPECT_EQ(ok.Curves[0].X.size(), 50u); // i = 1..50
    EXPECT_TRUE(p.shown.empty());
}

TEST(SpectrumDriver, ChannelWithAGap) {
    std::vector<double> gap = Wave(256, 1.0);
    // Only channel b has a missing value, at sample 100.
    gap[100] = core::MissingValue;
    const Source src{{"a", "b", "c"}, {Wave(256), gap, Wave(256, 2.0)}};
    int trendCalls = 0;
    // Removes the mean of the present values, as a trend of order 0 would.
    const TrendRemover trend = [&](int ND, std::span<double> d) {
        ++trendCalls;
        double sum = 0;
        int n = 0;
        for (int i = 0; i < ND; ++i)
            if (!core::IsMissing(d[i])) sum += d[i], ++n;
        for (int i = 0; i < ND; ++i)
            if (!core::IsMissing(d[i])) d[i] -= sum / n;
        return true;
    };

    // DFT refuses b with the message and goes on with c.
    core::ScriptedPrompter p;
    SpectrumSettings s = Whole(256);
    // RemoveTrend is still false, so this run never calls trend. Curves keep the order of the
    // list, less the refused channel.
    RunResult r = CalSpectrum(s, {0, 1, 2}, src.items, src.Reader(), trend, p);
    ASSERT_EQ(r.Curves.size(), 2u);
    EXPECT_EQ(r.Curves[0].Title, "a");
    EXPECT_EQ(r.Curves[1].Title, "c");
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "bは欠測値があるため，計算出来ません。\n欠測値を補間してから行って下さい。");
    EXPECT_EQ(p.shown[0].type, core::MsgType::Error);

    // The autocovariance spectrum with trend removal computes it.
    p.shown.clear();
    s.Method = anaAVSpectrum;
    s.Lag = 40;
    s.RemoveTrend = true;
    r = CalSpectrum(s, {1}, src.items, src.Reader(), trend, p);
    // One call for the one channel: trend removal runs only when RemoveTrend is set.
    EXPECT_EQ(trendCalls, 1);
    ASSERT_EQ(r.Curves.size(), 1u);
    EXPECT_EQ(r.Curves[0].Title, "b");
    EXPECT_TRUE(p.shown.empty());

    // A failed trend removal skips the channel with the same message.
    const TrendRemover failing = [](int, std::span<double>) { return false; };
    // p.shown is not cleared, so the list {1, 0} adds two messages: b's first, then a's at index
    // 1.
    r = CalSpectrum(s, {1, 0}, src.items, src.Reader(), failing, p);
    EXPECT_TRUE(r.Curves.empty());
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[1].text, "aは欠測値があるため，計算出来ません。\n欠測値を補間してから行って下さい。");
}

TEST(SpectrumDriver, MemOverThePeriodsOfTheEdits) {
    core::ScriptedPrompter p;
    // A sine of period 20 samples (0.05 Hz, a point of the output grid) in
    // a little deterministic noise.
    std::vector<double> sine(512);
    // The noise term ((i × 7919 % 101) / 50 - 1) lies in [-1, 1], so it moves each sample by at
    // most 0.05.
    for (int i = 0; i < 512; ++i)
        sine[static_cast<std::size_t>(i)] =
            std::sin(2 * M_PI * i / 20.0) + 0.05 * ((i * 7919 % 101) / 50.0 - 1);
    const Source src{{"a", "flat"}, {sine, std::vector<double>(512, 3.0)}};
    // With dt = 1, a period of 20 samples is 20 s, or 0.05 Hz.
    SpectrumSettings s = Whole(512, 1.0);
    s.Method = anaMEMSpectrum;
    s.Tmin = 2;
    s.Tmax = 100;
    // NT = 49 gives points 0 to 49, from 1 / Tmax = 0.01 Hz to 1 / Tmin = 0.5 Hz in steps of 0.01.
    // Point 4 is therefore exactly 0.05 Hz.
    s.NT = 49;
    const RunResult r = CalSpectrum(s, {0, 1}, src.items, src.Reader(), kNoTrend, p);
    ASSERT_EQ(r.Curves.size(), 1u);
    ASSERT_EQ(r.Curves[0].X.size(), 49u); // points 1..49; point 0 (Fmin) is not drawn
    EXPECT_NEAR(r.Curves[0].X.back(), 0.5, 1e-12);
    // The largest density lies at the period of 20 samples.
    std::size_t top = 0;
    for (std::size_t i = 1; i < r.Curves[0].Y.size(); ++i)
        if (r.Curves[0].Y[i] > r.Curves[0].Y[top]) top = i;
    EXPECT_NEAR(r.Curves[0].X[top], 0.05, 1e-9);
    ASSERT_EQ(p.shown.size(), 1u); // the constant channel
    // The constant channel draws nothing and gets a message of its own; a channel with values gets
    // none.
    EXPECT_EQ(p.shown[0].text, "flatは計算出来ません。");
}

// Cancelling the MEM order search ends the run: the channel is neither
// drawn nor reported as one that cannot be computed, and the channels after
// it are not computed; a new run computes them all again.
TEST(SpectrumDriver, ACancelledMemSearchEndsTheRunQuietly) {
    const Source src{{"a", "b", "c"}, {Wave(4000), Wave(4000, 1.0), Wave(4000, 2.0)}};
    SpectrumSettings s = Whole(4000, 1.0);
    s.Method = anaMEMSpectrum;
    s.Tmin = 2;
    s.Tmax = 100;
    s.NT = 49;
    core::ScriptedPrompter p;
    core::NullProgress progress;
    // Cancels at progress step 150, which the search reaches while working on the second channel.
    progress.cancelAtStep = 150; // during the second channel's search
    const RunResult r = CalSpectrum(s, {0, 1, 2}, src.items, src.Reader(), kNoTrend, p, &progress);
    ASSERT_EQ(r.Curves.size(), 1u);
    EXPECT_EQ(r.Curves[0].Title, "a");
    EXPECT_TRUE(p.shown.empty());

    core::NullProgress untouched;
    // A fresh progress with the same settings computes all three channels, so the cancelled run
    // left nothing behind in s.
    const RunResult all = CalSpectrum(s, {0, 1, 2}, src.items, src.Reader(), kNoTrend, p, &untouched);
    EXPECT_EQ(all.Curves.size(), 3u);
    EXPECT_TRUE(p.shown.empty());
}

TEST(CorrelationDriver, AutocorrelationStartsAtOneAndPairsFollowTheList) {
    std::vector<double> flat(300, 2.0);
    // Seven names but four channels: only indices 0 to 3 are listed, so the reader never reads
    // past data.
    const Source src{{"a", "b", "c", "flat", "", "", ""}, {Wave(300), Wave(300, 0.5), Wave(300, 1.0), flat}};
    SpectrumSettings s = Whole(300, 0.25);
    s.Mode = mdCorrelation;
    // A lag of 30 at 0.25 draws 31 points, from lag 0 up to 30 × 0.25 = 7.5.
    s.Lag = 30;
    s.AutoCorrelation = true;
    s.CrossCorrelation = true;
    const RunResult r = CalCorrelation(s, {0, 1, 2, 3}, src.items, src.Reader());
    EXPECT_EQ(r.LeftTitle, "Autocorrelation, Crosscorrelation");
    EXPECT_EQ(r.BottomTitle, "Lag (sec)");
    // Four autocorrelations plus one cross-correlation for each of the 4 × 3 / 2 = 6 pairs, in
    // list order: a-b, a-c, a-flat, b-c, b-flat, c-flat.
    ASSERT_EQ(r.Curves.size(), 4u + 6u);
    EXPECT_EQ(r.Curves[0].Title, "Autocor. a");
    ASSERT_EQ(r.Curves[0].X.size(), 31u);
    EXPECT_DOUBLE_EQ(r.Curves[0].X[0], 0.0);
    EXPECT_DOUBLE_EQ(r.Curves[0].Y[0], 1.0);
    EXPECT_DOUBLE_EQ(r.Curves[0].X[30], 7.5);
    // A constant channel has no autocorrelation: nothing is drawn.
    for (double y : r.Curves[3].Y)
        EXPECT_TRUE(std::isnan(y));
    EXPECT_EQ(r.Curves[4].Title, "Cross Cor. a vs b");
    EXPECT_EQ(r.Curves[5].Title, "Cross Cor. a vs c");
    EXPECT_EQ(r.Curves[6].Title, "Cross Cor. a vs flat");
    EXPECT_EQ(r.Curves[7].Title, "Cross Cor. b vs c");
    EXPECT_EQ(r.Curves[9].Title, "Cross Cor. c vs flat");
    for (double y : r.Curves[6].Y)
        EXPECT_TRUE(std::isnan(y));

    // Only one channel with values: no cross-correlation at all.
    s.AutoCorrelation = false;
    // An all-missing channel joins no pair, and with autocorrelation off no curve is left.
    const Source one{{"a", "gone"}, {Wave(300), std::vector<double>(300, core::MissingValue)}};
    EXPECT_TRUE(CalCorrelation(s, {0, 1}, one.items, one.Reader()).Curves.empty());
}

TEST(SpectrumInput, OneMessageForTheFieldAtFault) {
    struct Case {
        const char* name;
        InputTexts t;
        TMode mode;
        TanaKindSpectrum method;
        bool ok;
        const char* starts;
    };
    // The seven texts are first, last, step, lag, Tmin, Tmax and the MEM count. First and last are
    // 1-based and checked against the 1000 samples passed below.
    const Case cases[] = {
        {"whole", {"1", "1000", "1", "25", "", "", ""}, mdSpectrum, anaDFTSpectrum, true, ""},
        {"first 0", {"0", "1000", "1", "25", "", "", ""}, mdSpectrum, anaDFTSpectrum, false, "最初"},
        {"first text", {"x", "1000", "1", "25", "", "", ""}, mdSpectrum, anaDFTSpectrum, false, "最初"},
        {"last beyond burst",
         {"1", "1001", "1", "25", "", "", ""},
         mdSpectrum,
         anaDFTSpectrum,
         false,
         "最後"},
        {"last before first", {"10", "9", "1", "25", "", "", ""}, mdSpectrum, anaDFTSpectrum, false, "最後"},
        {"step 0", {"1", "1000", "0", "25", "", "", ""}, mdSpectrum, anaDFTSpectrum, false, "ステップ"},
        {"one sample", {"5", "5", "1", "25", "", "", ""}, mdSpectrum, anaDFTSpectrum, false, "データ数"},
        {"step leaves one",
         {"1", "10", "10", "25", "", "", ""},
         mdSpectrum,
         anaDFTSpectrum,
         false,
         "データ数"},
        {"lag 0 unused by DFT", {"1", "1000", "1", "0", "", "", ""}, mdSpectrum, anaDFTSpectrum, true, ""},
        {"lag 0 autocovariance",
         {"1", "1000", "1", "0", "", "", ""},
         mdSpectrum,
         anaAVSpectrum,
         false,
         "最大ラグ"},
        {"lag 0 correlation",
         {"1", "1000", "1", "0", "", "", ""},
         mdCorrelation,
         anaDFTSpectrum,
         false,
         "最大ラグ"},
        {"mem", {"1", "1000", "1", "25", "2", "100", "49"}, mdSpectrum, anaMEMSpectrum, true, ""},
        {"mem Tmin = Tmax",
         {"1", "1000", "1", "25", "5", "5", "49"},
         mdSpectrum,
         anaMEMSpectrum,
         false,
         "MEM"},
        {"mem Tmin 0", {"1", "1000", "1", "25", "0", "5", "49"}, mdSpectrum, anaMEMSpectrum, false, "MEM"},
        {"mem count 0", {"1", "1000", "1", "25", "2", "5", "0"}, mdSpectrum, anaMEMSpectrum, false, "MEM"},
        {"mem edits unused in correlation",
         {"1", "1000", "1", "25", "5", "5", "0"},
         mdCorrelation,
         anaMEMSpectrum,
         true,
         ""},
    };
    for (const Case& c : cases) {
        SpectrumSettings s;
        s.Mode = c.mode;
        s.Method = c.method;
        // Lag is preset to 7, so a refused case cannot leave the lag it read behind.
        s.Lag = 7;
        const std::string msg = ReadInput(c.t, 1000, s);
        EXPECT_EQ(msg.empty(), c.ok) << c.name << ": " << msg;
        if (!c.ok) {
            // rfind at position 0 tests a prefix: each message starts with the name of the field
            // at fault.
            EXPECT_EQ(msg.rfind(c.starts, 0), 0u) << c.name << ": " << msg;
            EXPECT_EQ(s.NLast, 0) << c.name; // nothing read
        }
    }
    SpectrumSettings s;
    s.Method = anaMEMSpectrum;
    // The texts are 1-based, so "3" and "202" become NFirst = 2 and NLast = 201. ND is (201 - 2) /
    // 2 + 1 = 100.
    ASSERT_EQ(ReadInput({"3", "202", "2", "9", "0.5", "80", "40"}, 1000, s), "");
    EXPECT_EQ(s.NFirst, 2);
    EXPECT_EQ(s.NLast, 201);
    EXPECT_EQ(s.NStep, 2);
    EXPECT_EQ(s.ND(), 100);
    EXPECT_DOUBLE_EQ(s.Tmin, 0.5);
    EXPECT_DOUBLE_EQ(s.Tmax, 80);
    EXPECT_EQ(s.NT, 40);
}

TEST(SpectrumCsv, HeaderLinesAndOnlyTheVisiblePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ResultCurve> curves = {{"a", {0.1, 0.2, 0.3, 0.4}, {1.5, 2.25, nan, 1e-9}},
                                             {"b", {0.1, 0.2, 0.3, 0.4}, {3, 1.234567891, 5, 6}}};
    // Returns the indices of the first and last X inside [0.15, 0.35]: 0.2 at index 1 and 0.3 at
    // index 2. No point in [1, 2] gives an empty optional.
    const auto range = VisibleRange(curves[0].X, 0.15, 0.35);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 1u);
    EXPECT_EQ(range->second, 2u);
    EXPECT_FALSE(VisibleRange(curves[0].X, 1, 2));
    const auto lines = CsvLines("DFT", "Power Spectrum", "/d/run1.sdf", "Frequency (Hz)", curves,
                                range->first, range->second);
    // The first header line joins method, left title and file; the second holds the axis title and
    // the curve titles. NaN is written as an empty field, and 1.234567891 is cut to seven
    // significant digits.
    const std::vector<std::string> expect = {"DFT Power Spectrum for /d/run1.sdf", "Frequency (Hz),a,b",
                                             "0.2,2.25,1.234568", "0.3,,5"};
    EXPECT_EQ(lines, expect);

    testfiles::TempDir tmp("spectrum-csv");
    const std::string path = tmp.Path("out.csv");
    WriteCsv(path, {"DFT Power Spectrum for 水位.sdf", "x,y"});
    // The file is written in CP932 with a CRLF after each line, the last one included.
    EXPECT_EQ(testfiles::ReadAll(path), core::Utf8ToCp932("DFT Power Spectrum for 水位.sdf") + "\r\nx,y\r\n");
    // An extension is replaced by .csv, or .csv is added when there is none.
    EXPECT_EQ(CsvFileName("/d/table"), "/d/table.csv");
    EXPECT_EQ(CsvFileName("/d/table.txt"), "/d/table.csv");
    EXPECT_EQ(ImageBaseName("/d/run1.sdf"), "/d/run1-Spectral");
}

// A channel holding a smooth sea (nothing above 0.6 Hz at 10 Hz, as a
// low-pass leaves it), stored in millimetre steps: the MEM order search ends
// at that step's rounding, so the peak lies near the sea's 3 s and stays
// where it is when the data change in their ninth digit.
TEST(SpectrumDriver, MemPeakEndsItsOrderSearchAtTheChannelsStep) {
    const int N = 4096;
    // span = 409.6 s. The loop adds components at j / span for j = 1 to 245, so the highest lies
    // just below 0.6 Hz.
    const double dt = 0.1, span = N * dt;
    std::vector<double> y(N, 0.0);
    std::uint32_t seed = 99;
    for (int j = 1; j <= static_cast<int>(0.6 * span); ++j) {
        // Each component takes its phase from the top 24 bits of the updated seed, scaled to [0,
        // 2π).
        seed = seed * 1664525u + 1013904223u;
        const double f = j / span, phase = 2 * std::numbers::pi * ((seed >> 8) / 16777216.0);
        // The amplitudes form a Gaussian around 0.33 Hz (about 3.03 s) with width 0.05 Hz.
        const double amp = 0.05 * std::exp(-std::pow((f - 0.33) / 0.05, 2));
        for (int t = 0; t < N; ++t)
            y[static_cast<std::size_t>(t)] += amp * std::cos(2 * std::numbers::pi * f * t * dt + phase);
    }
    std::vector<double> nudged = y;
    // Scaling by 1 + 3e-9 changes the data in their ninth significant digit.
    for (double& v : nudged)
        v *= 1 + 3e-9;
    const Source src{{"eta", "eta nudged"}, {y, nudged}};
    SpectrumSettings s = Whole(N, dt);
    s.Method = anaMEMSpectrum;
    s.Tmin = 0.2;
    s.Tmax = 100;
    s.NT = 5000;
    core::ScriptedPrompter p;
    const RunResult r = CalSpectrum(s, {0, 1}, src.items, src.Reader(), kNoTrend, p, nullptr, nullptr,
                                    [](int) { return 0.001; });
    ASSERT_EQ(r.Curves.size(), 2u);
    double peak[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        const auto& Y = r.Curves[static_cast<std::size_t>(c)].Y;
        const std::size_t top = static_cast<std::size_t>(std::max_element(Y.begin(), Y.end()) - Y.begin());
        peak[c] = r.Curves[static_cast<std::size_t>(c)].X[top];
    }
    // Exact equality: both channels must peak at the same grid point.
    EXPECT_EQ(peak[0], peak[1]);
    EXPECT_NEAR(1 / peak[0], 3.0, 0.3);
}
