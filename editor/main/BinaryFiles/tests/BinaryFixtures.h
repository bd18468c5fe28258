/*
 * Builds in-memory byte images of ADDC and DRF1 files for tests, writing each header field and
 * sample at a fixed byte offset. Put and PutText grow the buffer as needed. Raw gives every stored
 * sample a value that encodes its block, channel and sample, so a test can check where a value
 * landed.
 */
#pragma once
// ADDC and DRF1 files built byte by byte for the tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace binfixtures {

// Copies the raw bytes of v in host byte order. When off lies past the end, the gap is zero-filled
// first; otherwise the bytes already there are overwritten.
template <typename T> inline void Put(std::string& b, std::size_t off, T v) {
    if (b.size() < off + sizeof v) b.resize(off + sizeof v, '\0');
    std::memcpy(b.data() + off, &v, sizeof v);
}
inline void PutText(std::string& b, std::size_t off, const std::string& t) {
    if (b.size() < off + t.size()) b.resize(off + t.size(), '\0');
    std::memcpy(b.data() + off, t.data(), t.size());
}

// Example: Raw(2, 1, 5) gives 2105. Values stay distinct while s stays below 100 and c below 10.
inline int16_t Raw(int b, int c, int s) {
    return static_cast<int16_t>(1000 * b + 100 * c + s);
}

// An ADDC file: `nch` channels "ch<c>(V)", `ns` samples of Raw(0, c, s).
inline std::string Addc(const std::string& date, int nch, int ns, float interval, char calibration = '1') {
    std::string b;
    PutText(b, 0, "AD/DC DATA FILE Ver.2   ");
    PutText(b, 24, "addc comment");
    PutText(b, 104, date);
    Put<int16_t>(b, 120, static_cast<int16_t>(nch));
    Put<uint16_t>(b, 122, static_cast<uint16_t>(ns));
    Put<float>(b, 124, interval);
    for (int c = 0; c < nch; ++c) {
        // Each channel record is 24 bytes from offset 128: the name at r, the calibration byte at
        // r + 15, B at r + 16 and A at r + 20.
        const std::size_t r = 128 + 24 * static_cast<std::size_t>(c);
        PutText(b, r, "ch" + std::to_string(c) + "(V)");
        Put<float>(b, r + 16, 0.25f * static_cast<float>(c)); // B
        Put<float>(b, r + 20, 0.5f);                          // A
        b[r + 15] = calibration;
    }
    // Data starts at 512, or right after the channel table when that is longer; for example, nch =
    // 20 gives 608. The gap before it is padded with spaces.
    const std::size_t data = std::max<std::size_t>(512, 128 + 24 * static_cast<std::size_t>(nch));
    b.resize(std::max(b.size(), data), ' ');
    for (int s = 0; s < ns; ++s)
        for (int c = 0; c < nch; ++c)
            Put<int16_t>(b, data + 2 * static_cast<std::size_t>(s * nch + c), Raw(0, c, s));
    return b;
}

// A DRF1 file of `blocks` blocks of 2 + 1 channels and `ns` samples.
inline std::string Drf1(int announced, int blocks, int ns, float hz, float hours, int nch = 2, int nch2 = 1) {
    std::string b;
    PutText(b, 0, "DRF1 Ver.3          ");
    PutText(b, 20, "drf comment");
    Put<int16_t>(b, 100, static_cast<int16_t>(nch));
    Put<int16_t>(b, 102, static_cast<int16_t>(nch2));
    Put<uint16_t>(b, 104, static_cast<uint16_t>(ns));
    Put<float>(b, 106, hz);
    // Kept separate from `blocks`, so a test can make the header's block count disagree with the
    // blocks actually written.
    Put<int16_t>(b, 110, static_cast<int16_t>(announced));
    Put<float>(b, 112, hours);
    // Each channel record is 28 bytes from offset 256: a 16-byte space-padded item, the unit at r
    // + 16, then two floats at r + 20 and r + 24.
    for (int c = 0; c < nch + nch2; ++c) {
        const std::size_t r = 256 + 28 * static_cast<std::size_t>(c);
        std::string item = "item" + std::to_string(c);
        item.resize(16, ' ');
        PutText(b, r, item + "m/s ");
        Put<float>(b, r + 20, 0.1f);
        Put<float>(b, r + 24, -1.0f);
    }
    b.resize(512, '\0');
    const std::size_t values = static_cast<std::size_t>(ns * nch + nch2);
    // The 36-byte block head plus the values, rounded up to 256. Example: ns = 10, nch = 2, nch2 =
    // 1 gives 21 values, 78 bytes, so the block is 256 bytes.
    const std::size_t block = (36 + 2 * values + 255) / 256 * 256;
    for (int k = 0; k < blocks; ++k) {
        const std::size_t at = 512 + static_cast<std::size_t>(k) * block;
        b.resize(at + block, '\0');
        PutText(b, at, "98/07/15 12:34:56");
        for (int s = 0; s < ns; ++s)
            for (int c = 0; c < nch; ++c)
                Put<int16_t>(b, at + 36 + 2 * static_cast<std::size_t>(s * nch + c), Raw(k, c, s));
        // Burst values follow the interval samples and use channel 9 in Raw, so they are
        // distinguishable from interval samples.
        for (int c = 0; c < nch2; ++c)
            Put<int16_t>(b, at + 36 + 2 * (static_cast<std::size_t>(ns * nch) + c), Raw(k, 9, c));
    }
    return b;
}

} // namespace binfixtures
