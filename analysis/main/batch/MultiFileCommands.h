#pragma once
// Plugs the batch command into Velmora9's command table.
class Velmora9App;

namespace batch {
void Register(Velmora9App& app);
}
