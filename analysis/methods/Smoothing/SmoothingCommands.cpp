#include "analysis/methods/Smoothing/SmoothingCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/MethodPages.h"
#include "analysis/methods/Smoothing/TFrmSmoothing.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/Smoothing/SplineFilterJobs.h"

namespace smoothing {

void Register(velmora::ModuleContext& app) {
    velmora::TCommandTable& t = app.Commands;
    PlugSplineAndFilters(*app.Smoothing);
    // Its reports go to the memo window.
    app.Smoothing->ShowMemo = [&app](const std::string& caption, const std::string& label,
                                     const std::string& text, const std::string& topic) {
        std::string edited;
        app.ShowMemo(caption, label, text, topic, edited);
    };
    auto& dlg = app.Objects.Add(std::make_unique<TFrmSmoothing>(*app.Smoothing, app.MainWidget()));
    dlg.Prompter = &app.Prompter;
    dlg.FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
    t.Plug(velmora::cmd::SmoothingCmd, [&dlg] { dlg.MenuSmoothing(); });
    t.Plug(velmora::cmd::TrendCmd, [&dlg] { dlg.MenuTrend(); });
    t.Plug(velmora::cmd::RegressionCmd, [&dlg] { dlg.MenuRegression(); });
    t.Plug(velmora::cmd::DifferentialCmd, [&dlg] { dlg.MenuDifferential(); });
    t.Plug(velmora::cmd::OutlierCmd, [&dlg] { dlg.MenuOutlier(); });
}

} // namespace smoothing
