#pragma once
// The commands of the work over several files, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace batch::cmd {

inline constexpr core::CommandId MultiFileCmd{"MultiFileCmd"};

} // namespace batch::cmd
