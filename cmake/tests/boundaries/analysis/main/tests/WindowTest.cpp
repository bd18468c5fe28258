#include "Window.h"
#include "analysis/main/Vector/VectorCommandIds.h"

// Tests may set any hook.
void Seam(Window& w) {
    w.Second = [] {};
}
