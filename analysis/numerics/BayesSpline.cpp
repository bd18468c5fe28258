/*
 * Fits a smoothing quadratic B-spline to an evenly sampled series with gaps and writes back its
 * values or slopes. FitSplineByABIC builds the normal equations of the spline coefficients as a
 * symmetric five-band matrix and adds a second-difference penalty for seven smoothing weights. It
 * solves each system with SolveBandLDL and keeps the fit with the lowest ABIC, taking the
 * log-determinant term from BandLogDeterminant. Bayes cuts long series into overlapping sections,
 * refits each section while marking residual outliers as missing, and pastes the middle part of
 * each section into the result. dataY changes only when every result is finite.
 */
#include "analysis/numerics/BayesSpline.h"

#include "analysis/numerics/Statistics.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace numerics {

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// Interval f (1-based basis index of the centre spline) and offset m from its
// centre, in -0.5 .. 0.5, of position x.
void Locate(double x, double x0, double hk, int& f, double& m) {
    // Example: with L = 11 and NumDiv = 5, hk = 2 and x0 = -4; x = 0 gives f = 3, centre e = 1 and
    // m = -0.5, and x = 10 gives f = 8 and m = -0.5.
    f = static_cast<int>(std::trunc((x - x0) / hk + 1));
    const double e = x0 + hk * (f - 0.5);
    m = (x - e) / hk;
}

// Values of the basis f-1, f, f+1 at offset m.
std::array<double, 3> BasisValues(double m, double hk) {
    // The three values add up to 1/hk for any m; at m = -0.5 they are 0.5/hk, 0.5/hk and 0.
    return {0.5 * (0.5 - m) * (0.5 - m) / hk, (0.75 - m * m) / hk, 0.5 * (m + 0.5) * (m + 0.5) / hk};
}

std::array<double, 3> BasisSlopes(double m, double hk) {
    const double h2 = hk * hk;
    // These are the derivatives of BasisValues with respect to x, hence the extra 1/hk; they add
    // up to 0.
    return {-(0.5 - m) / h2, -2 * m / h2, (m + 0.5) / h2};
}

// Pivots of the LDLᵀ factorisation (also those of Gaussian elimination
// without pivoting), with the two sub-diagonals of L.
struct Factors {
    // d holds the pivots; l1[i] and l2[i] hold the entries of L one and two rows below the
    // diagonal in column i.
    std::vector<double> d, l1, l2;
};

// Factorises a; stops at pivot index i when bad(i, pivot) says so and
// returns that index, else -1.
template <class Bad> int Factorise(const SymBand2& a, Factors& F, Bad bad) {
    const int N = a.N;
    F.d.assign(U(N), 0.0);
    F.l1.assign(U(N), 0.0);
    F.l2.assign(U(N), 0.0);
    for (int i = 0; i < N; ++i) {
        const std::size_t k = U(i);
        double di = a.D0[k];
        // Pivot i is the diagonal entry minus l²·d from each of the two columns to its left.
        if (i >= 1) di -= F.l1[k - 1] * F.l1[k - 1] * F.d[k - 1];
        if (i >= 2) di -= F.l2[k - 2] * F.l2[k - 2] * F.d[k - 2];
        // The check runs before the pivot is stored, so a rejected pivot never becomes a divisor
        // below.
        if (bad(i, di)) return i;
        F.d[k] = di;
        if (i + 1 < N) {
            double v = a.D1[k];
            // The first sub-diagonal entry also loses the product through column i-1, where rows i
            // and i+1 meet through l1 and l2.
            if (i >= 1) v -= F.l2[k - 1] * F.l1[k - 1] * F.d[k - 1];
            F.l1[k] = v / di;
        }
        if (i + 2 < N) F.l2[k] = a.D2[k] / di;
    }
    return -1;
}

} // namespace

BandSolve SolveBandLDL(const SymBand2& a, std::span<double> b, double eps) {
    if (eps < 0) eps = 1e-14;
    const int N = a.N;
    if (N < 0 || U(N) > b.size()) throw core::RangeError("Range check error (SolveBandLDL)");
    Factors F;
    BandSolve why = BandSolve::Ok;
    Factorise(a, F, [&](int i, double p) {
        // A first pivot must exceed eps and later ones must reach it; both tests are written with
        // ! so a NaN pivot also fails.
        if (i == 0 && !(std::fabs(p) > eps)) why = BandSolve::SmallFirstPivot;
        if (i > 0 && !(std::fabs(p) >= eps)) why = BandSolve::SmallPivot;
        return why != BandSolve::Ok;
    });
    // On failure b is returned as it came in.
    if (why != BandSolve::Ok) return why;
    // Solves L·y = b in place, then divides by D, then solves with Lᵀ, so b ends as the solution
    // of a·x = b.
    for (int i = 1; i < N; ++i) {
        const std::size_t k = U(i);
        b[k] -= F.l1[k - 1] * b[k - 1];
        if (i >= 2) b[k] -= F.l2[k - 2] * b[k - 2];
    }
    for (int i = 0; i < N; ++i)
        b[U(i)] /= F.d[U(i)];
    for (int i = N - 2; i >= 0; --i) {
        const std::size_t k = U(i);
        b[k] -= F.l1[k] * b[k + 1];
        if (i + 2 < N) b[k] -= F.l2[k] * b[k + 2];
    }
    return BandSolve::Ok;
}

bool BandLogDeterminant(const SymBand2& a, double& logDet) {
    Factors F;
    double sum = 0;
    // The log determinant is the sum of the log pivots, taken only when every pivot is positive
    // and finite, i.e. when a is positive definite.
    const int bad = Factorise(a, F, [&](int, double p) {
        if (!(p > 0) || !std::isfinite(p)) return true;
        sum += std::log(p);
        return false;
    });
    if (bad >= 0) return false;
    logDet = sum;
    return true;
}

double SplineBasis(int k, double x, double x0, double hk) {
    int f = 0;
    double m = 0;
    Locate(x, x0, hk, f, m);
    // Only the bases f-1, f and f+1 are non-zero at x; any other k gives 0.
    if (k < f - 1 || k > f + 1) return 0;
    return BasisValues(m, hk)[U(k - f + 1)];
}

double SplineBasisDerivative(int k, double x, double x0, double hk) {
    int f = 0;
    double m = 0;
    Locate(x, x0, hk, f, m);
    if (k < f - 1 || k > f + 1) return 0;
    return BasisSlopes(m, hk)[U(k - f + 1)];
}

bool FitSplineByABIC(std::span<const double> y, int NumDiv, SplineFit& fit, std::string& message,
                     const std::function<void(int)>& onStep) {
    message.clear();
    const int L = static_cast<int>(y.size());
    // With L >= 2 and NumDiv >= 1, hk below is positive.
    if (NumDiv < 1 || NumDiv > kMaxSplineIntervals || L < 2) return false;
    // Knot spacing is in sample units: NumDiv intervals span samples 0 .. L-1, and x0 = -2·hk
    // shifts the numbering so that sample 0 falls in interval f = 3.
    const double hk = (L - 1.0) / NumDiv;
    const double x0 = -2 * hk;
    const int M = NumDiv + 4;

    // Basis of each present sample: first index (0-based) and three values.
    std::vector<int> first;
    std::vector<std::array<double, 3>> w;
    std::vector<double> yp;
    SymBand2 A(M);
    std::vector<double> b(U(M), 0.0);
    for (int i = 0; i < L; ++i) {
        const double v = y[U(i)];
        if (core::IsMissing(v)) continue;
        int f = 0;
        double m = 0;
        Locate(i, x0, hk, f, m);
        std::array<double, 3> bv = BasisValues(m, hk);
        const int k0 = f - 2; // 0-based index of basis f-1
        for (int a = 0; a < 3; ++a)
            if (k0 + a < 0 || k0 + a >= M) bv[U(a)] = 0;
        for (int a = 0; a < 3; ++a) {
            if (bv[U(a)] == 0) continue;
            const std::size_t r = U(k0 + a);
            // b accumulates Bᵀy and A accumulates BᵀB over present samples only; D1 and D2 receive
            // products of the neighbouring bases of one sample.
            b[r] += bv[U(a)] * v;
            A.D0[r] += bv[U(a)] * bv[U(a)];
            if (a + 1 < 3) A.D1[r] += bv[U(a)] * bv[U(a + 1)];
            if (a + 2 < 3) A.D2[r] += bv[U(a)] * bv[U(a + 2)];
        }
        // first, w and yp keep each present sample's basis, so residuals can be recomputed for
        // every smoothing weight without locating the sample again.
        first.push_back(k0);
        w.push_back(bv);
        yp.push_back(v);
    }
    const int n = static_cast<int>(yp.size());
    // Fewer than three present samples give false with the message left empty.
    if (n < 3) return false;

    const int N = M + 2;
    std::vector<double> z(U(N));
    std::vector<double> best;
    double bestABIC = 0, bestRMS = 0;
    // Seven smoothing weights lambda = 2^p, from 0.5 to 32; onStep reports steps 0 .. 6.
    for (int p = -1; p <= 5; ++p) {
        if (onStep) onStep(p + 1);
        const double lambda = std::ldexp(1.0, p);
        // Data part shifted by two, plus lambda·DᵀD of the second difference
        // on all M + 2 coefficients.
        SymBand2 G(N);
        for (int i = 0; i < N; ++i) {
            const std::size_t k = U(i);
            // Bands of DᵀD for second differences: diagonal 1, 5, 6, ..., 6, 5, 1, first
            // off-diagonal -2, -4, ..., -4, -2, second off-diagonal 1; N = 5 gives the diagonal 1,
            // 5, 6, 5, 1.
            const double d0 = (i == 0 || i == N - 1) ? 1 : (i == 1 || i == N - 2) ? 5 : 6;
            G.D0[k] = lambda * d0;
            if (i + 1 < N) G.D1[k] = lambda * ((i == 0 || i == N - 2) ? -2 : -4);
            if (i + 2 < N) G.D2[k] = lambda;
            z[k] = 0;
        }
        for (int j = 0; j < M; ++j) {
            const std::size_t k = U(j + 2);
            G.D0[k] += A.D0[U(j)];
            if (j + 1 < M) G.D1[k] += A.D1[U(j)];
            if (j + 2 < M) G.D2[k] += A.D2[U(j)];
            z[k] = b[U(j)];
        }
        const BandSolve s = SolveBandLDL(G, z);
        if (s != BandSolve::Ok) {
            message = s == BandSolve::SmallFirstPivot ? kSmallPivotText : kCalculationErrorText;
            return false;
        }
        long double RSS = 0;
        for (int i = 0; i < n; ++i) {
            const std::size_t k = U(first[U(i)] + 2);
            const std::array<double, 3>& bv = w[U(i)];
            const double r = yp[U(i)] - (bv[0] * z[k] + bv[1] * z[k + 1] + bv[2] * z[k + 2]);
            RSS += static_cast<long double>(r) * r;
        }
        long double R = 0;
        // R sums the squares of the M second differences over the N coefficients.
        for (int k = 0; k < M; ++k) {
            const double dd = -z[U(k)] + 2 * z[U(k + 1)] - z[U(k + 2)];
            R += static_cast<long double>(dd) * dd;
        }
        const double sigma2 = static_cast<double>((lambda * R + RSS) / n);
        // AP is A with the constant 6, -4, 1 bands of lambda·DᵀD added on every row; only its log
        // determinant enters ABIC.
        SymBand2 AP(M);
        for (int j = 0; j < M; ++j) {
            AP.D0[U(j)] = A.D0[U(j)] + 6 * lambda;
            AP.D1[U(j)] = A.D1[U(j)] - 4 * lambda;
            AP.D2[U(j)] = A.D2[U(j)] + lambda;
        }
        double ld = 0;
        // Returns false without a message when AP is not positive definite.
        if (!BandLogDeterminant(AP, ld)) return false;
        // A perfect fit (sigma2 = 0) is the best there can be.
        const double lnSigma2 = sigma2 > 0 ? std::log(sigma2) : -HUGE_VAL;
        const double ABIC = n * (std::log(2 * std::numbers::pi) + 1 + lnSigma2) + ld - M * std::log(lambda);
        // The first weight always sets the best so far; ties keep the earlier, smaller lambda.
        if (p == -1 || ABIC < bestABIC) {
            bestABIC = ABIC;
            bestRMS = std::sqrt(static_cast<double>(RSS / n));
            // Drops the two leading coefficients, leaving the M that EvaluateSpline reads.
            best.assign(z.begin() + 2, z.end());
        }
    }
    fit.NumDiv = NumDiv;
    fit.L = L;
    fit.c = std::move(best);
    fit.RMSmin = bestRMS;
    fit.ABICmin = bestABIC;
    return true;
}

void EvaluateSpline(const SplineFit& fit, SplineOutput kind, double samplingInterval, std::span<double> out) {
    const int L = fit.L;
    if (L < 0 || U(L) > out.size()) throw core::RangeError("Range check error (EvaluateSpline)");
    // Zeros, or a fit without intervals, yields L zeros.
    if (kind == SplineOutput::Zeros || fit.NumDiv < 1) {
        std::fill(out.begin(), out.begin() + L, 0.0);
        return;
    }
    const double hk = (L - 1.0) / fit.NumDiv;
    const double x0 = -2 * hk;
    const int M = static_cast<int>(fit.c.size());
    for (int j = 0; j < L; ++j) {
        int f = 0;
        double m = 0;
        Locate(j, x0, hk, f, m);
        const std::array<double, 3> bv =
            kind == SplineOutput::Values ? BasisValues(m, hk) : BasisSlopes(m, hk);
        double sum = 0;
        for (int a = 0; a < 3; ++a) {
            const int k = f - 2 + a;
            if (k >= 0 && k < M) sum += bv[U(a)] * fit.c[U(k)];
        }
        // Basis slopes are per sample index, so dividing by samplingInterval gives the slope per
        // unit of samplingInterval.
        out[U(j)] = kind == SplineOutput::Values ? sum : sum / samplingInterval;
    }
}

bool Bayes(SplineOutput kind, const BayesSettings& s, int Num, std::span<double> dataY, BayesResult& result,
           core::ProgressSink* progress) {
    if (Num < 0 || U(Num) > dataY.size()) throw core::RangeError("Range check error (Bayes)");
    result = BayesResult{};
    const int Ndiv = s.Ndiv;
    if (Ndiv < 3 || s.NumDiv < 1 || s.NumDiv > kMaxSplineIntervals) return false;
    if (kind == SplineOutput::Derivative && !(s.SamplingInterval > 0)) return false;

    // Number of sections, for the progress position.
    int sections = 0;
    // Sections are 3·Ndiv samples long and start 2·Ndiv apart; a section that would leave fewer
    // than Ndiv samples after it runs to the end instead. Example: Ndiv = 10 and Num = 55 give
    // sections 0 .. 29 and 20 .. 54.
    for (long long start = 0;; start += 2LL * Ndiv) {
        ++sections;
        long long last = start + 3LL * Ndiv - 1;
        if (Num - last < Ndiv) last = Num - 1;
        if (last == Num - 1) break;
    }
    result.Sections = sections;

    std::vector<double> res(U(Num), 0.0);
    std::vector<double> y, values, slopes;
    int keptEnd = -1;
    int start = 0;
    for (int section = 0;; ++section) {
        // Uses the same rule as the counting loop, so the loop ends after exactly sections passes.
        long long nominal = start + 3LL * Ndiv - 1;
        if (Num - nominal < Ndiv) nominal = Num - 1;
        const int last = static_cast<int>(nominal);
        const int L = last - start + 1;
        y.assign(dataY.begin() + start, dataY.begin() + last + 1);
        values.assign(U(std::max(L, 0)), 0.0);
        int n = 0;
        for (double v : y)
            if (!core::IsMissing(v)) ++n;
        if (n < 3) return false;

        SplineFit fit;
        // Each repetition refits the section after the previous residual outliers were set missing
        // in y, which is a copy, so dataY is untouched here.
        for (int rep = 1;; ++rep) {
            const auto onStep = [&](int step) {
                if (progress)
                    progress->BarPosition(static_cast<int>(
                        std::lround(100.0 * (section * 7 + step) / (static_cast<double>(sections) * 7))));
            };
            if (!FitSplineByABIC(y, s.NumDiv, fit, result.Message, onStep)) return false;
            EvaluateSpline(fit, SplineOutput::Values, 1, values);
            int nout = 0;
            // Outliers are searched for only before the last allowed repetition, so the final fit
            // is never followed by further removal.
            if (rep < s.RepMax) {
                double scale = 0;
                bool scaled = false;
                if (s.MedianMADScale) {
                    std::vector<double> r;
                    r.reserve(U(n));
                    for (int i = 0; i < L; ++i)
                        if (!core::IsMissing(y[U(i)])) r.push_back(y[U(i)] - values[U(i)]);
                    double median = 0;
                    // Robust scale: 1.483 times the MAD of the residuals at present samples; a
                    // missing MAD skips the removal.
                    const double mad = MedianMAD(static_cast<int>(r.size()), r, median);
                    scaled = !core::IsMissing(mad);
                    scale = 1.483 * mad;
                } else if (n > 1) {
                    long double sum = 0;
                    for (int i = 0; i < L; ++i)
                        if (!core::IsMissing(y[U(i)])) {
                            const double r = y[U(i)] - values[U(i)];
                            sum += static_cast<long double>(r) * r;
                        }
                    // Otherwise the scale is the root mean square residual, with n - 1 in the
                    // denominator.
                    scale = std::sqrt(static_cast<double>(sum / (n - 1)));
                    scaled = true;
                }
                if (scaled) {
                    for (int i = 0; i < L; ++i) {
                        double& v = y[U(i)];
                        // A sample is removed when its residual exceeds SigMax times the scale; if
                        // fewer than three present samples remain, the next FitSplineByABIC
                        // returns false.
                        if (!core::IsMissing(v) && std::fabs(v - values[U(i)]) > scale * s.SigMax) {
                            v = core::MissingValue;
                            ++nout;
                        }
                    }
                }
                n -= nout;
                result.Noutliers += nout;
            }
            // A cancel is checked after each fit and returns false with dataY unchanged.
            if (progress && progress->IsCancelled()) return false;
            if (nout == 0 || rep >= s.RepMax) break;
        }
        // Each section overwrites these, so only the last section's RMS and ABIC remain.
        result.RMSmin = fit.RMSmin;
        result.ABICmin = fit.ABICmin;

        const std::vector<double>* out = &values;
        if (kind != SplineOutput::Values) {
            slopes.assign(U(L), 0.0);
            EvaluateSpline(fit, kind, s.SamplingInterval, slopes);
            out = &slopes;
        }
        // Each section contributes from just after the previous kept end: the first keeps 0 ..
        // 2.5·Ndiv - 1, middle ones keep up to start + 2.5·Ndiv - 1, and the last keeps up to Num
        // - 1. With Ndiv = 10 and Num = 55, samples 0 .. 24 come from the first section and 25 ..
        // 54 from the second.
        int from = keptEnd + 1, to = 0;
        if (L == Num) {
            from = 0;
            to = Num - 1;
        } else if (start == 0) {
            from = 0;
            to = 2 * Ndiv + Ndiv / 2 - 1;
        } else if (last == Num - 1) {
            to = Num - 1;
        } else {
            to = start + 2 * Ndiv + Ndiv / 2 - 1;
        }
        for (int j = from; j <= to; ++j)
            res[U(j)] = (*out)[U(j - start)];
        keptEnd = to;
        if (last == Num - 1) break;
        start += 2 * Ndiv;
    }
    // Any non-finite result fails the whole call before dataY is written.
    for (double v : res)
        if (!std::isfinite(v)) return false;
    std::copy(res.begin(), res.end(), dataY.begin());
    return true;
}

} // namespace numerics
