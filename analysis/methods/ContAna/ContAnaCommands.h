#pragma once
// The per-burst batch analysis command in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace contana {

void Register(velmora::ModuleContext& app);

} // namespace contana
