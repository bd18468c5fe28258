#pragma once
// The quick reading of a TSD data line as the writers write it: plain
// numbers or "=", comma-separated, ended by CR LF, LF or CR. A line in any
// other form, or one whose value the quick arithmetic cannot vouch for, is
// left to the general reading, which decides it exactly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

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

// A channel's scale for plain numbers, worked out once per block:
// ±10^-d / a for each sign and count of decimals d, and b / a.
struct QuickScale {
    bool usable = false; // false for a scale too small or large to divide by safely
    double bOverA = 0, marginB = 0;
    // The margin QuickRaw needs for the largest value it takes (a raw value
    // of the 16-bit range, |v| below 32768.5): no smaller value needs more.
    double margin = 0;
    double factor[2][16] = {};
    QuickScale(float a, float b) {
        const double aa = std::fabs(static_cast<double>(a));
        usable = aa > 1e-290 && std::isfinite(aa);
        if (!usable) return;
        const double inverse = 1 / static_cast<double>(a);
        bOverA = static_cast<double>(b) * inverse;
        marginB = 2e-13 * std::fabs(bOverA);
        margin = 2e-13 * 32768.5 + marginB;
        static constexpr double kTenths[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                             1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
        for (int d = 0; d < 16; ++d) {
            factor[0][d] = kTenths[d] * inverse;
            factor[1][d] = -kTenths[d] * inverse;
        }
    }
};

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

// The quick reading of one block's data lines.
class QuickLines {
  public:
    // a and b: the block's nch channel scales.
    QuickLines(const float* a, const float* b, std::size_t nch);

    std::size_t Channels() const { return scales_.size(); }

    // Reads one line from the start of text into values (one per channel):
    // the bytes of the line and its end, or 0 when the line must be read
    // the general way (another form of field, fewer or more fields, a value
    // near a half or out of range, or a line the text does not hold whole).
    // The text must be followed by 16 readable bytes.
    std::size_t Read(std::string_view text, int16_t* values) const {
#if defined(__x86_64__)
        if (vector_) return ReadVector(text, values);
#endif
        return ReadPlain(text, values);
    }

    // The same, a byte and a field at a time.
    std::size_t ReadPlain(std::string_view text, int16_t* values) const;

    // Whether this processor reads whole lines with 512-bit instructions.
    static bool VectorHere();

  private:
#if defined(__x86_64__)
    std::size_t ReadVector(std::string_view text, int16_t* values) const;
    // The vector reading's view of the scales, one lane a channel.
    alignas(64) double bOverA_[8] = {};
    alignas(64) double margin_[8] = {};
    alignas(64) int64_t factorAt_[8] = {}; // index of the lane's factor[0][0] among the doubles of scales_
#endif
    std::vector<QuickScale> scales_;
    bool vector_ = false;
};

} // namespace core
