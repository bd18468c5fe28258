#include "core/SampleOrder.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {
namespace {

#if defined(__SSE2__)
// Transposes the 8 x 8 matrix of 16-bit values whose rows are r[0..7]
// (16-, 32- and 64-bit interleaves): eight samples of eight channels become
// eight whole samples, and the other way round.
inline void Transpose8x8(__m128i r[8]) {
    __m128i t[8], u[8];
    for (std::size_t c = 0; c < 8; c += 2) {
        t[c] = _mm_unpacklo_epi16(r[c], r[c + 1]);
        t[c + 1] = _mm_unpackhi_epi16(r[c], r[c + 1]);
    }
    for (std::size_t h = 0; h < 8; h += 4) {
        u[h] = _mm_unpacklo_epi32(t[h], t[h + 2]);
        u[h + 1] = _mm_unpackhi_epi32(t[h], t[h + 2]);
        u[h + 2] = _mm_unpacklo_epi32(t[h + 1], t[h + 3]);
        u[h + 3] = _mm_unpackhi_epi32(t[h + 1], t[h + 3]);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        r[2 * k] = _mm_unpacklo_epi64(u[k], u[k + 4]);
        r[2 * k + 1] = _mm_unpackhi_epi64(u[k], u[k + 4]);
    }
}
#endif

// Samples s0..s0+n-1 of channels first..first+N-1 into their places in
// whole samples of nch values. N is known when compiled, so the inner loop
// is unrolled: with the channel count known only at run time, the loop
// costs several times the copy itself.
template <std::size_t N>
void InterleaveGroup(const int16_t* const* src, std::size_t first, std::size_t nch, std::size_t s0,
                     std::size_t n, int16_t* dst) {
    const int16_t* from[N];
    for (std::size_t c = 0; c < N; ++c)
        from[c] = src[first + c] + s0;
    int16_t* to = dst + first;
    std::size_t s = 0;
#if defined(__SSE2__)
    if constexpr (N == 8) {
        // Eight samples of the eight channels transposed in registers
        // (16-, 32- and 64-bit interleaves): a whole sample per store.
        for (; s + 8 <= n; s += 8, to += 8 * nch) {
            __m128i r[8];
            for (std::size_t c = 0; c < 8; ++c)
                r[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[c] + s));
            Transpose8x8(r);
            for (std::size_t k = 0; k < 8; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k * nch), r[k]);
        }
    }
#endif
    for (; s < n; ++s, to += nch)
        for (std::size_t c = 0; c < N; ++c)
            to[c] = from[c][s];
}

// The reverse of InterleaveGroup: n whole samples of nch values at src give
// channels first..first+N-1 their samples at dst[c][0..n-1].
template <std::size_t N>
void DeinterleaveGroup(const int16_t* src, std::size_t first, std::size_t nch, std::size_t n,
                       int16_t* const* dst) {
    int16_t* to[N];
    for (std::size_t c = 0; c < N; ++c)
        to[c] = dst[first + c];
    const int16_t* from = src + first;
    std::size_t s = 0;
#if defined(__SSE2__)
    if constexpr (N == 8) {
        for (; s + 8 <= n; s += 8, from += 8 * nch) {
            __m128i r[8];
            for (std::size_t k = 0; k < 8; ++k)
                r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k * nch));
            Transpose8x8(r);
            for (std::size_t c = 0; c < 8; ++c)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to[c] + s), r[c]);
        }
    }
#endif
    for (; s < n; ++s, from += nch)
        for (std::size_t c = 0; c < N; ++c)
            to[c][s] = from[c];
}

// Calls group(std::integral_constant<std::size_t, N>{}, first) for the
// channels in groups of eight and then the rest as one group, so that each
// group's loop is made for its channel count.
template <typename Group> void ForEachGroup(std::size_t nch, Group&& group) {
    std::size_t first = 0;
    for (; first + 8 <= nch; first += 8)
        group(std::integral_constant<std::size_t, 8>{}, first);
    switch (nch - first) {
    case 1:
        return group(std::integral_constant<std::size_t, 1>{}, first);
    case 2:
        return group(std::integral_constant<std::size_t, 2>{}, first);
    case 3:
        return group(std::integral_constant<std::size_t, 3>{}, first);
    case 4:
        return group(std::integral_constant<std::size_t, 4>{}, first);
    case 5:
        return group(std::integral_constant<std::size_t, 5>{}, first);
    case 6:
        return group(std::integral_constant<std::size_t, 6>{}, first);
    case 7:
        return group(std::integral_constant<std::size_t, 7>{}, first);
    default:
        return;
    }
}

} // namespace

// Samples s0..s0+n-1 of the nch channels src, whole sample after whole
// sample (the order of a block in the file), into dst.
void Interleave(const int16_t* const* src, std::size_t nch, std::size_t s0, std::size_t n, int16_t* dst) {
    ForEachGroup(nch, [&](auto count, std::size_t first) {
        InterleaveGroup<decltype(count)::value>(src, first, nch, s0, n, dst);
    });
}

// n whole samples of nch channels at src (a block's order in the file) into
// the channels' arrays dst[c][0..n-1]: eight channels at a time through
// registers, the rest with their count known when compiled.
void Deinterleave(const int16_t* src, std::size_t nch, std::size_t n, int16_t* const* dst) {
    if (nch == 1) {
        std::copy(src, src + n, dst[0]);
        return;
    }
    ForEachGroup(nch, [&](auto count, std::size_t first) {
        DeinterleaveGroup<decltype(count)::value>(src, first, nch, n, dst);
    });
}

RawRange RangeOfRaw(const int16_t* raw, std::size_t n) {
    // Each sample less one, wrapping: a missing sample (-32768) becomes the
    // highest value, 32767, and drops out of the lowest.
    RawRange r;
    int16_t lowLess1 = 32767, high = -32768;
    std::size_t p = 0;
#if defined(__SSE2__)
    __m128i lo8 = _mm_set1_epi16(32767), hi8 = _mm_set1_epi16(-32768);
    const __m128i one = _mm_set1_epi16(1);
    for (; p + 8 <= n; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + p));
        lo8 = _mm_min_epi16(lo8, _mm_sub_epi16(v, one));
        hi8 = _mm_max_epi16(hi8, v);
    }
    alignas(16) int16_t los[8], his[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(los), lo8);
    _mm_store_si128(reinterpret_cast<__m128i*>(his), hi8);
    for (int k = 0; k < 8; ++k) {
        lowLess1 = std::min(lowLess1, los[k]);
        high = std::max(high, his[k]);
    }
#endif
    for (; p < n; ++p) {
        lowLess1 = std::min(lowLess1, static_cast<int16_t>(static_cast<uint16_t>(raw[p]) - 1u));
        high = std::max(high, raw[p]);
    }
    if (lowLess1 == 32767) return r; // every one missing
    r.lo = static_cast<int16_t>(lowLess1 + 1);
    r.hi = high;
    return r;
}

} // namespace core
