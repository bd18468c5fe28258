#pragma once
// The commands of saving the shown data, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace saveshown::cmd {

inline constexpr core::CommandId SaveSDF{"SaveSDF"};
inline constexpr core::CommandId SaveTSD{"SaveTSD"};
inline constexpr core::CommandId SaveCSV{"SaveCSV"};
inline constexpr core::CommandId SaveExcel{"SaveExcel"};

} // namespace saveshown::cmd
