#include "DirectVelCommands.h"

#include "GuiGuard.h"
#include "SDFdata.h"
#include "TForm1.h"
#include "TFrmVtheta.h"
#include "Velmora9App.h"

namespace directvel {

void VectorComponentClick(Velmora9App& app) {
    TFrmVtheta& dlg = *app.FrmVtheta;
    if (!dlg.Execute()) return;
    velmora::TForm1& f = *app.Form1;
    const int ns = static_cast<int>(dlg.Result.size());
    std::vector<double> x(static_cast<std::size_t>(ns));
    for (int i = 0; i < ns; ++i)
        x[static_cast<std::size_t>(i)] = i * app.FrmSDFdata.SamplingInterval;
    const int ich = dlg.Logic.ich_Vnorth;
    if (ich < 0 || ich >= f.Channels().NumberOfChannel) return;
    // The series keeps the unit and scale of the north channel.
    const velmora::TChannel north = f.Channels().Channel[static_cast<std::size_t>(ich)];
    GuardedCall(app.Prompter, [&] {
        f.AddGraph(ns, x, dlg.Result, static_cast<float>(north.B), static_cast<float>(north.A),
                   dlg.Logic.ResultName(), north.Scale);
    });
}

void Register(Velmora9App& app) {
    app.Commands.Plug("VectorComponent", [&app] { VectorComponentClick(app); });
}

} // namespace directvel
