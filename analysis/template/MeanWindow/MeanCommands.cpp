#include "analysis/template/MeanWindow/MeanCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "analysis/template/MeanWindow/MeanCommandIds.h"
#include "analysis/template/MeanWindow/TFrmMean.h"
#include "core/ui/FormKit.h"

namespace meanwindow {

void Register(velmora::ModuleContext& app) {
    // Its command: at the end of the analysis menu, on while a file is shown
    // (the menu's own rule).
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisVector + 50,
                                          cmd::MeanCmd, "平均値(&M)"));
    // Its window, made the first time the command runs; it reads the shown
    // series then. What it takes of the program: the shown series, where
    // results go, the prompter and the progress window.
    app.AddWindowOnFirstUse<TFrmMean>([&app] {
        return std::make_unique<TFrmMean>(app.Shown(), app.Results(), app.Prompter, app.Progress(),
                                          app.MainWidget());
    });
    app.Commands.Plug(cmd::MeanCmd, [&app] {
        TFrmMean& w = app.Objects.Get<TFrmMean>();
        w.Refresh();
        ShowOverOwner(w);
    });
    // An open window follows the shown file; one not made yet has nothing
    // to update.
    app.Events.FileShownEvent.Subscribe([&app](const velmora::FileShown&) {
        if (auto* w = app.Objects.IfMade<TFrmMean>(); w && w->isVisible()) w->Refresh();
    });
}

} // namespace meanwindow
