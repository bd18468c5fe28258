#pragma once
// Creates the Nortek importer's window and plugs its commands into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace nortek {

void Register(quillon::ModuleContext& app);

} // namespace nortek
