#pragma once
// The commands of the merging of re-measured files: their rows are added at
// their menu places by the module's Register (ModuleContext::Commands), which
// plugs them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace unify::cmd {

inline constexpr core::CommandId PairRepeated{"PairRepeated"};

} // namespace unify::cmd
