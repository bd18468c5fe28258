#include "analysis/methods/Statistics/StatisticsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/methods/Statistics/TFrmStatistics.h"
#include "analysis/numerics/WaveMethodChoice.h"

namespace statwin {

void Register(velmora::ModuleContext& app) {
    auto& w = app.Objects.Add(std::make_unique<TFrmStatistics>(
        app.Form1->Channels(), app.FrmSDFdata, app.AnalysisParameters.Wave[velmora::wrStatistics],
        app.MainWidget()));
    w.Prompter = &app.Prompter;
    w.FrmPeakStat = app.Objects.Find<numerics::WaveMethodChoice>();
    w.WaveEngine = &app.WaveEngine();
    w.Smoothing = app.Smoothing.get();
    w.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    // The sample range follows each new layout.
    app.Events.LayoutChangedEvent.Subscribe([&w](const auto&) { w.Initialize(); });
    velmora::TCommandTable& t = app.Commands;
    t.Plug(velmora::cmd::BasicStat, [&w] { w.ProcessBasicStat(); });
    t.Plug(velmora::cmd::WaveProcessCmd, [&w] { w.ProcessPeak(); });
    t.Plug(velmora::cmd::ProbabilityCmd, [&w] { w.ProcessProb(); });
}

} // namespace statwin
