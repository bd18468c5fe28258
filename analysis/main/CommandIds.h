#pragma once
// The ids of Velmora9's commands, one per row of CommandTable.cpp, in menu
// order. Modules plug their handlers by these names, so a misspelt id does
// not compile.
#include "core/CommandRegistry.h"

namespace velmora::cmd {

inline constexpr core::CommandId SDFload{"SDFload"};
inline constexpr core::CommandId CSVTimeLoad{"CSVTimeLoad"};
inline constexpr core::CommandId TableLoadComma{"TableLoadComma"};
inline constexpr core::CommandId TableLoadSpace{"TableLoadSpace"};
inline constexpr core::CommandId TableLoadTab{"TableLoadTab"};
inline constexpr core::CommandId SaveSDF{"SaveSDF"};
inline constexpr core::CommandId SaveTSD{"SaveTSD"};
inline constexpr core::CommandId SaveCSV{"SaveCSV"};
inline constexpr core::CommandId SaveExcel{"SaveExcel"};
inline constexpr core::CommandId Print{"Print"};
inline constexpr core::CommandId PrintPreview{"PrintPreview"};
inline constexpr core::CommandId SaveGraph{"SaveGraph"};
inline constexpr core::CommandId CloseFileCmd{"CloseFileCmd"};
inline constexpr core::CommandId LoadGraphFormatCmd{"LoadGraphFormatCmd"};
inline constexpr core::CommandId SaveGraphFormatCmd{"SaveGraphFormatCmd"};
inline constexpr core::CommandId ExitCmd{"ExitCmd"};
inline constexpr core::CommandId HeaderInfo{"HeaderInfo"};
inline constexpr core::CommandId EditDataCmd{"EditDataCmd"};
inline constexpr core::CommandId SearchCmd{"SearchCmd"};
inline constexpr core::CommandId ReplaceCmd{"ReplaceCmd"};
inline constexpr core::CommandId SetCalItemsCmd{"SetCalItemsCmd"};
inline constexpr core::CommandId ItemSet{"ItemSet"};
inline constexpr core::CommandId AxisSet{"AxisSet"};
inline constexpr core::CommandId TitleSet{"TitleSet"};
inline constexpr core::CommandId LegendSet{"LegendSet"};
inline constexpr core::CommandId CopyMetafile{"CopyMetafile"};
inline constexpr core::CommandId CopyBitmap{"CopyBitmap"};
inline constexpr core::CommandId VectorDisplay{"VectorDisplay"};
inline constexpr core::CommandId RemoveResults{"RemoveResults"};
inline constexpr core::CommandId BasicStat{"BasicStat"};
inline constexpr core::CommandId WaveProcessCmd{"WaveProcessCmd"};
inline constexpr core::CommandId SpectrumCmd{"SpectrumCmd"};
inline constexpr core::CommandId CorrelationCmd{"CorrelationCmd"};
inline constexpr core::CommandId ProbabilityCmd{"ProbabilityCmd"};
inline constexpr core::CommandId SmoothingCmd{"SmoothingCmd"};
inline constexpr core::CommandId TrendCmd{"TrendCmd"};
inline constexpr core::CommandId RegressionCmd{"RegressionCmd"};
inline constexpr core::CommandId DifferentialCmd{"DifferentialCmd"};
inline constexpr core::CommandId OutlierCmd{"OutlierCmd"};
inline constexpr core::CommandId VectorComponent{"VectorComponent"};
inline constexpr core::CommandId ContAnaCmd{"ContAnaCmd"};
inline constexpr core::CommandId MultiFileCmd{"MultiFileCmd"};
inline constexpr core::CommandId MonthlyAnaCmd{"MonthlyAnaCmd"};
inline constexpr core::CommandId SaveAddItemsCmd{"SaveAddItemsCmd"};
inline constexpr core::CommandId WaveDataCmd{"WaveDataCmd"};
inline constexpr core::CommandId ShowProfileCmd{"ShowProfileCmd"};
inline constexpr core::CommandId HarmonicAnaCmd{"HarmonicAnaCmd"};
inline constexpr core::CommandId HelpContents{"HelpContents"};
inline constexpr core::CommandId HelpHowToUse{"HelpHowToUse"};
inline constexpr core::CommandId HelpMenuFile{"HelpMenuFile"};
inline constexpr core::CommandId HelpMenuData{"HelpMenuData"};
inline constexpr core::CommandId HelpManageGraph{"HelpManageGraph"};
inline constexpr core::CommandId HelpMenuAnalysis{"HelpMenuAnalysis"};
inline constexpr core::CommandId HelpMenuTool{"HelpMenuTool"};
inline constexpr core::CommandId HelpOutline{"HelpOutline"};
inline constexpr core::CommandId HelpHistory{"HelpHistory"};
inline constexpr core::CommandId AboutCmd{"AboutCmd"};
inline constexpr core::CommandId ToolButtonSetting{"ToolButtonSetting"};
inline constexpr core::CommandId ToolButtonPreviousFile{"ToolButtonPreviousFile"};
inline constexpr core::CommandId ToolButtonNextFile{"ToolButtonNextFile"};
inline constexpr core::CommandId PopupEditData{"PopupEditData"};

} // namespace velmora::cmd
