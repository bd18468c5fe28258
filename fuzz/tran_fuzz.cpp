// Fuzz target: any bytes as a CADMAS-SURF ".tran" file through the whole
// conversion (reader, header, burst 0), unattended in a private folder.
#include "editor/main/TranAndBooks/TranFile.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::ScratchFolder("tran_fuzz");
    const std::string source = dir + "/data.tran";
    const std::string output = dir + "/trandata.sdf";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    core::SDFdata sdf;
    core::ScriptedPrompter prompter(core::mrOk);
    sdf.SetPrompter(&prompter);
    tranbooks::ConvertTranFile(sdf, source);
    std::remove(output.c_str());
    std::remove(source.c_str());
    return 0;
}
