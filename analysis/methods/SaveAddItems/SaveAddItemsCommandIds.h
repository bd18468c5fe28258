#pragma once
// The commands of the files with added items, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace saveadd::cmd {

inline constexpr core::CommandId SaveAddItemsCmd{"SaveAddItemsCmd"};

} // namespace saveadd::cmd
