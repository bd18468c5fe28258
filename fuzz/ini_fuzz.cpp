// Settings files: parsing, typed look-ups, and writing the text back. What
// the writer writes reads back as it was written; the first write may still
// differ from the input (blanks trimmed, a repeated key dropped, an invalid
// byte written as '?', which can then equal another key).
#include "core/Errors.h"
#include "core/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    core::IniFile ini;
    ini.Parse(text);
    for (const auto& section : ini.Sections()) {
        for (const auto& key : ini.Keys(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
    }
    core::IniFile once;
    once.Parse(ini.ToText());
    const std::string written = once.ToText();
    core::IniFile again;
    again.Parse(written);
    if (again.ToText() != written) std::abort();
    return 0;
}
