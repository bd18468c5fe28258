// JFE Advantech raw files on arbitrary contents: identification, then a
// header reader (the first byte chooses it) and, when the header is
// accepted, the conversion to an SDF file with every question answered.
#include "core/SourceReport.h"
#include "editor/importers/Alec/Alec.h"
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string dir = fuzz::ScratchFolder("alec_fuzz");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string file = dir + "/input.RAW";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    {
        importers::TextSource src(text);
        (void)alec::IdentifyJFEInstrument(src);
    }
    const auto reader = static_cast<alec::TAlecReader>(data[0] % 6);
    const bool answerNo = (data[0] / 6) % 2 == 1;
    core::ScriptedPrompter prompter(answerNo ? core::mrNo : core::mrYes);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.isAutoMode = true;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    alec::AlecImporter imp(sdf, prompter);
    imp.Services.Declination = [] { return 7.38; };
    imp.Services.InputValue = [](const std::string&, const std::string&, const std::string&, std::string& v) {
        v = "1.5";
    };
    try {
        if (!imp.LoadHeader(reader, file)) return 0;
        // Keep the written file small: the header decides the burst size.
        long double ns = 0, it = 0;
        if (std::sscanf(imp.Header().EditNS.c_str(), "%Lf", &ns) != 1 || ns > 100000) return 0;
        if (std::sscanf(imp.Header().EditIteration.c_str(), "%Lf", &it) != 1 || ns * it > 1000000) return 0;
        // Whatever the source held, the one wording of its report is made.
        const importers::ImportOutcome outcome = imp.Run();
        (void)core::SourceReportText(outcome.report);
    } catch (const core::Error&) {
    }
    std::remove((dir + "/input.sdf").c_str());
    return 0;
}
