#include "analysis/methods/HarmonicAna/HarmonicAnaCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/HarmonicAna/HarmonicAnaCommandIds.h"
#include "analysis/methods/HarmonicAna/TFrmHarmonicAna.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/ui/FormKit.h"

namespace harmonic {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 7,
                                          cmd::HarmonicAnaCmd, "潮汐・潮流の調和解析(&H)"));
    app.AddWindowOnFirstUse<TFrmHarmonicAna>([&app] {
        auto f =
            std::make_unique<TFrmHarmonicAna>(app.Shown(), app.Results(), app.Prompter, app.MainWidget());
        f->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        if (app.SeriesShown()) f->initialize();
        return f;
    });
    // The window follows a new channel layout.
    app.Events.LayoutChangedEvent.Subscribe([&app](const auto&) {
        if (auto* f = app.Objects.IfMade<TFrmHarmonicAna>()) f->initialize();
    });
    app.Commands.Plug(cmd::HarmonicAnaCmd, [&app] { ShowOverOwner(app.Objects.Get<TFrmHarmonicAna>()); });
    // An open window follows the shown record; a closed one does on showing.
    app.Events.FileShownEvent.Subscribe([&app](const velmora::FileShown&) {
        if (auto* f = app.Objects.IfMade<TFrmHarmonicAna>()) f->FileShown();
    });
    app.Events.ChartRedrawnEvent.Subscribe([&app](const velmora::ChartRedrawn&) {
        if (auto* f = app.Objects.IfMade<TFrmHarmonicAna>()) f->ChartRedrawn();
    });
}

} // namespace harmonic
