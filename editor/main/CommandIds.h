#pragma once
// The ids of the main window's own commands, one per row it adds in
// CommandTable.cpp, in menu order; handlers are plugged by these names, so
// a misspelt id does not compile. A module's commands are declared in its
// own folder (<Name>CommandIds.h), included only by its own sources.
#include "core/CommandRegistry.h"

namespace quillon::cmd {

inline constexpr core::CommandId Exit{"Exit"};
inline constexpr core::CommandId ConvertRdiAdcp{"ConvertRdiAdcp"};
inline constexpr core::CommandId HelpContents{"HelpContents"};
inline constexpr core::CommandId HelpAboutProgram{"HelpAboutProgram"};
inline constexpr core::CommandId HelpWhatElse{"HelpWhatElse"};
inline constexpr core::CommandId HelpDragAndDrop{"HelpDragAndDrop"};
inline constexpr core::CommandId HelpSdfEditing{"HelpSdfEditing"};
inline constexpr core::CommandId HelpConversion{"HelpConversion"};
inline constexpr core::CommandId HelpTables{"HelpTables"};
inline constexpr core::CommandId HelpInstruments{"HelpInstruments"};
inline constexpr core::CommandId HelpTools{"HelpTools"};
inline constexpr core::CommandId HelpSites{"HelpSites"};
inline constexpr core::CommandId AboutBox{"AboutBox"};
inline constexpr core::CommandId HelpHistory{"HelpHistory"};

} // namespace quillon::cmd
