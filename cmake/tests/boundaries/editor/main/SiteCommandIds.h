/*
 * Declares the L1 command id in the quillon::site::cmd namespace.
 */
#pragma once
#include "core/CommandRegistry.h"

namespace quillon::site::cmd {

inline constexpr core::CommandId L1{"L1"};

} // namespace quillon::site::cmd
