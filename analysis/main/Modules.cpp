#include "Modules.h"

#include "ChartDialogCommands.h"
#include "EditDataCommands.h"
#include "ShowProfileCommands.h"
#include "SmoothingCommands.h"

namespace velmora {

void RegisterModules(Velmora9App& app) {
    // One line per module folder, each with its own Register function.
    chartdlg::Register(app);
    smoothing::Register(app);
    showprofile::Register(app);
    editdata::Register(app);
}

} // namespace velmora
