// CP932 codec: any bytes decode; what decodes is written back so that it
// decodes to the same text, each invalid byte as one '?' that does not merge
// with its neighbour; cutting never splits a double-byte character.
#include "core/Cp932.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = core::Cp932ToUtf8(bytes);
    const std::string back = core::Utf8ToCp932(text);
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\xEF\xBF\xBD") == 0) {
            expected += '?';
            i += 2;
        } else {
            expected += text[i];
        }
    }
    if (core::Cp932ToUtf8(back) != expected) std::abort();

    // The input as UTF-8 (often invalid) encodes without reading past it.
    (void)core::Utf8ToCp932(bytes);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{16}, back.size() / 2}) {
        const std::string_view cut = core::CutCp932(back, n);
        if (cut.size() > n && back.size() > n) std::abort();
        if (back.compare(0, cut.size(), cut) != 0) std::abort();
        // The cut text decodes as the start of the whole text.
        if (cut.size() < back.size() &&
            core::Cp932ToUtf8(back).compare(0, core::Cp932ToUtf8(cut).size(), core::Cp932ToUtf8(cut)) != 0)
            std::abort();
    }
    return 0;
}
