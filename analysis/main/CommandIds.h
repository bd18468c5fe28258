#pragma once
// The ids of the main window's own commands, one per row of
// CommandTable.cpp, in menu order; handlers are plugged by these names, so a
// misspelt id does not compile. A module's commands are declared in its own
// folder (<Name>CommandIds.h).
#include "core/CommandRegistry.h"

namespace velmora::cmd {

inline constexpr core::CommandId SDFload{"SDFload"};
inline constexpr core::CommandId Print{"Print"};
inline constexpr core::CommandId PrintPreview{"PrintPreview"};
inline constexpr core::CommandId SaveGraph{"SaveGraph"};
inline constexpr core::CommandId CloseFileCmd{"CloseFileCmd"};
inline constexpr core::CommandId LoadGraphFormatCmd{"LoadGraphFormatCmd"};
inline constexpr core::CommandId SaveGraphFormatCmd{"SaveGraphFormatCmd"};
inline constexpr core::CommandId ExitCmd{"ExitCmd"};
inline constexpr core::CommandId HeaderInfo{"HeaderInfo"};
inline constexpr core::CommandId CopyMetafile{"CopyMetafile"};
inline constexpr core::CommandId CopyBitmap{"CopyBitmap"};
inline constexpr core::CommandId RemoveResults{"RemoveResults"};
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

} // namespace velmora::cmd
