#include "Window.h"

// Tests may set any hook.
void Seam(Window& w) {
    w.Second = [] {};
}
