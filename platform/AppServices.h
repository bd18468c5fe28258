#pragma once
// What every program hands to its windows: where questions go, progress of
// long work, help, and the program's and settings folders. One struct for
// Velmora9, Quillon5 and Dravelin alike: main() or a test fills it, the
// application object puts its own message boxes, progress window and help
// pages where it is left empty, and gives each window what it uses in its
// constructor. The services given outlive the application object.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "platform/HelpViewer.h"

#include <functional>
#include <string>

struct AppServices {
    std::string ProgramDir;                 // the program's own files (help pages, news)
    std::string SettingsDir;                // settings files; empty: ProgramDir
    std::string ProgramName;                // names the settings files; empty: the program's own name
    core::Prompter* Prompter = nullptr;     // none: message boxes over the main window
    core::ProgressSink* Progress = nullptr; // none: the program's progress window
    HelpViewer* Help = nullptr;             // none: the program's help pages
    // Opens a written file for the user; false when nothing opens it.
    // None: the program the desktop registers for the file's type.
    std::function<bool(const std::string& path)> OpenDocument;
};

// The folders ending in '/', SettingsDir defaulting to ProgramDir, and the
// name defaulting to `programName`.
AppServices WithDefaults(AppServices s, const std::string& programName);
