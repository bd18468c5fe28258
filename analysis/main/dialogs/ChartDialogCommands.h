#pragma once
// The chart dialogs' commands in Velmora9's main window (Graph menu and the
// item button). Compiled into the main window's library.
namespace velmora {
class ModuleContext;
}

namespace chartdlg {

void Register(velmora::ModuleContext& app);

} // namespace chartdlg
