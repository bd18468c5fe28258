// Kyowa DL-2 importer: header loader and the whole conversion into an SDF
// file, with the answers an unattended run gives. Only the suite's own
// errors may come out of a damaged file.
#include "core/SourceReport.h"
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "editor/importers/KyowaS/KyowaS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::InputPath(".txt");
    static const std::string output = fuzz::ScratchPath(".sdf"); // where the importer writes
    fuzz::WriteInput(path, data, size);
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    kyowas::KyowaSImporter importer(sdf, prompter);
    importer.Declination = [] { return 7.38; };
    try {
        importer.LoadHeader(path);
        // Whatever the source held, the one wording of its report is made.
        const importers::ImportOutcome outcome = importer.Next();
        (void)core::SourceReportText(outcome.report);
    } catch (const core::Error&) {
    }
    return 0;
}
