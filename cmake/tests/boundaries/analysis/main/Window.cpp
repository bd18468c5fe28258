#include "Window.h"
#include "analysis/main/CommandIds.h"

// The main window sets its own hooks.
void Build(Window& w, Channels& c) {
    w.OpenEditor = [](int, int) { return 0; };
    w.First = [] {};
    c.Redrawn = [] {};
}
