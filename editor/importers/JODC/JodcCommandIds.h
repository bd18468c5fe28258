#pragma once
// The commands of the JODC current-meter importer: their rows are added at
// their menu places by the module's Register (ModuleContext::Commands), which
// plugs them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace jodc::cmd {

inline constexpr core::CommandId ConvertJodcCurrentMeter{"ConvertJodcCurrentMeter"};

} // namespace jodc::cmd
