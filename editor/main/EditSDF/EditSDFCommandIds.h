#pragma once
// The commands of the SDF editor (the header view, the editor, the
// conversions to SDF and to TSD): their rows are added at their menu places
// by the module's Register (ModuleContext::Commands), which plugs them. Only
// the module's own sources include this.
#include "core/CommandRegistry.h"

namespace editsdf::cmd {

inline constexpr core::CommandId SDFH1{"SDFH1"};
inline constexpr core::CommandId SDFE2{"SDFE2"};
inline constexpr core::CommandId ADDCDRF1{"ADDCDRF1"};
inline constexpr core::CommandId SDFTSDT1{"SDFTSDT1"};

} // namespace editsdf::cmd
