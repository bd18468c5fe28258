#include "core/TsdLastValue.h"

#include "core/Blanks.h"
#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A text read as the beginning of a number: a sign, digits, a point and
// digits, an exponent's letter, sign and digits, each part possibly not
// there (yet).
struct NumberStart {
    bool valid = false; // the text is the beginning of a number
    bool negative = false;
    std::string_view integer, fraction, expDigits;
    bool point = false, exponent = false;
    char letter = 'E', expSign = 0;
    // A number as written whole: "1.", "1E" or "-" are only its start.
    bool Whole() const {
        return (!integer.empty() || !fraction.empty()) && (!point || !fraction.empty()) &&
               (!exponent || !expDigits.empty());
    }
};

NumberStart ReadStart(std::string_view t) {
    NumberStart n;
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        return t.substr(from, i - from);
    };
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) n.negative = t[i++] == '-';
    n.integer = digits();
    if (i < t.size() && t[i] == '.') {
        n.point = true;
        ++i;
        n.fraction = digits();
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        if (n.integer.empty() && n.fraction.empty()) return n;
        n.exponent = true;
        n.letter = t[i++];
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) n.expSign = t[i++];
        n.expDigits = digits();
    }
    n.valid = i == t.size();
    return n;
}

long double DigitsValue(std::string_view d) {
    long double v = 0;
    for (const char c : d)
        v = v * 10 + (c - '0');
    return v;
}

// The unit of the 7th significant digit of x.
long double SeventhDigit(long double x) {
    x = std::fabs(x);
    if (x == 0 || !std::isfinite(x)) return 0;
    return std::pow(10.0L, std::floor(std::log10(x)) - 6);
}

// The sample the block reader stores for a number text (halves to even);
// none for a text that is no number or lies out of the 16-bit range.
std::optional<long> RawOf(std::string_view t, long double a, long double b) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const std::string s(t);
    long double x = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
    const long double r = std::nearbyint((x - b) / a);
    if (!(r >= -32768 && r <= 32767)) return std::nullopt;
    return static_cast<long>(r);
}

// How a writer writes a value.
using Writer = std::function<std::string(long double)>;

// The form of the same field of the line above: its digits after the
// point, or its exponent (letter, sign, digits) after a one-digit mantissa.
std::optional<Writer> FormAbove(std::string_view above) {
    const NumberStart n = ReadStart(TrimBlanks(above));
    if (!n.valid || !n.Whole()) return std::nullopt;
    if (n.exponent) {
        if (n.integer.size() != 1) return std::nullopt;
        const int fraction = static_cast<int>(n.fraction.size());
        const char letter = n.letter;
        const bool plus = n.expSign == '+';
        const std::size_t width = n.expDigits.size();
        return Writer([=](long double x) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.*Le", fraction, x);
            std::string s(buf);
            const std::size_t e = s.find('e');
            if (e == std::string::npos) return s;
            const int exponent = std::atoi(s.c_str() + e + 1);
            s.resize(e);
            s += letter;
            if (exponent < 0)
                s += '-';
            else if (plus)
                s += '+';
            std::string d = std::to_string(std::abs(exponent));
            if (d.size() < width) d.insert(0, width - d.size(), '0');
            return s + d;
        });
    }
    const int fraction = n.point ? static_cast<int>(n.fraction.size()) : 0;
    return Writer([fraction](long double x) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.*Lf", fraction, x);
        return std::string(buf);
    });
}

// Whether a value `write` gives some raw value other than `raw0` (none:
// every raw value counts) goes on from `t`, its start being `n`.
bool GoesOn(std::string_view t, const NumberStart& n, const Writer& write, long double a, long double b,
            std::optional<long> raw0) {
    const long double most = (32768 * std::fabs(a) + std::fabs(b)) * 1.001L + 1e-30L;
    // The magnitudes of the numbers whose text begins with t, as intervals
    // (the exponent decides where the mantissa's digits stand).
    std::vector<std::pair<long double, long double>> mags;
    if (n.exponent) {
        const long double m = DigitsValue(n.integer) +
                              DigitsValue(n.fraction) * std::pow(10.0L, -static_cast<int>(n.fraction.size()));
        for (int e = -60; e <= 60; ++e) {
            if (n.expSign == '-' && e >= 0) continue;
            if (n.expSign != '-' && e < 0) continue;
            const long double v = m * std::pow(10.0L, e);
            mags.push_back({v, v});
        }
    } else if (n.integer.empty() && !n.point) {
        mags.push_back({0, most});
    } else if (n.integer.size() + n.fraction.size() <= 40) {
        const long double unit = std::pow(10.0L, -static_cast<int>(n.fraction.size()));
        const long double lo = DigitsValue(n.integer) + DigitsValue(n.fraction) * unit;
        for (int k = -60; k <= 60; ++k) {
            const long double scale = std::pow(10.0L, k);
            if (lo * scale > most) break;
            mags.push_back({lo * scale, (lo + unit) * scale});
        }
    }
    // The header gives the scale to 7 digits: the values written may lie
    // off the ones worked out from it by about half a unit of the 7th.
    const long double perRaw = 0.5L * SeventhDigit(a) + 1.2e-7L * std::fabs(a);
    const long double fixed = 0.5L * SeventhDigit(b) + 1.2e-7L * std::fabs(b);
    std::vector<bool> tried(65536, false);
    const auto extends = [&](long r) {
        auto done = tried[static_cast<std::size_t>(r + 32768)];
        if (done) return false;
        done = true;
        // The writer's text of the raw value: with its scale as the header
        // gives it, the text's last digit may differ from the one written,
        // but never so much that another raw value reads from it.
        const std::string s = write(r * a + b);
        if (s.size() <= t.size() || s.compare(0, t.size(), t) != 0) return false;
        // What a longer text reads as: the same sample does no harm.
        const std::optional<long> read = RawOf(s, a, b);
        return !read || !raw0 || *read != *raw0;
    };
    for (const auto& [lo, hi] : mags) {
        const long double vlo = n.negative ? -hi : lo, vhi = n.negative ? -lo : hi;
        const long double slack = 1e-6L * std::max(std::fabs(vlo), std::fabs(vhi)) + 32768 * perRaw + fixed;
        long double r1 = (vlo - slack - b) / a, r2 = (vhi + slack - b) / a;
        if (r1 > r2) std::swap(r1, r2);
        r1 = std::max(std::ceil(r1), -32768.0L);
        r2 = std::min(std::floor(r2), 32767.0L);
        if (!(r1 <= r2)) continue;
        const long first = static_cast<long>(r1), last = static_cast<long>(r2);
        // Inside an interval every value's text goes on from t: a few of
        // them, from both ends and between, tell it.
        if (last - first < 24) {
            for (long r = first; r <= last; ++r)
                if (extends(r)) return true;
            continue;
        }
        for (long k = 0; k < 8; ++k)
            if (extends(first + k) || extends(last - k) || extends(first + (last - first) * (k + 1) / 9))
                return true;
    }
    return false;
}

} // namespace

bool TsdWritersText(std::string_view field, float a, float b) {
    const std::string_view t = TrimBlanks(field);
    if (t.empty() || t == "=") return true;
    const NumberStart n = ReadStart(t);
    if (!n.valid || !n.Whole() || n.letter != 'E' || n.expSign == '+') return false;
    if (!n.fraction.empty() && n.fraction.back() == '0') return false;
    const std::string s(t);
    long double x = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(x) || a == 0) return false;
    const long double r = std::nearbyint((x - b) / static_cast<long double>(a));
    if (!(r >= -32768 && r <= 32767)) return false;
    const long double v = r * a + b;
    const std::string w = FormatGeneral(v, 7);
    if (w == s) return true;
    // The header gives the scale to 7 digits: the last digit written may
    // differ from the one worked out, the form not.
    return (w.find('E') == std::string::npos) == !n.exponent && n.integer.size() + n.fraction.size() <= 8 &&
           std::fabs(x - v) <= SeventhDigit(v) * 1.01L;
}

bool TsdValueMayGoOn(std::string_view value, float a, float b, std::string_view above, bool writers) {
    const std::string_view t = TrimBlanks(value);
    if (t.empty()) return true; // cut right after the separator
    if (t == "=") return false;
    const NumberStart n = ReadStart(t);
    if (!n.valid) return false; // no number: refused as it is
    if (!n.Whole()) return true;
    if (!(std::isfinite(a) && std::isfinite(b)) || a == 0) return false;
    // The sample the value reads as.
    const std::optional<long> raw0 = RawOf(t, a, b);
    const Writer suite = [](long double x) { return FormatGeneral(x, 7); };
    if (writers && GoesOn(t, n, suite, a, b, raw0)) return true;
    const std::optional<Writer> form = FormAbove(above);
    return form && GoesOn(t, n, *form, a, b, raw0);
}

} // namespace core
