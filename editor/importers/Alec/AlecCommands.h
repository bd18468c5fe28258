#pragma once
// Creates the JFE Advantech importer's window and plugs its commands and drop
// routes into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace alec {

void Register(quillon::ModuleContext& app);

} // namespace alec
