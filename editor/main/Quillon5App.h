#pragma once
// Quillon5's application object: builds the services and the main window,
// then lets each module create its window and plug its commands and drop
// routes. Modules see it only as their context (EditorContext.h).
#include "editor/main/EditorContext.h"

class Quillon5App : public quillon::ModuleContext {
  public:
    // services: folders (the settings folder chosen by the caller), and the
    // prompter, progress and help to use instead of the program's own.
    explicit Quillon5App(AppServices services);
    ~Quillon5App();
    Quillon5App(const Quillon5App&) = delete;
    Quillon5App& operator=(const Quillon5App&) = delete;

    // The main window, for main.cpp and tests (modules see only their
    // context).
    using quillon::ModuleContext::Form1;
};
