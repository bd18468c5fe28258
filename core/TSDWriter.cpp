#include "core/TSDWriter.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>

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

// A line the reader would take for something else as it stands: one that
// begins or ends with a quote (the reader removes one of each), and after
// the first comment line one that begins as a date (the reader would take
// it for the start time). Enclosed in quotes, it reads back as it was.
bool NeedsQuotes(std::string_view line, bool commentBody) {
    if (!line.empty() && (line.front() == '\'' || line.back() == '\'')) return true;
    if (!commentBody) return false;
    std::size_t i = 0;
    while (i < line.size() && i < 4 && line[i] >= '0' && line[i] <= '9')
        ++i;
    return i > 0 && i < line.size() && line[i] == '/';
}

// The comment as written: line breaks as CR LF, each line quoted where the
// reader would not read it back as it is; `quote` encloses the whole text.
std::string CommentLines(std::string_view comment, const std::string& quote) {
    const std::string lines = CrLfLines(comment);
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t end = lines.find("\r\n", from);
        parts.push_back(std::string_view(lines).substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) break;
        from = end + 2;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += "\r\n";
        if (NeedsQuotes(parts[i], i > 0)) {
            out += "'" + std::string(parts[i]) + "'";
            continue;
        }
        if (i == 0) out += quote;
        out += parts[i];
        if (i + 1 == parts.size()) out += quote;
    }
    return out;
}

// What the text form cannot hold is refused before anything is written:
// a line break or comma in a name would shift every line or field after it,
// and a scale that is no number is written as a text no reader takes.
void CheckTextable(const SDFHeaderFields& h, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(h.A[i]) || !std::isfinite(h.B[i]))
            throw RangeError(
                "チャンネル" + std::to_string(i + 1) +
                "の換算係数が数値ではありません（NaN または無限大）。TSD形式では保存できません。");
        for (const std::string* text : {&h.ChItem[i], &h.ChScale[i]})
            if (text->find_first_of("\r\n,") != std::string::npos)
                throw RangeError(
                    "チャンネル" + std::to_string(i + 1) +
                    "の項目名または単位に改行かカンマが含まれています。TSD形式では保存できません。");
    }
}

} // namespace

std::string TSDHeaderText(const SDFHeaderFields& h, const TSDTextOptions& o) {
    const int channels = h.Nch + h.Nch2;
    if (h.Nch < 0 || h.Nch2 < 0) throw RangeError("Channel count out of range");
    const auto n = static_cast<std::size_t>(channels);
    if (h.A.size() < n || h.B.size() < n || h.ChItem.size() < n || h.ChScale.size() < n)
        throw RangeError("Fewer channel entries than channels");
    CheckTextable(h, n);
    const std::string quote = o.QuoteTexts ? "'" : "";
    const auto name = [&](const std::string& text) {
        return Utf8ToCp932(NeedsQuotes(text, false) ? "'" + text + "'" : quote + text + quote);
    };
    std::string t = "Time Series Data Text Format Ver.2\r\n";
    t += Utf8ToCp932(CommentLines(h.Comment, quote)) + "\r\n";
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
    list([&](std::size_t i) { return name(h.ChItem[i]); });
    list([&](std::size_t i) { return name(h.ChScale[i]); });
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

void WriteTSDHeaderInto(const std::string& path, const SDFHeaderFields& h, const TSDTextOptions& o) {
    if (!IsValidDateTime(h.StartTime)) throw RangeError("Impossible start time");
    const std::string text = TSDHeaderText(h, o);
    BinaryFile f(path, O_WRONLY | O_CREAT | O_TRUNC);
    f.WriteAt(text.data(), text.size(), 0);
}

// Texts of the raw values -32768..32767 of one scale in slots of 16 bytes:
// the text and the comma that follows it in a line (a general-format text
// of 7 digits of a float's range has at most 13 bytes), then their length
// in the last byte, so that one load finds both. A slot is copied whole
// and cut by the length.
struct TSDBlockAppender::TextCache {
    static constexpr std::size_t kStride = 16;
    static constexpr uint8_t kNotKept = 0xFF; // longer than a slot holds
    uint32_t aBits = 0, bBits = 0;
    std::unique_ptr<char[]> slots{new char[65536 * kStride]()}; // length 0: not yet formatted
};

TSDBlockAppender::TSDBlockAppender(const std::string& path, int iBlock, const TSDBlockShape& shape,
                                   const TSDTextOptions& o)
    : path_(path), shape_(shape), options_(o) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    if (shape.Nch < 0 || shape.Nch2 < 0 || shape.NS < 0) throw RangeError("Block shape out of range");
    const auto n = static_cast<std::size_t>(shape.Nch + shape.Nch2);
    if (shape.A.size() < n || shape.B.size() < n) throw RangeError("Fewer scales than channels");
    // Appending to a file without a header would make a file nobody can read.
    if (!FileExists(path)) throw FileError(WriteFailureText(path, ENOENT), ENOENT);
    errno = 0;
    os_.open(path, std::ios::binary | std::ios::app);
    if (!os_) throw FileError(WriteFailureText(path, errno), errno);
    out_.resize((1u << 20) + 4096);
    const std::string no = "No." + std::to_string(iBlock + 1) + "\r\n";
    std::copy(no.begin(), no.end(), Room(no.size()));
    used_ += no.size();
    // A short block formats each value directly; a long one once per raw value.
    if (shape.NS >= 8192)
        for (std::size_t c = 0; c < static_cast<std::size_t>(shape.Nch); ++c)
            cache_.push_back(CacheFor(shape.A[c], shape.B[c]));
    slots_.assign(n, nullptr);
    for (std::size_t c = 0; c < cache_.size(); ++c)
        slots_[c] = cache_[c]->slots.get();
}

char* TSDBlockAppender::Room(std::size_t n) {
    if (used_ + n > out_.size()) out_.resize(std::max(out_.size() * 2, used_ + n));
    return out_.data() + used_;
}

void TSDBlockAppender::AppendValue(std::size_t c, int16_t raw) {
    const std::string s =
        FormatGeneral(static_cast<long double>(raw) * shape_.A[c] + static_cast<long double>(shape_.B[c]), 7);
    std::copy(s.begin(), s.end(), Room(s.size()));
    used_ += s.size();
    if (!slots_[c]) return;
    char* slot = slots_[c] + static_cast<std::size_t>(raw + 32768) * TextCache::kStride;
    if (s.size() + 1 < TextCache::kStride) {
        std::copy(s.begin(), s.end(), slot);
        slot[s.size()] = ',';
        slot[TextCache::kStride - 1] = static_cast<char>(s.size() + 1);
    } else {
        slot[TextCache::kStride - 1] = static_cast<char>(TextCache::kNotKept);
    }
}

template <typename Value> void TSDBlockAppender::PutLine(int first, int count, Value&& value) {
    constexpr std::size_t kStride = TextCache::kStride;
    // The worst case of a cached value and its separator; a value formatted
    // here makes its own room.
    const auto rest = [&](int k) { return static_cast<std::size_t>(count - k) * (kStride + 1) + 2; };
    char* p = Room(rest(0));
    char* const* slots = slots_.data() + first;
    const bool equalSign = options_.MissingAsEqualSign;
    // Each value is followed by a comma; the last comma becomes the line end.
    for (int k = 0; k < count; ++k) {
        const int16_t v = value(k);
        if (v == ErrCode && equalSign) {
            *p++ = '=';
            *p++ = ',';
            continue;
        }
        if (const char* own = slots[k]) {
            const char* slot = own + static_cast<std::size_t>(v + 32768) * kStride;
            const auto len = static_cast<uint8_t>(slot[kStride - 1]);
            if (len - 1u < kStride - 1) {
                std::memcpy(p, slot, kStride); // the text and its comma
                p += len;
                continue;
            }
        }
        used_ = static_cast<std::size_t>(p - out_.data());
        AppendValue(static_cast<std::size_t>(first + k), v);
        p = Room(rest(k + 1));
        *p++ = ',';
    }
    if (count > 0) --p;
    *p++ = '\r';
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - out_.data());
    if (used_ < (1u << 20)) return;
    errno = 0;
    os_.write(out_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
    if (!os_) throw FileError(WriteFailureText(path_, errno), errno);
}

void TSDBlockAppender::AddLine(int first, const int16_t* raw, int count) {
    if (first < 0 || count < 0 || first + count > shape_.Nch + shape_.Nch2)
        throw RangeError("Line beyond the channels of the block");
    PutLine(first, count, [raw](int k) { return raw[k]; });
}

void TSDBlockAppender::AddSampleLines(const int16_t* const* channels, int32_t from, int32_t to) {
    for (int32_t s = from; s < to; ++s)
        PutLine(0, shape_.Nch, [channels, s](int k) { return channels[k][s]; });
}

void TSDBlockAppender::Close() {
    errno = 0;
    os_.write(out_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
    os_.flush();
    if (!os_) throw FileError(WriteFailureText(path_, errno), errno);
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
