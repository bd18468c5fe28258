#pragma once
// A file descriptor for positioned binary reads and writes (64-bit offsets),
// closed in every outcome.
#include <cstdint>
#include <string>

namespace core {

class BinaryFile {
  public:
    // flags as for open(2) (O_RDONLY, O_WRONLY | O_CREAT, ...). Raises FileError.
    BinaryFile(const std::string& path, int flags);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Reads up to n bytes at offset; returns the count read (short at the end).
    std::size_t ReadAt(void* buf, std::size_t n, int64_t offset);
    void WriteAt(const void* buf, std::size_t n, int64_t offset);
    void Truncate(int64_t size);
    int64_t Size() const;

  private:
    std::string path_;
    int fd_;
};

} // namespace core
