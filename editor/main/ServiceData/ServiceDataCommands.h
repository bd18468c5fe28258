#pragma once
// Plugs the data-service converters into Quillon5's commands.
class Quillon5App;

void PlugServiceDataCommands(Quillon5App& app);
