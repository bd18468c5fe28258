// Large files against disk speed: 8 channels × 8·10^6 samples (128 MB of
// samples) as one burst and as eight bursts of 10^6; for the TSD reading
// also 8 channels × 2·10^6 samples of a pressure record's 7-digit values
// (lines of about 73 bytes), as one burst and as eight.
// - SDF read by a fresh process (a child per run), paired with one plain
//   read of the same bytes into a new buffer, also by a fresh process;
// - SDF read burst after burst into the same data object (buffers reused),
//   paired with pread of the same bytes into one buffer kept between runs;
// - SDF write paired with one plain write of the same bytes;
// - TSD write and read of the same samples paired with the SDF path (a
//   fresh process each, burst after burst into reused buffers, and a new
//   data object each in this process, with both files' bytes per second).
// - TSD to SDF (the converter's run) against its count of the source's
//   whole bursts.
// Each pair runs in the same iteration; the counters give the median of
// the per-iteration ratios of CPU time (x_..., steady on a busy machine)
// and of elapsed time (x_..._wall), and the children's peak memory.
// Writes go to new files on both sides: the previous run's output is
// removed before the clock starts. The TSD text is about 3.2 times the SDF
// bytes, so its write and read move that much more through the kernel.
#include "bench/ProcessMemory.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TsdQuickLines.h"
#include "core/WorkTeam.h"
#include "editor/main/BinaryFiles/BinaryFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChannels = 8;

struct Run {
    double seconds = 0; // elapsed
    double cpu = 0;     // user and system time
    double peakMiB = 0;
    double faults = 0; // minor page faults (memory first touched), Timed only
};

double Cpu(const timeval& u, const timeval& s) {
    return static_cast<double>(u.tv_sec + s.tv_sec) + static_cast<double>(u.tv_usec + s.tv_usec) * 1e-6;
}

using benchmem::PeakKiB;
using benchmem::ResidentKiB;

// Runs fn in a child process and times it from the fork to the child's
// end; the peak is how far the child's resident memory rose above what it
// inherited.
Run InFreshProcess(const std::function<void()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, 0, 0};
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const long before = ResidentKiB();
        try {
            fn();
        } catch (...) {
            ::_exit(1);
        }
        const long rise = PeakKiB() - before;
        if (::write(fds[1], &rise, sizeof rise) != sizeof rise) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    const auto t1 = std::chrono::steady_clock::now();
    long rise = 0;
    const bool got = ::read(fds[0], &rise, sizeof rise) == sizeof rise;
    ::close(fds[0]);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0, 0};
    return {std::chrono::duration<double>(t1 - t0).count(), Cpu(ru.ru_utime, ru.ru_stime), rise / 1024.0};
}

Run Timed(const std::function<void()>& fn) {
    rusage r0{}, r1{};
    ::getrusage(RUSAGE_SELF, &r0);
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &r1);
    return {std::chrono::duration<double>(t1 - t0).count(),
            Cpu(r1.ru_utime, r1.ru_stime) - Cpu(r0.ru_utime, r0.ru_stime), 0,
            static_cast<double>(r1.ru_minflt - r0.ru_minflt)};
}

// The machine's one-minute load average at the end, as the counter "load".
void CountLoad(benchmark::State& state) {
    double load = 0;
    if (::getloadavg(&load, 1) == 1) state.counters["load"] = load;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string Dir() {
    static const std::string d = [] {
        auto p = std::filesystem::temp_directory_path() / ("large-files-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return d;
}

// The two layouts of samples timed. Short lines: mixed values as a logger
// gives them, 8·10^6 samples a channel, every channel's scale 0.01, -3.5,
// so that a line of 8 channels is about 50 bytes. Pressure lines: 2·10^6
// samples a channel of a near-bed pressure record's scale (0.9775171,
// 0.1955034) and values, 7 digits each ("9550.538"), a line of 8 channels
// about 73 bytes. Both have a few missing samples. Long lines (the line
// readings alone): the pressure values with 15 significant digits, as
// another program may write them, about 136 bytes a line.
enum class Kind { Short, Pressure, Long };
struct KindOf {
    const char* name;
    float a, b;
    int64_t samplesPerChannel;
};
KindOf Of(Kind k) {
    return k == Kind::Short
               ? KindOf{"short", 0.01f, -3.5f, 8'000'000}
               : KindOf{k == Kind::Long ? "long" : "pressure", 0.9775171f, 0.1955034f, 2'000'000};
}

// Sample s of channel c. The product is taken modulo 2^32, as the short
// series has always been made (the same files as in earlier figures).
int16_t SeriesSample(int32_t s, int c, Kind k) {
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(s) * static_cast<uint32_t>((c + 3) * 37) +
                                              static_cast<uint32_t>(c * 1000));
    if (s % 9973 == 5) return core::ErrCode;
    return static_cast<int16_t>(k == Kind::Short ? product % 24000 - 12000 : 9300 + product % 900);
}

// Significant digits of a layout's values.
int DigitsOf(Kind k) {
    return k == Kind::Long ? 15 : 7;
}

// The samples of one layout in a data object ready to write.
struct Series {
    int bursts;
    Kind kind;
    core::SDFdata d;
    Series(int b, Kind k) : bursts(b), kind(k) {
        const KindOf of = Of(k);
        d.StartTime = 45000;
        d.Nch = kChannels;
        d.Nch2 = 0;
        d.NS = static_cast<int32_t>(of.samplesPerChannel / b);
        d.DT = 10;
        d.SampInterUnit = 1;
        d.Iteration = static_cast<int16_t>(b);
        d.BurstInterval = 1;
        d.BurstInterUnit = 4;
        for (int c = 0; c < kChannels; ++c) {
            d.ChItem[c] = "ch" + std::to_string(c);
            d.ChScale[c] = "cm/s";
            d.A[c] = of.a;
            d.B[c] = of.b;
        }
        d.ReserveMemArea();
        for (int c = 0; c < kChannels; ++c)
            for (int32_t s = 0; s < d.NS; ++s)
                d.DataInt[c][s] = SeriesSample(s, c, k);
    }
    std::string Name() const { return std::string(Of(kind).name) + std::to_string(bursts); }
    std::string Sdf() const { return Dir() + "/" + Name() + ".sdf"; }
    std::string Tsd() const { return Dir() + "/" + Name() + ".tsd"; }
    int64_t SdfBytes() const { return std::filesystem::file_size(Sdf()); }

    // Writes a new file: the caller removes an older one first (outside the
    // time taken, as the kernel's freeing of its pages is not part of a write).
    void WriteSdf(const std::string& path) {
        d.SaveFileName = path;
        d.SaveSDFHeader(path);
        for (int b = 0; b < bursts; ++b)
            d.WriteSDFData(b);
    }
    void WriteTsd(const std::string& path) {
        d.SaveFileName = path;
        d.SaveTSDHeader(path);
        for (int b = 0; b < bursts; ++b)
            d.WriteTSDData(b);
    }
};

Series& Layout(int bursts, Kind kind = Kind::Short) {
    static std::unique_ptr<Series> made[2][2];
    auto& s = made[kind == Kind::Pressure][bursts != 1];
    if (!s) {
        s = std::make_unique<Series>(bursts, kind);
        std::filesystem::remove(s->Sdf());
        s->WriteSdf(s->Sdf());
        s->WriteTsd(s->Tsd());
    }
    return *s;
}

// firstBurst, when given, gets the seconds from the start to the end of
// the first burst (the header's read and the reader's start included).
void ReadAllBursts(const std::string& path, bool tsd, double* firstBurst = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    core::SDFdata r;
    if (!(tsd ? r.ReadTSDParameters(path) : r.ReadSDFParameters(path))) throw std::runtime_error("header");
    r.SDFfile = path;
    for (int b = 0; b < r.Iteration; ++b) {
        if (!(tsd ? r.LoadTSDData(b) : r.LoadSDFData(b))) throw std::runtime_error("burst");
        if (b == 0 && firstBurst)
            *firstBurst = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    benchmark::DoNotOptimize(r.DataInt[kChannels - 1][r.NS - 1]);
}

// One read of the whole file into a new buffer: the reference for a reader.
void PlainRead(const std::string& path, int64_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(bytes)]);
    int64_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(fd, buf.get() + got, static_cast<std::size_t>(bytes - got));
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf[static_cast<std::size_t>(bytes - 1)]);
}

// The file's bytes from its start into buf (as many as it holds).
void ReadInto(const std::string& path, std::vector<char>& buf) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (got < buf.size()) {
        const ssize_t n = ::pread(fd, buf.data() + got, buf.size() - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf.data());
}

// The file read by a team in pieces of `piece` bytes, each member into a
// buffer of its own kept from piece to piece, as the TSD reader's members
// read their pieces: what the text's bytes alone cost that reader.
void ReadInPieces(const std::string& path, core::WorkTeam& team, std::vector<std::vector<char>>& buffers) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    const auto piece = static_cast<int64_t>(buffers.front().size());
    std::atomic<int64_t> next{0};
    team.Run([&](unsigned member) {
        std::vector<char>& buf = buffers[member];
        for (int64_t k = next++; k * piece < size; k = next++)
            benchmark::DoNotOptimize(::pread(fd, buf.data(), buf.size(), static_cast<off_t>(k * piece)));
    });
    ::close(fd);
}

// Brings a file into the page cache, so that both runs of a pair read
// from memory (the first would otherwise also pay for the disk).
void Warm(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buf(1 << 20);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
}

void BM_SdfReadFreshProcess(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)));
    const int64_t bytes = s.SdfBytes();
    std::vector<double> ratios, wall, plain, peak;
    for (auto _ : state) {
        Warm(s.Sdf());
        const Run p = InFreshProcess([&] { PlainRead(s.Sdf(), bytes); });
        const Run r = InFreshProcess([&] { ReadAllBursts(s.Sdf(), false); });
        if (r.seconds < 0 || p.seconds < 0) state.SkipWithError("a child failed");
        state.SetIterationTime(r.seconds);
        ratios.push_back(r.cpu / p.cpu);
        wall.push_back(r.seconds / p.seconds);
        plain.push_back(p.cpu * 1e3);
        peak.push_back(r.peakMiB);
    }
    state.counters["plain_cpu_ms"] = Median(plain);
    state.counters["x_plain"] = Median(ratios);
    state.counters["x_plain_wall"] = Median(wall);
    state.counters["peak_MiB"] = Median(peak);
    state.counters["file_MiB"] = static_cast<double>(bytes) / (1 << 20);
}

// Steady state of a program that reads burst after burst: one data object
// whose channels already hold a burst's length, the file in the page cache,
// against pread of the same bytes into one buffer kept from run to run.
void BM_SdfReadReusedBuffers(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)));
    const int64_t bytes = s.SdfBytes();
    Warm(s.Sdf());
    core::SDFdata r;
    if (!r.ReadSDFParameters(s.Sdf())) state.SkipWithError("header");
    r.SDFfile = s.Sdf();
    std::vector<char> buf(static_cast<std::size_t>(bytes));
    const auto readAll = [&] {
        for (int b = 0; b < r.Iteration; ++b)
            r.LoadSDFData(b);
        benchmark::DoNotOptimize(r.DataInt[kChannels - 1][r.NS - 1]);
    };
    const auto preadAll = [&] { ReadInto(s.Sdf(), buf); };
    readAll(); // buffers sized, pages touched
    preadAll();
    std::vector<double> ratios, cpu, plain;
    for (auto _ : state) {
        const Run p = Timed(preadAll);
        const Run w = Timed(readAll);
        state.SetIterationTime(w.seconds);
        ratios.push_back(w.seconds / p.seconds);
        cpu.push_back(w.cpu / p.cpu);
        plain.push_back(p.seconds * 1e3);
    }
    state.counters["pread_ms"] = Median(plain);
    state.counters["x_pread"] = Median(ratios);
    state.counters["x_pread_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["x_pread_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["x_pread_cpu"] = Median(cpu);
}

void BM_SdfWrite(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)));
    const int64_t bytes = s.SdfBytes();
    const std::string out = Dir() + "/write.sdf", plainOut = Dir() + "/write.bin";
    std::vector<char> block(static_cast<std::size_t>(bytes), 'x');
    std::vector<double> ratios, wall, plain;
    for (auto _ : state) {
        std::filesystem::remove(plainOut);
        std::filesystem::remove(out);
        const Run p = Timed([&] {
            const int fd = ::open(plainOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                state.SkipWithError("plain write");
            ::close(fd);
        });
        const Run w = Timed([&] { s.WriteSdf(out); });
        state.SetIterationTime(w.seconds);
        ratios.push_back(w.cpu / p.cpu);
        wall.push_back(w.seconds / p.seconds);
        plain.push_back(p.cpu * 1e3);
    }
    state.counters["plain_cpu_ms"] = Median(plain);
    state.counters["x_plain"] = Median(ratios);
    state.counters["x_plain_wall"] = Median(wall);
    std::filesystem::remove(out);
    std::filesystem::remove(plainOut);
}

// The writer keeps the texts of the raw values of the scales it wrote last
// (across blocks and files). Each run here writes with an offset of its
// own (whole units apart, so the texts keep their decimals and length),
// so that every run pays for its texts as the first file written by a
// program does; with the second argument 1 every run writes the same scale,
// as a harness writing one file again and again would, and times a warmed
// writer. bytes_x_sdf is the text's size over the SDF's: the kernel's copy
// of the text alone takes about that many times the SDF write.
void BM_TsdWrite(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)));
    const bool warm = state.range(1) != 0;
    const std::string sdf = Dir() + "/w.sdf", tsd = Dir() + "/w.tsd";
    std::vector<double> ratios, wall, sdfMs;
    const auto offsets = s.d.B;
    int run = 0;
    for (auto _ : state) {
        ++run;
        for (int c = 0; c < kChannels; ++c)
            s.d.B[c] = offsets[c] + (warm ? 0.0f : static_cast<float>(run));
        std::filesystem::remove(sdf);
        std::filesystem::remove(tsd);
        const Run w = Timed([&] { s.WriteSdf(sdf); });
        const Run t = Timed([&] { s.WriteTsd(tsd); });
        state.SetIterationTime(t.seconds);
        ratios.push_back(t.cpu / w.cpu);
        wall.push_back(t.seconds / w.seconds);
        sdfMs.push_back(w.cpu * 1e3);
    }
    s.d.B = offsets;
    state.counters["sdf_cpu_ms"] = Median(sdfMs);
    state.counters["x_sdf"] = Median(ratios);
    state.counters["x_sdf_wall"] = Median(wall);
    state.counters["text_MiB"] = static_cast<double>(std::filesystem::file_size(tsd)) / (1 << 20);
    state.counters["bytes_x_sdf"] = static_cast<double>(std::filesystem::file_size(tsd)) /
                                    static_cast<double>(std::filesystem::file_size(sdf));
    std::filesystem::remove(sdf);
    std::filesystem::remove(tsd);
}

void BM_TsdReadFreshProcess(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)));
    std::vector<double> ratios, wall, sdfMs;
    for (auto _ : state) {
        Warm(s.Sdf());
        Warm(s.Tsd());
        const Run r = InFreshProcess([&] { ReadAllBursts(s.Sdf(), false); });
        const Run t = InFreshProcess([&] { ReadAllBursts(s.Tsd(), true); });
        if (r.seconds < 0 || t.seconds < 0) state.SkipWithError("a child failed");
        state.SetIterationTime(t.seconds);
        ratios.push_back(t.cpu / r.cpu);
        wall.push_back(t.seconds / r.seconds);
        sdfMs.push_back(r.cpu * 1e3);
    }
    state.counters["sdf_cpu_ms"] = Median(sdfMs);
    state.counters["x_sdf"] = Median(ratios);
    state.counters["x_sdf_wall"] = Median(wall);
}

// The same pair read burst after burst into data objects whose channels
// already hold a burst's length, both files in the page cache: the reading
// and number parsing alone, without a process's start and first touch of
// its buffers.
void BM_TsdReadReusedBuffers(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)));
    Warm(s.Sdf());
    Warm(s.Tsd());
    core::SDFdata sdf, tsd;
    if (!sdf.ReadSDFParameters(s.Sdf()) || !tsd.ReadTSDParameters(s.Tsd())) state.SkipWithError("header");
    sdf.SDFfile = s.Sdf();
    tsd.SDFfile = s.Tsd();
    const auto readAll = [](core::SDFdata& d, bool text) {
        for (int b = 0; b < d.Iteration; ++b)
            if (!(text ? d.LoadTSDData(b) : d.LoadSDFData(b))) throw std::runtime_error("burst");
        benchmark::DoNotOptimize(d.DataInt[kChannels - 1][d.NS - 1]);
    };
    readAll(sdf, false); // buffers sized, pages touched
    readAll(tsd, true);
    std::vector<double> ratios, sdfMs;
    for (auto _ : state) {
        const Run r = Timed([&] { readAll(sdf, false); });
        const Run t = Timed([&] { readAll(tsd, true); });
        state.SetIterationTime(t.seconds);
        ratios.push_back(t.cpu / r.cpu);
        sdfMs.push_back(r.cpu * 1e3);
    }
    state.counters["sdf_cpu_ms"] = Median(sdfMs);
    state.counters["x_sdf"] = Median(ratios);
    state.counters["text_MB_per_s"] = static_cast<double>(std::filesystem::file_size(s.Tsd())) / (1 << 20) /
                                      (Median(sdfMs) * Median(ratios) / 1e3);
}

// The same samples read as SDF and as TSD through the public reader by a
// new data object each (header, then every burst), one after the other in
// each iteration: the ratio of the TSD read's time to the SDF read's, and
// each file's bytes per second (MB = 10^6 bytes). Arguments: bursts, the
// layout (0 short lines, 1 pressure lines), 1 to read lines with
// 512-bit instructions where the processor has them, 0 to read as a
// processor without them does, and the memory: 1 warm (what the reads
// before freed is kept by the allocator and taken again, as in a program
// that has read files before), 0 cold (given back to the system before
// each read, as in a program's first read: every page of the channels and
// of the text pieces is touched afresh). Without that choice the
// allocator decides, and the ratio of one run may be either. The load is
// the machine's one-minute load average at the end. Also timed, after
// the reads: the TSD file's bytes read into one buffer kept between
// iterations (no value read, no page touched afresh), about the least any
// reading of the text on one thread costs against the SDF read
// (x_sdf_text_bytes).
void BM_TsdReadAgainstSdf(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)), static_cast<Kind>(state.range(1)));
    core::QuickLines::AllowVector(state.range(2) != 0);
    const bool warm = state.range(3) != 0;
    Warm(s.Sdf());
    Warm(s.Tsd());
    const auto sdfBytes = static_cast<double>(std::filesystem::file_size(s.Sdf()));
    const auto tsdBytes = static_cast<double>(std::filesystem::file_size(s.Tsd()));
    std::vector<double> ratios, cpuRatios, sdfSeconds, tsdSeconds, sdfFaults, tsdFaults, bytesRatios,
        firstShares, piecesRatios, floors;
    // As many members as the reader's team, and its pieces' size.
    core::WorkTeam team(core::WorkTeam::MembersHere(8));
    std::vector<std::vector<char>> pieces(team.Members(),
                                          std::vector<char>(core::SDFdata::TsdPieces{}.pieceBytes));
    const auto memory = [&] {
        if (!warm) ::malloc_trim(0);
    };
    std::vector<char> text(static_cast<std::size_t>(tsdBytes));
    ReadInto(s.Tsd(), text);
    if (warm) {
        // The allocator keeps what is freed (by default it sets its own
        // thresholds as blocks come and go, and may give a burst's
        // channels back to the system or not), and holds a read's memory.
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
        ReadAllBursts(s.Sdf(), false);
        ReadAllBursts(s.Tsd(), true);
    }
    for (auto _ : state) {
        memory();
        const Run r = Timed([&] { ReadAllBursts(s.Sdf(), false); });
        memory();
        double first = 0;
        const Run t = Timed([&] { ReadAllBursts(s.Tsd(), true, &first); });
        state.SetIterationTime(t.seconds);
        ratios.push_back(t.seconds / r.seconds);
        floors.push_back(t.cpu / team.Members() / r.seconds);
        cpuRatios.push_back(t.cpu / r.cpu);
        sdfSeconds.push_back(r.seconds);
        tsdSeconds.push_back(t.seconds);
        sdfFaults.push_back(r.faults);
        tsdFaults.push_back(t.faults);
        firstShares.push_back(first / t.seconds);
    }
    // The text's bytes alone, timed after the reads rather than between
    // them: the text's copy in each iteration (144 MB of pressure lines)
    // slowed the next iteration's TSD read by 2 to 5 ms, a cost of this
    // benchmark, not of the reader.
    for (const double sdf : sdfSeconds) {
        bytesRatios.push_back(Timed([&] { ReadInto(s.Tsd(), text); }).seconds / sdf);
        piecesRatios.push_back(Timed([&] { ReadInPieces(s.Tsd(), team, pieces); }).seconds / sdf);
    }
    core::QuickLines::AllowVector(true);
    state.counters["x_sdf"] = Median(ratios);
    state.counters["x_sdf_cpu"] = Median(cpuRatios);
    state.counters["x_sdf_text_bytes"] = Median(bytesRatios);
    // The text's bytes read as the reader's team reads them, all members
    // at once: the least its copy costs, against the SDF read.
    state.counters["x_sdf_text_bytes_together"] = Median(piecesRatios);
    // The TSD read's processor time (every thread's) spread evenly over
    // the team's members, against the SDF read's time: the ratio the read
    // would reach if the members never waited, and no lower.
    state.counters["x_sdf_floor"] = Median(floors);
    state.counters["sdf_MB_per_s"] = sdfBytes / 1e6 / Median(sdfSeconds);
    state.counters["tsd_MB_per_s"] = tsdBytes / 1e6 / Median(tsdSeconds);
    state.counters["tsd_bytes_x_sdf"] = tsdBytes / sdfBytes;
    // Pages first touched by each read (a new data object's channels, the
    // text pieces): one burst of a file touches the whole file's samples
    // afresh, eight bursts an eighth of them, as the channels are reused.
    // Where a page fault is dear (a virtual machine) this sets the SDF
    // read's time, and so the ratio, more than the reading itself does.
    state.counters["sdf_faults"] = Median(sdfFaults);
    state.counters["tsd_faults"] = Median(tsdFaults);
    // The TSD read's share of its time up to the end of its first burst:
    // with eight bursts of the same size, 0.125 would be no cost but the
    // bursts'; what the reader's start (its threads, first pages) costs
    // shows above that.
    state.counters["tsd_first_burst_share"] = Median(firstShares);
    // 1 where lines of up to 128 bytes were read whole with 512-bit instructions, 0 where byte by byte.
    state.counters["vector"] = core::QuickLines::VectorHere() && state.range(2) != 0 ? 1 : 0;
    CountLoad(state);
}

// One thread, the data lines of a layout above from memory: the reading
// the file reader uses here (the vector reading where the processor has
// it) against the byte-by-byte one, in ns of CPU time a value.
void BM_TsdLineReadings(benchmark::State& state) {
    constexpr std::size_t kLines = 200'000;
    const auto kind = static_cast<Kind>(state.range(0));
    const KindOf of = Of(kind);
    const std::vector<float> a(kChannels, of.a), b(kChannels, of.b);
    std::string text;
    for (int32_t s = 0; s < static_cast<int32_t>(kLines); ++s)
        for (int c = 0; c < kChannels; ++c) {
            const int16_t raw = SeriesSample(s, c, kind);
            text += raw == core::ErrCode ? std::string("=")
                                         : core::FormatGeneral(static_cast<long double>(raw) * of.a +
                                                                   static_cast<long double>(of.b),
                                                               DigitsOf(kind));
            text += c + 1 < kChannels ? "," : "\r\n";
        }
    const std::size_t size = text.size();
    text.append(16, '\0');
    const core::QuickLines quick(a.data(), b.data(), kChannels);
    std::vector<int16_t> values(kChannels);
    // CPU time of this thread, steadier than the clock on a busy machine.
    const auto cpuNs = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
    };
    const auto readAll = [&](bool plain) {
        const double start = cpuNs();
        core::QuickLines::LineSequence sequence;
        for (std::size_t at = 0; at < size;) {
            const std::string_view rest(text.data() + at, size - at);
            std::size_t used =
                plain ? quick.ReadPlain(rest, values.data()) : quick.Read(rest, values.data(), sequence);
            if (used == 0) used = rest.find('\n') + 1; // the general way's lines: not timed here
            at += used;
            benchmark::DoNotOptimize(values.data());
        }
        return (cpuNs() - start) / static_cast<double>(kLines * kChannels);
    };
    std::vector<double> plain, best, ratios;
    for (auto _ : state) {
        plain.push_back(readAll(true));
        best.push_back(readAll(false));
        ratios.push_back(plain.back() / best.back());
        state.SetIterationTime(best.back() * 1e-9 * static_cast<double>(kLines * kChannels));
    }
    state.counters["line_bytes"] = static_cast<double>(size) / kLines;
    state.counters["plain_ns_per_value"] = Median(plain);
    state.counters["best_ns_per_value"] = Median(best);
    state.counters["x_best"] = Median(ratios);
    state.counters["vector"] = core::QuickLines::VectorHere() ? 1 : 0;
    CountLoad(state);
}

// TSD to SDF (Quillon5's conversion, unattended) of a pressure record,
// one burst and eight, against the count of the source's whole bursts it
// makes before its header dialog: that count as it is (line ends looked
// for, no value read: x_check) and as a read of the last burst, which the
// count once was (x_last_burst_read). Each ratio is of the count's time to
// the whole conversion's (the count included), median of the iterations.
void BM_TsdToSdfBurstCount(benchmark::State& state) {
    Series& s = Layout(static_cast<int>(state.range(0)), Kind::Pressure);
    const std::string tsd = Dir() + "/convert-" + s.Name() + ".tsd";
    const std::string sdf = Dir() + "/convert-" + s.Name() + ".sdf";
    std::filesystem::copy_file(s.Tsd(), tsd, std::filesystem::copy_options::overwrite_existing);
    Warm(tsd);
    core::ScriptedPrompter prompter(core::mrYes);
    std::vector<double> check, lastRead, convertMs;
    for (auto _ : state) {
        std::filesystem::remove(sdf);
        core::SDFdata d;
        d.SetPrompter(&prompter);
        const Run c = Timed([&] {
            if (binfiles::ConvertToSDF({tsd}, d) != 1) throw std::runtime_error("conversion");
        });
        const auto opened = [&](core::SDFdata& h) {
            h.SetPrompter(&prompter);
            if (!h.ReadTSDParameters(tsd)) throw std::runtime_error("header");
            h.SDFfile = tsd;
        };
        const Run k = Timed([&] {
            core::SDFdata h;
            opened(h);
            if (h.TSDBurstsHeld() != h.Iteration) throw std::runtime_error("count");
        });
        const Run l = Timed([&] {
            core::SDFdata h;
            opened(h);
            if (!h.LoadTSDData(h.Iteration - 1)) throw std::runtime_error("last burst");
        });
        state.SetIterationTime(c.seconds);
        check.push_back(k.seconds / c.seconds);
        lastRead.push_back(l.seconds / c.seconds);
        convertMs.push_back(c.seconds * 1e3);
    }
    state.counters["convert_ms"] = Median(convertMs);
    state.counters["x_check"] = Median(check);
    state.counters["x_last_burst_read"] = Median(lastRead);
    CountLoad(state);
    std::filesystem::remove(tsd);
    std::filesystem::remove(sdf);
}

} // namespace

BENCHMARK(BM_TsdToSdfBurstCount)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_TsdLineReadings)
    ->Arg(static_cast<int>(Kind::Short))
    ->Arg(static_cast<int>(Kind::Pressure))
    ->Arg(static_cast<int>(Kind::Long))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK(BM_SdfReadFreshProcess)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
BENCHMARK(BM_SdfReadReusedBuffers)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_SdfWrite)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TsdWrite)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_TsdReadFreshProcess)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

BENCHMARK(BM_TsdReadReusedBuffers)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK(BM_TsdReadAgainstSdf)
    ->ArgsProduct({{1, 8}, {static_cast<int>(Kind::Short), static_cast<int>(Kind::Pressure)}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Dir());
    return 0;
}
