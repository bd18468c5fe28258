#pragma once
// The commands of the converters of the observation services' data: their
// rows are added at their menu places by the module's Register
// (ModuleContext::Commands), which plugs them. Only the module's own sources
// include this.
#include "core/CommandRegistry.h"

namespace servicedata::cmd {

inline constexpr core::CommandId ConvertJmaWeather{"ConvertJmaWeather"};
inline constexpr core::CommandId ConvertJmaTide{"ConvertJmaTide"};
inline constexpr core::CommandId ConvertJodcCoastalWeather{"ConvertJodcCoastalWeather"};
inline constexpr core::CommandId ConvertNowphas{"ConvertNowphas"};
inline constexpr core::CommandId ConvertFishingPort{"ConvertFishingPort"};

} // namespace servicedata::cmd
