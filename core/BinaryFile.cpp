#include "BinaryFile.h"

#include "Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core {

BinaryFile::BinaryFile(const std::string& path, int flags)
    : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw FileError("ファイルを開けません：" + path + "\n" + std::strerror(errno));
}

BinaryFile::~BinaryFile() {
    ::close(fd_);
}

std::size_t BinaryFile::ReadAt(void* buf, std::size_t n, int64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r =
            ::pread(fd_, static_cast<char*>(buf) + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw FileError("ファイルを読めません：" + path_ + "\n" + std::strerror(errno));
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void BinaryFile::WriteAt(const void* buf, std::size_t n, int64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                             offset + static_cast<int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw FileError("ファイルに書き込めません：" + path_ + "\n" + std::strerror(errno));
        }
        done += static_cast<std::size_t>(r);
    }
}

void BinaryFile::Truncate(int64_t size) {
    if (::ftruncate(fd_, size) != 0)
        throw FileError("ファイルに書き込めません：" + path_ + "\n" + std::strerror(errno));
}

int64_t BinaryFile::Size() const {
    off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : end;
}

} // namespace core
