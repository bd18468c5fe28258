#pragma once
// The spectrum and correlation commands in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace spectrum {

void Register(velmora::ModuleContext& app);

} // namespace spectrum
