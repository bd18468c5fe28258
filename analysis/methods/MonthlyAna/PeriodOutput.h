#pragma once
// What the period statistics show: chart labels, period and slot names in
// Japanese or English, the points of each chart and the two CSV layouts
// (one row per period, or one row per slot of the year with the normal
// values). Texts are UTF-8; the CSV file is written in CP932.
#include "analysis/methods/MonthlyAna/MonthlyAna.h"

#include <string>
#include <vector>

namespace monthlyana {

struct TLabelTexts {
    bool English = false;
    std::string CritText = "1"; // the threshold as the user typed it
    std::string QText = "0.5";  // q as typed
};

// "Pr[水温 < 20 C]", "Max[水温] (C)", "SD[水温](C)", "Q0.5[水温] (C)", ...
std::string ChartLabel(int kind, const std::string& item, const std::string& unit, const TLabelTexts& t);
std::string TenDayName(int jun, bool english);  // "上旬" / "/B"
std::string MonthName(int month, bool english); // "3月" / "Mar"

// One row per period.
std::string PeriodHeader(TPeriodUnit unit); // "Year", "Year,Month", ...
std::string PeriodRowKey(const TPeriodKey& k, TPeriodUnit unit);
std::string PeriodPointLabel(const TPeriodKey& k, TPeriodUnit unit, bool english);
// One row per slot of the year.
std::string SlotHeader(TPeriodUnit unit); // "Month", "Month,10-day", "Month,Day"
std::string SlotRowKey(int i, TPeriodUnit unit);
std::string SlotPointLabel(int i, TPeriodUnit unit, bool english);

// Points of one chart; err is empty without error bars. [Lo, Hi] is the
// value range the points (and their bars) take; Any is false when the chart
// has no point.
struct TChartPoints {
    std::vector<double> X, Y, Err;
    std::vector<std::string> Labels;
    bool Any = false;
    double Lo = 0, Hi = 0;
    void Add(double x, double y, double e, const std::string& label, bool withError);
};

// x[c][I]: the statistic of chart c for period I.
std::string PeriodSeriesCsv(const std::vector<std::string>& labels, const std::vector<TPeriodKey>& periods,
                            TPeriodUnit unit, const std::vector<std::vector<double>>& x);
std::vector<TChartPoints> PeriodSeriesPoints(const std::vector<TPeriodKey>& periods, TPeriodUnit unit,
                                             bool english, const std::vector<std::vector<double>>& x);
// st[c][i]: the normal value of chart c in slot i.
std::string NormalValuesCsv(const std::vector<std::string>& labels, TPeriodUnit unit, TErrorBar bar,
                            const std::vector<std::vector<TStat>>& st);
std::vector<TChartPoints> NormalValuePoints(TPeriodUnit unit, TErrorBar bar, bool english,
                                            const std::vector<std::vector<TStat>>& st);

// Writes the UTF-8 text as CP932 through a temporary file beside path.
// Raises core::FileError naming the file.
void WriteCsvFile(const std::string& path, const std::string& utf8);

// Folder of the shown file + "/" + ("平年") + unit + statistics joined by
// "・" + the file's name with ".csv".
std::string DefaultOutputName(const std::string& shownFile, bool normalValues, TPeriodUnit unit,
                              const std::array<bool, kNumStatKinds>& stats);

} // namespace monthlyana
