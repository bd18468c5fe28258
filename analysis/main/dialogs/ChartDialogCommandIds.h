#pragma once
// The commands of the chart dialogs, declared by its Register with their menu
// places (ModuleContext::Commands); only its own sources include this.
#include "core/CommandRegistry.h"

namespace chartdlg::cmd {

inline constexpr core::CommandId ItemSet{"ItemSet"};
inline constexpr core::CommandId AxisSet{"AxisSet"};
inline constexpr core::CommandId TitleSet{"TitleSet"};
inline constexpr core::CommandId LegendSet{"LegendSet"};

} // namespace chartdlg::cmd
