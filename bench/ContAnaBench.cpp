// The per-burst batch analysis of a whole file: 100 and 1000 bursts of 8
// channels of 2048 samples, with the item and wave statistics of every
// channel, the 2-D velocity rows and the speed peaks, written as an SDF
// file. The time should grow linearly with the bursts (ratio near 10).
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// Writes one 8-channel series file with the given number of bursts into its own temporary folder;
// the file is built before timing starts.
struct File {
    testfiles::TempDir tmp{"contana-bench"};
    std::string path;
    explicit File(int bursts) {
        testfiles::Series s;
        s.NS = 2048;
        s.DT = 500;
        s.SampUnit = 1;
        s.Iteration = bursts;
        s.BurstInterval = 1;
        s.BurstUnit = 4;
        s.Items = {"Veast", "Vnorth", "Temp", "Sal", "Turb", "Chl", "DO", "Pressure"};
        s.Units = std::vector<std::string>(8, "m/s");
        s.A = std::vector<float>(8, 0.001f);
        s.B = std::vector<float>(8, 0.0f);
        // At c = 7 the peak is (300 + 70) + 40 = 410 counts, which A = 0.001 scales to 0.41 m/s.
        // The period, 8 + c + 0.01 b seconds, drifts slowly with the burst.
        s.Raw = [](int b, int c, int q) {
            const double t = q * 0.5;
            const double x = (300 + 10 * c) * std::cos(2 * std::numbers::pi * t / (8.0 + c + 0.01 * b)) +
                             40 * std::sin(0.37 * q + c);
            return static_cast<int16_t>(std::lround(x));
        };
        path = tmp.Path("bench.sdf");
        testfiles::WriteSeries(path, s);
    }
};

void BM_ContAnaRun(benchmark::State& state) {
    const int bursts = static_cast<int>(state.range(0));
    File file(bursts);
    core::ScriptedPrompter prompter{core::mrNo}; // no view of the result
    core::SDFdata sdf;
    sdf.SetPrompter(&prompter);
    testfiles::OpenSeries(sdf, file.path);
    // The data area is reserved after the file is opened, so its size follows the file's channels
    // and samples.
    sdf.ReserveMemArea();
    methods::MethodMenu methods{prompter};
    smoothing::SmoothingService smooth{sdf, &methods};
    numerics::PeakStat engine;
    numerics::TWaveProcessing wm{}, wvm{false, 0, 1, true, 0, true};
    numerics::TWaveProcessing item{false, 0, 0, true, 0, false}, vel{false, 0, 1, false, 0, true};
    unitwave::WaveAnalysis wave{prompter, wm, wvm};
    core::NullProgress progress;
    contana::Services sv;
    sv.Sdf = &sdf;
    sv.Wave = &wave;
    sv.Smoothing = &smooth;
    sv.Methods = &methods;
    sv.Engine = &engine;
    sv.Prompter = &prompter;
    sv.Progress = &progress;
    contana::ContAna ca(sv, item, vel);
    ca.Initialize();
    ca.CheckListBoxItem.CheckAll();
    // The velocity dimension is chosen and applied before the velocity rows 0 to 5, 9 and 10 are
    // checked.
    ca.Settings.RadioGroupDim = 1;
    ca.SetVelocityDimension();
    for (int r : {0, 1, 2, 3, 4, 5, 9, 10})
        ca.CheckListBoxVelocity.Check(r, true);
    ca.CheckListBoxPeakVel.CheckAll();
    ca.Settings.EditFileName = file.tmp.Path("bench-sts.sdf");
    int items = 0;
    for (auto _ : state) {
        // Deletes the previous iteration's output so that each run writes its SDF file afresh
        // rather than meeting an existing one.
        std::remove(ca.Settings.EditFileName.c_str());
        const contana::RunResult r = ca.Run(ca.Settings, *ca.Svc.Sdf, *ca.Svc.Progress);
        if (!r.Ok) state.SkipWithError("run failed");
        items = ca.NItem;
    }
    // per_burst_us divides the time by bursts per iteration; a 2 s run over 1000 bursts reports
    // 0.002 s per burst. items records NItem from the last run.
    state.counters["bursts"] = bursts;
    state.counters["items"] = items;
    state.counters["per_burst_us"] = benchmark::Counter(
        bursts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(bursts);
}
// Two fixed iterations each, since a run over 1000 bursts takes long.
BENCHMARK(BM_ContAnaRun)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
