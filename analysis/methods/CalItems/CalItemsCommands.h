#pragma once
// The calculated-item command (menu and tool button) in Velmora9's command table.
class Velmora9App;

namespace calitems {

void Register(Velmora9App& app);
// The command: the dialog, then the channel list follows a changed table.
void SetCalItemsClick(Velmora9App& app);

} // namespace calitems
