/*
 * Derives per-burst thresholds for the abnormal-data criteria and tests single samples against
 * them. PrepareBurst runs once per burst: it counts present values, decides whether the burst is
 * searched at all, and fills Thresholds. For the time-change criterion it does this through
 * EstimateThresholds, and for the smoothed criterion from a smoothed copy s. IsHit then reads
 * those thresholds and the same v and s for each position up to EndOfBurstPosition. Missing values
 * are skipped by every statistic.
 */
#include "analysis/main/editor/AbnormalData.h"

#include "analysis/numerics/Statistics.h"
#include "core/TimeUnits.h"

#include <cmath>

namespace editdata {

namespace {

bool Present(double x) {
    return x < core::MissingValueLimit;
}

} // namespace

int EstimateThresholds(int n, std::span<const double> v, double FactorRMS, double FactorSD, bool Recursive,
                       double& center, double& scale, double& ThTimeChange, double& ThDeviation) {
    // valid starts as the present mask. Recursive rounds only clear entries, never set them again,
    // and std::max keeps a negative n from sizing the vector.
    std::vector<uint8_t> valid(static_cast<std::size_t>(std::max(0, n)));
    for (int k = 0; k < n; ++k)
        valid[k] = Present(v[k]) ? 1 : 0;
    // A negative factor switches its test off before the loop. A factor of exactly 0 enters
    // neither this nor the estimating branch, so the threshold keeps the value passed in.
    if (FactorRMS < 0) ThTimeChange = -1;
    if (FactorSD < 0) ThDeviation = -1;
    std::vector<double> kept;
    kept.reserve(valid.size());
    int rounds = 0;
    while (true) {
        ++rounds;
        if (FactorRMS > 0) {
            int m = 0;
            double S = 0;
            // RMS of steps between neighbours that are both valid. Example: 1, 3, 2 gives steps 2
            // and -1, so S = 5 and m = 2; with FactorRMS 2 the threshold is 2·√2.5 ≈ 3.16.
            for (int k = 0; k + 1 < n; ++k) {
                if (!valid[k] || !valid[k + 1]) continue;
                const double d = v[k + 1] - v[k];
                S += d * d;
                ++m;
            }
            ThTimeChange = m > 0 ? FactorRMS * std::sqrt(S / m) : -1;
        }
        if (FactorSD > 0) {
            kept.clear();
            for (int k = 0; k < n; ++k)
                if (valid[k]) kept.push_back(v[k]);
            // With fewer than two valid values, the deviation test is off and center is missing,
            // while scale keeps its previous value.
            if (kept.size() < 2) {
                center = core::MissingValue;
                ThDeviation = -1;
            } else {
                double median = 0;
                const double mad = numerics::MedianMAD(static_cast<int>(kept.size()), kept, median);
                center = median;
                // 1.483 × MAD scales the MAD to a standard deviation for normally spread data.
                scale = 1.483 * mad;
                ThDeviation = FactorSD * scale;
            }
        }
        if (!Recursive) break;
        bool excluded = false;
        // The deviation exclusions of a round are applied before the jump test, so a sample just
        // excluded no longer counts as a neighbour there.
        if (ThDeviation > 0) {
            for (int k = 0; k < n; ++k)
                if (valid[k] && std::fabs(v[k] - center) > ThDeviation) {
                    valid[k] = 0;
                    excluded = true;
                }
        }
        if (ThTimeChange > 0) {
            for (int k = 0; k + 1 < n; ++k) {
                if (!valid[k]) continue;
                const bool jumpNext = valid[k + 1] && std::fabs(v[k + 1] - v[k]) > ThTimeChange;
                const bool jumpPrev = k >= 1 && valid[k - 1] && std::fabs(v[k - 1] - v[k]) > ThTimeChange;
                // An inner sample goes only when it jumps from both neighbours, like a spike. The
                // loop never reaches the last sample, so a jump between the last two clears the
                // one before last.
                if ((jumpPrev && jumpNext) || (k == 0 && jumpNext) || (k == n - 2 && jumpNext)) {
                    valid[k] = 0;
                    excluded = true;
                }
            }
        }
        // Rounds include the final one that excluded nothing, and a non-recursive call returns 1.
        if (!excluded) break;
    }
    return rounds;
}

bool PrepareBurst(const CriteriaSettings& cs, std::span<const double> v, std::vector<double>& s,
                  const SmoothFn& smooth, Thresholds& th) {
    const int n = static_cast<int>(v.size());
    int present = 0;
    for (double x : v)
        if (Present(x)) ++present;
    switch (cs.Criterion) {
    // The value-range criterion searches any burst with a present value, the missing criterion
    // searches every burst, and the time-change criterion needs two present values.
    case crValueRange:
        return present > 0;
    case crMissing:
        return true;
    case crTimeChange:
        if (present < 2) return false;
        th.Rounds = EstimateThresholds(n, v, cs.FactorRMS, cs.FactorSD, cs.Recursive, th.center, th.scale,
                                       th.ThTimeChange, th.ThDeviation);
        return true;
    case crSmoothed:
        break;
    }
    if (present < 2) return false;
    // The smoother works on the copy in s, so v is never changed. Having no smoother, or a failed
    // smoothing, skips the burst.
    s.assign(v.begin(), v.end());
    if (!smooth || !smooth(n, s)) return false;
    if (!cs.Relative) {
        // As an absolute threshold, T itself is the limit around a centre of 0.
        th.centerD = 0;
        th.ThSmooth = cs.T;
        return true;
    }
    std::vector<double> d;
    d.reserve(v.size());
    for (int i = 0; i < n; ++i)
        if (Present(v[i]) && Present(s[i])) d.push_back(v[i] - s[i]);
    const int m = static_cast<int>(d.size());
    if (m < 2) {
        // With fewer than two differences, the burst is still searched, but IsHit reports no hit
        // for any sample of it.
        th.ThSmooth = -1;
        return true;
    }
    if (cs.MedianAndMAD) {
        double median = 0;
        const double mad = numerics::MedianMAD(m, d, median);
        th.centerD = median;
        th.ThSmooth = 1.483 * cs.T * mad;
    } else {
        double sum = 0, sum2 = 0;
        for (double x : d) {
            sum += x;
            sum2 += x * x;
        }
        // Example: differences 1, 2, 3 give mean 2 and (14 − 12) / 2 = 1, so sd = 1 and the
        // threshold is T.
        const double mean = sum / m;
        // Rounding can make the radicand slightly negative for equal differences.
        const double sd = std::sqrt(std::max(0.0, (sum2 - m * mean * mean) / (m - 1)));
        th.centerD = mean;
        th.ThSmooth = cs.T * sd;
    }
    return true;
}

bool IsHit(const CriteriaSettings& cs, const Thresholds& th, std::span<const double> v,
           std::span<const double> s, double A, int& i) {
    const int n = static_cast<int>(v.size());
    const double x = v[i];
    switch (cs.Criterion) {
    case crValueRange:
        if (!Present(x)) return false;
        switch (cs.Sign) {
        case sgGreater:
            return x > cs.V;
        case sgGreaterEq:
            return x >= cs.V;
        case sgEqual:
            // With a nonzero A, equal means within half of |A|. Example: with A = 0.1 and V = 5,
            // 5.04 hits (0.04 / 0.1 = 0.4) but 5.06 does not.
            return A == 0 ? x == cs.V : std::fabs(x - cs.V) / std::fabs(A) < 0.5;
        case sgLessEq:
            return x <= cs.V;
        case sgLess:
            return x < cs.V;
        }
        return false;
    case crTimeChange: {
        // The last sample is never tested on its own; it can only be reached through the step
        // below.
        if (i + 1 >= n) return false;
        const bool deviation = th.ThDeviation > 0 && Present(x) && std::fabs(x - th.center) > th.ThDeviation;
        bool jumpPrev = false, jumpNext = false;
        if (th.ThTimeChange > 0 && Present(x)) {
            jumpNext = Present(v[i + 1]) && std::fabs(v[i + 1] - x) > th.ThTimeChange;
            jumpPrev = i >= 1 && Present(v[i - 1]) && std::fabs(v[i - 1] - x) > th.ThTimeChange;
        }
        if (i == n - 2 && jumpNext) {
            // i is passed by reference, so the caller sees the hit at the last sample rather than
            // at the one before.
            i = n - 1;
            return true;
        }
        return deviation || (jumpPrev && jumpNext) || (i == 0 && jumpNext);
    }
    case crSmoothed: {
        if (th.ThSmooth < 0) return false;
        // An s shorter than v, such as an empty one, counts as having no smoothed value.
        const double si = static_cast<std::size_t>(i) < s.size() ? s[i] : core::MissingValue;
        if (Present(x) && Present(si)) return std::fabs(x - si - th.centerD) > th.ThSmooth;
        if (cs.IncludeMissing && !Present(x) && Present(si)) return true;
        return cs.NoSmoothedIsMissing && !Present(si);
    }
    case crMissing:
        return !Present(x);
    }
    return false;
}

int EndOfBurstPosition(TCriterion c, int NS) {
    // The time-change search stops one sample early because IsHit reports the last sample from
    // position NS - 2.
    return c == crTimeChange ? NS - 2 : NS - 1;
}

} // namespace editdata
