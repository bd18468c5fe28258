/*
 * Registers the smoothing window's five commands in the analysis menu at consecutive places after
 * place::AnalysisSmoothing, the first one also as a tool button. It then routes the service's memo
 * output to the main window, gives the application a factory for the dialog, and plugs each
 * command to the dialog's matching Menu entry point.
 */
#include "analysis/methods/Smoothing/SmoothingCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/Smoothing/SmoothingCommandIds.h"
#include "analysis/methods/Smoothing/TFrmSmoothing.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/Smoothing/SplineFilterJobs.h"
#include "analysis/services/model/MethodPages.h"

namespace smoothing {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuAnalysis},
                                                                  velmora::place::AnalysisSmoothing + 1,
                                                                  cmd::SmoothingCmd, "補間と平滑化(&H)"),
                                             43, "補間と平滑化"));
    // Places +2 to +5 keep the menu order trend, prediction, derivative, anomaly score after the
    // smoothing entry at +1.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSmoothing + 2,
                                          cmd::TrendCmd, "トレンド推定(&R)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSmoothing + 3,
                                          cmd::RegressionCmd, "予測(&L)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSmoothing + 4,
                                          cmd::DifferentialCmd, "微分(&D)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSmoothing + 5,
                                          cmd::OutlierCmd, "異常度スコア(&A)"));
    // The alias is the same table the Adds above filled, so the Plug calls below attach handlers
    // to those commands.
    velmora::TCommandTable& t = app.Commands;
    PlugSplineAndFilters(app.Smoothing());
    // Its reports go to the memo window.
    app.Smoothing().ShowMemo = [&app](const std::string& caption, const std::string& label,
                                      const std::string& text, const std::string& topic) {
        // The memo window hands back edited text here; it is dropped, so reports are shown and
        // never read back.
        std::string edited;
        app.ShowMemo(caption, label, text, topic, edited);
    };
    // The factory wires the prompter and the method pages. Find may return null, and the dialog
    // checks FrmMethodMenu before each use.
    app.AddWindowOnFirstUse<TFrmSmoothing>([&app] {
        auto dlg = std::make_unique<TFrmSmoothing>(app.Smoothing(), app.MainWidget());
        dlg->Prompter = &app.Prompter;
        dlg->FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
        return dlg;
    });
    // Each handler fetches the dialog through Objects.Get when the command fires instead of
    // holding a pointer. All these lambdas capture app by reference, so app must outlive the
    // command table.
    auto dlg = [&app]() -> TFrmSmoothing& { return app.Objects.Get<TFrmSmoothing>(); };
    t.Plug(cmd::SmoothingCmd, [dlg] { dlg().MenuSmoothing(); });
    t.Plug(cmd::TrendCmd, [dlg] { dlg().MenuTrend(); });
    t.Plug(cmd::RegressionCmd, [dlg] { dlg().MenuRegression(); });
    t.Plug(cmd::DifferentialCmd, [dlg] { dlg().MenuDifferential(); });
    t.Plug(cmd::OutlierCmd, [dlg] { dlg().MenuOutlier(); });
}

} // namespace smoothing
