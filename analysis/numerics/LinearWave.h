#pragma once
// Linear wave theory for the Fourier components of a record: the wave
// number of a period at a depth, how pressure and orbital velocity at a
// height above the bed follow the surface elevation, and the periods a
// spectrum gives. The wave analysis of a gauge record and the per-burst
// analysis of velocity records both compute with these.
//
// Units: metres, seconds, radians; gravity in m/s². A period that cannot be
// computed is core::MissingValue.
#include "analysis/numerics/Spectrum.h"

#include <span>

namespace numerics {

// Wave number (rad/m) of period T (s) at depth h (m) under gravity g: the
// root of ω² = g k tanh(k h) by Newton's method from the deep-water value.
// Refuses g, T or h not above 0 and a solve that does not settle in 100
// steps (core::RangeError).
double WaveNumber(double T, double h, double g);

// Surface elevation per unit of pressure head at height z above the bed of
// a component of wave number k at depth h: cosh(k h) / cosh(k |z|), without
// overflowing either cosh. A ratio beyond the range of a double is +inf:
// the caller shows no result from it.
double PressureResponse(double k, double h, double z);

// Orbital velocity amplitude at height z above the bed per unit of surface
// amplitude of a component of period T and wave number k at depth h:
// (2π / T) cosh(k |z|) / sinh(k h), without overflowing either function
// (h > 0).
double VelocityPerElevation(double T, double k, double h, double z);

// Moments of a one-sided spectrum over its components' periods: m0 = Σ E,
// m1 = Σ E / T, m2 = Σ E / T², mMinus1 = Σ E T.
struct SpectralMoments {
    double m0 = 0, m1 = 0, m2 = 0, mMinus1 = 0;

    void Add(double E, double T) {
        m0 += E;
        mMinus1 += E * T;
        m1 += E / T;
        m2 += E / (T * T);
    }
    double MeanPeriod() const;         // m0 / m1; missing unless m1 > 0
    double ZeroCrossingPeriod() const; // √(m0 / m2); missing unless m2 > 0
    double EnergyPeriod() const;       // mMinus1 / m0; missing unless m0 > 0
};

// The period of the peak of spectrum S[0..half]: S[0..half) is first
// smoothed in place over `width` points of `kind` (SmoothingSpec), then the
// largest value above 0 among j = width/2 + 1 .. half - width/2 gives
// span / j (span: the record's length in seconds; the first of equal values
// wins). Missing when no value there is above 0.
double SmoothedPeakPeriod(std::span<double> S, int half, TSmoothingSpec kind, int width, double span);

} // namespace numerics
