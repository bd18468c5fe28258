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
}

} // namespace harmonic
