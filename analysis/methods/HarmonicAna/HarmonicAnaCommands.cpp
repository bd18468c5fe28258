#include "HarmonicAnaCommands.h"

#include "TFrmHarmonicAna.h"
#include "Velmora9App.h"

namespace harmonic {

void Register(Velmora9App& app) {
    app.Commands.Plug("HarmonicAnaCmd", [&app] {
        TFrmHarmonicAna& f = *app.FrmHarmonicAna;
        f.show();
        f.raise();
        f.activateWindow();
    });
    // An open window follows the shown record; a closed one does on showing.
    app.Events.FileShownEvent.Subscribe(
        [&app](const velmora::FileShown&) { app.FrmHarmonicAna->FileShown(); });
}

} // namespace harmonic
