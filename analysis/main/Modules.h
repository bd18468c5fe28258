#pragma once
// Velmora9's modules plug their commands into the program's command table
// here, one call each, once the windows exist.
class Velmora9App;

namespace velmora {

void RegisterModules(Velmora9App& app);

} // namespace velmora
