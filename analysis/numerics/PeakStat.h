#pragma once
// Zero-crossing wave statistics: a record is divided into individual waves
// at the crossings of a reference level, each wave is described, and the
// waves are summarised as the mean, maximum, highest-1/3 and highest-1/10
// waves. Plain C++; the settings dialog lives in analysis/methods/PeakStat/.
#include "analysis/numerics/WaveProcessing.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace numerics {

// One wave. Times are in seconds, positions x in samples of the analysed
// array (fractional where a crossing is interpolated).
struct TWaveProperty {
    double st = 0;         // time of the first crossing, from index 0 of the data
    double pp = 0;         // wave height: crest minus trough
    double zp = 0;         // crest above the level
    double rms = 0;        // rms deviation from the level over the wave
    double dp = 0;         // largest slope, per unit of the caller's slope spacing
    double T = 0;          // period
    double rzp_pp = 0;     // zp / pp (0 for a flat wave)
    double rTmax = 0;      // crest time / T
    double rTz = 0;        // inner crossing time / T
    double rTmin = 0;      // trough time / T
    double rTdmax = 0;     // time of the largest slope / T
    bool unimodal = false; // the slope changes direction at most once between crest and trough

    bool operator==(const TWaveProperty&) const = default;
};

// Classes of TWaveStat.
enum TWaveClass : int { wcMean = 0, wcMax = 1, wcThird = 2, wcTenth = 3 };
using TWaveStat = std::array<TWaveProperty, 4>;

// The ten described fields pp .. rTdmax, by index in the order of the
// result names (0 pp "App" ... 9 rTdmax "Trp/T").
constexpr int NumWaveFields = 10;
double& WaveField(TWaveProperty& w, int k);
double WaveField(const TWaveProperty& w, int k);

struct TWaveLabel {
    const char* caption;
    const char* symbol;
};
// 0..3 the classes, 4 the start time, 5..14 the ten fields.
extern const std::array<TWaveLabel, 15> WaveLabelTable;

// Ranks waves in descending order of key SortItem (0 pp, 1 zp, 2 rms; any
// other value leaves the order); waves of equal key keep their order.
void RankWaves(std::span<TWaveProperty> waves, std::uint8_t SortItem);

// The results of one whole analysis (PeakStat::ZeroCrossOnce).
struct ZeroCrossing {
    std::int32_t NW = 0; // 0 also where ZeroCross leaves it
    TWaveStat Stat{};
    double Hrms = 0;
    double st_Hmax = 0; // 0 also where ZeroCross leaves it
};

// The engine. One instance serves the program's windows one analysis at a
// time: PrepZeroCross, ZeroCross, read the results and Waves, CeaseZeroCross.
class PeakStat {
  public:
    PeakStat();

    // Individual waves of the last analysis, ranked (entries 0 .. NW-1).
    std::vector<TWaveProperty> Waves;
    // Output item names: element 10 j + k is field symbol k, "_", class
    // symbol j ("App_mean" ... "Trp/T_1/10").
    std::array<std::string, 40> Symbol_waves;

    // Starts an analysis of up to ND samples. Waves grows with the waves found.
    void PrepZeroCross(int ND);

    // Analyses d[i1 .. i2] (indices into d) at the level Method.ZeroLevel.
    // DTsec: seconds per sample of d. slopeSpacing: the time between two
    // samples of d in the unit slopes are given in (the series' sampling
    // interval times the step with which d was taken); a spacing not above 0
    // leaves every slope missing.
    // Results: NW the number of complete waves (0 with fewer than two
    // crossings of the chosen direction); WaveStat fields pp..rTdmax are
    // missing (core::MissingValue) for classes that cannot be formed; Hrms the
    // rms wave height; st_Hmax the start of the maximum wave (unchanged when
    // NW < 1). When no sample of the range is valid, or a missing sample
    // follows the first valid one, only the missing markers are set and NW,
    // st_Hmax and Waves are left as they were.
    // Indices outside d raise core::RangeError.
    void ZeroCross(std::span<const double> d, int i1, int i2, double DTsec, double slopeSpacing,
                   const TWaveProcessing& Method, std::int32_t& NW, TWaveStat& WaveStat, double& Hrms,
                   double& st_Hmax);

    // One whole analysis of d[0..n) with slopes per DTsec: PrepZeroCross,
    // ZeroCross, CeaseZeroCross (Waves is empty after it, also when ZeroCross
    // raises).
    ZeroCrossing ZeroCrossOnce(std::span<const double> d, int n, double DTsec, const TWaveProcessing& Method);

    // Empties Waves. Its room stays for the next analysis, which would
    // otherwise take fresh pages for every wave of a long record.
    void CeaseZeroCross();
};

} // namespace numerics
