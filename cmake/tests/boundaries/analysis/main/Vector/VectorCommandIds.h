#pragma once
// The vector module's commands.
#include "core/CommandRegistry.h"

inline constexpr core::CommandId VectorCmd{"VectorCmd"};
