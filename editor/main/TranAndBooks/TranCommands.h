#pragma once
// Quillon5's CADMAS-SURF and SDF-to-workbook commands, plugged into the
// application's command table.
class Quillon5App;

void PlugTranCommands(Quillon5App& app);
