#pragma once
// Texts quoted in messages. A field of a damaged file may run for
// megabytes: a message quotes its first kQuotedChars characters, then "…",
// at a cost that follows what is quoted. PrintableCp932 (core/Cp932.h)
// quotes a file's bytes so; PrintableUtf8 a text in memory.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

constexpr std::size_t kQuotedChars = 40;

// Control characters shown as "\xNN" (a NUL ends a message box's text),
// the first kQuotedChars characters, then "…".
std::string PrintableUtf8(std::string_view utf8);

} // namespace core
