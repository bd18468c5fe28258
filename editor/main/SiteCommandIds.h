#pragma once
// The commands of the site window (one of the main window's own modules):
// their rows are added at their menu places by the module's Register
// (ModuleContext::Commands), which plugs them. Only the module's own sources
// include this.
#include "core/CommandRegistry.h"

namespace quillon::site::cmd {

inline constexpr core::CommandId SiteList{"SiteList"};

} // namespace quillon::site::cmd
