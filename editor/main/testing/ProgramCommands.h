#pragma once
// Quillon5's command table as the program builds it, every module's rows
// added (handlers left out), made once in a temporary folder; and the
// same with its handlers.
#include "core/Prompt.h"
#include "editor/main/Quillon5App.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace quillontest {

// The table as the started program has it, handlers plugged (of a program
// already gone: to look at, not to run).
inline quillon::TCommandTable StartedProgramCommands() {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("quillon_command_table_" + std::to_string(::getpid()));
    fs::create_directories(root);
    core::ScriptedPrompter prompter;
    AppServices services;
    services.ProgramDir = root.string();
    services.SettingsDir = root.string();
    services.Prompter = &prompter;
    quillon::TCommandTable t = Quillon5App(services).Commands;
    fs::remove_all(root);
    return t;
}

inline const quillon::TCommandTable& ProgramCommands() {
    static const quillon::TCommandTable rows = StartedProgramCommands().Unplugged();
    return rows;
}

} // namespace quillontest
