#include "analysis/methods/ShowProfile/ShowProfileCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/methods/ShowProfile/TFrmShowProfile.h"

namespace showprofile {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmShowProfile>(app.Form1->Channels(), app.FrmSDFdata,
                                                                app.Prompter, app.MainWidget()));
    f.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    app.Commands.Plug(velmora::cmd::ShowProfileCmd, [&f] { f.Execute(); });
}

} // namespace showprofile
