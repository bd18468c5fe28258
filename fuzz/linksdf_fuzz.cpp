// File joining: two hostile SDF or TSD files ordered, checked, mapped and
// joined end to end in time into SDF (or TSD, by the input's first byte),
// every question answered Yes. Only the suite's own errors may come out.
#include "fuzz/SeriesPair.h"

#include "core/Errors.h"
#include "editor/main/LinkSDF/LinkSDF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const fuzz::SeriesPair files = fuzz::WriteSeriesPair(data + 1, size - 1);
    static const std::string outSdf = fuzz::ScratchPath("-joined.sdf"),
                             outTsd = fuzz::ScratchPath("-joined.tsd");
    fuzz::ConverterRig rig;
    auto& [prompter, progress, shared] = rig;
    try {
        if (!fuzz::PairAffordable(files, prompter)) return 0;
        linksdf::TLinkSDF job(shared, prompter, progress);
        job.AddLinkFiles({files.first, files.second});
        linksdf::TLinkSettings s;
        s.SaveAllItems = flags & 2;
        s.TolerancePercent = (flags >> 2) & 15;
        if (!job.AnalyseLinkFiles(s)) return 0;
        bool enable = false;
        if (job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable) !=
            linksdf::TSaveStep::Write)
            return 0;
        // The joined record's size as finally planned (an interval record
        // spans the files' whole time): the bound of the inputs applies to it too.
        const int64_t planned =
            static_cast<int64_t>(std::max(job.Plan.Iteration_New, 1)) *
            std::max<int64_t>(job.Plan.NS_New, 1) *
            static_cast<int64_t>(job.Plan.Channels.size() + job.Plan.BurstChannels.size() + 1);
        if (planned > fuzz::kMaxAnnouncedSamples) return 0;
        job.WriteLinkedFile(flags & 1 ? outTsd : outSdf, "fuzz");
    } catch (const core::Error&) {
    }
    return 0;
}
