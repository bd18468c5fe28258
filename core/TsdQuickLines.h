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

// A channel's scale for plain numbers, worked out once per block:
// ±10^-d / a for each sign and count of decimals d, and b / a.
struct QuickScale {
    bool usable = false; // false for a scale too small or large to divide by safely
    double bOverA = 0;
    // The margin QuickRaw needs for the largest value it takes (a raw value
    // of the 16-bit range, |v| below 32768.5): no smaller value needs more.
    double margin = 0;
    double factor[2][16] = {};
    static constexpr double kTenths[16] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    QuickScale(float a, float b) {
        const double aa = std::fabs(static_cast<double>(a));
        usable = aa > 1e-290 && std::isfinite(aa);
        if (!usable) return;
        const double inverse = 1 / static_cast<double>(a);
        bOverA = static_cast<double>(b) * inverse;
        margin = 2e-13 * 32768.5 + 2e-13 * std::fabs(bOverA);
        for (int d = 0; d < 16; ++d) {
            factor[0][d] = kTenths[d] * inverse;
            factor[1][d] = -kTenths[d] * inverse;
        }
    }
};

// The quick reading of one block's data lines.
class QuickLines {
  public:
    // a and b: the block's nch channel scales.
    QuickLines(const float* a, const float* b, std::size_t nch);

    std::size_t Channels() const { return scales_.size(); }

    // Whether this block's lines are read with the vector reading (VectorHere).
    bool ReadsVector() const { return vector_; }

    // Reads one line from the start of text into values (one per channel):
    // the bytes of the line and its end, or 0 when the line must be read
    // the general way (another form of field, fewer or more fields, a value
    // near a half or out of range, or a line the text does not hold whole).
    // The text must be followed by 16 readable bytes.
    std::size_t Read(std::string_view text, int16_t* values) const {
        LineSequence fresh;
        return Read(text, values, fresh);
    }

    // What one thread's reading of a text's lines, one after another,
    // knows of the last line: a line too long for the vector reading is
    // left by it only after it classed those bytes, so the lines after
    // such a line go straight to the byte-by-byte reading, until one
    // short enough comes again. Lines written by one program are alike,
    // so that a text of long lines reads as fast as byte by byte.
    struct LineSequence {
        bool vectorFits = true;
    };

    // The same, the line being the next of `sequence`.
    std::size_t Read(std::string_view text, int16_t* values, LineSequence& sequence) const {
#if defined(__x86_64__)
        // The vector reading returns before the byte-by-byte one starts,
        // so that the latter's scalar floating-point instructions do not
        // wait on the upper halves of the vector registers.
        if (vector_ && sequence.vectorFits) {
            const std::size_t used = ReadVector(text, values);
            if (used != kLeft) return used;
        }
        const std::size_t used = ReadPlain(text, values);
        sequence.vectorFits = used <= kVectorLineBytes;
        return used;
#else
        (void)sequence;
        return ReadPlain(text, values);
#endif
    }

    // The same, a byte and a field at a time: what the vector reading must
    // agree with.
    std::size_t ReadPlain(std::string_view text, int16_t* values) const;

    // Whether this processor reads whole lines of up to 128 bytes and 2 to
    // 8 channels with 512-bit instructions (AVX-512 F, BW, DQ, VL, VBMI,
    // VBMI2, VPOPCNTDQ; BMI1, BMI2, POPCNT); other lines, and every line
    // on other processors, are read byte by byte.
    static bool VectorHere();

    // Whether lines read later (by QuickLines made later) may be read with
    // those instructions where the processor has them: false shows how
    // other processors read (benchmarks, tests).
    static void AllowVector(bool allow);

    // What the vector reading gives for a line it leaves to the other.
    static constexpr std::size_t kLeft = ~std::size_t{0};
    // The longest line the vector reading holds, with its line end.
    static constexpr std::size_t kVectorLineBytes = 128;

  private:
#if defined(__x86_64__)
    // kLeft for a line it leaves to ReadPlain.
    std::size_t ReadVector(std::string_view text, int16_t* values) const;
    // The vector reading's view of the scales, one lane a channel.
    alignas(64) double bOverA_[8] = {};
    alignas(64) double margin_[8] = {};
    alignas(64) double inverse_[8] = {}; // 1 / a: times 10^-d it gives the scale's factor[0][d]
#endif
    std::vector<QuickScale> scales_;
    bool vector_ = false;
};

} // namespace core
