// Batch work over many files against the same analyses called directly on
// the same bursts: 20 files x 10 bursts x 4 channels x 2^14 samples, basic
// statistics, the 40 wave values, Nw and Tp by FFT.
#include "analysis/main/batch/BatchEngine.h"
#include "analysis/main/batch/ZeroCrossRun.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Each pass of the batch is expected to yield one row per burst of each file, so kFiles * kBursts
// = 200 rows, and every burst holds 2^14 = 16384 samples per channel.
constexpr int kFiles = 20, kBursts = 10, kChannels = 4, kSamples = 1 << 14;

// Writes the kFiles series files into one temporary folder and keeps their paths in file order, so
// both benchmarks read the same data.
struct Files {
    testfiles::TempDir dir{"batch-bench"};
    std::vector<std::string> paths;
    Files() {
        for (int f = 0; f < kFiles; ++f) {
            testfiles::Series s;
            s.NS = kSamples;
            // With SampUnit in msec, DT = 500 gives 0.5 s per sample, which matches t = q * 0.5
            // below and vs.DTsec = 0.5 in the direct benchmark.
            s.DT = 500;
            s.SampUnit = 1; // msec
            s.Iteration = kBursts;
            s.Items = {"eta", "u", "v", "p"};
            s.Units = {"cm", "cm/s", "cm/s", "kPa"};
            s.A = {0.01f, 0.01f, 0.01f, 0.01f};
            s.B = {0, 0, 0, 0};
            // For burst b, channel c and sample q, the main wave's period is 6 + c + 0.1 b seconds
            // (channel 2, burst 3: 8.3 s). The second wave is shifted by the file's index, so
            // files differ. The peaks stay near 4000 counts, well inside int16_t.
            s.Raw = [f](int b, int c, int q) {
                const double t = q * 0.5;
                const double x = 3000 * std::sin(2 * M_PI * t / (6 + c + 0.1 * b)) +
                                 800 * std::sin(2 * M_PI * t / 2.7 + f) + 200 * std::sin(0.37 * q * q);
                return static_cast<int16_t>(std::lround(x));
            };
            paths.push_back(dir.Path("f" + std::to_string(f) + ".sdf"));
            testfiles::WriteSeries(paths.back(), s);
        }
    }
};

// The function-local static writes the files once, on first use, and both benchmarks share them,
// so file writing falls outside every timed loop.
Files& TheFiles() {
    static Files files;
    return files;
}

// Turns on every statistic, all wave values, Nw and Tp, so the batch and the direct loop compute
// the same set.
batch::StatChoice Choice() {
    batch::StatChoice c;
    c.N = c.Min = c.Max = c.Mean = c.RMS = c.Var = c.SD = c.Skewness = c.Kurtosis = true;
    c.waves.fill(true);
    c.Nw = true;
    c.Tp = true;
    return c;
}

void BM_BatchRun(benchmark::State& state) {
    auto& files = TheFiles();
    numerics::PeakStat engine;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    for (auto _ : state) {
        // Only the first file is opened here, for the channel items and scales the layout names;
        // the run itself goes over every path in ctx.files.
        core::SDFdata sdf;
        testfiles::OpenSeries(sdf, files.paths[0]);
        batch::BatchSettings s;
        s.output = files.dir.Path("summary.csv");
        s.layout.fileName = true;
        s.items.assign(kChannels, true);
        s.stats = Choice();
        s.smoothing = batch::SpecSmoothing::None;
        batch::BatchContext ctx;
        ctx.sdf = &sdf;
        ctx.files = files.paths;
        ctx.zeroCross = batch::ZeroCrossWith(engine);
        ctx.waveSymbols = batch::WaveSymbols(engine);
        ctx.prompter = &prompter;
        ctx.progress = &progress;
        for (int c = 0; c < kChannels; ++c)
            ctx.layoutItems.push_back({sdf.ChItem[c], sdf.ChScale[c]});
        prompter.Answer(core::mrYes); // overwrite the previous pass's table
        const auto out = batch::RunBatch(s, ctx);
        // Fewer than kFiles * kBursts lines means some burst gave no row, and the timing is then
        // reported as an error.
        if (out.lines != kFiles * kBursts) state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond);

// Computes the same values per channel and burst straight from the loaded samples, with no batch
// settings, layout or output file. Only Tp is summed so the results stay in use.
void BM_DirectAnalyses(benchmark::State& state) {
    auto& files = TheFiles();
    numerics::PeakStat engine;
    batch::ValueSettings vs;
    vs.stats = Choice();
    vs.DTsec = 0.5;
    vs.smoothing = batch::SpecSmoothing::None;
    const auto zero = batch::ZeroCrossWith(engine);
    std::vector<double> dat(kSamples);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : files.paths) {
            core::SDFdata sdf;
            testfiles::OpenSeries(sdf, p);
            for (int b = 0; b < kBursts; ++b) {
                // The burst must be loaded before sdf.Value reads its samples.
                sdf.LoadBlockData(b);
                for (int c = 0; c < kChannels; ++c) {
                    for (int j = 0; j < kSamples; ++j)
                        dat[j] = sdf.Value(c, j);
                    bool failed = false;
                    sum += batch::ComputeItemValues(vs, dat, zero, failed).Tp;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectAnalyses)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
