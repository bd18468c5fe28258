/*
 * Opens a file read-only, reads it at offsets, and tells how it may have changed since it was
 * opened. ChangedInPlace and HeaderKeptAndNoShorter compare the file's size, modification time and
 * kept leading bytes with a baseline that Accept renews. NameHoldsAnother and ReplacedHere look at
 * what the name now points to. ReplacedHere draws on a process-wide record that NoteReplacedHere
 * fills: each entry is numbered by a counter that every reader snapshots when it opens its file.
 */
#include "core/ReadingFile.h"

#include "core/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

// count is the entry's sequence number; device and inode identify the replaced file.
struct Replacement {
    uint64_t count, device, inode;
};

// The files this program replaced lately, newest last. A reader that
// opened its file before the oldest one kept compares names instead.
constexpr std::size_t kKept = 256;
// The mutex guards the deque. The counter is also atomic, so a reader can see without locking that
// nothing was replaced since it opened.
std::mutex replacedMutex;
std::deque<Replacement> replaced;
std::atomic<uint64_t> replacements{0};

FileStamp StampOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

void NoteReplacedHere(uint64_t device, uint64_t inode) {
    std::lock_guard<std::mutex> lock(replacedMutex);
    // The new count is published only after its entry is in the deque, and with release order, so
    // a reader that sees n also finds entry n.
    const uint64_t n = replacements.load() + 1;
    replaced.push_back({n, device, inode});
    if (replaced.size() > kKept) replaced.pop_front();
    replacements.store(n, std::memory_order_release);
}

ReadingFile::ReadingFile(const std::string& name) : name_(name) {
    // The counter is read before the open, so a replacement that races with opening counts as one
    // made after it.
    openedAt_ = replacements.load(std::memory_order_acquire);
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        throw FileError("ファイルを開けませんでした。\n" + name + "\n" + SystemErrorText(err), err);
    }
    // Device and inode are kept apart from opened_ because Accept overwrites opened_.
    opened_ = Stamp();
    device_ = opened_.device;
    inode_ = opened_.inode;
}

ReadingFile::~ReadingFile() {
    if (fd_ >= 0) ::close(fd_);
}

// pread leaves the shared file position alone; reading loops over short reads and retries on
// EINTR. It returns fewer than n bytes only at end of file.
std::size_t ReadingFile::ReadAt(void* buf, std::size_t n, int64_t offset) const {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r =
            ::pread(fd_, static_cast<char*>(buf) + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            throw FileError("ファイルを読み込めませんでした。\n" + name_ + "\n" + SystemErrorText(err), err);
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

FileStamp ReadingFile::Stamp() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return {};
    return StampOf(st);
}

void ReadingFile::KeepHeader(int64_t bytes) {
    // A comment of megabytes is not read again before every burst: the
    // size and time stand for the rest.
    constexpr int64_t kKeptBytes = 64 << 10;
    // For example, a 1 MiB request keeps 65536 bytes, and a negative one keeps none. The kept size
    // shrinks to what the file actually held.
    header_.assign(static_cast<std::size_t>(std::clamp<int64_t>(bytes, 0, kKeptBytes)), '\0');
    header_.resize(ReadAt(header_.data(), header_.size(), 0));
}

bool ReadingFile::ChangedInPlace() const {
    const FileStamp now = Stamp();
    if (now.size != opened_.size || now.mtimeNs != opened_.mtimeNs) return true;
    if (header_.empty()) return false;
    std::string bytes(header_.size(), '\0');
    // A header that can no longer be read in full counts as a change.
    return ReadAt(bytes.data(), bytes.size(), 0) != bytes.size() || bytes != header_;
}

// Unlike ChangedInPlace, this lets the file grow and its time change. It is true only while the
// file is no shorter than the baseline and its kept bytes are unchanged, as when data was
// appended.
bool ReadingFile::HeaderKeptAndNoShorter() const {
    if (Stamp().size < opened_.size) return false;
    std::string bytes(header_.size(), '\0');
    return ReadAt(bytes.data(), bytes.size(), 0) == bytes.size() && bytes == header_;
}

void ReadingFile::Accept() {
    opened_ = Stamp();
}

bool ReadingFile::NameHoldsAnother() const {
    struct stat st;
    // A name that no longer exists gives false.
    if (::stat(name_.c_str(), &st) != 0) return false;
    return static_cast<uint64_t>(st.st_dev) != device_ || static_cast<uint64_t>(st.st_ino) != inode_;
}

bool ReadingFile::ReplacedHere() const {
    if (replacements.load(std::memory_order_acquire) == openedAt_) return false;
    std::lock_guard<std::mutex> lock(replacedMutex);
    // A front count above openedAt_ + 1 means entries numbered after the opening were dropped past
    // kKept.
    if (replaced.empty() || replaced.front().count > openedAt_ + 1) {
        // Some replacements since the opening are forgotten: the name
        // holding another file than this one is taken for one of them.
        struct stat st;
        if (::stat(name_.c_str(), &st) != 0) return false;
        return static_cast<uint64_t>(st.st_dev) != device_ || static_cast<uint64_t>(st.st_ino) != inode_;
    }
    for (const Replacement& r : replaced)
        if (r.count > openedAt_ && r.device == device_ && r.inode == inode_) return true;
    return false;
}

} // namespace core
