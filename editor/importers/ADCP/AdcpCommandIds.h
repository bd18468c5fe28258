#pragma once
// The commands of the ADCP table importer: their rows are added at their menu
// places by the module's Register (ModuleContext::Commands), which plugs
// them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace adcp::cmd {

inline constexpr core::CommandId ConvertAdcpTable{"ConvertAdcpTable"};

} // namespace adcp::cmd
