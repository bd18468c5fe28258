#pragma once
// The statistics window's commands in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace statwin {

void Register(velmora::ModuleContext& app);

} // namespace statwin
