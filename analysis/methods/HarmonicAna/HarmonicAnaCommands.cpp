#include "HarmonicAnaCommands.h"

#include "FormKit.h"
#include "TFrmHarmonicAna.h"
#include "Velmora9App.h"

namespace harmonic {

void Register(Velmora9App& app) {
    app.Commands.Plug("HarmonicAnaCmd", [&app] { ShowOverOwner(*app.FrmHarmonicAna); });
}

} // namespace harmonic
