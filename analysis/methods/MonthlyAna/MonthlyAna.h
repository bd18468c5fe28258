#pragma once
// Statistics of long records per calendar period (year, month, ten days,
// day or hour): probabilities under and over a threshold, maximum, minimum,
// mean, standard deviation and a quantile per period, and the normal values
// of a period of the year (the mean over the years, with its error).
//
// Times are days since 1899-12-30 (core::TDateTime); a sample's time is
// StartTime + index × dt, taken to the millisecond. A statistic that cannot
// be given is core::MissingValue.
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/TimeUnits.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace monthlyana {

enum TPeriodUnit : int { puYear = 0, puMonth, puTenDays, puDay, puHour };
enum TStatKind : int { stNonExceed = 0, stExceed, stMax, stMin, stMean, stSD, stQuantile };
constexpr int kNumStatKinds = 7;
enum TErrorBar : int { ebNone = 0, ebSD, ebSE };

// At most this many charts (item × statistic) in one run.
constexpr int kMaxGraphs = 255;

struct TPeriodSettings {
    TPeriodUnit Unit = puYear;
    std::array<bool, kNumStatKinds> Stat{}; // the checked statistics
    double PercentOK = 0.8;                 // required share of the expected samples, 0..1
    double Datcrit = 1;                     // threshold of the probabilities
    int NumCrit = 1;                        // run length of the probabilities
    double Qua = 0.5;                       // q of the quantile, 0..1
    int NumStat() const;
    // Indices of the checked statistics in ascending order.
    std::vector<int> CheckedStats() const;
};

// A calendar period by its first instant: day is the period's first day
// (1, 11 or 21 for ten days), hour 0 except for hours; jun is the ten-day
// index 0..2 of that day.
struct TPeriodKey {
    int year = 1900, month = 1, day = 1, hour = 0, jun = 0;
    bool operator==(const TPeriodKey&) const = default;
};

// The analysed samples: indices NoFirst..NoLast of a burst starting at
// StartTime, dt days apart.
struct TSampleRange {
    core::TDateTime StartTime = 0;
    double dt = 1; // days
    int NoFirst = 0, NoLast = 0;
    int Count() const { return NoLast - NoFirst + 1; }
    core::TDateTime TimeOf(int k) const { return StartTime + static_cast<double>(NoFirst + k) * dt; }
};

// Ten-day index of a day of the month: 0 for 1..10, 1 for 11..20, 2 after.
int TenDayIndex(int day);
// The period holding the date-time.
TPeriodKey PeriodOf(const core::DateTimeParts& p, TPeriodUnit unit);
// The period after key.
TPeriodKey NextPeriod(const TPeriodKey& key, TPeriodUnit unit);
// Every period from that of the first sample to that of the last, in order.
std::vector<TPeriodKey> PeriodsOfRange(const TSampleRange& r, TPeriodUnit unit);
// Expected number of samples of the period (L).
int64_t ExpectedSamples(const TPeriodKey& key, TPeriodUnit unit, double dt);
// Day of the year from 0 in a year of 365 days; 29 February takes the slot
// of 28 February.
int DateToDayOfYear(int month, int day);
// Calendar (month, day) of day i (from 0) of a year of 365 days.
void DayOfYearToDate(int i, int& month, int& day);

// Reasons a run is refused before it computes; the message, or empty.
// normalValues: the mode of normal values; numGraphs: items × statistics.
std::string CheckRun(const TPeriodSettings& s, const TSampleRange& r, bool normalValues, int numGraphs);

// Statistics of one item: result[j][I] for the j-th checked statistic and
// period I of `periods` (which PeriodsOfRange gave for the range). values
// holds r.Count() physical values (missing ones at or above
// MissingValueLimit). progress (may be null) is polled for cancellation;
// returns false when cancelled, result then unspecified.
bool CalPeriodStatistics(const TPeriodSettings& s, const TSampleRange& r, std::span<const double> values,
                         const std::vector<TPeriodKey>& periods, std::vector<std::vector<double>>& result,
                         core::ProgressSink* progress = nullptr);

// A normal value with its error bar.
struct TStat {
    double mean = core::MissingValue, upper = core::MissingValue, lower = core::MissingValue;
    double Error() const { return upper - mean; }
};
// Slots of the year: 12 (month), 36 (ten days) or 365 (day); 0 for other units.
int SlotCount(TPeriodUnit unit);
int SlotOf(const TPeriodKey& key, TPeriodUnit unit);
// Normal values per slot of the per-period values x (aligned with periods).
std::vector<TStat> NormalValues(std::span<const double> x, const std::vector<TPeriodKey>& periods,
                                TPeriodUnit unit, TErrorBar bar);

} // namespace monthlyana
