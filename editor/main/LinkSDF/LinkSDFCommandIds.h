#pragma once
// The commands of the joining of time-series files: their rows are added at
// their menu places by the module's Register (ModuleContext::Commands), which
// plugs them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace linksdf::cmd {

inline constexpr core::CommandId JoinFiles{"JoinFiles"};

} // namespace linksdf::cmd
