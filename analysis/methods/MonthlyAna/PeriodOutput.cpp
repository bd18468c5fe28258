/*
 * Turns per-period statistics and per-slot normal values into chart labels, row keys, chart points
 * and CSV text. The CSV and point builders read the same inputs: x[c][I] per chart and period, or
 * st[c][i] per chart and slot of the year. A value at or above MissingValueLimit becomes "=" in
 * the CSV and is left out of the chart. TChartPoints::Add keeps the running value range that sets
 * the chart's vertical axis. WriteCsvFile converts the text to CP932 and replaces the file, and
 * DefaultOutputName builds a file name from the unit and the checked statistics.
 */
#include "analysis/methods/MonthlyAna/PeriodOutput.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"

#include <algorithm>

namespace monthlyana {

namespace {

constexpr const char* kMonthEn[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Every number in the CSV goes through core::FormatGeneral with 5 as its precision argument.
std::string Num(double v) {
    return core::FormatGeneral(v, 5);
}

// Pads 0..9 to two digits, so 3 gives "03" and 12 gives "12"; negative values are printed
// unpadded.
std::string Two(int v) {
    return v >= 0 && v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

// Missing is at or above MissingValueLimit, the same rule the values of CalPeriodStatistics
// follow.
bool Present(double v) {
    return v < core::MissingValueLimit;
}

} // namespace

// kind is a TStatKind index, and a kind outside the seven gives the bare item name. Only the SD
// label has no space before the bracketed unit.
std::string ChartLabel(int kind, const std::string& item, const std::string& unit, const TLabelTexts& t) {
    switch (kind) {
    case stNonExceed:
        return "Pr[" + item + " < " + t.CritText + " " + unit + "]";
    case stExceed:
        return "Pr[" + item + " > " + t.CritText + " " + unit + "]";
    case stMax:
        return "Max[" + item + "] (" + unit + ")";
    case stMin:
        return "Min[" + item + "] (" + unit + ")";
    case stMean:
        return "Mean[" + item + "] (" + unit + ")";
    case stSD:
        return "SD[" + item + "](" + unit + ")";
    case stQuantile:
        return "Q" + t.QText + "[" + item + "] (" + unit + ")";
    default:
        return item;
    }
}

// jun is clamped to 0..2, so a bad index shows as the first or last ten days instead of reading
// past the table.
std::string TenDayName(int jun, bool english) {
    static constexpr const char* kJa[3] = {"上旬", "中旬", "下旬"};
    static constexpr const char* kEn[3] = {"/B", "/M", "/E"};
    const int j = std::clamp(jun, 0, 2);
    return english ? kEn[j] : kJa[j];
}

// Only the English name clamps the month; the Japanese form prints the number as given, so 13
// gives "13月".
std::string MonthName(int month, bool english) {
    if (english) return kMonthEn[std::clamp(month, 1, 12) - 1];
    return std::to_string(month) + "月";
}

std::string PeriodHeader(TPeriodUnit unit) {
    switch (unit) {
    case puYear:
        return "Year";
    case puMonth:
        return "Year,Month";
    case puTenDays:
        return "Year,Month,10-day";
    case puDay:
        return "Date";
    case puHour:
        return "Hour";
    }
    return {};
}

// Ten days are numbered 1..3 from jun + 1, so 11..20 March 2020 gives "2020,3,2". Day and hour
// keys ignore jun, and the hour is unpadded before ":00".
std::string PeriodRowKey(const TPeriodKey& k, TPeriodUnit unit) {
    const std::string y = std::to_string(k.year), m = std::to_string(k.month), d = std::to_string(k.day);
    switch (unit) {
    case puYear:
        return y;
    case puMonth:
        return y + "," + m;
    case puTenDays:
        return y + "," + m + "," + std::to_string(k.jun + 1);
    case puDay:
        return y + "/" + m + "/" + d;
    case puHour:
        return y + "/" + m + "/" + d + " " + std::to_string(k.hour) + ":00";
    }
    return {};
}

// Day and hour labels are the same in both languages and zero-padded, for example "2020/03/05
// 07:00". In English, ten days read like "2020/3/M".
std::string PeriodPointLabel(const TPeriodKey& k, TPeriodUnit unit, bool english) {
    const std::string y = std::to_string(k.year), m = std::to_string(k.month);
    switch (unit) {
    case puYear:
        return english ? y : y + "年";
    case puMonth:
        return english ? MonthName(k.month, true) + " " + y : y + "年" + m + "月";
    case puTenDays:
        return english ? y + "/" + m + TenDayName(k.jun, true)
                       : y + "年" + m + "月" + TenDayName(k.jun, false);
    case puDay:
        return std::to_string(k.year) + "/" + Two(k.month) + "/" + Two(k.day);
    case puHour:
        return std::to_string(k.year) + "/" + Two(k.month) + "/" + Two(k.day) + " " + Two(k.hour) + ":00";
    }
    return {};
}

std::string SlotHeader(TPeriodUnit unit) {
    switch (unit) {
    case puTenDays:
        return "Month,10-day";
    case puDay:
        return "Month,Day";
    default:
        return "Month";
    }
}

// Ten-day slot i splits into month i/3 + 1 and part i%3 + 1, so slot 13 gives "5,2". Day slots go
// through DayOfYearToDate, and any other unit numbers months from i + 1.
std::string SlotRowKey(int i, TPeriodUnit unit) {
    switch (unit) {
    case puTenDays:
        return std::to_string(i / 3 + 1) + "," + std::to_string(i % 3 + 1);
    case puDay: {
        int m = 1, d = 1;
        DayOfYearToDate(i, m, d);
        return std::to_string(m) + "," + std::to_string(d);
    }
    default:
        return std::to_string(i + 1);
    }
}

// English day labels put the day first ("d/m"); Japanese ones put the month first ("m/d").
std::string SlotPointLabel(int i, TPeriodUnit unit, bool english) {
    switch (unit) {
    case puTenDays: {
        const int m = i / 3 + 1;
        return english ? std::to_string(m) + TenDayName(i % 3, true)
                       : std::to_string(m) + "月" + TenDayName(i % 3, false);
    }
    case puDay: {
        int m = 1, d = 1;
        DayOfYearToDate(i, m, d);
        return english ? std::to_string(d) + "/" + std::to_string(m)
                       : std::to_string(m) + "/" + std::to_string(d);
    }
    default:
        return MonthName(i + 1, english);
    }
}

// Err grows only when withError, so it stays empty for charts without bars. The first point sets
// Lo and Hi, and later points only widen them. With a bar, the point covers y ± e: y = 5 and e = 2
// give [3, 7].
void TChartPoints::Add(double x, double y, double e, const std::string& label, bool withError) {
    X.push_back(x);
    Y.push_back(y);
    if (withError) Err.push_back(e);
    Labels.push_back(label);
    const double lo = withError ? y - e : y, hi = withError ? y + e : y;
    if (!Any) {
        Lo = lo;
        Hi = hi;
        Any = true;
    } else {
        Lo = std::min(Lo, lo);
        Hi = std::max(Hi, hi);
    }
}

// A header row comes first, then one CRLF-ended row per period. A chart column shorter than
// periods writes "=" for the rows it lacks, as it does for missing values.
std::string PeriodSeriesCsv(const std::vector<std::string>& labels, const std::vector<TPeriodKey>& periods,
                            TPeriodUnit unit, const std::vector<std::vector<double>>& x) {
    std::string out = PeriodHeader(unit);
    for (const std::string& l : labels)
        out += "," + l;
    out += "\r\n";
    for (std::size_t I = 0; I < periods.size(); ++I) {
        out += PeriodRowKey(periods[I], unit);
        for (const auto& c : x) {
            const double v = I < c.size() ? c[I] : core::MissingValue;
            out += Present(v) ? "," + Num(v) : std::string(",=");
        }
        out += "\r\n";
    }
    return out;
}

std::vector<TChartPoints> PeriodSeriesPoints(const std::vector<TPeriodKey>& periods, TPeriodUnit unit,
                                             bool english, const std::vector<std::vector<double>>& x) {
    // X is the period index I, so missing values leave gaps at their place on the axis instead of
    // closing them up.
    std::vector<TChartPoints> out(x.size());
    for (std::size_t c = 0; c < x.size(); ++c)
        for (std::size_t I = 0; I < periods.size() && I < x[c].size(); ++I)
            if (Present(x[c][I]))
                out[c].Add(static_cast<double>(I), x[c][I], 0, PeriodPointLabel(periods[I], unit, english),
                           false);
    return out;
}

// With error bars, each label takes three columns: the mean, minus the error and plus the error.
std::string NormalValuesCsv(const std::vector<std::string>& labels, TPeriodUnit unit, TErrorBar bar,
                            const std::vector<std::vector<TStat>>& st) {
    std::string out = SlotHeader(unit);
    for (const std::string& l : labels) {
        out += "," + l;
        if (bar == ebSD) out += ",-SD,SD";
        if (bar == ebSE) out += ",-SE,SE";
    }
    out += "\r\n";
    const int nt = SlotCount(unit);
    for (int i = 0; i < nt; ++i) {
        out += SlotRowKey(i, unit);
        for (const auto& c : st) {
            // A chart with fewer slots than SlotCount gets a default TStat, whose mean is
            // MissingValue, so the row shows "=" for that chart.
            const TStat s = static_cast<std::size_t>(i) < c.size() ? c[static_cast<std::size_t>(i)] : TStat{};
            if (bar == ebNone) {
                out += Present(s.mean) ? "," + Num(s.mean) : std::string(",=");
            } else if (Present(s.mean)) {
                // The error is upper − mean, the distance from the mean to the upper end of the
                // bar.
                const double e = s.Error();
                // No spread is written "0", not "-0".
                out += "," + Num(s.mean) + "," + Num(e == 0 ? 0.0 : -e) + "," + Num(e);
            } else {
                out += ",=,=,=";
            }
        }
        out += "\r\n";
    }
    return out;
}

std::vector<TChartPoints> NormalValuePoints(TPeriodUnit unit, TErrorBar bar, bool english,
                                            const std::vector<std::vector<TStat>>& st) {
    // X is the slot index. The error is passed for every point, but Add keeps it only when a bar
    // is chosen.
    std::vector<TChartPoints> out(st.size());
    for (std::size_t c = 0; c < st.size(); ++c)
        for (std::size_t i = 0; i < st[c].size(); ++i)
            if (Present(st[c][i].mean))
                out[c].Add(static_cast<double>(i), st[c][i].mean, st[c][i].Error(),
                           SlotPointLabel(static_cast<int>(i), unit, english), bar != ebNone);
    return out;
}

// The CP932 conversion runs inside the writer callback. Any core::Error from converting or
// replacing is raised again as FileError, with the path in front of the message.
void WriteCsvFile(const std::string& path, const std::string& utf8) {
    try {
        core::ReplaceFileContents(path, [&utf8](std::ostream& o) {
            const std::string bytes = core::Utf8ToCp932(utf8);
            o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
    } catch (const core::Error& e) {
        throw core::FileError(path + " に書き込めませんでした。\n" + e.what());
    }
}

// With normalValues, month, and the maximum and mean checked, "dir/data.sdf" gives
// "dir/平年月最大・平均data.csv". The file name follows the statistics with no separator.
std::string DefaultOutputName(const std::string& shownFile, bool normalValues, TPeriodUnit unit,
                              const std::array<bool, kNumStatKinds>& stats) {
    static constexpr const char* kUnit[5] = {"年", "月", "旬", "日", "時"};
    static constexpr const char* kStat[kNumStatKinds] = {"非超過確率", "超過確率", "最大",  "最小",
                                                         "平均",       "標準偏差", "分位数"};
    std::string name = normalValues ? "平年" : "";
    // The unit is clamped into the five-entry table, so a bad value names year or hour.
    name += kUnit[std::clamp(static_cast<int>(unit), 0, 4)];
    bool first = true;
    for (int j = 0; j < kNumStatKinds; ++j) {
        if (!stats[static_cast<std::size_t>(j)]) continue;
        if (!first) name += "・";
        name += kStat[j];
        first = false;
    }
    name += core::ChangeFileExt(core::ExtractFileName(shownFile), ".csv");
    return core::ExtractFileDir(shownFile) + "/" + name;
}

} // namespace monthlyana
