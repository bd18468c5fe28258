#pragma once
// The commands of the converters of the observation services' data: their
// rows are added at their menu places by the module's Register
// (ModuleContext::Commands), which plugs them. Only the module's own sources
// include this.
#include "core/CommandRegistry.h"

namespace servicedata::cmd {

inline constexpr core::CommandId MeteoroData{"MeteoroData"};
inline constexpr core::CommandId MATide{"MATide"};
inline constexpr core::CommandId C2{"C2"};
inline constexpr core::CommandId PortData{"PortData"};
inline constexpr core::CommandId FishingPort1{"FishingPort1"};

} // namespace servicedata::cmd
