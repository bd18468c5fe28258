#include "analysis/numerics/Differential.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace numerics {

bool Differential2D(std::int16_t m, int NS, std::span<double> d, double spacing) {
    if (m < 1 || !(spacing > 0)) return false;
    if (NS < 0 || static_cast<std::size_t>(NS) > d.size()) throw core::RangeError("Range check error (NS)");
    const int w = 2 * m + 1;
    // Slopes are written back in place, m positions behind: the value a
    // slope replaces is in no later window by then. The few waiting slopes
    // live in a small ring, so a long series needs no second array.
    const std::size_t ring = std::bit_ceil(static_cast<std::size_t>(m) + 1);
    const std::size_t mask = ring - 1;
    std::vector<double> pending(ring);
    // Missing samples inside the window [i-m, i+m], kept while it slides.
    int missing = 0;
    if (NS >= w)
        for (int j = 0; j < w; ++j)
            missing += core::IsMissing(d[j]) ? 1 : 0;
    for (int i = 0; i < NS; ++i) {
        double r = core::MissingValue;
        if (NS >= w && i >= m && i + m < NS) {
            if (missing == 0) r = WindowSlope(&d[static_cast<std::size_t>(i)], m, spacing);
            if (i + m + 1 < NS)
                missing += (core::IsMissing(d[i + m + 1]) ? 1 : 0) - (core::IsMissing(d[i - m]) ? 1 : 0);
        }
        pending[static_cast<std::size_t>(i) & mask] = r;
        if (i >= m) d[i - m] = pending[static_cast<std::size_t>(i - m) & mask];
    }
    for (int j = std::max(0, NS - m); j < NS; ++j)
        d[j] = pending[static_cast<std::size_t>(j) & mask];
    return true;
}

} // namespace numerics
