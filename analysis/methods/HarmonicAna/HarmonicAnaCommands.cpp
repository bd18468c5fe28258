#include "analysis/methods/HarmonicAna/HarmonicAnaCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/methods/HarmonicAna/TFrmHarmonicAna.h"
#include "core/ui/FormKit.h"

namespace harmonic {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmHarmonicAna>(app.FrmSDFdata, app.Form1->Channels(),
                                                                app.Prompter, app.MainWidget()));
    f.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    // The window follows a new channel layout.
    app.Events.LayoutChangedEvent.Subscribe([&f](const auto&) { f.initialize(); });
    app.Commands.Plug(velmora::cmd::HarmonicAnaCmd, [&f] { ShowOverOwner(f); });
    // An open window follows the shown record; a closed one does on showing.
    app.Events.FileShownEvent.Subscribe([&f](const velmora::FileShown&) { f.FileShown(); });
}

} // namespace harmonic
