#pragma once
// Fourier transforms and spectral estimators of Velmora9: the engine of its
// spectra, correlations, Fourier filters and wave analyses. Plain C++, no Qt.
//
// Conventions:
// - Forward transform X(k) = sum_j x(j) e^(-i 2pi jk/N), inverse with e^(+i ...);
//   neither direction scales, so forward then inverse gives N times the input.
// - Every length N >= 1 runs in O(N log N) through shared FFTW plans (FftPlans.h).
// - Spectra are two-sided densities S(k) = |X(k)|^2 dt / N at the frequencies
//   k / (N dt), k = 0..N div 2, so that sum_k S(k) df = var / 2 (df = 1/(N dt)).
//   The Fourier amplitude is 2|X(k)|/N = 2 sqrt(S(k) / (N dt)), also at the DC and
//   Nyquist bins (a constant c shows as 2c there).
// - Units: dt in the caller's time unit; frequencies in 1/that unit; S in
//   value^2 x time unit.
// - A sample at or above core::MissingValueLimit is missing; a value that cannot
//   be computed is core::MissingValue. The periodogram and MEM take series
//   without gaps (the caller checks); the autocovariance and correlations skip
//   missing samples.
// - Long estimators report progress through an optional core::ProgressSink
//   (caption "計算中！"); only the Burg order search polls cancel (it is the
//   one that may run for minutes); none shows a message.
// - Array lengths shorter than the counts passed raise core::RangeError.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "analysis/numerics/FftPlans.h"
#include "core/Progress.h"

namespace numerics {

// True when n is a positive power of two (tested on the bits, exact for any n).
constexpr bool IsPowerOfTwo(std::int64_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// --- Transforms ------------------------------------------------------------

// Transforms WX[0..N-1] in place (N >= 1, any length), forward or inverse
// (Inv), unscaled. With a progress sink the bar reaches 50 when done.
void FFT(int N, bool Inv, std::span<TComplex> WX, core::ProgressSink* progress = nullptr);

// Forward transform of the real series x[0..N-1] into WX[0..N-1]; the upper
// half is the conjugate of the lower, WX[N-k] = conj WX[k].
void DFT(int N, std::span<const double> x, std::span<TComplex> WX);

// Replaces WX[0..N-1] by its unscaled inverse transform (any complex input).
void InvDFT(int N, std::span<TComplex> WX);

// Makes the plans of one length ahead of a run of FFT calls and keeps them
// from leaving the cache meanwhile; FFT finds its plans by itself either way.
// Settlement releases this holder's claim; a plan another caller holds stays.
class FftTables {
  public:
    void FFT_Preparation(int n);
    void FFT_Settlement();
    // Length prepared, 0 when none.
    int DataLengthOfFFT() const { return prepared_ ? prepared_->Length() : 0; }

  private:
    std::shared_ptr<const FftPlanSet> prepared_;
};

// --- Periodogram -------------------------------------------------------------

// Data windows, by the index of the window choice; u = i/(N-1).
enum WindowType : int {
    wtRectangular = 0, // 1
    wtHann = 1,        // 0.5 - 0.5 cos(2pi u)
    wtHamming = 2,     // 0.54 - 0.46 cos(2pi u)
    wtBlackman = 3,    // 0.42 - 0.5 cos(2pi u) + 0.08 cos(4pi u)
};

// Multiplies x[0..N-1] by the window. No power correction.
void ApplyWindow(int N, std::span<double> x, int windowType);

// A spectrum curve: F and S hold Np + 1 values, index 0..Np.
struct SpectrumCurve {
    std::vector<double> F;
    std::vector<double> S;
    int Np = 0;
};

// Periodogram of dat[0..ND-1] (ND = dat.size() >= 1, no missing values): the
// mean is subtracted and the window applied in place in dat, then
// S(k) = |X(k)|^2 dt / ND and F(k) = k / (dt ND) for k = 0..ND div 2.
SpectrumCurve CalDFTSpectrum(std::span<double> dat, int windowType, double dt,
                             core::ProgressSink* progress = nullptr);
// The same into c, reusing its arrays: a repeated length allocates nothing.
void CalDFTSpectrum(std::span<double> dat, int windowType, double dt, SpectrumCurve& c,
                    core::ProgressSink* progress = nullptr);

// 2|X(k)|/ND from a periodogram value.
double FourierAmplitude(double S, int ND, double dt);

// --- Burg autoregressive fit and maximum-entropy spectrum ---------------------

// Prediction-error filter e(t) = x(t) + sum_{j=1..M} a(j) x(t-j) of the
// demeaned series; a[0] = 1, a.size() = M + 1; P is the final error power.
struct BurgModel {
    int M = 0;
    double P = 0.0;
    std::vector<double> a;
};

// Burg fit of d[0..NN-1] (no missing values) with the order chosen by the final
// prediction error among 1..maxOrder (0: NN div 2), ties to the higher order.
// nullopt when NN < 3 or the series is constant (its reflection is 0/0), and
// when the progress sink is cancelled during the search (checked before each
// order). When an order leaves no error to fit (a perfectly predictable
// series), the search ends there; so it does at the first order whose error
// power reaches `floor`, the variance of the data's own rounding (0 when
// unknown): beyond it the orders would fit round-off, and the peak would
// move with the last digit of the data.
std::optional<BurgModel> BurgAR(std::span<const double> d, core::ProgressSink* progress = nullptr,
                                int maxOrder = 0, double floor = 0);

// Maximum-entropy spectrum of d[0..NN-1] with sampling interval DT:
// F(i) = Fmin + i (Fmax - Fmin)/Np for i = 0..Np (F(Np) = Fmax), and
// S(i) = DT P / |1 + sum_j a(j) e^(i 2pi DT F(i) j)|^2. Np + 1 values each.
// False (F, S emptied) unless 0 < Fmin < Fmax, Np >= 1, NN >= 3 and d is not
// constant, and false when the fit is cancelled through progress.
// floor: the data's rounding variance, as BurgAR takes it.
bool MEM_Cal(double DT, double Fmin, double Fmax, int Np, int NN, std::span<const double> d,
             std::vector<double>& F, std::vector<double>& S, core::ProgressSink* progress = nullptr,
             double floor = 0);

// MEM_Cal over the periods Tmin..Tmax of the window's edits (Fmin = 1/Tmax,
// Fmax = 1/Tmin) with NT steps; nullopt when MEM_Cal refuses.
std::optional<SpectrumCurve> CalMEMSpectrum(std::span<const double> dat, double dt, double Tmin, double Tmax,
                                            int NT, core::ProgressSink* progress = nullptr, double floor = 0);

// The variance of rounding to steps of q (uniform over one step): q²/12.
double RoundingVariance(double q);

// Period 1/F of the largest value of gain(F)·S(F) over the maximum-entropy
// spectrum of d (MEM_Cal's frequencies), where gain turns the recorded
// series into the wanted one (the squared response; 0 drops a frequency).
// The spectrum is fitted to the record itself, which keeps its own noise,
// not to a series whose band was cut to nothing. core::MissingValue when
// MEM_Cal refuses or no weighted value is positive.
double MEMPeakPeriod(std::span<const double> d, double DT, double Fmin, double Fmax, int Np,
                     const std::function<double(double F)>& gain, double floor = 0);

// --- Autocovariance, its spectrum, correlations --------------------------------

struct ValidMean {
    double mean = 0.0; // core::MissingValue when count is 0
    int count = 0;
};

// Mean of the valid values among series[0..n-1] and their count.
ValidMean MeanOfValid(std::span<const double> series, int n);

// How lag sums are formed: directly (O(n L)) or by transforms of the masked,
// centred series padded to at least n + L (O(n log n)). Automatic picks the
// cheaper; the others exist for tests and benchmarks.
enum class LagSums { Automatic, Direct, Transform };

// Length of the transforms that form lag sums 0..L of n values: the smallest
// length >= n + L with no prime factor above 7.
int LagTransformLength(int n, int L);

// C(tau) = sum over valid pairs (x(i) - m)(x(i - tau) - m) / n_v for
// tau = 0..L, with m and n_v the mean and count of the valid values of the
// whole series[0..n-1]. Every lag is missing when no value is valid.
std::vector<double> AutoCovariance(std::span<const double> series, int n, int L,
                                   core::ProgressSink* progress = nullptr,
                                   LagSums method = LagSums::Automatic);

// T(i) = sum_{tau=0..L} C(tau) cos(pi tau i / L), V(i) = sum_{tau=1..L} C(tau) sin(pi tau i / L)
// for i = 0..L, from one transform of length 2L.
struct CosineSums {
    std::vector<double> T;
    std::vector<double> V;
};
// nullopt when L < 1; C holds C(0..L).
std::optional<CosineSums> CosineTransform(std::span<const double> C, int L);

// Spectrum through the autocovariance of dat[0..ND-1] (gaps allowed):
// S(i) = (2 T(i) - C(0)) dt, F(i) = i / (2 L dt), i = 0..L. nullopt when
// Lag < 1 or no value is valid.
std::optional<SpectrumCurve> CalAVSpectrum(std::span<const double> dat, int ND, int Lag, double dt,
                                           core::ProgressSink* progress = nullptr,
                                           LagSums method = LagSums::Automatic);

// R(tau) = C(tau) / C(0), tau = 0..L; missing at every lag when C(0) is zero
// or missing.
std::vector<double> AutoCorrelation(std::span<const double> series, int n, int L,
                                    LagSums method = LagSums::Automatic);

// rho(tau) = [sum (y(k) - ym)(x(k - tau) - xm)] / n_tau / sqrt(vx vy) for
// tau = 0..L over the n_tau pairs where both are valid; means and variances
// (divided by the count) over each series' own valid values. y is compared
// with earlier values of x. Missing at a lag without pairs and everywhere when
// a variance is zero.
std::vector<double> CrossCorrelation(std::span<const double> x, std::span<const double> y, int n, int L,
                                     LagSums method = LagSums::Automatic);

// --- Spectrum smoothing ----------------------------------------------------------

enum class TSmoothingSpec { ssNon, ssRect, ssTriangle };

// Moving average of Spec[0..Np-1] in place over m points (odd, >= 3):
// rectangular weights 1, or triangular weights h - |j| + 1 (h = (m-1)/2); the
// first and last h values stay as they were.
void SmoothingSpec(TSmoothingSpec SmoothingType, int m, int Np, std::span<double> Spec);

} // namespace numerics
