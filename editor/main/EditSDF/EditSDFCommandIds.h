#pragma once
// The commands of the SDF editor (the header view, the editor, the
// conversions to SDF and to TSD): their rows are added at their menu places
// by the module's Register (ModuleContext::Commands), which plugs them. Only
// the module's own sources include this.
#include "core/CommandRegistry.h"

namespace editsdf::cmd {

inline constexpr core::CommandId SdfHeaderInfo{"SdfHeaderInfo"};
inline constexpr core::CommandId EditSdf{"EditSdf"};
inline constexpr core::CommandId ConvertAddcDrf{"ConvertAddcDrf"};
inline constexpr core::CommandId ConvertSdfToTsd{"ConvertSdfToTsd"};

} // namespace editsdf::cmd
