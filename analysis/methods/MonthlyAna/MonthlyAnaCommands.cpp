#include "MonthlyAnaCommands.h"

#include "ModuleContext.h"
#include "TForm1.h"
#include "TFrmMonthlyAna.h"

namespace monthlyana {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmMonthlyAna>(app.Form1->Channels(), app.FrmSDFdata,
                                                               app.Form1->InputFile, app.Prompter,
                                                               app.AnalysisParameters, app.MainWidget()));
    f.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    f.Progress = &app.Progress();
    // Shown beside the main window, which stays usable.
    app.Commands.Plug(velmora::cmd::MonthlyAnaCmd, [&f] {
        f.show();
        f.raise();
        f.activateWindow();
    });
}

} // namespace monthlyana
