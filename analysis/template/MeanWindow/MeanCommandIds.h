#pragma once
// The commands of the mean window, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace meanwindow::cmd {

inline constexpr core::CommandId MeanCmd{"MeanCmd"};

} // namespace meanwindow::cmd
