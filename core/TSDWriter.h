#pragma once
// The TSD text writer of the suite: header lines and burst blocks. The
// analysis and editor programs write through the time-series object; the
// acquisition program writes its own record with the options below.
#include "SDFHeader.h"

#include <cstdint>
#include <fstream>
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
    // Value of channel c (of the Nch + Nch2) on the current line.
    void Add(int c, int16_t raw);
    void EndLine();
    // Writes what is buffered and checks the stream.
    void Close();

  private:
    // The text of a raw value of one channel, formatted once per block and
    // reused: a long block repeats the same few thousand values.
    struct TextCache {
        std::vector<uint32_t> at; // by raw + 32768: pool offset << 8 | length; 0: not yet formatted
        std::string pool;
    };
    void AppendValue(std::size_t c, int16_t raw);

    std::string path_;
    std::ofstream os_;
    TSDBlockShape shape_;
    TSDTextOptions options_;
    std::string out_;
    bool lineStart_ = true;
    std::vector<TextCache> cache_; // per sample channel; empty for short blocks
};

// sample(s, c) gives the raw value of sample s of channel c, perBurst(k) the
// per-burst value k.
template <typename Sample, typename PerBurst>
void AppendTSDBlock(const std::string& path, int iBlock, const TSDBlockShape& shape, Sample&& sample,
                    PerBurst&& perBurst, const TSDTextOptions& o = {}) {
    TSDBlockAppender a(path, iBlock, shape, o);
    for (int32_t s = 0; s < shape.NS; ++s) {
        for (int c = 0; c < shape.Nch; ++c)
            a.Add(c, sample(s, c));
        a.EndLine();
    }
    if (shape.Nch2 > 0) {
        for (int k = 0; k < shape.Nch2; ++k)
            a.Add(shape.Nch + k, perBurst(k));
        a.EndLine();
    }
    a.Close();
}

} // namespace core
