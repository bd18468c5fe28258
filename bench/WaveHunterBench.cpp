// Scan and conversion of a 200 MB Wave Hunter H10 file against one plain
// buffered read of the same file, in the same run. The file (four channels,
// 0.1 s sampling, 60-minute bursts) is written once per run beside the
// system's temporary files and removed at exit.
#include "editor/importers/WaveHunter/WaveHunter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds the H10 file on construction from whole bursts, each one header block followed by
// continuation blocks of 512 bytes, and removes the whole folder on destruction.
struct H10Source {
    std::string dir, file, output;
    int bursts = 0;
    H10Source() {
        dir = (std::filesystem::temp_directory_path() / ("wavehunter_bench_" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        file = dir + "/benchM.H10";
        output = dir + "/benchM.sdf";
        constexpr int kNch = 4, kNs = 36000; // 60 minutes at code 3 (0.1 s)
        // Checked only before each burst, so the file ends on a whole burst. Each burst is 572
        // blocks (292,864 bytes), which gives 717 bursts and 209,983,488 bytes, just over this
        // target.
        const std::size_t target = 200u << 20;
        std::ofstream out(file, std::ios::binary);
        std::vector<char> p(512);
        // Stores v little-endian at p[at], low byte first, keeping only its low 16 bits.
        auto put16 = [&](std::size_t at, int v) {
            p[at] = static_cast<char>(v & 0xFF);
            p[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        };
        std::size_t written = 0;
        for (int b = 0; written < target; ++b, ++bursts) {
            // For b = 25, minutes is 1500, so byte 10 gets 1 and byte 11 gets 2.
            const int minutes = b * 60; // a burst an hour
            // The same buffer is reused for every block, so it is zeroed first.
            std::fill(p.begin(), p.end(), 0);
            p[0] = 0x5A;
            p[2] = static_cast<char>(0x83);
            p[9] = static_cast<char>(0);
            p[10] = static_cast<char>(minutes / 60 % 24);
            p[11] = static_cast<char>(1 + minutes / 1440);
            p[12] = 7;
            p[13] = 22;
            p[14] = 60;
            p[15] = 60;
            p[16] = 3;
            // Bursts are numbered from 1 here.
            put16(28, b + 1);
            p[64] = static_cast<char>(0xC1);
            p[65] = static_cast<char>(0xC2);
            p[66] = static_cast<char>(0xC2);
            p[67] = static_cast<char>(0xC4);
            // Each burst carries 36000 × 4 = 144,000 words. w counts them across all of the
            // burst's blocks, so the w % 2000 ramp carries on from one block into the next.
            std::size_t w = 0, words = static_cast<std::size_t>(kNs) * kNch;
            // The header block holds 128 words, starting at offset 256.
            for (std::size_t o = 256; o < 512 && w < words; o += 2, ++w)
                put16(o, static_cast<int>(w % 2000));
            out.write(p.data(), 512);
            written += 512;
            // Continuation blocks hold 252 words each, starting at offset 8. The 143,872 words
            // left after the header need 571 blocks, and the last holds 232 words followed by
            // zeros.
            while (w < words) {
                std::fill(p.begin(), p.end(), 0);
                p[0] = 0x5A;
                p[2] = 0x40;
                for (std::size_t o = 8; o < 512 && w < words; o += 2, ++w)
                    put16(o, static_cast<int>(w % 2000));
                out.write(p.data(), 512);
                written += 512;
            }
        }
    }
    ~H10Source() { std::filesystem::remove_all(dir); }
};

// The file is written on the first call, which each benchmark makes before its timed loop, and
// removed at program exit.
const H10Source& Source() {
    static H10Source s;
    return s;
}

void BM_PlainBufferedRead(benchmark::State& state) {
    const auto& s = Source();
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        std::ifstream in(s.file, std::ios::binary);
        std::size_t total = 0;
        // A short final read fails the stream but leaves gcount above zero, so the last partial
        // chunk is still counted. The next read gives 0 and ends the loop.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            total += static_cast<std::size_t>(in.gcount());
        benchmark::DoNotOptimize(total);
    }
    // Each iteration counts the whole file size, so all three benchmarks report throughput over
    // the same bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(s.file)));
}

void BM_H10Scan(benchmark::State& state) {
    const auto& s = Source();
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    // A fresh WHFile each iteration, so every scan starts from an empty object.
    for (auto _ : state) {
        wavehunter::WHFile f;
        wavehunter::LoadWaveHunterFile(s.file, f, prompter, progress, {});
        benchmark::DoNotOptimize(f.iBst2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(s.file)));
}

void BM_H10ScanAndConvert(benchmark::State& state) {
    const auto& s = Source();
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    for (auto _ : state) {
        // A fresh SDFdata and importer each iteration, all writing to the same output path inside
        // the temporary folder.
        core::SDFdata sdf;
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
        sdf.isAutoMode = true;
        wavehunter::WaveHunterImporter imp(sdf, prompter);
        imp.LoadHeader(s.file);
        imp.OutputFile = s.output;
        // burstsWritten is passed to DoNotOptimize so the conversion's result stays observed.
        const auto out = imp.Next();
        benchmark::DoNotOptimize(out.burstsWritten);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(s.file)));
}

// Three fixed iterations each, reported in milliseconds.
BENCHMARK(BM_PlainBufferedRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_H10Scan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_H10ScanAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
