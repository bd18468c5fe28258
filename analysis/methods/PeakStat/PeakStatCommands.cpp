#include "analysis/methods/PeakStat/PeakStatCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/PeakStat/TFrmPeakStat.h"
#include "analysis/services/model/MethodPages.h"

namespace peakstat {

void Register(velmora::ModuleContext& app) {
    // The analyses that choose a zero-crossing method find it as their
    // WaveMethodChoice.
    app.AddWindowOnFirstUse<TFrmPeakStat, numerics::WaveMethodChoice>([&app] {
        auto dlg = std::make_unique<TFrmPeakStat>(app.WaveEngine(), app.MainWidget());
        dlg->Prompter = &app.Prompter;
        dlg->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        dlg->FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
        return dlg;
    });
}

} // namespace peakstat
