#pragma once
// Plugs the command of files with added items into Velmora9's command
// table and connects its dialog to the smoothing, wave, velocity and header
// services of the program.
class Velmora9App;

namespace saveadd {
// The dialog's connections to the other windows (called once at start-up).
void ConnectSaveAddDialog(Velmora9App& app);
void Register(Velmora9App& app);
} // namespace saveadd
