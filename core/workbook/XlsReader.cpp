// .xls workbooks (BIFF) through libfreexl, which gives worksheet names,
// sheet extents and typed cell values; dates come as texts.
//
// libfreexl believes the sizes a damaged file claims: a few kilobytes can
// make it read past its buffers or allocate hundreds of megabytes. So it
// runs in a child process that sends every sheet back through a pipe; the
// child dying, hanging or sending a broken stream is a damaged file here,
// and the program goes on.
#include "core/workbook/Readers.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/LateLibrary.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Set by the sanitizer runtimes when they are linked in: the child clears it
// so that a fault inside libfreexl is not reported as one of the caller's.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*)(void));
// AddressSanitizer's allocator statistics and hooks, present when it is linked in.
extern "C" __attribute__((weak)) int
__sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                          void (*)(const volatile void*));
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

// Called by AddressSanitizer before it reports an error: in the child a
// fault inside libfreexl ends the child at once (the report, symbolised,
// would take seconds and go nowhere).
namespace workbook {
namespace {
bool ChildFault();
}
} // namespace workbook
extern "C" void __asan_on_error() {
    if (workbook::ChildFault()) ::_exit(70);
}

// AddressSanitizer reserves terabytes of address space: no limit on it then.
#if defined(__SANITIZE_ADDRESS__)
#define XLS_CHILD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XLS_CHILD_UNDER_ASAN 1
#endif
#endif

namespace workbook {
namespace {

// libfreexl, loaded with the first .xls read (in the parent: the child
// of a process with threads must not load libraries).
struct FreexlFunctions {
    CORE_LATE_FUNCTION(FREEXL_SONAME, freexl_get_cell_value);
    CORE_LATE_FUNCTION(FREEXL_SONAME, freexl_get_info);
    CORE_LATE_FUNCTION(FREEXL_SONAME, freexl_get_worksheet_name);
    CORE_LATE_FUNCTION(FREEXL_SONAME, freexl_open);
    CORE_LATE_FUNCTION(FREEXL_SONAME, freexl_select_active_worksheet);
    CORE_LATE_FUNCTION(FREEXL_SONAME, freexl_worksheet_dimensions);
};
const FreexlFunctions& Freexl() {
    static const FreexlFunctions functions;
    return functions;
}

// Set in the child process only.
bool inXlsChild = false;

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "hh:mm:ss" to days since 1899-12-30.
bool ParseFreexlDate(const char* text, double& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) >= 3) {
        try {
            out = core::EncodeDateTime(y, mo, d) + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
            return true;
        } catch (const core::Error&) {
            return false;
        }
    }
    if (std::sscanf(text, "%d:%d:%lf", &h, &mi, &s) >= 2) {
        out = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
        return true;
    }
    return false;
}

bool ChildFault() {
    return inXlsChild;
}

#ifdef XLS_CHILD_UNDER_ASAN
// Under AddressSanitizer the child's address space cannot be capped; its
// allocator's count of live bytes is, so a damaged file's claim ends the
// child as the cap would, before the memory is filled.
std::size_t childAllocationCap = 0;
void CapChildAllocations(const volatile void*, std::size_t) {
    if (childAllocationCap && __sanitizer_get_current_allocated_bytes() > childAllocationCap) ::_exit(71);
}
void IgnoreFree(const volatile void*) {}
#endif

// ---- the stream between child and parent
// Open status, then the sheet names, then per sheet its status and cells,
// then the end mark. Numbers in the machine's own byte order.
enum OpenStatus : uint8_t { kOpened = 0, kNotFound = 1, kNotXls = 2, kBadSheetList = 3 };
enum SheetStatus : uint8_t { kSheetRead = 0, kSheetUnreadable = 1 };
constexpr uint32_t kEndMark = 0x584C5345; // "ESLX"
// No name or text of a BIFF file comes near this; a longer one is a broken stream.
constexpr uint32_t kMaxText = 1u << 24;
// A child silent this long is taken for hung.
constexpr int kSilenceMs = 60'000;

class PipeWriter {
  public:
    explicit PipeWriter(int fd) : fd_(fd) {}
    ~PipeWriter() { Flush(); }
    template <class T> void Put(const T& v) { Bytes(&v, sizeof v); }
    void Text(const std::string& s) {
        Put(static_cast<uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Bytes(const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        while (n > 0) {
            const std::size_t k = std::min(n, sizeof buf_ - used_);
            std::memcpy(buf_ + used_, c, k);
            used_ += k;
            c += k;
            n -= k;
            if (used_ == sizeof buf_) Flush();
        }
    }
    void Flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t w = ::write(fd_, buf_ + done, used_ - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ::_exit(3); // the parent has gone
            done += static_cast<std::size_t>(w);
        }
        used_ = 0;
    }

  private:
    int fd_;
    char buf_[1 << 16];
    std::size_t used_ = 0;
};

void WriteCell(PipeWriter& out, unsigned int r, int c, const FreeXL_CellValue& v) {
    uint8_t kind = 0;
    switch (v.type) {
    case FREEXL_CELL_INT:
        kind = static_cast<uint8_t>(CellKind::Integer);
        break;
    case FREEXL_CELL_DOUBLE:
        kind = static_cast<uint8_t>(CellKind::Float);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        kind = static_cast<uint8_t>(CellKind::Text);
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        double d = 0;
        const char* t = v.value.text_value ? v.value.text_value : "";
        kind = static_cast<uint8_t>(ParseFreexlDate(t, d) ? CellKind::Date : CellKind::Text);
        out.Put(static_cast<uint32_t>(r));
        out.Put(static_cast<uint32_t>(c));
        out.Put(kind);
        if (kind == static_cast<uint8_t>(CellKind::Date))
            out.Put(d);
        else
            out.Text(t);
        return;
    }
    default:
        return;
    }
    out.Put(static_cast<uint32_t>(r));
    out.Put(static_cast<uint32_t>(c));
    out.Put(kind);
    if (kind == static_cast<uint8_t>(CellKind::Integer))
        out.Put(static_cast<int64_t>(v.value.int_value));
    else if (kind == static_cast<uint8_t>(CellKind::Float))
        out.Put(v.value.double_value);
    else
        out.Text(v.value.text_value ? v.value.text_value : "");
}

// The child: reads the whole workbook with libfreexl and sends it. Never returns.
[[noreturn]] void ChildMain(const std::string& path, int fd) {
    inXlsChild = true;
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, SIG_DFL);
    // Whatever the library or a sanitizer says about a damaged file is noise
    // to the user; the parent reports the damage.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    // libfreexl holds every cell of a sheet's claimed extent, used or not
    // (some 400 MB for 65536 x 256), and is asked for each of them. A file
    // holds at most a few cells per byte, so memory or an extent beyond a
    // generous multiple of its size is a damaged file's claim: the child
    // ends, or the sheet is refused, rather than the machine's memory or
    // minutes spent.
    struct stat st {};
    const uint64_t fileSize = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const uint64_t budget = (uint64_t{64} << 20) + 64 * fileSize;
    const uint64_t maxClaimedCells = budget / 24;
#ifndef XLS_CHILD_UNDER_ASAN
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + budget;
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_get_current_allocated_bytes) {
        childAllocationCap = __sanitizer_get_current_allocated_bytes() + budget;
        __sanitizer_install_malloc_and_free_hooks(CapChildAllocations, IgnoreFree);
    }
#endif
    PipeWriter out(fd);
    const void* handle = nullptr;
    const int rc = Freexl().freexl_open(path.c_str(), &handle);
    if (rc != FREEXL_OK) {
        out.Put(rc == FREEXL_FILE_NOT_FOUND ? kNotFound : kNotXls);
        out.Put(static_cast<int32_t>(rc));
        out.Flush();
        ::_exit(0);
    }
    unsigned int count = 0;
    if (Freexl().freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    if (count > 65535) count = 65535;
    std::vector<std::string> names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (Freexl().freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            out.Put(kBadSheetList);
            out.Flush();
            ::_exit(0);
        }
        names.emplace_back(name ? name : "");
    }
    out.Put(kOpened);
    out.Put(static_cast<uint32_t>(names.size()));
    for (const auto& n : names)
        out.Text(n);
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (Freexl().freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) != FREEXL_OK ||
            Freexl().freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK ||
            (uint64_t{rows} + 1) * (uint64_t{cols} + 1) > maxClaimedCells) {
            out.Put(kSheetUnreadable);
            continue;
        }
        out.Put(kSheetRead);
        // The extents are documented both as counts and as last indexes:
        // one step more is asked for and refused harmlessly when out of range.
        for (unsigned int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                FreeXL_CellValue v;
                if (Freexl().freexl_get_cell_value(handle, r, static_cast<unsigned short>(c), &v) ==
                    FREEXL_OK)
                    WriteCell(out, r, c, v);
            }
        out.Put(uint32_t{0xFFFFFFFF}); // end of the sheet's cells
    }
    out.Put(kEndMark);
    out.Flush();
    ::_exit(0);
}

// The parent's side of the pipe: blocking reads that give up on a silent child.
class PipeReader {
  public:
    PipeReader(int fd, const std::string& path) : fd_(fd), path_(path) {}
    template <class T> T Get() {
        T v;
        Bytes(&v, sizeof v);
        return v;
    }
    std::string Text() {
        const auto n = Get<uint32_t>();
        if (n > kMaxText) Broken();
        std::string s(n, '\0');
        Bytes(s.data(), n);
        return s;
    }
    void Bytes(void* p, std::size_t n) {
        char* c = static_cast<char*>(p);
        while (n > 0) {
            if (pos_ == end_) Fill();
            const std::size_t k = std::min(n, end_ - pos_);
            std::memcpy(c, buf_ + pos_, k);
            pos_ += k;
            c += k;
            n -= k;
        }
    }
    [[noreturn]] void Broken() const {
        throw core::FormatError("Excelファイル（.xls）が壊れています：" + path_);
    }

  private:
    void Fill() {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, kSilenceMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) Broken();
            const ssize_t got = ::read(fd_, buf_, sizeof buf_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) Broken(); // the child ended before its end mark
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
            return;
        }
    }
    int fd_;
    const std::string& path_;
    char buf_[1 << 16];
    std::size_t pos_ = 0, end_ = 0;
};

struct ChildProcess {
    pid_t pid = -1;
    int fd = -1;
    ~ChildProcess() {
        if (fd >= 0) ::close(fd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    // True when the child ended by itself with status 0.
    bool EndedWell() {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        pid = -1;
        return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

class XlsReader : public WorkbookReader {
  public:
    explicit XlsReader(const std::string& path) : path_(path) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw core::FileError("ファイルを読めません：" + path + "\n" + std::strerror(errno));
        Freexl();             // loaded here: the child must not load libraries
        std::fflush(nullptr); // the child must not write the parent's buffers again
        ChildProcess child;
        child.pid = ::fork();
        if (child.pid < 0) {
            const int e = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            throw core::FileError("ファイルを読めません：" + path + "\n" + std::strerror(e));
        }
        if (child.pid == 0) {
            ::close(fds[0]);
            ChildMain(path, fds[1]);
        }
        ::close(fds[1]);
        child.fd = fds[0];
        Receive(child.fd);
        ::close(child.fd);
        child.fd = -1;
        if (!child.EndedWell()) throw core::FormatError("Excelファイル（.xls）が壊れています：" + path);
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    SheetData ReadSheet(int index) override {
        if (index < 0 || index >= static_cast<int>(names_.size()))
            throw core::RangeError(std::to_string(index + 1) + "番目のシートがありません：" + path_);
        const auto& s = sheets_[static_cast<std::size_t>(index)];
        if (!s.readable)
            throw core::FormatError("Excelファイル（.xls）のシート「" +
                                    names_[static_cast<std::size_t>(index)] + "」が壊れていて読めません。\n" +
                                    path_);
        return UsedRange(std::vector<FoundCell>(s.cells));
    }

  private:
    void Receive(int fd) {
        PipeReader in(fd, path_);
        switch (in.Get<uint8_t>()) {
        case kOpened:
            break;
        case kNotFound:
            throw core::FileError("ファイルを開けません：" + path_);
        case kNotXls:
            // The reader's own code says nothing to the user: the file is not
            // a workbook it can open, whatever the cause.
            (void)in.Get<int32_t>();
            throw core::FormatError(
                "Excelファイル（.xls）として読めません。壊れているか、別の形式のファイルです。\n" + path_);
        case kBadSheetList:
            throw core::FormatError("Excelファイル（.xls）のシート一覧が壊れています：" + path_);
        default:
            in.Broken();
        }
        const auto count = in.Get<uint32_t>();
        if (count > 65535) in.Broken();
        for (uint32_t i = 0; i < count; ++i)
            names_.push_back(in.Text());
        sheets_.resize(count);
        for (auto& sheet : sheets_) {
            const auto status = in.Get<uint8_t>();
            if (status == kSheetUnreadable) continue;
            if (status != kSheetRead) in.Broken();
            sheet.readable = true;
            for (;;) {
                const auto r = in.Get<uint32_t>();
                if (r == 0xFFFFFFFF) break;
                const auto c = in.Get<uint32_t>();
                if (r >= 65536 || c >= 256) in.Broken();
                CellValue cell;
                switch (static_cast<CellKind>(in.Get<uint8_t>())) {
                case CellKind::Integer:
                    cell = CellValue::Int(in.Get<int64_t>());
                    break;
                case CellKind::Float:
                    cell = CellValue::Float(in.Get<double>());
                    break;
                case CellKind::Date:
                    cell = CellValue::Date(in.Get<double>());
                    break;
                case CellKind::Text:
                    cell = CellValue::Text(in.Text());
                    break;
                default:
                    in.Broken();
                }
                if (!cell.IsEmpty())
                    sheet.cells.push_back(
                        {static_cast<int>(r) + 1, static_cast<int>(c) + 1, std::move(cell)});
            }
        }
        if (in.Get<uint32_t>() != kEndMark) in.Broken();
    }

    struct Sheet {
        bool readable = false;
        std::vector<FoundCell> cells;
    };
    std::string path_;
    std::vector<std::string> names_;
    std::vector<Sheet> sheets_;
};

} // namespace

std::unique_ptr<WorkbookReader> OpenXls(const std::string& path) {
    return std::make_unique<XlsReader>(path);
}

} // namespace workbook
