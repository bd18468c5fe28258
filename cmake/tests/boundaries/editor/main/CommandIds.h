#pragma once
#include "core/CommandRegistry.h"

namespace quillon::cmd {

inline constexpr core::CommandId Exit1{"Exit1"};
// crosses: the merging module's command, declared here too
inline constexpr core::CommandId Merge{"Merge"};

} // namespace quillon::cmd
