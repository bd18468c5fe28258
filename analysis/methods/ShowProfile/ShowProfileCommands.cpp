#include "ShowProfileCommands.h"

#include "ModuleContext.h"
#include "TForm1.h"
#include "TFrmShowProfile.h"

namespace showprofile {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmShowProfile>(app.Form1->Channels(), app.FrmSDFdata,
                                                                app.Prompter, app.MainWidget()));
    f.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    app.Commands.Plug(velmora::cmd::ShowProfileCmd, [&f] { f.Execute(); });
}

} // namespace showprofile
