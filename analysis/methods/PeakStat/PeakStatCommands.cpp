#include "analysis/methods/PeakStat/PeakStatCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/MethodPages.h"
#include "analysis/methods/PeakStat/TFrmPeakStat.h"

namespace peakstat {

void Register(velmora::ModuleContext& app) {
    auto& dlg = app.Objects.Add(std::make_unique<TFrmPeakStat>(app.WaveEngine(), app.MainWidget()));
    app.Objects.Expose<numerics::WaveMethodChoice>(dlg);
    dlg.Prompter = &app.Prompter;
    dlg.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    dlg.FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
}

} // namespace peakstat
