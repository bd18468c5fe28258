#pragma once
// Plugs the JODC current-meter importer and the ADCP table importer into
// Quillon5's commands.
class Quillon5App;

void PlugCurrentMeterCommands(Quillon5App& app);
