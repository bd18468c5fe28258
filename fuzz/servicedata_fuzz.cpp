// Data-service converters (JMA weather and tide, JODC coastal weather,
// NOWPHAS, fishing-port waves) on arbitrary file contents. The first byte
// chooses the converter (and for NOWPHAS whether minutes come by name).
#include "editor/main/ServiceData/ServiceData.h"
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string dir = fuzz::ScratchFolder("servicedata_fuzz");
    const uint8_t which = data[0] % 6;
    const std::string file = dir + (which == 5 ? "/h301e.txt" : "/input.txt");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    servicedata::TServiceContext ctx{prompter, progress, {}, {}, true};
    ctx.InputBox = [](const std::string&, const std::string&, const std::string&) {
        return std::string("12.5");
    };
    ctx.YesNoCancelInput = [](const std::string&, const std::string&, std::string&) {
        return static_cast<int>(core::mrNo);
    };
    core::SDFdata sdf;
    try {
        switch (which) {
        case 0:
            servicedata::ConvertJMAWeatherData(file, sdf, ctx);
            break;
        case 1:
            servicedata::ConvertJMATideData(file, sdf, ctx);
            break;
        case 2:
            servicedata::ConvertJODCCoastalWeather(file, sdf, ctx);
            break;
        case 3:
            servicedata::ConvertFishingPortWaveData(file, sdf, ctx);
            break;
        default:
            servicedata::ConvertNowphasData(file, sdf, ctx);
            break;
        }
    } catch (const core::Error&) {
        // Reported to the user by the caller; not a finding.
    }
    std::remove(file.c_str());
    return 0;
}
