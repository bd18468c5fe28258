// Non-Gaussian smoother: densities, grid range, kernel, re-centring, the
// filter's missing step, the smoother against direct sums that keep every
// density (also through a level shift, where only tail densities carry the
// new level), checkpointed runs, the Gaussian case against a Kalman smoother,
// and the refusals.
#include "analysis/numerics/NonGaussianSmoother.h"

#include "analysis/numerics/FixedIntervalSmoother.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Missing-sample marker. Throughout, values below core::MissingValueLimit count as present.
constexpr double M = core::MissingValue;
using numerics::NonGaussianSettings;
std::size_t U(long long i) {
    return static_cast<std::size_t>(i);
}

TEST(NonGaussianDensities, PearsonOfShapeOneIsCauchyAndTheConstantIsRight) {
    // Pearson with shape 1 must equal Cauchy bit for bit at every scale and position.
    for (double s : {0.01, 1.0, 7.5})
        for (double x : {-30.0, -1.0, 0.0, 0.3, 12.0})
            EXPECT_EQ(numerics::PearsonDensity(x, 0.5, s, 1), numerics::CauchyDensity(x, 0.5, s))
                << s << " " << x;
    // b = 2: Gamma(2) / (Gamma(1.5) sqrt(pi)) = 2 / pi.
    EXPECT_NEAR(numerics::PearsonDensity(0, 0, 1, 2), 2 / std::numbers::pi, 1e-15);
    // The third argument is the variance: with 4, the exponent is -1/(2·4) and the constant is
    // 1/√(2π·4).
    EXPECT_NEAR(numerics::NormalDensity(1, 0, 4), std::exp(-1.0 / 8) / std::sqrt(8 * std::numbers::pi),
                1e-16);
    EXPECT_DOUBLE_EQ(numerics::DoubleExponentialDensity(0.5, 0.5), std::exp(-1.0));
    // The weight 0.25 goes to a second normal with mean 3 and variance 2, and the rest to N(0, 1).
    EXPECT_DOUBLE_EQ(numerics::MixtureDensity(0, 0, 1, 0.25, 3, 2),
                     0.75 * numerics::NormalDensity(0, 0, 1) + 0.25 * numerics::NormalDensity(0, 3, 2));
}

TEST(NonGaussianDensities, PearsonOfShapeOnePointThreeIntegratesToOne) {
    // Over +-1000 scale units (s = 4, scale 2), by Simpson's rule on x in
    // [0, 1] and on u = ln x in [0, ln 2000].
    const double s = 4, b = 1.3;
    // Composite Simpson's rule with n even intervals: ends weigh 1, odd interior points 4, even
    // ones 2, and the sum is multiplied by h/3.
    auto simpson = [](auto f, double a, double z, int n) {
        const double h = (z - a) / n;
        double sum = f(a) + f(z);
        for (int i = 1; i < n; ++i)
            sum += f(a + i * h) * (i % 2 ? 4 : 2);
        return sum * h / 3;
    };
    const double inner = simpson([&](double x) { return numerics::PearsonDensity(x, 0, s, b); }, 0, 1, 2000);
    // The substitution x = e^u, dx = x·du, spaces the points evenly in log x across the heavy tail
    // up to x = 2000.
    const double outer = simpson(
        [&](double u) {
            const double x = std::exp(u);
            return numerics::PearsonDensity(x, 0, s, b) * x;
        },
        0, std::log(2000.0), 200000);
    // The density is symmetric about 0, so the whole line is twice the half-line integral.
    EXPECT_NEAR(2 * (inner + outer), 1, 1e-4);
}

TEST(NonGaussianGrid, NiceRangeRoundsOutward) {
    struct Case {
        double min, max, lower, upper;
    };
    for (const Case& c :
         std::vector<Case>{{0.3, 9.7, 0, 10}, {-3.7, -1.2, -4, -1}, {12, 17, 12, 17}, {0.01, 0.05, 0, 0.1}}) {
        SCOPED_TRACE(c.min);
        const auto r = numerics::NiceGridRange(c.min, c.max);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->Lower, c.lower, 1e-12);
        EXPECT_NEAR(r->Upper, c.upper, 1e-12);
        EXPECT_LE(r->Lower, c.min);
        EXPECT_GE(r->Upper, c.max);
    }
    // An empty span or an infinite bound gives no range.
    EXPECT_FALSE(numerics::NiceGridRange(2, 2));
    EXPECT_FALSE(numerics::NiceGridRange(0, std::numeric_limits<double>::infinity()));
}

TEST(NonGaussianGrid, KernelIsTheCellIntegralOfTheNoiseDensity) {
    const int K = 501;
    const double delta = 0.05;
    // The kernel has 2K - 1 values for offsets -(K-1)..K-1 grid steps, with the centre at index K
    // - 1.
    const auto q = numerics::SystemNoiseKernel(numerics::snNormal, 1, 0, K, delta);
    ASSERT_EQ(q.size(), U(2 * K - 1));
    double sum = 0;
    for (double v : q)
        sum += v;
    EXPECT_NEAR(sum, 1, 1e-9);
    // The centre cell integrates N(0, 1) over ±δ/2 = ±0.025, which is erf(0.025/√2).
    EXPECT_NEAR(q[U(K - 1)], std::erf(delta / 2 / std::sqrt(2.0)), 1e-8); // trapezoid error ~ h^2
    EXPECT_NEAR(q[U(K - 1 + 3)], q[U(K - 1 - 3)], 1e-15);
    // An unknown kind, 3, gives all zeros rather than throwing.
    const auto none = numerics::SystemNoiseKernel(3, 1, 0, K, delta);
    for (double v : none)
        EXPECT_EQ(v, 0);
    // Cauchy and Pearson with b = 1 give one kernel.
    EXPECT_EQ(numerics::SystemNoiseKernel(numerics::snCauchy, 0.2, 1, 11, 0.1),
              numerics::SystemNoiseKernel(numerics::snPearson, 0.2, 1, 11, 0.1));
}

TEST(NonGaussianGrid, ModeAtIndex260OfFiveHundredOneMovesTheGridTenSteps) {
    // Bump peaking at 260. The centre of 501 points is (501 - 1)/2 = 250, so Recentre shifts the
    // values left by 10, returns +10 and zero-fills the last 10 cells.
    std::vector<double> p(501, 0.0);
    for (int j = 0; j < 501; ++j)
        p[U(j)] = std::exp(-0.5 * std::pow((j - 260) / 20.0, 2));
    const std::vector<double> before = p;
    EXPECT_EQ(numerics::Recentre(p), 10);
    EXPECT_EQ(p[250], before[260]);
    EXPECT_EQ(p[0], before[10]);
    EXPECT_EQ(p[490], before[500]);
    for (int j = 491; j < 501; ++j)
        EXPECT_EQ(p[U(j)], 0);
    std::vector<double> low(5, 0.0);
    low[0] = 1;
    low[1] = 1; // the first of equal largest values counts
    // The centre of 5 points is index 2, and the first maximum at 0 lies 2 to its left. So the
    // return is -2, and the values move right by two with zeros entering on the left.
    EXPECT_EQ(numerics::Recentre(low), -2);
    EXPECT_EQ(low, (std::vector<double>{0, 0, 1, 1, 0}));
}

TEST(NonGaussianFilter, MissingObservationKeepsThePredictionAndTheLikelihood) {
    NonGaussianSettings s;
    s.K = 101;
    numerics::NonGaussianModel model(s, -5, 0.1);
    // pf starts at 7, so equality with ph proves that Update overwrote it.
    std::vector<double> p(101), ph(101), pf(101, 7.0);
    ASSERT_TRUE(model.Initial(0, 1, p));
    ASSERT_TRUE(model.Predict(p, ph));
    // logSum starts at 3. A missing sample must set it to 0 rather than leave or add to it.
    double logSum = 3;
    ASSERT_TRUE(model.Update(M, 0, ph, pf, logSum));
    EXPECT_EQ(pf, ph);
    EXPECT_EQ(logSum, 0);
    // A present observation reweights the prediction. Its log normalising constant comes out
    // negative here.
    ASSERT_TRUE(model.Update(0.5, 0, ph, pf, logSum));
    EXPECT_NE(pf, ph);
    EXPECT_LT(logSum, 0);
}

// The smoother as a plain reading of its recursions: direct K^2 sums, every
// predicted and filtered density kept.
struct Direct {
    // Stays false unless the whole forward and backward pass completes.
    bool ok = false;
    std::vector<double> median;
    // Sum over present samples of the log normalising constants of the filtered densities.
    double FF = 0;
    // Grid step, used to scale the median tolerances.
    double delta = 0;
};

// The grid spans NiceGridRange of the present values in K points, so delta = span/(K - 1); for
// example 0..10 with K = 501 gives 0.02. The forward pass starts from a normal of the series' mean
// and variance. Each step convolves with the kernel, multiplies by the observation density, adds
// the log normaliser to FF and recentres. The backward pass multiplies each filtered density by
// the kernel-convolved ratio of the next smoothed density to the next prediction.
Direct DirectSmoother(const std::vector<double>& d, const NonGaussianSettings& s) {
    Direct r;
    const int n = static_cast<int>(d.size()), K = s.K;
    const auto mv = numerics::MeanAndVariance(d, n);
    double lo = 1e300, hi = -1e300;
    for (double v : d)
        if (v < core::MissingValueLimit) lo = std::min(lo, v), hi = std::max(hi, v);
    const auto range = numerics::NiceGridRange(lo, hi);
    if (!range) return r;
    const double delta = (range->Upper - range->Lower) / (K - 1);
    r.delta = delta;
    const auto q = numerics::SystemNoiseKernel(s.SystemNoise, s.Tau2, s.Bv, K, delta);
    // Scales p to unit integral over cells of width delta and returns the integral before scaling.
    // For a filtered density this is the step's likelihood.
    auto normalise = [&](std::vector<double>& p) {
        double sum = 0;
        for (double v : p)
            sum += v;
        for (double& v : p)
            v /= sum * delta;
        return sum * delta;
    };
    // Kinds 0 to 2 are normal, Pearson and double exponential. Any other kind falls to the
    // mixture.
    auto obs = [&](double y, double x) {
        switch (s.ObservationNoise) {
        case 0:
            return numerics::NormalDensity(y, x, s.Sig2);
        case 1:
            return numerics::PearsonDensity(y, x, s.Sig2, s.Bw);
        case 2:
            return numerics::DoubleExponentialDensity(y, x);
        default:
            return numerics::MixtureDensity(y, x, s.Sig2, s.Bw, s.Ks, s.Delta2);
        }
    };
    std::vector<double> p(U(K));
    for (int j = 0; j < K; ++j)
        p[U(j)] = numerics::NormalDensity(range->Lower + j * delta, mv.Mean, mv.Variance);
    normalise(p);
    std::vector<std::vector<double>> PH(U(n)), PF(U(n));
    // sh[t] is the total grid shift, in steps, that applies to step t, so grid point j sits at
    // Lower + (j + sh[t])·delta. The extra slot holds the shift after the last step.
    std::vector<long long> sh(U(n) + 1, 0);
    // Raw pointers in the K^2 loops keep unoptimised test builds quick.
    const double* qq = q.data();
    for (int t = 0; t < n; ++t) {
        std::vector<double> ph(U(K), 0.0);
        const double* pp = p.data();
        for (int j = 0; j < K; ++j) {
            double sum = 0;
            for (int k = 0; k < K; ++k)
                sum += qq[k - j + K - 1] * pp[k];
            ph[U(j)] = sum;
        }
        normalise(ph);
        std::vector<double> pf = ph;
        // A missing sample skips the update, so pf stays the prediction and FF gains nothing.
        if (d[U(t)] < core::MissingValueLimit) {
            for (int j = 0; j < K; ++j)
                pf[U(j)] *= obs(d[U(t)], range->Lower + (j + sh[U(t)]) * delta);
            r.FF += std::log(normalise(pf));
        }
        PH[U(t)] = ph;
        PF[U(t)] = pf;
        // PF[t] is stored before Recentre moves pf, so it stays on grid sh[t], while the next
        // prediction is built on grid sh[t + 1].
        sh[U(t) + 1] = sh[U(t)] + numerics::Recentre(pf);
        p = pf;
    }
    r.median.resize(U(n));
    // The last filtered density is already the smoothed one.
    std::vector<double> S = PF[U(n - 1)];
    r.median[U(n - 1)] = numerics::DensityQuantile(S, range->Lower, sh[U(n - 1)], delta, 0.5);
    for (int t = n - 2; t >= 0; --t) {
        // PF[t] lies on grid sh[t], and S and PH[t + 1] lie on grid sh[t + 1]. ds converts between
        // the two.
        const long long ds = sh[U(t) + 1] - sh[U(t)];
        std::vector<double> St(U(K), 0.0), ratio(U(K), 0.0);
        for (int k = 0; k < K; ++k)
            if (S[U(k)] > 0) ratio[U(k)] = S[U(k)] / PH[U(t) + 1][U(k)];
        const double* rr = ratio.data();
        for (int j = 0; j < K; ++j) {
            // Terms whose kernel offset k + ds - j lies within 1-K .. K-1.
            const long long k0 = std::max<long long>(0, j - ds + 1 - K),
                            k1 = std::min<long long>(K - 1, j - ds + K - 1);
            double sum = 0;
            for (long long k = k0; k <= k1; ++k)
                sum += qq[k + ds - j + K - 1] * rr[k];
            // S_t(j) = PF_t(j)·Σ_k q·S_{t+1}(k)/PH_{t+1}(k), the smoothing recursion on PF[t]'s
            // grid.
            St[U(j)] = PF[U(t)][U(j)] * sum;
        }
        normalise(St);
        S = St;
        r.median[U(t)] = numerics::DensityQuantile(S, range->Lower, sh[U(t)], delta, 0.5);
    }
    r.ok = true;
    return r;
}

// Both forms of the convolution sums: the widest the processor has and the
// portable one.
const std::pair<numerics::NonGaussianSums, const char*> kSumsPaths[] = {
    {numerics::NonGaussianSums::Best, "widest sums"}, {numerics::NonGaussianSums::Portable, "portable sums"}};

// Random walk from 3 with step sd tau, observed with noise sd sigma. The seed is fixed, and both
// draws happen at every step, so marking gaps afterwards leaves the other values unchanged.
std::vector<double> RandomWalk(int n, double tau, double sigma, unsigned seed, std::vector<int> gaps) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> z;
    std::vector<double> d(U(n));
    double x = 3;
    for (int t = 0; t < n; ++t) {
        x += tau * z(gen);
        d[U(t)] = x + sigma * z(gen);
    }
    for (int g : gaps)
        d[U(g)] = M;
    return d;
}

TEST(NonGaussianSmoother, AgreesWithDirectSums) {
    struct Case {
        const char* what;
        NonGaussianSettings s;
    };
    auto make = [](uint8_t v, double tau2, double bv, uint8_t w, double sig2, double bw, double ks,
                   double d2) {
        NonGaussianSettings s;
        s.SystemNoise = v;
        s.Tau2 = tau2;
        s.Bv = bv;
        s.ObservationNoise = w;
        s.Sig2 = sig2;
        s.Bw = bw;
        s.Ks = ks;
        s.Delta2 = d2;
        s.K = 121;
        return s;
    };
    std::vector<Case> cases{
        {"normal, normal", make(0, 0.05, 0, 0, 0.3, 0, 0, 0)},
        {"Cauchy, Pearson", make(1, 0.01, 1, 1, 0.2, 1.5, 0, 0)},
        {"Pearson 1.3, mixture", make(2, 0.02, 1.3, 3, 0.2, 0.1, 4, 1)},
        {"normal, double exponential", make(0, 0.05, 0, 2, 0, 0, 0, 0)},
    };
    cases[0].s.K = 501; // the dialog's default grid
    // The gaps cover the first and last samples and a run of five in the middle.
    const std::vector<double> d = RandomWalk(160, 0.3, 0.4, 7, {0, 40, 41, 42, 43, 44, 100, 159});
    for (const Case& c : cases) {
        const Direct ref = DirectSmoother(d, c.s);
        ASSERT_TRUE(ref.ok);
        for (const auto& [path, name] : kSumsPaths) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            NonGaussianSettings s = c.s;
            s.Sums = path;
            std::vector<double> got = d;
            // The smoother overwrites the series with smoothed medians, which is why each run
            // works on a copy.
            const auto r = numerics::NonGaussianSmoother(got, static_cast<int>(got.size()), s);
            ASSERT_TRUE(r.Ok);
            EXPECT_NEAR(r.FF, ref.FF, 1e-9 * std::abs(ref.FF));
            for (std::size_t t = 0; t < d.size(); ++t)
                EXPECT_NEAR(got[t], ref.median[t], 1e-9 * ref.delta) << t;
        }
    }
}

// After a jump the new level lives in the far tail of the predicted density
// (1e-90 of its peak for a normal kernel): sums that lose relative accuracy
// there, as transforms do, move the medians around the jump and the
// log-likelihood.
TEST(NonGaussianSmoother, LevelShiftAgreesWithDirectSums) {
    std::mt19937 gen(53);
    // The noise variance equals the Sig2 given to the smoother. The level jumps by 3.5 at sample
    // 200.
    std::normal_distribution<double> z(0, std::sqrt(0.2473));
    std::vector<double> d(400);
    for (int t = 0; t < 400; ++t)
        d[U(t)] = (t >= 200 ? 3.5 : 0.0) + z(gen);
    struct Case {
        const char* what;
        uint8_t kind;
        double b;
    };
    const std::vector<Case> kinds{{"normal", numerics::snNormal, 0},
                                  {"Cauchy", numerics::snCauchy, 1},
                                  {"Pearson 1.3", numerics::snPearson, 1.3}};
    // 1001 is just under the grid limit that the refusal test shows at 1002.
    for (int K : {501, 1001})
        for (const Case& c : kinds) {
            NonGaussianSettings s;
            s.K = K;
            s.SystemNoise = c.kind;
            s.Tau2 = 0.02937;
            s.Bv = c.b;
            s.ObservationNoise = numerics::onNormal;
            s.Sig2 = 0.2473;
            const Direct ref = DirectSmoother(d, s);
            ASSERT_TRUE(ref.ok);
            for (const auto& [path, name] : kSumsPaths) {
                SCOPED_TRACE(std::string(c.what) + ", K " + std::to_string(K) + ", " + name);
                s.Sums = path;
                std::vector<double> got = d;
                const auto r = numerics::NonGaussianSmoother(got, 400, s);
                ASSERT_TRUE(r.Ok);
                EXPECT_NEAR(r.FF, ref.FF, 1e-9);
                double worst = 0;
                // Records where the worst median error occurs, for the failure message.
                int at = -1;
                for (int t = 0; t < 400; ++t)
                    if (std::abs(got[U(t)] - ref.median[U(t)]) > worst)
                        worst = std::abs(got[U(t)] - ref.median[U(t)]), at = t;
                EXPECT_LE(worst, 1e-9) << "at sample " << at;
            }
        }
}

TEST(NonGaussianSmoother, CheckpointedRunsEqualOneThatKeepsEveryStep) {
    NonGaussianSettings s;
    s.K = 201;
    s.Tau2 = 0.02;
    s.Sig2 = 0.3;
    const std::vector<double> d = RandomWalk(500, 0.2, 0.5, 11, {3, 4, 250, 499});
    std::vector<double> all = d;
    // A block as long as the series keeps every step. The other lengths, 0, 1, 13 and 499, must
    // give bit-identical medians and FF.
    s.BlockLength = 500;
    const auto ra = numerics::NonGaussianSmoother(all, 500, s);
    ASSERT_TRUE(ra.Ok);
    for (int B : {0, 1, 13, 499}) {
        SCOPED_TRACE(B);
        s.BlockLength = B;
        std::vector<double> got = d;
        const auto r = numerics::NonGaussianSmoother(got, 500, s);
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(got, all);
        EXPECT_EQ(r.FF, ra.FF);
    }
}

TEST(NonGaussianSmoother, GaussianNoiseGivesTheKalmanSmoother) {
    const int n = 300;
    const double tau2 = 0.04, sig2 = 1.0;
    const std::vector<double> d = RandomWalk(n, 0.2, 1.0, 3, {50, 51, 52, 200});
    NonGaussianSettings s;
    s.K = 501;
    s.Tau2 = tau2;
    s.Sig2 = sig2;
    std::vector<double> got = d;
    core::NullProgress progress;
    const auto r = numerics::NonGaussianSmoother(got, n, s, &progress);
    ASSERT_TRUE(r.Ok);
    // The progress bar must end at 100.
    EXPECT_EQ(progress.last, 100);

    // Scalar Kalman filter and smoother of the same model, prior N(mean, var)
    // one step before the first sample.
    const auto mv = numerics::MeanAndVariance(d, n);
    double lo = 1e300, hi = -1e300;
    for (double v : d)
        if (v < core::MissingValueLimit) lo = std::min(lo, v), hi = std::max(hi, v);
    const auto range = numerics::NiceGridRange(lo, hi);
    const double delta = (range->Upper - range->Lower) / (s.K - 1);
    std::vector<double> xp(U(n)), Vp(U(n)), xf(U(n)), Vf(U(n));
    // Prior N(mean, variance) of the present samples, as the smoother's initial density.
    double x = mv.Mean, V = mv.Variance;
    for (int t = 0; t < n; ++t) {
        xp[U(t)] = x;
        // For a random walk the prediction keeps the mean and adds tau2 to the variance.
        Vp[U(t)] = V + tau2;
        x = xp[U(t)];
        V = Vp[U(t)];
        if (d[U(t)] < core::MissingValueLimit) {
            // Gain V/(V + sig2). For example, V = 1 and sig2 = 1 give 0.5, which halves the
            // variance.
            const double K = V / (V + sig2);
            x += K * (d[U(t)] - x);
            V -= K * V;
        }
        xf[U(t)] = x;
        Vf[U(t)] = V;
    }
    std::vector<double> xs(U(n)), Vs(U(n));
    xs[U(n - 1)] = xf[U(n - 1)];
    Vs[U(n - 1)] = Vf[U(n - 1)];
    for (int t = n - 2; t >= 0; --t) {
        // Smoother gain A = Vf(t)/Vp(t + 1), because the state carries over with factor 1.
        const double A = Vf[U(t)] / Vp[U(t) + 1];
        xs[U(t)] = xf[U(t)] + A * (xs[U(t) + 1] - xp[U(t) + 1]);
        Vs[U(t)] = Vf[U(t)] + A * A * (Vs[U(t) + 1] - Vp[U(t) + 1]);
    }
    for (int t = 0; t < n; ++t) {
        // The 0.1·delta match is meaningful only where the smoothed sd covers at least 5 grid
        // steps, so this is asserted at every sample.
        ASSERT_GE(std::sqrt(Vs[U(t)]), 5 * delta) << t; // the case the comparison is for
        EXPECT_NEAR(got[U(t)], xs[U(t)], 0.1 * delta) << t;
    }
}

TEST(NonGaussianSmoother, RefusesWhatItCannotCompute) {
    const std::vector<double> d{1, 2, M, 4, 3};
    struct Case {
        const char* what;
        NonGaussianSettings s;
        std::vector<double> d;
    };
    std::vector<Case> cases;
    // Starts from default settings with K = 51, applies one change and records the series to run.
    auto with = [&](const char* what, auto change, std::vector<double> series) {
        NonGaussianSettings s;
        s.K = 51;
        change(s);
        cases.push_back({what, s, series});
    };
    // A constant series gives min == max and so no grid range. An all-missing series has no values
    // at all.
    with("constant", [](NonGaussianSettings&) {}, {2, 2, M, 2});
    with("nothing present", [](NonGaussianSettings&) {}, {M, M});
    with(
        "one grid point", [](NonGaussianSettings& s) { s.K = 1; }, d);
    with(
        "above the grid limit", [](NonGaussianSettings& s) { s.K = 1002; }, d);
    with(
        "system kind 3", [](NonGaussianSettings& s) { s.SystemNoise = 3; }, d);
    with(
        "observation kind 4", [](NonGaussianSettings& s) { s.ObservationNoise = 4; }, d);
    with(
        "system shape 1/2", [](NonGaussianSettings& s) { s.SystemNoise = 2, s.Bv = 0.5; }, d);
    with(
        "observation shape 0.4", [](NonGaussianSettings& s) { s.ObservationNoise = 1, s.Bw = 0.4; }, d);
    with(
        "zero system variance", [](NonGaussianSettings& s) { s.Tau2 = 0; }, d);
    // A variance of 1e-6 makes the observation density too narrow for the 51-point grid, and the
    // run must be refused.
    with("observation far off the grid", [](NonGaussianSettings& s) { s.Sig2 = 1e-6; }, {0, 10, 0.01, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> got = c.d;
        EXPECT_FALSE(numerics::NonGaussianSmoother(got, static_cast<int>(got.size()), c.s).Ok);
        // A refused run must leave the series untouched.
        EXPECT_EQ(got, c.d);
    }
    NonGaussianSettings s;
    s.K = 51;
    std::vector<double> two{1, 2};
    core::NullProgress progress;
    // Two samples are enough, and the progress bar still reaches 100.
    EXPECT_TRUE(numerics::NonGaussianSmoother(two, 2, s, &progress).Ok);
    EXPECT_EQ(progress.last, 100);
}

} // namespace
