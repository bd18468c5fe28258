#pragma once
// The commands of the Nortek importer: their rows are added at their menu
// places by the module's Register (ModuleContext::Commands), which plugs
// them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace nortek::cmd {

inline constexpr core::CommandId ConvertNortekVector{"ConvertNortekVector"};
inline constexpr core::CommandId ConvertNortekVectrino{"ConvertNortekVectrino"};

} // namespace nortek::cmd
