#pragma once
// The commands of the date and year tables' importer: their rows are added at
// their menu places by the module's Register (ModuleContext::Commands), which
// plugs them. Only the module's own sources include this.
#include "core/CommandRegistry.h"

namespace dateyeartable::cmd {

inline constexpr core::CommandId ConvertYearDayTable{"ConvertYearDayTable"};
inline constexpr core::CommandId ConvertYearTenDayTable{"ConvertYearTenDayTable"};
inline constexpr core::CommandId ConvertMonthDayTable{"ConvertMonthDayTable"};

} // namespace dateyeartable::cmd
