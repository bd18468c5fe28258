#pragma once
// Creates the JODC current-meter importer's window and plugs its command into
// Quillon5.
namespace quillon {
class ModuleContext;
}

namespace jodc {

void Register(quillon::ModuleContext& app);

} // namespace jodc
