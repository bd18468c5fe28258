#pragma once
// Criteria of the abnormal-data search, per burst of one channel: the
// statistics and thresholds derived from that burst alone (with optional
// recursive exclusion of outliers) and the hit rule of each criterion.
//
// Values are physical; a value at or above core::MissingValueLimit is
// missing. A threshold of -1 turns its test off, and so does 0 for the time
// change and the deviation.
#include <functional>
#include <span>
#include <vector>

namespace editdata {

// Smooths NS physical values in place (missing = at or above
// MissingValueLimit, also in the result); false when the method cannot.
using SmoothFn = std::function<bool(int NS, std::span<double> values)>;

enum TCriterion { crValueRange = 0, crTimeChange = 1, crSmoothed = 2, crMissing = 3 };
// "＞", "≧", "＝", "≦", "＜"
enum TSign { sgGreater = 0, sgGreaterEq = 1, sgEqual = 2, sgLessEq = 3, sgLess = 4 };

struct CriteriaSettings {
    TCriterion Criterion = crValueRange;
    TSign Sign = sgGreater;
    double V = 100;
    double FactorRMS = -1; // -1: time change off
    double FactorSD = 3;   // -1: deviation off
    bool Recursive = false;
    bool MedianAndMAD = false; // smoothed differences: median and MAD instead of mean and SD
    bool Relative = true;      // smoothed differences: T is a factor, else a value
    double T = 3;
    bool IncludeMissing = false;      // a missing value with a smoothed value is a hit
    bool NoSmoothedIsMissing = false; // no smoothed value is a hit (replacement only)
};

struct Thresholds {
    double center = 0, scale = 0, ThTimeChange = 0, ThDeviation = 0; // time change and deviation
    double centerD = 0, ThSmooth = 0;                                // smoothed differences
    int Rounds = 0;                                                  // rounds of the last estimate
};

// Thresholds of the time-change-and-deviation criterion over v[0..n-1]. The
// deviation always uses the median and 1.483 × MAD. With Recursive, samples
// beyond a threshold are excluded and the thresholds estimated again until
// nothing more is excluded. Returns the number of rounds.
int EstimateThresholds(int n, std::span<const double> v, double FactorRMS, double FactorSD, bool Recursive,
                       double& center, double& scale, double& ThTimeChange, double& ThDeviation);

// Whether the burst is searched at all, with the thresholds of the criterion
// in th. The smoothed-difference criterion smooths a copy of v into s
// through `smooth`; a failed smoothing skips the burst.
bool PrepareBurst(const CriteriaSettings& cs, std::span<const double> v, std::vector<double>& s,
                  const SmoothFn& smooth, Thresholds& th);

// Whether sample i is a hit; A is the channel's scale (the "＝" test takes
// half a raw step). The time-change criterion never tests the last sample on
// its own: a jump between the last two samples moves i to the last one.
bool IsHit(const CriteriaSettings& cs, const Thresholds& th, std::span<const double> v,
           std::span<const double> s, double A, int& i);

// Last position a whole-burst search tests.
int EndOfBurstPosition(TCriterion c, int NS);

} // namespace editdata
