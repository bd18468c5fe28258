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

TempFileBeside::TempFileBeside(const std::string& target) : target_(target) {
    std::string dir = ExtractFileDir(target);
    std::string pattern = (dir.empty() ? std::string(".") : dir) + "/." + ExtractFileName(target) + ".XXXXXX";
    std::string buf = pattern;
    int fd = mkstemp(buf.data()); // creates the file exclusively with a unique name
    if (fd < 0) throw FileError("Cannot create a temporary file beside " + target + ": " + std::strerror(errno));
    ::close(fd);
    temp_ = buf;
}

TempFileBeside::~TempFileBeside() { Discard(); }

void TempFileBeside::Commit() {
    if (done_) return;
    // Keep the permissions of the file being replaced.
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) ::chmod(temp_.c_str(), st.st_mode & 07777);
    else ::chmod(temp_.c_str(), 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError("Cannot replace " + target_ + ": " + std::strerror(errno));
    done_ = true;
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
        if (!os) throw FileError("Cannot write " + temp.Path());
        write(os);
        os.flush();
        if (!os) throw FileError("Cannot write " + target);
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
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace core
