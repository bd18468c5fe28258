#pragma once
// The commands of the workbook and CADMAS-SURF converters: their rows are
// added at their menu places by the module's Register
// (ModuleContext::Commands), which plugs them. Only the module's own sources
// include this.
#include "core/CommandRegistry.h"

namespace tranbooks::cmd {

inline constexpr core::CommandId sdfExcelX1{"sdfExcelX1"};
inline constexpr core::CommandId CADMASSURFC1{"CADMASSURFC1"};

} // namespace tranbooks::cmd
