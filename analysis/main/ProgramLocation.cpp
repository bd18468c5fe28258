/*
 * Decides the folder that holds the settings files. The folder beside the program file is used
 * when a probe file can be written there, and otherwise the user's configuration folder is created
 * and used.
 */
#include "analysis/main/ProgramLocation.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {
std::string WithSlash(std::string d) {
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}
} // namespace

bool IsWritableDir(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    // Permission bits do not tell about read-only mounts: try a file.
    const fs::path probe = fs::path(dir) / ".velmora-write-probe";
    {
        std::ofstream f(probe, std::ios::binary);
        if (!f) return false;
    }
    fs::remove(probe, ec);
    return true;
}

ProgramLocation ResolveProgramLocation(const std::string& programFile, const std::string& userConfigDir) {
    ProgramLocation loc;
    const fs::path p(programFile);
    loc.ProgramName = p.stem().string();
    // A bare program name with no folder resolves to the current folder.
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    // With an empty fallback the unwritable folder is kept. An error creating the fallback is
    // ignored, and dir still switches to it.
    if (!IsWritableDir(dir.string()) && !userConfigDir.empty()) {
        std::error_code ec;
        fs::create_directories(userConfigDir, ec);
        dir = userConfigDir;
    }
    loc.ProgramDir = WithSlash(dir.string());
    return loc;
}

} // namespace velmora
