#pragma once
// The per-burst batch analysis command in Velmora9's command table.
class Velmora9App;

namespace contana {

void Register(Velmora9App& app);
// Wires the dialog to the services created after it (called once the
// application's windows exist).
void ConnectContAnaDialog(Velmora9App& app);

} // namespace contana
