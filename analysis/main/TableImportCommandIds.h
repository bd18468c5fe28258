#pragma once
// The commands of the table importer (the open submenu), declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace tableimport::cmd {

inline constexpr core::CommandId CSVTimeLoad{"CSVTimeLoad"};
inline constexpr core::CommandId TableLoadComma{"TableLoadComma"};
inline constexpr core::CommandId TableLoadSpace{"TableLoadSpace"};
inline constexpr core::CommandId TableLoadTab{"TableLoadTab"};

} // namespace tableimport::cmd
