#pragma once
// Quillon5's commands of the table importer (comma-separated files with a
// time column, workbooks and comma-, blank- and TAB-separated tables),
// plugged into the application's command table.
class Quillon5App;

void PlugTableCommands(Quillon5App& app);
