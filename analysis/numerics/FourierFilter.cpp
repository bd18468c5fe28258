#include "analysis/numerics/FourierFilter.h"

#include "analysis/numerics/FftPlans.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace numerics {

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

bool Fail(std::span<double> d, int n) {
    if (n > 0) std::fill(d.begin(), d.begin() + n, core::MissingValue);
    return false;
}

// The aligned series and bins of the last length filtered, kept per thread
// from call to call as the transforms' plans are: a repeated length neither
// allocates nor clears them.
struct Work {
    RealArray series;
    ComplexArray bins;
};

Work& WorkFor(int n) {
    thread_local Work work;
    if (work.series.size() != U(n)) {
        work.series = RealArray(U(n));
        work.bins = ComplexArray(U(n / 2 + 1));
    }
    return work;
}

// Transforms d, lets edit work on the bins 0 .. n div 2, transforms back.
template <class Edit> bool Filter(std::span<double> d, int n, Edit edit) {
    if (n < 0 || U(n) > d.size()) throw core::RangeError("Range check error (filter length)");
    if (n < 1) return false;
    const auto plans = FftPlansFor(n);
    Work& work = WorkFor(n);
    double* in = work.series.data();
    std::copy(d.begin(), d.begin() + n, in);
    plans->RealForward(in, work.bins.data());
    edit(work.bins);
    plans->RealInverse(work.bins.data(), in);
    const double scale = 1.0 / n;
    for (int j = 0; j < n; ++j) {
        const double v = in[j] * scale;
        if (!std::isfinite(v) || core::IsMissing(v)) return Fail(d, n);
        d[U(j)] = v;
    }
    return true;
}

// Zeroes the bins outside Nhigh .. Nlow (the mean stays).
void KeepBand(ComplexArray& W, int n, int Nhigh, int Nlow) {
    const int h = n / 2;
    Nhigh = std::clamp(Nhigh, 0, h);
    Nlow = std::clamp(Nlow, 0, h);
    for (int i = 1; i < Nhigh; ++i)
        W[U(i)] = {};
    for (int i = Nlow + 1; i <= h; ++i)
        W[U(i)] = {};
}

} // namespace

bool BandPassFilter(std::span<double> d, int n, int Nhigh, int Nlow) {
    return Filter(d, n, [&](ComplexArray& W) { KeepBand(W, n, Nhigh, Nlow); });
}

bool DigitalDifferentialFilter(std::span<double> d, int n, int Nhigh, int Nlow, double samplingInterval) {
    if (!(samplingInterval > 0)) {
        if (n < 0 || U(n) > d.size()) throw core::RangeError("Range check error (filter length)");
        return Fail(d, n);
    }
    return Filter(d, n, [&](ComplexArray& W) {
        W[0] = {};
        KeepBand(W, n, Nhigh, Nlow);
        const double omega = 2 * std::numbers::pi / (n * samplingInterval);
        const int h = n / 2;
        for (int i = 1; i <= h; ++i) {
            if (n - i == i) { // Nyquist of an even length: its derivative is not real
                W[U(i)] = {};
                continue;
            }
            const TComplex c = W[U(i)];
            W[U(i)] = {-omega * i * c.Im, omega * i * c.Re};
        }
    });
}

} // namespace numerics
