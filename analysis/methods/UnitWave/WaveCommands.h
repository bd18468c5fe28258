#pragma once
// The wave-analysis command in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace unitwave {

void Register(velmora::ModuleContext& app);

} // namespace unitwave
