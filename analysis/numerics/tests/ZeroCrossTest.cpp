// Zero-crossing waves: a sampled sine, the crossing rules, the wave classes,
// missing samples, the unimodal maximum, ranking and the result names.
#include "analysis/numerics/Differential.h"
#include "analysis/numerics/PeakStat.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using core::MissingValue;
using numerics::TWaveProcessing;
using numerics::TWaveProperty;
using numerics::TWaveStat;

// Holds everything one ZeroCross call writes. The -99 defaults let a test see whether the call
// left a value alone: st_Hmax stays -99 when no wave is found, and NW stays -99 after a gap past
// the first valid sample.
struct Result {
    std::int32_t NW = -99;
    TWaveStat stat{};
    double Hrms = -99;
    double st_Hmax = -99;
    std::vector<TWaveProperty> waves;
};

// SetZeroLevel is always true, so ZeroLevel (0 unless given) is the crossing level. As the
// RankWaves tests show, sortItem 0, 1 and 2 rank by pp, zp and rms.
TWaveProcessing Method(bool zeroUp, std::uint8_t sortItem = 0, std::uint8_t peakKind = 0, double level = 0,
                       bool hmax = false) {
    TWaveProcessing m;
    m.ZeroUp = zeroUp;
    m.SortItem = sortItem;
    m.PeakKind = peakKind;
    m.SetZeroLevel = true;
    m.ZeroLevel = level;
    m.HmaxOption = hmax;
    return m;
}

// Runs the three steps PrepZeroCross, ZeroCross and CeaseZeroCross over the whole vector. Waves is
// copied before CeaseZeroCross because that call leaves it empty, which the check below confirms.
// DTsec scales the times, and spacing is the step that slopes are divided by.
Result Analyse(const std::vector<double>& d, const TWaveProcessing& m, double DTsec = 1, double spacing = 1) {
    numerics::PeakStat e;
    Result r;
    e.PrepZeroCross(static_cast<int>(d.size()));
    e.ZeroCross(d, 0, static_cast<int>(d.size()) - 1, DTsec, spacing, m, r.NW, r.stat, r.Hrms, r.st_Hmax);
    r.waves = e.Waves;
    e.CeaseZeroCross();
    EXPECT_TRUE(e.Waves.empty());
    return r;
}

// A sin(2 pi (k + phase) / period), k = 0 .. n-1.
std::vector<double> Sine(int n, double A, double period, double phase) {
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        d[static_cast<std::size_t>(k)] = A * std::sin(2 * std::numbers::pi * (k + phase) / period);
    return d;
}

// WaveField reads the fields by index 0 .. NumWaveFields-1, so this checks every indexed field of
// a class at once.
void ExpectAllMissing(const TWaveProperty& w, const char* what) {
    for (int k = 0; k < numerics::NumWaveFields; ++k)
        EXPECT_EQ(numerics::WaveField(w, k), MissingValue) << what << " field " << k;
}

// One 16-sample period per wave, amplitude amps[j] for wave j, between a
// leading negative sample and a closing period of amplitude 1.
std::vector<double> WaveTrain(const std::vector<double>& amps) {
    // The leading -0.5 is negative and each block starts positive (sin(2π·0.3/16) > 0) and ends
    // negative, so an upward crossing falls before each of the n+1 blocks. That gives exactly n
    // complete waves, wave j of amplitude amps[j]; the final unit block only closes the last one.
    std::vector<double> d{-0.5};
    auto block = Sine(16, 1, 16, 0.3);
    for (double a : amps)
        for (double s : block)
            d.push_back(a * s);
    for (double s : block)
        d.push_back(s);
    return d;
}

TEST(ZeroCross, SineGivesOneWavePerPeriod) {
    const double A = 2, DTsec = 0.25;
    const auto d = Sine(170, A, 16, 0.3); // upward crossings near 15.7, 31.7, ..., 159.7
    const Result r = Analyse(d, Method(true), DTsec);
    // Ten crossings from 15.7 to 159.7 bound nine whole waves; the partial periods at either end
    // are not counted.
    ASSERT_EQ(r.NW, 9);
    ASSERT_EQ(r.waves.size(), 9u);
    for (const TWaveProperty& w : r.waves) {
        EXPECT_NEAR(w.T, 16 * DTsec, 1e-12); // exact up to the rounding of the crossing positions
        EXPECT_NEAR(w.pp, 2 * A, 0.01 * 2 * A);
        EXPECT_NEAR(w.zp, A, 0.01 * A);
        EXPECT_NEAR(w.rms, A / std::sqrt(2.0), 0.02 * A / std::sqrt(2.0));
        // The downward crossing lies half a period after the upward one, and the crest is half the
        // peak-to-peak height.
        EXPECT_NEAR(w.rTz, 0.5, 1e-9);
        EXPECT_NEAR(w.rzp_pp, 0.5, 1e-9);
        EXPECT_TRUE(w.unimodal);
        // Crest near a quarter period, trough near three quarters.
        EXPECT_NEAR(w.rTmax, 0.25, 1.0 / 16);
        EXPECT_NEAR(w.rTmin, 0.75, 1.0 / 16);
        // The steepest rise is at the upward crossing itself, so rTdmax is near 0 within one
        // sample of the period.
        EXPECT_NEAR(w.rTdmax, 0.0, 1.0 / 16 + 1e-9);
        // st is in seconds, so dividing by DTsec gives the sample position; x0 + 0.3 being a
        // multiple of 16 shows the crossing is interpolated at 16m - 0.3.
        const double x0 = w.st / DTsec;
        EXPECT_NEAR(std::remainder(x0 + 0.3, 16.0), 0.0, 0.05);
    }
    EXPECT_NEAR(r.stat[numerics::wcMean].T, 16 * DTsec, 1e-12);
    // With every wave of nearly the same height, the root mean square of the heights equals their
    // mean.
    EXPECT_NEAR(r.Hrms, r.stat[numerics::wcMean].pp, 1e-9);
    // wcMax is the whole first-ranked wave, and st_Hmax is that wave's start.
    EXPECT_EQ(r.stat[numerics::wcMax], r.waves[0]);
    EXPECT_EQ(r.st_Hmax, r.waves[0].st);
    // Nine waves are fewer than the 15 the highest-third class needs and the 30 the highest-tenth
    // class needs, so both stay missing.
    ExpectAllMissing(r.stat[numerics::wcThird], "1/3");
    ExpectAllMissing(r.stat[numerics::wcTenth], "1/10");
}

// Negating the record and counting downward crossings gives the same start times and periods. The
// crest of the mirrored wave is the depth of the original trough, hence zp = pp - zp.
TEST(ZeroCross, ZeroDownOnTheMirroredSineMatchesZeroUp) {
    auto d = Sine(170, 1.5, 16, 0.3);
    const Result up = Analyse(d, Method(true));
    for (double& v : d)
        v = -v;
    const Result down = Analyse(d, Method(false));
    ASSERT_EQ(down.NW, up.NW);
    for (std::size_t i = 0; i < up.waves.size(); ++i) {
        EXPECT_DOUBLE_EQ(down.waves[i].st, up.waves[i].st);
        EXPECT_DOUBLE_EQ(down.waves[i].T, up.waves[i].T);
        EXPECT_NEAR(down.waves[i].pp, up.waves[i].pp, 1e-12);
        EXPECT_NEAR(down.waves[i].rms, up.waves[i].rms, 1e-12);
        // Crest and trough swap roles.
        EXPECT_NEAR(down.waves[i].zp, up.waves[i].pp - up.waves[i].zp, 1e-12);
    }
}

TEST(ZeroCross, SlopeKeepsItsUnitWhenEverySecondSampleIsAnalysed) {
    // The same sine recorded at 0.5 s and at 0.25 s; the denser record is
    // analysed every second sample with the spacing of those samples.
    const auto coarse = Sine(170, 1, 16, 0.3);
    // dense[2k] = sin(2π(2k + 0.6)/32) = sin(2π(k + 0.3)/16), so every2 equals coarse sample for
    // sample.
    const auto dense = Sine(340, 1, 32, 0.6);
    std::vector<double> every2;
    for (std::size_t i = 0; i < dense.size(); i += 2)
        every2.push_back(dense[i]);
    const Result a = Analyse(coarse, Method(true), 0.5, 0.5);
    const Result b = Analyse(every2, Method(true), 2 * 0.25, 2 * 0.25);
    ASSERT_EQ(a.NW, b.NW);
    for (std::size_t i = 0; i < a.waves.size(); ++i) {
        EXPECT_NEAR(b.waves[i].dp, a.waves[i].dp, 1e-12);
        EXPECT_NEAR(b.waves[i].T, a.waves[i].T, 1e-12);
    }
    // The file's own interval would double the slope.
    const Result c = Analyse(every2, Method(true), 0.5, 0.25);
    // With spacing 0.25 instead of 0.5, the same sample differences are divided by half the step,
    // so dp doubles. The slope therefore takes its step from spacing, not from DTsec.
    EXPECT_NEAR(c.waves[0].dp, 2 * a.waves[0].dp, 1e-12);
}

TEST(ZeroCross, SlopeIsTheMovingWindowSlopeOfTheRange) {
    // An irregular record analysed from index 5: each wave's rp is the
    // largest Differential2D value (m = 3) of the range over the samples
    // strictly between its crossings.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<double> d(400);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = std::sin(0.6 * i) + 0.5 * std::sin(0.23 * i + 1) + noise(rng);
    // Samples 5 and 6 are the first two of the range, so the gap precedes every valid sample. This
    // test also calls ZeroCross without PrepZeroCross.
    d[5] = d[6] = MissingValue; // leading gap inside the range
    const int i1 = 5, i2 = 390;
    const double DTsec = 0.1, spacing = 0.2;
    for (bool up : {true, false}) {
        numerics::PeakStat e;
        Result r;
        e.ZeroCross(d, i1, i2, DTsec, spacing, Method(up), r.NW, r.stat, r.Hrms, r.st_Hmax);
        ASSERT_GT(r.NW, 20);
        // The reference slope is computed on a copy of indices i1 .. i2 inclusive, so slope[i -
        // i1] matches record index i.
        std::vector<double> slope(d.begin() + i1, d.begin() + i2 + 1);
        ASSERT_TRUE(numerics::Differential2D(3, static_cast<int>(slope.size()), slope, spacing));
        for (const TWaveProperty& w : e.Waves) {
            // Converts the wave's start and end to sample positions. The loop takes the integer
            // indices strictly inside them, from floor(x0)+1 up to but not including x1.
            const double x0 = w.st / DTsec, x1 = x0 + w.T / DTsec;
            double best = -1e300;
            for (int i = static_cast<int>(std::floor(x0)) + 1; i < x1; ++i)
                if (slope[static_cast<std::size_t>(i - i1)] < core::MissingValueLimit)
                    best = std::max(best, slope[static_cast<std::size_t>(i - i1)]);
            // The -1e300 sentinel means no valid slope lies inside the wave, and then dp must be
            // missing rather than a number.
            if (best == -1e300)
                EXPECT_EQ(w.dp, MissingValue);
            else
                EXPECT_EQ(w.dp, best) << "wave at " << x0;
        }
    }
}

TEST(ZeroCross, NoOrOneCrossingGivesNoWaves) {
    struct Case {
        std::vector<double> d;
        int NW;
    };
    // The first case never crosses the level. The second crosses upward once, between samples 3
    // and 4, and one crossing cannot bound a wave.
    for (const Case& c : {Case{{-1, -1, -2, -1, -3, -1, -1, -2}, 0}, Case{{-1, -1, -2, -1, 3, 1, 1, 2}, 0}}) {
        numerics::PeakStat e;
        Result r;
        // Preset so the test can show that the call leaves wcMax.st alone while every indexed
        // field becomes missing.
        r.stat[numerics::wcMax].st = 7;
        e.PrepZeroCross(8);
        e.ZeroCross(c.d, 0, 7, 1, 1, Method(true), r.NW, r.stat, r.Hrms, r.st_Hmax);
        EXPECT_EQ(r.NW, c.NW);
        EXPECT_EQ(r.Hrms, MissingValue);
        EXPECT_EQ(r.st_Hmax, -99);
        EXPECT_EQ(r.stat[numerics::wcMax].st, 7);
        for (const auto& w : r.stat)
            ExpectAllMissing(w, "class");
        EXPECT_TRUE(e.Waves.empty());
    }
}

TEST(ZeroCross, ClassesNeedFifteenAndThirtyWaves) {
    for (int n : {14, 15, 29, 30, 31}) {
        // Because 11 shares no factor with any n tested, (j*11)%n runs through 0 .. n-1 once. The
        // amplitudes are therefore 1, 1.05, ..., 1+0.05(n-1) in shuffled order.
        std::vector<double> amps;
        for (int j = 0; j < n; ++j)
            amps.push_back(1 + 0.05 * ((j * 11) % n)); // distinct, not in time order
        const Result r = Analyse(WaveTrain(amps), Method(true));
        ASSERT_EQ(r.NW, n);
        // After the call, waves are ranked by strictly falling pp, not by time.
        for (std::size_t i = 1; i < r.waves.size(); ++i)
            EXPECT_GT(r.waves[i - 1].pp, r.waves[i].pp);
        // Averages field f (a pointer to member) over the first count ranked waves.
        auto mean = [&](int count, double TWaveProperty::*f) {
            double s = 0;
            for (int i = 0; i < count; ++i)
                s += r.waves[static_cast<std::size_t>(i)].*f;
            return s / count;
        };
        EXPECT_NEAR(r.stat[numerics::wcMean].pp, mean(n, &TWaveProperty::pp), 1e-12);
        EXPECT_EQ(r.stat[numerics::wcMax].pp, r.waves[0].pp);
        // The largest-to-smallest height ratio equals the amplitude ratio, e.g. 1.7 for n = 15.
        EXPECT_NEAR(r.waves[0].pp / r.waves[n - 1].pp, (1 + 0.05 * (n - 1)) / 1.0, 1e-9);
        if (n >= 15) {
            // The highest-third class averages the top n/3 ranked waves, with integer division: 5
            // for n = 15 and 10 for n = 31.
            EXPECT_NEAR(r.stat[numerics::wcThird].pp, mean(n / 3, &TWaveProperty::pp), 1e-12) << n;
            EXPECT_NEAR(r.stat[numerics::wcThird].rms, mean(n / 3, &TWaveProperty::rms), 1e-12) << n;
        } else {
            ExpectAllMissing(r.stat[numerics::wcThird], "1/3");
        }
        if (n >= 30) {
            // For n = 30 and 31, n/10 is 3, so the highest-tenth class is the mean of the top
            // three waves.
            EXPECT_NEAR(r.stat[numerics::wcTenth].pp, mean(3, &TWaveProperty::pp), 1e-12) << n;
            EXPECT_NEAR(r.stat[numerics::wcTenth].zp, mean(3, &TWaveProperty::zp), 1e-12) << n;
        } else {
            ExpectAllMissing(r.stat[numerics::wcTenth], "1/10");
        }
        // The class means never write st or unimodal.
        EXPECT_EQ(r.stat[numerics::wcMean].st, 0);
        EXPECT_EQ(r.stat[numerics::wcThird].st, 0);
    }
}

TEST(ZeroCross, MissingSampleBeforeTheFirstValidOneIsTolerated) {
    auto d = Sine(170, 1, 16, 0.3);
    const Result whole = Analyse(d, Method(true));
    // The first crossing is at 15.7, so blanking samples 0 and 1 removes no wave and changes no
    // class.
    d[0] = d[1] = MissingValue;
    const Result lead = Analyse(d, Method(true));
    ASSERT_EQ(lead.NW, whole.NW);
    EXPECT_EQ(lead.stat, whole.stat);
}

// A missing sample after the first valid one stops the analysis. NW, st and the three preloaded
// waves stay as the caller set them, while Hrms and every class field become missing.
TEST(ZeroCross, MissingSampleAfterTheFirstValidOneLeavesTheCallersValues) {
    auto d = Sine(170, 1, 16, 0.3);
    d[50] = MissingValue;
    numerics::PeakStat e;
    e.PrepZeroCross(170);
    e.Waves.resize(3);
    std::int32_t NW = 123;
    TWaveStat stat{};
    double Hrms = 0, st = -4;
    e.ZeroCross(d, 0, 169, 1, 1, Method(true), NW, stat, Hrms, st);
    EXPECT_EQ(NW, 123);
    EXPECT_EQ(st, -4);
    EXPECT_EQ(Hrms, MissingValue);
    EXPECT_EQ(e.Waves.size(), 3u);
    for (const auto& w : stat)
        ExpectAllMissing(w, "class");
    // Only missing samples: likewise.
    std::vector<double> none(10, MissingValue);
    e.ZeroCross(none, 0, 9, 1, 1, Method(true), NW, stat, Hrms, st);
    EXPECT_EQ(NW, 123);
    // The range end 10 is past the last index 9 of the ten samples, so the call throws instead.
    EXPECT_THROW(e.ZeroCross(none, 0, 10, 1, 1, Method(true), NW, stat, Hrms, st), core::RangeError);
}

TEST(ZeroCross, SampleOnTheLevel) {
    struct Case {
        const char* name;
        std::vector<double> d;
        int NW;
        double st, T;
    };
    // Each case gives the samples, the expected wave count, and the start and period in samples
    // (DTsec is 1). In "run", the level runs 3..4 and 11..13 cross at 3.5 and 12, giving T = 8.5.
    const std::vector<Case> cases{
        // Between a negative and a positive sample: a crossing at that sample.
        {"through", {-1, -2, -1, 0, 1, 2, 1, -1, -2, -1, 0, 1, 2, 1, -1, -2}, 1, 3, 7},
        // Between two negative ones: none.
        {"touch", {-1, 0, -1, 1, 2, 1, -1, -2, -1, 0, -1, 1, 2, 1, -1, -1}, 1, 2.5, 8},
        // A crossing right after a touch is still found.
        {"touch then through", {-1, 0, -1, 0, 1, 2, 1, -1, -2, -1, 0, 1, 2, 1, -1, -1}, 1, 3, 7},
        // A run of level samples crosses at its middle.
        {"run", {-1, -2, -1, 0, 0, 1, 2, 1, -1, -2, -1, 0, 0, 0, 1, 2, 1, -1, -1}, 1, 3.5, 8.5},
    };
    for (const Case& c : cases) {
        const Result r = Analyse(c.d, Method(true));
        ASSERT_EQ(r.NW, c.NW) << c.name;
        EXPECT_DOUBLE_EQ(r.waves[0].st, c.st) << c.name;
        EXPECT_DOUBLE_EQ(r.waves[0].T, c.T) << c.name;
    }
}

TEST(ZeroCross, TroughOnTheLastSampleBeforeTheClosingCrossing) {
    // Upward crossing at 0.5 between -1 and 1, downward at 3.5, and the next upward crossing at
    // 6.8, where -4 + 5t = 0 gives t = 0.8. The trough -4 at sample 6 is the last sample before
    // that crossing. It gives pp = 3 + 4 = 7 with the crest 3 at sample 2, and the period 6.3.
    const std::vector<double> d{-1, 1, 3, 1, -1, -2, -4, 1, 2, -1, -1};
    const Result r = Analyse(d, Method(true));
    ASSERT_EQ(r.NW, 1);
    const TWaveProperty& w = r.waves[0];
    EXPECT_DOUBLE_EQ(w.st, 0.5);
    EXPECT_DOUBLE_EQ(w.T, 6.8 - 0.5);
    EXPECT_DOUBLE_EQ(w.pp, 7);
    EXPECT_DOUBLE_EQ(w.zp, 3);
    EXPECT_DOUBLE_EQ(w.rTmin, (6 - 0.5) / 6.3);
    EXPECT_DOUBLE_EQ(w.rTmax, (2 - 0.5) / 6.3);
}

TEST(ZeroCross, PeakKindTakesTheExtremesNextToTheInnerCrossing) {
    const std::vector<double> d{-1, 2, 5, 3, 1, 3, 2, -1, -3, -2, 1, 2, -1, -1};
    const Result all = Analyse(d, Method(true, 0, 0));
    // Crossings fall at 1/3, 6 2/3 (downward) and 9 2/3. PeakKind 1 takes the crest 3 at sample 5,
    // next before the downward crossing, instead of the highest 5 at sample 2, while the trough -3
    // at sample 8 serves both. That gives pp 6 instead of 8.
    const Result near = Analyse(d, Method(true, 0, 1));
    ASSERT_EQ(all.NW, 1);
    ASSERT_EQ(near.NW, 1);
    EXPECT_DOUBLE_EQ(all.waves[0].zp, 5);
    EXPECT_DOUBLE_EQ(all.waves[0].pp, 8);
    EXPECT_DOUBLE_EQ(near.waves[0].zp, 3);
    EXPECT_DOUBLE_EQ(near.waves[0].pp, 6);
    const double x0 = 1.0 / 3, T = 9 + 2.0 / 3 - x0;
    EXPECT_DOUBLE_EQ(near.waves[0].rTmax, (5 - x0) / T);
    EXPECT_DOUBLE_EQ(near.waves[0].rTmin, (8 - x0) / T);
    EXPECT_DOUBLE_EQ(near.waves[0].rTz, (6 + 2.0 / 3 - x0) / T);
}

TEST(ZeroCross, WaveWithoutSlopeHasNoSlopeAndTheMeanSkipsIt) {
    // The first wave lies within the first three samples, where no slope exists.
    std::vector<double> d{-1, 1, -1};
    const auto body = Sine(16, 2, 16, 0.3);
    for (int rep = 0; rep < 3; ++rep)
        d.insert(d.end(), body.begin(), body.end());
    d.push_back(1);
    d.push_back(1);
    const Result r = Analyse(d, Method(true));
    // One short wave starting at 0.5, then one wave per sine block, since the closing 1s end the
    // last block.
    ASSERT_EQ(r.NW, 4);
    int without = 0;
    double sum = 0;
    for (const TWaveProperty& w : r.waves) {
        if (w.st == 0.5) {
            ++without;
            EXPECT_EQ(w.dp, MissingValue);
            EXPECT_EQ(w.rTdmax, MissingValue);
        } else {
            ASSERT_LT(w.dp, core::MissingValueLimit);
            sum += w.dp;
        }
    }
    EXPECT_EQ(without, 1);
    // The class mean of dp divides by the three waves that have a slope, not by four.
    EXPECT_NEAR(r.stat[numerics::wcMean].dp, sum / 3, 1e-12);
    // Staying below 1 shows the first wave's missing rTdmax is left out of the mean.
    EXPECT_LT(r.stat[numerics::wcMean].rTdmax, 1);
}

// One period (phase 0..1) of a sine whose fall from crest to trough slows
// to a shoulder half-way.
double Shoulder(double phi) {
    // Outside the quarter-to-three-quarter phase this is a plain sine. Inside, s runs 0..1 and the
    // cosine falls from cos 0 = 1 to cos π = -1. Its argument grows at π(1 + 0.9 cos 2πs), only
    // 0.1π at s = 0.5, which makes the shoulder where the fall nearly stops.
    const double pi = std::numbers::pi;
    if (phi < 0.25 || phi >= 0.75) return std::sin(2 * pi * phi);
    const double s = (phi - 0.25) / 0.5;
    return std::cos(pi * (s + 0.9 * std::sin(2 * pi * s) / (2 * pi)));
}

TEST(ZeroCross, UnimodalMaximumPassesOverAWaveWhoseSlopeTurnsTwice) {
    // Waves of 32 samples; the highest has a shoulder on its way from crest
    // to trough, so its slope falls, rises, falls and rises again.
    const std::vector<double> amps{1, 3, 2, 1.5};
    std::vector<double> d{-0.5};
    for (std::size_t j = 0; j <= amps.size(); ++j) {
        // The extra pass with j equal to amps.size() appends a unit sine whose start closes the
        // fourth wave.
        const double a = j < amps.size() ? amps[j] : 1;
        for (int k = 0; k < 32; ++k) {
            const double phi = (k + 0.3) / 32;
            d.push_back(a * (j == 1 ? Shoulder(phi) : std::sin(2 * std::numbers::pi * phi)));
        }
    }
    const Result plain = Analyse(d, Method(true));
    ASSERT_EQ(plain.NW, 4);
    ASSERT_NEAR(plain.waves[0].zp, 3, 0.1);
    // The amplitude-3 wave with the shoulder ranks first but is not unimodal; the plain sines are.
    EXPECT_FALSE(plain.waves[0].unimodal);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(plain.waves[i].unimodal) << i;
    EXPECT_EQ(plain.st_Hmax, plain.waves[0].st);

    // With HmaxOption, wcMax and st_Hmax move to the highest unimodal wave, which is the second
    // ranked, with crest near 2.
    const Result hmax = Analyse(d, Method(true, 0, 0, 0, true));
    EXPECT_EQ(hmax.stat[numerics::wcMax], hmax.waves[1]);
    EXPECT_NEAR(hmax.stat[numerics::wcMax].zp, 2, 0.05);
    EXPECT_EQ(hmax.st_Hmax, hmax.waves[1].st);

    // With no unimodal wave at all, the highest ranked wave stands.
    std::vector<double> jagged{-0.5};
    for (double a : {1.0, 2.0, 1.5, 1.0})
        for (int k = 0; k < 32; ++k)
            jagged.push_back(a * Shoulder((k + 0.3) / 32));
    // Four shouldered blocks give three whole waves, because the last block only closes the third
    // wave.
    const Result none = Analyse(jagged, Method(true, 0, 0, 0, true));
    ASSERT_EQ(none.NW, 3);
    for (const auto& w : none.waves)
        ASSERT_FALSE(w.unimodal);
    EXPECT_EQ(none.stat[numerics::wcMax], none.waves[0]);
}

// The ranking as a literal exchange sort: for each k, every later wave with
// a larger key changes place with wave k.
std::vector<double> ExchangeSorted(std::vector<double> keys) {
    // Not stable: a swap can carry an equal key past others. For distinct keys it yields the
    // falling order RankWaves must match.
    for (std::size_t k = 0; k + 1 < keys.size(); ++k)
        for (std::size_t l = k + 1; l < keys.size(); ++l)
            if (keys[l] > keys[k]) std::swap(keys[k], keys[l]);
    return keys;
}

TEST(RankWaves, DistinctKeysRankAsTheExchangeSort) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 10);
    // Items 0, 1 and 2 rank by pp, zp and rms. Uniform keys in [0, 10) are distinct in practice,
    // so the exchange sort gives a single expected order.
    for (std::uint8_t item : {0, 1, 2}) {
        std::vector<TWaveProperty> w(200);
        for (TWaveProperty& x : w) {
            x.pp = u(rng);
            x.zp = u(rng);
            x.rms = u(rng);
        }
        std::vector<double> keys;
        for (const auto& x : w)
            keys.push_back(item == 0 ? x.pp : item == 1 ? x.zp : x.rms);
        numerics::RankWaves(w, item);
        std::vector<double> got;
        for (const auto& x : w)
            got.push_back(item == 0 ? x.pp : item == 1 ? x.zp : x.rms);
        EXPECT_EQ(got, ExchangeSorted(keys)) << int(item);
    }
}

TEST(RankWaves, EqualKeysKeepWaveOrder) {
    const std::vector<double> heights{1, 2, 2, 1, 2};
    std::vector<TWaveProperty> w(heights.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i].pp = heights[i];
        w[i].st = static_cast<double>(i);
    }
    numerics::RankWaves(w, 0);
    std::vector<double> order;
    for (const auto& x : w)
        order.push_back(x.st);
    // The 2s come first, then the 1s, each group in wave order. An exchange sort of the same keys
    // would end 3, 0 instead, so ties follow stable order here.
    EXPECT_EQ(order, (std::vector<double>{1, 2, 4, 0, 3}));
    // An unknown key leaves the order.
    numerics::RankWaves(w, 3);
    EXPECT_EQ(w[0].st, 1);
    EXPECT_EQ(w[4].st, 3);
}

// Spot-checks entries of the per-instance result symbol list and of the label table by index.
TEST(PeakStat, ResultNamesAndLabels) {
    numerics::PeakStat e;
    EXPECT_EQ(e.Symbol_waves[0], "App_mean");
    EXPECT_EQ(e.Symbol_waves[13], "rp_max");
    EXPECT_EQ(e.Symbol_waves[25], "Azp/App_1/3");
    EXPECT_EQ(e.Symbol_waves[39], "Trp/T_1/10");
    EXPECT_STREQ(numerics::WaveLabelTable[2].caption, "有義波");
    EXPECT_STREQ(numerics::WaveLabelTable[4].symbol, "ts");
}

// ZeroCrossOnce must match the three-step sequence on a clean record and on one with a gap.
TEST(PeakStat, OneWholeAnalysisGivesWhatTheThreeStepsGive) {
    const TWaveProcessing m = Method(false);
    struct Case {
        const char* name;
        std::vector<double> d;
    };
    std::vector<double> gap = Sine(170, 1, 16, 0.3);
    gap[40] = MissingValue;
    const Case cases[] = {{"sine", Sine(170, 1.5, 16, 0.3)}, {"gap after the first sample", gap}};
    for (const Case& c : cases) {
        const Result steps = Analyse(c.d, m, 0.5, 0.5);
        numerics::PeakStat e;
        e.Waves.resize(3); // a previous analysis's waves do not leak into this one
        const numerics::ZeroCrossing once = e.ZeroCrossOnce(c.d, static_cast<int>(c.d.size()), 0.5, m);
        EXPECT_TRUE(e.Waves.empty()) << c.name;
        // Where the steps leave NW at -99 for a gap, the single call reports 0.
        EXPECT_EQ(once.NW, std::max(steps.NW, 0)) << c.name;
        EXPECT_EQ(once.Stat, steps.stat) << c.name;
        EXPECT_EQ(once.Hrms, steps.Hrms) << c.name;
        // Where the analysis gives no start (a gap), 0 rather than what the caller held.
        EXPECT_EQ(once.st_Hmax, steps.NW == -99 ? 0.0 : steps.st_Hmax) << c.name;
    }
    // A range beyond the data is refused, and the waves found so far go.
    numerics::PeakStat e;
    e.Waves.resize(3);
    const std::vector<double> d = Sine(32, 1, 16, 0.3);
    // 40 samples are asked of a 32-sample record, so a RangeError is thrown after the preloaded
    // waves are cleared.
    EXPECT_THROW(e.ZeroCrossOnce(d, 40, 0.5, m), core::RangeError);
    EXPECT_TRUE(e.Waves.empty());
}

} // namespace
