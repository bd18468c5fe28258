// Fuzz target: any bytes as a source of the "convert to SDF" command (the
// classifier, the ADDC and DRF1 readers, the DRF1 block loop and the header
// rewrite of a short file), run unattended in a private temporary folder.
#include "core/FileReplace.h"
#include "editor/main/BinaryFiles/BinaryFiles.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::ScratchFolder("addc_drf1_fuzz");
    const std::string source = dir + "/input.drf";
    const std::string output = dir + "/input.sdf";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::remove(output.c_str());

    core::SDFdata sdf;
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    binfiles::ConvertToSDF({source}, sdf);
    // The reader on its own, as the converter's first step.
    try {
        core::SDFdata other;
        other.SetPrompter(&prompter);
        binfiles::ReadADDCFile(other, source);
        binfiles::ReadDRF1Header(other, source);
    } catch (const std::exception&) {
    }
    std::remove(output.c_str());
    std::remove(source.c_str());
    return 0;
}
