#pragma once
// Zero-crossing settings record. Several analysis windows each keep a copy;
// the main window stores them in the analysis-parameter file under these
// field names.
#include <cstdint>

namespace numerics {

struct TWaveProcessing {
    bool ZeroUp = false;       // true: zero-up-cross; false: zero-down-cross
    std::uint8_t SortItem = 0; // ranking key: 0 height, 1 crest amplitude, 2 rms
    std::uint8_t PeakKind = 0; // 0 highest/lowest sample, 1 extremes next to the inner crossing
    bool SetZeroLevel = false; // true: ZeroLevel given; false: the caller puts the mean there
    double ZeroLevel = 0;
    bool HmaxOption = false; // maximum wave must be unimodal

    bool operator==(const TWaveProcessing&) const = default;
};

} // namespace numerics
