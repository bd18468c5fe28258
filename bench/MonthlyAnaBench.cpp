// Period statistics of 10^7 hourly samples per month with all seven
// statistics, against one StoreData pass over the same burst (the read
// that every item of a run starts with); the writer of files with added
// items on observed channels only, against copying the bursts through the
// file core.
#include "analysis/main/Channels.h"
#include "analysis/methods/MonthlyAna/MonthlyAna.h"
#include "analysis/methods/SaveAddItems/SaveAddItems.h"
#include "core/SDFdata.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

// kSamples sets both the burst length and the range given to StoreData and the period statistics.
// At 10^7 hourly samples, that range spans about 1,140 years.
constexpr int kSamples = 10'000'000;

// ChannelList needs a chart sink. Every override here is empty, so no drawing enters the timed
// passes.
class NoChart : public velmora::ChartSink {
  public:
    void SetCurveCount(int) override {}
    void UpdateCurve(int, const velmora::TLineSeries&) override {}
    void SetVerticalAxisTitles(const std::string&, const std::string&) override {}
    void Replot() override {}
};

// One burst of hourly values with a yearly cycle, noise and 1 % missing.
void Fill(core::SDFdata& d, int n) {
    d.Nch = 1;
    d.NS = n;
    d.DT = 1;
    d.SampInterUnit = 4; // hr
    d.StartTime = 0;
    d.Iteration = 1;
    d.ChItem[0] = "T";
    d.ChScale[0] = "C";
    d.A[0] = 0.01f;
    d.DataInt.assign(1, std::vector<int16_t>(static_cast<std::size_t>(n)));
    // The fixed seed gives every run the same burst.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 200);
    std::uniform_int_distribution<int> gap(0, 99);
    // The sine argument i / 1394.0 repeats every 2π·1394 ≈ 8,759 samples, which is about 8,760
    // hours in a year. Values centre on 1500 raw with amplitude 800 and noise σ 200. About one
    // draw in a hundred of gap() returns 0, and that sample becomes ErrCode.
    for (int i = 0; i < n; ++i)
        d.DataInt[0][static_cast<std::size_t>(i)] =
            gap(rng) == 0 ? core::ErrCode
                          : static_cast<int16_t>(std::lround(1500 + 800 * std::sin(i / 1394.0) + noise(rng)));
}

// ChannelList is built from references to d and chart. Members initialise in declaration order, so
// d and chart must stay declared above list.
struct Burst {
    core::SDFdata d;
    NoChart chart;
    velmora::ChannelList list{d, chart};
    Burst() {
        Fill(d, kSamples);
        list.NumberOfChannel = 1;
        list.SampleSize = kSamples;
    }
};

// The function-local static builds the 10^7-sample burst once, on first use. All benchmarks and
// arguments then share it, and the fill stays outside every timed loop.
Burst& Shared() {
    static Burst b;
    return b;
}

// v is sized before the loop, so only the copy of the whole range 0..kSamples-1 is timed, not the
// allocation.
void BM_StoreDataPass(benchmark::State& state) {
    Burst& b = Shared();
    std::vector<double> v(kSamples);
    for (auto _ : state) {
        b.list.StoreData(0, 0, kSamples - 1, v);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_StoreDataPass)->Unit(benchmark::kMillisecond);

// The samples are read into v once, before timing. Each iteration times only CalPeriodStatistics.
void BM_MonthlyAllStatistics(benchmark::State& state) {
    Burst& b = Shared();
    std::vector<double> v(kSamples);
    b.list.StoreData(0, 0, kSamples - 1, v);
    monthlyana::TPeriodSettings s;
    s.Unit = monthlyana::puMonth;
    s.Stat.fill(true);
    s.Stat[monthlyana::stQuantile] = state.range(0) != 0;
    s.Datcrit = 15;
    s.NumCrit = 3;
    monthlyana::TSampleRange r;
    r.StartTime = core::EncodeDateTime(1900, 1, 1);
    // One sample is 1/24 of a day, matching the hourly interval of the burst.
    r.dt = 1.0 / 24;
    r.NoLast = kSamples - 1;
    // The month boundaries are computed once, outside the loop.
    const auto periods = monthlyana::PeriodsOfRange(r, s.Unit);
    std::vector<std::vector<double>> x;
    for (auto _ : state) {
        monthlyana::CalPeriodStatistics(s, r, v, periods, x);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
// Argument 1: all seven statistics; 0: without the quantile.
BENCHMARK(BM_MonthlyAllStatistics)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 20 bursts of 4 channels × 100 000 samples.
struct Files {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "monthly-bench";
    std::string src = (dir / "X.sdf").string();
    Files() {
        std::filesystem::create_directories(dir);
        core::SDFdata d;
        d.Nch = 4;
        d.NS = 100'000;
        d.DT = 1;
        d.Iteration = 20;
        d.BurstInterval = 1;
        d.BurstInterUnit = 4;
        for (int c = 0; c < 4; ++c) {
            d.ChItem[static_cast<std::size_t>(c)] = "ch" + std::to_string(c);
            d.ChScale[static_cast<std::size_t>(c)] = "m";
            d.A[static_cast<std::size_t>(c)] = 0.01f;
        }
        // Any file left from an earlier run is cleared before the header is written.
        std::remove(src.c_str());
        d.SaveSDFHeader(src);
        d.SaveFileName = src;
        d.ReserveMemArea();
        // The value (q·7 + b + c) % 20000 stays within 0..19999 and so fits int16_t. For example,
        // b = 1, c = 2, q = 3 gives 24.
        for (int b = 0; b < d.Iteration; ++b) {
            for (int c = 0; c < 4; ++c)
                for (int q = 0; q < d.NS; ++q)
                    d.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(q)] =
                        static_cast<int16_t>((q * 7 + b + c) % 20000);
            d.WriteSDFData(b);
        }
    }
    // Removing the whole directory also deletes copy.sdf and X-1.sdf written by the benchmarks.
    ~Files() { std::filesystem::remove_all(dir); }
};

void BM_CopyBurstsWithFileCore(benchmark::State& state) {
    // The 20-burst source file is written here, before the timed loop.
    Files f;
    const std::string out = (f.dir / "copy.sdf").string();
    for (auto _ : state) {
        core::SDFdata in, o;
        in.ExecLoadHeader(f.src);
        in.SDFfile = f.src;
        in.ReserveMemArea();
        // o takes in's header and buffers. Only DataInt is refreshed per burst before each write.
        o = in;
        // The output is deleted on every iteration, so each pass writes a new file.
        std::remove(out.c_str());
        o.SaveSDFHeader(out);
        o.SaveFileName = out;
        for (int b = 0; b < in.Iteration; ++b) {
            in.LoadBlockData(b);
            o.DataInt = in.DataInt;
            o.WriteSDFData(b);
        }
    }
}
BENCHMARK(BM_CopyBurstsWithFileCore)->Unit(benchmark::kMillisecond);

void BM_WriterObservedOnly(benchmark::State& state) {
    Files f;
    for (auto _ : state) {
        core::SDFdata shared;
        shared.ExecLoadHeader(f.src);
        shared.SDFfile = f.src;
        saveadd::TSaveAddSettings s;
        s.EditPath = (f.dir / "X-1.sdf").string();
        // All four channels are marked observed.
        s.Observed.assign(4, true);
        saveadd::TSaveAddServices x;
        x.In = &shared;
        saveadd::TSaveAddRun run(s, x);
        run.SetOutputChannels();
        run.SaveFilesWithAddedItems({f.src});
    }
}
BENCHMARK(BM_WriterObservedOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
