#include "FileReplace.h"

#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The file a path names, symbolic links followed, so that a rewrite changes
// the linked file and keeps the link.
std::string ResolveLinks(const std::string& path) {
    std::string p = path;
    for (int i = 0; i < 40; ++i) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string link(4096, '\0');
        ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) return p;
        link.resize(static_cast<std::size_t>(n));
        if (link.empty() || link[0] == '/') {
            p = link;
        } else {
            std::string dir = ExtractFileDir(p);
            p = dir.empty() ? link : dir + "/" + link;
        }
    }
    throw FileError("シンボリックリンクが多過ぎて置き換えられません：" + path);
}

// A file the user made read-only (or that is no plain file) is not replaced.
void CheckReplaceable(const std::string& target, const std::string& asNamed) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return; // a new file
    if (!S_ISREG(st.st_mode)) throw FileError("ファイルではないため置き換えられません：" + asNamed);
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
        throw FileError("読み取り専用のため置き換えられません：" + asNamed);
}

// Flushes a file's data, or a folder's entries, to the disk.
void Sync(const std::string& path, bool folder) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        if (folder) return; // a folder that cannot be opened for syncing: the rename has been done
        throw FileError("ファイルに書き込めません：" + path + "\n" + std::strerror(errno));
    }
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Folders of some file systems cannot be synced (EINVAL); only a real
    // write error counts.
    if (rc != 0 && (!folder || err == EIO))
        throw FileError("ファイルに書き込めません：" + path + "\n" + std::strerror(err));
}

} // namespace

TempFileBeside::TempFileBeside(const std::string& target) : target_(ResolveLinks(target)) {
    CheckReplaceable(target_, target);
    std::string dir = ExtractFileDir(target_);
    // A temporary file left by a killed run is recognisable beside its
    // target: "<name>.<6 characters>.$$$".
    std::string buf = (dir.empty() ? std::string(".") : dir) + "/" + ExtractFileName(target_) + ".XXXXXX.$$$";
    int fd = mkstemps(buf.data(), 4); // creates the file exclusively with a unique name
    if (fd < 0) throw FileError("作業用の一時ファイルを作れません：" + target + "\n" + std::strerror(errno));
    ::close(fd);
    temp_ = buf;
}

TempFileBeside::~TempFileBeside() {
    Discard();
}

void TempFileBeside::Commit() {
    if (done_) return;
    CheckReplaceable(target_, target_);
    // Keep the permissions of the file being replaced.
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0)
        ::chmod(temp_.c_str(), st.st_mode & 07777);
    else
        ::chmod(
            temp_.c_str(), 0666 & ~[] {
                mode_t m = ::umask(0);
                ::umask(m);
                return m;
            }());
    // The data is on the disk before the name points at it, and the new name
    // is on the disk before the caller goes on.
    Sync(temp_, false);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError("ファイルを置き換えられません：" + target_ + "\n" + std::strerror(errno));
    done_ = true;
    const std::string dir = ExtractFileDir(target_);
    Sync(dir.empty() ? std::string(".") : dir, true);
}

void TempFileBeside::Discard() {
    if (done_) return;
    std::remove(temp_.c_str());
    done_ = true;
}

void ReplaceFileContents(const std::string& target, const std::function<void(std::ostream&)>& write) {
    TempFileBeside temp(target);
    {
        std::ofstream os(temp.Path(), std::ios::binary | std::ios::trunc);
        if (!os) throw FileError("ファイルに書き込めません：" + temp.Path());
        write(os);
        os.flush();
        if (!os) throw FileError("ファイルに書き込めません：" + target);
    }
    temp.Commit();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExtractFileDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ExtractFileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string name = ExtractFileName(path);
    auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? path : path.substr(0, path.size() - (name.size() - dot));
    return base + ext;
}

std::string UpperCase(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace core
