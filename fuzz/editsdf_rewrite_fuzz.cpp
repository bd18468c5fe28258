// SDF editor: the rewrite of a hostile SDF or TSD file into SDF or TSD,
// onto another file or onto itself, with channel, range and step choices
// taken from the input's first byte. Only the suite's own errors may come out.
#include "fuzz/SeriesPair.h"

#include "core/Errors.h"
#include "editor/main/EditSDF/EditSDF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const fuzz::SeriesPair files = fuzz::WriteSeriesPair(data + 1, size - 1);
    static const std::string outSdf = fuzz::ScratchPath("-out.sdf"), outTsd = fuzz::ScratchPath("-out.tsd");
    fuzz::ConverterRig rig;
    auto& [prompter, progress, d] = rig;
    try {
        if (!fuzz::OpenAffordable(d, files.first)) return 0;
        editsdf::TEditRequest r;
        r.Source = files.first;
        r.Output = (flags & 3) == 0 ? outSdf : (flags & 3) == 1 ? outTsd : files.first;
        r.Comment = "fuzz";
        r.IntervalEntries = editsdf::IntervalEntries(d);
        r.BurstEntries = editsdf::BurstEntries(d);
        if ((flags & 4) && r.IntervalEntries.size() > 1) r.IntervalEntries.erase(r.IntervalEntries.begin());
        if (flags & 8) r.BurstEntries.clear();
        const editsdf::TRange range = editsdf::RangeOf(d);
        r.First = range.Count > 0 ? (flags >> 4) % range.Count : 0;
        r.Last = range.Count - 1;
        r.DataStep = 1 + ((flags >> 6) & 1);
        r.BurstStep = 1 + (flags >> 7);
        if (!editsdf::WriteEditedFile(d, r)) return 0;
        // What was written reads back.
        core::SDFdata back;
        back.SetPrompter(&prompter);
        if (back.ExecLoadHeader(r.Output)) {
            back.SDFfile = r.Output;
            back.LoadBlockData(0);
        }
    } catch (const core::Error&) {
    }
    return 0;
}
