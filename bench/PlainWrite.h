#pragma once
// The reference a save is timed against: the same bytes written plainly to
// a file beside the target, in 1 MiB pieces, flushed, renamed over it and
// the folder flushed, as a careful writer does without any read-back.
#include "bench/SideBySide.h"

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

// One lap of a save and of the plain write each call, timed into `saves`
// and `writes` by save(laps) and write(laps): a first lap of each untimed
// (the first save and write of a process pay for its first pages), then
// each in turn first, so that neither side always follows the other's
// flush and the freeing of the file it replaced.
class InTurn {
  public:
    template <class Save, class Write>
    void Lap(Save&& save, Write&& write, sidebyside::Laps& saves, sidebyside::Laps& writes) {
        if (!warmed_) {
            sidebyside::Laps warm;
            save(warm);
            write(warm);
            warmed_ = true;
        }
        if (saveFirst_) {
            save(saves);
            write(writes);
        } else {
            write(writes);
            save(saves);
        }
        saveFirst_ = !saveFirst_;
    }

  private:
    bool warmed_ = false, saveFirst_ = true;
};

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
