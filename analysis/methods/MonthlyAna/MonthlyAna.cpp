#include "analysis/methods/MonthlyAna/MonthlyAna.h"

#include <algorithm>
#include <cmath>

namespace monthlyana {

namespace {

constexpr double kMissing = core::MissingValue;

// Milliseconds on a straight time line. Before 1899-12-30 the whole part of
// a date-time counts the days back while the fraction is still the time of
// the day, so the two are recombined first.
int64_t LinearMs(core::TDateTime t) {
    const double whole = std::trunc(t);
    return std::llround((whole + std::fabs(t - whole)) * core::kMsPerDay);
}

core::TDateTime StartOf(const TPeriodKey& k) {
    return core::EncodeDateTime(k.year, k.month, k.day, k.hour);
}

// Shortest length of a period of the unit, in days.
double ShortestPeriod(TPeriodUnit u) {
    switch (u) {
    case puYear:
        return 365;
    case puMonth:
        return 28;
    case puTenDays:
        return 8;
    case puDay:
        return 1;
    case puHour:
        return 1.0 / 24;
    }
    return 1;
}

// Sums of one period. Deviations from the period's first value keep the
// standard deviation of constant data at exactly 0.
struct Acc {
    int64_t nValid = 0, nProb = 0, hitLo = 0, hitHi = 0;
    int64_t runLo = 0, runHi = 0, l = 0;
    double max = 0, min = 0, sum = 0, shift = 0, d1 = 0, d2 = 0;
    std::vector<double> buf;

    void Clear() {
        nValid = nProb = hitLo = hitHi = runLo = runHi = l = 0;
        sum = d1 = d2 = 0;
        buf.clear();
    }
};

// Splits [lo, hi) of v by pred(x, pivot) without branches on the data (the
// comparisons of a selection are unpredictable); returns the split point.
template <class Pred>
std::size_t Partition(double* v, std::size_t lo, std::size_t hi, double pivot, Pred pred) {
    std::size_t store = lo;
    for (std::size_t i = lo; i < hi; ++i) {
        const double x = v[i];
        const bool left = pred(x, pivot);
        v[i] = v[store];
        v[store] = x;
        store += left;
    }
    return store;
}

// Puts the k-th smallest of v[0..n-1] (from 0) at v[k], nothing larger
// before it and nothing smaller after it. Values equal to the pivot are
// gathered in a second pass, so records of few distinct values stay linear.
void Select(double* v, std::size_t n, std::size_t k) {
    std::size_t lo = 0, hi = n;
    while (hi - lo > 24) {
        double a = v[lo], b = v[lo + (hi - lo) / 2], c = v[hi - 1];
        if (a > b) std::swap(a, b);
        if (b > c) std::swap(b, c);
        if (a > b) std::swap(a, b);
        const double pivot = b;
        const std::size_t lt = Partition(v, lo, hi, pivot, [](double x, double p) { return x < p; });
        if (k < lt) {
            hi = lt;
            continue;
        }
        const std::size_t le = Partition(v, lt, hi, pivot, [](double x, double p) { return x <= p; });
        if (k < le) return;
        lo = le;
    }
    std::sort(v + lo, v + hi);
}

// The q-quantile of the present values in buf as numerics::Quantile gives
// it (linear between order statistics, snapped within 0.001 of one), found
// in place: the buffer is the period's own and is cleared afterwards.
double BufferQuantile(std::vector<double>& buf, double q) {
    const std::size_t m = buf.size();
    if (m <= 1 || !(q >= 0.0 && q <= 1.0)) return kMissing;
    const double r = 1.0 - q + q * static_cast<double>(m); // 1-based, 1 <= r <= m
    const int32_t k = core::RoundToInteger(r);
    const auto select = [&buf](std::size_t order) {
        Select(buf.data(), buf.size(), order - 1);
        return buf[order - 1];
    };
    if (std::fabs(r - k) < 0.001) return select(static_cast<std::size_t>(k));
    const std::size_t lo = static_cast<std::size_t>(std::floor(r));
    if (lo + 1 > m) return kMissing;
    const double sLo = select(lo);
    const double sHi = *std::min_element(buf.begin() + static_cast<std::ptrdiff_t>(lo), buf.end());
    return sLo * (static_cast<double>(lo + 1) - r) + sHi * (r - static_cast<double>(lo));
}

// √(Σ(v − mean)² / (n − 1)) from the shifted sums; never below 0.
double SampleVariance(double d1, double d2, int64_t n) {
    const double nn = static_cast<double>(n);
    return std::max(0.0, (d2 - d1 * d1 / nn) / (nn - 1));
}

} // namespace

int TPeriodSettings::NumStat() const {
    return static_cast<int>(std::count(Stat.begin(), Stat.end(), true));
}

std::vector<int> TPeriodSettings::CheckedStats() const {
    std::vector<int> out;
    for (int j = 0; j < kNumStatKinds; ++j)
        if (Stat[static_cast<std::size_t>(j)]) out.push_back(j);
    return out;
}

int TenDayIndex(int day) {
    return day <= 10 ? 0 : (day <= 20 ? 1 : 2);
}

TPeriodKey PeriodOf(const core::DateTimeParts& p, TPeriodUnit unit) {
    TPeriodKey k;
    k.year = p.year;
    if (unit == puYear) return k;
    k.month = p.month;
    if (unit == puMonth) return k;
    k.jun = TenDayIndex(p.day);
    if (unit == puTenDays) {
        k.day = 1 + 10 * k.jun;
        return k;
    }
    k.day = p.day;
    if (unit == puHour) k.hour = p.hour;
    return k;
}

TPeriodKey NextPeriod(const TPeriodKey& key, TPeriodUnit unit) {
    TPeriodKey k = key;
    const auto nextMonth = [&k] {
        k.day = 1;
        k.jun = 0;
        if (++k.month > 12) {
            k.month = 1;
            ++k.year;
        }
    };
    switch (unit) {
    case puYear:
        ++k.year;
        break;
    case puMonth:
        nextMonth();
        break;
    case puTenDays:
        if (k.jun < 2) {
            ++k.jun;
            k.day = 1 + 10 * k.jun;
        } else {
            nextMonth();
        }
        break;
    case puHour:
        if (++k.hour < 24) break;
        k.hour = 0;
        [[fallthrough]];
    case puDay:
        if (++k.day > core::DaysInMonth(k.year, k.month)) nextMonth();
        k.jun = TenDayIndex(k.day);
        break;
    }
    return k;
}

std::vector<TPeriodKey> PeriodsOfRange(const TSampleRange& r, TPeriodUnit unit) {
    std::vector<TPeriodKey> out;
    if (r.Count() <= 0) return out;
    const TPeriodKey last = PeriodOf(core::DecodeDateTime(r.TimeOf(r.Count() - 1)), unit);
    TPeriodKey k = PeriodOf(core::DecodeDateTime(r.TimeOf(0)), unit);
    const int64_t lastMs = LinearMs(StartOf(last));
    out.push_back(k);
    // Bounded by the last period's start, so a backward range stops at once.
    while (!(k == last) && LinearMs(StartOf(k)) < lastMs) {
        k = NextPeriod(k, unit);
        out.push_back(k);
    }
    return out;
}

int64_t ExpectedSamples(const TPeriodKey& key, TPeriodUnit unit, double dt) {
    const auto trunc = [](double v) { return static_cast<int64_t>(std::trunc(v)); };
    switch (unit) {
    case puYear:
        return trunc((core::IsLeapYear(key.year) ? 366.0 : 365.0) / dt + 0.0001);
    case puMonth:
        return trunc(core::DaysInMonth(key.year, key.month) / dt + 0.001);
    case puTenDays:
        if (key.jun < 2) return trunc(10.0 / dt + 0.001);
        return trunc((core::DaysInMonth(key.year, key.month) - 20) / dt + 0.001);
    case puDay:
        return trunc(1.0 / dt + 0.001);
    case puHour:
        return trunc((1.0 / 24) / dt + 0.001);
    }
    return 0;
}

int DateToDayOfYear(int month, int day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = 0;
    for (int m = 1; m < month && m <= 12; ++m)
        n += kDays[m - 1];
    if (month == 2 && day > 28) day = 28;
    return n + day - 1;
}

void DayOfYearToDate(int i, int& month, int& day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    month = 1;
    while (month < 12 && i >= kDays[month - 1]) {
        i -= kDays[month - 1];
        ++month;
    }
    day = i + 1;
}

std::string CheckRun(const TPeriodSettings& s, const TSampleRange& r, bool normalValues, int numGraphs) {
    if (r.NoFirst > r.NoLast) return "開始時刻が最終時刻より後になっています。";
    if (!(r.dt > 0)) return "サンプリング間隔が正しくありません。";
    if (r.dt > ShortestPeriod(s.Unit) * (1 + 1e-9))
        return "サンプリング間隔が単位期間より長いため，計算できません。";
    if (numGraphs > kMaxGraphs) return "グラフの数（項目数×統計量の数）が255を超えるため，計算できません。";
    if (normalValues && (s.Unit == puYear || s.Unit == puHour))
        return "平年値は月・旬・日の単位期間でのみ計算できます。";
    return {};
}

bool CalPeriodStatistics(const TPeriodSettings& s, const TSampleRange& r, std::span<const double> values,
                         const std::vector<TPeriodKey>& periods, std::vector<std::vector<double>>& result,
                         core::ProgressSink* progress) {
    const std::vector<int> stats = s.CheckedStats();
    const std::size_t np = periods.size();
    result.assign(stats.size(), std::vector<double>(np, kMissing));
    const int n = std::min<int>(r.Count(), static_cast<int>(values.size()));
    if (np == 0 || n <= 0 || !(r.dt > 0)) return true; // nothing to count: all missing
    const bool wantQuantile = s.Stat[stQuantile];

    // Where each period after the first begins, on the straight time line.
    std::vector<int64_t> startMs(np);
    for (std::size_t i = 0; i < np; ++i)
        startMs[i] = LinearMs(StartOf(periods[i]));

    Acc a;
    const int64_t numCrit = s.NumCrit;

    const auto finish = [&](std::size_t I) {
        const int64_t L = ExpectedSamples(periods[I], s.Unit, r.dt);
        const double mean = a.nValid > 0 ? a.sum / static_cast<double>(a.nValid) : kMissing;
        for (std::size_t j = 0; j < stats.size(); ++j) {
            const int kind = stats[j];
            const bool prob = kind == stNonExceed || kind == stExceed;
            const int64_t required = prob ? L - numCrit + 1 : L;
            const int64_t count = prob ? a.nProb : a.nValid;
            double v = kMissing;
            if (required > 0 &&
                !(static_cast<double>(count) / static_cast<double>(required) <= 0.999 * s.PercentOK) &&
                count > 0) {
                switch (kind) {
                case stNonExceed:
                    v = static_cast<double>(a.hitLo) / static_cast<double>(count);
                    break;
                case stExceed:
                    v = static_cast<double>(a.hitHi) / static_cast<double>(count);
                    break;
                case stMax:
                    v = a.max;
                    break;
                case stMin:
                    v = a.min;
                    break;
                case stMean:
                    v = mean;
                    break;
                case stSD:
                    if (count >= 2) v = std::sqrt(SampleVariance(a.d1, a.d2, count));
                    break;
                case stQuantile:
                    v = BufferQuantile(a.buf, s.Qua);
                    break;
                default:
                    break;
                }
            }
            result[j][I] = v;
        }
        a.Clear();
    };

    // First sample of each period: found once per boundary from the
    // millisecond times, so the loop over the samples does no date work.
    std::vector<int> first(np + 1, n);
    first[0] = 0;
    for (std::size_t i = 1; i < np; ++i) {
        const int prev = first[i - 1];
        const double guess =
            std::ceil(static_cast<double>(startMs[i] - LinearMs(r.TimeOf(0))) / (r.dt * core::kMsPerDay));
        int k = std::isfinite(guess)
                    ? static_cast<int>(std::clamp(guess, static_cast<double>(prev), static_cast<double>(n)))
                    : prev;
        while (k > prev && LinearMs(r.TimeOf(k - 1)) >= startMs[i])
            --k;
        while (k < n && LinearMs(r.TimeOf(k)) < startMs[i])
            ++k;
        first[i] = k;
    }

    // The sums of a period are kept in locals while its samples run (the
    // quantile buffer is written by index), so they stay in registers.
    const double crit = s.Datcrit;
    const int step = std::max(1, n / 100);
    int nextCheck = 0, k = 0;
    for (std::size_t I = 0; I < np; ++I) {
        const int end = first[I + 1];
        if (wantQuantile) a.buf.resize(static_cast<std::size_t>(end - k));
        double* buf = a.buf.data();
        std::size_t nb = 0;
        int64_t nValid = 0, nProb = 0, hitLo = 0, hitHi = 0, runLo = 0, runHi = 0, l = 0;
        double mx = 0, mn = 0, sum = 0, shift = 0, d1 = 0, d2 = 0;
        while (k < end) {
            if (k == nextCheck) {
                if (progress) {
                    progress->BarPosition(static_cast<int>(static_cast<int64_t>(k) * 100 / n));
                    if (progress->IsCancelled()) return false;
                }
                nextCheck += step;
            }
            const int stop = std::min(end, nextCheck);
            for (; k < stop; ++k) {
                const double v = values[static_cast<std::size_t>(k)];
                if (!(v < core::MissingValueLimit)) { // missing, or not a number
                    l = runLo = runHi = 0;
                    continue;
                }
                ++l;
                if (nValid == 0) mx = mn = shift = v;
                mx = std::max(mx, v);
                mn = std::min(mn, v);
                ++nValid;
                sum += v;
                const double d = v - shift;
                d1 += d;
                d2 += d * d;
                if (wantQuantile) buf[nb++] = v;
                // Runs follow every valid sample; a sample is counted for
                // the probabilities once NumCrit valid ones stand in a row.
                nProb += l >= numCrit;
                runLo = v < crit ? runLo + 1 : 0;
                hitLo += runLo >= numCrit;
                runHi = v > crit ? runHi + 1 : 0;
                hitHi += runHi >= numCrit;
            }
        }
        a.nValid = nValid;
        a.nProb = nProb;
        a.hitLo = hitLo;
        a.hitHi = hitHi;
        a.max = mx;
        a.min = mn;
        a.sum = sum;
        a.d1 = d1;
        a.d2 = d2;
        if (wantQuantile) a.buf.resize(nb);
        // Every period is finished; the last holds at least the last sample.
        finish(I);
    }
    return true;
}

int SlotCount(TPeriodUnit unit) {
    switch (unit) {
    case puMonth:
        return 12;
    case puTenDays:
        return 36;
    case puDay:
        return 365;
    default:
        return 0;
    }
}

int SlotOf(const TPeriodKey& key, TPeriodUnit unit) {
    switch (unit) {
    case puMonth:
        return key.month - 1;
    case puTenDays:
        return (key.month - 1) * 3 + key.jun;
    case puDay:
        return DateToDayOfYear(key.month, key.day);
    default:
        return -1;
    }
}

std::vector<TStat> NormalValues(std::span<const double> x, const std::vector<TPeriodKey>& periods,
                                TPeriodUnit unit, TErrorBar bar) {
    const int nt = SlotCount(unit);
    std::vector<TStat> out(static_cast<std::size_t>(nt));
    std::vector<double> sum(out.size()), shift(out.size()), d1(out.size()), d2(out.size());
    std::vector<int64_t> cnt(out.size());
    const std::size_t n = std::min(x.size(), periods.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double v = x[i];
        if (!(v < core::MissingValueLimit)) continue;
        const int slot = SlotOf(periods[i], unit);
        if (slot < 0 || slot >= nt) continue;
        const auto q = static_cast<std::size_t>(slot);
        if (cnt[q] == 0) shift[q] = v;
        ++cnt[q];
        sum[q] += v;
        const double d = v - shift[q];
        d1[q] += d;
        d2[q] += d * d;
    }
    for (std::size_t q = 0; q < out.size(); ++q) {
        if (cnt[q] == 0) continue;
        const double mean = sum[q] / static_cast<double>(cnt[q]);
        double e = 0;
        if (cnt[q] >= 2 && bar != ebNone) {
            double var = SampleVariance(d1[q], d2[q], cnt[q]);
            if (bar == ebSE) var /= static_cast<double>(cnt[q]);
            e = std::sqrt(var);
        }
        out[q] = {mean, mean + e, mean - e};
    }
    return out;
}

} // namespace monthlyana
