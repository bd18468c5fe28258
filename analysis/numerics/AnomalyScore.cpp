/*
 * Turns a series with gaps into one anomaly score per sample: either a distance from a centre in
 * units of a spread, or the Gaussian log loss of an autoregressive predictor learnt online.
 * ExecOutlier checks n against both spans and then dispatches on the method. The z-score, adaptive
 * and median paths all end in Standardise, which writes the missing marker for missing samples.
 * ChangeFinder first fits the mean, autocovariances and AR coefficients on the whole series, then
 * updates them sample by sample and calls SolveYuleWalker after each present sample.
 */
#include "analysis/numerics/AnomalyScore.h"

#include "analysis/numerics/MatrixSolver.h"
#include "analysis/numerics/Statistics.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace numerics {

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// Throws when n is negative or exceeds either span, so the loops below can index 0 .. n-1 of both
// without further checks.
void CheckLengths(int n, std::size_t a, std::size_t b) {
    if (n < 0 || static_cast<std::size_t>(n) > a || static_cast<std::size_t>(n) > b)
        throw core::RangeError("Range check error (n)");
}

// Not a number counts as missing here, as in the statistics it shares.
bool Present(double v) {
    return IsValidSample(v);
}

// |d - c| / s for present values (0 when s = 0), missing for missing ones.
void Standardise(int n, std::span<const double> d, double c, double s, std::span<double> score) {
    // Example: v = 5, c = 3, s = 2 gives 1; with s = 0 every present value scores 0 instead of
    // dividing by zero.
    for (int i = 0; i < n; ++i) {
        const double v = d[U(i)];
        if (!Present(v))
            score[U(i)] = core::MissingValue;
        else
            score[U(i)] = s != 0 ? std::fabs(v - c) / s : 0.0;
    }
}

} // namespace

bool ExecOutlier(const OutlierSettings& s, int n, std::span<const double> d, std::span<double> score) {
    CheckLengths(n, d.size(), score.size());
    switch (s.Method) {
    case omZScore: {
        const MeanSD m = CalMean_SD(n, d);
        Standardise(n, d, m.Ave, m.SD, score);
        return true;
    }
    case omAdaptiveZScore:
        return AdaptiveZScore(n, d, s.Zmax, score);
    case omMedianMAD: {
        double median = 0;
        const double mad = MedianMAD(n, d, median);
        // 1.483 times the MAD is the usual factor that makes the MAD estimate the standard
        // deviation of normal data.
        Standardise(n, d, median, 1.483 * mad, score);
        return true;
    }
    case omChangeFinder:
        return ChangeFinder(n, d, s.DiscountingRate, s.ARdim, score);
    default:
        return false;
    }
}

bool AdaptiveZScore(int n, std::span<const double> d, double zmax, std::span<double> score) {
    CheckLengths(n, d.size(), score.size());
    // in[i] marks the samples still taking part; the running sums hold only those, so each sweep
    // subtracts the excluded values instead of summing everything again.
    std::vector<char> in(U(n), 0);
    long double sum = 0, sum2 = 0;
    int c = 0;
    double lo = 0, hi = 0;
    for (int i = 0; i < n; ++i) {
        const double v = d[U(i)];
        if (!Present(v)) continue;
        in[U(i)] = 1;
        if (c == 0 || v < lo) lo = v;
        if (c == 0 || v > hi) hi = v;
        sum += v;
        sum2 += static_cast<long double>(v) * v;
        ++c;
    }
    if (c == 0) {
        for (int i = 0; i < n; ++i)
            score[U(i)] = core::MissingValue;
        return true;
    }
    // From here lo != hi, so at least two distinct values are present and c - 1 below is at least
    // 1.
    if (lo == hi) {
        Standardise(n, d, lo, 0, score);
        return true;
    }
    double mean = 0, sd = 0;
    std::vector<int> out;
    for (;;) {
        mean = static_cast<double>(sum / c);
        // (rounding may leave a tiny negative sum of squares)
        sd = static_cast<double>(std::sqrt(
            std::max<long double>(0, (sum2 - c * static_cast<long double>(mean) * mean) / (c - 1))));
        out.clear();
        long double xs = 0, xs2 = 0;
        for (int i = 0; i < n; ++i) {
            if (!in[U(i)]) continue;
            const double v = d[U(i)];
            // Tests against the mean and SD of the current set; all values beyond zmax in one
            // sweep are collected together, in ascending index order.
            if (std::fabs(v - mean) / sd > zmax) {
                out.push_back(i);
                xs += v;
                xs2 += static_cast<long double>(v) * v;
            }
        }
        if (out.empty()) break;
        const int left = c - static_cast<int>(out.size());
        // What the sweep would keep: at least two values, not all equal.
        bool varied = false;
        double first = 0;
        bool seen = false;
        std::size_t o = 0;
        for (int i = 0; i < n && !varied; ++i) {
            if (!in[U(i)]) continue;
            // out is ascending because it was filled in index order, so the single cursor o walks
            // it in step with i to skip the indices the sweep would drop.
            if (o < out.size() && out[o] == i) {
                ++o;
                continue;
            }
            if (!seen) {
                first = d[U(i)];
                seen = true;
            } else if (d[U(i)] != first) {
                varied = true;
            }
        }
        // When the sweep is refused, mean and sd stay those computed at the top of this pass,
        // which still include the values beyond zmax.
        if (left < 2 || !varied) break;
        for (int i : out)
            in[U(i)] = 0;
        sum -= xs;
        sum2 -= xs2;
        c = left;
    }
    Standardise(n, d, mean, sd, score);
    return true;
}

// Each step m extends the order m-1 solution to order m with reflection coefficient lambda; for k
// = 1 this gives a[0] = C[1] / C[0].
bool SolveYuleWalker(int k, std::span<const double> C, std::span<double> a) {
    // Levinson-Durbin: E is the pivot Gauss-Jordan meets at each step.
    std::vector<double> prev(U(k));
    double E = C[0];
    for (int m = 1; m <= k; ++m) {
        if (!std::isfinite(E) || std::fabs(E) < kSmallPivot) return false;
        double acc = C[U(m)];
        for (int j = 1; j < m; ++j)
            acc -= a[U(j - 1)] * C[U(m - j)];
        const double lambda = acc / E;
        // The update reads a[m-j-1] while it writes a[j-1], so the old coefficients are copied
        // first.
        for (int j = 1; j < m; ++j)
            prev[U(j - 1)] = a[U(j - 1)];
        for (int j = 1; j < m; ++j)
            a[U(j - 1)] = prev[U(j - 1)] - lambda * prev[U(m - j - 1)];
        a[U(m - 1)] = lambda;
        E *= 1 - lambda * lambda;
    }
    for (int j = 0; j < k; ++j)
        if (!std::isfinite(a[U(j)])) return false;
    return true;
}

bool ChangeFinder(int n, std::span<const double> d, double r, int k, std::span<double> score) {
    CheckLengths(n, d.size(), score.size());
    // Each scored sample needs k lagged samples before it, so at least one sample past the first k
    // is required.
    if (k < 2 || n <= k) return false;
    for (int i = 0; i < k; ++i)
        score[U(i)] = core::MissingValue;

    double mu = 0;
    int cnt = 0;
    for (int i = 0; i < n; ++i)
        if (Present(d[U(i)])) {
            mu += d[U(i)];
            ++cnt;
        }
    if (cnt == 0) return false;
    mu /= cnt;

    std::vector<double> C(U(k + 1)), a(U(k));
    // C[j] averages over the pairs (d[l], d[l-j]) with l from k, so every lag j <= k uses the same
    // range of l and never indexes below 0.
    for (int j = 0; j <= k; ++j) {
        double s = 0;
        int pairs = 0;
        for (int l = k; l < n; ++l) {
            if (!Present(d[U(l)]) || !Present(d[U(l - j)])) continue;
            s += (d[U(l)] - mu) * (d[U(l - j)] - mu);
            ++pairs;
        }
        if (pairs == 0) return false;
        C[U(j)] = s / pairs;
    }
    if (!SolveYuleWalker(k, C, a)) return false;
    // Residual variance of the initial fit: C[0] minus the part explained by the AR terms.
    double sigma2 = C[0];
    for (int j = 1; j <= k; ++j)
        sigma2 -= a[U(j - 1)] * C[U(j)];

    const double q = 1 - r;
    const double ln2pi = std::log(2 * std::numbers::pi);
    for (int t = k; t < n; ++t) {
        const double x = d[U(t)];
        const bool now = Present(x);
        if (now) {
            // Forgetting update: with r = 0.01 the new sample weighs 0.01 and the old mean 0.99; C
            // is then updated with the mean that has already moved.
            mu = q * mu + r * x;
            for (int i = 0; i <= k; ++i)
                if (Present(d[U(t - i)])) C[U(i)] = q * C[U(i)] + r * (x - mu) * (d[U(t - i)] - mu);
            // C moved: the coefficients follow (unchanged C keeps the last solution)
            if (!SolveYuleWalker(k, C, a)) return false;
        }
        bool lagged = true;
        double xhat = mu;
        // Predicts from the k previous samples around the current mean; a single missing lag
        // abandons the prediction.
        for (int j = 1; j <= k && lagged; ++j) {
            const double v = d[U(t - j)];
            if (!Present(v))
                lagged = false;
            else
                xhat += a[U(j - 1)] * (v - mu);
        }
        if (now && lagged) {
            const double e = x - xhat;
            sigma2 = q * sigma2 + r * e * e;
            // Negative log density of e under a normal distribution with variance sigma2; a
            // non-finite result is stored as missing.
            const double sc = 0.5 * (ln2pi + std::log(std::fabs(sigma2)) + e * e / sigma2);
            score[U(t)] = std::isfinite(sc) ? sc : core::MissingValue;
        } else {
            score[U(t)] = core::MissingValue;
        }
    }
    return true;
}

} // namespace numerics
