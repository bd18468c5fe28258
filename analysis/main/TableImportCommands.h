#pragma once
// Velmora9's imports of tables and of the suite's CSV files with a time
// column (Open submenu), and the reading of CSV paths from the recent list
// and the command line. Compiled into the main window's library.
#include <string>

namespace velmora {
class ModuleContext;
}

namespace tableimport {

void Register(velmora::ModuleContext& app);

// The open-menu commands, callable without the menu.
void CsvTimeLoad(velmora::ModuleContext& app);
// kind 1 Excel or comma-separated, 2 blank-separated, 3 TAB-separated.
void TableLoad(velmora::ModuleContext& app, int kind);

} // namespace tableimport
