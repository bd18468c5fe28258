// SDF reader: header, channel table, extended comment, the update of old
// versions (answered Yes), and the first bursts whole and by channel. Only
// the suite's own errors may come out of a damaged file.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "core/SDFdata.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::InputPath(".sdf");
    fuzz::WriteInput(path, data, size);
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata d;
    d.SetPrompter(&prompter);
    d.SetProgress(&progress);
    try {
        if (!d.ExecLoadHeader(path)) return 0;
        d.SDFfile = path;
        const int bursts = std::min<int>(d.Iteration + 1, 3);
        for (int i = 0; i < bursts; ++i)
            d.LoadSDFData(i);
        if (d.Nch > 0) {
            std::vector<double> ch(static_cast<std::size_t>(d.NS));
            d.LoadSDFChData(0, static_cast<int16_t>(d.Nch - 1), ch);
        }
    } catch (const core::Error&) {
    }
    return 0;
}
