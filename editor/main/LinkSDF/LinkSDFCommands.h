#pragma once
// Creates the joining window and plugs its command into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace linksdf {

void Register(quillon::ModuleContext& app);

} // namespace linksdf
