#pragma once
// Order and moment statistics of the analysis program: sorting, quantiles,
// the normal quantile, median and median absolute deviation, basic
// statistics, peaks over a threshold and areas per wave.
//
// Series are 64-bit floats with an explicit count n (the first n values of
// the span are used; a span shorter than n raises core::RangeError). A
// sample is valid when it is finite and below core::MissingValueLimit; a
// result that cannot be computed is core::MissingValue, never inf or NaN.
#include "core/TimeUnits.h"

#include <cmath>
#include <cstdint>
#include <span>

namespace numerics {

inline bool IsValidSample(double x) {
    return std::isfinite(x) && x < core::MissingValueLimit;
}

// Sorts x[0..n-1] in place, ascending or descending. Values that are not a
// number go last in either direction (they are not ordered).
void HeapSort(bool Ascending, int n, std::span<double> x);

// Sorts x[0..n-1] like HeapSort and applies every move to idx[0..n-1] too,
// so that idx tells where each value came from (fill idx with 0..n-1 first to
// get the positions before sorting). This is a heap sort, not a stable sort:
// callers see the order in which it leaves equal keys, which is kept exactly
// (max-heap, 1-based nodes, a right child taken only when strictly larger, a
// sift stopping at a child not larger than the moved value; a descending sort
// reverses the ascending result).
void HeapSortIndexed(bool Ascending, int n, std::span<double> x, std::span<int32_t> idx);

// The q-quantile of d[0..n-1] (all assumed valid) by linear interpolation at
// the 1-based position r = 1 - q + q·n of the sorted values; a position within
// 0.001 of an integer takes that sorted value. Missing for n <= 1 and for q
// outside 0..1.
double Quantile(std::span<const double> d, int n, double q);

// The standard normal value z with upper-tail probability p (positive for
// p < 0.5): NormalQuantile(0.025) = 1.959964, NormalQuantile(0.975) =
// -1.959964. A caller that wants the lower-tail quantile of P passes 1 - P.
// Relative error about 1e-16 down to p = 1e-300 (Wichura's algorithm AS 241).
// Missing for p outside (0, 1).
double NormalQuantile(double p);

// Median absolute deviation of the valid values among x[0..n-1], with their
// median in Median. The factor 1.483 to a robust standard deviation is left
// to the caller. With no valid value both results are missing.
double MedianMAD(int n, std::span<const double> x, double& Median);

// Basic statistics of the valid values among d[0..Num-1].
//
// The moments are divided by ND - 1 throughout, so they are not the textbook
// sample skewness and kurtosis: with g1 and b2 the moment ratios divided by ND,
// M3 = g1·√((ND-1)/ND) and M4 + 3 = b2·(ND-1)/ND. Stored results and
// summaries rely on these values.
struct BasicStat {
    int32_t ND = 0; // number of valid values
    double Min = 0; // smallest and largest valid value; missing when ND = 0
    double Max = 0;
    double M1 = 0;  // mean; missing when ND = 0
    double M2 = 0;  // variance Σδ²/(ND-1); missing when ND <= 1
    double M3 = 0;  // skewness Σδ³/(ND-1)/M2^1.5; missing when ND <= 1 or M2 = 0
    double M4 = 0;  // excess kurtosis Σδ⁴/(ND-1)/M2² - 3; as M3
    double RMS = 0; // √(Σx²/ND); missing when ND = 0, 0 when every value is 0
};
BasicStat CalculateBasicStat(int Num, std::span<const double> d);

// Mean and sample standard deviation (divisor count - 1) of the valid values
// among d[0..Num-1]. Both missing with no valid value; SD missing with one.
struct MeanSD {
    double Ave = 0;
    double SD = 0;
};
MeanSD CalMean_SD(int Num, std::span<const double> d);

// Statistics of the peaks of the excursions above Thr inside d[i1..i2]. The
// scan runs over d[i1+1..i2-1] only (d[i1] and d[i2] are never read): a
// sample above Thr opens an excursion, a sample at or below Thr closes it and
// keeps its largest sample as a peak; an excursion still open at the end is
// dropped. A missing sample in the scan makes every result missing.
struct ThresholdPeaks {
    double Pmean = 0; // mean of the peaks
    double Prms = 0;  // √(mean of the squared peaks)
    double Ps = 0;    // mean of the largest third (count div 3 >= 2, so from 6 peaks)
    double P10 = 0;   // mean of the largest tenth (count div 10 >= 2, so from 20 peaks)
};
// All missing when no peak is found or i1 >= i2. Otherwise 0 <= i1 and
// i2 < d.size(), else core::RangeError.
ThresholdPeaks PeakStatistics(std::span<const double> d, int32_t i1, int32_t i2, double Thr);

// Mean positive and mean negative area per wave of u[0..n-1] (sample
// interval dt), waves running between successive zero crossings, upward
// (u(j) < 0 <= u(j+1)) when ZeroUp, downward (u(j) > 0 >= u(j+1)) otherwise.
// Areas are those of the piecewise-linear signal, split at its zeros; both
// results are positive. The level is always zero: u0 is taken for the
// callers' sake and not used.
struct WaveAreas {
    double amp_plus = 0;  // mean A⁺·dt; missing when nw = 0
    double amp_minus = 0; // mean |A⁻|·dt; missing when nw = 0
    int32_t nw = 0;       // number of waves
};
WaveAreas CalAmplitude(std::span<const double> u, int n, double dt, bool ZeroUp, double u0);

} // namespace numerics
