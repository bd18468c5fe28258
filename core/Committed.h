#pragma once
// What a commit put in place: every commit of a temporary file over its
// target (core::TempFileBeside::Commit, so every save session,
// ReplaceFileContents and workbook save) notes, for the thread that made
// it, the file it placed and whether the rename replaced an older one. A
// writer's end message is composed from that note and the file as it
// stands (core::SourceReport::ReadBack), never from what it meant to write.
#include "core/Errors.h"

#include <functional>
#include <string>

namespace core {

struct Committed {
    std::string target;    // the file put in place (links followed); empty: nothing
    bool replaced = false; // the rename replaced an older file of that name
};

// The note of this thread's last commit to the file `output` names (links
// followed), taken: a second call gives nothing. Starting a
// save of that target (a TempFileBeside) drops an older note, so that a
// save that ends before its commit finds nothing. Empty target: none.
Committed TakeCommit(const std::string& output);

// For tests of what a read-back says when the output changes right after
// its commit (removed, emptied, made unreadable by another hand): `hook`
// runs with the placed file whenever a note is taken (TakeCommit), before
// it is read back; an empty function removes it. Not for the programs.
void SetBeforeReadBack(std::function<void(const std::string& placed)> hook);

// The commit renamed the new file over the target but the folder's flush
// failed: the new file is in place, its safe storage is not confirmed. The
// text says so and names the file; it never says the file could not be
// written. The note of the commit is kept for TakeCommit.
class StorageUnconfirmed : public FileError {
  public:
    StorageUnconfirmed(const Committed& placed, int code);
};

} // namespace core
