#pragma once
// The commands of the vector display, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace vectordisp::cmd {

inline constexpr core::CommandId VectorDisplay{"VectorDisplay"};

} // namespace vectordisp::cmd
