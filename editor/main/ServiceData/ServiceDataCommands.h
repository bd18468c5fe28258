#pragma once
// Plugs the data-service converters into Quillon5's commands (no window of
// their own: the header dialog and the value questions are the program's).
namespace quillon {
class ModuleContext;
}

namespace servicedata {

void Register(quillon::ModuleContext& app);

} // namespace servicedata
