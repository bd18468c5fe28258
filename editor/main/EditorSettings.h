#pragma once
// Quillon5's settings file (the program name with ".ini") and where the
// settings files live.
#include <cstdint>
#include <string>

namespace quillon {

// What the settings file holds. Width and Height are written for the
// record but never read back: the main window has a fixed size.
struct TEditorSettings {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string SourcePath; // initial folder of the open dialog
    std::string SourceFile; // file name (without folder) of the open dialog
    uint16_t SiteID = 0;    // last chosen site of the site window
};

struct TDesktop {
    int Left = 0;
    int Top = 0;
};

// Does nothing when the file does not exist. Otherwise reads the keys, the
// current values of s as defaults; a window edge left of or above the
// desktop is moved onto it. SiteID falls back to 0.
void LoadSettings(const std::string& FL, TEditorSettings& s, const TDesktop& desktop);
// Writes every key (creating the file). The width key is spelt "Widht", as
// the settings files in use have it. Raises FileError.
void SaveSettings(const std::string& FL, const TEditorSettings& s);

// The folder for the program's settings files, ending with "/": the
// program's own folder when it is writable, else userConfigDir (created
// when missing).
std::string ChooseSettingsFolder(const std::string& programDir, const std::string& userConfigDir);

// A folder name ending with "/".
std::string WithSeparator(std::string dir);

} // namespace quillon
