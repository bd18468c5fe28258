#pragma once
// The commands of the JFE Advantech importer: their rows are added at their
// menu places by the module's Register (ModuleContext::Commands), which plugs
// them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace alec::cmd {

inline constexpr core::CommandId MDSMkV1{"MDSMkV1"};
inline constexpr core::CommandId CompactWH{"CompactWH"};
inline constexpr core::CommandId CompactEMC1{"CompactEMC1"};
inline constexpr core::CommandId CompactCLWL1{"CompactCLWL1"};
inline constexpr core::CommandId InfinityWHK1{"InfinityWHK1"};
inline constexpr core::CommandId InfinityI1{"InfinityI1"};
inline constexpr core::CommandId InfinityCLWJ1{"InfinityCLWJ1"};

} // namespace alec::cmd
