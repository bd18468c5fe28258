/*
 * Fits linear least-squares models of every order from one reduction. A RowSource closure hands
 * rows one at a time to HouseholderReduceBlocks, which folds them in blocks into an upper triangle
 * of fixed size. CalAICByOrder reads each order's residual variance off the triangle's last
 * column, SolveUpperTriangular back-substitutes each order's coefficients, and ChooseMinimumAIC
 * picks the order. PolynomialTrendValues and PredictByRegression then evaluate a chosen model.
 * Every failure is raised as ComputationError through Fail.
 */
#include "analysis/services/model/LeastSquares.h"

#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace methods::lsq {
namespace {

// Rows per later block; the first block also takes K + 1 more rows, filling the whole (K +
// 101)-row working matrix.
constexpr int kBlockRows = 100;

void Fail(const char* what) {
    throw ComputationError(what);
}

} // namespace

RowSource SetDesignRows(std::span<const double> d, int ND, int m) {
    if (ND < 0 || static_cast<std::size_t>(ND) > d.size()) Fail("series shorter than its length");
    int t = 0;
    // The closure owns its position t, so successive calls walk the series, and a copy of the
    // RowSource continues from its own t. A row holds m + 2 values: the m + 1 powers of t, then
    // the observation.
    return [d, ND, m, t](double* row) mutable {
        while (t < ND && d[t] >= core::MissingValueLimit)
            ++t;
        if (t >= ND) return false;
        const double ft = t;
        double p = 1.0;
        row[0] = 1.0;
        for (int j = 1; j <= m; ++j) {
            p *= ft;
            row[j] = p;
        }
        row[m + 1] = d[t];
        ++t;
        return true;
    };
}

RowSource SetLaggedDesignRows(std::span<const double> x, std::span<const double> y, int r, int m, int ND) {
    if (ND < 0 || static_cast<std::size_t>(ND) > y.size()) Fail("series shorter than its length");
    if (r < 0 || m < 0) Fail("negative lag");
    // The lagged x reach back to t - r - m + 1 >= 0 and forward to t - r <= ND - 1.
    if (m > 0 && ND > r && static_cast<std::size_t>(ND - r) > x.size()) Fail("explanatory series too short");
    // First t whose oldest lag x[t - r - m + 1] exists; e.g. r = 2 and m = 3 start at t = 4 with
    // the lags x[2], x[1], x[0].
    long long t = static_cast<long long>(m) + r - 1;
    return [x, y, r, m, ND, t](double* row) mutable {
        if (m == 0) return false;
        for (; t < ND; ++t) {
            if (y[t] >= core::MissingValueLimit) continue;
            bool ok = true;
            for (int j = 0; j < m; ++j)
                if (x[t - r - j] > core::MissingValueLimit) {
                    ok = false;
                    break;
                }
            if (!ok) continue;
            row[0] = 1.0;
            for (int j = 0; j < m; ++j)
                row[j + 1] = x[t - r - j];
            row[m + 1] = y[t];
            // Step past the row just written so the next call does not return it again.
            ++t;
            return true;
        }
        return false;
    };
}

void HouseholderTransform(Matrix& X, int N, int cols) {
    std::vector<double> d(static_cast<std::size_t>(std::max(N, 0)));
    for (int c = 0; c < cols; ++c) {
        double h = 0;
        for (int row = c; row < N; ++row) {
            d[row] = X(row, c);
            h += d[row] * d[row];
        }
        double g = 0;
        // A column whose squared norm is at most 1e-60 is not reflected and gets pivot 0, so a
        // later back substitution over that column fails as singular.
        if (h > 1e-60) {
            g = std::sqrt(h);
            // g takes the sign opposite to the pivot, so X(c,c) - g adds magnitudes instead of
            // cancelling.
            if (X(c, c) >= 0) g = -g;
            d[c] = X(c, c) - g;
            // h becomes half the squared length of the vector d, so s / h below is the factor
            // 2·(d·x)/|d|² of the reflection.
            h -= X(c, c) * g;
            for (int row = c + 1; row < N; ++row)
                X(row, c) = 0;
            for (int j = c + 1; j < cols; ++j) {
                double s = 0;
                for (int row = c; row < N; ++row)
                    s += d[row] * X(row, j);
                s /= h;
                for (int row = c; row < N; ++row)
                    X(row, j) -= d[row] * s;
            }
        }
        X(c, c) = g;
    }
}

int HouseholderReduceBlocks(const RowSource& rows, int K, Matrix& X) {
    const int cols = K + 1;
    X = Matrix(K + kBlockRows + 1, cols);
    int n = 0;
    int filled = 0;
    while (filled < K + kBlockRows + 1 && rows(X.Row(filled)))
        ++filled;
    n = filled;
    HouseholderTransform(X, filled, cols);
    if (filled < K + kBlockRows + 1) return n;
    // Later blocks go below the triangle, which carries all earlier rows.
    for (;;) {
        int block = 0;
        // New rows go into row K + 1 onward, replacing rows that the previous reduction has
        // already folded into the triangle.
        while (block < kBlockRows && rows(X.Row(cols + block)))
            ++block;
        if (block == 0) break;
        n += block;
        HouseholderTransform(X, cols + block, cols);
        if (block < kBlockRows) break;
    }
    return n;
}

void CalAICByOrder(const Matrix& X, int K, int n, Fit& fit) {
    if (n <= 0) Fail("no usable data");
    fit.AIC.assign(static_cast<std::size_t>(K) + 2, 0.0);
    fit.SS.assign(static_cast<std::size_t>(K) + 2, 0.0);
    double sum = 0;
    // The residual sum of squares of the model on the first i regressors is the sum of X(l, K)²
    // for l = i..K, so summing from the bottom yields every order in one pass. The AIC term 2(i +
    // 1) counts the variance as a parameter.
    for (int i = K; i >= 0; --i) {
        sum += X(i, K) * X(i, K);
        const double s2 = sum / n;
        // The running sum only grows, so a zero variance can only appear at i = K: an exact fit of
        // the full model fails the whole fit.
        if (!(s2 > 0) || !std::isfinite(s2)) Fail("zero residual variance");
        fit.SS[i] = s2;
        fit.AIC[i] = n + n * std::log(2 * std::numbers::pi * s2) + 2.0 * (i + 1);
    }
}

// Back-substitutes the leading i×i triangle against column K. Because the reduction is a QR
// factorisation of the full design, that leading block is the triangle of the first i regressors
// on their own.
void SolveUpperTriangular(const Matrix& X, int K, int i, double* a) {
    if (i <= 0) return;
    if (X(i - 1, i - 1) == 0) Fail("singular design");
    a[i - 1] = X(i - 1, K) / X(i - 1, i - 1);
    for (int j = i - 2; j >= 0; --j) {
        double s = X(j, K);
        for (int l = j + 1; l <= i - 1; ++l)
            s -= a[l] * X(j, l);
        if (X(j, j) == 0) Fail("singular design");
        a[j] = s / X(j, j);
    }
    for (int j = 0; j < i; ++j)
        if (!std::isfinite(a[j])) Fail("coefficient overflow");
}

int ChooseMinimumAIC(std::span<const double> AIC) {
    int best = 0;
    for (std::size_t i = 1; i < AIC.size(); ++i)
        if (AIC[i] < AIC[best]) best = static_cast<int>(i);
    return best;
}

Fit RegressionWithAIC(const RowSource& rows, int K) {
    if (K < 1 || K > kMaxRegressors) Fail("order out of range");
    Fit fit;
    fit.K = K;
    Matrix X;
    fit.n = HouseholderReduceBlocks(rows, K, X);
    for (double v : X.v)
        if (!std::isfinite(v)) Fail("overflow in the data");
    CalAICByOrder(X, K, fit.n, fit);
    // Column i-1 holds the model with i coefficients. The 0-coefficient model has no column, so
    // Coefficient must not be called with NC = 0.
    fit.Coef = Matrix(K + 1, K + 1);
    std::vector<double> a(static_cast<std::size_t>(K) + 1);
    for (int i = 1; i <= K; ++i) {
        SolveUpperTriangular(X, K, i, a.data());
        for (int j = 0; j < i; ++j)
            fit.Coef(j, i - 1) = a[j];
    }
    // Only AIC[0..K] is searched, so the extra entry at K + 1 (left at 0) takes no part in the
    // choice.
    fit.NCmin = ChooseMinimumAIC(std::span<const double>(fit.AIC.data(), static_cast<std::size_t>(K) + 1));
    if (fit.NCmin > kMaxChosenCoefficients) Fail("too many coefficients");
    return fit;
}

std::vector<double> PolynomialTrendValues(const Fit& fit, int NC, int ND) {
    std::vector<double> out(static_cast<std::size_t>(std::max(ND, 0)), 0.0);
    // NC = 0 is the white-noise model, which has no coefficients, hence the zeros.
    if (NC <= 0) return out;
    // Every index is evaluated, including those whose data were missing; SetDesignRows used the
    // sample index itself as the abscissa.
    for (int i = 0; i < ND; ++i) {
        const double fi = i;
        double p = 1.0;
        double v = fit.Coefficient(NC, 0);
        for (int j = 1; j < NC; ++j) {
            p *= fi;
            v += fit.Coefficient(NC, j) * p;
        }
        if (!std::isfinite(v)) Fail("trend overflow");
        out[i] = v;
    }
    return out;
}

double PredictByRegression(const Fit& fit, int NC, std::span<const double> x, int r, int ND,
                           std::span<double> y) {
    const int lags = NC - 1;
    // This is the first index at which all NC - 1 lags exist, matching the design rows built with
    // m = NC - 1. E.g. r = 2 and NC = 3 give first = 3, using x[2] and x[1]; r = 0 and NC = 1 give
    // -1, so every index gets C0.
    const long long first = static_cast<long long>(r) + lags - 1;
    for (long long k = 0; k < std::min<long long>(first, ND); ++k)
        y[k] = core::MissingValue;
    double sum = 0;
    int count = 0;
    for (long long k = std::max<long long>(0, first); k < ND; ++k) {
        double u = fit.Coefficient(NC, 0);
        for (int j = 1; j <= lags; ++j) {
            const long long ix = k - r - j + 1;
            if (ix < 0 || static_cast<std::size_t>(ix) >= x.size()) Fail("explanatory series too short");
            const double xv = x[ix];
            if (xv > core::MissingValueLimit) {
                u = core::MissingValue;
                break;
            }
            u += fit.Coefficient(NC, j) * xv;
        }
        if (!std::isfinite(u)) Fail("prediction overflow");
        // y[k] still holds the observation at this point; it is compared here before being
        // overwritten with the prediction.
        if (u < core::MissingValueLimit && y[k] < core::MissingValueLimit) {
            sum += (y[k] - u) * (y[k] - u);
            ++count;
        }
        y[k] = u;
    }
    return count >= 2 ? sum / count : core::MissingValue;
}

} // namespace methods::lsq
