/*
 * Formats long doubles as general-notation text and turns trimmed user or file text into int or
 * long double. Trim and DropTrailingZeros serve these. Each parser comes in two forms: a Def/Try
 * form that returns a fallback or false, and a form that raises ConversionError quoting the
 * untrimmed text through PrintableUtf8.
 */
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/QuotedText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace core {
namespace {

// Every byte up to and including the space counts as blank, so tabs, line ends and other control
// bytes are trimmed too.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Only a text with a decimal point loses zeros, so "100" stays whole while "1.500" becomes "1.5"
// and "2.000" becomes "2".
void DropTrailingZeros(std::string& mantissa) {
    auto dot = mantissa.find('.');
    if (dot == std::string::npos) return;
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
}

} // namespace

std::string FormatGeneral(long double value, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";
    if (digits < 1) digits = 1;
    if (digits > 18) digits = 18;

    // Round to the significant digits once; the decimal exponent of the
    // rounded value decides between fixed and scientific notation.
    char buf[64];
    // For example, 123456789 with 7 digits prints as "1.234568e+08", giving exponent 8, which is
    // not below 7, so the result is "1.234568E08"; 12.5 gives exponent 1 and is printed fixed with
    // 5 decimals, "12.50000", then trimmed to "12.5".
    std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, value);
    std::string s(buf);
    auto e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, e);

    if (exponent >= -4 && exponent < digits) {
        int decimals = digits - 1 - exponent;
        std::snprintf(buf, sizeof buf, "%.*Lf", decimals < 0 ? 0 : decimals, value);
        std::string fixed(buf);
        DropTrailingZeros(fixed);
        // A negative value whose fixed rendering rounds to zero would read "-0"; it is shown as
        // "0".
        if (fixed == "-0") fixed = "0";
        return fixed;
    }
    DropTrailingZeros(mantissa);
    std::string out = mantissa + "E";
    if (exponent < 0) out += '-';
    int ae = exponent < 0 ? -exponent : exponent;
    // The exponent always has at least two digits, so 1e-5 becomes "1E-05".
    if (ae < 10) out += '0';
    out += std::to_string(ae);
    return out;
}

int StrToIntDef(std::string_view text, int fallback) {
    std::string_view t = Trim(text);
    // from_chars takes no leading '+', so one is stripped first; an empty or partly numeric text,
    // or one out of int range, gives the fallback.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return fallback;
    return v;
}

int StrToInt(std::string_view text) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        throw ConversionError("'" + PrintableUtf8(text) + "' は整数ではありません。");
    return v;
}

bool TryStrToFloat(std::string_view text, long double& out) {
    std::string t(Trim(text));
    if (t.empty()) return false;
    // strtold accepts hex and "inf"/"nan"; the files of the suite never hold those.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return false;
    char* end = nullptr;
    errno = 0;
    long double v = std::strtold(t.c_str(), &end);
    // A text that strtold does not consume fully, or whose value is out of range, is rejected
    // rather than clamped.
    if (end != t.c_str() + t.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

long double StrToFloat(std::string_view text) {
    long double v = 0;
    if (!TryStrToFloat(text, v))
        throw ConversionError("'" + PrintableUtf8(text) + "' は数値ではありません。");
    return v;
}

} // namespace core
