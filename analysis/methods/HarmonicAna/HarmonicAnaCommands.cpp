#include "HarmonicAnaCommands.h"

#include "FormKit.h"
#include "TFrmHarmonicAna.h"
#include "Velmora9App.h"

namespace harmonic {

void Register(Velmora9App& app) {
    app.Commands.Plug("HarmonicAnaCmd", [&app] { ShowOverOwner(*app.FrmHarmonicAna); });
    // An open window follows the shown record; a closed one does on showing.
    app.Events.FileShownEvent.Subscribe(
        [&app](const velmora::FileShown&) { app.FrmHarmonicAna->FileShown(); });
}

} // namespace harmonic
