#include "TSDWriter.h"

#include "Cp932.h"
#include "DateTime.h"
#include "Errors.h"
#include "FileReplace.h"
#include "NumberText.h"
#include "TimeUnits.h"

#include <algorithm>
#include <bit>

namespace core {

namespace {

// Comment line breaks of any kind are written as CR LF.
std::string CrLfLines(std::string_view comment) {
    std::string out;
    out.reserve(comment.size() + 8);
    for (std::size_t i = 0; i < comment.size(); ++i) {
        const char c = comment[i];
        if (c == '\r') {
            if (i + 1 < comment.size() && comment[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string TSDHeaderText(const SDFHeaderFields& h, const TSDTextOptions& o) {
    const int channels = h.Nch + h.Nch2;
    if (h.Nch < 0 || h.Nch2 < 0) throw RangeError("Channel count out of range");
    const auto n = static_cast<std::size_t>(channels);
    if (h.A.size() < n || h.B.size() < n || h.ChItem.size() < n || h.ChScale.size() < n)
        throw RangeError("Fewer channel entries than channels");
    const std::string quote = o.QuoteTexts ? "'" : "";
    std::string t = "Time Series Data Text Format Ver.2\r\n";
    t += Utf8ToCp932(quote + CrLfLines(h.Comment) + quote) + "\r\n";
    t +=
        FormatDateTime(o.StartMilliseconds ? "yyyy/mm/dd hh:nn:ss zzz" : "yyyy/mm/dd hh:nn:ss", h.StartTime) +
        "\r\n";
    t += std::to_string(h.DT) + " " + TimeUnitAt(h.SampInterUnit).item + "\r\n";
    t += std::to_string(h.Iteration) + "\r\n";
    t += std::to_string(h.BurstInterval) + " " + TimeUnitAt(h.BurstInterUnit).item + "\r\n";
    t += std::to_string(h.Nch) + "," + std::to_string(h.Nch2) + "\r\n";
    t += std::to_string(h.NS) + "\r\n";
    auto list = [&](auto&& text) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) t += ',';
            t += text(i);
        }
        t += "\r\n";
    };
    list([&](std::size_t i) { return FormatGeneral(h.A[i], 7); });
    list([&](std::size_t i) { return FormatGeneral(h.B[i], 7); });
    list([&](std::size_t i) { return Utf8ToCp932(quote + h.ChItem[i] + quote); });
    list([&](std::size_t i) { return Utf8ToCp932(quote + h.ChScale[i] + quote); });
    return t;
}

void WriteTSDHeader(const std::string& path, const SDFHeaderFields& h, const TSDTextOptions& o) {
    // What the readers would refuse is not written.
    if (!IsValidDateTime(h.StartTime)) throw RangeError("Impossible start time");
    const std::string text = TSDHeaderText(h, o);
    // The header replaces the file only once it is complete.
    ReplaceFileContents(
        path, [&](std::ostream& os) { os.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

// Texts of the raw values -32768..32767 of one scale: 16 bytes each (the
// longest general-format text of 7 digits has 15), copied whole and cut by
// the length.
struct TSDBlockAppender::TextCache {
    static constexpr std::size_t kStride = 16;
    uint32_t aBits = 0, bBits = 0;
    std::unique_ptr<uint8_t[]> length{new uint8_t[65536]()}; // 0: not yet formatted; above 16: not kept
    std::unique_ptr<char[]> text{new char[65536 * kStride]};
};

TSDBlockAppender::TSDBlockAppender(const std::string& path, int iBlock, const TSDBlockShape& shape,
                                   const TSDTextOptions& o)
    : path_(path), shape_(shape), options_(o) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    if (shape.Nch < 0 || shape.Nch2 < 0 || shape.NS < 0) throw RangeError("Block shape out of range");
    const auto n = static_cast<std::size_t>(shape.Nch + shape.Nch2);
    if (shape.A.size() < n || shape.B.size() < n) throw RangeError("Fewer scales than channels");
    // Appending to a file without a header would make a file nobody can read.
    if (!FileExists(path)) throw FileError("Cannot open file " + path + ": the header has not been written");
    os_.open(path, std::ios::binary | std::ios::app);
    if (!os_) throw FileError("Cannot open file " + path);
    out_.resize((1u << 20) + 4096);
    const std::string no = "No." + std::to_string(iBlock + 1) + "\r\n";
    std::copy(no.begin(), no.end(), Room(no.size()));
    used_ += no.size();
    // A short block formats each value directly; a long one once per raw value.
    if (shape.NS >= 8192)
        for (std::size_t c = 0; c < static_cast<std::size_t>(shape.Nch); ++c)
            cache_.push_back(CacheFor(shape.A[c], shape.B[c]));
}

char* TSDBlockAppender::Room(std::size_t n) {
    if (used_ + n > out_.size()) out_.resize(std::max(out_.size() * 2, used_ + n));
    return out_.data() + used_;
}

void TSDBlockAppender::AppendValue(std::size_t c, int16_t raw) {
    const auto text = [&] {
        return FormatGeneral(
            static_cast<long double>(raw) * shape_.A[c] + static_cast<long double>(shape_.B[c]), 7);
    };
    TextCache* t = c < cache_.size() ? cache_[c].get() : nullptr;
    const auto i = static_cast<std::size_t>(raw + 32768);
    if (t && t->length[i] == 0) {
        const std::string s = text();
        char* slot = &t->text[i * TextCache::kStride];
        std::fill(slot, slot + TextCache::kStride, ' ');
        std::copy_n(s.data(), std::min(s.size(), TextCache::kStride), slot);
        t->length[i] = static_cast<uint8_t>(std::min<std::size_t>(s.size(), 255));
    }
    if (t && t->length[i] <= TextCache::kStride) {
        // A whole slot is copied; only its length counts.
        char* p = Room(TextCache::kStride);
        std::copy_n(&t->text[i * TextCache::kStride], TextCache::kStride, p);
        used_ += t->length[i];
        return;
    }
    const std::string s = text();
    std::copy(s.begin(), s.end(), Room(s.size()));
    used_ += s.size();
}

void TSDBlockAppender::Add(int c, int16_t raw) {
    if (!lineStart_) *Room(1) = ',', ++used_;
    lineStart_ = false;
    const auto i = static_cast<std::size_t>(c);
    if (raw == ErrCode && options_.MissingAsEqualSign)
        *Room(1) = '=', ++used_;
    else
        AppendValue(i, raw);
}

void TSDBlockAppender::EndLine() {
    char* p = Room(2);
    p[0] = '\r';
    p[1] = '\n';
    used_ += 2;
    lineStart_ = true;
    if (used_ < (1u << 20)) return;
    os_.write(out_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

void TSDBlockAppender::Close() {
    os_.write(out_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
    os_.flush();
    if (!os_) throw FileError("Write error in " + path_);
    os_.close();
}

// The caches of the scales written last, shared by the blocks of a file.
std::shared_ptr<TSDBlockAppender::TextCache> TSDBlockAppender::CacheFor(float a, float b) {
    // A few scales at a time: 1 MiB each.
    constexpr std::size_t kKept = 16;
    thread_local std::vector<std::shared_ptr<TSDBlockAppender::TextCache>> recent;
    const auto aBits = std::bit_cast<uint32_t>(a), bBits = std::bit_cast<uint32_t>(b);
    for (std::size_t k = 0; k < recent.size(); ++k) {
        if (recent[k]->aBits != aBits || recent[k]->bBits != bBits) continue;
        auto hit = recent[k];
        recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(k));
        recent.push_back(hit); // the most recent last
        return hit;
    }
    auto made = std::make_shared<TSDBlockAppender::TextCache>();
    made->aBits = aBits;
    made->bBits = bBits;
    if (recent.size() >= kKept) recent.erase(recent.begin());
    recent.push_back(made);
    return made;
}

} // namespace core
