#include "core/FileReplace.h"

#include "core/Committed.h"
#include "core/Errors.h"
#include "core/KeptFile.h"
#include "core/ReadingFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

std::string SystemErrorText(int code) {
    switch (code) {
    case 0:
        return std::string();
    case ENOSPC:
    case EDQUOT:
        return "ディスクの空き容量が足りません。";
    case EFBIG:
        return "ファイルが大きすぎます。";
    case EACCES:
    case EPERM:
        return "アクセスが許可されていません。";
    case EROFS:
        return "読み取り専用の場所です。";
    case ENOENT:
        return "ファイルまたはフォルダーがありません。";
    case ENOTDIR:
        return "フォルダーがありません。";
    case EISDIR:
        return "フォルダーです。";
    case EIO:
        return "ディスクの入出力エラーです。";
    case ELOOP:
        return "シンボリックリンクが多すぎます。";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます。";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます。";
    default:
        return "システムエラー " + std::to_string(code) + "。";
    }
}

std::string WriteFailureText(const std::string& file, int code) {
    std::string m = "ファイルに書き込めませんでした。\n" + file;
    if (code != 0) m += "\n" + SystemErrorText(code);
    return m;
}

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
    throw FileError(WriteFailureText(path, ELOOP), ELOOP);
}

// A file the user made read-only (or that is no plain file) is not replaced.
void CheckReplaceable(const std::string& target, const std::string& asNamed) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return; // a new file
    if (!S_ISREG(st.st_mode))
        throw FileError("ファイルに書き込めませんでした。\n" + asNamed + "\nファイルではありません。");
    // A file system mounted read-only is a read-only place, not a file the
    // user protected.
    if ((st.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) != 0 && errno == EROFS)
        throw FileError(WriteFailureText(asNamed, EROFS), EROFS);
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
        throw FileError("ファイルに書き込めませんでした。\n" + asNamed + "\n読み取り専用のファイルです。",
                        EACCES);
}

// Flushes a file's data, or a folder's entries, to the disk: 0, or the
// system's error number. A folder that cannot be opened for syncing, or
// whose file system cannot sync folders (EINVAL), counts as flushed: only a
// real write error does not.
int Sync(const std::string& path, bool folder) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return folder ? 0 : errno;
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc == 0 || (folder && err != EIO)) return 0;
    return err;
}

// The name an unnamed temporary file takes for the moment between its link
// into the folder and the rename over the target: "<name>.<pid>-<n>.$$$".
std::string CommitName(const std::string& target, int attempt) {
    return target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".$$$";
}

// The process that named a file or folder "<name>.<pid>-<n>.$$$"; 0 for
// any other name.
pid_t CommitOwner(const std::string& file) {
    const std::string suffix = ".$$$";
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string stem = file.substr(0, file.size() - suffix.size());
    const auto dot = stem.rfind('.');
    if (dot == 0 || dot == std::string::npos) return 0;
    const std::string mid = stem.substr(dot + 1);
    const auto dash = mid.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == mid.size() ||
        mid.find_first_not_of("0123456789-") != std::string::npos ||
        mid.find('-', dash + 1) != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(mid.substr(0, dash)));
}

} // namespace

// A run killed between the link and the rename of a commit leaves the whole
// new contents under its commit name, and one killed inside a workbook save
// the library's temporary folder; such leftovers of processes that have
// ended are removed by the next save in that folder. A process still running
// (or one this process may not signal) keeps its own.
void RemoveLeftoversOfEndedRuns(const std::string& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    std::vector<std::string> gone;
    while (const dirent* e = ::readdir(d)) {
        const pid_t owner = CommitOwner(e->d_name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        gone.emplace_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string& name : gone) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(dir.empty() ? "." : dir) / name, ec);
    }
}

StorageUnconfirmed::StorageUnconfirmed(const Committed& placed, int code)
    : FileError(std::string("新しいファイルを保存しました") +
                    (placed.replaced ? "（同名の以前のファイルを置き換えました）" : "") +
                    "が、ディスクに確実に保存されたかどうかを確認できませんでした。\n" + placed.target +
                    (code != 0 ? "\n" + SystemErrorText(code) : std::string()),
                code) {}

namespace {

// This thread's recent commits, the latest last; a few are enough, as each
// writer takes its own at once.
thread_local std::vector<Committed> recentCommits;

void DropCommitsOf(const std::string& target) {
    std::erase_if(recentCommits, [&](const Committed& c) { return c.target == target; });
}

std::mutex beforeReadBackMutex;
std::function<void(const std::string&)> beforeReadBack;

void RunBeforeReadBack(const std::string& placed) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(beforeReadBackMutex);
        hook = beforeReadBack;
    }
    if (hook) hook(placed);
}

// Gives the named file `temp` the permissions of the file `target` it
// replaces, or those of a new file.
void KeepMode(const std::string& target, const std::string& temp) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        ::chmod(temp.c_str(), st.st_mode & 07777);
    else
        ::chmod(
            temp.c_str(), 0666 & ~[] {
                mode_t m = ::umask(0);
                ::umask(m);
                return m;
            }());
}

// A commit put its file at `target`, over the file `replaced` (none: a new
// file): noted for TakeCommit and the readers of the older file, the
// folder's leftovers of ended runs removed and the folder flushed.
void NotePlaced(const std::string& target, const struct stat* replaced) {
    const Committed placedNow{target, replaced != nullptr};
    DropCommitsOf(target);
    if (recentCommits.size() >= 16) recentCommits.erase(recentCommits.begin());
    recentCommits.push_back(placedNow);
    // Readers of this program holding the older file read the new one.
    if (replaced)
        NoteReplacedHere(static_cast<uint64_t>(replaced->st_dev), static_cast<uint64_t>(replaced->st_ino));
    const std::string dir = ExtractFileDir(target);
    RemoveLeftoversOfEndedRuns(dir);
    if (const int err = Sync(dir.empty() ? std::string(".") : dir, true))
        throw StorageUnconfirmed(placedNow, err);
}

} // namespace

void SetBeforeReadBack(std::function<void(const std::string& placed)> hook) {
    std::lock_guard lock(beforeReadBackMutex);
    beforeReadBack = std::move(hook);
}

Committed TakeCommit(const std::string& output) {
    // The note is under the target the name led to when the file was put
    // in place. Another hand may since have made the name a link (to
    // another file, or to itself): the name itself finds the note too, and
    // the read-back then tells what the name holds now.
    std::string target = output;
    try {
        target = ResolveLinks(output);
    } catch (const FileError&) {
    }
    for (auto it = recentCommits.rbegin(); it != recentCommits.rend(); ++it)
        if (it->target == target || it->target == output) {
            Committed c = *it;
            recentCommits.erase(std::next(it).base());
            RunBeforeReadBack(c.target);
            return c;
        }
    return {};
}

TempFileBeside::TempFileBeside(const std::string& target, TempName kind) : target_(ResolveLinks(target)) {
    // A note of an earlier save of this target is no longer this save's.
    DropCommitsOf(target_);
    CheckReplaceable(target_, target);
    std::string dir = ExtractFileDir(target_);
    if (kind == TempName::Unnamed) {
        fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temp_ = "/proc/self/fd/" + std::to_string(fd_);
            if (::access(temp_.c_str(), W_OK) == 0) return;
            ::close(fd_); // no way to reach it by a path: a named file instead
            fd_ = -1;
        }
    }
    // A temporary file left by a killed run is recognisable beside its
    // target: "<name>.<6 characters>.$$$".
    std::string buf = (dir.empty() ? std::string(".") : dir) + "/" + ExtractFileName(target_) + ".XXXXXX.$$$";
    int fd = mkstemps(buf.data(), 4); // creates the file exclusively with a unique name
    if (fd < 0) {
        const int err = errno;
        throw FileError(WriteFailureText(target, err), err);
    }
    ::close(fd);
    temp_ = buf;
}

std::vector<std::string> KeptFilesOfEndedRuns(const std::string& target, const std::string& tag) {
    std::string resolved;
    try {
        resolved = ResolveLinks(target);
    } catch (const FileError&) {
        return {};
    }
    const std::string dir = ExtractFileDir(resolved);
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return found;
    const std::string mark = "." + tag + "-";
    while (const dirent* e = ::readdir(d)) {
        // "<stem>.<tag>-<pid>-<n><ext>": the last mark, then digits, a dash,
        // digits and the extension (if any).
        const std::string file = e->d_name;
        const auto at = file.rfind(mark);
        if (at == std::string::npos || at == 0) continue;
        const std::string rest = file.substr(at + mark.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash > 9 ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        const auto end = rest.find_first_not_of("0123456789", dash + 1);
        if (end == dash + 1 || (end != std::string::npos && rest[end] != '.') ||
            (end != std::string::npos && rest.find('.', end + 1) != std::string::npos))
            continue;
        const pid_t owner = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        found.push_back((dir.empty() ? std::string(".") : dir) + "/" + file);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

TempFileBeside::~TempFileBeside() {
    Discard();
}

void TempFileBeside::Commit() {
    if (done_) return;
    CheckReplaceable(target_, target_);
    // Keep the permissions of the file being replaced.
    struct stat st;
    if (fd_ >= 0) {
        const mode_t m = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666 & ~[] {
            mode_t u = ::umask(0);
            ::umask(u);
            return u;
        }();
        ::fchmod(fd_, m);
    } else {
        KeepMode(target_, temp_);
    }
    // The data is on the disk before the name points at it, and the new name
    // is on the disk before the caller goes on.
    // Named as the target: the temporary file's own name ("/proc/self/fd/N")
    // is none the user knows.
    if (const int err = Sync(temp_, false)) throw FileError(WriteFailureText(target_, err), err);
    struct stat replaced;
    const bool replacing = ::stat(target_.c_str(), &replaced) == 0;
    bool placed = false;
    if (fd_ >= 0) {
        // A new file takes the target's name at once; over an existing one
        // the unnamed file gets a unique name beside it, then the target's.
        placed = ::linkat(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
        std::string named;
        for (int attempt = 0; !placed; ++attempt) {
            named = CommitName(target_, attempt);
            if (::linkat(AT_FDCWD, temp_.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            const int err = errno;
            if (err != EEXIST || attempt > 100) throw FileError(WriteFailureText(target_, err), err);
        }
        ::close(fd_);
        fd_ = -1;
        temp_ = placed ? target_ : named;
    }
    if (!placed && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        throw FileError(WriteFailureText(target_, err), err);
    }
    done_ = true;
    NotePlaced(target_, replacing ? &replaced : nullptr);
}

KeptFileBeside::KeptFileBeside(const std::string& target, const std::string& tag, const std::string& ext)
    : target_(ResolveLinks(target)) {
    DropCommitsOf(target_);
    CheckReplaceable(target_, target);
    const std::string dir = ExtractFileDir(target_);
    const std::string name = ExtractFileName(target_);
    const std::string stem = name.substr(0, name.size() - ExtractFileExt(name).size());
    const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + stem + "." + tag + "-" +
                             std::to_string(::getpid()) + "-";
    for (int attempt = 0;; ++attempt) {
        path_ = base + std::to_string(attempt) + ext;
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        const int err = errno;
        if (err != EEXIST || attempt > 1000) throw FileError(WriteFailureText(target, err), err);
    }
}

void KeptFileBeside::Commit() {
    if (done_) return;
    CheckReplaceable(target_, target_);
    KeepMode(target_, path_);
    if (const int err = Sync(path_, false)) throw FileError(WriteFailureText(target_, err), err);
    struct stat replaced;
    const bool replacing = ::stat(target_.c_str(), &replaced) == 0;
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        throw FileError(WriteFailureText(target_, err), err);
    }
    done_ = true;
    NotePlaced(target_, replacing ? &replaced : nullptr);
}

void KeptFileBeside::Discard() {
    if (done_) return;
    std::remove(path_.c_str());
    done_ = true;
}

void TempFileBeside::Discard() {
    if (done_) return;
    if (fd_ >= 0) {
        ::close(fd_); // an unnamed file goes with its last descriptor
        fd_ = -1;
    } else {
        std::remove(temp_.c_str());
    }
    done_ = true;
}

TempFolderBeside::TempFolderBeside(const std::string& target) {
    const std::string resolved = ResolveLinks(target);
    const std::string dir = ExtractFileDir(resolved);
    const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + ExtractFileName(resolved) + "." +
                             std::to_string(::getpid()) + "-";
    static std::atomic<int> next{0}; // from 1000: apart from the commit names' attempts
    for (int attempt = 0;; ++attempt) {
        path_ = base + std::to_string(1000 + next++) + ".$$$";
        if (::mkdir(path_.c_str(), 0700) == 0) return;
        const int err = errno;
        if (err != EEXIST || attempt > 100) throw FileError(WriteFailureText(target, err), err);
    }
}

TempFolderBeside::~TempFolderBeside() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ReplaceFileContents(const std::string& target, const std::function<void(std::ostream&)>& write) {
    TempFileBeside temp(target, TempName::Unnamed);
    {
        errno = 0;
        std::ofstream os(temp.Path(), std::ios::binary | std::ios::trunc);
        if (!os) throw FileError(WriteFailureText(target, errno), errno);
        write(os);
        os.flush();
        if (!os) throw FileError(WriteFailureText(target, errno), errno);
    }
    temp.Commit();
}

void CopyFileContents(const std::string& from, const std::string& to, const std::string& named) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int err = errno;
        throw FileError("ファイルを開けませんでした。\n" + named + "\n" + SystemErrorText(err), err);
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        throw FileError(WriteFailureText(named, err), err);
    }
    std::vector<char> buf(1 << 20);
    int err = 0;
    bool reading = false;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            reading = true;
            break;
        }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                err = errno;
                break;
            }
            done += w;
        }
        if (err) break;
    }
    ::close(in);
    if (::close(out) != 0 && !err) err = errno;
    if (err && reading)
        throw FileError("ファイルを読み込めませんでした。\n" + named + "\n" + SystemErrorText(err), err);
    if (err) throw FileError(WriteFailureText(named, err), err);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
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
