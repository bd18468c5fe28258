#include "Modules.h"

#include "ChartDialogCommands.h"
#include "SaveShownCommands.h"
#include "ShowProfileCommands.h"
#include "SmoothingCommands.h"
#include "VectorCommands.h"

namespace velmora {

void RegisterModules(Velmora9App& app) {
    // One line per module folder, each with its own Register function.
    chartdlg::Register(app);
    smoothing::Register(app);
    showprofile::Register(app);
    saveshown::Register(app);
    vectordisp::Register(app);
}

} // namespace velmora
