#pragma once
// Plugs the harmonic analysis command into Velmora9's command table.
class Velmora9App;

namespace harmonic {

void Register(Velmora9App& app);

} // namespace harmonic
