#include "Window.h"
#include "analysis/main/Vector/VectorCommandIds.h"

// Tests may set any hook.
void Seam(Window& w) {
    w.Second = [] {};
}

// Tests find commands as a user would, by their texts: kept.
void Find(Window& w) {
    w.Plug(core::CommandId{"SpectrumCmd"}, [] {});
}
