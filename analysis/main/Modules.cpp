#include "Modules.h"

#include "CalItemsCommands.h"
#include "ChartDialogCommands.h"
#include "ContAnaCommands.h"
#include "DirectVelCommands.h"
#include "HarmonicAnaCommands.h"
#include "ShowProfileCommands.h"
#include "SmoothingCommands.h"
#include "SpectrumCommands.h"
#include "StatisticsCommands.h"
#include "WaveCommands.h"

namespace velmora {

void RegisterModules(Velmora9App& app) {
    // One line per module folder, each with its own Register function.
    chartdlg::Register(app);
    smoothing::Register(app);
    showprofile::Register(app);
    spectrum::Register(app);
    statwin::Register(app);
    harmonic::Register(app);
    calitems::Register(app);
    directvel::Register(app);
    unitwave::Register(app);
    contana::Register(app);
}

} // namespace velmora
