#include "Modules.h"

#include "ChartDialogCommands.h"
#include "SmoothingCommands.h"
#include "TableImportCommands.h"

namespace velmora {

void RegisterModules(Velmora9App& app) {
    // One line per module folder, each with its own Register function.
    chartdlg::Register(app);
    smoothing::Register(app);
    tableimport::Register(app);
}

} // namespace velmora
