/*
 * Holds a file's bytes and hands out its lines one at a time, cutting fields by byte column and
 * only then decoding them from CP932 to UTF-8. The constructor measures the end of content once.
 * ReadLine moves pos_ and lineNo_ up to that end and sets line_, which Bytes, Text, Int and Float
 * all read. JudgeLastLineBy has to come before the last line is read, because ReadLine judges that
 * line with the layout set at that moment. RestOfText counts the lines left without moving the
 * position.
 */
#include "editor/importers/TextSource.h"

#include "core/Blanks.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"

#include <algorithm>

namespace importers {

TextSource::TextSource(std::string bytes) : bytes_(std::move(bytes)) {
    // Blank lines and an end-of-file mark after the last content line fall past end_, so ReadLine
    // never yields them.
    const core::TextEnd e = core::EndOfText(bytes_);
    end_ = e.contentEnd;
    lastEnded_ = !e.unended;
    blankAfter_ = e.blankAfter;
}

void TextSource::JudgeLastLineBy(core::LineFields fields, int recordLines) {
    fields_ = fields;
    // A zero or negative count is taken as 1.
    recordLines_ = std::max(recordLines, 1);
}

bool TextSource::LastLineCut() const {
    // A last line that has a line end after it is never judged cut.
    if (lastEnded_) return false;
    return core::TextEndsCut(bytes_, fields_, recordLines_);
}

std::string TextSource::CutLastValue() const {
    if (!doubtfulLast_) return {};
    return LastValueText(line_);
}

std::string LastValueText(std::string_view line) {
    return core::PrintableCp932(core::CutLineValue(line));
}

TextSource::Rest TextSource::RestOfText() const {
    Rest r;
    if (pos_ >= end_) return r;
    const std::string_view text(bytes_.data(), end_);
    core::LineCounter lines;
    lines.Add(text.substr(pos_));
    const core::TextEnd e = core::EndOfText(text.substr(pos_));
    if (!LastLineCut()) {
        r.whole = lines.Lines();
        r.lastWhole = e.last;
        return r;
    }
    // The doubtful value is stored missing, its line kept.
    r.cutValue = LastValueText(e.last);
    r.cutLine = lineNo_ + lines.Lines();
    r.whole = lines.Lines();
    r.lastWhole = e.last;
    return r;
}

TextSource TextSource::FromFile(const std::string& path) {
    return TextSource(core::ReadTextFile(path));
}

TextSource TextSource::LeavingOutLongLines(const std::string& path) {
    core::HeldText held = core::ReadTextFileLeavingOut(path);
    TextSource src(std::move(held.bytes));
    src.leftOut_ = std::move(held.leftOut);
    src.path_ = path;
    return src;
}

bool TextSource::ReadLine() {
    if (pos_ >= end_) {
        line_ = {};
        return false;
    }
    const std::size_t start = pos_;
    line_ = core::NextLine(std::string_view(bytes_.data(), end_), pos_);
    ++lineNo_;
    // start is the byte offset where the line began. binary_search needs leftOut_ in ascending
    // order.
    if (std::binary_search(leftOut_.begin(), leftOut_.end(), start))
        throw core::FormatError(core::NamingFile(core::TooLongLineText(lineNo_), path_));
    // Only the final line can be doubtful; every earlier line clears the flag.
    doubtfulLast_ = !lastEnded_ && pos_ >= end_ && LastLineCut();
    return true;
}

std::string_view TextSource::Bytes(int first, int last) const {
    const std::size_t from = static_cast<std::size_t>(first - 1);
    // Columns count from 1, and a line shorter than `first` gives nothing. On "ABC", Bytes(2,5)
    // gives from=1, and substr keeps "BC".
    if (first < 1 || last < first || from >= line_.size()) return {};
    // Columns a doubtful last line ends inside may have been cut while
    // written: they hold nothing for sure.
    if (CutInside(last)) return {};
    return line_.substr(from, static_cast<std::size_t>(last - first + 1));
}

std::string TextSource::Text(int first, int last) const {
    return core::Cp932ToUtf8(core::TrimBlanks(Bytes(first, last)));
}

std::string TextSource::Where(int first, int last) const {
    // For example, "12行目 5-8桁".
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
