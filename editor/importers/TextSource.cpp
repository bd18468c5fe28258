#include "editor/importers/TextSource.h"

#include "core/Blanks.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace importers {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a';
}

} // namespace

TextSource::TextSource(std::string bytes) : bytes_(std::move(bytes)) {
    // Everything after an end-of-file mark is not text.
    std::size_t eof = bytes_.find('\x1a');
    end_ = eof == std::string::npos ? bytes_.size() : eof;
    while (end_ > 0 && IsBlank(bytes_[end_ - 1]))
        --end_;
    lastEnded_ = end_ == 0 || bytes_.find_first_of("\r\n\x1a", end_) != std::string::npos;
}

void TextSource::JudgeLastLineBy(core::LineFields fields, int recordLines) {
    fields_ = fields;
    recordLines_ = std::max(recordLines, 1);
}

bool TextSource::LastLineCut() const {
    if (lastEnded_) return false;
    return core::TextEndsCut(std::string_view(bytes_).substr(0, end_), fields_, recordLines_);
}

std::string TextSource::CutLastValue() const {
    if (lastEnded_ || lineNo_ == 0 || pos_ != end_ + 1 || !LastLineCut()) return {};
    return LastValueText(line_);
}

std::string LastValueText(std::string_view line) {
    return core::Cp932ToUtf8(core::CutLineValue(line));
}

TextSource::Rest TextSource::RestOfText() const {
    Rest r;
    if (pos_ >= end_) return r;
    // Where the line ending at `stop` (a line end or end_) begins.
    const auto lineStart = [&](std::size_t stop) {
        const std::size_t nl = stop == 0 ? std::string::npos : bytes_.rfind('\n', stop - 1);
        return nl == std::string::npos || nl < pos_ ? pos_ : nl + 1;
    };
    const auto line = [&](std::size_t from, std::size_t stop) {
        std::string_view l(bytes_.data() + from, stop - from);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        return l;
    };
    const auto* b = bytes_.data();
    const int64_t lines = std::count(b + pos_, b + end_, '\n') + 1;
    const std::size_t last = lineStart(end_);
    if (!LastLineCut()) {
        r.whole = lines;
        r.lastWhole = line(last, end_);
        return r;
    }
    r.cutValue = LastValueText(line(last, end_));
    r.whole = lines - 1;
    if (r.whole > 0) r.lastWhole = line(lineStart(last - 1), last - 1);
    return r;
}

TextSource TextSource::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません: " + path);
    // Read in one piece into the text's own buffer; the size is a hint (a
    // file growing meanwhile is read on to its end).
    std::string bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(bytes.data(), size);
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw core::FileError("ファイルを読めません: " + path);
    if (in) {
        std::ostringstream rest;
        rest << in.rdbuf();
        bytes += rest.str();
    }
    return TextSource(std::move(bytes));
}

bool TextSource::ReadLine() {
    if (pos_ >= end_) {
        line_ = {};
        return false;
    }
    std::size_t lf = bytes_.find('\n', pos_);
    std::size_t stop = lf == std::string::npos || lf > end_ ? end_ : lf;
    std::string_view l(bytes_.data() + pos_, stop - pos_);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line_ = l;
    pos_ = stop + 1;
    ++lineNo_;
    return true;
}

std::string_view TextSource::Bytes(int first, int last) const {
    const std::size_t from = static_cast<std::size_t>(first - 1);
    if (first < 1 || last < first || from >= line_.size()) return {};
    return line_.substr(from, static_cast<std::size_t>(last - first + 1));
}

std::string TextSource::Text(int first, int last) const {
    return core::Cp932ToUtf8(core::TrimBlanks(Bytes(first, last)));
}

std::string TextSource::Where(int first, int last) const {
    return std::to_string(lineNo_) + "行目 " + std::to_string(first) + "-" + std::to_string(last) + "桁";
}

int TextSource::Int(int first, int last, int lo, int hi) const {
    std::string_view field = Bytes(first, last);
    int v = 0;
    try {
        v = core::StrToInt(field);
    } catch (const core::ConversionError&) {
        throw core::ConversionError(Where(first, last) + ": '" + core::PrintableCp932(field) +
                                    "' は整数ではありません。");
    }
    if (v < lo || v > hi)
        throw core::RangeError(Where(first, last) + ": " + std::to_string(v) + " は範囲 " +
                               std::to_string(lo) + "～" + std::to_string(hi) + " の外です。");
    return v;
}

long double TextSource::Float(int first, int last) const {
    std::string_view field = Bytes(first, last);
    long double v = 0;
    if (!core::TryStrToFloat(field, v))
        throw core::ConversionError(Where(first, last) + ": '" + core::PrintableCp932(field) +
                                    "' は数値ではありません。");
    return v;
}

} // namespace importers
