#pragma once
// The commands of the calculated items, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace calitems::cmd {

inline constexpr core::CommandId SetCalItemsCmd{"SetCalItemsCmd"};

} // namespace calitems::cmd
