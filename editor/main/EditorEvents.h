#pragma once
// What Quillon5's main window tells the modules. A module subscribes in its
// Register; the main window publishes and knows no subscriber.
#include "core/ProgramEvent.h"
#include "editor/main/EditorSettings.h"

namespace quillon {

// Every module's window is created (published once, before the menus are
// built): windows that use a shared dialog created after them take it here.
struct WindowsCreated {};
// The main window was first shown and its settings file read.
struct ProgramStarted {};
// The settings file was read (only when it exists); its values are in Settings.
struct SettingsRead {
    const TEditorSettings* Settings = nullptr;
};
// The settings file is about to be written; modules add their values to Settings.
struct SettingsWriting {
    TEditorSettings* Settings = nullptr;
};
// The application is ending; every window still exists.
struct ProgramEnding {};

struct EditorEvents {
    core::ProgramEvent<WindowsCreated> WindowsCreatedEvent;
    core::ProgramEvent<ProgramStarted> StartedEvent;
    core::ProgramEvent<SettingsRead> SettingsReadEvent;
    core::ProgramEvent<SettingsWriting> SettingsWritingEvent;
    core::ProgramEvent<ProgramEnding> EndingEvent;
};

} // namespace quillon
