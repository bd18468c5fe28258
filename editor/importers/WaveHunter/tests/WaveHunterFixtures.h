/*
 * Builds Wave Hunter byte images for the tests. A test fills a RecordFile or H10File with bursts
 * from Series and a sample function, then writes the string Build returns. Every multi-byte field
 * goes through Put16 or Put32, little-endian, into a string already sized for it. nsOverride,
 * tableCount, extraAddresses and dropLastPacket let a test build counts, offsets and cuts that
 * differ from a plain file.
 */
#pragma once
// Wave Hunter files built by the tests: record files (WH98, K) with their
// burst address table, and H10 packet files. Sample values come from a
// function of (burst, sample, channel position).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace whfix {

// Holds one burst's header values. year2 is the two-digit year, and the means are written only
// into WH98 records.
struct Burst {
    int year2 = 22, month = 7, day = 1, hour = 9, minute = 0, second = 0;
    int number = 1;          // as the instrument numbers it, from 1
    int16_t compass = 0;     // degrees
    int16_t temperature = 0; // 0.1 degree
    int16_t means[3] = {0, 0, 0};
};

using SampleFn = std::function<int16_t(int burst, int sample, int ch)>;

// Writes the low 16 bits, low byte first; at must leave two bytes inside s. Negative values come
// out as two's complement, so -1 becomes FF FF.
inline void Put16(std::string& s, std::size_t at, int v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low 32 bits the same way, so 0xFFFFFFFB reads back as -5 when taken as signed.
inline void Put32(std::string& s, std::size_t at, int64_t v) {
    for (int k = 0; k < 4; ++k)
        s[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Bursts a minute ... apart, numbered from 1, starting 2022/07/01 09:00.
inline std::vector<Burst> Series(int n, int bInt, int year2 = 22) {
    std::vector<Burst> b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        b[static_cast<std::size_t>(i)].year2 = year2;
        // This is the offset in minutes from 09:00. For example, burst 3 at 30-minute steps is 90
        // minutes, giving 10:30.
        const int m = i * bInt;
        b[static_cast<std::size_t>(i)].hour = 9 + m / 60;
        b[static_cast<std::size_t>(i)].minute = m % 60;
        b[static_cast<std::size_t>(i)].number = i + 1;
    }
    return b;
}

struct RecordFile {
    bool k = false;   // K generation (else WH98)
    bool k10 = false; // ".K10" table size
    uint8_t prmA = 0; // parameter byte A
    uint8_t prmB = 0; // parameter byte B
    int nch = 0;      // as written at offset 13
    int minutes = 1;  // measuring minutes
    int bInt = 30;    // burst interval, minutes
    int machine = 7;
    int nsOverride = -1;                 // samples actually laid out per burst (default from the header)
    int64_t tableCount = -1;             // count written in the table (default: the bursts)
    std::vector<int64_t> extraAddresses; // appended to the table (offset + 1 as stored)
    std::vector<Burst> bursts;
    SampleFn sample = [](int, int, int) -> int16_t { return 0; };

    // WH98 reads only bit 0 of prmA. K takes bits 0-1 as an index, so prmA 1 gives 50.
    int SInt() const {
        if (!k) return (prmA & 1) ? 50 : 100;
        static const int s[4] = {100, 50, 20, 10};
        return s[prmA & 3];
    }
    std::string Build() const {
        const int ns = nsOverride >= 0 ? nsOverride : minutes * 6000 / SInt();
        // Bursts fill whole 1024-byte records: 12 header words plus ns×nch sample words, rounded
        // up to 512-word blocks. For example, 60 samples of 4 channels need 252 words, which is
        // one record.
        const int64_t nr = (static_cast<int64_t>(ns) * nch + 12 + 511) / 512;
        const std::size_t burstBytes = static_cast<std::size_t>(nr * 1024);
        std::string f(bursts.size() * burstBytes, '\0');
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const Burst& b = bursts[i];
            const std::size_t o = i * burstBytes;
            // K records put a fixed mark where WH98 keeps its three means.
            if (k) {
                Put16(f, o, 0x4321);
            } else {
                Put16(f, o, b.means[0]);
                Put16(f, o + 2, b.means[1]);
                Put16(f, o + 4, b.means[2]);
            }
            Put16(f, o + 6, b.compass);
            Put16(f, o + 8, b.temperature);
            f[o + 10] = static_cast<char>(machine);
            f[o + 11] = static_cast<char>(b.year2);
            f[o + 13] = static_cast<char>(nch);
            Put16(f, o + 14, b.number);
            f[o + 16] = static_cast<char>(minutes);
            f[o + 17] = static_cast<char>(bInt);
            f[o + 18] = static_cast<char>(prmA);
            f[o + 19] = static_cast<char>(prmB);
            f[o + 20] = static_cast<char>(b.minute);
            f[o + 21] = static_cast<char>(b.hour);
            f[o + 22] = static_cast<char>(b.day);
            f[o + 23] = static_cast<char>(b.month);
            // Samples are interleaved by channel after the 24-byte header, so sample s of channel
            // c sits at 24 + (s×nch + c)×2.
            for (int s = 0; s < ns; ++s)
                for (int c = 0; c < nch; ++c)
                    Put16(f, o + 24 + (static_cast<std::size_t>(s) * nch + c) * 2,
                          sample(static_cast<int>(i), s, c));
        }
        // The address table follows the last burst: first a count, then one 32-bit address per
        // burst.
        const std::size_t tableSize = k10 ? 262144 : 65536;
        std::string table(tableSize, '\0');
        Put32(table, 0,
              tableCount >= 0 ? tableCount : static_cast<int64_t>(bursts.size() + extraAddresses.size()));
        std::size_t at = 4;
        // Each address is the burst's offset plus one, so the second 1024-byte burst is stored as
        // 1025. extraAddresses are stored exactly as given.
        for (std::size_t i = 0; i < bursts.size(); ++i, at += 4)
            Put32(table, at, static_cast<int64_t>(i * burstBytes) + 1);
        for (int64_t a : extraAddresses) {
            Put32(table, at, a);
            at += 4;
        }
        return f + table;
    }
};

struct H10File {
    uint8_t prm = 0; // sampling code in bits 0-1, bit 5 X/Y
    int minutes = 1;
    int bInt = 30;
    int machine = 3;
    int model = 4;
    std::vector<uint8_t> codes{0xC1, 0xC2, 0xC2, 0xC4};
    std::vector<Burst> bursts;
    bool dropLastPacket = false; // the last burst loses its last data packet
    SampleFn sample = [](int, int, int) -> int16_t { return 0; };

    std::string Build() const {
        static const int s[4] = {100, 50, 20, 10};
        // Only bits 0-1 of prm pick the sampling rate, using the same table as K records.
        const int ns = minutes * 6000 / s[prm & 3];
        // Zero codes are empty slots and get no channel.
        const int nch = static_cast<int>(codes.size() -
                                         static_cast<std::size_t>(std::count(codes.begin(), codes.end(), 0)));
        std::string f;
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const Burst& b = bursts[i];
            std::vector<int16_t> words;
            for (int j = 0; j < ns; ++j)
                for (int c = 0; c < nch; ++c)
                    words.push_back(sample(static_cast<int>(i), j, c));
            // The first packet of a burst carries the header fields and samples from byte 256,
            // which is 128 words. With four channels that is 32 samples.
            std::string p(512, '\0');
            p[0] = 0x5A;
            p[2] = static_cast<char>(0x83);
            p[1] = static_cast<char>(machine);
            p[8] = static_cast<char>(b.second);
            p[9] = static_cast<char>(b.minute);
            p[10] = static_cast<char>(b.hour);
            p[11] = static_cast<char>(b.day);
            p[12] = static_cast<char>(b.month);
            p[13] = static_cast<char>(b.year2);
            p[14] = static_cast<char>(minutes);
            p[15] = static_cast<char>(bInt);
            p[16] = static_cast<char>(prm);
            Put16(p, 28, b.number);
            p[63] = static_cast<char>(model);
            for (std::size_t c = 0; c < codes.size() && c < 16; ++c)
                p[64 + c] = static_cast<char>(codes[c]);
            Put16(p, 80, b.compass);
            Put16(p, 82, b.temperature);
            std::size_t w = 0;
            for (std::size_t o = 256; o < 512 && w < words.size(); o += 2)
                Put16(p, o, words[w++]);
            f += p;
            // Further packets carry 252 words each, starting at byte 8, until the burst's words
            // run out. The 240 words of 60×4 take the header packet and one data packet.
            while (w < words.size()) {
                std::string d(512, '\0');
                d[0] = 0x5A;
                d[2] = 0x40;
                for (std::size_t o = 8; o < 512 && w < words.size(); o += 2)
                    Put16(d, o, words[w++]);
                f += d;
            }
        }
        // Drops the final 512 bytes, which is the last burst's last packet of whatever kind.
        if (dropLastPacket && bursts.size() > 0) f.resize(f.size() - 512);
        return f;
    }
};

} // namespace whfix
