#include "TSDWriter.h"

#include "Cp932.h"
#include "DateTime.h"
#include "Errors.h"
#include "FileReplace.h"
#include "NumberText.h"
#include "TimeUnits.h"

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
    out_ = "No." + std::to_string(iBlock + 1) + "\r\n";
    // A short block formats each value directly; a long one once per raw value.
    if (shape.NS >= 8192) cache_.resize(static_cast<std::size_t>(shape.Nch));
}

void TSDBlockAppender::AppendValue(std::size_t c, int16_t raw) {
    const auto text = [&] {
        return FormatGeneral(
            static_cast<long double>(raw) * shape_.A[c] + static_cast<long double>(shape_.B[c]), 7);
    };
    if (c >= cache_.size()) {
        out_ += text();
        return;
    }
    TextCache& t = cache_[c];
    if (t.at.empty()) t.at.assign(65536, 0);
    uint32_t& slot = t.at[static_cast<std::size_t>(raw + 32768)];
    if (slot == 0) {
        const std::string s = text();
        slot = static_cast<uint32_t>(t.pool.size()) << 8 | static_cast<uint32_t>(s.size());
        t.pool += s;
    }
    out_.append(t.pool, slot >> 8, slot & 0xFF);
}

void TSDBlockAppender::Add(int c, int16_t raw) {
    if (!lineStart_) out_ += ',';
    lineStart_ = false;
    const auto i = static_cast<std::size_t>(c);
    if (raw == ErrCode && options_.MissingAsEqualSign)
        out_ += '=';
    else
        AppendValue(i, raw);
}

void TSDBlockAppender::EndLine() {
    out_ += "\r\n";
    lineStart_ = true;
    if (out_.size() < (1u << 20)) return;
    os_.write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
}

void TSDBlockAppender::Close() {
    os_.write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
    os_.flush();
    if (!os_) throw FileError("Write error in " + path_);
    os_.close();
}

} // namespace core
