// Fixed-interval smoother: the scalar case against a filter and smoother
// written out here, checkpointed runs against one that keeps every step,
// the passes, AIC, the generalised inverse and the refusals.
#include "analysis/numerics/FixedIntervalSmoother.h"

#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The reference code below counts a value as present only when it is below
// core::MissingValueLimit, so M marks a gap there.
constexpr double M = core::MissingValue;
using numerics::FixedIntervalStatus;

// Level 10 plus three sines of unrelated frequencies, so every run of the same n gives the same
// series; each index in gaps is then overwritten with M and must lie in 0 .. n-1, as it is not
// checked.
std::vector<double> Wavy(int n, std::vector<int> gaps) {
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<std::size_t>(i)] =
            10 + 2 * std::sin(0.21 * i) + 0.7 * std::cos(2.3 * i + 1) + 0.2 * std::sin(7.1 * i);
    for (int g : gaps)
        d[static_cast<std::size_t>(g)] = M;
    return d;
}

// A fitter that hands out fixed coefficients (lags 1 .. C.size()-1) and SS.
numerics::ArFitter Fixed(std::vector<double> C, double SS, int* calls = nullptr) {
    // The fitter ignores the data it is given and always succeeds; C and SS are captured by value,
    // so the returned function owns its own copy. It writes out[0..m], so out must hold at least m
    // + 1 values. Example: C = {0.1, 0.83} with m = 3 gives out = {0.1, 0.83, 0, 0}.
    return [C, SS, calls](std::span<const double>, int m, std::span<double> out, double& ss) {
        if (calls) ++*calls;
        for (int k = 0; k <= m; ++k)
            out[static_cast<std::size_t>(k)] =
                k < static_cast<int>(C.size()) ? C[static_cast<std::size_t>(k)] : 0.0;
        // Passing M as SS is how the refusal test stands for a fit without a residual variance.
        ss = SS;
        return true;
    };
}

TEST(MeanAndVariance, UsesThePresentValuesWithDivisorCount) {
    // Present values 1, 3 and 5: the mean is 3, the squared deviations 4, 0 and 4 sum to 8, and
    // the divisor is the count 3, not 2, giving 8/3. With a length of 2 only 1 and M are read, so
    // Count is 1; a lone M gives Count 0.
    const std::vector<double> d{1, M, 3, 5, M};
    const auto mv = numerics::MeanAndVariance(d, 5);
    EXPECT_EQ(mv.Count, 3);
    EXPECT_DOUBLE_EQ(mv.Mean, 3);
    EXPECT_DOUBLE_EQ(mv.Variance, 8.0 / 3);
    EXPECT_EQ(numerics::MeanAndVariance(d, 2).Count, 1);
    EXPECT_EQ(numerics::MeanAndVariance(std::vector<double>{M}, 1).Count, 0);
}

TEST(FixedIntervalSmoother, OrderOneIsTheScalarFilterAndSmoother) {
    const int n = 80;
    // The gaps sit at both ends and in a run of four, so prediction-only steps happen at the
    // start, in the middle and at the end.
    std::vector<double> d = Wavy(n, {0, 1, 20, 21, 22, 23, 50, 79});
    const std::vector<double> y = d;
    const double phi = 0.83, Q = 0.4;
    numerics::FixedIntervalSettings s;
    // The reference uses only the lag-1 value phi and the variance Q; the 0.1 at index 0 takes no
    // part in it.
    s.m = 1;
    const auto r = numerics::FixedIntervalSmoother(d, n, s, Fixed({0.1, phi}, Q));
    ASSERT_EQ(r.Status, FixedIntervalStatus::Done);
    EXPECT_EQ(r.Passes, 2);

    // Written out: mean, centring, two passes, smoother.
    double sum = 0, cnt = 0;
    for (double v : y)
        if (v < core::MissingValueLimit) sum += v, ++cnt;
    // The mean and the variance (divisor: count of present values) are taken over the present
    // values only; vv becomes the starting state variance of each pass.
    const double mean = sum / cnt;
    double vv = 0;
    for (double v : y)
        if (v < core::MissingValueLimit) vv += (v - mean) * (v - mean);
    vv /= cnt;
    std::vector<double> xp(n), Vp(n), xf(n), Vf(n);
    double S1 = 0, S2 = 0;
    int N = 0;
    // A scalar Kalman filter on the centred data with observation variance R. It keeps the
    // predictions and the filtered values for the backward smoother, and sums the normalised
    // squared innovations into S1 and the log innovation variances into S2.
    auto pass = [&](double R) {
        double x = 0, V = vv;
        S1 = S2 = 0;
        N = 0;
        for (int t = 0; t < n; ++t) {
            const double xh = phi * x, Vh = phi * V * phi + Q;
            xp[t] = xh;
            Vp[t] = Vh;
            if (y[t] < core::MissingValueLimit) {
                // f is the innovation variance, K the gain and v the innovation of the centred
                // observation against the prediction.
                const double f = Vh + R, K = Vh / f, v = y[t] - mean - xh;
                x = xh + K * v;
                V = Vh - K * Vh;
                S1 += v * v / f;
                S2 += std::log(f);
                ++N;
            } else {
                // At a gap the filtered state is the prediction, and S1, S2 and N are left
                // unchanged.
                x = xh;
                V = Vh;
            }
            xf[t] = x;
            Vf[t] = V;
        }
    };
    // The first pass runs with R = 1, and its S1 / N becomes R for the second pass; the second
    // pass's S1 / N is what Sig2 must equal, so Passes is 2.
    pass(1);
    const double sig2first = S1 / N;
    pass(sig2first);
    const double sig2 = S1 / N;
    const double LL = -0.5 * (S2 + N * (std::log(2 * std::numbers::pi) + sig2));
    std::vector<double> xs(n);
    // Backward smoothing starts from the last filtered state; each earlier step corrects its
    // filtered value by Vf[t]·phi / Vp[t+1] times the gap between the next smoothed state and the
    // next prediction.
    xs[n - 1] = xf[n - 1];
    for (int t = n - 2; t >= 0; --t)
        xs[t] = xf[t] + Vf[t] * phi / Vp[t + 1] * (xs[t + 1] - xp[t + 1]);

    // The smoother overwrites every index of d, present ones and gaps alike, with the mean plus
    // the smoothed state.
    for (int t = 0; t < n; ++t)
        EXPECT_NEAR(d[t], mean + xs[t], 1e-12) << t;
    EXPECT_NEAR(r.Sig2, sig2, 1e-12);
    EXPECT_NEAR(r.LL, LL, 1e-9);
    // The penalty is 2·(m + 1): with m = 1 it is 4, and the one-pass test below gets 32 from m =
    // 15.
    EXPECT_DOUBLE_EQ(r.AIC, -2 * r.LL + 2 * 2);
    // With the default settings the system noise is the fitter's SS, so Tau2 reports Q.
    EXPECT_DOUBLE_EQ(r.Tau2, Q);
}

TEST(FixedIntervalSmoother, CheckpointedRunsEqualOneThatKeepsEveryStep) {
    const int n = 1000;
    // A gap of 30 samples in the middle plus the first and the last sample.
    std::vector<int> gaps;
    for (int g = 100; g < 130; ++g)
        gaps.push_back(g);
    gaps.push_back(0);
    gaps.push_back(n - 1);
    const std::vector<double> y = Wavy(n, gaps);
    const numerics::ArFitter fit = Fixed({0, 1.2, -0.5, 0.1, 0.05}, 0.3);
    numerics::FixedIntervalSettings s;
    s.m = 6;
    s.BlockLength = n; // one block: every step kept
    std::vector<double> all = y;
    const auto ra = numerics::FixedIntervalSmoother(all, n, s, fit);
    ASSERT_EQ(ra.Status, FixedIntervalStatus::Done);
    // 0, 1, a length that does not divide 1000 and n - 1 must all match the one-block run bit for
    // bit, which is why EXPECT_EQ is used rather than a tolerance.
    for (int B : {0, 1, 7, 31, 999}) {
        SCOPED_TRACE(B);
        s.BlockLength = B;
        // Each run gets a fresh copy, because the smoother writes its result into d.
        std::vector<double> d = y;
        const auto r = numerics::FixedIntervalSmoother(d, n, s, fit);
        ASSERT_EQ(r.Status, FixedIntervalStatus::Done);
        EXPECT_EQ(d, all); // bit for bit
        EXPECT_EQ(r.AIC, ra.AIC);
        EXPECT_EQ(r.Rvar, ra.Rvar);
    }
    for (int g : gaps)
        EXPECT_FALSE(core::IsMissing(all[static_cast<std::size_t>(g)]));
}

// With R given rather than estimated only one pass runs and the fitter is called once; with the
// system noise given, the reported Tau2 is 0.7 and not the fitter's 0.3.
TEST(FixedIntervalSmoother, GivenObservationVarianceRunsOnePass) {
    const int n = 200;
    std::vector<double> d = Wavy(n, {5, 6});
    numerics::FixedIntervalSettings s;
    s.m = 15;
    s.EstimateR = false;
    s.R = 1;
    s.SystemNoiseFromFit = false;
    s.Tau2 = 0.7;
    int calls = 0;
    core::NullProgress progress;
    const auto r = numerics::FixedIntervalSmoother(d, n, s, Fixed({0, 0.9}, 0.3, &calls), &progress);
    ASSERT_EQ(r.Status, FixedIntervalStatus::Done);
    EXPECT_EQ(r.Passes, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(r.Tau2, 0.7);
    EXPECT_DOUBLE_EQ(r.AIC, -2 * r.LL + 32);
    EXPECT_EQ(progress.last, 100);
}

TEST(FixedIntervalSmoother, RefusesWhatItCannotCompute) {
    const std::vector<double> y = Wavy(50, {3});
    numerics::FixedIntervalSettings s;
    struct Case {
        const char* what;
        int m;
        numerics::ArFitter fit;
        bool givenZeroNoise;
        FixedIntervalStatus want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Order 51 is above the 50 samples. The last case turns off both estimates while Tau2 and R
    // stay 0, leaving no noise at all.
    const std::vector<Case> cases{
        {"order 51", 51, Fixed({0, 0.5}, 1), false, FixedIntervalStatus::Failed},
        {"order 0", 0, Fixed({0, 0.5}, 1), false, FixedIntervalStatus::Failed},
        {"fit fails", 2, [](std::span<const double>, int, std::span<double>, double&) { return false; },
         false, FixedIntervalStatus::ArFitFailed},
        {"no residual variance", 2, Fixed({0, 0.5}, M), false, FixedIntervalStatus::ArFitFailed},
        {"coefficient not finite", 2, Fixed({0, inf}, 1), false, FixedIntervalStatus::Failed},
        {"zero innovation variance", 1, Fixed({0, 0.5}, 1), true, FixedIntervalStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.m = c.m;
        s.SystemNoiseFromFit = !c.givenZeroNoise;
        s.Tau2 = 0;
        s.EstimateR = !c.givenZeroNoise;
        s.R = 0;
        std::vector<double> d = y;
        EXPECT_EQ(numerics::FixedIntervalSmoother(d, 50, s, c.fit).Status, c.want);
        // Every refusal leaves the data as it was.
        EXPECT_EQ(d, y);
    }
    // With default settings, a series with no present value is refused, while a single value with
    // m = 1 runs and comes back unchanged.
    s = {};
    std::vector<double> none{M, M, M};
    EXPECT_EQ(numerics::FixedIntervalSmoother(none, 3, s, Fixed({0, 0.5}, 1)).Status,
              FixedIntervalStatus::Failed);
    std::vector<double> one{4};
    s.m = 1;
    const auto r = numerics::FixedIntervalSmoother(one, 1, s, Fixed({0, 0.5}, 1));
    ASSERT_EQ(r.Status, FixedIntervalStatus::Done);
    EXPECT_DOUBLE_EQ(one[0], 4);
}

TEST(PivotedPseudoInverse, InvertsWellConditionedAndDropsNegligiblePivots) {
    // Well conditioned: P g = b.
    const std::vector<double> P{4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2};
    const std::vector<double> b{1, -2, 0.5};
    std::vector<double> g(3);
    numerics::PivotedPseudoInverseSolve(P, 3, b, g);
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j)
            s += P[static_cast<std::size_t>(3 * i + j)] * g[static_cast<std::size_t>(j)];
        EXPECT_NEAR(s, b[static_cast<std::size_t>(i)], 1e-14);
    }
    // A pivot below 1e-10 of the first is not eliminated: its row gets zero.
    const std::vector<double> D{1e-11, 0, 0, 0, 4, 0, 0, 0, 1};
    numerics::PivotedPseudoInverseSolve(D, 3, b, g);
    // The 1e-11 pivot is far below 1e-10 of 4, so g[0] is 0, and the rest is b divided by the
    // diagonal: -2 / 4 = -0.5 and 0.5 / 1 = 0.5.
    EXPECT_EQ(g, (std::vector<double>{0, -0.5, 0.5}));
    // Rank two of three: P G P = P on the generalised inverse's columns.
    const double a[3] = {1, 2, -1}, c[3] = {0.5, -1, 3};
    // R = a aᵀ + c cᵀ has rank two. Each of its columns lies in its range, so R g must give the
    // column back even though R has no inverse.
    std::vector<double> R(9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[static_cast<std::size_t>(3 * i + j)] = a[i] * a[j] + c[i] * c[j];
    for (int k = 0; k < 3; ++k) {
        std::vector<double> col{R[static_cast<std::size_t>(k)], R[static_cast<std::size_t>(3 + k)],
                                R[static_cast<std::size_t>(6 + k)]};
        numerics::PivotedPseudoInverseSolve(R, 3, col, g);
        for (int i = 0; i < 3; ++i) {
            double s = 0;
            for (int j = 0; j < 3; ++j)
                s += R[static_cast<std::size_t>(3 * i + j)] * g[static_cast<std::size_t>(j)];
            EXPECT_NEAR(s, col[static_cast<std::size_t>(i)], 1e-12);
        }
    }
    // Nothing positive on the diagonal: zero.
    numerics::PivotedPseudoInverseSolve(std::vector<double>(9, 0.0), 3, b, g);
    EXPECT_EQ(g, (std::vector<double>{0, 0, 0}));
}

} // namespace
