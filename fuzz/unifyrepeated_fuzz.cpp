// Re-measurement pairing: a hostile first and re-measured file paired, the
// shift of their first channels found on burst 0 and both merged burst by
// burst (the extent and the shift range from the input's first byte). Only
// the suite's own errors may come out.
#include "fuzz/SeriesPair.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "editor/main/UnifyRepeatedFL/UnifyRepeated.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const fuzz::SeriesPair files = fuzz::WriteSeriesPair(data + 1, size - 1);
    static const std::string out = fuzz::ScratchPath("-paired.sdf");
    fuzz::ConverterRig rig;
    auto& [prompter, progress, shared] = rig;
    try {
        core::SDFdata h1, h2;
        h1.SetPrompter(&prompter);
        h2.SetPrompter(&prompter);
        if (!fuzz::OpenAffordable(h1, files.first) || !fuzz::OpenAffordable(h2, files.second)) return 0;
        unify::TPairJob job;
        job.files1 = {files.first};
        job.files2 = {files.second};
        job.n1 = h1.Nch;
        job.n2 = h2.Nch;
        for (int c = 0; c < job.n1 + job.n2; ++c) {
            job.outItems.push_back("c" + std::to_string(c));
            job.checked.push_back(((flags >> 2) & 1) == 0 || c % 2 == 0);
        }
        job.compare1 = (flags & 1) && job.n1 > 1 ? 1 : 0;
        job.compare2 = (flags & 2) && job.n2 > 1 ? 1 : 0;
        job.onlyCommon = flags & 8;
        job.lagMaxSeconds = (flags >> 4) * 0.5;
        job.outDir = core::ExtractFileDir(out);
        job.combinedLabel = core::ExtractFileName(out);
        unify::MergeRepeatedFiles(shared, job);
    } catch (const core::Error&) {
    }
    return 0;
}
