// Fuzz target: any bytes as a Nortek header file (Vector and Vectrino
// readers, the Vectrino item list and its merge) and as a probe-check file
// (profiles and bed detection), run in a private temporary folder.
#include "core/Errors.h"
#include "editor/importers/Nortek/Nortek.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::ScratchFolder("nortek_fuzz");
    const std::string hdr = dir + "/input.hdr", dat = dir + "/input.dat", pck = dir + "/input.pck";
    for (const std::string& f : {hdr, pck}) {
        std::ofstream out(f, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ofstream(dat, std::ios::binary | std::ios::trunc).put('\n');
    try {
        nortek::ReadVectorHeader(hdr, nortek::TCoordSys::Beam);
    } catch (const core::Error&) {
        // Refused input is reported to the user.
    }
    try {
        std::vector<nortek::VectrinoItem> kept{{"Velx(m/s)", 2, true}};
        nortek::MergeVectrinoItems(kept, nortek::ReadVectrinoHeader(hdr).Items);
    } catch (const core::Error&) {
    }
    try {
        nortek::ReadBedDistance(pck, 160);
        for (const auto& line : nortek::ReadTextLines(hdr))
            nortek::SplitFields(line);
    } catch (const core::Error&) {
    }
    return 0;
}
