#include "analysis/methods/MonthlyAna/MonthlyAnaCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/methods/MonthlyAna/TFrmMonthlyAna.h"
#include "core/ui/FormKit.h"

namespace monthlyana {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmMonthlyAna>(app.Form1->Channels(), app.FrmSDFdata,
                                                               app.Form1->InputFile, app.Prompter,
                                                               app.AnalysisParameters, app.MainWidget()));
    f.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    f.Progress = &app.Progress();
    // Shown beside the main window, which stays usable.
    app.Commands.Plug(velmora::cmd::MonthlyAnaCmd, [&f] { ShowOverOwner(f); });
    // An open window reads the newly shown file at once.
    app.Events.FileShownEvent.Subscribe([&f](const velmora::FileShown&) { f.FileShown(); });
}

} // namespace monthlyana
