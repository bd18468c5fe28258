// The Bayesian spline: one section against a dense reference of its
// equations (bayes_spline_reference.py), the sections and their joins,
// outlier passes, gaps, refusals, the band solver, progress and cancel.
#include "analysis/numerics/BayesSpline.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using numerics::BayesResult;
using numerics::BayesSettings;
using numerics::SplineOutput;
// Missing samples are compared with this marker exactly.
constexpr double M = core::MissingValue;

// Converts a loop index for vector subscripts.
std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// The reference section: 40 samples, one missing, 39 intervals.
std::vector<double> ReferenceSeries() {
    // A sine with a fixed offset of -0.2..0.2 from (i*7)%5. Sample 13 is missing so the fit must
    // fill it.
    std::vector<double> y(40);
    for (int i = 0; i < 40; ++i)
        y[U(i)] = std::sin(0.3 * i) + 0.1 * (((i * 7) % 5) - 2);
    y[13] = M;
    return y;
}

// Expected results for ReferenceSeries with Ndiv 13 and 39 intervals, checked to 1e-8. Fit and
// slope are the values the spline writes back in place.
const double kRefABIC = 20.148218495438282;
const double kRefRMS = 0.13418680279427947;
const std::vector<double> kRefFit{
    -0.07951049454635697, 0.27949704251611684,  0.5802627223699249,  0.7915979477208435,
    0.9168780747874095,   0.9698532955404351,   0.9579853863669696,  0.8620244533813468,
    0.6702894893671002,   0.41152520738655485,  0.13039969156239886, -0.13496855481067127,
    -0.3821462576242546,  -0.6206011612497355,  -0.8277416988927195, -0.9565023361577462,
    -0.9734045297179906,  -0.8960509507033056,  -0.7540832291644786, -0.5522640952470728,
    -0.2910497410664029,  0.016117402484071078, 0.3214878465589727,  0.5776971967907305,
    0.7725743212500924,   0.9080271123513565,   0.9825762771611928,  0.9693683152036757,
    0.8493532880643322,   0.6437632172687117,   0.39010746790521045, 0.12160398793565487,
    -0.157769464295882,   -0.44264080900129377, -0.6957828767745758, -0.8737734103714885,
    -0.94931528454931,    -0.9385560560073825,  -0.8732883780489418, -0.77151167366799};
const std::vector<double> kRefSlope{
    0.7481374504883559,    0.6878926977615395,   0.5151700216536926,   0.3301708797499818,
    0.17094962851628193,   0.04095125449582082,  -0.08842289118968294, -0.2954208407528083,
    -0.47151901530417817,  -0.5635381126180031,  -0.5609639506786209,  -0.5005090348136596,
    -0.48820177644067364,  -0.4656178380612499,  -0.3629443125106866,  -0.15209823654941967,
    0.08448946230844179,   0.22492485375029792,  0.34294603240501065,  0.46433050326461267,
    0.5805269134580667,    0.6481416607438291,   0.5733401155557776,   0.45149728537125355,
    0.3280112124661938,    0.2137999519388627,   0.08439670730048232,  -0.13722855513055032,
    -0.3428315534268236,   -0.47952872975565874, -0.5350942676983461,  -0.5389196521798763,
    -0.5785741567462712,   -0.5609112220753758,  -0.4516570490177525,  -0.26030508536989827,
    -0.041862411341387684, 0.08489932550909796,  0.17617138632466456,  0.23093543119914273};

// Ndiv, NumDiv and RepMax come from the caller. SigMax is 2.5 in every test, and the other fields
// keep their defaults.
BayesSettings Settings(int Ndiv, int NumDiv, int Rep = 1) {
    BayesSettings s;
    s.Ndiv = Ndiv;
    s.NumDiv = NumDiv;
    s.RepMax = Rep;
    s.SigMax = 2.5;
    return s;
}

// A smooth curve with a little deterministic noise.
std::vector<double> Wavy(int n) {
    // An amplitude-3 sine with a period of about 90 samples (2π / 0.07), plus an offset of at most
    // ±0.25 from (i*37)%11.
    std::vector<double> y(U(n));
    for (int i = 0; i < n; ++i)
        y[U(i)] = 3 * std::sin(0.07 * i) + 0.05 * (((i * 37) % 11) - 5);
    return y;
}

// 40 / 3 = 13 gives a single section spanning all 40 samples. Values, Derivative and Zeros modes
// each overwrite a fresh copy of the series.
TEST(BayesSpline, OneSectionMatchesTheDenseReference) {
    // K = 1 over 40 samples: Ndiv 13, one section 0 .. 39.
    std::vector<double> y = ReferenceSeries();
    BayesResult r;
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(13, 39), 40, y, r));
    EXPECT_EQ(r.Sections, 1);
    EXPECT_EQ(r.Noutliers, 0);
    EXPECT_NEAR(r.ABICmin, kRefABIC, 1e-8);
    EXPECT_NEAR(r.RMSmin, kRefRMS, 1e-8);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(y[U(i)], kRefFit[U(i)], 1e-8) << i; // the gap at 13 included

    std::vector<double> d = ReferenceSeries();
    BayesSettings s = Settings(13, 39);
    s.SamplingInterval = 0.5;
    // A sampling interval of 0.5 scales the slope per time unit.
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Derivative, s, 40, d, r));
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(d[U(i)], kRefSlope[U(i)], 1e-8) << i;

    std::vector<double> z = ReferenceSeries();
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Zeros, s, 40, z, r));
    EXPECT_EQ(z, std::vector<double>(40, 0.0));
}

TEST(BayesSpline, SectionsOverlapAndAreJoinedInTheMiddle) {
    // K = 1, ND = 100: Ndiv 33, the nominal end 98 stretches to 99.
    std::vector<double> y = Wavy(100);
    std::vector<double> whole = y;
    BayesResult r;
    // With one section, the result must match a direct FitSplineByABIC on the whole series,
    // evaluated at interval 1. EXPECT_DOUBLE_EQ requires the same arithmetic, not just close
    // values.
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(100 / 3, 50), 100, y, r));
    EXPECT_EQ(r.Sections, 1);
    numerics::SplineFit fit;
    std::string message;
    ASSERT_TRUE(numerics::FitSplineByABIC(whole, 50, fit, message));
    std::vector<double> direct(100);
    numerics::EvaluateSpline(fit, SplineOutput::Values, 1, direct);
    for (int i = 0; i < 100; ++i)
        EXPECT_DOUBLE_EQ(y[U(i)], direct[U(i)]) << i;

    // K = 2: Ndiv 20, sections 0 .. 59 and 40 .. 99, kept 0 .. 49 and 50 .. 99.
    std::vector<double> two = Wavy(100);
    // Each kept half is compared with an independent fit of its own slice. The slice is indexed
    // from its start, hence i - p.start.
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(100 / 5, 50), 100, two, r));
    EXPECT_EQ(r.Sections, 2);
    const std::vector<double> src = Wavy(100);
    const struct { int start, last, keepFrom, keepTo; } parts[] = {{0, 59, 0, 49}, {40, 99, 50, 99}};
    for (const auto& p : parts) {
        std::vector<double> sec(src.begin() + p.start, src.begin() + p.last + 1), out(sec.size());
        ASSERT_TRUE(numerics::FitSplineByABIC(sec, 50, fit, message));
        numerics::EvaluateSpline(fit, SplineOutput::Values, 1, out);
        for (int i = p.keepFrom; i <= p.keepTo; ++i)
            EXPECT_DOUBLE_EQ(two[U(i)], out[U(i - p.start)]) << i;
    }
}

TEST(BayesSpline, SecondFitDropsAPlantedOutlier) {
    std::vector<double> clean = Wavy(120);
    std::vector<double> once = clean;
    // An +8 spike at sample 60. One pass keeps the spike and the fit is pulled more than 0.5 off.
    // A second pass flags at least one outlier and brings the fit back within 0.3.
    once[60] += 8;
    std::vector<double> twice = once;
    BayesResult r1, r2;
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(40, 100, 1), 120, once, r1));
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(40, 100, 2), 120, twice, r2));
    EXPECT_EQ(r1.Noutliers, 0);
    EXPECT_GE(r2.Noutliers, 1);
    EXPECT_GT(std::fabs(once[60] - clean[60]), 0.5);
    EXPECT_LT(std::fabs(twice[60] - clean[60]), 0.3);

    // The root-mean-square scale finds it too.
    std::vector<double> rms = clean;
    rms[60] += 8;
    BayesSettings s = Settings(40, 100, 2);
    // The same outlier test with the RMS scale instead of median/MAD.
    s.MedianMADScale = false;
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, s, 120, rms, r2));
    EXPECT_GE(r2.Noutliers, 1);
    EXPECT_LT(std::fabs(rms[60] - clean[60]), 0.3);
}

TEST(BayesSpline, DerivativeModeTestsOutliersAgainstTheSplineValues) {
    // Slopes are in other units than the data: comparing with them would
    // throw out most of the series.
    std::vector<double> values = Wavy(120), slopes = Wavy(120);
    values[60] += 8;
    slopes[60] += 8;
    BayesResult rv, rd;
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(40, 100, 2), 120, values, rv));
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Derivative, Settings(40, 100, 2), 120, slopes, rd));
    EXPECT_GE(rv.Noutliers, 1);
    // The derivative-mode run must flag the same number of outliers as the values run.
    EXPECT_EQ(rd.Noutliers, rv.Noutliers);
    // The slope of 3 sin(0.07 i) per sample is 0.21 cos(0.07 i). Ten samples at each end are left
    // out of the check.
    for (int i = 10; i < 110; ++i)
        EXPECT_NEAR(slopes[U(i)], 0.21 * std::cos(0.07 * i), 0.05) << i;
}

TEST(BayesSpline, AGapReceivesTheSplineValues) {
    const std::vector<double> clean = Wavy(200);
    std::vector<double> y = clean;
    // Ten missing samples in a row must come back present and within 0.5 of the clean curve.
    for (int i = 90; i < 100; ++i)
        y[U(i)] = M;
    BayesResult r;
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(200 / 3, 150, 2), 200, y, r));
    for (int i = 90; i < 100; ++i) {
        EXPECT_FALSE(core::IsMissing(y[U(i)]));
        EXPECT_NEAR(y[U(i)], clean[U(i)], 0.5) << i;
    }
}

TEST(BayesSpline, UnusableSettingsAndSectionsAreRefusedWithTheDataUnchanged) {
    const std::vector<double> src = Wavy(100);
    BayesResult r;
    struct Case {
        const char* what;
        BayesSettings s;
        std::vector<double> y;
    };
    std::vector<double> sparse(100, M);
    sparse[3] = 1;
    sparse[50] = 2;
    BayesSettings noInterval = Settings(33, 50);
    noInterval.SamplingInterval = 0;
    // 100 / 121 is 0 in integer division. The sparse series has only two present values. Every
    // refusal must leave the data byte-for-byte unchanged.
    const Case cases[] = {
        {"K = 60 gives Ndiv 0", Settings(100 / 121, 50), src},
        {"Ndiv below 3", Settings(2, 50), src},
        {"no interval", Settings(33, 0), src},
        {"too many intervals", Settings(33, 3001), src},
        {"under 3 present values", Settings(33, 50), sparse},
    };
    for (const Case& c : cases) {
        std::vector<double> y = c.y;
        EXPECT_FALSE(numerics::Bayes(SplineOutput::Values, c.s, 100, y, r)) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    std::vector<double> y = src;
    // A zero sampling interval is refused in derivative mode.
    EXPECT_FALSE(numerics::Bayes(SplineOutput::Derivative, noInterval, 100, y, r));
    EXPECT_EQ(y, src);
    // A length of 101 exceeds the 100-element vector, so the call throws instead of returning
    // false.
    EXPECT_THROW(numerics::Bayes(SplineOutput::Values, Settings(33, 50), 101, y, r), core::RangeError);
}

TEST(BayesSpline, ProgressRunsOverSectionsAndCancelLeavesTheData) {
    const std::vector<double> src = Wavy(1000);
    std::vector<double> y = src;
    core::NullProgress progress;
    BayesResult r;
    // 1000 / 11 = 90 gives five sections. Progress is reported seven times per section and ends
    // between 90 and 100.
    ASSERT_TRUE(numerics::Bayes(SplineOutput::Values, Settings(1000 / 11, 100), 1000, y, r, &progress));
    EXPECT_EQ(r.Sections, 5);
    EXPECT_EQ(progress.steps, 5 * 7);
    EXPECT_GT(progress.last, 90);
    EXPECT_LE(progress.last, 100);

    y = src;
    core::NullProgress cancel;
    cancel.cancelAtStep = 10;
    // The cancel request comes at step 10, inside the second section. The data stays as it was
    // before the call.
    EXPECT_FALSE(numerics::Bayes(SplineOutput::Values, Settings(1000 / 11, 100), 1000, y, r, &cancel));
    EXPECT_EQ(y, src);
    EXPECT_EQ(cancel.steps, 14); // stops after the fit in which the cancel came
}

TEST(BandSolver, MatchesADenseSolveAndReportsSmallPivots) {
    // A 6 x 6 band matrix and its solution 1 .. 6.
    numerics::SymBand2 a(6);
    a.D0 = {10, 11, 12, 13, 14, 15};
    a.D1 = {1, -2, 3, -1, 2, 0};
    a.D2 = {0.5, 0.25, -0.5, 1, 0, 0};
    auto at = [&](int i, int j) -> double {
        if (i > j) std::swap(i, j);
        if (j == i) return a.D0[U(i)];
        if (j == i + 1) return a.D1[U(i)];
        if (j == i + 2) return a.D2[U(i)];
        return 0;
    };
    // b = A · (1..6), so the solve, done in place, must return 1..6.
    std::vector<double> b(6, 0.0);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            b[U(i)] += at(i, j) * (j + 1);
    ASSERT_EQ(numerics::SolveBandLDL(a, b), numerics::BandSolve::Ok);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(b[U(i)], i + 1, 1e-13);

    double ld = 0;
    // The 6 by 6 log determinant is only checked for success. The diagonal 2, 3, 4 must give log
    // 24.
    ASSERT_TRUE(numerics::BandLogDeterminant(a, ld));
    numerics::SymBand2 diag(3);
    diag.D0 = {2, 3, 4};
    ASSERT_TRUE(numerics::BandLogDeterminant(diag, ld));
    EXPECT_NEAR(ld, std::log(24.0), 1e-14);

    numerics::SymBand2 first(3);
    // A first pivot of 1e-15 is reported separately from a later small pivot.
    first.D0 = {1e-15, 1, 1};
    std::vector<double> rhs(3, 1.0);
    EXPECT_EQ(numerics::SolveBandLDL(first, rhs), numerics::BandSolve::SmallFirstPivot);
    numerics::SymBand2 later(3);
    later.D0 = {1, 1, 1};
    // The same rhs is reused here; only the returned status is checked.
    later.D1 = {1, 0, 0}; // second pivot 1 - 1 = 0
    EXPECT_EQ(numerics::SolveBandLDL(later, rhs), numerics::BandSolve::SmallPivot);
    EXPECT_FALSE(numerics::BandLogDeterminant(later, ld));
    numerics::SymBand2 negative(2);
    // A negative pivot makes the log determinant fail.
    negative.D0 = {-1, 1};
    EXPECT_FALSE(numerics::BandLogDeterminant(negative, ld));
}

TEST(BayesSpline, BasisSumsToOneOverTheKnotSpacingAndItsSlopeToZero) {
    // For every x, the ten basis functions sum to 1/hk = 0.4 and their slopes sum to 0.
    const double hk = 2.5, x0 = -2 * hk;
    for (double x : {0.0, 0.3, 1.7, 2.5, 9.9}) {
        double sum = 0, slope = 0;
        for (int k = 1; k <= 10; ++k) {
            sum += numerics::SplineBasis(k, x, x0, hk);
            slope += numerics::SplineBasisDerivative(k, x, x0, hk);
        }
        EXPECT_NEAR(sum, 1 / hk, 1e-15) << x;
        EXPECT_NEAR(slope, 0, 1e-15) << x;
    }
}

} // namespace
