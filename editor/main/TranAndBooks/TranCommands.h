#pragma once
// Quillon5's CADMAS-SURF and SDF-to-workbook commands (no window of their
// own), plugged into the program's command table.
namespace quillon {
class ModuleContext;
}

namespace tranbooks {

void Register(quillon::ModuleContext& app);

} // namespace tranbooks
