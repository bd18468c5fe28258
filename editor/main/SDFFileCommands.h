#pragma once
// Quillon5's commands over whole SDF, TSD, ADDC and DRF1 files and the SDF
// editor's drop route, plugged into the application's command table.
class Quillon5App;

void PlugSDFFileCommands(Quillon5App& app);
