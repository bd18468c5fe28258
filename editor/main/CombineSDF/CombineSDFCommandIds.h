#pragma once
// The commands of the merging of time-series files: their rows are added at
// their menu places by the module's Register (ModuleContext::Commands), which
// plugs them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace combinesdf::cmd {

inline constexpr core::CommandId MergeChannels{"MergeChannels"};

} // namespace combinesdf::cmd
