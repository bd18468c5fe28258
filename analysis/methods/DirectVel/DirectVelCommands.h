#pragma once
// The vector-component command in Velmora9's command table.
class Velmora9App;

namespace directvel {

void Register(Velmora9App& app);
// The command: the dialog, then the computed series as a new channel.
void VectorComponentClick(Velmora9App& app);

} // namespace directvel
