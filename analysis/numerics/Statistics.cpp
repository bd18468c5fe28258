#include "analysis/numerics/Statistics.h"

#include "core/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include <sys/mman.h>
#include <vector>

namespace numerics {

namespace {

constexpr double kMissing = core::MissingValue;

std::size_t CheckedCount(int n, std::size_t available, const char* routine) {
    if (n < 0 || static_cast<std::size_t>(n) > available)
        throw core::RangeError(std::string(routine) + ": count out of range");
    return static_cast<std::size_t>(n);
}

// The standard sort needs a strict weak order, which NaN breaks (it may then
// run past the ends of the array), so NaNs are moved behind the numbers
// first. Returns the end of the numbers.
template <class It> It NumbersFirst(It first, It last) {
    auto isNumber = [](double v) { return !std::isnan(v); };
    if (std::all_of(first, last, isNumber)) return last;
    return std::partition(first, last, isNumber);
}

// Value of 1-based order statistic k of v after nth_element at k - 1.
double SelectOrder(std::span<double> v, std::size_t k) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k - 1), v.end());
    return v[k - 1];
}

// Median of v (m > 0 values, order destroyed): for even m the mean of the
// values at 1-based positions m/2 and m/2 + 1.
double MedianOf(std::span<double> v) {
    const std::size_t m = v.size();
    const double upper = SelectOrder(v, m / 2 + 1);
    if (m % 2 == 1) return upper;
    // After selection everything before position m/2 + 1 is not larger.
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m / 2));
    return (lower + upper) / 2.0;
}

struct Keyed {
    double v;
    int32_t i;
};
static_assert(sizeof(Keyed) == 16);

// Sift of node k within a heap of size s; a[k] is node k (a[0] unused).
inline void Sift(Keyed* a, std::size_t k, std::size_t s) {
    const Keyed moved = a[k];
    while (2 * k <= s) {
        std::size_t c = 2 * k;
        if (c < s && a[c + 1].v > a[c].v) ++c; // right child only when strictly larger
        if (a[c].v <= moved.v) break;
        a[k] = a[c];
        k = c;
    }
    a[k] = moved;
}

// The same sift for a value taken from the bottom of the heap, as in the
// extraction phase (Floyd): the hole runs down the path of larger children
// to a leaf, and the value then climbs back while the element above it is
// not larger. Values along that path never increase, so the value lands
// exactly where the plain sift stops, after the same moves, with about half
// the comparisons. Needs a heap in a total order (no NaN).
inline void SiftFromBottom(Keyed* a, std::size_t s) {
    const Keyed moved = a[1];
    std::size_t k = 1;
    while (2 * k <= s) {
        std::size_t c = 2 * k;
        if (c < s && a[c + 1].v > a[c].v) ++c;
        a[k] = a[c];
        k = c;
    }
    while (k > 1 && a[k / 2].v <= moved.v) {
        a[k] = a[k / 2];
        k /= 2;
    }
    a[k] = moved;
}

// Scratch array for large sorts and selections. Above 2 MB it is aligned to
// and advised for huge pages where the system has them: one page fault per
// 2 MB instead of per 4 kB, and far fewer TLB misses in the random accesses
// of a heap.
template <class T> class Scratch {
  public:
    explicit Scratch(std::size_t count) {
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
        const std::size_t align = bytes >= kHuge ? kHuge : alignof(std::max_align_t);
        p_ = static_cast<T*>(std::aligned_alloc(align, (bytes + align - 1) / align * align));
        if (!p_) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (align == kHuge) ::madvise(p_, (bytes + align - 1) / align * align, MADV_HUGEPAGE);
#endif
    }
    ~Scratch() {
        std::free(p_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* get() const {
        return p_;
    }

  private:
    T* p_ = nullptr;
};

} // namespace

void HeapSort(bool Ascending, int n, std::span<double> x) {
    const std::size_t m = CheckedCount(n, x.size(), "HeapSort");
    const auto numbersEnd = NumbersFirst(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(m));
    if (Ascending)
        std::sort(x.begin(), numbersEnd);
    else
        std::sort(x.begin(), numbersEnd, std::greater<double>());
}

void HeapSortIndexed(bool Ascending, int n, std::span<double> x, std::span<int32_t> idx) {
    const std::size_t m = CheckedCount(n, std::min(x.size(), idx.size()), "HeapSortIndexed");
    if (m < 2) return;
    // Value and index move together: one memory access per move instead of two.
    Scratch<Keyed> heap(m + 1);
    Keyed* a = heap.get();
    a[0] = {0.0, 0};
    for (std::size_t j = 0; j < m; ++j)
        a[j + 1] = {x[j], idx[j]};
    for (std::size_t k = m / 2; k >= 1; --k)
        Sift(a, k, m); // nodes above m/2 have no child
    const bool totalOrder = std::none_of(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(m),
                                         [](double v) { return std::isnan(v); });
    for (std::size_t s = m; s >= 2; --s) {
        std::swap(a[1], a[s]);
        if (totalOrder)
            SiftFromBottom(a, s - 1);
        else
            Sift(a, 1, s - 1);
    }
    for (std::size_t j = 0; j < m; ++j) {
        const Keyed& e = a[Ascending ? j + 1 : m - j];
        x[j] = e.v;
        idx[j] = e.i;
    }
}

double Quantile(std::span<const double> d, int n, double q) {
    const std::size_t m = CheckedCount(n, d.size(), "Quantile");
    if (m <= 1 || !(q >= 0.0 && q <= 1.0)) return kMissing;
    Scratch<double> copy(m);
    std::copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(m), copy.get());
    const std::span<double> all(copy.get(), m);
    const std::size_t numbers = static_cast<std::size_t>(NumbersFirst(all.begin(), all.end()) - all.begin());
    const std::span<double> s = all.first(numbers);
    const double r = 1.0 - q + q * static_cast<double>(m); // 1-based, 1 <= r <= m
    const int32_t k = core::RoundToInteger(r);
    double result;
    if (std::fabs(r - k) < 0.001) {
        const std::size_t kk = static_cast<std::size_t>(k);
        if (kk > numbers) return kMissing;
        result = SelectOrder(s, kk);
    } else {
        const std::size_t lo = static_cast<std::size_t>(std::floor(r));
        const std::size_t hi = lo + 1;
        if (hi > numbers) return kMissing;
        const double sLo = SelectOrder(s, lo);
        const double sHi = *std::min_element(s.begin() + static_cast<std::ptrdiff_t>(lo), s.end());
        result = sLo * (static_cast<double>(hi) - r) + sHi * (r - static_cast<double>(lo));
    }
    return std::isfinite(result) ? result : kMissing;
}

double NormalQuantile(double p) {
    if (!(p > 0.0 && p < 1.0)) return kMissing;
    // Wichura (1988), algorithm AS 241 (PPND16): lower-tail quantile of
    // P = 1 - p, i.e. the upper-tail quantile of p.
    static constexpr double a[8] = {3.3871328727963666080e0,  1.3314166789178437745e+2,
                                    1.9715909503065514427e+3, 1.3731693765509461125e+4,
                                    4.5921953931549871457e+4, 6.7265770927008700853e+4,
                                    3.3430575583588128105e+4, 2.5090809287301226727e+3};
    static constexpr double b[8] = {1.0,
                                    4.2313330701600911252e+1,
                                    6.8718700749205790830e+2,
                                    5.3941960214247511077e+3,
                                    2.1213794301586595867e+4,
                                    3.9307895800092710610e+4,
                                    2.8729085735721942674e+4,
                                    5.2264952788528545610e+3};
    static constexpr double c[8] = {1.42343711074968357734e0,  4.63033784615654529590e0,
                                    5.76949722146069140550e0,  3.64784832476320460504e0,
                                    1.27045825245236838258e0,  2.41780725177450611770e-1,
                                    2.27238449892691845833e-2, 7.74545014278341407640e-4};
    static constexpr double d[8] = {1.0,
                                    2.05319162663775882187e0,
                                    1.67638483018380384940e0,
                                    6.89767334985100004550e-1,
                                    1.48103976427480074590e-1,
                                    1.51986665636164571966e-2,
                                    5.47593808499534494600e-4,
                                    1.05075007164441684324e-9};
    static constexpr double e[8] = {6.65790464350110377720e0,  5.46378491116411436990e0,
                                    1.78482653991729133580e0,  2.96560571828504891230e-1,
                                    2.65321895265761230930e-2, 1.24266094738807843860e-3,
                                    2.71155556874348757815e-5, 2.01033439929228813265e-7};
    static constexpr double f[8] = {1.0,
                                    5.99832206555887937690e-1,
                                    1.36929880922735805310e-1,
                                    1.48753612908506148525e-2,
                                    7.86869131145613259100e-4,
                                    1.84631831751005468180e-5,
                                    1.42151175831644588870e-7,
                                    2.04426310338993978564e-15};
    auto poly = [](const double* k, double x) {
        double s = k[7];
        for (int i = 6; i >= 0; --i)
            s = s * x + k[i];
        return s;
    };
    // q = P - 0.5 = 0.5 - p; exact in binary for p >= 0.25.
    const double q = 0.5 - p;
    if (std::fabs(q) <= 0.425) {
        const double r = 0.180625 - q * q;
        return q * poly(a, r) / poly(b, r);
    }
    // Smaller tail probability; 1 - p is exact for p >= 0.5.
    double r = std::sqrt(-std::log(q < 0 ? 1.0 - p : p));
    double z;
    if (r <= 5.0) {
        r -= 1.6;
        z = poly(c, r) / poly(d, r);
    } else {
        r -= 5.0;
        z = poly(e, r) / poly(f, r);
    }
    return q < 0 ? -z : z;
}

double MedianMAD(int n, std::span<const double> x, double& Median) {
    const std::size_t m = CheckedCount(n, x.size(), "MedianMAD");
    Scratch<double> valid(m);
    std::size_t count = 0;
    for (std::size_t j = 0; j < m; ++j)
        if (IsValidSample(x[j])) valid.get()[count++] = x[j];
    const std::span<double> v(valid.get(), count);
    if (v.empty()) {
        Median = kMissing;
        return kMissing;
    }
    const double med = MedianOf(v);
    for (double& e : v)
        e = std::fabs(e - med);
    Median = med;
    return MedianOf(v);
}

BasicStat CalculateBasicStat(int Num, std::span<const double> d) {
    const std::size_t m = CheckedCount(Num, d.size(), "CalculateBasicStat");
    BasicStat st;
    st.Min = st.Max = kMissing;
    // 80-bit sums: no overflow for values up to the missing limit, and no
    // underflow of δ⁴ for small-valued data.
    long double sum = 0.0L, sum2 = 0.0L;
    for (std::size_t j = 0; j < m; ++j) {
        const double v = d[j];
        if (!IsValidSample(v)) continue;
        if (st.ND == 0) {
            st.Min = st.Max = v;
        } else {
            if (v < st.Min) st.Min = v;
            if (v > st.Max) st.Max = v;
        }
        ++st.ND;
        sum += v;
        sum2 += static_cast<long double>(v) * v;
    }
    if (st.ND < 1) {
        st.M1 = st.M2 = st.M3 = st.M4 = st.RMS = kMissing;
        return st;
    }
    const long double nd = st.ND;
    // A rounded mean may fall outside the values; kept inside, a constant
    // series has its own value as mean and a variance of exactly zero.
    const long double mean =
        std::clamp(sum / nd, static_cast<long double>(st.Min), static_cast<long double>(st.Max));
    st.M1 = static_cast<double>(mean);
    st.RMS = sum2 > 0 ? static_cast<double>(std::sqrt(sum2 / nd)) : 0.0;
    if (st.ND <= 1) {
        st.M2 = st.M3 = st.M4 = kMissing;
        return st;
    }
    long double s2 = 0.0L, s3 = 0.0L, s4 = 0.0L;
    for (std::size_t j = 0; j < m; ++j) {
        const double v = d[j];
        if (!IsValidSample(v)) continue;
        const long double dl = v - mean;
        const long double dl2 = dl * dl;
        s2 += dl2;
        s3 += dl2 * dl;
        s4 += dl2 * dl2;
    }
    const long double var = s2 / (nd - 1);
    st.M2 = static_cast<double>(var);
    if (st.M2 == 0.0) {
        st.M3 = st.M4 = kMissing;
    } else {
        st.M3 = static_cast<double>(s3 / (nd - 1) / (var * std::sqrt(var)));
        st.M4 = static_cast<double>(s4 / (nd - 1) / (var * var) - 3.0L);
    }
    return st;
}

MeanSD CalMean_SD(int Num, std::span<const double> d) {
    const std::size_t m = CheckedCount(Num, d.size(), "CalMean_SD");
    long double sum = 0.0L;
    double lo = 0, hi = 0;
    int32_t count = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const double v = d[j];
        if (!IsValidSample(v)) continue;
        if (count == 0 || v < lo) lo = v;
        if (count == 0 || v > hi) hi = v;
        ++count;
        sum += v;
    }
    MeanSD r{kMissing, kMissing};
    if (count == 0) return r;
    const long double mean =
        std::clamp(sum / count, static_cast<long double>(lo), static_cast<long double>(hi));
    r.Ave = static_cast<double>(mean);
    if (count > 1) {
        long double s2 = 0.0L;
        for (std::size_t j = 0; j < m; ++j)
            if (IsValidSample(d[j])) {
                const long double dl = d[j] - mean;
                s2 += dl * dl;
            }
        r.SD = static_cast<double>(std::sqrt(s2 / (count - 1)));
    }
    return r;
}

ThresholdPeaks PeakStatistics(std::span<const double> d, int32_t i1, int32_t i2, double Thr) {
    ThresholdPeaks r{kMissing, kMissing, kMissing, kMissing};
    if (i1 >= i2) return r;
    if (i1 < 0 || static_cast<std::size_t>(i2) >= d.size())
        throw core::RangeError("PeakStatistics: index out of range");
    // A range lying wholly above Thr has no closed excursion, so the scan
    // alone decides; d[i1] and d[i2] stay unread.
    std::vector<double> peaks;
    bool open = false;
    double peak = 0;
    for (int32_t j = i1 + 1; j <= i2 - 1; ++j) {
        const double v = d[static_cast<std::size_t>(j)];
        if (!(v < core::MissingValueLimit)) return r;
        if (!open) {
            if (v > Thr) {
                open = true;
                peak = v;
            }
        } else if (v <= Thr) {
            peaks.push_back(peak);
            open = false;
        } else if (v > peak) {
            peak = v;
        }
    }
    if (peaks.empty()) return r;
    std::sort(peaks.begin(), peaks.end(), std::greater<double>());
    auto meanOfLargest = [&](std::size_t k) {
        long double s = 0.0L;
        for (std::size_t j = 0; j < k; ++j)
            s += peaks[j];
        return static_cast<double>(s / k);
    };
    const std::size_t count = peaks.size();
    long double sq = 0.0L;
    for (double p : peaks)
        sq += static_cast<long double>(p) * p;
    r.Pmean = meanOfLargest(count);
    r.Prms = static_cast<double>(std::sqrt(sq / count));
    if (count / 10 >= 2) r.P10 = meanOfLargest(count / 10);
    if (count / 3 >= 2) r.Ps = meanOfLargest(count / 3);
    return r;
}

WaveAreas CalAmplitude(std::span<const double> u, int n, double dt, bool ZeroUp, double /*u0*/) {
    const std::size_t m = CheckedCount(n, u.size(), "CalAmplitude");
    WaveAreas r;
    long double sumPlus = 0.0L, sumMinus = 0.0L;
    // Areas as positive magnitudes, added to the side of the sample's sign.
    long double aPlus = 0.0L, aMinus = 0.0L;
    auto add = [&](double side, long double area) {
        if (side > 0)
            aPlus += area;
        else
            aMinus += area;
    };
    bool haveCrossing = false;
    std::size_t prevSeg = 0;
    double prevPos = 0;
    for (std::size_t j = 0; j + 1 < m; ++j) {
        const double a = u[j], b = u[j + 1];
        const bool crossing = ZeroUp ? (a < 0 && 0 <= b) : (a > 0 && 0 >= b);
        if (!crossing) continue;
        const double pos = static_cast<double>(j) + (0 - a) / (b - a);
        if (haveCrossing) {
            aPlus = aMinus = 0.0L;
            // From the previous crossing to the next sample.
            const std::size_t first = prevSeg + 1;
            const double uf = u[first];
            add(uf, std::fabs(uf) * (static_cast<double>(first) - prevPos) / 2.0L);
            // Whole segments between.
            for (std::size_t k = first; k < j; ++k) {
                const double p = u[k], q = u[k + 1];
                if ((p < 0 && q > 0) || (p > 0 && q < 0)) {
                    const long double span = std::fabs(static_cast<long double>(q) - p);
                    add(p, static_cast<long double>(p) * p / (2.0L * span));
                    add(q, static_cast<long double>(q) * q / (2.0L * span));
                } else {
                    const long double t = (static_cast<long double>(p) + q) / 2.0L;
                    add(t, std::fabs(t));
                }
            }
            // From the last sample to this crossing.
            const double ul = u[j];
            add(ul, std::fabs(ul) * (pos - static_cast<double>(j)) / 2.0L);
            sumPlus += aPlus * dt;
            sumMinus += aMinus * dt;
            ++r.nw;
        }
        haveCrossing = true;
        prevSeg = j;
        prevPos = pos;
    }
    if (r.nw == 0) {
        r.amp_plus = r.amp_minus = kMissing;
    } else {
        r.amp_plus = static_cast<double>(sumPlus / r.nw);
        r.amp_minus = static_cast<double>(sumMinus / r.nw);
    }
    return r;
}

} // namespace numerics
