#include "HarmonicAnaCommands.h"

#include "ModuleContext.h"
#include "TForm1.h"
#include "TFrmHarmonicAna.h"

namespace harmonic {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmHarmonicAna>(app.FrmSDFdata, app.Form1->Channels(),
                                                                app.Prompter, app.MainWidget()));
    f.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    // The window follows a new channel layout.
    app.Events.LayoutChangedEvent.Subscribe([&f](const auto&) { f.initialize(); });
    app.Commands.Plug(velmora::cmd::HarmonicAnaCmd, [&f] {
        f.show();
        f.raise();
        f.activateWindow();
    });
}

} // namespace harmonic
