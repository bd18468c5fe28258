#pragma once
// A file written over a long time (a recording) whose contents must outlive
// any end of the work. Written beside its target under a name of its own,
// "<name without its extension>.<tag>-<pid>-<n><ext>", it is put in place by
// the same commit as core::TempFileBeside's (permissions kept, flushed,
// renamed over the target, noted for TakeCommit, the folder flushed), but it
// is removed only by Discard: no destructor and no clean-up of leftovers
// removes it (its name is no commit's), so that a failure or a kill leaves
// what it holds under that name, where KeptFilesOfEndedRuns finds it.
#include <string>
#include <vector>

namespace core {

class KeptFileBeside {
  public:
    // Creates the file, empty and exclusively, beside the file `target`
    // names (links followed), `ext` with its point (".sdf"). Raises
    // FileError naming `target`, also for a read-only target or folder.
    KeptFileBeside(const std::string& target, const std::string& tag, const std::string& ext);
    KeptFileBeside(const KeptFileBeside&) = delete;
    KeptFileBeside& operator=(const KeptFileBeside&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Target() const { return target_; } // links followed
    // Renames the file over the target. Raises FileError (the file then
    // stays under its name) or StorageUnconfirmed (it is in place).
    void Commit();
    // Removes the file now.
    void Discard();

  private:
    std::string target_;
    std::string path_;
    bool done_ = false;
};

// Kept files of `tag` that processes which have ended left beside `target`
// (links followed), of any name and extension: full paths in name order.
std::vector<std::string> KeptFilesOfEndedRuns(const std::string& target, const std::string& tag);

} // namespace core
