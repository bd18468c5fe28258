/*
 * Declares a Merge id in merge::cmd; quillon::cmd declares another.
 */
#pragma once
#include "core/CommandRegistry.h"

namespace merge::cmd {

inline constexpr core::CommandId Merge{"Merge"};

} // namespace merge::cmd
