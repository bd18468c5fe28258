#pragma once
// A file held open by a reader for one reading pass (its header, then its
// bursts), so that the pass reads one version of it: a file another program
// renames over the name meanwhile is not seen until the next pass opens the
// name again. A file this program replaced itself (TempFileBeside::Commit)
// is different: ReplacedHere tells the holder to open the name again, so
// that what the program saved is what it reads next. A file rewritten in
// place (by any program) leaves nothing of the version read: ChangedInPlace
// tells it, from the file's size and time and from its header's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// One version of a file's contents: the file (device and inode), its size
// and its time of last change.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

class ReadingFile {
  public:
    // Opens `name` for reading. Raises FileError naming it.
    explicit ReadingFile(const std::string& name);
    ~ReadingFile();
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;

    // The name as the reader was given it.
    const std::string& Name() const { return name_; }
    // Reads up to n bytes at offset; the count read (short at the end).
    // Raises FileError naming the file.
    std::size_t ReadAt(void* buf, std::size_t n, int64_t offset) const;
    // The file's size now (a file written in place may grow).
    int64_t Size() const { return Stamp().size; }
    FileStamp Stamp() const;
    // This program has renamed another file over this one since it was
    // opened: the name now holds what the program saved.
    bool ReplacedHere() const;
    // The first `bytes` bytes (a header's), kept to be compared by
    // ChangedInPlace: a rewrite within the time's granularity, at the same
    // size, is still seen when it changed the header.
    void KeepHeader(int64_t bytes);
    // The file has been written since it was opened, or since Accept (its
    // size or time of last change differ, or the header kept).
    bool ChangedInPlace() const;
    // Written on only after the header kept: that header is still there and
    // the file is no shorter (a writer adding bursts, or one rewriting
    // samples under the same header).
    bool HeaderKeptAndNoShorter() const;
    // The file as it is now is the version read (its writer only added to
    // what the header read describes).
    void Accept();
    // The name now holds another file than this one (renamed over it by any
    // program); false when the name holds this file or nothing.
    bool NameHoldsAnother() const;

  private:
    std::string name_;
    int fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;
    FileStamp opened_;      // as the file was when opened
    std::string header_;    // the bytes KeepHeader kept
    uint64_t openedAt_ = 0; // the count of replacements noted when opened
};

// Notes that this program renamed a new file over the file (device, inode):
// readers holding that file read the name again. TempFileBeside::Commit
// calls it.
void NoteReplacedHere(uint64_t device, uint64_t inode);

} // namespace core
