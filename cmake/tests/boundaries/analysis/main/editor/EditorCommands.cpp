#include "Wrap.h"

// Through an include of its own header: crosses once (OpenEditor).
void Register(Window& w) {
    const auto open = [](int, int) { return 1; };
    w.OpenEditor = open;
    // w.Second = [] {};
    if (w.Count == 1) w.Count = 3;
}
