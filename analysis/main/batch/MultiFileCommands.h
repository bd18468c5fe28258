#pragma once
// Plugs the batch command into Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace batch {
void Register(velmora::ModuleContext& app);
}
