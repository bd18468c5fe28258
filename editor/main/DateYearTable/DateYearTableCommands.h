#pragma once
// Creates the window of tables in date and year layout and plugs its
// commands into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace dateyeartable {

void Register(quillon::ModuleContext& app);

} // namespace dateyeartable
