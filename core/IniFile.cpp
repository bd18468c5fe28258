/*
 * Holds an INI text as ordered sections of ordered key/value pairs in UTF-8, read from and written
 * back as CP932 with CRLF line ends. Load or Parse fill the sections from text; the Read functions
 * look a value up by section and key, ignoring ASCII case, and fall back on the caller's default.
 * The Write, Erase and Delete functions change only the sections in memory, and only Save puts
 * them on the disk, through ReplaceFileContents, so a failed save leaves the older file as it was.
 */
#include "core/IniFile.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace core {
namespace {

// Equal length first, then each byte compared after tolower; the cast to unsigned char keeps the
// high bytes of multibyte text from reaching tolower as negative values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only the end also drops '\r', so a CRLF line split at '\n' loses its carriage return.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

IniFile::IniFile(const std::string& path) {
    Load(path);
}

// Clearing first means a file that cannot be opened leaves an empty object and returns false; the
// bytes are read raw so Parse sees each '\r'.
bool IniFile::Load(const std::string& path) {
    sections_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parse(text);
    return true;
}

void IniFile::Parse(std::string_view cp932) {
    sections_.clear();
    Section* current = nullptr;
    std::size_t pos = 0;
    // The bound is inclusive so a last line without '\n' is parsed: for "a\nb" (size 3) the passes
    // read "a", then "b" with pos set to 4, which ends the loop.
    while (pos <= cp932.size()) {
        std::size_t eol = cp932.find('\n', pos);
        std::string_view raw =
            cp932.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? cp932.size() + 1 : eol + 1;
        // Blanks are trimmed on the CP932 bytes before conversion, and blank or ';' lines are
        // skipped.
        std::string line = Cp932ToUtf8(TrimBlanks(raw));
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            auto close = line.find(']');
            // A header without ']' takes the rest of the line, so "[Main" names "Main"; a later
            // header of the same name in any case joins the first section through FindOrAdd.
            std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            current = &FindOrAdd(name);
            continue;
        }
        if (!current) continue; // keys before the first section are not reachable
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key(TrimBlanks(std::string_view(line).substr(0, eq)));
        std::string value(TrimBlanks(std::string_view(line).substr(eq + 1)));
        auto it = std::find_if(current->entries.begin(), current->entries.end(),
                               [&](const Entry& e) { return EqualsNoCase(e.key, key); });
        if (it == current->entries.end()) current->entries.push_back({key, value});
        // a repeated key: the first one wins, as look-ups see it first
    }
}

// Sections are parted by one empty line, and every name, key and value goes back to CP932.
std::string IniFile::ToText() const {
    std::string out;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += "[" + Utf8ToCp932(sections_[i].name) + "]\r\n";
        for (const auto& e : sections_[i].entries)
            out += Utf8ToCp932(e.key) + "=" + Utf8ToCp932(e.value) + "\r\n";
    }
    return out;
}

void IniFile::Save(const std::string& path) const {
    std::string text = ToText();
    ReplaceFileContents(
        path, [&](std::ostream& os) { os.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

const IniFile::Section* IniFile::Find(std::string_view name) const {
    for (const auto& s : sections_)
        if (EqualsNoCase(s.name, name)) return &s;
    return nullptr;
}

IniFile::Section& IniFile::FindOrAdd(std::string_view name) {
    for (auto& s : sections_)
        if (EqualsNoCase(s.name, name)) return s;
    sections_.push_back({std::string(name), {}});
    return sections_.back();
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return nullptr;
    for (const auto& e : s->entries)
        if (EqualsNoCase(e.key, key)) return &e.value;
    return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const {
    return Find(section) != nullptr;
}
bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_)
        out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            out.push_back(e.key);
    return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* v = FindValue(section, key);
    return v ? *v : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const std::string* v = FindValue(section, key);
    if (!v) return def;
    // "$1F" hexadecimal values are written by some settings of the suite (colours)
    if (v->size() > 1 && (*v)[0] == '$') {
        try {
            std::size_t used = 0;
            long long x = std::stoll(v->substr(1), &used, 16);
            if (used == v->size() - 1 && x >= INT32_MIN && x <= UINT32_MAX) return static_cast<int>(x);
        } catch (...) {
        }
        return def;
    }
    // A value of "$" alone (size 1) is not hexadecimal and goes to StrToIntDef.
    return StrToIntDef(*v, def);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string* v = FindValue(section, key);
    long double x = 0;
    if (!v || !TryStrToFloat(*v, x)) return def;
    return static_cast<double>(x);
}

// Any nonzero integer reads as true; a value that is no integer gives back the default.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = FindOrAdd(section);
    for (auto& e : s.entries)
        if (EqualsNoCase(e.key, key)) {
            e.value = std::string(value);
            return;
        }
    s.entries.push_back({std::string(key), std::string(value)});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    // 15 significant digits, as FormatGeneral is asked for.
    WriteString(section, key, FormatGeneral(value, 15));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Every section whose name matches in any case goes, with all its keys.
void IniFile::EraseSection(std::string_view section) {
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return EqualsNoCase(s.name, section); }),
                    sections_.end());
}

// Removes each matching key in every section of that name.
void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    for (auto& s : sections_)
        if (EqualsNoCase(s.name, section))
            s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                           [&](const Entry& e) { return EqualsNoCase(e.key, key); }),
                            s.entries.end());
}

} // namespace core
