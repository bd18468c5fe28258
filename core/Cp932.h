#pragma once
// CP932 (Shift-JIS) texts of the files <-> UTF-8 texts in memory.
//
// Decoding never loses a byte: a byte that is not valid CP932 becomes the
// private-use character U+F700 + byte and encodes back to the same byte, so a
// name read from a file is written back byte for byte.
#include <string>
#include <string_view>

namespace core {

std::string Cp932ToUtf8(std::string_view cp932);

// Characters without a CP932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// True when b starts a double-byte CP932 character.
bool IsCp932LeadByte(unsigned char b);

// The longest prefix of a CP932 text of at most maxBytes bytes that does not
// split a double-byte character.
std::string_view CutCp932(std::string_view cp932, std::size_t maxBytes);

// CP932 byte length of a UTF-8 text.
std::size_t Cp932Length(std::string_view utf8);

} // namespace core
