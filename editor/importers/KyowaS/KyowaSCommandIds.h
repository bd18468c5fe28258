#pragma once
// The commands of the DL-2 importer: their rows are added at their menu
// places by the module's Register (ModuleContext::Commands), which plugs
// them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace kyowas::cmd {

inline constexpr core::CommandId ConvertKyowaDL2{"ConvertKyowaDL2"};

} // namespace kyowas::cmd
