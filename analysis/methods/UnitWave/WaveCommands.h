#pragma once
// The wave-analysis command in Velmora9's command table.
class Velmora9App;

namespace unitwave {

void Register(Velmora9App& app);
// Wires the dialog to the application's services (called at its creation).
void ConnectWaveDialog(Velmora9App& app);

} // namespace unitwave
