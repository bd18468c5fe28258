#pragma once
// The commands of the vertical profile, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace showprofile::cmd {

inline constexpr core::CommandId ShowProfileCmd{"ShowProfileCmd"};

} // namespace showprofile::cmd
