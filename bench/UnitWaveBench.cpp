// Wave analysis of one burst as batch work runs it per burst: lengths that
// are powers of two and one that is not, and the wave-number solves alone
// (one per Fourier index of the band).
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/Prompt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Burst {
    core::ScriptedPrompter prompter{core::mrYes};
    numerics::TWaveProcessing method, velMethod{false, 0, 1, true, 0, true};
    unitwave::WaveAnalysis wave{prompter, method, velMethod};
    std::vector<double> record;

    explicit Burst(int n) {
        record.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            record[static_cast<std::size_t>(i)] =
                (9 + 0.3 * std::cos(2 * std::numbers::pi * i / 24.0) + 0.1 * std::sin(0.37 * i)) * 102.5;
        wave.Input.StoreData = [this](int, int i1, int i2, std::vector<double>& d) {
            for (int s = i1; s <= i2; ++s)
                d[static_cast<std::size_t>(s - i1)] = record[static_cast<std::size_t>(s)];
        };
        wave.Input.ChannelScale = [](int, double& A, double& B) {
            A = 0.01;
            B = 0;
        };
        wave.Input.SamplingSeconds = [] { return 0.5; };
        wave.Settings.ComboBoxInputItem = 0;
        wave.Settings.CheckBoxRemoveTrend = false;
        wave.Settings.Edith_pres = 1.0;
        wave.SetConditions(0, n - 1);
    }
};

void BM_AnaWaveMotion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Burst b(n);
    std::vector<double> z(static_cast<std::size_t>(n)), d(z.size()), u(z.size());
    double MWL = 0;
    b.wave.LoadData(z, MWL);
    unitwave::WaveStats r;
    for (auto _ : state) {
        b.wave.AnaWaveMotion(MWL, MWL + 1, z, d, u, r);
        benchmark::DoNotOptimize(r.Hs);
    }
    state.SetComplexityN(n);
    state.SetLabel(b.wave.isFFT ? "FFT" : "DFT");
}
BENCHMARK(BM_AnaWaveMotion)->Arg(1 << 12)->Arg(4097)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

// Arg 1: every index up to the Nyquist frequency; 0: only those the
// analysis solves with the deep-water cut on (periods above 2 sqrt(pi h / g)).
void BM_WaveNumbers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool all = state.range(1) != 0;
    Burst b(64);
    const double h = 10.0, Tcut = 2 * std::sqrt(std::numbers::pi * h / b.wave.gra);
    for (auto _ : state) {
        double s = 0;
        for (int i = 1; i <= n / 2; ++i) {
            const double T = n * 0.5 / i;
            if (all || T >= Tcut) s += b.wave.WaveNumber(T, h);
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_WaveNumbers)
    ->Args({1 << 12, 1})
    ->Args({1 << 16, 1})
    ->Args({1 << 16, 0})
    ->Unit(benchmark::kMicrosecond);

// The three transforms of one analysis (forward, two inverse), for scale.
void BM_Transforms(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    numerics::ComplexArray X(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        X[static_cast<std::size_t>(i)] = {std::sin(0.1 * i), 0.0};
    numerics::FftTables tables;
    tables.FFT_Preparation(n);
    for (auto _ : state) {
        numerics::FFT(n, false, X);
        numerics::FFT(n, true, X);
        numerics::FFT(n, true, X);
        benchmark::DoNotOptimize(X.data());
    }
    tables.FFT_Settlement();
}
BENCHMARK(BM_Transforms)->Arg(1 << 12)->Arg(4097)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
