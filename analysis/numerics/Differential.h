#pragma once
// Least-squares slope over a moving window of 2m + 1 samples.
#include <cstdint>
#include <span>

namespace numerics {

// Replaces d[0 .. NS-1] by its slope per unit of `spacing` (the time between
// two samples of d, in the unit the caller wants the slope in). A position
// whose window reaches outside the series or holds a missing sample
// (core::IsMissing) becomes core::MissingValue, so the first and last m
// samples are always missing. Every window sees the values as they were
// before the call.
// False, with d unchanged, when m < 1 (no window) or spacing is not above 0.
// NS outside 0 .. d.size() raises core::RangeError.
bool Differential2D(std::int16_t m, int NS, std::span<double> d, double spacing);

// The slope at *center over center[-m] .. center[m], all present: the one
// formula of Differential2D, for callers that take single slopes.
inline double WindowSlope(const double* center, int m, double spacing) {
    const double S = static_cast<double>(m) * (m + 1) * (2.0 * m + 1) / 3.0; // sum of k^2, k = -m..m
    double sum = 0;
    for (int k = 1; k <= m; ++k)
        sum += k * (center[k] - center[-k]);
    return sum / S / spacing;
}

} // namespace numerics
