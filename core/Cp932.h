#pragma once
// CP932 (Shift-JIS) texts of the files <-> UTF-8 texts in memory.
//
// A valid text is written back as it was read, with one exception that the
// files' platform makes too: 398 characters have two codes (NEC row 13, the
// NEC-selected IBM extensions and the IBM extensions overlap each other and
// a few JIS symbols), and they are written back in the platform's canonical
// form (纊 read as ED 40 is written FA 5C).
//
// A byte that is not valid CP932 (a stray lead byte, 0x80, 0xA0, 0xFD-0xFF)
// decodes to one U+FFFD each and is written back as '?': it never merges
// with the byte after it, and the character after it decodes as it stands.
#include <string>
#include <string_view>

namespace core {

std::string Cp932ToUtf8(std::string_view cp932);

// Characters without a CP932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// CP932 bytes quoted in a message: as Cp932ToUtf8, with control bytes (a
// NUL ends a message box's text) and bytes that are not CP932 (a file of
// another encoding) shown as "\xNN".
std::string PrintableCp932(std::string_view cp932);

// True when b starts a double-byte CP932 character.
bool IsCp932LeadByte(unsigned char b);

// The longest prefix of a CP932 text of at most maxBytes bytes that does not
// split a double-byte character.
std::string_view CutCp932(std::string_view cp932, std::size_t maxBytes);

// CP932 byte length of a UTF-8 text.
std::size_t Cp932Length(std::string_view utf8);

} // namespace core
