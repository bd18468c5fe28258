#pragma once
// The reference a save is timed against: the same bytes written plainly to
// a file beside the target, in 1 MiB pieces, flushed, renamed over it and
// the folder flushed, as a careful writer does without any read-back.
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchplain {

inline void PlainWrite(const std::string& target, const std::string& header, const char* data,
                       std::size_t bytes) {
    const std::string temp = target + ".plain";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
    for (std::size_t at = 0; ok && at < bytes;) {
        const std::size_t n = std::min<std::size_t>(1 << 20, bytes - at);
        ok = ::write(fd, data + at, n) == static_cast<ssize_t>(n);
        at += n;
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (ok) std::rename(temp.c_str(), target.c_str());
    const std::string dir = std::filesystem::path(target).parent_path().string();
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Runs `a` then `b`, or `b` then `a`: callers alternate, so that neither
// side always comes after the other's flush and the freeing of the file it
// replaced.
template <class A, class B> void InTurn(bool aFirst, A&& a, B&& b) {
    if (aFirst) {
        a();
        b();
    } else {
        b();
        a();
    }
}

// The first n bytes of a file (a saved file's header, to write the same).
inline std::string FileBytes(const std::string& path, std::size_t n) {
    std::string s(n, '\0');
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        s.resize(std::fread(s.data(), 1, n, f));
        std::fclose(f);
    }
    return s;
}

} // namespace benchplain
