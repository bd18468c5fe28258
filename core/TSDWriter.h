#pragma once
// The TSD text writer of the suite: header lines and burst blocks. The
// analysis and editor programs write through the time-series object; the
// acquisition program writes its own record with the options below.
#include "core/SDFHeader.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace core {

// What differs between the writers of the programs.
struct TSDTextOptions {
    bool QuoteTexts = false;        // comment and names enclosed in single quotes
    bool StartMilliseconds = true;  // start time followed by a blank and "zzz"
    bool MissingAsEqualSign = true; // "=" for a missing sample, else the value -32768 scales to
};

// The acquisition program's form: quoted texts, whole seconds, missing
// samples as numbers.
inline TSDTextOptions AcquisitionTSDText() {
    return {true, false, false};
}

// The header lines, CP932, each ended by CR LF (twelve with a one-line
// comment; line breaks of the comment become CR LF). Raises RangeError (a
// time-unit code outside the table, fewer names or scales than channels).
std::string TSDHeaderText(const SDFHeaderFields& h, const TSDTextOptions& o = {});

// Writes the header as the whole of `path` (through a temporary file, so a
// failure leaves an older file in place). Raises FileError and RangeError.
void WriteTSDHeader(const std::string& path, const SDFHeaderFields& h, const TSDTextOptions& o = {});
// Writes the header as the whole of `path` directly, for a file that is
// itself a temporary one. Raises FileError and RangeError.
void WriteTSDHeaderInto(const std::string& path, const SDFHeaderFields& h, const TSDTextOptions& o = {});

// Channel layout of a block; A and B hold at least Nch + Nch2 entries.
struct TSDBlockShape {
    int32_t NS = 0;
    int16_t Nch = 0, Nch2 = 0;
    std::span<const float> A, B;
};

// Appends one block to a file whose header is written: a line "No." k + 1,
// NS lines of the Nch sample values and, with Nch2 > 0, one line of the
// per-burst values. Raises FileError (also when the file does not exist).
class TSDBlockAppender {
  public:
    TSDBlockAppender(const std::string& path, int iBlock, const TSDBlockShape& shape,
                     const TSDTextOptions& o);
    // One whole line: raw[k] is the value of channel first + k (of the
    // Nch + Nch2), k < count.
    void AddLine(int first, const int16_t* raw, int count);
    // Lines of samples from..to-1 of the Nch sample channels, channel c
    // holding its samples at channels[c].
    void AddSampleLines(const int16_t* const* channels, int32_t from, int32_t to);
    // Writes what is buffered and checks the stream.
    void Close();

  private:
    // The texts of one channel's raw values, formatted once and reused: a
    // long block repeats the same few thousand values, and so do the
    // blocks after it (caches are kept per scale and offset).
    struct TextCache;
    static std::shared_ptr<TextCache> CacheFor(float a, float b);
    // The text of a value the cache does not hold (yet), appended.
    void AppendValue(std::size_t c, int16_t raw);
    // One line of `count` values of the channels from `first` on; value(k)
    // gives the k-th.
    template <typename Value> void PutLine(int first, int count, Value&& value);
    // Room for n more bytes at the end of the buffer.
    char* Room(std::size_t n);

    std::string path_;
    std::ofstream os_;
    TSDBlockShape shape_;
    TSDTextOptions options_;
    std::vector<char> out_;
    std::size_t used_ = 0;
    std::vector<std::shared_ptr<TextCache>> cache_; // per sample channel; empty for short blocks
    std::vector<char*> slots_; // per channel of the Nch + Nch2: its cache's slots, or null
};

// sample(s, c) gives the raw value of sample s of channel c, perBurst(k) the
// per-burst value k.
template <typename Sample, typename PerBurst>
void AppendTSDBlock(const std::string& path, int iBlock, const TSDBlockShape& shape, Sample&& sample,
                    PerBurst&& perBurst, const TSDTextOptions& o = {}) {
    TSDBlockAppender a(path, iBlock, shape, o);
    std::vector<int16_t> line(static_cast<std::size_t>(std::max<int>(shape.Nch, shape.Nch2)));
    for (int32_t s = 0; s < shape.NS; ++s) {
        for (int c = 0; c < shape.Nch; ++c)
            line[static_cast<std::size_t>(c)] = sample(s, c);
        a.AddLine(0, line.data(), shape.Nch);
    }
    if (shape.Nch2 > 0) {
        for (int k = 0; k < shape.Nch2; ++k)
            line[static_cast<std::size_t>(k)] = perBurst(k);
        a.AddLine(shape.Nch, line.data(), shape.Nch2);
    }
    a.Close();
}

} // namespace core
