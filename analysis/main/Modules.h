#pragma once
// Velmora9's modules create their windows, subscribe to the program's
// events and plug their commands here, one call each.
namespace velmora {
class ModuleContext;
}

namespace velmora {

void RegisterModules(velmora::ModuleContext& app);

} // namespace velmora
