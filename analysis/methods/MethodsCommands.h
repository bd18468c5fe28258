#pragma once
// The method-settings dialog in Velmora9: created here, kept in step with
// the program's method settings (ModuleContext::Methods).
namespace velmora {
class ModuleContext;
}

namespace methods {

void Register(velmora::ModuleContext& app);

} // namespace methods
