#include "core/Cp932.h"

#include "core/QuotedText.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <stdexcept>

namespace core {
namespace {

constexpr char32_t kReplacement = 0xFFFD; // one for each byte that is not CP932

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much of in as possible; returns false at the first byte
    // sequence that does not convert, leaving in/inLeft at it.
    bool Convert(const char*& in, std::size_t& inLeft, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[4096];
        while (inLeft > 0) {
            char* o = buf;
            std::size_t oLeft = sizeof buf;
            char* i = const_cast<char*>(in);
            std::size_t r = iconv(cd_, &i, &inLeft, &o, &oLeft);
            in = i;
            out.append(buf, static_cast<std::size_t>(o - buf));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                return false;
            }
        }
        return true;
    }

  private:
    iconv_t cd_;
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 sequence starting at s; 1 for a stray byte or a
// sequence cut short, so that the bytes after it are read on their own.
std::size_t Utf8SeqLength(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    return n;
}

std::mutex gMutex; // iconv descriptors keep state; the converters are shared

} // namespace

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::string_view CutCp932(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    std::size_t i = 0;
    while (i < maxBytes) {
        std::size_t w = IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        if (i + w > maxBytes) break;
        i += w;
    }
    return s.substr(0, i);
}

namespace {

void AppendHexByte(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
}

// A byte that does not decode becomes U+FFFD, or "\xNN" when escaped.
std::string DecodeCp932(std::string_view in, bool escapeInvalid) {
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    // Plain ASCII needs no conversion (the usual case for numbers and names).
    bool ascii = true;
    for (unsigned char c : in)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(in);

    static Converter conv("UTF-8", "CP932");
    std::lock_guard lock(gMutex);
    const char* p = in.data();
    std::size_t left = in.size();
    while (left > 0) {
        if (conv.Convert(p, left, out)) break;
        if (escapeInvalid)
            AppendHexByte(out, static_cast<unsigned char>(*p));
        else
            AppendUtf8(out, kReplacement);
        ++p;
        --left;
    }
    return out;
}

} // namespace

std::string Cp932ToUtf8(std::string_view in) {
    return DecodeCp932(in, false);
}

std::string PrintableCp932(std::string_view whole) {
    // The quoted characters first: nothing past them is looked at.
    std::size_t quoted = 0;
    for (std::size_t n = 0; quoted < whole.size() && n < kQuotedChars; ++n)
        quoted +=
            IsCp932LeadByte(static_cast<unsigned char>(whole[quoted])) && quoted + 1 < whole.size() ? 2 : 1;
    const std::string_view in = whole.substr(0, quoted);
    std::string out;
    std::size_t run = 0; // start of the run of text bytes
    for (std::size_t i = 0; i <= in.size(); ++i) {
        const bool end = i == in.size();
        const unsigned char c = end ? 0 : static_cast<unsigned char>(in[i]);
        // A double-byte character's second byte is never a control byte, so
        // a control byte always ends a run between characters.
        if (!end && c >= 0x20 && c != 0x7F) continue;
        out += DecodeCp932(in.substr(run, i - run), true);
        if (!end) AppendHexByte(out, c);
        run = i + 1;
    }
    if (in.size() < whole.size()) out += "…";
    return out;
}

std::string PrintableUtf8(std::string_view in) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t n = 0; i < in.size() && n < kQuotedChars; ++n) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendHexByte(out, c);
            ++i;
            continue;
        }
        const std::size_t w = Utf8SeqLength(in.substr(i));
        out.append(in.substr(i, w));
        i += w;
    }
    if (i < in.size()) out += "…";
    return out;
}

std::string Utf8ToCp932(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    static Converter conv("CP932", "UTF-8");
    std::lock_guard lock(gMutex);
    std::size_t pos = 0;
    while (pos < in.size()) {
        // Copy runs of ASCII directly; convert the rest one character at a time
        // so that an unconvertible character becomes one '?'.
        unsigned char c = static_cast<unsigned char>(in[pos]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        std::size_t n = Utf8SeqLength(in.substr(pos));
        std::string_view seq = in.substr(pos, n);
        const char* p = seq.data();
        std::size_t left = seq.size();
        std::string piece;
        if (conv.Convert(p, left, piece))
            out += piece;
        else
            out += '?';
        pos += n;
    }
    return out;
}

std::size_t Cp932Length(std::string_view utf8) {
    return Utf8ToCp932(utf8).size();
}

} // namespace core
