#pragma once
// The commands of the Wave Hunter importer: their rows are added at their
// menu places by the module's Register (ModuleContext::Commands), which plugs
// them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace wavehunter::cmd {

inline constexpr core::CommandId ConvertWaveHunter{"ConvertWaveHunter"};

} // namespace wavehunter::cmd
