#pragma once
// What the fuzz targets share: each input is written to a file of its own
// (the readers open files by name), one per process and extension, in a
// memory-backed folder when there is one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

// Files named here are removed when the program ends.
inline std::string ScratchPath(const std::string& ext) {
    static std::vector<std::string> made;
    static const bool cleanup = [] {
        std::atexit([] {
            for (const auto& p : made)
                std::remove(p.c_str());
        });
        return true;
    }();
    (void)cleanup;
    const std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    made.push_back(dir + "/suite-fuzz-" + std::to_string(::getpid()) + ext);
    return made.back();
}

// A private folder for targets whose readers look for sibling files by
// name; removed with what it holds when the program ends.
inline std::string ScratchFolder(const std::string& name) {
    static std::vector<std::string> made;
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            for (const auto& d : made)
                std::filesystem::remove_all(d, ec);
        });
        return true;
    }();
    (void)cleanup;
    std::string pattern = "/tmp/" + name + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return "/tmp";
    made.push_back(pattern);
    return pattern;
}

inline std::string InputPath(const std::string& ext) {
    return ScratchPath(ext);
}

inline void WriteInput(const std::string& path, const uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace fuzz
