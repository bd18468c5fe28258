/*
 * Tests that settings are saved to and loaded from an INI file, and that the settings folder is
 * chosen correctly. SaveSettings writes a TEditorSettings to the file. core::IniFile then reads
 * the raw keys back, and LoadSettings reads them into a fresh struct with the window position
 * clamped to a given TDesktop. ChooseSettingsFolder is checked with a writable program folder and
 * again after that folder is made read-only.
 */
#include "editor/main/EditorSettings.h"

#include "core/IniFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// Gives each test its own empty folder under the system temp directory: anything left from an
// earlier run is removed before the folder is made again.
fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("quillon_settings_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Left -2000 is outside a desktop that starts at 0, so loading brings it back to 0. Width is
// written under the key "Widht" and is not read back.
TEST(EditorSettings, RoundTripWritesWidhtAndClampsToTheDesktop) {
    fs::path dir = TempDir("roundtrip");
    const std::string ini = (dir / "Quillon5.ini").string();
    TEditorSettings s;
    s.Left = -2000;
    s.Top = -5;
    s.Width = 400;
    s.Height = 260;
    s.SourcePath = "/data/京都";
    s.SourceFile = "/data/京都/a.sdf";
    s.SiteID = 4;
    SaveSettings(ini, s);

    core::IniFile f(ini);
    EXPECT_EQ(f.ReadInteger("Form", "Widht", 0), 400);
    EXPECT_FALSE(f.ValueExists("Form", "Width"));
    // Only the file name is stored for the source file; its folder goes under the separate Source
    // Path key.
    EXPECT_EQ(f.ReadString("File", "Source File", ""), "a.sdf");
    EXPECT_EQ(f.ReadInteger("Location", "Site ID", -1), 4);

    TEditorSettings r;
    r.Width = 11; // never read back
    // This desktop starts at (0, 0), so both negative coordinates come back as 0.
    LoadSettings(ini, r, TDesktop{0, 0});
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Width, 11);
    EXPECT_EQ(r.SourcePath, "/data/京都");
    EXPECT_EQ(r.SourceFile, "a.sdf");
    EXPECT_EQ(r.SiteID, 4);

    // A desktop that starts left of 0 (a second screen) keeps a negative place.
    TEditorSettings wide;
    // With the desktop's left edge at -2560, the stored -2000 already lies inside it and is kept
    // as it is.
    LoadSettings(ini, wide, TDesktop{-2560, 0});
    EXPECT_EQ(wide.Left, -2000);
    fs::remove_all(dir);
}

TEST(EditorSettings, MissingFileChangesNothingAndMissingKeysKeepDefaults) {
    fs::path dir = TempDir("missing");
    TEditorSettings s;
    s.Left = 33;
    s.SourcePath = "/keep";
    s.SiteID = 9;
    // A settings file that does not exist leaves every field of the struct as the caller set it.
    LoadSettings((dir / "none.ini").string(), s, TDesktop{});
    EXPECT_EQ(s.Left, 33);
    EXPECT_EQ(s.SiteID, 9);

    // A file in binary mode with CRLF line ends, holding only Top and an out-of-range Site ID.
    std::ofstream((dir / "part.ini").string(), std::ios::binary)
        << "[Form]\r\nTop=20\r\n[Location]\r\nSite ID=-3\r\n";
    LoadSettings((dir / "part.ini").string(), s, TDesktop{});
    EXPECT_EQ(s.Left, 33);
    EXPECT_EQ(s.Top, 20);
    EXPECT_EQ(s.SourcePath, "/keep");
    EXPECT_EQ(s.SiteID, 0); // out of range falls back to the first site
    fs::remove_all(dir);
}

TEST(EditorSettings, SettingsFolderFallsBackWhenTheProgramFolderIsReadOnly) {
    fs::path dir = TempDir("folder");
    fs::path prog = dir / "bin";
    fs::path conf = dir / "conf" / "Quillon5";
    fs::create_directories(prog);
    // A writable program folder is chosen, returned with a trailing slash.
    EXPECT_EQ(ChooseSettingsFolder(prog.string(), conf.string()), prog.string() + "/");
    ::chmod(prog.c_str(), 0555);
    // The check runs only if the folder really became unwritable. A process with full rights can
    // still write to it, and then the fallback is not expected.
    if (::access(prog.c_str(), W_OK) != 0) { // root may write anywhere
        EXPECT_EQ(ChooseSettingsFolder(prog.string(), conf.string()), conf.string() + "/");
        // The fallback folder did not exist before, so choosing it also creates it.
        EXPECT_TRUE(fs::is_directory(conf));
    }
    ::chmod(prog.c_str(), 0755);
    fs::remove_all(dir);
}

} // namespace
