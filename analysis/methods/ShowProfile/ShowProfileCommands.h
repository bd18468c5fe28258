#pragma once
// Plugs the vertical-profile command into Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace showprofile {
void Register(velmora::ModuleContext& app);
}
