#pragma once
// The commands of the table importer (Excel and text files; one of the main
// window's own modules): their rows are added at their menu places by the
// module's Register (ModuleContext::Commands), which plugs them. Only the
// module's own sources include this.
#include "core/CommandRegistry.h"

namespace quillon::tableimport::cmd {

inline constexpr core::CommandId T2{"T2"};
inline constexpr core::CommandId C3{"C3"};
inline constexpr core::CommandId S1{"S1"};
inline constexpr core::CommandId tsvtxtdatT1{"tsvtxtdatT1"};

} // namespace quillon::tableimport::cmd
