#pragma once
// The commands of the burst-means template, declared by its Register with
// their menu places (ModuleContext::Commands); only its own sources include
// this.
#include "core/CommandRegistry.h"

namespace burstmeans::cmd {

inline constexpr core::CommandId BurstMeansCmd{"BurstMeansCmd"};

} // namespace burstmeans::cmd
