#pragma once
// Plugs the JFE Advantech importer into Quillon5's commands and drop routes.
class Quillon5App;

void PlugAlecCommands(Quillon5App& app);
