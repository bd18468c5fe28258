/*
 * Evaluates linear wave theory with overflow-safe hyperbolic ratios. WaveNumber solves the
 * dispersion relation, and its k feeds PressureResponse and VelocityPerElevation, while
 * SpectralMoments and SmoothedPeakPeriod turn a spectrum into periods.
 */
#include "analysis/numerics/LinearWave.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <cmath>
#include <numbers>

namespace numerics {

namespace {

// cosh(a) / cosh(b) for a, b >= 0 without overflowing either cosh.
double CoshRatio(double a, double b) {
    // cosh x = e^x (1 + e^−2x)/2, so the halves cancel and only e^(a−b) can grow.
    return std::exp(a - b) * (1.0 + std::exp(-2.0 * a)) / (1.0 + std::exp(-2.0 * b));
}
// cosh(a) / sinh(b) for a >= 0, b > 0.
double CoshSinhRatio(double a, double b) {
    // sinh b = e^b (1 − e^−2b)/2, and expm1 keeps 1 − e^−2b accurate for small b.
    return std::exp(a - b) * (1.0 + std::exp(-2.0 * a)) / -std::expm1(-2.0 * b);
}

} // namespace

double WaveNumber(double T, double h, double g) {
    if (!(g > 0.0) || !(T > 0.0) || !(h > 0.0))
        throw core::RangeError("Wave number: gravity, period and depth must be positive");
    const double w2 = std::pow(2.0 * std::numbers::pi / T, 2);
    double k = w2 / g;
    for (int step = 1;; ++step) {
        const double t = std::tanh(k * h);
        // Newton step on f(k) = g k tanh(kh) − ω², with f′ = g (t + kh·(1 − t²)).
        const double delta = (g * k * t - w2) / (g * (t + k * h * (1.0 - t * t)));
        k -= delta;
        // The negated test also ends the loop on a NaN step, which the isfinite check then
        // rejects.
        if (!(std::fabs(delta / k) >= 1e-5)) {
            if (std::isfinite(k)) return k;
            break;
        }
        if (step >= 100) break;
    }
    throw core::RangeError("Wave number: the dispersion relation did not settle");
}

double PressureResponse(double k, double h, double z) {
    return CoshRatio(k * h, k * std::fabs(z));
}

double VelocityPerElevation(double T, double k, double h, double z) {
    return CoshSinhRatio(k * std::fabs(z), k * h) * (2.0 * std::numbers::pi / T);
}

double SpectralMoments::MeanPeriod() const {
    return m1 > 0 ? m0 / m1 : core::MissingValue;
}

double SpectralMoments::ZeroCrossingPeriod() const {
    return m2 > 0 ? std::sqrt(m0 / m2) : core::MissingValue;
}

double SpectralMoments::EnergyPeriod() const {
    return m0 > 0 ? mMinus1 / m0 : core::MissingValue;
}

double SmoothedPeakPeriod(std::span<double> S, int half, TSmoothingSpec kind, int width, double span) {
    SmoothingSpec(kind, width, half, S);
    const int w = width / 2;
    double best = 0;
    int jbest = -1;
    // Bin 0 and the width/2 bins at each end are never peaks, and only positive values count. Bin
    // j is j cycles per record, so a span of 1024 s with j = 128 gives 8 s.
    for (int j = w + 1; j <= half - w; ++j)
        if (S[static_cast<std::size_t>(j)] > best) {
            best = S[static_cast<std::size_t>(j)];
            jbest = j;
        }
    return jbest > 0 ? span / jbest : core::MissingValue;
}

} // namespace numerics
