#pragma once
// The commands of the per-burst analysis, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace contana::cmd {

inline constexpr core::CommandId ContAnaCmd{"ContAnaCmd"};

} // namespace contana::cmd
