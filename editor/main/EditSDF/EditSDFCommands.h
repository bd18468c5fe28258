#pragma once
// Creates the SDF editor's window and plugs Quillon5's commands over whole
// SDF, TSD, ADDC and DRF1 files (binfiles) and the editor's drop route.
namespace quillon {
class ModuleContext;
}

namespace editsdf {

void Register(quillon::ModuleContext& app);

} // namespace editsdf
