// SDF throughput: writing, reading whole bursts and reading one channel of
// an 8-channel file of 13 bursts of 10^6 samples (208 MB), against a plain
// buffered copy of the same file as the disk-speed reference.
#include "core/SDFdata.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChannels = 8;
constexpr int kSamples = 1'000'000;
constexpr int kBursts = 13;
// Counted as a 512-byte header plus 8 channels × 10^6 samples × 2 bytes × 13 bursts, that is
// 208,000,512 bytes, which every MB/s counter below divides by.
const double kFileBytes = 512.0 + double(kChannels) * kSamples * 2 * kBursts;

std::string BenchFile() {
    // The process id keeps two runs at once from sharing one file.
    return "/tmp/sdf_io_bench_" + std::to_string(::getpid()) + ".sdf";
}

void Prepare(core::SDFdata& d, const std::string& path) {
    d.Nch = kChannels;
    d.Nch2 = 0;
    d.NS = kSamples;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = kBursts;
    d.BurstInterval = kSamples;
    d.BurstInterUnit = 2;
    for (int c = 0; c < kChannels; ++c) {
        d.ChItem[c] = "ch" + std::to_string(c);
        d.ChScale[c] = "V";
        d.A[c] = 0.001f;
        d.B[c] = 0;
    }
    d.ReserveMemArea();
    // (s * 7 + c) & 0x7FFF stays within 0..32767, so the cast to int16_t never goes negative; e.g.
    // s = 5000, c = 3 gives 35003 & 32767 = 2235.
    for (int c = 0; c < kChannels; ++c)
        for (int s = 0; s < kSamples; ++s)
            d.DataInt[c][s] = static_cast<int16_t>((s * 7 + c) & 0x7FFF);
    d.SaveFileName = path;
    d.SDFfile = path;
}

void WriteFile(core::SDFdata& d, const std::string& path) {
    // Removing the file first makes each lap write a new file rather than over the last lap's
    // bytes.
    std::remove(path.c_str());
    d.SaveSDFHeader(path);
    // The one burst held in DataInt is the data passed for all 13 burst indices.
    for (int i = 0; i < kBursts; ++i)
        d.WriteSDFData(i);
}

void BM_SdfWrite(benchmark::State& state) {
    core::SDFdata d;
    std::string path = BenchFile();
    Prepare(d, path);
    for (auto _ : state)
        WriteFile(d, path);
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // elapsed time, giving MB per second.
    state.counters["MB/s"] =
        benchmark::Counter(kFileBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

void BM_SdfRead(benchmark::State& state) {
    core::SDFdata d;
    std::string path = BenchFile();
    Prepare(d, path);
    WriteFile(d, path);
    for (auto _ : state) {
        // The parameters are read again in every iteration, before the 13 bursts are loaded.
        d.ReadSDFParameters(path);
        for (int i = 0; i < kBursts; ++i)
            d.LoadSDFData(i);
        // Using the last sample of the last channel keeps the loads from being optimised away.
        benchmark::DoNotOptimize(d.DataInt[7][kSamples - 1]);
    }
    state.counters["MB/s"] =
        benchmark::Counter(kFileBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

void BM_SdfReadChannel(benchmark::State& state) {
    core::SDFdata d;
    std::string path = BenchFile();
    Prepare(d, path);
    WriteFile(d, path);
    std::vector<double> ch(kSamples);
    for (auto _ : state) {
        // Each burst's channel 3 overwrites ch, but the rate below still counts the whole file's
        // bytes.
        for (int i = 0; i < kBursts; ++i)
            d.LoadSDFChData(i, 3, ch);
        benchmark::DoNotOptimize(ch[kSamples - 1]);
    }
    state.counters["MB/s"] =
        benchmark::Counter(kFileBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

// Reference: copy the same file with a plain buffered read/write.
void BM_PlainCopy(benchmark::State& state) {
    core::SDFdata d;
    std::string path = BenchFile();
    Prepare(d, path);
    WriteFile(d, path);
    std::string copy = path + ".copy";
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        // A read of the final partial piece fails but leaves gcount > 0, so that remainder is
        // still written; the loop ends when gcount is 0.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            out.write(buf.data(), in.gcount());
    }
    state.counters["MB/s"] =
        benchmark::Counter(kFileBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
    std::remove(copy.c_str());
}

} // namespace

BENCHMARK(BM_SdfWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SdfRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SdfReadChannel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
