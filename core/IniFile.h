#pragma once
// The settings files of the suite (".ini", ".gft", ".apf", ".ngs", ".tfp",
// ".apm"): CP932 text with CR LF, "[Section]" lines and "Key=Value" lines.
// Section and key names keep their blanks and are looked up without regard
// to case; sections and keys keep their order; a missing or unreadable value
// gives the caller's default. Texts are UTF-8 in memory.
#include <string>
#include <string_view>
#include <vector>

namespace core {

class IniFile {
  public:
    IniFile() = default;
    // Reads the file if it exists (a missing file is an empty settings file).
    explicit IniFile(const std::string& path);

    // Replaces the contents with those of the file; false when it cannot be read.
    bool Load(const std::string& path);
    void Parse(std::string_view cp932Text);
    // Writes through a temporary file beside it. Raises FileError.
    void Save(const std::string& path) const;
    std::string ToText() const; // CP932 with CR LF

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // 15 significant digits, "." as the decimal point.
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

  private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* Find(std::string_view name) const;
    Section& FindOrAdd(std::string_view name);
    const std::string* FindValue(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_;
};

} // namespace core
