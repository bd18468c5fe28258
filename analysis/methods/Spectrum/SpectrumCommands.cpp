#include "analysis/methods/Spectrum/SpectrumCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/methods/MethodPages.h"
#include "analysis/methods/Spectrum/TFrmSpectrum.h"

namespace spectrum {

void Register(velmora::ModuleContext& app) {
    auto& w = app.Objects.Add(
        std::make_unique<TFrmSpectrum>(app.Form1->Channels(), app.FrmSDFdata, app.Form1->InputFile,
                                       app.Prompter, app.Objects.Find<TFrmAxisSet>(), app.MainWidget()));
    w.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    w.FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
    w.Progress = &app.Progress();
    velmora::TCommandTable& t = app.Commands;
    t.Plug(velmora::cmd::SpectrumCmd, [&w] { w.ShowSpectrum(); });
    t.Plug(velmora::cmd::CorrelationCmd, [&w] { w.ShowCorrelation(); });
}

} // namespace spectrum
