#pragma once
// The commands of the statistics per period, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace monthlyana::cmd {

inline constexpr core::CommandId MonthlyAnaCmd{"MonthlyAnaCmd"};

} // namespace monthlyana::cmd
