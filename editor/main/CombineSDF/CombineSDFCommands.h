#pragma once
// Creates the merging window and plugs its command into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace combinesdf {

void Register(quillon::ModuleContext& app);

} // namespace combinesdf
