#pragma once
// The commands of the JFE Advantech importer: their rows are added at their
// menu places by the module's Register (ModuleContext::Commands), which plugs
// them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace alec::cmd {

inline constexpr core::CommandId ConvertMdsMkV{"ConvertMdsMkV"};
inline constexpr core::CommandId ConvertCompactWH{"ConvertCompactWH"};
inline constexpr core::CommandId ConvertCompactEM{"ConvertCompactEM"};
inline constexpr core::CommandId ConvertOtherCompact{"ConvertOtherCompact"};
inline constexpr core::CommandId ConvertInfinityWH{"ConvertInfinityWH"};
inline constexpr core::CommandId ConvertInfinityEM{"ConvertInfinityEM"};
inline constexpr core::CommandId ConvertOtherInfinity{"ConvertOtherInfinity"};

} // namespace alec::cmd
