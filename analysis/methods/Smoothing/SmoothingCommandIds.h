#pragma once
// The commands of the smoothing window, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace smoothing::cmd {

inline constexpr core::CommandId SmoothingCmd{"SmoothingCmd"};
inline constexpr core::CommandId TrendCmd{"TrendCmd"};
inline constexpr core::CommandId RegressionCmd{"RegressionCmd"};
inline constexpr core::CommandId DifferentialCmd{"DifferentialCmd"};
inline constexpr core::CommandId OutlierCmd{"OutlierCmd"};

} // namespace smoothing::cmd
