#pragma once
// The burst-means template's Register: its command, whose open dialog the
// main window runs, and its handler.
namespace quillon {
class ModuleContext;
}

namespace burstmeans {

void Register(quillon::ModuleContext& app);

} // namespace burstmeans
