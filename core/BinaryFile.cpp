/*
 * Wraps a POSIX descriptor that is opened in the constructor and closed in the destructor. Reads
 * and writes are positioned, loop over partial transfers and retry on EINTR. Each failure throws a
 * FileError carrying a message, the path, the system error text and errno.
 */
#include "core/BinaryFile.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core {

// O_CLOEXEC is always added. Mode 0666 matters only when flags create the file. The message
// depends on whether flags ask for writing.
BinaryFile::BinaryFile(const std::string& path, int flags)
    : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, 0666)) {
    if (fd_ < 0) {
        const int err = errno;
        const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
        throw FileError((writing ? "ファイルに書き込めませんでした。\n" : "ファイルを開けませんでした。\n") +
                            path + "\n" + SystemErrorText(err),
                        err);
    }
}

BinaryFile::~BinaryFile() {
    ::close(fd_);
}

// Returns less than n only at end of file: asking for 100 bytes at offset 950 of a 1000-byte file
// returns 50.
std::size_t BinaryFile::ReadAt(void* buf, std::size_t n, int64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r =
            ::pread(fd_, static_cast<char*>(buf) + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            throw FileError("ファイルを読み込めませんでした。\n" + path_ + "\n" + SystemErrorText(err), err);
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
            const int err = errno;
            throw FileError(WriteFailureText(path_, err), err);
        }
        done += static_cast<std::size_t>(r);
    }
}

void BinaryFile::Truncate(int64_t size) {
    if (::ftruncate(fd_, size) != 0) {
        const int err = errno;
        throw FileError(WriteFailureText(path_, err), err);
    }
}

// A failed lseek gives 0. Moving the offset does not affect ReadAt or WriteAt, which use pread and
// pwrite.
int64_t BinaryFile::Size() const {
    off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : end;
}

} // namespace core
