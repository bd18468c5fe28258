#pragma once
// Creates the Wave Hunter importer's window and plugs its command and drop
// route into Quillon5.
namespace quillon {
class ModuleContext;
}

namespace wavehunter {

void Register(quillon::ModuleContext& app);

} // namespace wavehunter
