#pragma once
// The ids of the main window's own commands, one per row it adds in
// CommandTable.cpp, in menu order; handlers are plugged by these names, so
// a misspelt id does not compile. A module's commands are declared in its
// own folder (<Name>CommandIds.h), included only by its own sources.
#include "core/CommandRegistry.h"

namespace quillon::cmd {

inline constexpr core::CommandId Exit1{"Exit1"};
inline constexpr core::CommandId ADCPA1{"ADCPA1"};
inline constexpr core::CommandId Contents1{"Contents1"};
inline constexpr core::CommandId Q1{"Q1"};
inline constexpr core::CommandId V2{"V2"};
inline constexpr core::CommandId F1{"F1"};
inline constexpr core::CommandId SDFS1{"SDFS1"};
inline constexpr core::CommandId D1{"D1"};
inline constexpr core::CommandId T3{"T3"};
inline constexpr core::CommandId I2{"I2"};
inline constexpr core::CommandId T5{"T5"};
inline constexpr core::CommandId P2{"P2"};
inline constexpr core::CommandId V1{"V1"};
inline constexpr core::CommandId H1{"H1"};

} // namespace quillon::cmd
