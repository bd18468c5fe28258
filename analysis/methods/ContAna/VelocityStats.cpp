/*
 * Per-burst velocity statistics over the first n samples of the u, v and w spans: the current's
 * means, fluctuation sums and maxima, projection onto a direction, speed, moments, the rows of a
 * zero-crossing analysis, and wave height with bed velocity from a velocity spectrum. Each
 * function is independent and shares no state. Callers pass the same n and dim to every call on a
 * burst.
 */
#include "analysis/methods/ContAna/VelocityStats.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/numerics/LinearWave.h"
#include "core/Errors.h"

#include <algorithm>
#include <cmath>

namespace contana {

using detail::kMissing;
using detail::Missing;
using detail::U;

CurrentStats CurrentOf(std::span<const double> u, std::span<const double> v, std::span<const double> w, int n,
                       int dim) {
    CurrentStats c;
    // First pass: sums over all three components regardless of dim. Vmax, Vrms and Vabs use the
    // full |V|, relying on components above dim being zero.
    double su = 0, sv = 0, sw = 0, sV2 = 0, sV = 0;
    for (int j = 0; j < n; ++j) {
        const double a = u[U(j)], b = v[U(j)], d = w[U(j)];
        su += a;
        sv += b;
        sw += d;
        const double v2 = a * a + b * b + d * d;
        sV2 += v2;
        const double V = std::sqrt(v2);
        sV += V;
        c.Vmax = std::max(c.Vmax, V);
    }
    c.Vrms = std::sqrt(sV2 / n);
    c.Vabs = sV / n;
    c.mu = su / n;
    c.mv = sv / n;
    c.mw = sw / n;
    // Second pass needs the means from the first. Fluctuations above dim are forced to 0, so their
    // sums and their share of Umax stay 0.
    for (int j = 0; j < n; ++j) {
        const double a = u[U(j)] - c.mu, b = dim >= 2 ? v[U(j)] - c.mv : 0.0,
                     d = dim == 3 ? w[U(j)] - c.mw : 0.0;
        c.suu += a * a;
        c.svv += b * b;
        c.sww += d * d;
        c.suv += a * b;
        c.suw += a * d;
        c.svw += b * d;
        c.Umax = std::max(c.Umax, std::sqrt(a * a + b * b + d * d));
    }
    const double sumSq = c.suu + c.svv + c.sww;
    // No spread at all (every sample equal) gives Urms 0 instead of the root of a zero sum.
    c.Urms = sumSq > 0 ? std::sqrt(sumSq / n) : 0.0;
    return c;
}

void AlongDirection(std::span<const double> u, std::span<const double> v, std::span<const double> w, int n,
                    int dim, double theta, double phi, std::span<double> z) {
    const double ct = std::cos(theta), st = std::sin(theta);
    const double sp = std::sin(phi), cp = std::cos(phi);
    for (int j = 0; j < n; ++j) {
        const double a = u[U(j)], b = v[U(j)], c = w[U(j)];
        // In 3-D the unit vector is (sinφ cosθ, sinφ sinθ, cosφ). In 2-D with θ = π/2 the result
        // is v alone, and in 1-D it is u cos θ.
        z[U(j)] = dim == 1 ? a * ct : dim == 2 ? a * ct + b * st : a * sp * ct + b * sp * st + c * cp;
    }
}

void SpeedOf(std::span<const double> u, std::span<const double> v, std::span<const double> w, int n, int dim,
             std::span<double> z) {
    for (int j = 0; j < n; ++j) {
        const double a = u[U(j)], b = v[U(j)], c = w[U(j)];
        z[U(j)] = dim == 1 ? std::fabs(a) : std::sqrt(a * a + b * b + c * c);
    }
}

Moments MomentsOf(std::span<const double> z, int n) {
    Moments m;
    m.skew = m.kurt = kMissing;
    double s = 0;
    for (int j = 0; j < n; ++j)
        s += z[U(j)];
    m.mean = s / n;
    double s2 = 0, s3 = 0, s4 = 0;
    for (int j = 0; j < n; ++j) {
        const double d = z[U(j)] - m.mean;
        s2 += d * d;
        s3 += d * d * d;
        s4 += d * d * d * d;
    }
    m.sumD2 = s2;
    // Skewness and kurtosis use the sample deviation (n - 1) but divide the central moments by n.
    // With one sample or no spread, both keep kMissing.
    if (n > 1 && s2 > 0) {
        const double sd = std::sqrt(s2 / (n - 1));
        m.skew = (s3 / n) / (sd * sd * sd);
        m.kurt = (s4 / n) / (sd * sd * sd * sd) - 3.0;
    }
    return m;
}

std::array<double, 5> DirectionRows(std::span<const double> z, int n) {
    double s1 = 0, s2 = 0;
    for (int j = 0; j < n; ++j) {
        s1 += z[U(j)];
        s2 += z[U(j)] * z[U(j)];
    }
    const Moments mo = MomentsOf(z, n);
    const double mean = s1 / n;
    // Rms about the mean is √(mean square − mean²), clamped at 0 so a rounding negative cannot
    // give NaN.
    return {mean, std::sqrt(s2 / n), std::sqrt(std::max(0.0, s2 / n - mean * mean)), mo.skew, mo.kurt};
}

std::array<double, 15> WaveRows(const numerics::ZeroCrossing& z) {
    using namespace numerics;
    auto prod = [](double T, double a, double b) {
        // The time product is missing if the period or either phase is missing.
        return Missing(T) || Missing(a) || Missing(b) ? kMissing : T * (a - b);
    };
    const TWaveStat& ws = z.Stat;
    const TWaveProperty& mx = ws[wcMax];
    // A negative wave count is written as 0.
    return {static_cast<double>(std::max(z.NW, 0)),
            ws[wcMean].pp,
            ws[wcMean].zp,
            ws[wcMean].T,
            ws[wcThird].pp,
            ws[wcThird].zp,
            ws[wcThird].T,
            ws[wcTenth].pp,
            ws[wcTenth].zp,
            ws[wcTenth].T,
            mx.pp,
            mx.zp,
            mx.T,
            prod(mx.T, mx.rTmax, mx.rTmin),
            prod(mx.T, mx.rTmax, mx.rTz)};
}

std::array<double, 5> WaveFromVelocitySpectrum(std::span<const double> S, const VelocityWaveBand& b) {
    std::array<double, 5> v;
    v.fill(kMissing);
    // The negated tests also reject a NaN depth or height.
    if (!(b.depth > 0) || !(b.height > 0)) return v;
    double Se = 0, Sb = 0;
    try {
        // Component j has period nd·DTsec/j; for example nd 512 and DTsec 0.5 give 5.12 s at j =
        // 50. Component 0 is always skipped, and the band is capped at nd / 2.
        for (int j = std::max(b.first, 1); j <= std::min(b.last, b.nd / 2); ++j) {
            const double T = b.nd * b.DTsec / j;
            const double k = numerics::WaveNumber(T, b.depth, b.gravity);
            const double G = numerics::VelocityPerElevation(T, k, b.depth, b.height);
            const double ch = std::cosh(k * b.height);
            Se += S[U(j)] / (G * G);
            Sb += S[U(j)] / (ch * ch);
        }
    } catch (const core::RangeError&) {
        return v;
    }
    if (!std::isfinite(Se) || !std::isfinite(Sb)) return v;
    const double se = std::sqrt(2 * Se) * b.velUnit / b.nd, sb = std::sqrt(2 * Sb) / b.nd;
    // se is the elevation's rms (Hm0 = 4 se, Hrms = 2√2 se). sb is the bed's rms velocity, with
    // √2·sb its orbital amplitude and 2·sb its significant value.
    return {2 * std::sqrt(2.0) * se, 4 * se, sb, std::sqrt(2.0) * sb, 2 * sb};
}

} // namespace contana
