// Fuzz target: any bytes as a Wave Hunter file of each generation (the name
// chooses the reader): header, burst scan with every restart accepted, and
// the conversion of the bursts found, run unattended in a private folder.
#include "core/Errors.h"
#include "core/SourceReport.h"
#include "editor/importers/WaveHunter/WaveHunter.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::ScratchFolder("wavehunter_fuzz");
    for (const char* name : {"/fuzzM.H10", "/fuzz.K02", "/fuzzM.H00", "/fuzz.K10", "/WHfuzz.H00"}) {
        const std::string source = dir + name;
        {
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        core::SDFdata sdf;
        core::ScriptedPrompter prompter(core::mrYes);
        core::NullProgress progress;
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
        sdf.isAutoMode = true;
        wavehunter::WaveHunterImporter imp(sdf, prompter);
        try {
            // The skip time is taken at its default, which is always accepted.
            if (imp.LoadHeader(source, [](core::TDateTime d) {
                    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss", d);
                }) == wavehunter::LoadResult::Loaded) {
                // Whatever the source held, the one wording of its report is made.
                const importers::ImportOutcome outcome = imp.Next();
                (void)core::SourceReportText(outcome.report);
            }
        } catch (const core::Error&) {
            // Refused input is reported to the user; nothing more to check.
        }
        std::remove(imp.OutputFile.c_str());
        std::remove(source.c_str());
    }
    return 0;
}
