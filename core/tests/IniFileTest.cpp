/*
 * Tests of IniFile: parsing INI text, finding sections and keys regardless of case, and typed
 * reads that fall back to a default. They also cover writing back with blanks, order and CR LF
 * kept, saving to disk in CP932 while holding UTF-8 in memory, and loading a missing file.
 */
#include "core/IniFile.h"
#include "core/Cp932.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace core;

TEST(IniFile, KeepsBlanksOrderAndCaseInsensitiveLookup) {
    IniFile ini;
    // Blanks around = are dropped on parsing, so "Left Pos = -20" writes back as "Left Pos=-20";
    // new keys go to the end of their section.
    ini.Parse("[Main Form]\r\nWidht=800\r\nLeft Pos = -20\r\n[Files]\r\nFile 1=C:\\a b.sdf\r\n");
    EXPECT_EQ(ini.ReadInteger("main form", "WIDHT", 0), 800);
    EXPECT_EQ(ini.ReadInteger("Main Form", "Left Pos", 0), -20);
    EXPECT_EQ(ini.ReadString("Files", "file 1", ""), "C:\\a b.sdf");
    EXPECT_EQ(ini.ReadInteger("Main Form", "Missing", 7), 7);
    // A value that is not a number gives the default rather than failing.
    EXPECT_EQ(ini.ReadInteger("Files", "File 1", 5), 5); // unreadable number: the default
    ini.WriteBool("Main Form", "Visible", true);
    ini.WriteFloat("Main Form", "Scale", 0.1);
    // Output uses CR LF, writes a true bool as 1 and puts a blank line between sections.
    EXPECT_EQ(ini.ToText(), "[Main Form]\r\nWidht=800\r\nLeft "
                            "Pos=-20\r\nVisible=1\r\nScale=0.1\r\n\r\n[Files]\r\nFile 1=C:\\a b.sdf\r\n");
    EXPECT_TRUE(ini.ReadBool("Main Form", "Visible", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Main Form", "Scale", 0), 0.1);
}

TEST(IniFile, StoresCp932OnDiskAndUtf8InMemory) {
    auto path = std::filesystem::temp_directory_path() / ("ini_test_" + std::to_string(::getpid()) + ".ini");
    IniFile ini;
    ini.WriteString("地点", "名前", "既定地点");
    ini.Save(path.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The bytes on disk equal the UTF-8 text converted to CP932, and loading converts them back to
    // UTF-8.
    EXPECT_EQ(ss.str(), Utf8ToCp932("[地点]\r\n名前=既定地点\r\n"));
    IniFile back(path.string());
    EXPECT_EQ(back.ReadString("地点", "名前", ""), "既定地点");
    std::filesystem::remove(path);
}

TEST(IniFile, MissingFileIsEmpty) {
    IniFile ini;
    // Load reports a missing file by returning false and leaves the object with no sections.
    EXPECT_FALSE(ini.Load("/nonexistent/dir/x.ini"));
    EXPECT_EQ(ini.ReadString("a", "b", "def"), "def");
    EXPECT_TRUE(ini.Sections().empty());
}
