#include "core/TsdQuickLines.h"

#include "core/TimeUnits.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace core {
namespace {

// A number field in the form the writers give it, "-ddd.ddd" with at most
// 15 digits: the digits as a whole number, how many of them follow the
// point, and the sign.
struct PlainNumber {
    uint64_t digits = 0;
    int decimals = 0;
    bool negative = false;
};

// Reads a plain number from p, in a text that ends in a byte that is no
// digit, sign or point (a NUL); p moves past it. False (p unmoved) for any
// other form. The digits are taken one by one: the end of the number is
// then foreseen by the processor rather than computed before the next
// field can start.
// Inlined, as QuickRaw: they run for every value, and a call with the
// number passed through memory costs about as much as the reading itself.
[[gnu::always_inline]] inline bool PlainDecimal(const char*& p, PlainNumber& n) {
    const char* q = p;
    n.negative = *q == '-';
    q += n.negative;
    uint64_t m = 0; // wraps on long digit runs, which the count refuses
    const char* first = q;
    while (static_cast<unsigned char>(*q - '0') < 10)
        m = m * 10 + static_cast<unsigned char>(*q++ - '0');
    const auto whole = q - first;
    if (whole == 0) return false;
    std::ptrdiff_t decimals = 0;
    if (*q == '.') {
        const char* dot = ++q;
        while (static_cast<unsigned char>(*q - '0') < 10)
            m = m * 10 + static_cast<unsigned char>(*q++ - '0');
        decimals = q - dot;
        if (decimals == 0) return false;
    }
    if (whole + decimals > 15) return false;
    n.digits = m;
    n.decimals = static_cast<int>(decimals);
    p = q;
    return true;
}

// The raw value of a plain number when it lies in the 16-bit range and
// surely equals the extended computation; false otherwise (the general way
// decides). The digits are exact; each factor is within two units of the
// double's last place, and the two operations here add a unit each, so v
// is off by less than 10^-15 · (|v| + |b / a|). A value nearer a half than
// 2·10^-13 times that bound for the largest |v| taken (s.margin) is left
// to the extended computation.
[[gnu::always_inline]] inline bool QuickRaw(const PlainNumber& n, const QuickScale& s, int16_t& out) {
    const double v =
        static_cast<double>(static_cast<int64_t>(n.digits)) * s.factor[n.negative][n.decimals] - s.bOverA;
    // The nearest integer without a branch: adding 1.5·2^52 leaves no
    // fraction bits to a value below 2^51 (rounding to nearest as always).
    constexpr double kRound = 6755399441055744.0;
    const double r = (v + kRound) - kRound;
    if (!(0.5 - std::fabs(v - r) > s.margin && r >= -32768.0 && r <= 32767.0)) return false;
    out = static_cast<int16_t>(r);
    return true;
}

} // namespace

namespace {
std::atomic<bool> vectorAllowed{true};
} // namespace

void QuickLines::AllowVector(bool allow) {
    vectorAllowed.store(allow, std::memory_order_relaxed);
}

QuickLines::QuickLines(const float* a, const float* b, std::size_t nch) {
    scales_.reserve(nch);
    for (std::size_t c = 0; c < nch; ++c)
        scales_.emplace_back(a[c], b[c]);
#if defined(__x86_64__)
    // One lane a channel; a burst of more channels is read byte by byte.
    // So is a line of one value: the vector reading takes about as long
    // for a line whatever its fields, longer than the bytes of one value
    // take one by one.
    bool usable = nch >= 2 && nch <= 8;
    for (std::size_t c = 0; c < nch && c < 8; ++c) {
        const QuickScale& s = scales_[c];
        usable = usable && s.usable;
        bOverA_[c] = s.bOverA;
        margin_[c] = s.margin;
        inverse_[c] = 1 / static_cast<double>(a[c]);
    }
    vector_ = usable && vectorAllowed.load(std::memory_order_relaxed) && VectorHere();
#endif
}

std::size_t QuickLines::ReadPlain(std::string_view text, int16_t* values) const {
    const std::size_t nch = scales_.size();
    const QuickScale* const scales = scales_.data();
    const char* const begin = text.data();
    const char* const e = begin + text.size();
    const char* p = begin;
    for (std::size_t c = 0; c < nch; ++c) {
        if (p < e && *p == '=') {
            values[c] = ErrCode;
            ++p;
        } else {
            PlainNumber n;
            if (!scales[c].usable || !PlainDecimal(p, n) || !QuickRaw(n, scales[c], values[c])) return 0;
        }
        if (p == e) return 0;
        if (c + 1 < nch) {
            if (*p++ != ',') return 0;
            continue;
        }
        if (*p == '\n') return static_cast<std::size_t>(p + 1 - begin);
        if (*p != '\r' || p + 1 == e) return 0; // a CR at the end may be followed by LF
        return static_cast<std::size_t>(p + (p[1] == '\n' ? 2 : 1) - begin);
    }
    return 0;
}

#if defined(__x86_64__)

// GCC 12 takes the undefined first operand of the masked intrinsics for an
// uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool QuickLines::VectorHere() {
    static const bool here = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("avx512vpopcntdq") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return here;
}

#define SUITE_WIDE_TARGET                                                                                    \
    __attribute__((target(                                                                                   \
        "avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vbmi2,avx512vpopcntdq,bmi,bmi2,popcnt")))

namespace {

using Wide = unsigned __int128;

// The vector reading's view of a block's scales (QuickLines), one lane a
// channel: b / a, the margin, and 1 / a.
struct LaneScales {
    const double* bOverA;
    const double* margin;
    const double* inverse;
    std::size_t nch;
};

// What a byte of a line needs of the bytes beside it, and what it gives
// them, one bit each: a point wants a digit before and after it, a sign a
// field's start (a separator or the line's start) before it, "=" a
// field's start before and a separator after it. Bytes of no other kind
// may stand in a line.
enum : uint8_t {
    kWantsDigitBefore = 0x04,
    kWantsSeparatorBefore = 0x08,
    kWantsDigitAfter = 0x10,
    kWantsSeparatorAfter = 0x20,
    kNotInLine = 0x40,
    kWanted = 0x7c, // every want, kNotInLine being one that nothing meets
    kFromBefore = kWantsDigitBefore | kWantsSeparatorBefore,
};
constexpr uint8_t WantsOf(int byte) {
    if (byte >= '0' && byte <= '9') return 0;
    switch (byte) {
    case ',':
        return 0;
    case '.':
        return kWantsDigitBefore | kWantsDigitAfter;
    case '-':
        return kWantsSeparatorBefore;
    case '=':
        return kWantsSeparatorBefore | kWantsSeparatorAfter;
    default:
        return kNotInLine; // a line end, too, within the line
    }
}
constexpr uint8_t GivesOf(int byte) {
    if (byte >= '0' && byte <= '9') return kWantsDigitBefore | kWantsDigitAfter;
    return byte == ',' || byte == '\r' || byte == '\n' ? kWantsSeparatorBefore | kWantsSeparatorAfter : 0;
}

// 64 bytes to compare or look up with.
struct alignas(64) Bytes64 {
    int8_t lanes[64];
};
template <typename F> constexpr Bytes64 Made(F f) {
    Bytes64 s{};
    for (int i = 0; i < 64; ++i)
        s.lanes[i] = static_cast<int8_t>(f(i));
    return s;
}
constexpr Bytes64 Splatted(int c) {
    return Made([c](int) { return c; });
}
enum Bytes64Of {
    kZeroChar,
    kTen,
    kDot,
    kMinus,
    kComma,
    kCr,
    kLf,
    kEquals,
    kSixtyFour,
    kWantsTable,   // WantsOf the bytes below 64
    kGivesTable,   // GivesOf them
    kLineStart,    // what the line's start gives its first byte
    kFromBeforeOf, // kFromBefore in every byte
    kWantedOf,     // kWanted in every byte
    kNotInLineOf,  // kNotInLine in every byte
    kBefore,       // for each byte, the index of the byte before (64: the second vector's first)
    kBeforeNext,   // the same for the next 64 bytes, the first 64 before them
    kAfter,        // and of the byte after (64: the second vector's first)
};
alignas(64) constexpr Bytes64 kBytes64[] = {
    Splatted('0'),
    Splatted(10),
    Splatted('.'),
    Splatted('-'),
    Splatted(','),
    Splatted('\r'),
    Splatted('\n'),
    Splatted('='),
    Splatted(64),
    Made(WantsOf),
    Made(GivesOf),
    Splatted(kWantsSeparatorBefore),
    Splatted(kFromBefore),
    Splatted(kWanted),
    Splatted(kNotInLine),
    Made([](int i) { return i == 0 ? 64 : i - 1; }),
    Made([](int i) { return 63 + i; }),
    Made([](int i) { return i + 1; }),
};

// kBytes64 as the operands in memory: a vector made from a constant byte
// each time costs two instructions, an operand in memory none more.
[[gnu::always_inline]] inline const Bytes64* Bytes64InMemory() {
    const Bytes64* bytes = kBytes64;
    asm("" : "+r"(bytes)); // the compiler would make each vector from its byte again
    return bytes;
}

[[gnu::always_inline]] SUITE_WIDE_TARGET inline __m512i Load(const Bytes64* bytes, Bytes64Of of) {
    return _mm512_load_si512(&bytes[of]);
}

// 64 bytes of a line and their classes, bit j for byte j.
struct Half {
    __m512i z, d;         // the bytes, and less '0'
    __m512i wants, gives; // WantsOf and GivesOf each byte
    uint64_t digit = 0, dot = 0, minus = 0, comma = 0, ends = 0, missing = 0;
};

// The first `have` bytes from b (at most 64); the rest read as 0.
[[gnu::always_inline]] SUITE_WIDE_TARGET inline void Classify(const char* b, std::size_t have, Half& h,
                                                              const Bytes64* bytes) {
    // A load that waits for no mask where the text holds all 64 bytes.
    h.z = have == 64 ? _mm512_loadu_si512(b)
                     : _mm512_maskz_loadu_epi8(_bzhi_u64(~0ULL, static_cast<unsigned>(have)), b);
    h.d = _mm512_sub_epi8(h.z, Load(bytes, kZeroChar));
    h.digit = _mm512_cmplt_epu8_mask(h.d, Load(bytes, kTen));
    h.dot = _mm512_cmpeq_epi8_mask(h.z, Load(bytes, kDot));
    h.minus = _mm512_cmpeq_epi8_mask(h.z, Load(bytes, kMinus));
    h.comma = _mm512_cmpeq_epi8_mask(h.z, Load(bytes, kComma));
    h.ends = _mm512_cmpeq_epi8_mask(h.z, Load(bytes, kCr)) | _mm512_cmpeq_epi8_mask(h.z, Load(bytes, kLf));
    h.missing = _mm512_cmpeq_epi8_mask(h.z, Load(bytes, kEquals));
    const __mmask64 tabled = _mm512_cmplt_epu8_mask(h.z, Load(bytes, kSixtyFour));
    h.wants = _mm512_mask_permutexvar_epi8(Load(bytes, kNotInLineOf), tabled, h.z, Load(bytes, kWantsTable));
    h.gives = _mm512_maskz_permutexvar_epi8(tabled, h.z, Load(bytes, kGivesTable));
}

// The bytes of h whose wants the bytes beside them do not meet, bit j for
// byte j: `before` holds for each byte what the byte before it gives,
// `after` what the byte after it gives.
[[gnu::always_inline]] SUITE_WIDE_TARGET inline uint64_t Unmet(const Half& h, const __m512i before,
                                                               const __m512i after, const Bytes64* bytes) {
    // The wants of a byte before from `before`, the others from `after`.
    const __m512i met = _mm512_ternarylogic_epi32(Load(bytes, kFromBeforeOf), before, after, 0xca);
    const __m512i unmet = _mm512_ternarylogic_epi32(h.wants, met, Load(bytes, kWantedOf), 0x20);
    return _mm512_test_epi8_mask(unmet, unmet);
}

// Per lane, the bits below x of the first 64 (all for x of 64 or more:
// the shift then gives 0) and of the next 64.
[[gnu::always_inline]] SUITE_WIDE_TARGET inline __m512i BitsBelow(__m512i x) {
    const __m512i one = _mm512_set1_epi64(1);
    return _mm512_sub_epi64(_mm512_sllv_epi64(one, x), one);
}
[[gnu::always_inline]] SUITE_WIDE_TARGET inline __m512i HighBitsBelow(__m512i x) {
    return BitsBelow(_mm512_max_epi64(_mm512_sub_epi64(x, _mm512_set1_epi64(64)), _mm512_setzero_si512()));
}

// Lane c: the bit of (low, high) at the start of field c, the starts
// being (startsLow, startsHigh).
[[gnu::always_inline]] SUITE_WIDE_TARGET inline __mmask8
PerField(uint64_t low, uint64_t high, uint64_t startsLow, uint64_t startsHigh, bool twoHalves) {
    uint64_t bits = _pext_u64(low, startsLow);
    if (twoHalves) bits |= _pext_u64(high, startsHigh) << _mm_popcnt_u64(startsLow);
    return static_cast<__mmask8>(bits);
}

// Per lane, a bit position below 128: whether it lies in the next 64,
// and the bits below it within its 64.
struct Position {
    __mmask8 inHigh = 0;
    __m512i below;
};
[[gnu::always_inline]] SUITE_WIDE_TARGET inline Position PositionOf(__m512i x, bool twoHalves) {
    if (!twoHalves) return {0, BitsBelow(x)};
    return {_mm512_cmpge_epu64_mask(x, _mm512_set1_epi64(64)),
            BitsBelow(_mm512_and_si512(x, _mm512_set1_epi64(63)))};
}

// Per lane, how many of the bits of (low, high) lie below x.
[[gnu::always_inline]] SUITE_WIDE_TARGET inline __m512i CountBelow(uint64_t low, uint64_t high,
                                                                   const Position& x, bool twoHalves) {
    const __m512i lows = _mm512_set1_epi64(static_cast<long long>(low));
    if (!twoHalves) return _mm512_popcnt_epi64(_mm512_and_si512(lows, x.below));
    const __m512i n = _mm512_popcnt_epi64(_mm512_and_si512(
        _mm512_mask_blend_epi64(x.inHigh, lows, _mm512_set1_epi64(static_cast<long long>(high))), x.below));
    return _mm512_mask_add_epi64(n, x.inHigh, n, _mm512_set1_epi64(_mm_popcnt_u64(low)));
}

} // namespace

// The whole line at once: its first 64 bytes are classed byte by byte
// (the next 64 too when the line runs on), the fields found from the
// separators, each field's last 8 digits (any before them zeros, as in
// "0.001234567") moved into a 64-bit lane of its own and joined into a
// number there, and the lanes turned into raw values as QuickRaw does,
// with the same factors and margins; a field "=" gives the missing
// sample's code. Whatever does not fit this (a line of more than 128
// bytes, more than 8 channels, a value near a half)
// is left (kLeft) to the byte-by-byte reading, which decides it.
// The classes of the line's bytes are kept as 128-bit masks, bit j for
// byte j; what each byte wants of the bytes beside it is checked in the
// vectors of its 64 bytes.
namespace {

// The rest of ReadVector, for a line that ends (at e) in the first 64
// bytes (Mask: 64 bits) or in the next 64 (Mask: 128 bits). h: the classes
// of those bytes; inFirst: the separators among the first 64.
template <typename Mask>
[[gnu::always_inline]] SUITE_WIDE_TARGET inline std::size_t
ReadLineOf(const LaneScales& s, std::string_view text, int16_t* values, const Half* h, std::size_t inFirst,
           std::size_t e, const Bytes64* bytes) {
    constexpr bool twoHalves = std::is_same_v<Mask, Wide>;
    const auto wide = [](uint64_t low, uint64_t high) {
        if constexpr (twoHalves)
            return static_cast<Wide>(high) << 64 | low;
        else
            return (void)high, low;
    };
    const auto low = [](Mask m) { return static_cast<uint64_t>(m); };
    const auto high = [](Mask m) {
        if constexpr (twoHalves)
            return static_cast<uint64_t>(m >> 64);
        else
            return (void)m, uint64_t{0};
    };
    const std::size_t nch = s.nch;
    const char* const b = text.data();
    const std::size_t size = text.size();
    const uint64_t seps0 = h[0].comma | h[0].ends;
    const Mask digits = wide(h[0].digit, h[1].digit), dots = wide(h[0].dot, h[1].dot),
               minuses = wide(h[0].minus, h[1].minus);
    const Mask commas = wide(h[0].comma, h[1].comma), lineEnds = wide(h[0].ends, h[1].ends);
    const Mask seps = commas | lineEnds;
    // From each point up to the separator after it (the difference of the
    // two bits is that run, and the runs of fields do not meet): the digits
    // there follow the point. A second point of a field is not in it.
    const Mask afterDot = seps - dots;
    // The line's bytes before its end: all the first 64 when it ends in
    // the next.
    const Mask line = twoHalves ? wide(~0ULL, _bzhi_u64(~0ULL, static_cast<unsigned>(e - 64)))
                                : wide(_bzhi_u64(~0ULL, static_cast<unsigned>(e)), 0);
    const Mask starts = ((seps << 1) | 1) & line;
    const Mask missing = wide(h[0].missing, h[1].missing);
    // A byte whose wants the bytes beside it do not meet (also a line end
    // within the line), or a second point of a field.
    const __m512i before =
        _mm512_permutex2var_epi8(h[0].gives, Load(bytes, kBefore), Load(bytes, kLineStart));
    uint64_t unmet = 0, unmetNext = 0;
    if constexpr (twoHalves) {
        const __m512i gives = h[1].gives;
        unmet = Unmet(h[0], before, _mm512_permutex2var_epi8(h[0].gives, Load(bytes, kAfter), gives), bytes);
        unmetNext = Unmet(h[1], _mm512_permutex2var_epi8(h[0].gives, Load(bytes, kBeforeNext), gives),
                          _mm512_permutexvar_epi8(Load(bytes, kAfter), gives), bytes);
    } else {
        unmet = Unmet(h[0], before, _mm512_permutexvar_epi8(Load(bytes, kAfter), h[0].gives), bytes);
    }
    const Mask bad = line & (wide(unmet, unmetNext) | (dots & ~afterDot));
    const uint64_t endAt = twoHalves ? h[1].ends >> (e - 64) : h[0].ends >> e;
    if (bad != 0 || !(endAt & 1)) return QuickLines::kLeft;
    // What is needed of the masks of the fields' first bytes, the signs and
    // the "=", taken first: fewer masks are then held at once.
    const auto lanes = static_cast<__mmask8>((1u << nch) - 1);
    const auto startsLow = low(starts), startsHigh = high(starts);
    // Lanes of "=": no digits, the missing sample's code.
    const __mmask8 numbers = lanes & ~PerField(low(missing), high(missing), startsLow, startsHigh, twoHalves);
    const __mmask8 negative = PerField(low(minuses), high(minuses), startsLow, startsHigh, twoHalves);
    const Mask decimalDigits = digits & afterDot;

    // Lane c: where field c ends, the line's digits before that end and
    // those of them after a point; then field c's digits and decimals.
    const __m512i iota =
        _mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928, 0x2726252423222120,
                         0x1f1e1d1c1b1a1918, 0x1716151413121110, 0x0f0e0d0c0b0a0908, 0x0706050403020100);
    const __m512i sixtyFour = _mm512_set1_epi8(64);
    __m512i ended = _mm512_maskz_compress_epi8(seps0, iota);
    if constexpr (twoHalves) {
        // The first half's ends, then the second's (bytes 64 on).
        const __m512i later = _mm512_maskz_compress_epi8(high(seps), _mm512_add_epi8(iota, sixtyFour));
        const __m512i k = _mm512_set1_epi8(static_cast<char>(inFirst));
        const __m512i from =
            _mm512_mask_add_epi8(iota, _mm512_cmpge_epu8_mask(iota, k), iota, _mm512_sub_epi8(sixtyFour, k));
        ended = _mm512_permutex2var_epi8(ended, from, later);
    }
    const __m512i fieldEnd = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(ended));
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i zero = _mm512_setzero_si512();
    const Position fieldEndAt = PositionOf(fieldEnd, twoHalves);
    const __m512i digitsTo = CountBelow(low(digits), high(digits), fieldEndAt, twoHalves);
    const __m512i decimalsTo = CountBelow(low(decimalDigits), high(decimalDigits), fieldEndAt, twoHalves);
    const __m512i count = _mm512_sub_epi64(digitsTo, _mm512_alignr_epi64(digitsTo, zero, 7));
    const __m512i decimals = _mm512_sub_epi64(decimalsTo, _mm512_alignr_epi64(decimalsTo, zero, 7));
    // 1 to 15 digits a field, as the plain reading takes them.
    if (_mm512_mask_cmplt_epu64_mask(numbers, _mm512_sub_epi64(count, one), _mm512_set1_epi64(15)) != numbers)
        return QuickLines::kLeft;
    const __m512i lowByte =
        _mm512_set4_epi32(0x08080808, 0x08080808, 0, 0); // byte 0 of its lane to every byte
    const __m512i countLane = _mm512_shuffle_epi8(count, lowByte);
    const __m512i eight = _mm512_set1_epi8(8);
    __m512i fieldDigits;
    if (_mm512_mask_cmpgt_epu64_mask(numbers, count, _mm512_set1_epi64(8)) == 0) [[likely]] {
        // Fields of up to 8 digits, as the writers write them: byte j of
        // lane c is the field's (8 - j)th digit from its end, taken from
        // the line's bytes (one byte further back for a digit before the
        // point); zero before the field's digits. No compress is needed.
        const __m512i endLane = _mm512_shuffle_epi8(fieldEnd, lowByte);
        // decimals - 1, 0xff for a field without a point.
        const __m512i pointLane = _mm512_shuffle_epi8(_mm512_sub_epi64(decimals, one), lowByte);
        const __m512i fromEnd = _mm512_set1_epi64(0x0102030405060708);
        const __m512i fromEndLess1 = _mm512_set1_epi64(0x0001020304050607);
        const __mmask64 used = _mm512_cmple_epu8_mask(fromEnd, countLane);
        const __mmask64 beforePoint = _mm512_cmpgt_epu8_mask(fromEndLess1, pointLane);
        const __m512i at = _mm512_sub_epi8(_mm512_sub_epi8(endLane, fromEnd),
                                           _mm512_maskz_mov_epi8(beforePoint, _mm512_set1_epi8(1)));
        if constexpr (!twoHalves)
            fieldDigits = _mm512_maskz_permutexvar_epi8(used, at, h[0].d);
        else
            fieldDigits = _mm512_maskz_permutex2var_epi8(used, h[0].d, at, h[1].d);
    } else {
        // Longer fields: no digit but 0 before a field's last 8, the lane
        // then holds those 8. The digits that are no 0, among the line's
        // digits put side by side:
        const auto inFirstDigits = static_cast<unsigned>(_mm_popcnt_u64(h[0].digit));
        const __m512i packed = _mm512_maskz_compress_epi8(h[0].digit, h[0].d);
        __m512i packedNext;
        Mask notZero = _mm512_test_epi8_mask(packed, packed);
        if constexpr (twoHalves) {
            packedNext = _mm512_maskz_compress_epi8(h[1].digit, h[1].d);
            notZero |= static_cast<Mask>(_mm512_test_epi8_mask(packedNext, packedNext)) << inFirstDigits;
        }
        const __m512i first = _mm512_sub_epi64(digitsTo, count); // among the line's digits
        const __m512i kept = _mm512_max_epi64(_mm512_sub_epi64(digitsTo, _mm512_set1_epi64(8)), first);
        __mmask8 droppedNotZero =
            _mm512_mask_test_epi64_mask(lanes, _mm512_set1_epi64(static_cast<long long>(low(notZero))),
                                        _mm512_andnot_si512(BitsBelow(first), BitsBelow(kept)));
        if constexpr (twoHalves)
            droppedNotZero |=
                _mm512_mask_test_epi64_mask(lanes, _mm512_set1_epi64(static_cast<long long>(high(notZero))),
                                            _mm512_andnot_si512(HighBitsBelow(first), HighBitsBelow(kept)));
        if (droppedNotZero != 0) return QuickLines::kLeft;

        // Byte j of lane c: digit digitsTo - 8 + j of the line's digits put
        // side by side, for the field's digits among them; zero before them.
        const __m512i toLane = _mm512_shuffle_epi8(digitsTo, lowByte);
        const __m512i j = _mm512_set1_epi64(0x0706050403020100);
        const __mmask64 used = _mm512_cmpge_epu8_mask(_mm512_add_epi8(j, countLane), eight);
        __m512i at = _mm512_sub_epi8(_mm512_add_epi8(toLane, j), eight);
        if constexpr (!twoHalves) {
            fieldDigits = _mm512_maskz_permutexvar_epi8(used, at, packed);
        } else {
            // Digits of the second half from byte 64 of the pair of vectors.
            const __m512i k = _mm512_set1_epi8(static_cast<char>(inFirstDigits));
            at = _mm512_mask_add_epi8(at, _mm512_cmpge_epu8_mask(at, k), at, _mm512_sub_epi8(sixtyFour, k));
            fieldDigits = _mm512_maskz_permutex2var_epi8(used, packed, at, packedNext);
        }
    }
    if (b[e] == '\r' && e + 1 == size) return 0; // an LF may follow

    // Pairs, fours, then the eight digits of each lane as one number.
    const __m512i pairs = _mm512_maddubs_epi16(fieldDigits, _mm512_set1_epi16(0x010A));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    const __m512i whole =
        _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)), _mm512_srli_epi64(fours, 32));

    // As QuickRaw: v = digits · (±10^-decimals / a) - b / a, rounded.
    // The factor made as the scale makes it, 10^-decimals times 1 / a (one
    // rounding, so the same double), rather than gathered from memory.
    const __m512d tenths = _mm512_permutex2var_pd(_mm512_loadu_pd(QuickScale::kTenths), decimals,
                                                  _mm512_loadu_pd(QuickScale::kTenths + 8));
    // The negative factor is the positive one negated, as exact as its
    // product; both made before the digits are joined.
    __m512d factor = _mm512_mul_pd(tenths, _mm512_load_pd(s.inverse));
    factor = _mm512_mask_xor_pd(factor, negative, factor, _mm512_set1_pd(-0.0));
    const __m512d v =
        _mm512_sub_pd(_mm512_mul_pd(_mm512_cvtepu64_pd(whole), factor), _mm512_load_pd(s.bOverA));
    // The nearest integer, ties to even, as QuickRaw's sum gives it for any
    // value it may take (one beyond 2^51 is refused by both).
    const __m512d r = _mm512_roundscale_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d off = _mm512_abs_pd(_mm512_sub_pd(v, r));
    __mmask8 sure =
        _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_set1_pd(0.5), off), _mm512_load_pd(s.margin), _CMP_GT_OQ);
    sure &= _mm512_cmp_pd_mask(r, _mm512_set1_pd(-32768.0), _CMP_GE_OQ);
    sure &= _mm512_cmp_pd_mask(r, _mm512_set1_pd(32767.0), _CMP_LE_OQ);
    if ((sure & numbers) != numbers) return QuickLines::kLeft;
    const __m512i raw = _mm512_mask_set1_epi64(_mm512_cvtpd_epi64(r), lanes & ~numbers, ErrCode);
    _mm_mask_storeu_epi16(values, lanes, _mm512_cvtepi64_epi16(raw));
    return e + 1 + (b[e] == '\r' && b[e + 1] == '\n');
}

} // namespace

SUITE_WIDE_TARGET std::size_t QuickLines::ReadVector(std::string_view text, int16_t* values) const {
    const std::size_t nch = scales_.size();
    const char* const b = text.data();
    const std::size_t size = text.size();
    const LaneScales s{bOverA_, margin_, inverse_, nch};
    Half h[2];
    const Bytes64* const bytes = Bytes64InMemory();
    Classify(b, size < 64 ? size : 64, h[0], bytes);
    // The line ends at its nch'th separator: in the first half, or in the
    // second (only then read).
    const uint64_t seps0 = h[0].comma | h[0].ends;
    const auto inFirst = static_cast<std::size_t>(_mm_popcnt_u64(seps0));
    if (inFirst >= nch)
        return ReadLineOf<uint64_t>(s, text, values, h, inFirst,
                                    _tzcnt_u64(_pdep_u64(1ULL << (nch - 1), seps0)), bytes);
    if (size <= 64) return kLeft;
    Classify(b + 64, size - 64 < 64 ? size - 64 : 64, h[1], bytes);
    const std::size_t e =
        64 + _tzcnt_u64(_pdep_u64(1ULL << (nch - 1 - inFirst), h[1].comma | h[1].ends)); // 128: none
    if (e >= 128) return kLeft;
    return ReadLineOf<Wide>(s, text, values, h, inFirst, e, bytes);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

bool QuickLines::VectorHere() {
    return false;
}

#endif

} // namespace core
