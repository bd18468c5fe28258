#pragma once
// The main window's own commands (end, about box, help) and its about box.
namespace quillon {
class ModuleContext;
}

namespace quillon::own {

void Register(quillon::ModuleContext& app);

} // namespace quillon::own
