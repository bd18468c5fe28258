#pragma once
// The blanks around a field of the suite's texts (TSD lines, instrument
// texts, tables): spaces and tabs. A line's CR and a text's end mark are
// the caller's to leave out.
#include <string_view>

namespace core {

// s without the spaces and tabs at its ends: a view into s.
constexpr std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace core
