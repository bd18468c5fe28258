#pragma once
// Length-prefixed texts of the binary files: an unsigned 16-bit byte count,
// then the bytes (CP932, not converted here).
#include <istream>
#include <ostream>
#include <string>

namespace core {

// Reads a count n and n bytes; the text ends at its first NUL byte.
// Raises FileError when the stream ends early.
void ReadShortAnsiString(std::istream& in, std::string& s);
// Raises RangeError for a text over 65535 bytes.
void WriteShortAnsiString(std::ostream& out, const std::string& s);

} // namespace core
