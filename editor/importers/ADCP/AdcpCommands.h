#pragma once
// Creates the ADCP table importer's window and plugs its command into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace adcp {

void Register(quillon::ModuleContext& app);

} // namespace adcp
