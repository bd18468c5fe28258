#pragma once
// Gap interpolation by Lagrange polynomials and the moving averages (simple,
// triangular, Savitzky-Golay, local polynomial, local polynomial with outlier
// exclusion). Both work in place on physical values d[0 .. NS-1]; a value at
// or above core::MissingValueLimit is missing, and a result that cannot be
// formed is core::MissingValue. NS outside 0 .. d.size() raises
// core::RangeError.
#include "core/Progress.h"

#include <cstdint>
#include <span>
#include <vector>

namespace numerics {

// One run of consecutive missing samples, first and last index.
struct TNonData {
    int32_t Start = 0;
    int32_t Last = 0;
};

// The gaps of d[0 .. NS-1] in increasing order.
std::vector<TNonData> FindGaps(int NS, std::span<const double> d);

struct LagrangeSettings {
    int N = 3;              // order of the polynomial (N + 1 nodes)
    int MaxInterpolate = 3; // longest gap filled (Gi)
    int MaxExtrapolate = 1; // longest gap touching an end that is filled (Ge)
};

// Result codes of Lagrange.
enum LagrangeCode : uint8_t { lgDone = 0, lgNothingToFill = 1, lgCannotInterpolate = 2 };

// Fills the gaps that are at most Gi long, or touch an end and are at most Ge
// long, with the polynomial through N + 1 nodes collected by two walkers
// stepping outward in turn (left first). A walker stops for good at a gap
// that is not filled; it steps through a filled one without taking nodes, so
// filled values never become nodes. A gap without N + 1 nodes stays missing.
// lgNothingToFill: no missing value. lgCannotInterpolate: no gap is at most Gi
// long, fewer than N + 1 present values, or N < 0. progress (optional) gets
// the share of gaps done.
uint8_t Lagrange(const LagrangeSettings& s, int NS, std::span<double> d,
                 core::ProgressSink* progress = nullptr);

// Kinds of the moving average.
enum MovingAverageKind : int { maSMA = 0, maTMA = 1, maSG = 2, maPMA = 3, maPMA2 = 4 };

struct MovingAverageSettings {
    int Kind = maSMA;
    int NumPoints = 3;     // P; the window is 2h + 1 points with h = (P - 1) div 2
    int PolynomialDim = 3; // degree p of PMA and PMA2
    int Repeat = 1;        // passes
    double Tau1 = 3;       // significance point of the PMA2 outlier test
    bool MACond = true;    // require MAPercent % of P present in a window
    double MAPercent = 60;
    bool LagrangeAfter = false; // fill the remaining gaps afterwards (code ignored)
    LagrangeSettings Lagrange;
};

// Largest half-width, degree and number of passes of the moving averages.
constexpr int kMaxMovingAverageCount = 65535;

// Replaces d[0 .. NS-1] by the smoothed series. False, with d unchanged, when
// P < 1, passes < 1, the kind is unknown, a polynomial degree is negative,
// or the half-width, degree or passes exceed kMaxMovingAverageCount.
bool MovingAverage(const MovingAverageSettings& s, int NS, std::span<double> d);

// Least-squares polynomial of degree p through the present values of the
// window w[0 .. 2h] (offsets -h .. h), evaluated at the centre. Missing with
// fewer than p + 1 present values; the centre value itself with exactly p + 1;
// missing when the normal equations are singular.
double LocalPolynomialFit(std::span<const double> w, int h, int p);

} // namespace numerics
