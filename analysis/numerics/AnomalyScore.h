#pragma once
// Anomaly scores, one per sample: absolute standard scores (mean and SD,
// the same with the extremes excluded recursively, median and MAD) and the
// log prediction loss of an AR model learnt with forgetting. A value at or
// above core::MissingValueLimit is missing; a missing score is
// core::MissingValue. The input is never changed. n outside 0 .. size of d
// or of score raises core::RangeError.
#include <span>

namespace numerics {

// Methods of ExecOutlier.
enum OutlierMethod : int { omZScore = 0, omAdaptiveZScore = 1, omMedianMAD = 2, omChangeFinder = 3 };

struct OutlierSettings {
    int Method = omMedianMAD;
    double Zmax = 3;               // |z| above which AdaptiveZScore excludes a value
    double DiscountingRate = 0.01; // r of ChangeFinder, 0 .. 1
    int ARdim = 15;                // k of ChangeFinder
};

// Scores of d[0 .. n-1] by the chosen method. False for an unknown method or
// when ChangeFinder fails.
bool ExecOutlier(const OutlierSettings& s, int n, std::span<const double> d, std::span<double> score);

// |x - mean| / SD with mean and SD of the values left after repeated sweeps
// that exclude every value with |z| > zmax (strictly). A sweep that would
// leave fewer than two values, or only equal ones, is not taken. All present
// values equal: scores 0. No present value: every score missing. Always true.
bool AdaptiveZScore(int n, std::span<const double> d, double zmax, std::span<double> score);

// Log prediction loss ½(ln 2π + ln σ² + e²/σ²) of an AR(k) model whose mean,
// autocovariances and residual variance are learnt with forgetting rate r;
// the AR coefficients are solved anew at every sample by Levinson-Durbin.
// The first k scores are missing, and so is every score whose sample or k
// lagged samples include a missing one. Missing samples leave the learnt
// values alone: the mean moves only with a present d[t], C[i] only when d[t]
// and d[t-i] are present, σ² only when d[t] and its prediction exist.
// False when k < 2, n <= k, an initial autocovariance has no pair of present
// values, or a Yule-Walker system has a pivot below kSmallPivot.
bool ChangeFinder(int n, std::span<const double> d, double r, int k, std::span<double> score);

// Solves the Yule-Walker system Σ_j C[|i-j|]·a[j] = C[i+1] (i, j < k) for
// a[0 .. k-1] in O(k²). Its pivots are those of Gauss-Jordan elimination
// without row exchange, so it fails where GaussJordanSolve fails (a pivot
// below kSmallPivot or not finite, or a solution that is not finite).
bool SolveYuleWalker(int k, std::span<const double> C, std::span<double> a);

} // namespace numerics
