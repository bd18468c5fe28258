#pragma once
// The chart dialogs' commands in Velmora9's main window (Graph menu and the
// item button). Compiled into the main window's library.
class Velmora9App;

namespace chartdlg {

void Register(Velmora9App& app);

} // namespace chartdlg
