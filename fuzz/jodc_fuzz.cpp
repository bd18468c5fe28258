// JODC current-meter importer: header scan and conversion of one file into
// the time-series object, in every output form. Only the suite's own errors
// may come out of a damaged file.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "editor/importers/JODC/Jodc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    jodc::CodeTables tables;
    tables.organizations = {{1, "org"}};
    tables.dataTypes = {{"WT", "Water temperature", "Temp"}};
    try {
        const jodc::Header h = jodc::ReadHeaderText(text, tables, 1);
        jodc::Options o;
        o.qcFlags = size % 2 == 1;
        o.eastNorth = size % 3 != 0;
        core::SDFdata sdf;
        jodc::ConvertText(text, "fuzz.txt", h, o, sdf);
    } catch (const core::Error&) {
    }
    return 0;
}
