#pragma once
// Quillon5's modules create their windows, subscribe to the program's
// events and plug their commands here, one call each.
namespace quillon {
class ModuleContext;

void RegisterModules(quillon::ModuleContext& app);

} // namespace quillon
