#include "core/LastLine.h"

#include "core/Blanks.h"

#include <vector>

namespace core {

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

TextEnd EndOfText(std::string_view text, int back) {
    TextEnd e;
    // Everything after an end-of-file mark is not text.
    std::size_t end = text.find('\x1a');
    const bool marked = end != std::string_view::npos;
    if (!marked) end = text.size();
    std::size_t stop = end;
    while (stop > 0 && (IsBlank(text[stop - 1]) || text[stop - 1] == '\r' || text[stop - 1] == '\n'))
        --stop;
    if (stop == 0) return e;
    e.unended = !marked && text.substr(stop, end - stop).find_first_of("\r\n") == std::string_view::npos;
    // Lines end at LF, or at a CR not followed by one.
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
    return e.unended && LastLineCut(e.last, e.above, fields);
}

bool LastLineJudge::Cut(std::string_view line, bool atEnd) {
    const bool byCr = !line.empty() && line.back() == '\r';
    if (byCr) line.remove_suffix(1);
    if (TrimBlanks(line).empty()) return false;
    if (atEnd && !byCr && line.find('\x1a') == std::string_view::npos)
        return LastLineCut(line, above_, fields_);
    above_.assign(line);
    return false;
}

} // namespace core
