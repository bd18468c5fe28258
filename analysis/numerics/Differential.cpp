#include "Differential.h"

#include "Errors.h"
#include "TimeUnits.h"

#include <algorithm>
#include <vector>

namespace numerics {

bool Differential2D(std::int16_t m, int NS, std::span<double> d, double spacing) {
    if (m < 1 || !(spacing > 0)) return false;
    if (NS < 0 || static_cast<std::size_t>(NS) > d.size()) throw core::RangeError("Range check error (NS)");
    const int w = 2 * m + 1;
    std::vector<double> r(static_cast<std::size_t>(NS), core::MissingValue);
    if (NS >= w) {
        // Missing samples inside the window [i-m, i+m], kept while it slides.
        int missing = 0;
        for (int j = 0; j < w; ++j)
            missing += core::IsMissing(d[j]) ? 1 : 0;
        for (int i = m;; ++i) {
            if (missing == 0) r[i] = WindowSlope(&d[static_cast<std::size_t>(i)], m, spacing);
            if (i + m + 1 >= NS) break;
            missing += (core::IsMissing(d[i + m + 1]) ? 1 : 0) - (core::IsMissing(d[i - m]) ? 1 : 0);
        }
    }
    std::copy(r.begin(), r.end(), d.begin());
    return true;
}

} // namespace numerics
