#pragma once
// Samples of several channels between the order of a file's block (whole
// samples: every channel's value of sample 0, then of sample 1, ...) and
// one array a channel.
#include <cstddef>
#include <cstdint>

namespace core {

// Samples s0..s0+n-1 of the nch channels src, whole sample after whole
// sample, into dst.
void Interleave(const int16_t* const* src, std::size_t nch, std::size_t s0, std::size_t n, int16_t* dst);

// n whole samples of nch values at src into the channels' arrays
// dst[c][0..n-1].
void Deinterleave(const int16_t* src, std::size_t nch, std::size_t n, int16_t* const* dst);

// The lowest and highest of n raw samples, missing ones (ErrCode) left
// out; lo > hi when every one is missing.
struct RawRange {
    int16_t lo = 32767, hi = -32767;
};
RawRange RangeOfRaw(const int16_t* raw, std::size_t n);

} // namespace core
