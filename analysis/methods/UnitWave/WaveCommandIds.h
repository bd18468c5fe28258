#pragma once
// The commands of the wave dialog, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace unitwave::cmd {

inline constexpr core::CommandId WaveDataCmd{"WaveDataCmd"};

} // namespace unitwave::cmd
