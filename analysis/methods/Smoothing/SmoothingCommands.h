#pragma once
// The smoothing dialog's commands in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace smoothing {

void Register(velmora::ModuleContext& app);

} // namespace smoothing
