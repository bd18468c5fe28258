#include "analysis/methods/MonthlyAna/MonthlyAnaCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/MonthlyAna/MonthlyAnaCommandIds.h"
#include "analysis/methods/MonthlyAna/TFrmMonthlyAna.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/ui/FormKit.h"

namespace monthlyana {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 3,
                                          cmd::MonthlyAnaCmd, "期間別処理(&P)",
                                          velmora::TEnablingKey::MonthlyAna));
    app.AddWindowOnFirstUse<TFrmMonthlyAna>([&app] {
        auto f = std::make_unique<TFrmMonthlyAna>(app.Shown(), app.Shown().Header(), app.Shown().FileName(),
                                                  app.Prompter, app.AnalysisParameters, app.MainWidget());
        f->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        f->Progress = &app.Progress();
        return f;
    });
    // Shown beside the main window, which stays usable.
    app.Commands.Plug(cmd::MonthlyAnaCmd, [&app] { ShowOverOwner(app.Objects.Get<TFrmMonthlyAna>()); });
    // An open window reads the newly shown file at once.
    app.Events.FileShownEvent.Subscribe([&app](const velmora::FileShown&) {
        if (auto* f = app.Objects.IfMade<TFrmMonthlyAna>()) f->FileShown();
    });
}

} // namespace monthlyana
