#pragma once
// The text of a rich-text (RTF) file, for the news pane: paragraphs and
// tabs kept, formatting dropped. Bytes written as \'xx are CP932 (a
// double-byte character is two such escapes); \uN gives the character N.
#include <string>
#include <string_view>

namespace quillon {

// UTF-8 text with "\n" line ends.
std::string RtfToText(std::string_view rtf);

} // namespace quillon
