#pragma once
// Modified Bayesian spline regression: the series is cut into overlapping
// sections; each section gets a quadratic B-spline with equally spaced knots,
// fitted by penalised least squares with a second-difference prior whose
// weight is chosen among 2^-1 .. 2^5 by minimum ABIC. Points far from the fit
// are dropped and the section is fitted again. Missing samples
// (core::IsMissing) are left out of the fit and receive the spline's values.
// Work per section is linear in its length; band matrices are sized per call.
#include "core/Progress.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace numerics {

// What a fit gives back for each sample.
enum class SplineOutput {
    Values,     // the fitted values
    Derivative, // the fitted slope per unit of BayesSettings::SamplingInterval
    Zeros,      // zeros (any other job)
};

// Largest number of knot intervals per section.
inline constexpr int kMaxSplineIntervals = 3000;

inline constexpr const char* kSmallPivotText = "対角要素が許容値より小さくなりました。";
inline constexpr const char* kCalculationErrorText = "計算エラー";

struct BayesSettings {
    int Ndiv = 0;                // section step in samples; sections are 3·Ndiv long and overlap by Ndiv
    int NumDiv = 0;              // knot intervals per section, 1 .. kMaxSplineIntervals
    double SigMax = 2.5;         // outlier threshold in units of the residual scale
    int RepMax = 1;              // fits per section; fits after the first follow an outlier pass
    bool MedianMADScale = true;  // residual scale 1.483·MAD; false: root mean square
    double SamplingInterval = 1; // time between samples (Derivative only)
};

struct BayesResult {
    double RMSmin = 0;   // of the best fit of the last section
    double ABICmin = 0;  // idem
    int Noutliers = 0;   // points removed, summed over sections (an overlap may count twice)
    int Sections = 0;    // number of sections
    std::string Message; // text of a failed band solve, empty otherwise
};

// Fits dataY[0 .. Num-1] section by section and replaces it by the output.
// False, with dataY unchanged, when Ndiv < 3, NumDiv is out of range, a
// section has fewer than 3 present values, a solve fails, the result is not
// finite, or progress reports a cancel (checked after each fit). Progress runs
// from 0 to 100 over sections and prior weights. Num outside 0 .. dataY.size()
// raises core::RangeError.
bool Bayes(SplineOutput kind, const BayesSettings& s, int Num, std::span<double> dataY, BayesResult& result,
           core::ProgressSink* progress = nullptr);

// ---- the steps

// Symmetric band matrix of half-bandwidth 2 and order N: D0[i] = a(i,i),
// D1[i] = a(i,i+1), D2[i] = a(i,i+2) (0-based; the tails past N are unused).
struct SymBand2 {
    explicit SymBand2(int N = 0)
        : N(N), D0(static_cast<std::size_t>(N), 0.0), D1(static_cast<std::size_t>(N), 0.0),
          D2(static_cast<std::size_t>(N), 0.0) {}
    int N;
    std::vector<double> D0, D1, D2;
};

enum class BandSolve { Ok, SmallFirstPivot, SmallPivot };

// Solves a·x = b in place of b by LDLᵀ without pivoting. A first pivot whose
// magnitude is not above eps, or a later one below it, fails (eps < 0 means
// 1e-14). a is left alone.
BandSolve SolveBandLDL(const SymBand2& a, std::span<double> b, double eps = -1);

// Sum of the natural logarithms of the pivots of Gaussian elimination without
// pivoting. False when a pivot is not positive.
bool BandLogDeterminant(const SymBand2& a, double& logDet);

// Quadratic uniform B-spline k (1-based) at x, scaled by 1/hk, for knots of
// spacing hk from the basis origin x0; and its derivative.
double SplineBasis(int k, double x, double x0, double hk);
double SplineBasisDerivative(int k, double x, double x0, double hk);

// Coefficients c[0 .. M-1] (basis 1 .. M) of one section's best fit.
struct SplineFit {
    int NumDiv = 0;
    int L = 0; // samples of the section
    std::vector<double> c;
    double RMSmin = 0, ABICmin = 0;
};

// Fits the present values of y[0 .. L-1] (L = y.size(), positions are the
// indexes). onStep(j) is called before prior weight j = 0 .. 6. False with
// message set when a solve fails; False with message empty when fewer than 3
// values are present or the determinant has no logarithm.
bool FitSplineByABIC(std::span<const double> y, int NumDiv, SplineFit& fit, std::string& message,
                     const std::function<void(int)>& onStep = {});

// out[j] for j = 0 .. L-1 (out.size() >= L): fitted value, slope per
// samplingInterval, or zero.
void EvaluateSpline(const SplineFit& fit, SplineOutput kind, double samplingInterval, std::span<double> out);

} // namespace numerics
