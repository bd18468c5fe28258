#pragma once
// Errors raised inside the libraries. Every GUI entry point catches
// core::Error, shows its message in a message box and goes on.
#include <stdexcept>
#include <string>

namespace core {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A value outside the range of its type or table (time-unit code, channel
// count, 16- or 32-bit integer).
class RangeError : public Error {
  public:
    explicit RangeError(const std::string& what = "Range check error") : Error(what) {}
};

// Size or offset arithmetic that overflows its integer width.
class OverflowError : public Error {
  public:
    explicit OverflowError(const std::string& what = "Integer overflow") : Error(what) {}
};

// A text that does not convert to the number or date it must hold.
class ConversionError : public Error {
  public:
    explicit ConversionError(const std::string& what) : Error(what) {}
};

// A file that cannot be opened, read or written. Code() is the system's
// error number when one caused it (ENOSPC, EFBIG, ...), else 0.
class FileError : public Error {
  public:
    explicit FileError(const std::string& what, int code = 0) : Error(what), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_ = 0;
};

// The reason of a system error number as the user reads it (Japanese).
std::string SystemErrorText(int code);
// "ファイルに書き込めませんでした。" with the file and, when known, the reason.
std::string WriteFailureText(const std::string& file, int code);

// A file whose contents are not of the format it claims (untrusted input).
class FormatError : public Error {
  public:
    explicit FormatError(const std::string& what) : Error(what) {}
};

// A message that names `path` once: the path goes on a line of its own
// unless the message already holds it.
inline std::string NamingFile(const std::string& message, const std::string& path) {
    if (path.empty() || message.find(path) != std::string::npos) return message;
    return message + "\n" + path;
}

// Inside a catch block: throws the error being handled again, of the same
// kind, its message naming `path` (NamingFile). Other exceptions pass as
// they are.
[[noreturn]] inline void RethrowNamingFile(const std::string& path) {
    try {
        throw;
    } catch (const FileError& e) {
        throw FileError(NamingFile(e.what(), path), e.Code());
    } catch (const FormatError& e) {
        throw FormatError(NamingFile(e.what(), path));
    } catch (const ConversionError& e) {
        throw ConversionError(NamingFile(e.what(), path));
    } catch (const OverflowError& e) {
        throw OverflowError(NamingFile(e.what(), path));
    } catch (const RangeError& e) {
        throw RangeError(NamingFile(e.what(), path));
    } catch (const Error& e) {
        throw Error(NamingFile(e.what(), path));
    }
}

} // namespace core
