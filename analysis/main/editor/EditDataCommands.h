#pragma once
class Velmora9App;

namespace editdata {
// Plugs the data editor's commands, the chart's double click and pop-up
// entry, and the editor's services into the application.
void Register(Velmora9App& app);
} // namespace editdata
