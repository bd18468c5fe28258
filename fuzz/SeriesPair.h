#pragma once
// What the converter targets share: one input holding one or two series
// files (SDF or TSD, by their first bytes), cut at the first "@@@@", written
// to scratch files the converters open by name, and a bound on the work a
// header may ask of them.
#include "fuzz/FuzzInput.h"

#include "core/SDFdata.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

// "TSD" texts start "Time Series Data"; anything else is taken for SDF.
inline std::string SeriesExt(std::string_view bytes) {
    return bytes.substr(0, 16) == "Time Series Data" ? ".tsd" : ".sdf";
}

struct SeriesPair {
    std::string first, second;
};

// Writes the one or two files of the input; the second is the first again
// when the input holds one.
inline SeriesPair WriteSeriesPair(const uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto cut = all.find("@@@@");
    const std::string_view a = all.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? a : all.substr(cut + 4);
    static const std::string paths[4] = {ScratchPath("-1.sdf"), ScratchPath("-1.tsd"), ScratchPath("-2.sdf"),
                                         ScratchPath("-2.tsd")};
    SeriesPair p;
    p.first = paths[SeriesExt(a) == ".tsd" ? 1 : 0];
    p.second = paths[SeriesExt(b) == ".tsd" ? 3 : 2];
    WriteInput(p.first, reinterpret_cast<const uint8_t*>(a.data()), a.size());
    WriteInput(p.second, reinterpret_cast<const uint8_t*>(b.data()), b.size());
    return p;
}

// Work a header announces, in samples (bursts × samples × channels).
inline int64_t AnnouncedSamples(const core::SDFdata& d) {
    return static_cast<int64_t>(d.Iteration > 0 ? d.Iteration : 1) * (d.NS > 0 ? d.NS : 1) *
           (d.Nch + d.Nch2 > 0 ? d.Nch + d.Nch2 : 1);
}

// Files that announce more than this are left to the readers' own targets:
// here the converters' handling of what they read is under test, not the
// size of a header's claims.
constexpr int64_t kMaxAnnouncedSamples = int64_t{1} << 21;

// Reads the header of `path` into d (the prompter answering Yes); false
// when it cannot be read or announces more work than the bound.
inline bool OpenAffordable(core::SDFdata& d, const std::string& path) {
    if (!d.ExecLoadHeader(path)) return false;
    d.SDFfile = path;
    return AnnouncedSamples(d) <= kMaxAnnouncedSamples;
}

// Both files of the pair read and within the bound.
inline bool PairAffordable(const SeriesPair& files, core::Prompter& prompter) {
    for (const std::string& f : {files.first, files.second}) {
        core::SDFdata h;
        h.SetPrompter(&prompter);
        if (!OpenAffordable(h, f)) return false;
    }
    return true;
}

// What a converter runs with: every question answered Yes, progress
// without a window, and the shared series object it writes through.
struct ConverterRig {
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
    core::SDFdata shared;
    ConverterRig() {
        shared.SetPrompter(&prompter);
        shared.SetProgress(&progress);
    }
};

} // namespace fuzz
