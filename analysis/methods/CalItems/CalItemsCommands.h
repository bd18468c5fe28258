#pragma once
// The calculated-item command (menu and tool button) in Velmora9's command table.
namespace velmora {
class ModuleContext;
}

namespace calitems {

void Register(velmora::ModuleContext& app);
// The command: the dialog, then the channel list follows a changed table.
void SetCalItemsClick(velmora::ModuleContext& app);

} // namespace calitems
