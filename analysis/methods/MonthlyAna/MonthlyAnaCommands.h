#pragma once
// Plugs the period-statistics command into Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace monthlyana {
void Register(velmora::ModuleContext& app);
}
