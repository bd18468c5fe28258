#pragma once
// The vector-component command in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace directvel {

void Register(velmora::ModuleContext& app);
// The command: the dialog, then the computed series as a new channel.
void VectorComponentClick(velmora::ModuleContext& app);

} // namespace directvel
