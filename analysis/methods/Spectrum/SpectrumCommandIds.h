#pragma once
// The commands of the spectrum window, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace spectrum::cmd {

inline constexpr core::CommandId SpectrumCmd{"SpectrumCmd"};
inline constexpr core::CommandId CorrelationCmd{"CorrelationCmd"};

} // namespace spectrum::cmd
