// Channel merging: two hostile SDF or TSD files checked against each other
// and merged on the first file's time base into SDF (or TSD, by the input's
// first byte). Only the suite's own errors may come out.
#include "fuzz/SeriesPair.h"

#include "core/Errors.h"
#include "editor/main/CombineSDF/CombineSDF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const fuzz::SeriesPair files = fuzz::WriteSeriesPair(data + 1, size - 1);
    static const std::string outSdf = fuzz::ScratchPath("-merged.sdf"),
                             outTsd = fuzz::ScratchPath("-merged.tsd");
    fuzz::ConverterRig rig;
    auto& [prompter, progress, shared] = rig;
    try {
        if (!fuzz::PairAffordable(files, prompter)) return 0;
        combinesdf::TCombineSDF job(shared, prompter, progress);
        job.IgnoreTime = flags & 2;
        job.CheckCombineFile({files.first, files.second});
        if (job.NumLoadFile() == 0) return 0;
        std::vector<combinesdf::TChannel> items, burstItems;
        for (const combinesdf::TListed& l : job.Files())
            for (std::size_t c = 0; c < l.Channels.size(); ++c)
                (static_cast<int>(c) < l.Nch ? items : burstItems).push_back(l.Channels[c]);
        if (job.TooManyItems(items.size() + burstItems.size())) return 0;
        const double allowance = ((flags >> 2) & 7) / 7.0;
        job.WriteCombinedFile(flags & 1 ? outTsd : outSdf, "fuzz", items, burstItems, allowance);
    } catch (const core::Error&) {
    }
    return 0;
}
