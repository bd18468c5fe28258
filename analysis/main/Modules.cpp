#include "Modules.h"

#include "CalItemsCommands.h"
#include "ChartDialogCommands.h"
#include "ContAnaCommands.h"
#include "DirectVelCommands.h"
#include "EditDataCommands.h"
#include "HarmonicAnaCommands.h"
#include "MethodsCommands.h"
#include "MonthlyAnaCommands.h"
#include "MultiFileCommands.h"
#include "PeakStatCommands.h"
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

void RegisterModules(velmora::ModuleContext& app) {
    // One line per module folder, each with its own Register function, which
    // creates the module's window. A module that uses another's window (by
    // its interface) comes after it.
    methods::Register(app);
    chartdlg::Register(app);
    tableimport::Register(app);
    calitems::Register(app);
    monthlyana::Register(app);
    peakstat::Register(app);
    vectordisp::Register(app);
    smoothing::Register(app);
    spectrum::Register(app);
    statwin::Register(app);
    directvel::Register(app);
    unitwave::Register(app);
    saveadd::Register(app);
    batch::Register(app);
    showprofile::Register(app);
    harmonic::Register(app);
    editdata::Register(app);
    contana::Register(app);
    saveshown::Register(app);
}

} // namespace velmora
