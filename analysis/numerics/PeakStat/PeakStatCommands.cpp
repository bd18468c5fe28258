/*
 * Registers a TFrmPeakStat built on the application's wave engine and main widget as the
 * wave-method choice, then wires its prompter, help topics and method pages.
 */
#include "PeakStatCommands.h"

#include "MethodPages.h"
#include "ModuleContext.h"
#include "TFrmPeakStat.h"

namespace peakstat {

void Register(velmora::ModuleContext& app) {
    auto& dlg = app.Objects.Add(std::make_unique<TFrmPeakStat>(app.WaveEngine(), app.MainWidget()));
    app.Objects.Expose<numerics::WaveMethodChoice>(dlg);
    dlg.Prompter = &app.Prompter;
    dlg.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    dlg.FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
}

} // namespace peakstat
