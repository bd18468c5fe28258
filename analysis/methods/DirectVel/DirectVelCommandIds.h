#pragma once
// The commands of the vector components, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace directvel::cmd {

inline constexpr core::CommandId VectorComponent{"VectorComponent"};

} // namespace directvel::cmd
