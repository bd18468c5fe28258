#include "editor/main/RtfText.h"

#include "core/Cp932.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace quillon {
namespace {

// Groups whose contents are not text of the document.
bool IsSkippedDestination(std::string_view word) {
    // A match marks the current group skipped, and its subgroups inherit the mark through the
    // state copy.
    static constexpr std::string_view kSkip[] = {
        "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",     "header",    "footer",
        "headerl",   "headerr",           "footerl",    "footerr",   "object",   "themedata", "latentstyles",
        "listtable", "listoverridetable", "rsidtbl",    "generator", "xmlnstbl", "datastore", "filetbl",
        "revtbl"};
    for (auto s : kSkip)
        if (word == s) return true;
    return false;
}

// Encodes cp in one to four bytes by range; e.g. 0x3042 takes the three-byte branch: E3, 81, 82.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A result of -1 makes the \' escape treat its digits as broken.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copied on '{' and popped on '}', so a change inside a group is undone when the group ends.
struct TState {
    bool skip = false;
    int uc = 1; // fallback characters that follow \uN
};

class TRtfReader {
  public:
    explicit TRtfReader(std::string_view rtf) : in_(rtf) {}

    std::string Run() {
        // The bottom state is never popped, so a surplus '}' is ignored rather than emptying the
        // stack.
        std::vector<TState> stack{TState{}};
        while (pos_ < in_.size()) {
            char c = in_[pos_++];
            if (c == '{') {
                stack.push_back(stack.back());
                // "{\*\dest ...}": an optional destination that a reader may skip.
                if (in_.substr(pos_).starts_with("\\*")) stack.back().skip = true;
            } else if (c == '}') {
                if (stack.size() > 1) stack.pop_back();
            } else if (c == '\\') {
                ControlWord(stack.back());
            } else if (c == '\r' || c == '\n') {
                // Line breaks of the RTF source are not text.
            } else if (!stack.back().skip) {
                if (pendingSkip_ > 0) {
                    --pendingSkip_;
                    continue;
                }
                bytes_ += c;
            }
        }
        // Decodes bytes still buffered when the input ends.
        Flush();
        return out_;
    }

  private:
    // The buffer is decoded as one run; flushing between the two bytes of a double-byte character
    // would split it.
    void Flush() {
        if (bytes_.empty()) return;
        out_ += core::Cp932ToUtf8(bytes_);
        bytes_.clear();
    }

    // Pending bytes are decoded first so that the output keeps source order.
    void Text(std::string_view utf8, const TState& st) {
        if (st.skip) return;
        Flush();
        out_ += utf8;
    }

    // Entered with pos_ just past a backslash. A non-letter is a one-character control symbol.
    // Letters form a control word with an optional signed number and one optional space delimiter.
    void ControlWord(TState& st) {
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
            case '\'': {
                // Each digit is bounds-checked before it is read; e.g. "\'8" at the end of the
                // input gives lo = -1.
                int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
                int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    // A broken escape: drop its digits rather than show them.
                    if (hi >= 0) ++pos_;
                    return;
                }
                pos_ += 2;
                // The digits are consumed even in a skipped group, so they never show up as text.
                if (st.skip) return;
                if (pendingSkip_ > 0) {
                    --pendingSkip_;
                    return;
                }
                // e.g. \'82 gives 8 * 16 + 2 = 130, stored as a raw byte.
                bytes_ += static_cast<char>(hi * 16 + lo);
                return;
            }
            case '\\':
            case '{':
            case '}':
                // Escaped braces and backslashes go into the byte buffer as literal characters,
                // not into the group stack.
                if (!st.skip) bytes_ += c;
                return;
            case '~':
                Text(" ", st);
                return;
            case '_':
                Text("-", st);
                return;
            // Usually '{' has already set skip for "{\*"; this also covers \* found elsewhere in a
            // group.
            case '*':
                st.skip = true;
                return;
            case '\r':
            case '\n':
                Text("\n", st);
                return; // "\<newline>" is \par
            default:
                return; // \- and other symbols
            }
        }
        std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])))
            ++pos_;
        std::string_view word = in_.substr(start, pos_ - start);
        bool hasParam = false;
        long param = 0;
        std::size_t numStart = pos_;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])))
                ++pos_;
            param = std::strtol(std::string(in_.substr(numStart, pos_ - numStart)).c_str(), nullptr, 10);
            hasParam = true;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_; // the delimiter belongs to the word

        if (IsSkippedDestination(word)) {
            st.skip = true;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            Text("\n", st);
        } else if (word == "tab") {
            Text("\t", st);
        } else if (word == "uc" && hasParam) {
            st.uc = static_cast<int>(param);
        } else if (word == "u" && hasParam) {
            if (!st.skip) {
                Flush();
                // A negative parameter is a signed 16-bit value: -3913 + 65536 = 61623.
                AppendUtf8(out_, static_cast<unsigned long>(param < 0 ? param + 65536 : param));
                pendingSkip_ = st.uc;
            }
            // Returns before the reset below so that the fallback count just set survives.
            return;
        } else if (word == "emdash") {
            Text("—", st);
        } else if (word == "endash") {
            Text("–", st);
        } else if (word == "bullet") {
            Text("•", st);
        } else if (word == "lquote" || word == "rquote") {
            Text("'", st);
        } else if (word == "ldblquote" || word == "rdblquote") {
            Text("\"", st);
        }
        // Any other control word, known or not, cancels fallback characters still expected.
        pendingSkip_ = 0;
    }

    // A view of the caller's text; RtfToText creates and runs the reader within one expression.
    std::string_view in_;
    std::size_t pos_ = 0;
    std::string out_;
    std::string bytes_;   // CP932 bytes not yet decoded
    int pendingSkip_ = 0; // fallback characters of the last \uN still to drop
};

} // namespace

// Each call uses a fresh reader, so calls share no state.
std::string RtfToText(std::string_view rtf) {
    return TRtfReader(rtf).Run();
}

} // namespace quillon
