#include "analysis/methods/DirectVel/DirectVelCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/DirectVel/DirectVelCommandIds.h"
#include "analysis/methods/DirectVel/TFrmVtheta.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/SDFdata.h"
#include "platform/GuiGuard.h"

namespace directvel {

void VectorComponentClick(velmora::ModuleContext& app) {
    TFrmVtheta& dlg = app.Objects.Get<TFrmVtheta>();
    if (!dlg.Execute()) return;
    const int ns = static_cast<int>(dlg.Result.size());
    std::vector<double> x(static_cast<std::size_t>(ns));
    for (int i = 0; i < ns; ++i)
        x[static_cast<std::size_t>(i)] = i * app.Shown().Header().SamplingInterval;
    const int ich = dlg.Logic.ich_Vnorth;
    if (ich < 0 || ich >= app.Shown().ChannelCount()) return;
    // The series keeps the unit and scale of the north channel.
    const velmora::ShownChannel north = app.Shown().Channel(ich);
    GuardedCall(app.Prompter, [&] {
        velmora::ResultCurves& results = app.Results();
        results.OpenItemDialogOn(results.AddCurve(ns, x, dlg.Result, static_cast<float>(north.B),
                                                  static_cast<float>(north.A), dlg.Logic.ResultName(),
                                                  north.Scale));
    });
}

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisVector + 1,
                                          cmd::VectorComponent, "ベクトル成分の表示(&V)"));
    // The computation is a service of the program: the writer of files with
    // added items runs it without the dialog.
    auto& logic = app.Objects.Add(std::make_unique<Vtheta>());
    const velmora::ShownSeries& shown = app.Shown();
    logic.StoreData = [&shown](int ich, std::vector<double>& dat) {
        if (!dat.empty()) shown.StoreData(ich, 0, static_cast<int>(dat.size()) - 1, dat);
    };
    logic.SetSmoothingParameters = [&app](int n) { return app.Smoothing().SetSmoothingParameters(n); };
    logic.ExecSmoothing = [&app](std::span<double> d) {
        return app.Smoothing().ExecSmoothing(static_cast<int>(d.size()), d);
    };
    // The dialog is made when first asked for (its command, or the writer
    // of files with added items); it shows the computation's settings and
    // channel choices.
    app.AddWindowOnFirstUse<TFrmVtheta, VthetaDialog>([&app, &logic] {
        auto dlg = std::make_unique<TFrmVtheta>(app.Prompter, logic, app.MainWidget());
        TFrmVtheta& d = *dlg;
        const core::SDFdata& sdf = app.Shown().Header();
        d.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        // The writer of files with added items reads the file's channels,
        // then the calculated items.
        d.ChannelNames = [&app, &d] { return app.ChannelChoices(d.SaveAddVisible()); };
        d.SampleCount = [&sdf] { return sdf.NS; };
        d.ShowSmoothingSettings = [&app] {
            if (auto* m = app.Objects.Find<methods::MethodPages>()) m->ShowSmoothing();
        };
        return dlg;
    });
    // The channel choices follow a new layout, in the dialog once made.
    app.Events.LayoutChangedEvent.Subscribe([&app, &logic](const auto&) {
        if (auto* dlg = app.Objects.IfMade<TFrmVtheta>())
            dlg->Initialize();
        else
            logic.Initialize(app.ChannelChoices(false));
    });
    app.Commands.Plug(cmd::VectorComponent, [&app] { VectorComponentClick(app); });
}

} // namespace directvel
