#pragma once
// The commands of the table importer (Excel and text files; one of the main
// window's own modules): their rows are added at their menu places by the
// module's Register (ModuleContext::Commands), which plugs them. Only the
// module's own sources include this.
#include "core/CommandRegistry.h"

namespace quillon::tableimport::cmd {

inline constexpr core::CommandId ConvertTimedCsv{"ConvertTimedCsv"};
inline constexpr core::CommandId ConvertExcelOrCsvTable{"ConvertExcelOrCsvTable"};
inline constexpr core::CommandId ConvertSpaceDelimited{"ConvertSpaceDelimited"};
inline constexpr core::CommandId ConvertTabDelimited{"ConvertTabDelimited"};

} // namespace quillon::tableimport::cmd
