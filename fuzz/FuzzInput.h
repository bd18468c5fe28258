#pragma once
// What the fuzz targets share: each input is written to a file of its own
// (the readers open files by name), one per process and extension, in a
// memory-backed folder when there is one.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

inline std::string InputPath(const std::string& ext) {
    const std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/suite-fuzz-" + std::to_string(::getpid()) + ext;
}

inline void WriteInput(const std::string& path, const uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace fuzz
