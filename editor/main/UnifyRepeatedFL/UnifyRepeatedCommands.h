#pragma once
// Creates the window that unifies repeated files and plugs its command into
// Quillon5.
namespace quillon {
class ModuleContext;
}

namespace unify {

void Register(quillon::ModuleContext& app);

} // namespace unify
