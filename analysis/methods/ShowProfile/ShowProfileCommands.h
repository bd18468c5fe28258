#pragma once
// Plugs the vertical-profile command into Velmora9's command table.
class Velmora9App;

namespace showprofile {
void Register(Velmora9App& app);
}
