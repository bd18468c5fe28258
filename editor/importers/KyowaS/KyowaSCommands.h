#pragma once
// Creates the Kyowa DL-2 importer's window and plugs its command into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace kyowas {

void Register(quillon::ModuleContext& app);

} // namespace kyowas
