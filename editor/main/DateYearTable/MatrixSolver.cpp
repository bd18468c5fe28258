/*
 * Fits annual harmonics to period means by least squares and evaluates the fit day by day.
 * PredictDailyValues accumulates the augmented normal equations from the valid means and copies
 * them into a long-double TMatrix. It solves them with GaussElimination and sums the fitted waves
 * for each day. A pivot that PivotUsable rejects reports kMsgZeroPivot through the optional `tell`
 * and ends both calls with false.
 */
#include "editor/main/DateYearTable/MatrixSolver.h"

#include <cmath>

namespace quillon {

const char* const kMsgZeroPivot = "行列式の計算でピボットがほとんどゼロになりました。";

namespace {

// The pivot is narrowed to double before the test, so the 1e-14 threshold applies at double
// precision whatever the stored long double holds.
bool PivotUsable(long double v, const std::function<void(const std::string&)>& tell) {
    const double p = static_cast<double>(v);
    if (std::isnan(p) || std::fabs(p) < 1e-14) {
        if (tell) tell(kMsgZeroPivot);
        return false;
    }
    return true;
}

} // namespace

bool GaussElimination(int n, TMatrix& M, const std::function<void(const std::string&)>& tell) {
    if (n < 1) return false;
    // Forward pass: each row c is scaled so its pivot becomes 1, then column c is cleared in every
    // row below it. The last row is handled after the loop because it has no rows below.
    for (int c = 0; c + 1 < n; ++c) {
        if (!PivotUsable(M[c][c], tell)) return false;
        // The divisor is rounded through double, so rows are scaled by the double value of the
        // pivot, not by its full long-double value.
        const long double p = static_cast<double>(M[c][c]);
        for (int j = c; j <= n; ++j)
            M[c][j] /= p;
        for (int t = c + 1; t < n; ++t) {
            const long double q = static_cast<double>(M[t][c]);
            for (int j = c; j <= n; ++j)
                M[t][j] -= M[c][j] * q;
        }
    }
    if (!PivotUsable(M[n - 1][n - 1], tell)) return false;
    M[n - 1][n] /= static_cast<long double>(static_cast<double>(M[n - 1][n - 1]));
    M[n - 1][n - 1] = 1;
    // Back substitution works from the last row upward. It subtracts each solved unknown from the
    // right-hand column of the rows above and zeroes their entry, leaving the identity on the left
    // and the solution in column n.
    for (int c = n - 1; c >= 1; --c)
        for (int w = 0; w < c; ++w) {
            M[w][n] -= M[c][n] * M[w][c];
            M[w][c] = 0;
        }
    return true;
}

bool PredictDailyValues(int n, const std::vector<uint16_t>& days, const std::vector<double>& means,
                        std::vector<double>& daily, const std::function<void(const std::string&)>& tell,
                        int* harmonics, std::vector<long double>* coefficients) {
    constexpr double kMissing = -32768;
    int k = 0;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        if (means[static_cast<std::size_t>(i)] != kMissing) ++k;
        total += days[static_cast<std::size_t>(i)];
    }
    // With f harmonics there are 2f+1 unknowns, never more than the k valid means. For example, 36
    // means give f=17 and L=35, while 1 or 2 means give f=0, a constant only.
    const int f = k > 0 ? (k - 1) / 2 : 0;
    const int L = 2 * f + 1;
    if (harmonics) *harmonics = f;
    // `daily` is filled with the missing value before any early return, so every false result
    // leaves it all missing. Its length is the sum of `days`, for example 365 for the ten-day
    // parts of a common year.
    daily.assign(static_cast<std::size_t>(total), kMissing);
    if (k == 0) return false;

    std::vector<double> normal(static_cast<std::size_t>(L) * static_cast<std::size_t>(L + 1), 0.0);
    std::vector<double> basis(static_cast<std::size_t>(L));
    double start = 0;
    for (int i = 0; i < n; ++i) {
        const double d = days[static_cast<std::size_t>(i)];
        const double y = means[static_cast<std::size_t>(i)];
        // `start` advances over missing periods too, so later centres stay on their true days.
        // Periods of 10 and 10 days have centres 5 and 15.
        const double centre = start + d / 2;
        start += d;
        if (y == kMissing || d <= 0) continue;
        basis[0] = 1;
        for (int h = 1; h <= f; ++h) {
            const double w = h * kAnnualOmega;
            const double g = 2 / (d * w) * std::sin(d * w / 2); // mean of the wave over the window
            basis[static_cast<std::size_t>(2 * h - 1)] = std::cos(w * centre) * g;
            basis[static_cast<std::size_t>(2 * h)] = std::sin(w * centre) * g;
        }
        // Each valid period adds d times the outer product of its basis row and d·basis·y to the
        // right-hand side. A period of 11 days therefore weighs 1.1 times one of 10 days.
        for (int j = 0; j < L; ++j) {
            for (int l = 0; l < L; ++l)
                normal[static_cast<std::size_t>(j * (L + 1) + l)] +=
                    d * basis[static_cast<std::size_t>(j)] * basis[static_cast<std::size_t>(l)];
            normal[static_cast<std::size_t>(j * (L + 1) + L)] += d * basis[static_cast<std::size_t>(j)] * y;
        }
    }
    TMatrix M(static_cast<std::size_t>(L), std::vector<long double>(static_cast<std::size_t>(L + 1)));
    for (int j = 0; j < L; ++j)
        for (int l = 0; l <= L; ++l)
            M[j][l] = normal[static_cast<std::size_t>(j * (L + 1) + l)];
    if (!GaussElimination(L, M, tell)) return false;
    std::vector<long double> a(static_cast<std::size_t>(L));
    for (int j = 0; j < L; ++j)
        a[static_cast<std::size_t>(j)] = M[j][L];
    if (coefficients) *coefficients = a;
    // Day t counts from 0 at the first day of the first period, the same origin as `start`. The
    // fit is evaluated at the day itself, not averaged over a window.
    for (int64_t t = 0; t < total; ++t) {
        long double v = a[0];
        for (int h = 1; h <= f; ++h) {
            const double w = h * kAnnualOmega;
            v += a[static_cast<std::size_t>(2 * h - 1)] * std::cos(w * static_cast<double>(t)) +
                 a[static_cast<std::size_t>(2 * h)] * std::sin(w * static_cast<double>(t));
        }
        daily[static_cast<std::size_t>(t)] = static_cast<double>(v);
    }
    return true;
}

} // namespace quillon
