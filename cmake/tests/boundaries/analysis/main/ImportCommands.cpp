#include "ImportCommands.h"

#include "Window.h"

// A module of its own in the main window's folder: crosses.
void Register(Window& w) {
    w.ReadPath = [](const std::string&, const std::string&, const std::string&) { return true; };
    w.Count = 2;
}
