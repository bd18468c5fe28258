#pragma once
// Rewriting a file safely: the new contents go to a temporary file beside
// the target (unique name "<name>.XXXXXX.$$$", created exclusively), which is
// flushed to the disk and renamed over the target only when complete; the
// folder is flushed after the rename. On failure or cancel the temporary file
// is removed and the target is untouched. A target the user made read-only is
// refused; a symbolic link is followed, so the linked file is rewritten and
// the link stays.
#include <functional>
#include <ostream>
#include <string>

namespace core {

// Unnamed: where the file system allows, the temporary file has no name
// until Commit (Path() is then "/proc/self/fd/N"), so that a killed run
// leaves nothing behind; callers that rename the file themselves need Named.
// Over an existing target the commit links the file as "<name>.<pid>-<n>.$$$"
// and renames that over the target; one left there by a killed run is removed
// by the next commit in the same folder.
enum class TempName { Named, Unnamed };

class TempFileBeside {
  public:
    // Creates the temporary file in the folder of the file `target` names
    // (links followed). Raises FileError, also for a read-only target.
    explicit TempFileBeside(const std::string& target, TempName kind = TempName::Named);
    ~TempFileBeside(); // removes the temporary file unless committed
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    const std::string& Path() const { return temp_; }
    const std::string& Target() const { return target_; } // links followed
    // Renames the temporary file over the target. Raises FileError.
    void Commit();
    // Removes the temporary file now.
    void Discard();

  private:
    std::string target_;
    std::string temp_;
    int fd_ = -1; // the unnamed file, held open until Commit or Discard
    bool done_ = false;
};

// A folder for a library's own temporary files beside `target` (links
// followed), named "<name>.<pid>-<n>.$$$": removed with its contents when
// this goes, and, left by a killed run, by the next save in that folder.
// Raises FileError when it cannot be made.
class TempFolderBeside {
  public:
    explicit TempFolderBeside(const std::string& target);
    ~TempFolderBeside();
    TempFolderBeside(const TempFolderBeside&) = delete;
    TempFolderBeside& operator=(const TempFolderBeside&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Removes what saves of processes that have ended left in `dir` (commit
// names and temporary folders, "<name>.<pid>-<n>.$$$"); every commit does.
void RemoveLeftoversOfEndedRuns(const std::string& dir);

// Writes `target` through a temporary file with the stream `write` fills.
// Raises FileError; any exception of `write` leaves the target as it was.
void ReplaceFileContents(const std::string& target, const std::function<void(std::ostream&)>& write);

// Copies the bytes of `from` into `to` (created or emptied first). Raises
// FileError naming `named`, the file the user knows.
void CopyFileContents(const std::string& from, const std::string& to, const std::string& named);

bool FileExists(const std::string& path);
// Whether a and b name one file: the same name, or two names (a link,
// another spelling) of one file that exists.
bool SameFile(const std::string& a, const std::string& b);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileName(const std::string& path);
// Extension with its point, as written (".sdf"); empty when there is none.
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string UpperCase(std::string s);

} // namespace core
