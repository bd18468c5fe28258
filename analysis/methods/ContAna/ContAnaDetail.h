#pragma once
// What the sources of the per-burst analysis share among themselves (not
// included outside this folder): the missing marker, how a value counts as
// missing, the index cast, the note on a source cut short, where a field
// stands, the words of what the statistics file holds.
#include "analysis/methods/ContAna/ContAna.h"
#include "core/TimeUnits.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>

namespace contana::detail {

inline constexpr double kMissing = core::MissingValue;
inline constexpr double kPi = std::numbers::pi;

// At or above the missing limit, or no finite number.
inline bool Missing(double x) {
    return !(x < core::MissingValueLimit) || !std::isfinite(x);
}

inline std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// A file cut short, told with the one message that says what was saved of
// it: its whole bursts were the ones processed. Empty for a whole file.
std::string CutNote(const core::SDFdata& input);

// Where a number field of the dialog stands, as a message names it
// ("「page」の「caption」"); empty for a list.
const char* FieldPlace(ContAna::Field f);

// What the statistics file holds, as its end message says it: `ownText`
// (if any), the table's samples (one per burst analysed), then the output's
// bursts, the older file it replaced and its name.
std::string SavedText(const std::string& ownText, const core::SourceReport& saved);

} // namespace contana::detail
