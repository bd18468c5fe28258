#pragma once
// Smoothing by a non-Gaussian trend model, x(t) = x(t-1) + v(t),
// y(t) = x(t) + w(t), solved on a grid of K state values: the filter
// predicts by convolving the state density with the cell-integrated
// system-noise density, multiplies by the observation density, and
// re-centres the grid on the mode after every step; a backward pass gives
// the smoothed densities, whose medians replace the series (missing samples
// included).
//
// The convolutions are direct sums of non-negative terms, so the small tail
// densities that decide the state after a jump keep their relative accuracy
// (transforms lose everything below about 1e-16 of the peak). Runs of terms
// far below the rounding of a sum are skipped, so a narrow kernel costs about
// as much as transforms would, a heavy-tailed one about twice that. Filtered
// and predicted densities are kept only at checkpoints (about every sqrt(n)
// steps) and recomputed block by block in the backward pass, so memory
// follows n + K sqrt(n), not K n. Mass shifted out of the grid on
// re-centring is dropped.
#include "core/Progress.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace numerics {

// ---- densities (s a variance or squared scale, b a Pearson shape > 1/2)
double NormalDensity(double x, double mu, double s);
double CauchyDensity(double x, double mu, double s);
// Gamma(b) / (Gamma(b - 1/2) sqrt(pi)) s^(b - 1/2) / ((x - mu)^2 + s)^b,
// with the exact Gamma function: a recursion down to 1 or sqrt(pi) is right
// only for whole and half-whole b and leaves the density unnormalised
// otherwise (at b = 1.3 the log-likelihood moved by about 150).
// b = 1 is the Cauchy density, to the bit.
double PearsonDensity(double x, double mu, double s, double b);
// exp(z - e^z), z = x - mu.
double DoubleExponentialDensity(double x, double mu);
// (1 - alpha) normal(x; mu, s) + alpha normal(x; m2, s2).
double MixtureDensity(double x, double mu, double s, double alpha, double m2, double s2);

// Kinds of the system noise and of the observation noise.
enum SystemNoiseKind : uint8_t { snNormal = 0, snCauchy = 1, snPearson = 2 };
enum ObservationNoiseKind : uint8_t { onNormal = 0, onPearson = 1, onDoubleExponential = 2, onMixture = 3 };

// Smallest and largest grid size (points; the dialog offers 1 .. 1000 intervals).
constexpr int kMinGridPoints = 2;
constexpr int kMaxGridPoints = 1001;

// Rounded range around [min, max]: a step p = 10^trunc(log10(max - min)),
// doubled when the range spans more than 6 steps; lower a multiple of p not
// above min, upper lower + a multiple of p not below max. nullopt when
// max - min is zero or not finite.
struct GridRange {
    double Lower = 0, Upper = 0;
};
std::optional<GridRange> NiceGridRange(double min, double max);

// The system-noise kernel q[0 .. 2K-2]: q[o + K - 1] is the integral of the
// density (mean 0, tau2, b) over [-o delta - delta/2, -o delta + delta/2] by
// the trapezoidal rule with 50 sub-intervals. Not normalised; all zero for a
// kind outside 0 .. 2.
std::vector<double> SystemNoiseKernel(uint8_t kind, double tau2, double b, int K, double delta);

// Moves p so that the first index of its largest value lands on (K-1) div 2
// (p[j] := p[j + a - c], 0 outside) and returns the shift a - c.
int Recentre(std::span<double> p);

// Levels of the quantiles of a smoothed density; the median is index 3.
inline constexpr std::array<double, 7> kQuantileLevels{0.0013, 0.0227, 0.1587, 0.5, 0.8413, 0.9773, 0.9987};

// Quantile of level P of the density S on the grid lower + (j + shift) delta,
// from its trapezoidal cumulative sum.
double DensityQuantile(std::span<const double> S, double lower, long long shift, double delta, double P);

// Which form of the convolution sums runs: the widest the processor has,
// or the portable one (two-wide, SSE2 on every x86-64) whatever it has.
enum class NonGaussianSums : uint8_t { Best, Portable };
// The processor runs the four-wide form (AVX2 with FMA).
bool NonGaussianWideSumsAvailable();

struct NonGaussianSettings {
    uint8_t SystemNoise = snNormal;
    uint8_t ObservationNoise = onNormal;
    double Tau2 = 0.1;   // system-noise variance or scale
    double Bv = 0;       // system-noise Pearson shape
    double Sig2 = 1;     // observation-noise variance or scale
    double Bw = 0;       // observation Pearson shape, or mixture weight alpha
    double Ks = 0;       // mean of the mixture's second component
    double Delta2 = 0;   // variance of the mixture's second component
    int K = 501;         // grid points
    int BlockLength = 0; // steps between checkpoints; 0: about sqrt(n)
    NonGaussianSums Sums = NonGaussianSums::Best;
};

// One model on one grid: the kernel and its sums, the steps of the filter and
// of the backward pass. Not copyable; one per run.
class NonGaussianModel {
  public:
    // delta > 0, K >= 2.
    NonGaussianModel(const NonGaussianSettings& s, double lower, double delta);
    ~NonGaussianModel();
    NonGaussianModel(const NonGaussianModel&) = delete;
    NonGaussianModel& operator=(const NonGaussianModel&) = delete;

    int K() const { return K_; }
    double Delta() const { return delta_; }
    // Grid value j at grid shift s.
    double X(int j, long long shift) const {
        return lower_ + (static_cast<double>(j) + static_cast<double>(shift)) * delta_;
    }

    // Initial density normal(mean, var) on the grid, normalised. False when
    // it vanishes on the grid.
    bool Initial(double mean, double var, std::span<double> p) const;
    // ph := kernel * p, normalised. False when nothing is left or a value is not finite.
    bool Predict(std::span<const double> p, std::span<double> ph);
    // p := ph times the observation density of y (present) at grid shift s,
    // normalised; logSum := ln of the normalising sum. p := ph and logSum := 0
    // for a missing y. False when nothing is left or a value is not finite.
    bool Update(double y, long long shift, std::span<const double> ph, std::span<double> p,
                double& logSum) const;
    // Smoothed density of a step from its filtered density p, the next step's
    // predicted density ph1 and smoothed density S1, and the grid shift
    // between the steps (s(t+1) - s(t)). False when nothing is left or a
    // value is not finite.
    bool Smooth(std::span<const double> p, std::span<const double> ph1, std::span<const double> S1,
                long long shift, std::span<double> S);

    // The four-wide sums run.
    bool WideSums() const;
    // The kernel as built (2K - 1 values).
    const std::vector<double>& Kernel() const { return q_; }

  private:
    struct Sums;
    bool Normalise(std::span<double> p) const;
    double Observation(double y, double x) const;

    NonGaussianSettings s_;
    int K_;
    double lower_, delta_;
    std::vector<double> q_;
    std::unique_ptr<Sums> sums_;
    std::vector<double> ratio_; // the backward step's S1 / ph1
};

struct NonGaussianResult {
    bool Ok = false;
    double FF = 0; // log-likelihood
};

// Replaces d[0 .. n-1] by the medians of the smoothed densities when Ok; d is
// left as it was otherwise (a setting out of range, no present value, all
// present values equal, or an arithmetic failure). progress (optional) gets
// the share of the work done.
NonGaussianResult NonGaussianSmoother(std::span<double> d, int n, const NonGaussianSettings& s,
                                      core::ProgressSink* progress = nullptr);

} // namespace numerics
