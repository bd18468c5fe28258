#pragma once
// Filtering in the frequency domain on real FFTs of any length (O(n log n)):
// a band-pass that keeps the Fourier coefficients Nhigh .. Nlow (and the
// mean), and the time derivative of the band-passed series. Coefficient i
// stands for the period n·Δt / i. The spectrum stays Hermitian, so the
// result is real; nothing needs preparing or releasing around a call.
#include <span>

namespace numerics {

// Band-pass of d[0 .. n-1] in place: index 0 always kept, 1 .. Nhigh-1 and
// Nlow+1 .. n div 2 removed (both limits clamped to 0 .. n div 2), each
// removal with its mirror. A non-finite result (a missing marker or a
// non-finite value in d) sets every d[j] to core::MissingValue and gives
// False; so does n < 1. n above d.size() raises core::RangeError.
bool BandPassFilter(std::span<double> d, int n, int Nhigh, int Nlow);

// Time derivative, per samplingInterval, of the band-passed d[0 .. n-1] in
// place: the mean and (for even n) the Nyquist coefficient are dropped, every
// other kept coefficient i is multiplied by i·2π/(n·samplingInterval).
// Failures as BandPassFilter, also for samplingInterval not above 0.
bool DigitalDifferentialFilter(std::span<double> d, int n, int Nhigh, int Nlow, double samplingInterval);

} // namespace numerics
