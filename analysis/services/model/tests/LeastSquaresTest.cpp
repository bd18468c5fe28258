/*
 * Checks the least-squares trend and lagged-regression code against a reference solver written
 * here in long double. Synthetic series come from deterministic noise, with missing samples marked
 * by core::MissingValue. Local helpers build the design rows the code under test is expected to
 * use, and the reference fit gives coefficients, residual sums and AIC values, which ExpectRel
 * compares. MethodMenu's CalTrend, RemoveTrend, RemoveTrend2 and LeastSquareRegression run over a
 * ScriptedPrompter, whose shown list records every report and error message. PredictByRegression
 * is checked on Fit objects filled by hand.
 */
#include "analysis/services/model/LeastSquares.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace methods;

namespace {

// Marker for a missing sample; the row helpers treat any value at or above core::MissingValueLimit
// as missing.
constexpr double M = core::MissingValue;

// Deterministic noise in [-0.5, 0.5).
struct Noise {
    // Fixed seed, so every Noise object yields the same sequence and each test's series is the
    // same on every run.
    uint32_t s = 12345;
    double operator()() {
        // Unsigned arithmetic wraps modulo 2^32, giving one linear congruential step.
        s = s * 1664525u + 1013904223u;
        // Keeps the top 24 bits of s and divides by 2^24 to land in [0, 1), then shifts down by
        // 0.5; for example s >> 8 equal to 2^23 gives 0.0.
        return (s >> 8) / double(1 << 24) - 0.5;
    }
};

// Reference least squares: classical Gram-Schmidt with re-orthogonalisation
// in 80-bit floats, on the first `cols` columns of the row table.
struct RefFit {
    // One coefficient per used column, in column order.
    std::vector<long double> coef;
    // Residual sum of squares of y against A times coef, summed over every row.
    long double rss = 0;
};

// Expects each row of A to hold at least cols entries, y to hold one value per row, and the first
// cols columns to be independent, since a zero column norm would be divided by. It builds Q and
// the upper triangular R column by column, then solves R·coef = Qᵀy.
RefFit SolveRef(const std::vector<std::vector<double>>& A, const std::vector<double>& y, int cols) {
    const std::size_t n = y.size();
    RefFit f;
    // q[j] is orthonormal column j over all n rows; R collects the projections removed from each
    // column.
    std::vector<std::vector<long double>> q(cols, std::vector<long double>(n));
    std::vector<std::vector<long double>> R(cols, std::vector<long double>(cols, 0));
    for (int j = 0; j < cols; ++j) {
        std::vector<long double> v(n);
        for (std::size_t t = 0; t < n; ++t)
            v[t] = A[t][j];
        // The second pass removes what rounding left of each earlier direction after the first
        // pass; adding into R[i][j] keeps R equal to the total projection over both passes.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < j; ++i) {
                long double r = 0;
                for (std::size_t t = 0; t < n; ++t)
                    r += q[i][t] * v[t];
                R[i][j] += r;
                for (std::size_t t = 0; t < n; ++t)
                    v[t] -= r * q[i][t];
            }
        long double norm = 0;
        for (auto e : v)
            norm += e * e;
        norm = std::sqrt(norm);
        // What is left of the column after removing every earlier direction is its length on the
        // diagonal of R.
        R[j][j] = norm;
        for (std::size_t t = 0; t < n; ++t)
            q[j][t] = v[t] / norm;
    }
    // b = Qᵀy, the right-hand side of the triangular system.
    std::vector<long double> b(cols);
    for (int i = 0; i < cols; ++i) {
        long double r = 0;
        for (std::size_t t = 0; t < n; ++t)
            r += q[i][t] * y[t];
        b[i] = r;
    }
    f.coef.assign(cols, 0);
    // Back substitution from the last coefficient upward, because R is upper triangular.
    for (int i = cols - 1; i >= 0; --i) {
        long double s = b[i];
        for (int l = i + 1; l < cols; ++l)
            s -= R[i][l] * f.coef[l];
        f.coef[i] = s / R[i][i];
    }
    // The residual uses the original A and y rather than Q, so it measures the coefficients
    // actually solved.
    for (std::size_t t = 0; t < n; ++t) {
        long double u = 0;
        for (int j = 0; j < cols; ++j)
            u += f.coef[j] * A[t][j];
        f.rss += (y[t] - u) * (y[t] - u);
    }
    return f;
}

// Gaussian AIC with variance rss/n: n + n·log(2π·s2) + 2·(k + 1), where the extra one counts the
// variance. For n = 100 and rss = 100, s2 = 1 and the result is 100 + 100·log(2π) + 2·(k + 1).
double RefAIC(long double rss, std::size_t n, int coefficients) {
    const double s2 = static_cast<double>(rss / n);
    return n + n * std::log(2 * std::numbers::pi * s2) + 2.0 * (coefficients + 1);
}

// The tolerance is relative when |want| exceeds 1 and absolute below that; with want = 1e6 and the
// default tol, an error of up to 1e-3 passes.
void ExpectRel(double got, long double want, double tol = 1e-9) {
    const long double scale = std::max<long double>(1.0L, std::fabs(want));
    EXPECT_LE(std::fabs(got - want), tol * scale) << "got " << got << " want " << static_cast<double>(want);
}

// Cubic trend with noise; a few missing samples.
std::vector<double> TrendSeries(int ND) {
    // A fresh Noise on each call makes TrendSeries(ND) return the same series every time, which
    // later tests rely on when they regenerate an input.
    Noise noise;
    std::vector<double> d(ND);
    for (int i = 0; i < ND; ++i)
        d[i] = 3.0 - 0.25 * i + 4e-3 * i * i - 1e-5 * i * i * i + noise();
    // Missing positions lie past the end for short series and are skipped; for ND = 20 only
    // samples 0 and 7 are missing.
    for (int i : {0, 7, 104, 105, 199})
        if (i < ND) d[i] = M;
    return d;
}

// Appends one row of powers t^0 … t^m of the sample index for each present sample, so the row
// count is ND minus the missing count. A and y are appended to, not cleared.
void TrendRows(const std::vector<double>& d, int m, std::vector<std::vector<double>>& A,
               std::vector<double>& y) {
    for (std::size_t t = 0; t < d.size(); ++t) {
        if (d[t] >= core::MissingValueLimit) continue;
        std::vector<double> row;
        for (int j = 0; j <= m; ++j)
            row.push_back(std::pow(double(t), j));
        A.push_back(row);
        y.push_back(d[t]);
    }
}

} // namespace

// Several block sizes around the 101 + K rows of the first block and the
// 100 rows of the later ones.
class TrendAgainstReference : public ::testing::TestWithParam<int> {};

// For each block size, every model with 1 to m + 1 coefficients from one RegressionWithAIC call
// must match a separate reference solve.
TEST_P(TrendAgainstReference, CoefficientsAicAndTrendValuesAgree) {
    const int ND = GetParam();
    const int m = 3;
    auto d = TrendSeries(ND);
    std::vector<std::vector<double>> A;
    std::vector<double> y;
    TrendRows(d, m, A, y);

    // One call fits all orders up to m + 1 coefficients; fit.Coefficient(nc, j) is coefficient j
    // of the model with nc terms.
    const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetDesignRows(d, ND, m), m + 1);
    // fit.n counts the rows used, so it must equal the number of present samples.
    ASSERT_EQ(fit.n, static_cast<int>(y.size()));
    for (int nc = 1; nc <= m + 1; ++nc) {
        RefFit ref = SolveRef(A, y, nc);
        for (int j = 0; j < nc; ++j)
            ExpectRel(fit.Coefficient(nc, j), ref.coef[j]);
        ExpectRel(fit.AIC[nc], RefAIC(ref.rss, y.size(), nc));
        // SS holds the residual variance rss / n, not the sum of squares.
        ExpectRel(fit.SS[nc], ref.rss / y.size());
    }
    // AIC[0] is the model with no term at all, whose residual is y itself, so the sum of squares
    // of y takes the place of rss.
    long double sumsq = 0;
    for (double v : y)
        sumsq += static_cast<long double>(v) * v;
    ExpectRel(fit.AIC[0], RefAIC(sumsq, y.size(), 0));

    // The trend replaces every sample, the missing ones included.
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    // The third argument false fits the given order m, so the trend must equal the full (m +
    // 1)-coefficient reference; d is overwritten in place.
    ASSERT_TRUE(menu.CalTrend(false, m, false, d, ND));
    RefFit ref = SolveRef(A, y, m + 1);
    // The reference polynomial is evaluated at every index 0 … ND-1, so positions that were
    // missing get a trend value too.
    for (int i = 0; i < ND; ++i) {
        long double want = 0;
        for (int j = 0; j <= m; ++j)
            want += ref.coef[j] * std::pow(static_cast<long double>(i), j);
        ExpectRel(d[i], want);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// 20 lies below one block; the other sizes sit near the block limits given in the class comment.
INSTANTIATE_TEST_SUITE_P(BlockSizes, TrendAgainstReference, ::testing::Values(20, 110, 205, 210, 333, 1000));

TEST(CalTrend, OptimalOrderFollowsMinimumAicAndReports) {
    const int ND = 240;
    Noise noise;
    std::vector<double> d(ND);
    // Quadratic trend with no missing samples; the 0.3 scale keeps the noise small enough for a
    // low order to win.
    for (int i = 0; i < ND; ++i)
        d[i] = 1.0 + 0.02 * i - 1e-4 * i * i + 0.3 * noise();
    std::vector<std::vector<double>> A;
    std::vector<double> y;
    // Degree 5 means six columns, so SolveRef can be asked for nc up to 6.
    TrendRows(d, 5, A, y);
    std::vector<double> aic;
    long double sumsq = 0;
    for (double v : y)
        sumsq += static_cast<long double>(v) * v;
    // aic[k] is the AIC with k coefficients, the same indexing as fit.AIC.
    aic.push_back(RefAIC(sumsq, y.size(), 0));
    for (int nc = 1; nc <= 6; ++nc)
        aic.push_back(RefAIC(SolveRef(A, y, nc).rss, y.size(), nc));
    // best counts coefficients; the order reported is best - 1.
    const int best = lsq::ChooseMinimumAIC(aic);
    // At least one term must win so that the report for a chosen polynomial is shown instead of
    // the white-noise report.
    ASSERT_GT(best, 0);

    // CalTrend replaces d with the trend, so the original is kept to recompute the fit.
    const auto orig = d;
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    std::string title = "Velmora9";
    std::vector<std::string> titles;
    // Records every title it is given and returns the previous one; the test expects two calls,
    // one setting the report caption and one restoring the title it returned.
    menu.SetApplicationTitle = [&](const std::string& t) {
        titles.push_back(t);
        std::string prev = title;
        title = t;
        return prev;
    };
    ASSERT_TRUE(menu.CalTrend(true, 5, true, d, ND));
    ASSERT_EQ(prompter.shown.size(), 1u);
    const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetDesignRows(orig, ND, 5), 6);
    EXPECT_EQ(fit.NCmin, best);
    // The shown order is best - 1, and the AIC is the one of the best model, formatted by
    // core::FormatGeneral with 7.
    EXPECT_EQ(prompter.shown[0].text, "最適多項式モデル\n次数：" + std::to_string(best - 1) +
                                          "\nAIC = " + core::FormatGeneral(fit.AIC[best], 7));
    EXPECT_EQ(titles, (std::vector<std::string>{"回帰分析の結果", "Velmora9"}));
    EXPECT_EQ(title, "Velmora9");

    // A given order reports that order and the AIC of all its coefficients.
    auto d2 = TrendSeries(150);
    // The same menu and prompter are reused, so prompter.shown accumulates and back() is this
    // call's message.
    ASSERT_TRUE(menu.CalTrend(true, 2, false, d2, 150));
    // TrendSeries is deterministic, so regenerating it gives the input d2 held before CalTrend
    // overwrote it.
    const lsq::Fit fit2 = lsq::RegressionWithAIC(lsq::SetDesignRows(TrendSeries(150), 150, 2), 3);
    EXPECT_EQ(prompter.shown.back().text,
              "多項式回帰モデル\n次数：2\nAIC = " + core::FormatGeneral(fit2.AIC[3], 7));
}

// Alternating ±1 has mean zero and no trend, so with order 1 and the minimum-AIC rule the model
// with no term wins.
TEST(CalTrend, WhiteNoiseChoosesNoTermAndZeroTrend) {
    const int ND = 100;
    std::vector<double> d(ND);
    for (int i = 0; i < ND; ++i)
        d[i] = i % 2 ? 1.0 : -1.0;
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    ASSERT_TRUE(menu.CalTrend(true, 1, true, d, ND));
    // With no term chosen, the trend is zero at every sample.
    for (double v : d)
        EXPECT_EQ(v, 0.0);
    // The sum of squares is ND, so s2 = 1 and the log term is log(2π); the +2 is 2·(0 + 1),
    // matching RefAIC(ND, ND, 0).
    const double aic0 = ND + ND * std::log(2 * std::numbers::pi) + 2;
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "最適多項式モデル：y[i]＝ε[i]（εは白色雑音）\nAIC = " + core::FormatGeneral(aic0, 7));
}

// Four present samples against four coefficients for order 3; CalTrend must fail both with and
// without reporting.
TEST(CalTrend, FourPointsWithOrderThreeFailAndKeepTheData) {
    std::vector<double> d{1.0, 2.5, M, 2.0, 7.0};
    const auto before = d;
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    // Without reporting, a failure shows nothing.
    EXPECT_FALSE(menu.CalTrend(false, 3, false, d, 5));
    EXPECT_TRUE(prompter.shown.empty());
    // With reporting, the failure shows one message of type MsgType::Error.
    EXPECT_FALSE(menu.CalTrend(true, 3, true, d, 5));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "計算エラーが発生しました。");
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
    // Neither failing call touched the data.
    EXPECT_EQ(d, before);
}

// Every call passes false first, so none of these failures may show a message.
TEST(CalTrend, OtherFailures) {
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    std::vector<double> allMissing(10, M);
    EXPECT_FALSE(menu.CalTrend(false, 1, true, allMissing, 10)); // no usable row
    std::vector<double> line(50);
    for (int i = 0; i < 50; ++i)
        line[i] = 2.0 * i; // exact fit gives a zero residual
    EXPECT_FALSE(menu.CalTrend(false, 1, false, line, 50));
    std::vector<double> d = TrendSeries(300);
    // Order 300 asks for 301 coefficients.
    EXPECT_FALSE(menu.CalTrend(false, 300, false, d, 300));  // more than 255 coefficients
    EXPECT_FALSE(menu.CalTrend(false, 65535, true, d, 300)); // matrix bound, no huge allocation
    EXPECT_FALSE(menu.CalTrend(false, 1, false, d, 301));    // longer than the array
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(RemoveTrend, SubtractsFromPresentValuesOnly) {
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    auto d = TrendSeries(150);
    auto trend = d;
    // The trend is computed on a copy so the original stays available for comparison.
    ASSERT_TRUE(menu.CalTrend(false, 2, false, trend, 150));
    auto r = d;
    ASSERT_TRUE(menu.RemoveTrend(150, 2, false, r));
    for (int i = 0; i < 150; ++i) {
        // Missing samples pass through unchanged; present ones lose the trend.
        if (d[i] >= core::MissingValueLimit)
            EXPECT_EQ(r[i], d[i]);
        else
            EXPECT_DOUBLE_EQ(r[i], d[i] - trend[i]);
    }
    // Four samples with order 3 fail here as they do in CalTrend, and the data is left as it was.
    std::vector<double> four{1, 2, 4, 3};
    EXPECT_FALSE(menu.RemoveTrend(4, 3, false, four));
    EXPECT_EQ(four, (std::vector<double>{1, 2, 4, 3}));
}

TEST(RemoveTrend2, UsesTheTrendPage) {
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    auto d = TrendSeries(150);
    auto expected = d;
    // The expected result comes from RemoveTrend with order 2 and the third argument true, the
    // same choice as the minimum-AIC rule below.
    ASSERT_TRUE(menu.RemoveTrend(150, 2, true, expected));
    // RemoveTrend2 takes its rule and order from Settings.Trend, so these settings must reproduce
    // the call above.
    menu.Settings.Trend.Rule = methods::orMinimumAIC;
    menu.Settings.Trend.Order = 2;
    ASSERT_TRUE(menu.RemoveTrend2(150, d));
    EXPECT_EQ(d, expected);
    // An order text that is not an integer throws when it is read.
    menu.Settings.Trend.Order = methods::IntSetting::FromText("x2");
    EXPECT_THROW(menu.RemoveTrend2(150, d), core::ConversionError);
    // An order of 70000 is refused with RangeError instead of being used.
    menu.Settings.Trend.Order = 70000;
    EXPECT_THROW(menu.RemoveTrend2(150, d), core::RangeError);
}

// Of equal AIC values the first index wins: {5, 3, 3, 4} gives 1 and {9, 8, 7, 7} gives 2.
TEST(LeastSquares, AicTiesKeepTheLowerOrder) {
    EXPECT_EQ(lsq::ChooseMinimumAIC(std::vector<double>{5, 3, 3, 4}), 1);
    EXPECT_EQ(lsq::ChooseMinimumAIC(std::vector<double>{2, 2}), 0);
    EXPECT_EQ(lsq::ChooseMinimumAIC(std::vector<double>{9, 8, 7, 7}), 2);
}

namespace {

struct LagCase {
    // x is the input series and y the output that depends on lagged x.
    std::vector<double> x, y;
};

// y is built from x at lags 2 and 3 before any missing marker is placed, so no marker leaks into a
// y value.
LagCase LaggedSeries(int ND) {
    Noise noise;
    LagCase c{std::vector<double>(ND), std::vector<double>(ND)};
    for (int i = 0; i < ND; ++i)
        c.x[i] = std::sin(0.1 * i) * 3 + noise();
    for (int i = 0; i < ND; ++i) {
        c.y[i] = 0.5 + 0.2 * noise();
        if (i >= 2) c.y[i] += 0.8 * c.x[i - 2];
        if (i >= 3) c.y[i] -= 0.3 * c.x[i - 3];
    }
    for (int i : {10, 50, 51, 120})
        if (i < ND) c.x[i] = M;
    for (int i : {5, 77, 200})
        if (i < ND) c.y[i] = M;
    return c;
}

// Builds rows for regressing y[t] on an intercept and x[t-r], x[t-r-1], …, x[t-r-m+1]. t starts at
// m + r - 1, so the oldest index read is 0. A row is dropped when y[t] or any x it uses is
// missing.
void LagRows(const LagCase& c, int r, int m, std::vector<std::vector<double>>& A, std::vector<double>& y) {
    for (int t = m + r - 1; t < static_cast<int>(c.y.size()); ++t) {
        if (c.y[t] >= core::MissingValueLimit) continue;
        std::vector<double> row{1.0};
        bool ok = true;
        for (int j = 0; j < m; ++j) {
            // The row is still filled after a missing x, then discarded at the check below.
            if (c.x[t - r - j] >= core::MissingValueLimit) ok = false;
            row.push_back(c.x[t - r - j]);
        }
        if (!ok) continue;
        A.push_back(row);
        y.push_back(c.y[t]);
    }
}

} // namespace

TEST(LeastSquareRegression, GivenOrderAgreesWithReferenceAndPredicts) {
    // r = 2 and m = 3: each row uses x at t-2, t-3 and t-4.
    const int ND = 260, r = 2, m = 3;
    LagCase c = LaggedSeries(ND);
    std::vector<std::vector<double>> A;
    std::vector<double> rows;
    LagRows(c, r, m, A, rows);
    RefFit ref = SolveRef(A, rows, m + 1);

    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    // orGiven fixes the model at m + 1 coefficients.
    menu.Settings.Prediction.Rule = methods::orGiven;
    std::string caption, label, text, help;
    int memoCalls = 0;
    // Captures the report; the test expects exactly one call.
    menu.ShowMemo = [&](const std::string& C, const std::string& L, const std::string& T,
                        const std::string& H) {
        caption = C, label = L, text = T, help = H;
        ++memoCalls;
    };
    // Sentinel values show that NC, C and SS are written by the call.
    uint8_t NC = 0;
    std::vector<double> C(m + 1, -1);
    auto y = c.y;
    double SS = -1;
    // y goes in as the observed series and comes back holding the predictions.
    ASSERT_TRUE(menu.LeastSquareRegression(c.x, r, m, ND, true, NC, C, y, SS));
    EXPECT_EQ(NC, m + 1);
    for (int j = 0; j <= m; ++j)
        ExpectRel(C[j], ref.coef[j]);

    // Prediction and residual variance, computed here from the reference.
    long double sum = 0;
    int count = 0;
    // The first index with all lags available; every earlier index must be missing.
    const int first = r + m - 1;
    for (int k = 0; k < ND; ++k) {
        if (k < first) {
            EXPECT_EQ(y[k], M) << k;
            continue;
        }
        bool missing = false;
        long double u = ref.coef[0];
        // x[k - r - j + 1] for j = 1 … m reads the same lags as LagRows' x[t - r - j] for j = 0 …
        // m-1.
        for (int j = 1; j <= m; ++j) {
            if (c.x[k - r - j + 1] > core::MissingValueLimit) missing = true;
            u += ref.coef[j] * c.x[k - r - j + 1];
        }
        if (missing) {
            EXPECT_EQ(y[k], M) << k;
            continue;
        }
        ExpectRel(y[k], u);
        // Only samples where y was observed count toward the residual variance.
        if (c.y[k] < core::MissingValueLimit) {
            sum += (c.y[k] - u) * (c.y[k] - u);
            ++count;
        }
    }
    ExpectRel(SS, sum / count);

    const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetLaggedDesignRows(c.x, c.y, r, m, ND), m + 1);
    // This report separates its lines with \r\n, unlike CalTrend's \n, and the residual variance
    // is formatted with 5.
    std::string want = "多項式回帰モデル\r\n次数：3\r\nAIC = " + core::FormatGeneral(fit.AIC[4], 7) +
                       "\r\n残差分散 = " + core::FormatGeneral(SS, 5);
    for (int j = 0; j <= m; ++j)
        want += "\r\nC" + std::to_string(j) + "=" + core::FormatGeneral(C[j], 7);
    EXPECT_EQ(memoCalls, 1);
    EXPECT_EQ(caption, "回帰分析の結果");
    EXPECT_EQ(label, "");
    EXPECT_EQ(help, "");
    EXPECT_EQ(text, want);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(LeastSquareRegression, AicOrderMatchesReference) {
    // r = 1 with up to six lags; the minimum-AIC rule is the default prediction rule here.
    const int ND = 400, r = 1, m = 6;
    LagCase c = LaggedSeries(ND);
    std::vector<std::vector<double>> A;
    std::vector<double> rows;
    LagRows(c, r, m, A, rows);
    std::vector<double> aic;
    long double sumsq = 0;
    for (double v : rows)
        sumsq += static_cast<long double>(v) * v;
    aic.push_back(RefAIC(sumsq, rows.size(), 0));
    for (int nc = 1; nc <= m + 1; ++nc)
        aic.push_back(RefAIC(SolveRef(A, rows, nc).rss, rows.size(), nc));
    const int best = lsq::ChooseMinimumAIC(aic);
    // best above 1 makes sure at least one lag term is chosen.
    ASSERT_GT(best, 1);

    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    uint8_t NC = 0;
    std::vector<double> C(m + 1, 0);
    auto y = c.y;
    double SS = 0;
    // Without reporting and with no ShowMemo set, nothing is shown.
    ASSERT_TRUE(menu.LeastSquareRegression(c.x, r, m, ND, false, NC, C, y, SS));
    EXPECT_EQ(NC, best);
    RefFit ref = SolveRef(A, rows, best);
    for (int j = 0; j < best; ++j)
        ExpectRel(C[j], ref.coef[j]);
    // Without a report window the report falls back to a message only when asked.
    EXPECT_TRUE(prompter.shown.empty());
    // The previous call replaced y with predictions, so the observed series is restored first.
    y = c.y;
    ASSERT_TRUE(menu.LeastSquareRegression(c.x, r, m, ND, true, NC, C, y, SS));
    ASSERT_EQ(prompter.shown.size(), 1u);
    // rfind at position 0 returning 0 checks that the message starts with this prefix.
    EXPECT_EQ(prompter.shown[0].text.rfind(
                  "最適多項式モデル\r\n次数：" + std::to_string(best - 1) + "\r\nAIC = ", 0),
              0u);
}

TEST(LeastSquareRegression, FailuresShowTheErrorAndChangeNothing) {
    core::ScriptedPrompter prompter;
    MethodMenu menu(prompter);
    LagCase c = LaggedSeries(50);
    // Sentinels checked at the end to prove that failing calls write no output.
    uint8_t NC = 77;
    std::vector<double> C(3, 9);
    auto y = c.y;
    double SS = 5;
    EXPECT_FALSE(menu.LeastSquareRegression(c.x, 1, 0, 50, false, NC, C, y, SS)); // m = 0: no row
    std::vector<double> shortC(2);
    EXPECT_FALSE(menu.LeastSquareRegression(c.x, 1, 2, 50, false, NC, shortC, y, SS)); // C too small
    std::vector<double> fewY(50, M);
    fewY[10] = 1, fewY[11] = 2;
    EXPECT_FALSE(menu.LeastSquareRegression(c.x, 1, 2, 50, false, NC, C, fewY, SS)); // 2 rows, 3 regressors
    // Each failure shows the error message even though every call passes false for reporting.
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (const auto& s : prompter.shown)
        EXPECT_EQ(s.text, "計算エラーが発生しました。");
    EXPECT_EQ(NC, 77);
    EXPECT_EQ(C, std::vector<double>(3, 9));
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(SS, 5);
}

namespace {

// Builds a Fit with K = nc and an (nc + 1) × (nc + 1) coefficient matrix, placing the coefficients
// in column nc - 1, where these tests expect the nc-term model to be read.
lsq::Fit HandFit(std::vector<double> coef) {
    lsq::Fit f;
    const int nc = static_cast<int>(coef.size());
    f.K = nc;
    f.Coef = lsq::Matrix(nc + 1, nc + 1);
    for (int j = 0; j < nc; ++j)
        f.Coef(j, nc - 1) = coef[j];
    return f;
}

} // namespace

TEST(PredictByRegression, InterceptOnlyWithLagOneStartsAtZero) {
    auto fit = HandFit({2.5});
    std::vector<double> x(6, 1.0), y{1, 2, 3, 4, 5, 6};
    // One coefficient at lag 1 gives first index 0, so all six samples become 2.5; the variance
    // divides the squared differences from y = 1 … 6 by the six compared samples, 23.5 / 6.
    const double ss = lsq::PredictByRegression(fit, 1, x, 1, 6, y);
    EXPECT_EQ(y, std::vector<double>(6, 2.5));
    EXPECT_DOUBLE_EQ(ss, (2.25 + 0.25 + 0.25 + 2.25 + 6.25 + 12.25) / 6);
}

// With lag zero, r + m - 1 would be -1; prediction must start at index 0 and read no x before the
// start.
TEST(PredictByRegression, LagZeroStartsAtIndexZero) {
    auto fit = HandFit({1.0});
    std::vector<double> x(3, 0.0), y{1, 1, 1};
    EXPECT_NO_THROW(lsq::PredictByRegression(fit, 1, x, 0, 3, y));
    EXPECT_EQ(y, std::vector<double>(3, 1.0));
}

TEST(PredictByRegression, LagThreeTwoTermsAndMissingInputs) {
    auto fit = HandFit({1.0, 2.0, 3.0});
    std::vector<double> x(12), y(12, 0.0);
    for (int i = 0; i < 12; ++i)
        x[i] = i;
    x[6] = M;
    // Three coefficients at lag 3: the first predicted index is 3 + 2 - 1 = 4, and y[4] reads x[1]
    // and x[0].
    lsq::PredictByRegression(fit, 3, x, 3, 12, y);
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(y[k], M) << k;
    EXPECT_EQ(y[4], 1 + 2 * x[1] + 3 * x[0]);
    EXPECT_EQ(y[5], 1 + 2 * x[2] + 3 * x[1]);
    EXPECT_EQ(y[9], M);  // x[6] as the first lag
    EXPECT_EQ(y[10], M); // x[6] as the second lag
    EXPECT_EQ(y[11], 1 + 2 * x[8] + 3 * x[7]);
}

TEST(PredictByRegression, FewerThanTwoComparisonsGiveMissingVariance) {
    auto fit = HandFit({1.0, 1.0});
    // Two coefficients at lag 1 start at index 1, where y[1] = 1 + x[0] = 2; only y[2] is observed
    // there, one comparison, so the variance is missing.
    std::vector<double> x(5, 1.0), y{M, M, 7, M, M};
    EXPECT_EQ(lsq::PredictByRegression(fit, 2, x, 1, 5, y), M);
    EXPECT_EQ(y[0], M);
    EXPECT_EQ(y[1], 2.0);
}
