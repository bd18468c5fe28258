// Vector conversion on any bytes: the input is the header file, the data
// file (.dat) and the sensor file (.sen), separated by NUL bytes, converted
// into SDF as the importer does. Only the suite's own errors may come out,
// and memory follows the data present, not the header's counts.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "editor/importers/Nortek/NortekConvert.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string hdr = fuzz::ScratchPath(".hdr"), dat = fuzz::ScratchPath(".dat"),
                             sen = fuzz::ScratchPath(".sen"), sdf = fuzz::ScratchPath(".sdf");
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::string_view part[3];
    std::size_t from = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t end = k < 2 ? all.find('\0', from) : std::string_view::npos;
        part[k] =
            from <= all.size() ? all.substr(from, end == std::string_view::npos ? end : end - from) : "";
        from = end == std::string_view::npos ? all.size() + 1 : end + 1;
    }
    const std::string* files[3] = {&hdr, &dat, &sen};
    for (int k = 0; k < 3; ++k)
        fuzz::WriteInput(*files[k], reinterpret_cast<const uint8_t*>(part[k].data()), part[k].size());
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata out;
    out.SetPrompter(&prompter);
    out.SetProgress(&progress);
    out.isAutoMode = true;
    try {
        nortek::VectorImporter imp(out, prompter);
        imp.Declination = [] { return 7.5; };
        imp.LoadHeader(hdr);
        imp.Options.SignalStrength = imp.Options.SNR = (size & 1) != 0;
        imp.Options.CorrThresholdOn = (size & 2) != 0;
        (void)imp.Next();
    } catch (const core::Error&) {
    }
    return 0;
}
