#include "ShowProfileCommands.h"

#include "TFrmShowProfile.h"
#include "Velmora9App.h"

namespace showprofile {

void Register(Velmora9App& app) {
    app.Commands.Plug("ShowProfileCmd", [&app] { app.FrmShowProfile->Execute(); });
}

} // namespace showprofile
