#pragma once
// Velmora9's application object: builds the services and the main window,
// then lets each module register its commands and create its window.
// Modules see it only as their context (ModuleContext.h).
#include "analysis/main/ModuleContext.h"

#include <string>
#include <vector>

class Velmora9App : public velmora::ModuleContext {
  public:
    // services: folders, and the prompter, progress and help to use instead
    // of the program's own; commandLine: the program's arguments, without
    // the program name.
    explicit Velmora9App(AppServices services, std::vector<std::string> commandLine = {});
    ~Velmora9App();
    Velmora9App(const Velmora9App&) = delete;
    Velmora9App& operator=(const Velmora9App&) = delete;
};
