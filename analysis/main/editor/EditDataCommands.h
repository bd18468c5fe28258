#pragma once
namespace velmora {
class ModuleContext;
}

namespace editdata {
// Plugs the data editor's commands, the chart's double click and pop-up
// entry, and the editor's services into the application.
void Register(velmora::ModuleContext& app);
} // namespace editdata
