#include "Modules.h"

#include "CalItemsCommands.h"
#include "ChartDialogCommands.h"
#include "ContAnaCommands.h"
#include "DirectVelCommands.h"
#include "EditDataCommands.h"
#include "HarmonicAnaCommands.h"
#include "MonthlyAnaCommands.h"
#include "MultiFileCommands.h"
#include "SaveAddItemsCommands.h"
#include "SaveShownCommands.h"
#include "ShowProfileCommands.h"
#include "SmoothingCommands.h"
#include "SpectrumCommands.h"
#include "StatisticsCommands.h"
#include "TableImportCommands.h"
#include "VectorCommands.h"
#include "WaveCommands.h"

namespace velmora {

void RegisterModules(Velmora9App& app) {
    // One line per module folder, each with its own Register function.
    chartdlg::Register(app);
    smoothing::Register(app);
    tableimport::Register(app);
    showprofile::Register(app);
    batch::Register(app);
    saveshown::Register(app);
    vectordisp::Register(app);
    spectrum::Register(app);
    statwin::Register(app);
    harmonic::Register(app);
    calitems::Register(app);
    directvel::Register(app);
    unitwave::Register(app);
    monthlyana::Register(app);
    saveadd::Register(app);
    editdata::Register(app);
    contana::Register(app);
}

} // namespace velmora
