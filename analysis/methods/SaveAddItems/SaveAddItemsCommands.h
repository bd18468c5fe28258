#pragma once
// Plugs the command of files with added items into Velmora9's command
// table and connects its dialog to the smoothing, wave, velocity and header
// services of the program.
namespace velmora {
class ModuleContext;
}

namespace saveadd {
void Register(velmora::ModuleContext& app);
} // namespace saveadd
