#pragma once
// The commands of the workbook and CADMAS-SURF converters: their rows are
// added at their menu places by the module's Register
// (ModuleContext::Commands), which plugs them. Only the module's own sources
// include this.
#include "core/CommandRegistry.h"

namespace tranbooks::cmd {

inline constexpr core::CommandId ConvertSdfToExcel{"ConvertSdfToExcel"};
inline constexpr core::CommandId ConvertCadmasSurf{"ConvertCadmasSurf"};

} // namespace tranbooks::cmd
