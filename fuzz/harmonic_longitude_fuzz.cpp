// Longitude read from a file's comment (CP932 decoded as the header reader
// does): any text gives a number or a conversion error, never a read past
// the text.
#include "analysis/methods/HarmonicAna/HarmonicResults.h"
#include "core/Cp932.h"
#include "core/Errors.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string comment =
        core::Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        (void)harmonic::LongitudeText(harmonic::ParseLongitude(comment));
    } catch (const core::Error&) {
    }
    (void)harmonic::LongitudeFromField(comment);
    return 0;
}
