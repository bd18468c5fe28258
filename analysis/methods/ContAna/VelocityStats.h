#pragma once
// The plain statistics of the per-burst velocity analysis, over the
// components of one burst's analysis range: east u, north v and up w (a
// component above the chosen dimension is all 0). Values that cannot be
// computed are core::MissingValue.
#include "analysis/numerics/PeakStat.h"

#include <array>
#include <span>

namespace contana {

// The current and its fluctuations about the means, over n samples.
struct CurrentStats {
    double Vabs = 0, Vrms = 0, Vmax = 0; // of |V| = √(u² + v² + w²)
    double mu = 0, mv = 0, mw = 0;       // means
    // Sums of products of the fluctuations u' = u - mu, ... (v', w' are 0
    // below their dimension).
    double suu = 0, svv = 0, sww = 0, suv = 0, suw = 0, svw = 0;
    double Umax = 0; // largest |V'|
    double Urms = 0; // √(Σ|V'|² / n)
};
CurrentStats CurrentOf(std::span<const double> u, std::span<const double> v, std::span<const double> w, int n,
                       int dim);

// The velocity along a given direction into z[0..n): θ counter-clockwise
// from east, φ from the vertical (3-D only); u cos θ in 1-D.
void AlongDirection(std::span<const double> u, std::span<const double> v, std::span<const double> w, int n,
                    int dim, double theta, double phi, std::span<double> z);

// The speed |V| into z[0..n) (|u| in 1-D).
void SpeedOf(std::span<const double> u, std::span<const double> v, std::span<const double> w, int n, int dim,
             std::span<double> z);

// The principal axis of the fluctuations as the run orients it (radians):
// Ang_p the bearing the waves come from, theta_p their direction of travel
// counter-clockwise from east, phi_p its angle from the vertical (3-D);
// all missing when the axis is.
struct VelocityAxis {
    double Ang_p = 0, theta_p = 0, phi_p = 0;
    bool missing = false;
};

// The mean of z[0..n), the sum of squared deviations, and the skewness and
// excess kurtosis (both missing for n < 2 or without spread).
struct Moments {
    double mean = 0, skew = 0, kurt = 0, sumD2 = 0;
};
Moments MomentsOf(std::span<const double> z, int n);

// The first five rows of a series along a direction: its mean, rms,
// rms about the mean, skewness and excess kurtosis.
std::array<double, 5> DirectionRows(std::span<const double> z, int n);

// The 15 wave rows of one zero-crossing analysis: the wave count; pp, zp and
// T of the mean, highest-1/3, highest-1/10 and maximum waves; the maximum
// wave's peak-to-peak (T (rTmax - rTmin)) and zero-to-peak (T (rTmax -
// rTz)) times.
std::array<double, 15> WaveRows(const numerics::ZeroCrossing& z);

// Wave height and bed velocity by linear wave theory from the spectrum S
// (Σ |X_j|² of the components' unscaled transforms, j = 0 .. nd / 2) of a
// velocity meter at `height` above the bed in water `depth` deep (m).
struct VelocityWaveBand {
    int nd = 0;         // samples of the record
    double DTsec = 0;   // seconds per sample
    int first = 1;      // components first .. last (from 1) are summed
    int last = 0;       // (at most nd / 2)
    double depth = 0;   // m
    double height = 0;  // m
    double gravity = 0; // m/s²
    double velUnit = 1; // metres per unit of the velocity (0.01 for cm/s)
};
// Hrms, Hm0 (m), and the bed's rms velocity, rms orbital amplitude and
// significant velocity (the record's unit); all missing when the depth or
// the height is not above 0, a period has no wave number or a sum does not
// stay finite.
std::array<double, 5> WaveFromVelocitySpectrum(std::span<const double> S, const VelocityWaveBand& b);

} // namespace contana
