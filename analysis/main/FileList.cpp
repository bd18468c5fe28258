/*
 * Orders the files chosen together for display and keeps the Open submenu's recent-file list,
 * without widgets. SortLoadedFiles asks a StartTimeReader for each file's start time,
 * exchange-sorts the readable ones by the parsed sort answer, reports progress, and appends the
 * unreadable ones at the end. AssignRecentFile and RecentFileCaption keep the recent list newest
 * first and caption its entries.
 */
#include "analysis/main/FileList.h"

#include "analysis/main/Settings.h"
#include "core/FileReplace.h"
#include "core/Progress.h"
#include "core/TimeUnits.h"

#include <utility>

namespace velmora {

// Accepts only spaces around an optional '+' and one to three digits, so " +42 " gives 42, while
// "256", "1000", "-1" or a lone "+" give none.
std::optional<int> ParseSortAnswer(const std::string& text) {
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    // b is not npos here, so e is not npos either, and e - b + 1 is the trimmed length.
    const std::string t = text.substr(b, e - b + 1);
    std::size_t i = 0;
    if (t[0] == '+') i = 1;
    // At most three digits keeps v within 999, so the sum cannot overflow before the 255 check.
    if (i >= t.size() || t.size() - i > 3) return std::nullopt;
    int v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    if (v > 255) return std::nullopt;
    return v;
}

namespace {
// UTF-8 text as UTF-16 code units (invalid bytes pass as themselves).
std::u16string ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        std::size_t len = 1;
        // A lead byte without enough bytes after it falls through with len 1 and is pushed as its
        // own value.
        if (c >= 0xF0 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        }
        // Code points above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, which gives 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// Paths compare as 16-bit code units (case-sensitive, whole path), which
// differs from UTF-8 byte order above the surrogate range.
bool PathGreater(const std::string& a, const std::string& b) {
    return ToUtf16(a) > ToUtf16(b);
}
} // namespace

TSortedFiles SortLoadedFiles(const std::vector<std::string>& chosen, int answer,
                             const StartTimeReader& startTimeOf, core::ProgressSink& progress) {
    progress.Reset("ファイルの並べ替え中");
    struct Entry {
        std::string path;
        double start;
    };
    std::vector<Entry> readable;
    TSortedFiles out;
    for (const std::string& p : chosen) {
        if (auto t = startTimeOf(p))
            readable.push_back({p, *t});
        else
            out.Unreadable.push_back(p);
    }
    const std::size_t N = readable.size();
    // The bar takes N-1 steps; with N = 5 it shows 25, 50, 75 and 100. With N at most 1 the loop
    // is skipped, so N-1 is never zero in the division.
    for (std::size_t n = 0; n + 1 < N; ++n) {
        progress.BarPosition(
            static_cast<int>(core::RoundToInteger((n + 1) * 100.0L / static_cast<long double>(N - 1))));
        // Each pass leaves the smallest remaining key at n. Only strict comparisons swap, so equal
        // keys stop the exchange.
        for (std::size_t o = n + 1; o < N; ++o) {
            bool swap = false;
            if (answer == soStartTime)
                swap = readable[o].start < readable[n].start;
            else if (answer == soFileName)
                swap = PathGreater(readable[n].path, readable[o].path);
            if (swap) std::swap(readable[n], readable[o]);
        }
    }
    progress.Hide();
    for (Entry& e : readable)
        out.Files.push_back(std::move(e.path));
    // Unreadable files are also copied to the end of Files in their chosen order, and they stay
    // listed in Unreadable.
    out.Files.insert(out.Files.end(), out.Unreadable.begin(), out.Unreadable.end());
    return out;
}

bool AssignRecentFile(std::vector<std::string>& list, const std::string& file) {
    if (!list.empty() && list.front() == file) return false;
    // A path that is already further down is removed, so a path appears once; the list is then cut
    // back to MaxListedFiles entries.
    std::erase(list, file);
    list.insert(list.begin(), file);
    if (list.size() > static_cast<std::size_t>(MaxListedFiles)) list.resize(MaxListedFiles);
    return true;
}

std::string RecentFileCaption(int i, const std::string& path) {
    // The '&' marks the digit as the menu accelerator: i = 3 and "/data/a.sdf" give "&3:a.sdf".
    return "&" + std::to_string(i) + ":" + core::ExtractFileName(path);
}

} // namespace velmora
