#pragma once
// The commands of the statistics window, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace statwin::cmd {

inline constexpr core::CommandId BasicStat{"BasicStat"};
inline constexpr core::CommandId WaveProcessCmd{"WaveProcessCmd"};
inline constexpr core::CommandId ProbabilityCmd{"ProbabilityCmd"};

} // namespace statwin::cmd
