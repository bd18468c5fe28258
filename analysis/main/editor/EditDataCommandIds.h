#pragma once
// The commands of the data editor and the search, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace editdata::cmd {

inline constexpr core::CommandId EditDataCmd{"EditDataCmd"};
inline constexpr core::CommandId SearchCmd{"SearchCmd"};
inline constexpr core::CommandId ReplaceCmd{"ReplaceCmd"};
inline constexpr core::CommandId PopupEditData{"PopupEditData"};

} // namespace editdata::cmd
