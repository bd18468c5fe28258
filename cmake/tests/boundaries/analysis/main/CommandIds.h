#pragma once
// The main window's own commands.
#include "core/CommandRegistry.h"

inline constexpr core::CommandId Open{"Open"};
