#pragma once
// Quillon5's command table as the program builds it, every module's rows
// added (handlers left out), made once in a temporary folder.
#include "core/Prompt.h"
#include "editor/main/Quillon5App.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace quillontest {

inline const quillon::TCommandTable& ProgramCommands() {
    static const quillon::TCommandTable rows = [] {
        namespace fs = std::filesystem;
        const fs::path root =
            fs::temp_directory_path() / ("quillon_command_table_" + std::to_string(::getpid()));
        fs::create_directories(root);
        core::ScriptedPrompter prompter;
        AppServices services;
        services.ProgramDir = root.string();
        services.SettingsDir = root.string();
        services.Prompter = &prompter;
        quillon::TCommandTable t = Quillon5App(services).Commands.Unplugged();
        fs::remove_all(root);
        return t;
    }();
    return rows;
}

} // namespace quillontest
