#include "core/LastLine.h"

#include "core/Blanks.h"
#include "core/Errors.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace core {

std::string UnplacedLastLineText(const std::string& cutAt, bool day, int64_t lineNo, bool done) {
    return std::to_string(lineNo) + "行目（ファイルの最後の行）は" + cutAt + "切れていて、" +
           (day ? "何日の値か" : "この行の値がいつのものか") + "分からないため、" +
           (day ? "この日の値は" : "この行は") + (done ? "保存していません" : "保存しません") + "（その前の" +
           (day ? "日" : "行") + (done ? "までを変換しました" : "までを変換します") + "）。\n" +
           kWholeOnceLineEndAdded;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view RightTrimmed(std::string_view s) {
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The fields of a delimited line, split as `above` is: at commas, tabs or
// semicolons when it holds one, else at runs of blanks.
std::vector<std::string_view> Fields(std::string_view line, bool bySeparators) {
    std::vector<std::string_view> f;
    if (bySeparators) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t sep = line.find_first_of(",\t;", from);
            f.push_back(TrimBlanks(
                line.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from)));
            if (sep == std::string_view::npos) break;
            from = sep + 1;
        }
        return f;
    }
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start) f.push_back(line.substr(start, i - start));
    }
    return f;
}

// The form of a value: the digits after its point and after its exponent's
// letter (and sign); -1 where it has none.
struct Form {
    int fraction = -1;
    int exponent = -1;
};

Form FormOf(std::string_view v) {
    Form f;
    std::size_t i = 0;
    while (i < v.size() && v[i] != '.' && v[i] != 'e' && v[i] != 'E')
        ++i;
    if (i < v.size() && v[i] == '.') {
        f.fraction = 0;
        for (++i; i < v.size() && IsDigit(v[i]); ++i)
            ++f.fraction;
    }
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        f.exponent = 0;
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        for (; i < v.size() && IsDigit(v[i]); ++i)
            ++f.exponent;
    }
    return f;
}

// A number with digits: its form tells a cut; other texts (names, times)
// only by being there.
bool HasDigit(std::string_view v) {
    for (const char c : v)
        if (IsDigit(c)) return true;
    return false;
}

} // namespace

std::string_view NextLine(std::string_view text, std::size_t& pos) {
    const std::size_t from = std::min(pos, text.size());
    std::size_t at = from;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r')
        ++at;
    const std::string_view line = text.substr(from, at - from);
    if (at < text.size()) at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    pos = at;
    return line;
}

void LineCounter::Add(std::string_view block) {
    if (marked_) return;
    for (const char c : block) {
        switch (c) {
        case '\n':
            if (!crBefore_) ++ends_;
            crBefore_ = false;
            break;
        case '\r':
            ++ends_;
            crBefore_ = true;
            break;
        case '\x1a':
            marked_ = true;
            return;
        case ' ':
        case '\t':
            crBefore_ = false;
            break;
        default:
            crBefore_ = false;
            lines_ = ends_ + 1;
        }
    }
}

bool IsBlankText(std::string_view s) {
    for (const char c : s)
        if (!IsBlank(c)) return false;
    return true;
}

bool LastLineCut(std::string_view last, std::string_view above, LineFields fields) {
    last = RightTrimmed(last);
    above = RightTrimmed(above);
    if (TrimBlanks(above).empty()) return true;
    if (fields == LineFields::FixedColumns) return last.size() < above.size();
    const bool bySeparators = above.find_first_of(",\t;") != std::string_view::npos;
    const std::vector<std::string_view> a = Fields(above, bySeparators), l = Fields(last, bySeparators);
    if (l.size() < a.size()) return true;
    // Only the last value can be cut inside: every other one is followed by
    // its separator.
    const std::size_t k = l.size() - 1;
    if (k >= a.size()) return false;
    if (l[k].empty()) return !a[k].empty();
    if (!HasDigit(a[k])) return false;
    const Form fa = FormOf(a[k]), fl = FormOf(l[k]);
    return fl.fraction < fa.fraction || fl.exponent < fa.exponent || !HasDigit(l[k]);
}

bool LastLineDoubtful(std::string_view last, std::string_view above, LineFields fields, bool blankAfter) {
    last = RightTrimmed(last);
    above = RightTrimmed(above);
    if (TrimBlanks(above).empty()) return true;
    // Numbers set to the right of their columns: a line as long as the one
    // above ends at its last column.
    if (fields == LineFields::FixedColumns) return last.size() < above.size();
    const bool bySeparators = above.find_first_of(",\t;") != std::string_view::npos;
    const std::vector<std::string_view> a = Fields(above, bySeparators), l = Fields(last, bySeparators);
    if (l.size() < a.size()) return true;
    // Every value but the last is followed by its separator.
    const std::size_t k = l.size() - 1;
    if (l[k].empty()) return k >= a.size() || !a[k].empty();
    if (blankAfter) return false;
    if (k >= a.size() || !HasDigit(l[k])) return true;
    // A form that closes the value: an exponent of as many digits as the
    // one above, or without one as many digits after the point.
    const Form fa = FormOf(a[k]), fl = FormOf(l[k]);
    if (fa.exponent > 0) return fl.exponent != fa.exponent;
    return fa.fraction <= 0 || fl.exponent >= 0 || fl.fraction != fa.fraction;
}

bool ClosedByRange(std::string_view value, std::string_view above, long double lo, long double hi) {
    value = TrimBlanks(value);
    above = TrimBlanks(above);
    const auto integer = [](std::string_view v) {
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
        return !v.empty() && v.size() <= 18 && std::all_of(v.begin(), v.end(), IsDigit);
    };
    if (!integer(value) || !integer(above)) return false;
    // Digits of a number padded with zeros go on whatever its value.
    std::string_view digits = value;
    if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
    std::string_view aboveDigits = above;
    if (aboveDigits.front() == '-' || aboveDigits.front() == '+') aboveDigits.remove_prefix(1);
    if (aboveDigits.size() > 1 && aboveDigits.front() == '0') return false;
    long double x = 0;
    for (const char c : digits)
        x = x * 10 + (c - '0');
    const bool negative = value.front() == '-';
    // A longer number: x·10ᵏ + d, d of k digits; the nearest to zero is x·10.
    if (x == 0) return true;
    const long double nearest = x * 10;
    return negative ? -nearest < lo : nearest > hi;
}

bool ClosedByNames(std::string_view value, const std::vector<std::string_view>& names) {
    value = TrimBlanks(value);
    if (value.empty()) return false;
    for (const std::string_view n : names)
        if (n.size() > value.size() && n.substr(0, value.size()) == value) return false;
    return true;
}

TextEnd EndOfText(std::string_view text, int back) {
    TextEnd e;
    // Everything after an end-of-file mark is not text.
    std::size_t end = text.find('\x1a');
    const bool marked = end != std::string_view::npos;
    if (!marked) end = text.size();
    std::size_t stop = end;
    while (stop > 0 && (IsBlank(text[stop - 1]) || text[stop - 1] == '\r' || text[stop - 1] == '\n'))
        --stop;
    e.contentEnd = stop;
    if (stop == 0) return e;
    const std::string_view after = text.substr(stop, end - stop);
    e.unended = !marked && after.find_first_of("\r\n") == std::string_view::npos;
    e.blankAfter = !after.empty() && IsBlank(after.front());
    // Lines end at LF, CR LF or CR alone.
    const auto lineStart = [&](std::size_t at) {
        while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r')
            --at;
        return at;
    };
    const auto lineEnd = [&](std::size_t start) {
        std::size_t at = start;
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
        return at;
    };
    e.lastStart = lineStart(stop);
    e.last = text.substr(e.lastStart, stop - e.lastStart);
    // Blank lines are of no kind: they are passed over.
    std::size_t start = e.lastStart;
    for (int k = 0; k < back;) {
        if (start == 0) return e;
        start = lineStart(start - 1);
        if (!TrimBlanks(text.substr(start, lineEnd(start) - start)).empty()) ++k;
    }
    e.above = text.substr(start, lineEnd(start) - start);
    return e;
}

bool TextEndsCut(std::string_view text, LineFields fields, int back) {
    const TextEnd e = EndOfText(text, back);
    return e.unended && LastLineDoubtful(e.last, e.above, fields, e.blankAfter);
}

TextLineReader::TextLineReader(std::istream& in, LineFields fields, int recordLines)
    : in_(in), fields_(fields), recordLines_(static_cast<std::size_t>(std::max(recordLines, 1))),
      buf_(std::size_t{1} << 16) {}

bool TextLineReader::Fill() {
    if (done_ || !in_) return false;
    in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    got_ = static_cast<std::size_t>(std::max<std::streamsize>(in_.gcount(), 0));
    at_ = 0;
    return got_ > 0;
}

std::string TooLongLineText(int64_t lineNo) {
    return std::to_string(lineNo) + "行目が長すぎます（1行は" + std::to_string(kLongestTextLine) +
           "バイトまでです）。";
}

namespace {

// A line longer than the longest, from its start to its line end.
struct LongLine {
    int64_t start = 0, end = 0;
    bool content = false; // content past its first kLongestTextLine bytes
};

std::size_t ReadAt(std::istream& in, int64_t at, char* to, std::size_t n) {
    in.clear();
    in.seekg(at);
    in.read(to, static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
}

// The lines of the stream longer than the longest, and where its text ends
// (past an end-of-file mark: nothing after one is text). Blocks are
// searched for line ends at the speed of a search for a byte; a long
// line's bytes past the longest are then looked over for content.
std::vector<LongLine> LongLines(std::istream& in, int64_t& textEnd) {
    std::vector<LongLine> lines;
    std::vector<char> block(std::size_t{1} << 16);
    int64_t pos = 0, lineStart = 0;
    const auto note = [&](int64_t end) {
        if (end - lineStart > static_cast<int64_t>(kLongestTextLine)) lines.push_back({lineStart, end});
    };
    for (;;) {
        const std::size_t got = ReadAt(in, pos, block.data(), block.size());
        if (got == 0) {
            note(pos);
            textEnd = pos;
            break;
        }
        const char* b = block.data();
        const auto* mark = static_cast<const char*>(std::memchr(b, '\x1a', got));
        const std::size_t n = mark ? static_cast<std::size_t>(mark - b) : got;
        const auto* lf = static_cast<const char*>(std::memchr(b, '\n', n));
        const auto* cr = static_cast<const char*>(std::memchr(b, '\r', n));
        if (lf || cr) {
            // The line going on into the block ends at its first line end;
            // those after it are shorter than a block.
            note(pos + (std::min(lf ? lf : b + n, cr ? cr : b + n) - b));
            lf = static_cast<const char*>(::memrchr(b, '\n', n));
            cr = static_cast<const char*>(::memrchr(b, '\r', n));
            lineStart = pos + (std::max(lf ? lf : b, cr ? cr : b) - b) + 1;
        }
        pos += static_cast<int64_t>(n);
        if (mark) {
            ++pos; // the mark is kept: it ends the text for every reader
            note(pos - 1);
            textEnd = pos;
            break;
        }
        if (n < block.size()) {
            note(pos);
            textEnd = pos;
            break;
        }
    }
    for (LongLine& l : lines) {
        for (int64_t at = l.start + static_cast<int64_t>(kLongestTextLine); at < l.end && !l.content;) {
            const std::size_t got = ReadAt(
                in, at, block.data(),
                static_cast<std::size_t>(std::min<int64_t>(l.end - at, static_cast<int64_t>(block.size()))));
            if (got == 0) break;
            l.content = !IsBlankText(std::string_view(block.data(), got));
            at += static_cast<int64_t>(got);
        }
    }
    return lines;
}

} // namespace

HeldText ReadTextFileLeavingOut(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError("ファイルを開けません: " + path);
    int64_t textEnd = 0;
    const std::vector<LongLine> lines = LongLines(in, textEnd);
    if (in.bad()) throw FileError("ファイルを読めません: " + path);
    // What is held: the text without the long lines' bytes past the longest
    // (blanks, of a line without content there) or in place of a line with
    // content there, one kLeftOutLine byte.
    int64_t size = textEnd;
    for (const LongLine& l : lines)
        size -= l.content ? l.end - l.start - 1 : l.end - l.start - static_cast<int64_t>(kLongestTextLine);
    HeldText t;
    t.bytes.resize(static_cast<std::size_t>(std::max<int64_t>(size, 0)));
    std::size_t held = 0;
    int64_t from = 0;
    const auto copy = [&](int64_t to) {
        if (to <= from) return;
        const auto n =
            static_cast<std::size_t>(std::min<int64_t>(to - from, size - static_cast<int64_t>(held)));
        held += ReadAt(in, from, t.bytes.data() + held, n);
    };
    for (const LongLine& l : lines) {
        if (l.content) {
            copy(l.start);
            t.leftOut.push_back(held);
            if (held < t.bytes.size()) t.bytes[held++] = kLeftOutLine;
        } else {
            copy(l.start + static_cast<int64_t>(kLongestTextLine));
        }
        from = l.end;
    }
    copy(textEnd);
    if (in.bad()) throw FileError("ファイルを読めません: " + path);
    t.bytes.resize(held);
    return t;
}

std::string ReadTextFile(const std::string& path) {
    HeldText t = ReadTextFileLeavingOut(path);
    if (!t.leftOut.empty()) {
        const std::string_view before = std::string_view(t.bytes).substr(0, t.leftOut.front());
        int64_t lineNo = 1;
        for (std::size_t pos = 0; pos < before.size(); ++lineNo)
            (void)NextLine(before, pos);
        throw FormatError(NamingFile(TooLongLineText(lineNo), path));
    }
    return std::move(t.bytes);
}

bool TextLineReader::Raw(Ahead& a) {
    a.text.clear();
    a.ended = false;
    a.tooLong = false;
    bool any = false;
    while (!done_) {
        if (at_ == got_ && !Fill()) {
            done_ = true;
            break;
        }
        if (crBefore_) {
            crBefore_ = false;
            if (buf_[at_] == '\n') {
                ++at_;
                ++consumed_;
                continue;
            }
        }
        const char* b = buf_.data() + at_;
        const char* e = buf_.data() + got_;
        const char* p = b;
        while (p < e && *p != '\n' && *p != '\r' && *p != '\x1a')
            ++p;
        // A line past the longest is held no further: its start tells it.
        const std::size_t room = kLongestTextLine - std::min(a.text.size(), kLongestTextLine);
        const std::size_t n = static_cast<std::size_t>(p - b);
        if (n > room) a.tooLong = true;
        a.text.append(b, std::min(n, room));
        any = true;
        at_ += static_cast<std::size_t>(p - b);
        consumed_ += p - b;
        if (p == e) continue;
        ++at_;
        ++consumed_;
        // An end-of-file mark ends the text and the value before it.
        if (*p == '\x1a') done_ = true;
        crBefore_ = *p == '\r';
        a.ended = true;
        return true;
    }
    return any && !a.text.empty();
}

bool TextLineReader::Next(std::string& line) {
    doubtful_ = false;
    tooLong_ = false;
    // Read ahead to the line with content after the next one, so that the
    // last one is known as such.
    while (contentAhead_ < 2) {
        Ahead a;
        if (!Raw(a)) break;
        a.content = !IsBlankText(a.text);
        if (a.content) ++contentAhead_;
        ahead_.push_back(std::move(a));
    }
    if (contentAhead_ == 0) {
        ahead_.clear(); // blank lines after the last line with content
        return false;
    }
    Ahead f = std::move(ahead_.front());
    ahead_.pop_front();
    line = std::move(f.text);
    tooLong_ = f.tooLong;
    ++lineNo_;
    if (!f.content) return true;
    if (--contentAhead_ == 0) {
        // The last line with content: blanks after its last value are none
        // of its data.
        ahead_.clear();
        std::size_t stop = line.size();
        while (stop > 0 && IsBlank(line[stop - 1]))
            --stop;
        const bool blankAfter = stop < line.size();
        line.resize(stop);
        if (!f.ended)
            doubtful_ =
                LastLineDoubtful(line, above_.size() < recordLines_ ? std::string_view() : above_.front(),
                                 fields_, blankAfter);
    }
    above_.push_back(line);
    if (above_.size() > recordLines_) above_.pop_front();
    return true;
}

} // namespace core
