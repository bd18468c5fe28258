/*
 * Reads and writes the editor's settings through an IniFile and picks the folder the settings
 * files live in. Loading takes the caller's current values as defaults for missing keys, moves the
 * window position onto the desktop and drops an out-of-range site ID to 0.
 */
#include "editor/main/EditorSettings.h"

#include "core/FileReplace.h"
#include "core/IniFile.h"

#include <filesystem>
#include <unistd.h>

namespace quillon {

void LoadSettings(const std::string& FL, TEditorSettings& s, const TDesktop& desktop) {
    if (!core::FileExists(FL)) return;
    core::IniFile ini(FL);
    s.Left = ini.ReadInteger("Form", "Left", s.Left);
    s.Top = ini.ReadInteger("Form", "Top", s.Top);
    // Only the left and top edges are clamped, so for example a Left of -30 on a desktop starting
    // at 0 becomes 0.
    if (s.Left < desktop.Left) s.Left = desktop.Left;
    if (s.Top < desktop.Top) s.Top = desktop.Top;
    s.SourcePath = ini.ReadString("File", "Source Path", s.SourcePath);
    // The default is the file-name part of the current SourceFile.
    s.SourceFile = ini.ReadString("File", "Source File", core::ExtractFileName(s.SourceFile));
    s.SiteID = 0;
    const int id = ini.ReadInteger("Location", "Site ID", 0);
    // Values outside the uint16_t range, such as 70000 or -1, become 0 instead of wrapping.
    s.SiteID = static_cast<uint16_t>(id < 0 || id > 0xFFFF ? 0 : id);
}

void SaveSettings(const std::string& FL, const TEditorSettings& s) {
    core::IniFile ini(FL);
    ini.WriteInteger("Form", "Left", s.Left);
    ini.WriteInteger("Form", "Top", s.Top);
    ini.WriteInteger("Form", "Widht", s.Width);
    ini.WriteInteger("Form", "Height", s.Height);
    ini.WriteString("File", "Source Path", s.SourcePath);
    ini.WriteString("File", "Source File", core::ExtractFileName(s.SourceFile));
    ini.WriteInteger("Location", "Site ID", s.SiteID);
    ini.Save(FL);
}

std::string WithSeparator(std::string dir) {
    // An empty name becomes "/", and "/tmp/x" becomes "/tmp/x/".
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ChooseSettingsFolder(const std::string& programDir, const std::string& userConfigDir) {
    // The write test uses the real user's permissions, and an empty programDir goes straight to
    // userConfigDir.
    if (!programDir.empty() && ::access(programDir.c_str(), W_OK) == 0) return WithSeparator(programDir);
    std::error_code ec;
    // The error_code overload does not throw, so the folder is returned even when creating it
    // failed.
    std::filesystem::create_directories(userConfigDir, ec);
    return WithSeparator(userConfigDir);
}

} // namespace quillon
