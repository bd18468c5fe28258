/*
 * Declares the Probe command id in the probe::cmd namespace.
 */
#pragma once
#include "core/CommandRegistry.h"

namespace probe::cmd {

inline constexpr core::CommandId Probe{"Probe"};

} // namespace probe::cmd
