// Joining files end to end: 10 and 100 SDF files of 10^6 samples x 2
// channels each, as one burst (joined into one continuous burst) and as 10
// bursts of 10^5 samples (joined burst by burst), against a plain buffered
// concatenation of the same block bytes. Counters: throughput, time per
// input byte and the peak resident memory of the run (reset before each).
#include "editor/main/LinkSDF/LinkSDF.h"

#include "core/BinaryFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSamples = 1'000'000; // per file
constexpr int kChannels = 2;
constexpr double kFileDataBytes = double(kSamples) * kChannels * 2;

fs::path Folder() {
    return fs::temp_directory_path() / ("join_bench_" + std::to_string(::getpid()));
}

// File i of a set: 1 or 10 bursts, placed one after the other in time.
std::string FilePath(int bursts, int i) {
    return (Folder() / ("b" + std::to_string(bursts) + "_" + std::to_string(i) + ".sdf")).string();
}

void MakeFiles(int bursts, int count) {
    fs::create_directories(Folder());
    core::SDFdata d;
    const int ns = kSamples / bursts;
    d.Nch = kChannels;
    d.NS = ns;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = static_cast<int16_t>(bursts);
    d.BurstInterval = ns;
    d.BurstInterUnit = 2;
    for (int c = 0; c < kChannels; ++c) {
        d.ChItem[c] = "ch" + std::to_string(c);
        d.ChScale[c] = "m";
        d.A[c] = 0.001f;
        d.B[c] = 0;
    }
    d.ReserveMemArea();
    for (int c = 0; c < kChannels; ++c)
        for (int s = 0; s < ns; ++s)
            d.DataInt[c][s] = static_cast<int16_t>((s * 7 + c) & 0x3FFF);
    for (int i = 0; i < count; ++i) {
        const std::string p = FilePath(bursts, i);
        if (fs::exists(p)) continue;
        d.StartTime = 45000 + double(i) * kSamples / 86400.0;
        d.SaveSDFHeader(p);
        d.SaveFileName = p;
        for (int b = 0; b < bursts; ++b)
            d.WriteSDFData(b);
    }
}

// Peak resident memory since the last reset, in MiB.
double PeakRssMiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            in >> kb;
            return kb / 1024;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Counters(benchmark::State& state, int files) {
    const double bytes = kFileDataBytes * files;
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/byte"] = benchmark::Counter(
        bytes / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peakMiB"] = PeakRssMiB();
}

void Join(benchmark::State& state, int bursts) {
    const int files = static_cast<int>(state.range(0));
    MakeFiles(bursts, files);
    std::vector<std::string> list;
    for (int i = 0; i < files; ++i)
        list.push_back(FilePath(bursts, i));
    const std::string out = (Folder() / "joined.sdf").string();
    core::SDFdata shared;
    core::ScriptedPrompter prompter{core::mrYes}; // interval mode for one-burst files
    core::NullProgress progress;
    linksdf::TLinkSDF job(shared, prompter, progress);
    job.AddLinkFiles(list);
    if (!job.AnalyseLinkFiles({})) state.SkipWithError("analysis failed");
    bool enable = false;
    if (job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable) !=
        linksdf::TSaveStep::Write)
        state.SkipWithError("not saved");
    ResetPeakRss();
    for (auto _ : state) {
        if (job.WriteLinkedFile(out, "bench") != linksdf::TWriteResult::Written)
            state.SkipWithError("write failed");
    }
    Counters(state, files);
    std::remove(out.c_str());
}

void BM_JoinOneBurstFiles(benchmark::State& state) {
    Join(state, 1);
}
void BM_JoinTenBurstFiles(benchmark::State& state) {
    Join(state, 10);
}

// The reference: every block's bytes read and appended to one file through
// one block-sized buffer, no conversion (two channels: the data begin at byte 512).
void BM_PlainConcatenation(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    MakeFiles(10, files);
    const std::string out = (Folder() / "concat.bin").string();
    const std::size_t block = static_cast<std::size_t>(kSamples / 10) * kChannels * 2;
    std::vector<char> buf(block);
    ResetPeakRss();
    for (auto _ : state) {
        std::remove(out.c_str());
        core::BinaryFile o(out, O_WRONLY | O_CREAT);
        int64_t at = 0;
        for (int i = 0; i < files; ++i) {
            core::BinaryFile in(FilePath(10, i), O_RDONLY);
            for (int b = 0; b < 10; ++b) {
                in.ReadAt(buf.data(), block, 512 + static_cast<int64_t>(b) * static_cast<int64_t>(block));
                o.WriteAt(buf.data(), block, at);
                at += static_cast<int64_t>(block);
            }
        }
    }
    Counters(state, files);
    std::remove(out.c_str());
}

BENCHMARK(BM_PlainConcatenation)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JoinOneBurstFiles)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JoinTenBurstFiles)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
