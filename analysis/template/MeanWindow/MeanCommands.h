#pragma once
// The mean window's Register: its command and its window, made on first use.
namespace velmora {
class ModuleContext;
}

namespace meanwindow {

void Register(velmora::ModuleContext& app);

} // namespace meanwindow
