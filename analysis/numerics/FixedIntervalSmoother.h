#pragma once
// Fixed-interval smoothing of one series by an autoregressive state-space
// model: the centred series gets an AR(m) fit, the companion form of that
// model runs through a Kalman filter (missing samples are bridged by the
// prediction alone) and a fixed-interval smoother, and the smoothed first
// state plus the mean replaces every sample, missing ones included.
//
// Values are physical values; one at or above core::MissingValueLimit is
// missing. Memory follows sqrt(n), not n: the filter keeps its state and
// covariance at checkpoints and the backward pass recomputes each block of
// steps from its checkpoint, which gives the same numbers, bit for bit, as a
// run that keeps every step. The smoothed covariances are not formed at all:
// only the smoothed means are needed.
#include "core/Progress.h"

#include <functional>
#include <span>
#include <vector>

namespace numerics {

// Mean and population variance (divisor = count) of the present values among
// d[0 .. n-1]; both 0 when none is present.
struct MeanVariance {
    double Mean = 0;
    double Variance = 0;
    int Count = 0;
};
MeanVariance MeanAndVariance(std::span<const double> d, int n);

// Largest AR order (the state dimension) the smoother takes.
constexpr int kMaxArOrder = 50;

// The AR fit: c[0 .. n-1] is the centred series (missing marked), m the
// highest order. Fills C[0 .. m] (C[0] the intercept, C[k] the coefficient of
// lag k; lags beyond the chosen order are 0) and the residual variance SS.
// False when the fit fails.
using ArFitter = std::function<bool(std::span<const double> c, int m, std::span<double> C, double& SS)>;

struct FixedIntervalSettings {
    int m = 15;                     // AR order, 1 .. kMaxArOrder
    bool SystemNoiseFromFit = true; // Q := residual variance of the AR fit
    double Tau2 = 1;                // Q otherwise
    bool EstimateR = true;          // R by maximum likelihood (two passes)
    double R = 1;                   // R otherwise (one pass)
    int BlockLength = 0;            // steps between checkpoints; 0: about sqrt(n)
};

enum class FixedIntervalStatus {
    Done,
    ArFitFailed, // the AR fit said no
    Failed,      // order out of range, no present value, a zero innovation
                 // variance or a value that is not finite
};

struct FixedIntervalResult {
    FixedIntervalStatus Status = FixedIntervalStatus::Failed;
    std::vector<double> C; // AR fit C[0 .. m]
    double Tau2 = 0;       // system-noise variance used
    double Sig2 = 0;       // mean squared standardised innovation of the last pass
    double LL = 0;         // log-likelihood of the last pass
    double AIC = 0;        // -2 LL + 2 (m + 1)
    double Rvar = 0;       // population variance of smoothed - observed
    int Passes = 0;        // filter passes over the series (not counting recomputation)
};

// Replaces d[0 .. n-1] by the smoothed series when Status is Done; d is left
// as it was otherwise. progress (optional) gets the share of the work done.
FixedIntervalResult FixedIntervalSmoother(std::span<double> d, int n, const FixedIntervalSettings& s,
                                          const ArFitter& fit, core::ProgressSink* progress = nullptr);

// g := G b with G the generalised inverse of the symmetric m x m matrix P
// (row-major) that symmetric elimination with the largest remaining diagonal
// as pivot gives: elimination stops at the first pivot that is not above
// 1e-10 times the first one, and the rows and columns not eliminated get
// zeros. Equals P^-1 b when P is well conditioned. m <= kMaxArOrder.
void PivotedPseudoInverseSolve(std::span<const double> P, int m, std::span<const double> b,
                               std::span<double> g);

} // namespace numerics
