#pragma once
// The commands of the harmonic analysis, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace harmonic::cmd {

inline constexpr core::CommandId HarmonicAnaCmd{"HarmonicAnaCmd"};

} // namespace harmonic::cmd
