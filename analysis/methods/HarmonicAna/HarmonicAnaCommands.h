#pragma once
// Plugs the harmonic analysis command into Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace harmonic {

void Register(velmora::ModuleContext& app);

} // namespace harmonic
