/*
 * Wires the statistics window into the application: three commands in the analysis menu, a factory
 * that builds the window with its services on first use, a layout subscription that refreshes its
 * sample range, and handlers that open the window on one of its three tabs. The handlers fetch the
 * window through Objects.Get. The layout subscription uses IfMade, so it leaves a window that was
 * never made alone.
 */
#include "analysis/methods/Statistics/StatisticsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/Statistics/StatisticsCommandIds.h"
#include "analysis/methods/Statistics/TFrmStatistics.h"
#include "analysis/numerics/WaveMethodChoice.h"
#include "analysis/services/model/ShownSeries.h"

namespace statwin {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuAnalysis},
                                                                  velmora::place::AnalysisSeries + 1,
                                                                  cmd::BasicStat, "基本統計量の計算(&T)"),
                                             41, "基本統計量の計算"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSeries + 2,
                                          cmd::WaveProcessCmd, "波形処理(&W)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSeries + 5,
                                          cmd::ProbabilityCmd, "出現確率(&P)"));
    // The factory and the help callback capture app by reference, so app must outlive the window.
    // Services are handed over as pointers. Initialize runs only when a series is shown, because
    // the sample range is taken from it.
    app.AddWindowOnFirstUse<TFrmStatistics>([&app] {
        auto w = std::make_unique<TFrmStatistics>(app.Shown(), app.Shown().Header(),
                                                  app.AnalysisParameters.Wave[velmora::wrStatistics],
                                                  app.MainWidget());
        w->Prompter = &app.Prompter;
        w->FrmPeakStat = app.Objects.Find<numerics::WaveMethodChoice>();
        w->WaveEngine = &app.WaveEngine();
        w->Smoothing = &app.Smoothing();
        w->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        if (app.SeriesShown()) w->Initialize();
        return w;
    });
    // The sample range follows each new layout.
    app.Events.LayoutChangedEvent.Subscribe([&app](const auto&) {
        if (auto* w = app.Objects.IfMade<TFrmStatistics>()) w->Initialize();
    });
    velmora::TCommandTable& t = app.Commands;
    // Each handler ends in ShowOn, which calls exec, so the command returns only when the window
    // is closed.
    t.Plug(cmd::BasicStat, [&app] { app.Objects.Get<TFrmStatistics>().ProcessBasicStat(); });
    t.Plug(cmd::WaveProcessCmd, [&app] { app.Objects.Get<TFrmStatistics>().ProcessPeak(); });
    t.Plug(cmd::ProbabilityCmd, [&app] { app.Objects.Get<TFrmStatistics>().ProcessProb(); });
}

} // namespace statwin
