// TSD reader: header (comment, start time, counts, channel lists), the
// first burst as a header read shows it (as far as the file holds it), the
// first bursts whole and by channel, with the out-of-range question
// answered Yes. Only the suite's own errors may come out of a damaged file.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "core/SDFdata.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::InputPath(".tsd");
    fuzz::WriteInput(path, data, size);
    core::ScriptedPrompter prompter(core::mrYes);
    core::SDFdata d;
    d.SetPrompter(&prompter);
    try {
        if (!d.ExecLoadHeader(path)) return 0;
        d.SDFfile = path;
        d.LoadFirstBurst();
        const int bursts = std::min<int>(d.Iteration + 1, 3);
        for (int i = 0; i < bursts; ++i)
            d.LoadTSDData(i);
        // The channel read wants a buffer for the whole burst the header
        // claims; a file holds at most a sample for every 2 bytes, so a
        // larger claim reads as a smaller one does (the data ends short),
        // and a buffer for it would only be this target's own allocation.
        if (d.NS <= static_cast<int64_t>(size)) {
            std::vector<double> ch(static_cast<std::size_t>(d.NS));
            d.LoadTSDChData(1, static_cast<int16_t>(std::max(d.Nch - 1, 0)), ch);
        }
    } catch (const core::Error&) {
    }
    return 0;
}
