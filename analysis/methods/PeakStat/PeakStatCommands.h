#pragma once
// The wave settings dialog in Velmora9: created here over the program's
// zero-crossing engine; other windows use it as numerics::WaveMethodChoice.
namespace velmora {
class ModuleContext;
}

namespace peakstat {

void Register(velmora::ModuleContext& app);

} // namespace peakstat
